// The Tarsa21 memory settings screen: the DRAM options of UMC 0 as the GDDR6 model decodes them, the PHY
// settings of the D-PHY and A-PHY, and the captured GPU and DRAM reference voltages of every channel.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "access/RegAccessSeq.h"
#include "chips/tarsa2x/Tarsa21RegControl.h"
#include "controls/mc/Gddr6.h"
#include "controls/mc/McOutput.h"

namespace {

std::string hex(std::uint32_t value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

std::string hex2(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
}

const char* onOff(bool on)
{
    return on ? "On" : "Off";
}

// The PHY registers of all UMCs through one access; a read that does not complete shows the value of the
// PHY read before it.
class PhyReads {
public:
    std::uint32_t& last() { return m_last; }
    // The field of a register, or nothing without the access.
    bool read(CRegAccessSeq* seq, std::uint32_t address, std::uint32_t& value)
    {
        if (seq == nullptr)
            return false;
        std::uint32_t read = m_last;
        seq->ReadRegister32(address, &read, false);
        m_last = read;
        value = read;
        return true;
    }

private:
    std::uint32_t m_last = 0;
};

// One row of an option section: cells of a label and a value padded to 25 characters, " | " between them.
class OptionRow {
public:
    OptionRow(std::ostream& out, bool barAfterLast) : m_out(out), m_barAfterLast(barAfterLast) {}
    // A cell of the row; present false leaves it out together with its separator.
    OptionRow& cell(bool present, const std::string& label, const std::string& value)
    {
        m_cells.push_back({present, label + value});
        return *this;
    }
    ~OptionRow()
    {
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            if (!m_cells[i].first)
                continue;
            std::stringstream stream;
            stream << m_cells[i].second;
            m_out << CTarsa21McControl::PadStreamText(stream, 25);
            if (i + 1 < m_cells.size() || m_barAfterLast)
                m_out << " | ";
        }
        m_out << "\n";
    }

private:
    std::ostream& m_out;
    bool m_barAfterLast;
    std::vector<std::pair<bool, std::string>> m_cells;
};

} // namespace

bool CTarsa21McControl::DisplaySettings(std::uint32_t detailedArgument)
{
    EnsureSetUp();
    const bool detailed = detailedArgument != 0;
    std::ostringstream out;
    GDDR6_UMC87* model = m_pGddr6.get();
    CRegAccessSeq* dphy = Sequence(CTarsa21RegControl::ACCESS_APBPHY_FAST, 255);
    CRegAccessSeq* aphy = Sequence(CTarsa21RegControl::ACCESS_APBPHY_ALT, 255);
    PhyReads phy;
    // A PHY field as "0x" and hexadecimal digits, or "n/a" without the access.
    auto phyHex = [&](CRegAccessSeq* seq, std::uint32_t address, std::uint32_t shift, std::uint32_t mask,
                      bool twoDigits = false) -> std::string {
        std::uint32_t value = 0;
        if (!phy.read(seq, address, value))
            return "n/a";
        value = (value >> shift) & mask;
        return "0x" + (twoDigits ? hex2(value) : hex(value));
    };
    auto phyBit = [&](CRegAccessSeq* seq, std::uint32_t address, std::uint32_t bit, bool& set) {
        std::uint32_t value = 0;
        if (!phy.read(seq, address, value))
            return false;
        set = (value >> bit) & 1;
        return true;
    };
    auto flag = [&](std::uint32_t n, bool& set) { return model != nullptr && model->GetModeFlag(n, &set, 0); };
    // A flag cell: its text when set and when clear.
    auto flagCell = [&](OptionRow& row, const char* label, std::uint32_t n, const char* on = "On",
                        const char* off = "Off") {
        bool set = false;
        const bool present = flag(n, set);
        row.cell(present, label, set ? on : off);
    };
    auto phyCell = [&](OptionRow& row, const char* label, CRegAccessSeq* seq, std::uint32_t address,
                       std::uint32_t bit) {
        bool set = false;
        row.cell(true, label, phyBit(seq, address, bit, set) ? onOff(set) : "n/a");
    };
    bool firstBanner = true;
    auto banner = [&](std::size_t n, const char* title) {
        if (!firstBanner)
            out << "\n";
        firstBanner = false;
        out << std::string(n, '-') << title << std::string(n, '-') << "\n";
    };

    if (detailed) {
        banner(43, "  MISC  ");
        {
            OptionRow row(out, false);
            flagCell(row, "Bank Group : ", 0);
            float volts = 0;
            const bool vdd = model != nullptr && model->GetVddRange(&volts, 0);
            std::ostringstream v;
            v << volts;
            row.cell(vdd, "VDD Range : ", v.str());
            flagCell(row, "Half VREFD : ", 17);
            flagCell(row, "Half VREFC : ", 18);
        }
        {
            OptionRow row(out, false);
            std::int32_t period = 0;
            const bool refresh = model != nullptr && model->GetSelfRefreshPeriod(&period, 0);
            row.cell(refresh, "Self Refresh : ", period < 1 ? "Temp Controlled" : std::to_string(period) + "ms");
            flagCell(row, "REFpb Setting : ", 19, "REFp2b", "REFpb");
            flagCell(row, "Test Mode : ", 20, "on", "off");
        }
        banner(37, "  MPLL, SI, and BI  ");
        {
            OptionRow row(out, false);
            row.cell(true, "DPM Status : ", "MP" + std::to_string(UMCReg_Read(0x14323) & 7));
            flagCell(row, "MEM PLL : ", 1);
            flagCell(row, "DQ Preamble : ", 5);
        }
        {
            OptionRow row(out, false);
            row.cell(true, "Data Scramble : ", onOff(UMCCHReg_Read(0x14051) & 1));
            flagCell(row, "CABI : ", 2);
            flagCell(row, "WDBI : ", 3);
            flagCell(row, "RDBI : ", 4);
        }
        banner(39, "  EDC and CRC  ");
        {
            OptionRow row(out, false);
            flagCell(row, "EDC Mode : ", 7, "HalfData Rate", "FullData Rate");
            flagCell(row, "EDC HR : ", 8, "HalfData Rate", "FullData Rate");
            std::uint8_t pattern = 0;
            const bool hold = model != nullptr && model->GetEdcHoldPattern(&pattern, 0);
            std::string bits = "4b'";
            for (int b = 3; b >= 0; --b)
                bits += ((pattern >> b) & 1) ? "1" : "0";
            row.cell(hold, "EDC Hold Pattern: ", bits);
            flagCell(row, "EDC Invert : ", 22, "HP Inverted", "HP Not Inverted");
        }
        {
            OptionRow row(out, false);
            flagCell(row, "EDC High-Z: ", 21);
            flagCell(row, "WRCRC : ", 9);
            flagCell(row, "RDCRC : ", 10);
        }
        banner(43, "  CDR  ");
        {
            OptionRow row(out, false);
            phyCell(row, "RX/TX Phase Update Logic : ", dphy, 0x500, 2);
        }
        {
            OptionRow row(out, false);
            std::uint32_t cdr = 0;
            const bool read = phy.read(dphy, 0x50E, cdr);
            const char* mode = !read            ? "n/a"
                               : (cdr & 5) == 5 ? "Hybrid CDR"
                               : (cdr & 1)      ? "Byte or EDC CDR"
                               : (cdr & 4)      ? "Per bit CDR"
                                                : "No CDR";
            row.cell(true, "RX CDR Mode : ", mode);
            row.cell(true, "TX CDR : ", read ? onOff(cdr & 2) : "n/a");
        }
        banner(41, "  WCK and DCC  ");
        {
            OptionRow row(out, false);
            flagCell(row, "WCK AP : ", 23, "PD inside DRAM", "at Balls");
            flagCell(row, "WCK2CK AutoSync: ", 24);
            flagCell(row, "WCK Ratio : ", 12, "QuarterData Rate", "HalfData Rate");
        }
        {
            OptionRow row(out, false);
            for (std::uint32_t kind : {11u, 12u}) {
                std::uint32_t shift = 0;
                const bool present = model != nullptr && model->GetDramParameter(kind, &shift, 0);
                row.cell(present, kind == 11 ? "WCK Shift B0 : " : "WCK Shift B1 : ", std::to_string(shift * 90) + "'");
            }
        }
        if (dphy != nullptr) {
            OptionRow row(out, false);
            std::uint32_t dcc = 0;
            phy.read(dphy, 0x4A1, dcc);
            row.cell(true, "TX PI DCC : ", onOff(dcc & 1));
            row.cell(true, "RX DPI DCC : ", onOff(dcc & 4));
            row.cell(true, "TX/RX VREF PI DCC : ", onOff(dcc & 2));
            row.cell(true, "RX EPI DCC : ", onOff(dcc & 8));
        }
        banner(41, "  AutoCal ");
        {
            OptionRow row(out, true);
            flagCell(row, "Cal Update : ", 25);
            flagCell(row, "CA TO : ", 11);
            flagCell(row, "CK Auto Calibration : ", 26);
        }
        bool zcal = false;
        {
            OptionRow row(out, false);
            phyCell(row, "ZCAL CSR CTRL : ", aphy, 2, 4);
            bool set = false;
            const bool read = phyBit(aphy, 3, 0, set);
            zcal = read && set;
            row.cell(true, "ZCAL Enable : ", read ? onOff(set) : "n/a");
        }
        if (zcal) {
            std::uint32_t p = 0, n = 0;
            phy.read(aphy, 9, p);
            phy.read(aphy, 10, n);
            const std::string strengths = "0x" + hex2(p & 0x3F) + "/" + "0x" + hex2(n & 0x3F);
            {
                OptionRow row(out, false);
                row.cell(true, "ZCAL DQ PSTR/NSTR : ", strengths);
                row.cell(true, "ZCAL CA PSTR/NSTR : ", strengths);
            }
            const std::string bit = std::to_string((p >> 7) & 1);
            const std::string text = std::string(20, ' ') + "(" + bit + ") - (" + bit + ")";
            OptionRow row(out, false);
            row.cell(true, "", text);
            row.cell(true, "", text);
        }
        banner(44, "  LP  ");
        {
            OptionRow row(out, false);
            flagCell(row, "RDQS Mode : ", 6);
            row.cell(true, "Stutter Mode : ", onOff((UMCReg_Read(0x1507A) >> 27) & 1));
            flagCell(row, "MEM LF Mode : ", 13);
            flagCell(row, "Hibernate SRF : ", 14);
        }
        {
            OptionRow row(out, false);
            flagCell(row, "VDDQ OFF : ", 27);
            flagCell(row, "MEM LP2 : ", 15);
            flagCell(row, "MEM LP3 : ", 16);
        }
    }

    // The settings table.
    out << "\n============+==== DQ ====+===  WCK ===+==== CK ====+==== CA ====\n";
    auto d = [&](std::uint32_t address, std::uint32_t shift, std::uint32_t mask) {
        return phyHex(dphy, address, shift, mask);
    };
    auto a = [&](std::uint32_t address, std::uint32_t shift, std::uint32_t mask) {
        return phyHex(aphy, address, shift, mask);
    };
    out << " GPU P-TERM :"
        << "    " << d(0x504, 0, 0x3F) << "\n";
    for (const auto& [label, dAddress, aAddress] :
         {std::tuple{"GPU PSTR_OFF:", 0x503u, 0x1D03u}, std::tuple{"GPU NSTR_OFF:", 0x502u, 0x1D02u}}) {
        const std::string dq = d(dAddress, 0, 0x3F), ck = a(aAddress, 0, 0x3F);
        out << label << "    " << dq << "    |"
            << "    " << dq << "    |"
            << "    " << ck << "    |"
            << "    " << ck << "    "
            << "\n";
    }
    for (const auto& [label, address, shift] :
         {std::tuple{"TXDEEMP_PSTR:", 0x418u, 0u}, std::tuple{"TXDEEMP_NSTR:", 0x458u, 2u}}) {
        const std::string v = d(address, shift, 3);
        out << label << "    " << v << "     |"
            << "    " << v << "     "
            << "\n";
    }
    if (detailed) {
        for (const auto& [label, address] :
             {std::pair{"  WRITE DLY :", 0x1809u}, std::pair{"  READ DLY  :", 0x1808u}}) {
            const std::string v = a(address, 0, 0xF);
            out << label << std::string(26, ' ') << "    " << v << "     |"
                << "    " << v << "     "
                << "\n";
        }
        for (const auto& [label, first, third] :
             {std::tuple{"  TX PHASE  :", 0x15180u, 0x15182u}, std::tuple{"  RX PHASE  :", 0x15188u, 0x1518Au}})
            out << label << "    0x" << hex(UMCReg_Read(first) & 0xF) << "     "
                << "    0x" << hex((UMCReg_Read(third) >> 16) & 0xF) << "     "
                << "\n";
    }
    out << " GPU TX EQ  :";
    {
        const std::pair<CRegAccessSeq*, std::uint32_t> eq[4] = {
            {dphy, 0x424}, {dphy, 0x464}, {aphy, 0xACC}, {aphy, 0x80C}};
        for (std::size_t i = 0; i < 4; ++i) {
            std::uint32_t value = 0;
            const bool read = phy.read(eq[i].first, eq[i].second, value);
            const bool last = i == 3;
            if (!read)
                out << (last ? "    n/a" : "    n/a     |");
            else if (value & 0x10)
                out << (last ? "    Auto" : "    Auto    |");
            else
                out << "    0x" << hex(value & 0xF) << (last ? "" : "     |");
        }
        out << "\n";
    }
    out << (detailed ? " GPU RX EQ  :" : " GPU CTLE   :");
    for (std::uint32_t address : {0x426u, 0x466u}) {
        std::uint32_t value = 0;
        if (!phy.read(dphy, address, value))
            out << "   n/a     |";
        else
            out << "   0x" << hex(value & 7) << ((value & 8) ? "(en)  |" : "(dis) |");
    }
    out << "\n";
    if (detailed)
        out << "   VREF     :"
            << "   " << d(0x427, 0, 0x7F) << "\n";
    out << "  GPUDFE    :"
        << "    " << d(0x428, 0, 0x1F) << "\n";

    // The DRAM side: mode registers of UMC 0; a failed read shows the one before it.
    std::uint32_t lastMr = 0;
    auto mr = [&](std::uint32_t n) {
        std::uint32_t value = lastMr;
        if (model != nullptr && model->ReadModeRegister(n, &value, 0))
            lastMr = value;
        return lastMr;
    };
    // A signed DRAM offset: "+" unless 0 ("-"), then the number; "?" when the query fails.
    auto signedText = [&](std::uint32_t kind) -> std::string {
        std::int32_t value = 0;
        if (model == nullptr || !model->GetSignedDramParameter(kind, &value, 0))
            return "?";
        std::string text(value != 0 ? "+" : "-");
        text += std::to_string(value);
        return text;
    };
    {
        std::uint32_t code = 0;
        if (model != nullptr && model->GetDriveStrength(&code, 0)) {
            static const char* const kStrength[4] = {" 60/40 Ohm ", " 48/40 Ohm ", "Vendor Specific 1",
                                                     "Vendor Specific 2"};
            out << (detailed ? "MEM STRENGTH:" : "  DRAM STR  :") << (code < 4 ? kStrength[code] : "");
        }
        out << "(" << signedText(6) << "/" << signedText(7) << ")"
            << "\n";
    }
    if (detailed) {
        static const char* const kMr1[4] = {"Disabled", " 60 ohm ", "120 ohm ", " 48 ohm "};
        static const char* const kMr10[4] = {"Disabled", " 60 ohm ", "120 ohm ", "  RFU   "};
        static const char* const kMr8High[4] = {"   RESET    |", "   60 ohm   |", "  120 ohm   |", "  Disbled   |"};
        static const char* const kMr8Mid[4] = {"Disabled/", "60/", "120/", "240/"};
        static const char* const kMr8Low[4] = {"Disabled", "60", "120", "Reserved"};
        out << "  MEM ODT   :";
        out << kMr1[(mr(1) >> 2) & 3] << "(" << signedText(3) << ")|";
        out << kMr10[(mr(10) >> 10) & 3] << "(" << signedText(3) << ")|";
        const std::uint32_t mr8 = mr(8);
        out << kMr8High[(mr8 >> 10) & 3] << kMr8Mid[(mr8 >> 2) & 3] << kMr8Low[mr8 & 3] << "(" << signedText(4) << ")"
            << "\n";
    }
    {
        const std::uint32_t mr6 = mr(6);
        const std::string eq = "  0x" + hex((mr6 >> 8) & 0xF) + " - 0x" + hex((mr6 >> 12) & 0xF);
        out << " MEM TX EQ  :" << eq << " |" << eq << "\n";
    }
    if (detailed) {
        const std::uint32_t c = mr(6) & 0x7F;
        std::ostringstream volts;
        volts << static_cast<float>((c + 98) * 1.35 / 200);
        const std::string vref = "0x" + hex(c) + "(" + volts.str() + ") |";
        const std::string percent = ((mr(7) >> 6) & 1) ? "   50%" : "   70%";
        const std::uint32_t r4 = mr(10) & 0xF;
        const std::int32_t r = static_cast<std::int32_t>(r4 & 7) - ((r4 & 8) ? 8 : 0);
        const std::string offset = std::string("(") + (r != 0 ? "+" : "-") + std::to_string(r) + ")";
        out << "  MEM VREF  :" << vref << vref << percent << offset << "  |" << percent << offset << "\n";
    }
    {
        const std::uint32_t mr9 = mr(9);
        out << (detailed ? "  MEM DFE   :" : "  DRAM DFE  :") << "Byte0 - 0x" << hex(mr9 & 0xFF) << "  Byte1 - 0x"
            << hex((mr9 >> 8) & 0xFF) << "\n";
    }

    // The reference voltages of every active channel.
    out << std::string(125, '-') << "\n\n";
    std::int32_t scratch = 0;
    GetGPUVref(&scratch);
    GetDRAMVref(&scratch);
    std::string heads(10, ' '), gpu = "GPU VREF   ", dram = "DRAM VREF  ";
    const auto& t = m_tuning;
    for (std::uint32_t u = 0; u < m_nUmcCount && u < kMaxUmcs; ++u) {
        if (!IsUmcActive(u))
            continue;
        for (std::uint32_t c = 0; c < 2; ++c) {
            heads += std::string("CH_") + static_cast<char>('A' + u) + std::to_string(c) + "  ";
            gpu += "0x" + hex(static_cast<std::uint32_t>(t.gpuVref[u][c][0][0])) + "   ";
            const std::int32_t value = t.dramVrefGranularity == 0   ? t.dramVrefPin[u][c][0]
                                       : t.dramVrefGranularity == 1 ? t.dramVrefByte[u][c][0]
                                       : t.dramVrefGranularity == 2 ? t.dramVrefChannel[u][c]
                                                                    : t.dramVrefUmc[u];
            dram += "0x" + hex(static_cast<std::uint32_t>(value)) + "   ";
        }
    }
    out << heads << "\n" << gpu << "\n" << dram << "\n";
    hvx::mc::Out() << out.str();
    hvx::mc::Out().flush();
    return true;
}
