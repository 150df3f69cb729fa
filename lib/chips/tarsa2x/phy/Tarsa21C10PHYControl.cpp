// The Tarsa2x PHY lane control: lane tables, PHY register addressing, parameters and status kinds, and
// the receiver-equalisation read-out. The C10 eye scan is in Tarsa21C10EyeScan.cpp.
#include "chips/tarsa2x/phy/Tarsa21C10PHYControl.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <ostream>
#include <vector>

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "controls/files/OutputFile.h"
#include "device/DevicePredicates.h"

namespace {

struct LaneTable {
    std::deque<std::string> names;
    std::vector<VirtLinkDef> lanes;

    void add(const std::string& name, std::uint32_t base, std::uint32_t lane, const char* type)
    {
        names.push_back(name);
        lanes.push_back({lanes.size(), names.back().c_str(), base, lane, type});
    }
    void group(const char* prefix, std::uint32_t base, unsigned phys)
    {
        for (unsigned p = 0; p < phys; ++p)
            for (unsigned l = 0; l < 4; ++l)
                add(std::string(prefix) + "_PHY" + std::to_string(p) + "_LN" + std::to_string(l), base + p * 0x20000,
                    l, "ESM25");
    }
    void usb()
    {
        for (unsigned phy = 0; phy < 2; ++phy)
            for (unsigned l = 1; l <= 2; ++l)
                add("USB31DP_PHY" + std::to_string(phy) + "_LN" + std::to_string(l), 0x16D20000, l, "C10");
    }
    void end() { add("LAST", 0xFFFFFFFF, 255, "LAST"); }
};

const LaneTable& tarsa23Table()
{
    static const LaneTable table = [] {
        LaneTable t;
        t.group("PCIE", 0x11E00000, 2);
        t.usb();
        t.end();
        return t;
    }();
    return table;
}

const LaneTable& tarsa21Table()
{
    static const LaneTable table = [] {
        LaneTable t;
        t.group("PCIE", 0x11E00000, 4);
        t.group("QOLT0", 0x11A00000, 4);
        t.group("QOLT1", 0x11B00000, 4);
        t.add("PEMB0_PHY0_LN0", 0x11C00000, 0, "ESM25");
        t.add("PEMB1_PHY0_LN0", 0x11D00000, 0, "ESM25");
        t.usb();
        t.end();
        return t;
    }();
    return table;
}

// Copies text into a buffer of capacity bytes, cut and terminated; false without room.
bool copyText(const std::string& text, char* buffer, std::size_t capacity)
{
    if (buffer == nullptr || capacity == 0)
        return false;
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return true;
}

std::int32_t sevenBitSigned(std::uint32_t field)
{
    return field >= 64 ? static_cast<std::int32_t>(field) - 128 : static_cast<std::int32_t>(field);
}

} // namespace

CTarsa21C10PHYControl::CTarsa21C10PHYControl(CTarsa21GraphicsDevice* device)
    : CGraphicsPCIEControl(device), m_pTarsaDevice(device)
{
    m_is_tarsa23 = device != nullptr && IsTarsa23Device(device->GetDeviceIdentity());
    const LaneTable& table = m_is_tarsa23 ? tarsa23Table() : tarsa21Table();
    virtlinkdef = table.lanes.data();
    m_lane_count = static_cast<std::uint32_t>(table.lanes.size() - 1);
    m_curr_phase.fill(-1);
}

CTarsa21C10PHYControl::~CTarsa21C10PHYControl() = default;

std::uint32_t CTarsa21C10PHYControl::ReadReg32(std::uint32_t index)
{
    return m_pTarsaDevice ? m_pTarsaDevice->ReadSMNReg32(index * 4) : 0xFFFFFFFFu;
}

void CTarsa21C10PHYControl::WriteReg32(std::uint32_t index, std::uint32_t value)
{
    if (m_pTarsaDevice)
        m_pTarsaDevice->WriteSMNReg32(index * 4, value);
}

std::uint32_t CTarsa21C10PHYControl::PhyRegRead(std::uint32_t base, std::uint32_t reg, std::uint32_t width)
{
    const std::uint32_t index = ((base | (reg << 1)) & ~3u) / 4;
    const std::uint32_t value = ReadReg32(index);
    if (width != 2)
        return value;
    return (reg & 1) ? value >> 16 : value & 0xFFFF;
}

void CTarsa21C10PHYControl::PhyRegWrite(std::uint32_t base, std::uint32_t reg, std::uint32_t width,
                                        std::uint32_t value)
{
    const std::uint32_t index = ((base | (reg << 1)) & ~3u) / 4;
    if (width != 2) {
        WriteReg32(index, value);
        return;
    }
    const std::uint32_t old = ReadReg32(index);
    const std::uint32_t next =
        (reg & 1) ? (old & 0x0000FFFF) | ((value & 0xFFFF) << 16) : (old & 0xFFFF0000) | (value & 0xFFFF);
    WriteReg32(index, next);
}

void CTarsa21C10PHYControl::PhyRegRMW(std::uint32_t base, std::uint32_t reg, std::uint32_t width, std::uint32_t keep,
                                      std::uint32_t set)
{
    const std::uint32_t index = ((base | (reg << 1)) & ~3u) / 4;
    const std::uint32_t v = ReadReg32(index);
    std::uint32_t next;
    if (width != 2)
        next = (v & keep) | set;
    else if (reg & 1)
        next = (v & ((keep << 16) | 0xFFFF)) | (set << 16);
    else
        next = (v & (keep | 0xFFFF0000)) | set;
    WriteReg32(index, next);
}

std::uint32_t CTarsa21C10PHYControl::C10Register(std::uint32_t base, std::uint32_t reg)
{
    const std::uint32_t upper = base & 0xFFFF0000;
    return (upper == 0x16D20000 || upper == 0x16F20000) ? reg << 1 : reg;
}

std::uint32_t CTarsa21C10PHYControl::C10PHY_RD(std::uint32_t base, std::uint32_t reg, std::uint32_t width)
{
    return PhyRegRead(base, C10Register(base, reg), width);
}

void CTarsa21C10PHYControl::C10PHY_WR(std::uint32_t base, std::uint32_t reg, std::uint32_t width, std::uint32_t value)
{
    PhyRegWrite(base, C10Register(base, reg), width, value);
}

void CTarsa21C10PHYControl::C10PHY_RMW(std::uint32_t base, std::uint32_t reg, std::uint32_t width, std::uint32_t keep,
                                       std::uint32_t set)
{
    PhyRegRMW(base, C10Register(base, reg), width, keep, set);
}

bool CTarsa21C10PHYControl::LaneInTable(std::uint32_t index, const char* where) const
{
    if (index < m_lane_count)
        return true;
    CToolLog::Instance().Error << "CTarsa21C10PHYControl::" << where << " - lane index " << index
                               << " is outside the lane table (" << m_lane_count << " lanes)" << std::endl;
    return false;
}

std::uint32_t CTarsa21C10PHYControl::PCIESetParameter(std::uint32_t kind, const std::int32_t* values,
                                                      const char* text)
{
    auto& log = CToolLog::Instance();
    switch (kind) {
    case 0:
        m_write_files = true;
        return 1;
    case 1:
    case 2: {
        if (text == nullptr)
            return 0;
        const std::string part(text);
        // Prefix and suffix become part of file names written in the working directory.
        if (!hvx::files::IsPlainNamePart(part)) {
            log.Error << "CTarsa21C10PHYControl::PCIESetParameter - file name part refused: " << part << std::endl;
            return 0;
        }
        if (kind == 1)
            m_file_prefix = part + "_";
        else
            m_file_suffix = "_" + part;
        return 1;
    }
    case 3: {
        if (values == nullptr)
            return 0;
        const std::uint32_t count = static_cast<std::uint32_t>(values[0]);
        if (count > MAX_SELECTION) {
            log.Error << "CTarsa21C10PHYControl::PCIESetParameter - lane selection of " << count << " refused"
                      << std::endl;
            return 0;
        }
        for (std::uint32_t i = 0; i < count; ++i)
            if (values[i + 1] < 0 || !LaneInTable(static_cast<std::uint32_t>(values[i + 1]), "PCIESetParameter"))
                return 0;
        m_lanes_num_size = count;
        for (std::uint32_t i = 0; i < count; ++i) {
            m_lanes_num[i] = static_cast<std::uint32_t>(values[i + 1]);
            log.Debug << "CTarsa21C10PHYControl::PCIESetParameter - m_lanes_num[i]. " << m_lanes_num[i]
                      << "    m_lanes_num_size  " << count << std::endl;
        }
        return 1;
    }
    default:
        return 0;
    }
}

std::uint32_t CTarsa21C10PHYControl::GetStatusText(std::uint32_t kind, char* text, std::size_t capacity,
                                                   std::uint32_t index)
{
    switch (kind) {
    case STATUS_FILE_NAME:
        if (!LaneInTable(index, "PCIEGetStatus"))
            return 0;
        return copyText(m_file_prefix + virtlinkdef[index].name + m_file_suffix, text, capacity) ? 1 : 0;
    case STATUS_LANE_NAME:
        if (!LaneInTable(index, "PCIEGetStatus"))
            return 0;
        return copyText(virtlinkdef[index].name, text, capacity) ? 1 : 0;
    case STATUS_REPORT_NAME:
        return copyText(m_file_prefix + "phyeyereport" + m_file_suffix + ".txt", text, capacity) ? 1 : 0;
    default:
        return 0;
    }
}

std::uint32_t CTarsa21C10PHYControl::PCIEGetStatus(std::uint32_t kind, std::uint32_t* buffer, std::uint32_t index)
{
    auto& log = CToolLog::Instance();
    log.Debug << "   CTarsa21C10PHYControl::C10PCIEGetStatus: lane_num  " << std::hex << index << std::dec << "   id  "
              << kind << std::endl;
    switch (kind) {
    case STATUS_FILE_NAME:
    case STATUS_LANE_NAME:
    case STATUS_REPORT_NAME:
        return GetStatusText(kind, reinterpret_cast<char*>(buffer), buffer ? STATUS_TEXT_CAPACITY : 0, index);
    case STATUS_LANE_VALID:
        return LaneInTable(index, "PCIEGetStatus") ? LaneValid(index) : 0;
    case STATUS_EYE_START:
        return C10GetRXEyeStart(index) ? 1 : 0;
    case STATUS_EYE_COLLECT:
        return C10GetRXEyeCollect(reinterpret_cast<C10EyeLaneRecord*>(buffer), index) ? 1 : 0;
    case STATUS_DFE_TAP: {
        if (!LaneInTable(index, "PCIEGetStatus"))
            return 0;
        const VirtLinkDef& def = virtlinkdef[index];
        const bool c10 = std::strcmp(def.phy_type, "C10") == 0;
        if (buffer)
            *buffer = c10 ? 2 : 1;
        log.Debug << (c10 ? " C10 ID_GET_EYE_DIAGRAM_DFE_TAP: lane_num " : " ESM25 ID_GET_EYE_DIAGRAM_DFE_TAP: lane_num ")
                  << index << "     PHYType:    " << def.phy_type << "      lane: " << def.lane << "     id: " << kind
                  << std::endl;
        return 1;
    }
    default:
        return 0;
    }
}

std::uint32_t CTarsa21C10PHYControl::LaneValid(std::uint32_t n)
{
    const VirtLinkDef& def = virtlinkdef[n];
    if (std::strcmp(def.phy_type, "C10") != 0)
        return 1;
    auto& log = CToolLog::Instance();
    // The port select is one field for both USB ports: put back what was there once the lane is read.
    const std::uint32_t saved = C10PHY_RD(0, PORT_CONTROL_CNTR0, 4);
    const bool secondPort = (m_is_tarsa23 && (n == 10 || n == 11)) || n == 52 || n == 53;
    const std::uint32_t select = secondPort ? 1u : 0u;
    const std::uint32_t value = (saved & ~0xF000u) | (select << 12);
    C10PHY_WR(0, PORT_CONTROL_CNTR0, 4, value);
    log.Debug << " C10 ID_GET_PHY_LANE_VALID_POWER_STATE: lane_num " << n << def.phy_type << def.lane << STATUS_LANE_VALID
              << "  reg_PORT_CONTROL_CNTR0.bits.USB31_PORT_SEL " << select << "  reg_PORT_CONTROL_CNTR0.u32All "
              << value << std::endl;
    const std::uint32_t reg = (def.lane << 8) | ASIC_IN_0;
    bool valid = false;
    std::uint32_t last = 0;
    for (int read = 0; read < 2; ++read) {
        last = C10PHY_RD(def.phy_base_addr, reg, 2);
        if ((last & 0x4065) == 0x4004) {
            valid = true;
            log.Debug << " C10 ID_GET_PHY_LANE_VALID_POWER_STATE: : reg_DIG_ASIC_RX_ASIC_IN_0: "
                         "(reg_DIG_ASIC_RX_ASIC_IN_0.bits.RESET == 0) && (reg_DIG_ASIC_RX_ASIC_IN_0.bits.PSTATE == 0) "
                         "&& (reg_DIG_ASIC_RX_ASIC_IN_0.bits.DATA_EN == 1) && "
                         "(reg_DIG_ASIC_RX_ASIC_IN_0.bits.CDR_TRACK_EN == 1) "
                      << std::endl;
        }
    }
    C10PHY_WR(0, PORT_CONTROL_CNTR0, 4, saved);
    log.Debug << last << "        RESET    " << (last & 1) << "        PSTATE    " << ((last >> 5) & 3)
              << "        DATA_EN    " << ((last >> 2) & 1) << "        CDR_TRACK_EN    " << ((last >> 14) & 1)
              << "        status    " << valid << std::endl;
    if (valid)
        return 1;
    std::cout << " Not in valid power state. " << 0 << std::endl;
    return 0;
}

std::int32_t CTarsa21C10PHYControl::C10rxeq_read(std::uint32_t base, std::uint32_t lane, const char* name,
                                                 RxEqRecord* record)
{
    auto& log = CToolLog::Instance();
    log.Debug << "CTarsa21C10PHYControl::C10rxeq_read() entry:  lane   " << lane << "   phybase: " << base << std::endl;
    const std::uint32_t L = lane << 8;
    const std::int32_t att = static_cast<std::int32_t>(C10PHY_RD(base, L | 0x106B, 2) & 0xFF);
    const std::int32_t vga = static_cast<std::int32_t>((C10PHY_RD(base, L | 0x4C017, 2) >> 5) & 0x7);
    const std::uint32_t boostReg = C10PHY_RD(base, L | 0x4C019, 2);
    const std::int32_t boost = static_cast<std::int32_t>((boostReg >> 5) & 0x1F);
    const std::int32_t pole = static_cast<std::int32_t>((boostReg >> 10) & 0x7);
    const std::uint32_t tap1Field = (C10PHY_RD(base, L | 0x4C01A, 2) >> 6) & 0x7F;
    const std::uint32_t tap2Field = (C10PHY_RD(base, L | 0x4C01D, 2) >> 5) & 0x7F;
    const std::int32_t tap1 = sevenBitSigned(tap1Field);
    const std::int32_t tap2 = static_cast<std::int32_t>(tap2Field) - 64;
    std::int32_t iq;
    if (C10PHY_RD(base, L | 0x3019, 2) & 0x10)
        iq = static_cast<std::int32_t>(C10PHY_RD(base, L | 0x3019, 2) & 0xF);
    else
        iq = static_cast<std::int32_t>(C10PHY_RD(base, L | 0x303F, 2) & 0xF);
    const std::int32_t dpll = static_cast<std::int32_t>(C10PHY_RD(base, L | 0x1059, 2) & 0x3FFF);
    const std::int32_t fom = static_cast<std::int32_t>(C10PHY_RD(base, L | 0x4B011, 2) & 0xFF);
    const std::int32_t offset = 3 - static_cast<std::int32_t>(C10PHY_RD(base, L | 0x4C018, 2) & 0x3FF);
    log.Debug << std::hex << " attp:0x" << att << " att:0x" << vga << " boost:0x" << boost << " tap1:0x" << tap1Field
              << " tap2:0x" << tap2Field << " iq:0x" << iq << " DPLL:0x" << dpll << " fom:0x" << fom << std::dec
              << std::endl;
    if (record != nullptr) {
        const std::int32_t words[20] = {att, vga, boost, pole, tap1, tap2, 0,  iq, dpll, fom,
                                        offset, -1, -1, -1, -1, -1, -1, -1, -1, 193};
        std::memcpy(record->words, words, sizeof words);
    }
    if (m_write_files && name != nullptr) {
        auto lines = [](std::initializer_list<std::int32_t> values) {
            std::string text;
            for (std::int32_t v : values)
                text += std::to_string(v) + "\n";
            return text;
        };
        std::string error;
        const std::string laneFile = std::string(name).substr(0, 128 - 6) + ".RXEQ";
        if (!hvx::files::WriteRegularFile(laneFile, lines({vga, att, boost, pole, tap1, tap2, 0, iq, dpll, fom}), false,
                                          error))
            log.Error << "CTarsa21C10PHYControl::C10rxeq_read() - cannot write " << laneFile << ": " << error
                      << std::endl;
        if (!hvx::files::WriteRegularFile("TARSAEYE.RXEQ", lines({vga, boost, tap1, tap2, fom, iq}), false, error))
            log.Error << "CTarsa21C10PHYControl::C10rxeq_read() - cannot write TARSAEYE.RXEQ: " << error << std::endl;
    }
    return 20;
}

bool CTarsa21C10PHYControl::C10GetRXTrainingSettings(char* text, std::size_t capacity, std::uint32_t index)
{
    if (!LaneInTable(index, "C10GetRXTrainingSettings") || text == nullptr || capacity == 0)
        return false;
    if (LaneValid(index) == 0)
        return false;
    const VirtLinkDef& def = virtlinkdef[index];
    CToolLog::Instance().Debug << "C10GetRXTrainingSettings :  lane_num   " << index
                               << "   virtlinkdef[lane_num].phy_base_addr " << std::hex << def.phy_base_addr << std::dec
                               << std::endl;
    RxEqRecord record{};
    C10rxeq_read(def.phy_base_addr, def.lane, nullptr, &record);
    static const char* const kNames[] = {"att", "vga", "boost", "pole", "tap1", "tap2", "tap3", "tap4", "tap5", "fom"};
    std::string out;
    for (int i = 0; i < 10; ++i)
        out += std::string(kNames[i]) + " " + std::to_string(record.words[i]) + "\n";
    copyText(out, text, capacity);
    return true;
}
