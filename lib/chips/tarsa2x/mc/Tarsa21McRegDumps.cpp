// The Tarsa21 memory controller's register dumps: the UMC registers named in a list file
// ("UMC_DUMP.log"), the APB PHY ranges and PHY list ("APB_dump_*.log", "PHY_CSR_DUMP.log"), and an APB
// PHY range on the console.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "access/McPhyWindows.h"
#include "access/RegAccessSeq.h"
#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21RegControl.h"
#include "controls/mc/McOutput.h"
#include "device/Device.h"
#include "device/DevicePredicates.h"

namespace {

enum class Method { Umc, Channel, Sram };

struct Block {
    const char* title;
    Method method;
    std::size_t rule;
};
constexpr Block kBlocks[] = {
    {"Registers from G6SHIM block", Method::Umc, 128},         {"Registers from UMCCH block", Method::Channel, 224},
    {"Registers from UMCG6PHYIF block", Method::Channel, 224}, {"Registers from GFXUMCCTRL block", Method::Umc, 128},
    {"Registers from UMCMP block", Method::Sram, 128},
};

std::string hex8(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x  ", value);
    return text;
}

std::string umcHeading(std::uint32_t umc)
{
    return "   UMC" + std::to_string(umc) + "     ";
}

// An unsigned number with automatic base ("0x" hexadecimal, a leading 0 octal, else decimal), as far as
// the text reads as one (0 when it does not start with a digit).
std::uint32_t parseNumber(const std::string& text)
{
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 0));
}

void print(const std::string& text)
{
    hvx::mc::Out() << text << "\n";
    hvx::mc::Out().flush();
}

} // namespace

bool CTarsa21McControl::DumpAllUmcRegs()
{
    EnsureSetUp();
    static constexpr const char* kDump = "UMC_DUMP.log";
    std::ofstream dump(kDump, std::ios::out | std::ios::trunc);
    if (!dump) {
        print(std::string("Cannot create ") + kDump);
        return false;
    }
    const DeviceIdentity id = m_pGraphicsDevice->GetDeviceIdentity();
    const char* listName = IsTarsa23Device(id)   ? "QN23_UMC_Reg_List.txt"
                           : IsTarsa24Device(id) ? "QN24_UMC_Reg_List.txt"
                                                 : "QN21_UMC_Reg_List.txt";
    std::ifstream list(listName);
    if (!list) {
        const std::string text = std::string(listName) + " file not found";
        print(text);
        CToolLog::Instance().Debug << "CTarsa21McControl::DumpAllUmcRegs - " << text << std::endl;
        return false;
    }
    print("Dumping all UMC registers to a file...");
    std::vector<std::uint32_t> umcs;
    for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u)
        if (IsUmcActive(u))
            umcs.push_back(u);
    // The active channels by their numbers in the channel map.
    std::vector<std::uint32_t> channels(ChannelList,
                                        ChannelList + std::min<std::uint32_t>(nTotalActiveChannels, kMaxChannels));
    Method method = Method::Channel;
    std::vector<std::string> fields;
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const Block* block = nullptr;
        for (const Block& b : kBlocks)
            if (line.find(b.title) != std::string::npos) {
                block = &b;
                break;
            }
        if (block != nullptr) {
            method = block->method;
            const std::string rule(block->rule, '=');
            dump << rule << "\n" << block->title << "\n" << rule << "\n" << std::string(50, ' ');
            if (method == Method::Channel) {
                for (std::uint32_t c : channels) {
                    char heading[32];
                    std::snprintf(heading, sizeof heading, "   CH%02u     ", c);
                    dump << heading;
                }
            } else {
                for (std::uint32_t u : umcs)
                    dump << umcHeading(u);
            }
            dump << "\n";
            continue;
        }
        SplitTokens(line, fields, ", \r\n");
        if (fields.size() < 2)
            continue;
        const std::uint32_t reg = parseNumber(fields[1]);
        dump << PadRight(fields[0], 50);
        switch (method) {
        case Method::Umc:
            for (std::uint32_t u : umcs)
                dump << hex8(UMCReg_Read_UMC(reg, u));
            break;
        case Method::Channel:
            for (std::uint32_t c : channels)
                dump << hex8(UMCCHReg_Read_CH(reg, c));
            break;
        case Method::Sram: {
            const std::uint32_t address = ((reg * 4u) - 0x5F000u) | 0x80000000u;
            for (std::uint32_t u : umcs)
                dump << hex8(SramRead(address, u));
            break;
        }
        }
        dump << "\n";
    }
    dump.close();
    print(std::string("All UMC registers are dumped to ") + kDump);
    return true;
}

bool CTarsa21McControl::DumpPHYCSRRegisters(const char* listFile)
{
    EnsureSetUp();
    if (listFile == nullptr) {
        struct Range {
            const char* file;
            const char* name;
            std::uint32_t first, last, selector;
        };
        static constexpr Range kRanges[] = {{"APB_dump_APHY.log", "APHY", 0x800, 0xD1A, kAphy},
                                            {"APB_dump_MPHY.log", "MPHY", 0, 0x38D, kAphy},
                                            {"APB_dump_DPHY.log", "DPHY", 0, 0x744, kDphy}};
        std::ofstream files[3];
        for (std::size_t i = 0; i < 3; ++i) {
            files[i].open(kRanges[i].file, std::ios::out | std::ios::trunc);
            if (!files[i]) {
                print(std::string("Cannot create ") + kRanges[i].file);
                return false;
            }
        }
        for (std::size_t i = 0; i < 3; ++i) {
            const Range& r = kRanges[i];
            for (std::uint32_t a = r.first; a <= r.last; ++a) {
                char line[64];
                std::snprintf(line, sizeof line, "addr:0x%x read:0x%x\n", a, ApbPhyCsrRead(a, 0, r.selector));
                files[i] << line;
            }
            files[i].flush();
            print(std::string(r.name) + " registers dumped to " + r.file);
        }
        return true;
    }
    static constexpr const char* kDump = "PHY_CSR_DUMP.log";
    std::ofstream dump(kDump, std::ios::out | std::ios::trunc);
    if (!dump) {
        print(std::string("Cannot create ") + kDump);
        return false;
    }
    std::vector<std::uint32_t> umcs;
    for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u)
        if (IsUmcActive(u))
            umcs.push_back(u);
    dump << std::string(45, ' ');
    for (std::uint32_t u : umcs)
        dump << umcHeading(u);
    dump << "\n";
    std::ifstream list(listFile);
    if (!list) {
        const std::string text = std::string(listFile) + " file not found";
        print(text);
        CToolLog::Instance().Debug << "CTarsa21McControl::DumpPHYCSRRegisters - " << text << std::endl;
        return false;
    }
    std::vector<std::string> fields;
    for (std::string line; std::getline(list, line);) {
        SplitTokens(line, fields, ", \r\n");
        if (fields.empty())
            continue;
        // A line without a name and an address reads nothing.
        if (fields.size() < 3) {
            CToolLog::Instance().Warning << "CTarsa21McControl::DumpPHYCSRRegisters - line skipped: " << line
                                         << std::endl;
            continue;
        }
        const std::uint32_t address = parseNumber(fields[2]);
        const std::uint32_t selector = fields[1].find("_MPHY_") != std::string::npos ? kAphy : kDphy;
        dump << PadRight(fields[1], 45);
        for (std::uint32_t u : umcs)
            dump << hex8(ApbPhyCsrRead(address, u, selector));
        dump << "\n";
    }
    dump.close();
    print(std::string("Registers are dumped to ") + kDump);
    return true;
}

bool CTarsa21McControl::DumpApbPhyRange(const std::uint32_t* p)
{
    EnsureSetUp();
    if (p == nullptr)
        return false;
    const std::uint32_t target = p[0], first = p[1], last = p[2], selected = p[3];
    // APB addresses are 16 bits wide; a range beyond them would walk billions of addresses.
    if (first > 0xFFFF || last > 0xFFFF) {
        CToolLog::Instance().Error << "CTarsa21McControl::DumpApbPhyRange - address 0x" << std::hex
                                   << (first > 0xFFFF ? first : last) << std::dec << " is above 0xFFFF" << std::endl;
        return false;
    }
    std::vector<std::uint32_t> umcs;
    for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u)
        if (IsUmcActive(u) && (selected == 0xFFFF || selected == u))
            umcs.push_back(u);
    std::string text(8, ' ');
    for (std::uint32_t u : umcs)
        text += umcHeading(u);
    text += "\n";
    if (first <= last) {
        for (std::uint32_t a = first; a <= last; ++a) {
            char address[16];
            std::snprintf(address, sizeof address, "0x%04x  ", a);
            text += address;
            for (std::uint32_t u : umcs) {
                std::uint32_t value = 0;
                CRegAccessSeq* seq = Sequence(CTarsa21RegControl::ACCESS_APBPHY, u);
                auto* apb = dynamic_cast<CAPBPHYAccess*>(seq);
                if (apb != nullptr) {
                    // The access goes back to the targets it had, so later A-PHY accesses reach the A-PHY.
                    const std::uint32_t read = apb->GetReadSelectCode(), write = apb->GetWriteSelectCode();
                    apb->SetPhySelect(target);
                    apb->ReadRegister32(a, &value, false);
                    apb->SetPhySelectCodes(read, write);
                } else if (seq != nullptr) {
                    seq->ReadRegister32(a, &value, false);
                }
                char cellText[16];
                std::snprintf(cellText, sizeof cellText, "0x%08x  ", value);
                text += cellText;
            }
            text += "\n";
        }
    }
    hvx::mc::Out() << text;
    hvx::mc::Out().flush();
    return true;
}
