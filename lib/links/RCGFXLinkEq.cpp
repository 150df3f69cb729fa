// The root-port end of the link to a graphics card: TX equalisation readout, the equalisation summary
// and log, and the equalisation register controls.
#include "links/RCGFXLink.h"

#include <iomanip>
#include <iostream>
#include <mutex>
#include <ostream>

#include "access/PciePortAccess.h"
#include "access/RegFunctions.h"
#include "access/ToolLog.h"
#include "api/MQ2.h"
#include "pci/PCIDevice.h"

using namespace hvx::links;

namespace {
// The library's device handles of the last log run: one list for the process, refilled under a lock.
std::mutex& handleListMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::vector<std::uint32_t>& handleList()
{
    static std::vector<std::uint32_t> handles;
    return handles;
}
constexpr const char* kTag = "RCGFXLink.cpp";
} // namespace

std::uint32_t CRCGFXLink::ReadCoreReg(std::uint32_t offset)
{
    if (UsesPortRegisterMap()) {
        try {
            return PCIE_ReadCoreRegByMap(m_Bn, m_nDevFn, offset);
        } catch (const std::exception&) {
            return 0;
        }
    }
    if (UsesPlatformPortAccess())
        return PCIE_ReadCoreReg(m_Bn, m_nDevFn, offset, 255);
    return 0;
}

void CRCGFXLink::WriteCoreReg(std::uint32_t offset, std::uint32_t value)
{
    if (UsesPortRegisterMap()) {
        try {
            PCIE_WriteCoreRegByMap(m_Bn, m_nDevFn, offset, value);
        } catch (const std::exception&) {
        }
    } else if (UsesPlatformPortAccess()) {
        PCIE_WriteCoreReg(m_Bn, m_nDevFn, offset, value, 255);
    }
}

bool CRCGFXLink::ReadTXEQ(int lane, std::int32_t* record, int rate, bool local)
{
    CToolLog& log = CToolLog::Instance();
    const char* name = local ? "GetPcieCPUTXEQSettings" : "GetPcieTXEQSettings";
    log.Debug << std::dec << "  CRCGFXLink::" << name << ":: " << ", lane   " << std::hex << lane << std::dec
              << ", rate : " << rate << std::endl;
    if (rate < 3 || rate > 5) {
        (local ? log.Debug : log.Error) << std::dec << " CRCGFXLink::" << name << ":" << "   rate  " << rate
                                        << std::endl;
        return false;
    }
    // The lane-select field holds 16 lanes: a wider lane number has no bit to select.
    if (lane < 0 || lane > 15) {
        log.Error << std::dec << " CRCGFXLink::" << name << ": lane " << lane << " outside 0..15" << std::endl;
        return false;
    }
    if (!record)
        return false;
    std::uint32_t value = 0;
    if (UsesPortRegisterMap() || UsesPlatformPortAccess()) {
        const std::uint32_t select = ReadCoreReg(0x4E4);
        WriteCoreReg(0x4E4, (select & 0xFFFF) | (1u << (16 + lane)));
        SleepMs(1);
        const std::uint32_t reg = local ? 0x2DC : 0x2E4;
        const std::uint32_t selector = static_cast<std::uint32_t>(rate - 3);
        std::uint32_t v = ReadPortReg(reg);
        v = local ? ((v & ~3u) | selector) : ((v & 0x3FFFFFFFu) | (selector << 30));
        WritePortReg(reg, v);
        SleepMs(1);
        value = ReadPortReg(reg);
    }
    std::int32_t fields[5];
    if (local) {
        fields[0] = 0;
        fields[1] = static_cast<std::int32_t>((value >> 6) & 0xF);
        fields[2] = static_cast<std::int32_t>((value >> 10) & 0x3F);
        fields[3] = static_cast<std::int32_t>((value >> 16) & 0x1F);
        fields[4] = static_cast<std::int32_t>((value >> 2) & 0xF);
    } else {
        fields[0] = static_cast<std::int32_t>((value >> 22) & 0xFF);
        fields[1] = static_cast<std::int32_t>((value >> 4) & 0x3F);
        fields[2] = static_cast<std::int32_t>((value >> 10) & 0x3F);
        fields[3] = static_cast<std::int32_t>((value >> 16) & 0x3F);
        fields[4] = static_cast<std::int32_t>(value & 0xF);
    }
    static const char* best[] = {" l_LC_BEST_FOM ", " l_LC_BEST_PRECURSOR ", " l_LC_BEST_CURSOR ",
                                 " l_LC_BEST_POSTCURSOR ", " l_LC_BEST_PRESET "};
    static const char* localNames[] = {" l_LC_LOCAL_FOM ", " l_LC_LOCAL_PRECURSOR ", " l_LC_LOCAL_CURSOR ",
                                       " l_LC_LOCAL_POSTCURSOR ", " l_LC_LOCAL_PRESET "};
    auto& line = log.Debug;
    line << std::dec << "  CRCGFXLink::GetPcieTXEQPara::" << ", lane   " << lane;
    for (int i = 0; i < 5; ++i) {
        record[i] = fields[i];
        line << (local ? localNames[i] : best[i]) << fields[i] << "  val[" << i << "] " << record[i];
    }
    line << std::endl;
    return true;
}

bool CRCGFXLink::GetPcieTXEQSettings(int lane, std::int32_t* record, int rate)
{
    return ReadTXEQ(lane, record, rate, false);
}

bool CRCGFXLink::GetPcieCPUTXEQSettings(int lane, std::int32_t* record, int rate)
{
    return ReadTXEQ(lane, record, rate, true);
}

void CRCGFXLink::GetEqLogColumnNames(std::map<std::uint32_t, std::string>* names)
{
    if (!names)
        return;
    static const char* columns[] = {"Lane",    "Rate",    "FOM[FIRST]", "FOM[LAST]", "FOM[MAX]", "FOM[MIN]", "SC",
                                    "RX",      "C-1[RX]", "C0[RX]",     "C+1[RX]",   "P0",       "P1",       "P2",
                                    "P3",      "P4",      "P5",         "P6",        "P7",       "P8",       "P9",
                                    "VGA",     "CTLEIDX", "IQ",         "H0",        "H1",       "H2",       "H3",
                                    "TX",      "C-1[TX]", "C0[TX]",     "C+1[TX]"};
    for (std::uint32_t i = 0; i < 32; ++i)
        (*names)[i] = columns[i];
}

bool CRCGFXLink::SummarizeEqualization(const bool speeds[3], EqSummary* results, bool reset, bool retrain)
{
    if (m_nMaxSpeed < 3)
        return true;
    std::string header = "Core" + std::to_string(m_nCoreNumber) + ", PORT" + char('A' + m_nPortIndex);
    bool result = true;
    const unsigned lanes = std::min(m_nLinkWidth, 16u);
    for (int r = 3; r <= 5; ++r) {
        if (!speeds || !speeds[r - 3])
            continue;
        if (static_cast<unsigned>(r) > m_nMaxSpeed) {
            result = true;
            continue;
        }
        std::vector<std::string> lines;
        if (reset) {
            const std::string line = "Performing a secondary bus reset with target link speed = Gen" + std::to_string(r);
            std::cout << line << std::endl;
            lines.push_back(line);
            SecondaryBusReset(r);
            result = true;
        } else if (retrain) {
            const std::string line = "Performing a link retrain with target link speed = Gen" + std::to_string(r);
            std::cout << line << std::endl;
            lines.push_back(line);
            result = RetrainLink(r);
        }
        std::uint32_t& status = m_nEqStatus[r - 3];
        for (unsigned lane = 0; lane < lanes; ++lane) {
            status = 0;
            for (int phase = 1; phase <= 4; ++phase) {
                std::uint32_t word = 0;
                const bool ok = GetEqualizationPhaseStatus(static_cast<int>(lane), r, phase, &word);
                if (ok)
                    status |= 1u << (phase - 1);
                if (phase == 4)
                    result = ok;
            }
            char hex[16];
            std::snprintf(hex, sizeof hex, "%x", status);
            const std::string line = header + ", Gen" + std::to_string(r) + ", EQ status: 0x" + hex + ", " +
                                     (status == 15 ? "Equalization Complete, and Successful!"
                                                   : "Equalization failed, and Unsuccessful!") +
                                     " Summarizing...";
            CToolLog::Instance().Debug << std::dec << line << std::endl;
            if (lane == 0)
                lines.push_back(line);
            if (result) {
                GetPcieTXEQSettings(static_cast<int>(lane), &m_BestEq[lane][10 * (r - 3)], r);
                GetPcieCPUTXEQSettings(static_cast<int>(lane), &m_LocalEq[lane][10 * (r - 3)], r);
            }
        }
        if (results && lanes > 0)
            (*results)[r] = lines;
    }
    return result;
}

bool CRCGFXLink::PCIeEqConfigLogControl(EqLogSlot (*records)[3], void*, const bool speeds[3], EqSummary* results,
                                        bool reset, bool retrain, bool clearHits)
{
    CToolLog& log = CToolLog::Instance();
    const unsigned bn = m_pDevice ? m_pDevice->m_nBus : 0xFF, dn = m_pDevice ? m_pDevice->m_nDevice : 0xFF,
                   fn = m_pDevice ? m_pDevice->m_nFunction : 0xFF;
    log.Debug << std::dec << " CRCGFXLink::PCIeEqConfigLogControl :" << std::hex << ", BN : 0x" << unsigned(m_Bn)
              << ", DN : 0x" << unsigned(m_nDevFn) << ", bn : 0x" << bn << ", dn : 0x" << dn << ", fn : 0x" << fn
              << std::dec << std::endl;
    std::uint16_t status = 0;
    PCI_readword(m_nSegment, m_Bn, m_nDevFn, 0x6A, &status);
    m_nLinkWidth = (status >> 4) & 0x3F;
    m_nCurrentSpeed = status & 0xF;
    std::uint32_t caps = 0;
    PCI_readdword(m_nSegment, m_Bn, m_nDevFn, 0x64, &caps);
    m_nMaxSpeed = caps & 0xF;
    log.Debug << std::dec << kTag << 6468 << " : MaxLinkSpeedCap: " << m_nMaxSpeed << std::endl;
    log.Debug << std::dec << kTag << 6469 << " : width: " << m_nLinkWidth << "linkStatus: " << status << std::endl;
    if (m_nMaxSpeed <= 2) {
        log.Debug << std::dec << "PCIeEqConfigLogControl" << "  Link Speed  " << m_nMaxSpeed << std::endl;
        return false;
    }
    // The per-lane tables hold 16 lanes: a wider link is logged on its first 16.
    if (m_nLinkWidth > 16) {
        log.Warning << std::dec << "CRCGFXLink::PCIeEqConfigLogControl() : link width x" << m_nLinkWidth
                    << ", lanes 0-15 logged" << std::endl;
        m_nLinkWidth = 16;
    }
    log.Debug << std::dec << kTag << 6477 << "TLS:" << (speeds && speeds[0] ? 1 : 0) << " "
              << (speeds && speeds[1] ? 1 : 0) << " " << (speeds && speeds[2] ? 1 : 0) << std::endl;
    std::vector<std::uint32_t> handles;
    {
        std::lock_guard<std::mutex> lock(handleListMutex());
        handleList().clear();
        std::uint32_t count = 0;
        if (MQ2_DEVICE_GetCount(static_cast<MQJ_DEVICE_TYPE>(256), &count) == 0) {
            for (std::uint32_t i = 0; i < count; ++i) {
                std::uint32_t handle = 0;
                if (MQ2_DEVICE_GetHandle(static_cast<MQJ_DEVICE_TYPE>(256), i, &handle) == 0)
                    handleList().push_back(handle);
            }
        }
        handles = handleList();
    }
    std::fill(std::begin(m_Receiver), std::end(m_Receiver), 0u);
    if (clearHits)
        for (auto& row : m_PresetHits)
            std::fill(std::begin(row), std::end(row), 0);
    const std::uint32_t self = bn << 16 | dn << 8 | fn;
    bool found = false;
    for (std::uint32_t handle : handles) {
        std::uint32_t ports = 0;
        if (QueryDevicePortCount(handle, &ports) != 0)
            continue;
        for (std::uint32_t p = 0; p < ports && !found; ++p) {
            std::uint32_t address = 0xFFFFFFFF;
            if (QueryDevicePortItem(handle, p, 57, &address) == 0 && address == self) {
                std::uint32_t block[480] = {};
                if (QueryDevicePortItem(handle, p, 76, block) == 0)
                    std::copy(block, block + 7, m_Receiver);
                found = true;
            }
        }
        if (found)
            break;
    }
    log.Debug << std::dec << kTag << 6531 << std::endl;
    {
        auto& h = log.Debug;
        h << std::dec << std::setw(11) << std::right << "Lane," << std::left;
        for (const char* c : {"Rate,", "FOM[FIRST],", "FOM[LAST],", "FOM[MAX],", "FOM[MIN],", "SC, ", "RX, ",
                              "C-1[RX], ", "C0[RX], ", "C+1[RX], ", "P0, ", "P1, ", "P2, ", "P3, ", "P4, ", "P5, ",
                              "P6, ", "P7, ", "P8, ", "P9, ", "VGA, ", "CTLEIDX, ", "IQ, ", "H0, ", "H1, ", "H2, ",
                              "H3, ", "TX, ", "C-1[TX], ", "C0[TX], ", "C+1[TX], "})
            h << c;
        h << std::endl;
    }
    const bool result = SummarizeEqualization(speeds, results, reset, retrain);
    log.Debug << std::dec << "PCIeEqConfigLogControl" << " : speedRangeInital " << 3 << " : speedRangeFinal : " << 5
              << std::endl;
    for (int r = 3; r <= 5; ++r) {
        const int index = 10 * (r - 3);
        log.Debug << std::dec << "PCIeEqConfigLogControl" << " : speed " << r << std::endl;
        if (!speeds || !speeds[r - 3] || static_cast<unsigned>(r) > m_nMaxSpeed)
            continue;
        log.Debug << std::dec << "PCIeEqConfigLogControl" << " : speed " << r << " : index : " << index << std::endl;
        for (unsigned l = 0; l < m_nLinkWidth && l < 16; ++l) {
            log.Debug << std::dec << "PCIeEqConfigLogControl" << " : speed " << r << " : lane : " << l << std::endl;
            const std::int32_t* bestEq = &m_BestEq[l][index];
            const std::int32_t* localEq = &m_LocalEq[l][index];
            std::int32_t* fom = &m_FomCopies[l][index];
            for (int i = 0; i < 4; ++i)
                fom[i] = bestEq[0];
            if (bestEq[4] >= 0 && bestEq[4] <= 9)
                ++m_PresetHits[l][index + bestEq[4]];
            const std::int32_t* hits = &m_PresetHits[l][index];
            auto& d = log.Debug;
            d << std::dec << "PCIeEqConfigLogControl" << " : ";
            for (int i = 0; i < 4; ++i)
                d << ", bestFOM[" << i << "] : " << fom[i];
            for (int i = 0; i < 5; ++i)
                d << ", devPreset[" << i << "] : " << bestEq[i];
            d << std::endl;
            auto& c = log.Debug;
            c << std::dec << l << ", " << r << ", ";
            for (int i = 0; i < 4; ++i)
                c << fom[i] << ", ";
            c << "NO" << ", " << bestEq[4] << ", " << bestEq[1] << ", " << bestEq[2] << ", " << bestEq[3] << ", ";
            for (int k = 0; k < 10; ++k)
                c << hits[k] << ", ";
            c << m_Receiver[0] / 1000 << ", " << m_Receiver[1] / 1000 << ", " << m_Receiver[2] / 1000 << ", ";
            for (int k = 3; k < 7; ++k)
                c << static_cast<float>(m_Receiver[k] / 1000.0) << ", ";
            c << localEq[4] << ", " << localEq[1] << ", " << localEq[2] << ", " << localEq[3] << ", " << std::endl;
            if (records) {
                std::int32_t* out = records[l][r - 3].value;
                const std::int32_t row[32] = {static_cast<std::int32_t>(l),
                                              r,
                                              fom[0],
                                              fom[1],
                                              fom[2],
                                              fom[3],
                                              0,
                                              bestEq[4],
                                              bestEq[1],
                                              bestEq[2],
                                              bestEq[3],
                                              hits[0],
                                              hits[1],
                                              hits[2],
                                              hits[3],
                                              hits[4],
                                              hits[5],
                                              hits[6],
                                              hits[7],
                                              hits[8],
                                              hits[9],
                                              static_cast<std::int32_t>(m_Receiver[0]),
                                              static_cast<std::int32_t>(m_Receiver[1]),
                                              static_cast<std::int32_t>(m_Receiver[2]),
                                              static_cast<std::int32_t>(m_Receiver[3]),
                                              static_cast<std::int32_t>(m_Receiver[4]),
                                              static_cast<std::int32_t>(m_Receiver[5]),
                                              static_cast<std::int32_t>(m_Receiver[6]),
                                              localEq[4],
                                              localEq[1],
                                              localEq[2],
                                              localEq[3]};
                std::copy(row, row + 32, out);
            }
        }
    }
    log.Debug << std::endl;
    return result;
}

// ---- Equalisation register controls

std::uint32_t CRCGFXLink::MapRead(std::uint32_t offset)
{
    return UsesPortRegisterMap() ? ReadPortReg(offset) : 0;
}

void CRCGFXLink::MapWrite(std::uint32_t offset, std::uint32_t value)
{
    if (UsesPortRegisterMap())
        WritePortReg(offset, value);
}

namespace {
std::uint32_t EqCntl(int rate)
{
    return rate == 3 ? 0x390 : rate == 4 ? 0x394 : 0x400;
}
std::uint32_t SearchReg(int rate)
{
    return rate == 3 ? 0x4D4 : rate == 4 ? 0x4D8 : 0x4DC;
}
bool RateOk(int rate)
{
    return rate >= 3 && rate <= 5;
}
} // namespace

int CRCGFXLink::FullSwing(int rate)
{
    if (!RateOk(rate))
        return 0;
    const std::uint32_t reg = rate == 3 ? 0x2E8 : rate == 4 ? 0x380 : 0x41C;
    return static_cast<int>((MapRead(reg) >> 19) & 0x3F);
}

void CRCGFXLink::SelectPortLane(int lane, int flag)
{
    if (!UsesPortRegisterMap() && !UsesPlatformPortAccess())
        return;
    if (UsesPortRegisterMap()) {
        const std::int32_t index = PCIE_GetPortIndexByBus(m_Bn, m_nDevFn);
        m_nPortIndex = static_cast<std::uint32_t>(index < 0 ? 0 : index % 9);
    }
    const std::uint32_t v48 = ReadCoreReg(0x48);
    WriteCoreReg(0x48, (v48 & 0xFFFE0000u) | ((1u << m_nPortIndex) & 0xFFFF) | (static_cast<std::uint32_t>(flag & 1) << 16));
    const std::uint32_t v4e4 = ReadCoreReg(0x4E4);
    const unsigned bit = 16u + static_cast<unsigned>(lane);
    WriteCoreReg(0x4E4, (v4e4 & 0xFFFF) | (bit < 32 ? (1u << bit) : 0u));
    SleepMs(1);
}

bool CRCGFXLink::EqControl(int command, int rate, int* data, int count)
{
    if (!data || count == 0)
        return false;
    if (command > 47)
        return true;
    int n = command;
    if (command >= 31)
        n = command - 31 + 1;
    else if (command >= 16)
        n = command - 16 + 1;
    // n: 0 nothing, 1 mode, 2 dsp presets, 3 usp presets, 4-6 (4-8 at 32 GT/s) control bits, then the rest.
    const bool rate32Group = command >= 31;
    const int bitsLast = rate32Group ? 8 : 6;
    const unsigned lanes = std::min(m_nLinkWidth, 16u);
    auto need = [count](int required) { return count >= required; };
    if (n == 0)
        return true;
    if (n == 1) {
        if (!need(1))
            return false;
        SetEqMode(rate, data[0]);
    } else if (n == 2 || n == 3) {
        if (!need(1))
            return false;
        for (unsigned i = 0; i < lanes; ++i) {
            const int lane = static_cast<int>(m_nFirstLane + i);
            if (n == 2)
                SetInitialTxPresets(lane, rate, 0, false, data[0], true);
            else
                SetInitialTxPresets(lane, rate, data[0], true, 0, false);
        }
    } else if (n >= 4 && n <= bitsLast) {
        if (!need(2))
            return false;
        SetEqControlBit(rate, data[1], data[0]);
    } else {
        const int m = n - (bitsLast - 6); // the command after the control-bit rows, as at 8 GT/s
        switch (m) {
        case 7:
            if (!need(1))
                return false;
            SetEqPresetValue(rate, data[0]);
            break;
        case 8:
            if (!need(1))
                return false;
            SetEqPresetMask(rate, data[0]);
            break;
        case 9:
            if (!need(1))
                return false;
            SetEqSearchField(rate, data[0]);
            break;
        case 10:
            if (!need(1))
                return false;
            SetEqSearchEnable(rate, data[0]);
            break;
        case 11:
            if (!need(21))
                return false;
            SetPresetCoefficientTable(rate, data, true, nullptr, false);
            break;
        case 12:
            if (!need(21))
                return false;
            SetPresetCoefficientTable(rate, nullptr, false, data, true);
            break;
        default:
            if (!need(5 * static_cast<int>(lanes)))
                return false;
            for (unsigned i = 0; i < lanes; ++i)
                GetPcieTXEQSettings(static_cast<int>(i), data + 5 * i, rate);
            break;
        }
    }
    return true;
}

bool CRCGFXLink::SetEqMode(int rate, int mode)
{
    m_nEqMode = mode;
    if (!RateOk(rate))
        return true;
    switch (mode) {
    case 0: MapWrite(EqCntl(rate), MapRead(EqCntl(rate)) | 0xC); break;
    case 1: MapWrite(EqCntl(rate), (MapRead(EqCntl(rate)) & ~0x20u) | 0x1C); break;
    case 2: MapWrite(SearchReg(rate), MapRead(SearchReg(rate)) | 0x80000000u); break;
    case 3: MapWrite(0x4FC, MapRead(0x4FC) | (1u << (rate - 3))); break;
    case 4: (void)(MapRead(EqCntl(rate)) | 0x40C); break; // formed, not written
    default: return false;
    }
    return true;
}

bool CRCGFXLink::SetEqControlBit(int rate, int value, int kind)
{
    const std::uint32_t b = static_cast<std::uint32_t>(value) & 1;
    if (!RateOk(rate))
        return true;
    if (kind >= 1 && kind <= 3) {
        const unsigned bit = kind == 1 ? 0 : kind == 2 ? 6 : 9;
        const std::uint32_t v = MapRead(EqCntl(rate));
        MapWrite(EqCntl(rate), (v & ~(1u << bit)) | (b << bit));
        return true;
    }
    if (rate == 5 && (kind == 4 || kind == 5)) {
        if (!m_pDevice)
            return false;
        const std::uint32_t capability = m_pDevice->ReadPCIReg32(0x504);
        const std::uint32_t control = m_pDevice->ReadPCIReg32(0x508);
        const unsigned bit = kind == 4 ? 0 : 1;
        if (!((capability >> bit) & 1))
            return false;
        m_pDevice->WritePCIReg32(0x508, (control & ~(1u << bit)) | (b << bit));
        return true;
    }
    if (rate != 5)
        MapWrite(EqCntl(rate), MapRead(EqCntl(rate)));
    return true;
}

bool CRCGFXLink::SetEqPresetValue(int rate, int preset)
{
    if (RateOk(rate))
        MapWrite(EqCntl(rate), (MapRead(EqCntl(rate)) & ~(0xFu << 11)) | ((static_cast<std::uint32_t>(preset) & 0xF) << 11));
    return true;
}

bool CRCGFXLink::SetEqPresetMask(int rate, int mask)
{
    std::uint32_t v = MapRead(0x404);
    if (RateOk(rate)) {
        const unsigned shift = 10u * static_cast<unsigned>(rate - 3);
        v = (v & ~(0x3FFu << shift)) | ((static_cast<std::uint32_t>(mask) & 0x3FF) << shift);
    }
    MapWrite(0x404, v);
    return true;
}

bool CRCGFXLink::SetEqSearchField(int rate, int value)
{
    if (RateOk(rate))
        MapWrite(SearchReg(rate), (MapRead(SearchReg(rate)) & ~0x1FFFFFu) | (static_cast<std::uint32_t>(value) & 0x1FFFFF));
    return true;
}

bool CRCGFXLink::SetEqSearchEnable(int rate, int value)
{
    if (rate == 4 || rate == 5) {
        std::uint32_t v = MapRead(SearchReg(rate));
        if (value == 0)
            v &= ~0x40000000u;
        else if (value == 1)
            v |= 0x40000000u;
        MapWrite(SearchReg(rate), v);
    } else if (rate == 3) {
        MapRead(SearchReg(rate));
    }
    return true;
}

bool CRCGFXLink::SetPresetCoefficientTable(int, const int* tableA, bool setA, const int* tableB, bool setB)
{
    if ((setA && !tableA) || (setB && !tableB))
        return false;
    static const unsigned shift4[] = {5, 15, 25};
    static const unsigned shift5[] = {0, 10, 20};
    for (int g = 0; g < 7; ++g) {
        const std::uint32_t reg = 0x4E0 + 4u * static_cast<std::uint32_t>(g);
        std::uint32_t v = MapRead(reg);
        if (g == 1)
            continue; // read, not written
        for (int k = 0; k < 3; ++k) {
            if (setA)
                v = (v & ~(0xFu << shift4[k])) | ((static_cast<std::uint32_t>(tableA[3 * g + k]) & 0xF) << shift4[k]);
            if (setB)
                v = (v & ~(0x1Fu << shift5[k])) | ((static_cast<std::uint32_t>(tableB[3 * g + k]) & 0x1F) << shift5[k]);
        }
        MapWrite(reg, v);
    }
    return true;
}

std::uint16_t CRCGFXLink::GetPresetTableField4(int rate, bool scaled, int index)
{
    if (index < 0 || index > 20)
        return 0;
    static const unsigned shift4[] = {5, 15, 25};
    const std::uint32_t v = (MapRead(0x4E0 + 4u * static_cast<std::uint32_t>(index / 3)) >> shift4[index % 3]) & 0xF;
    if (!scaled)
        return static_cast<std::uint16_t>(v);
    return RateOk(rate) ? static_cast<std::uint16_t>(v * static_cast<std::uint32_t>(FullSwing(rate)) / 24) : 0;
}

std::uint16_t CRCGFXLink::GetPresetTableField5(int rate, bool scaled, int index)
{
    if (index < 0 || index > 20)
        return 0;
    static const unsigned shift5[] = {0, 10, 20};
    const std::uint32_t v = (MapRead(0x4E0 + 4u * static_cast<std::uint32_t>(index / 3)) >> shift5[index % 3]) & 0x1F;
    if (!scaled)
        return static_cast<std::uint16_t>(v);
    return RateOk(rate) ? static_cast<std::uint16_t>(v * static_cast<std::uint32_t>(FullSwing(rate)) / 24) : 0;
}

int CRCGFXLink::GetPresetCursor(int rate, bool scaled, int index)
{
    return FullSwing(rate) - GetPresetTableField4(rate, scaled, index) - GetPresetTableField5(rate, scaled, index);
}
