// Transmitter equalisation of the Tarsa2x links: the PCIe link controller's best and local settings per
// lane at 8 and 16 GT/s, the preset log file, the Qolt lanes' coefficients from their PHY, and the text
// form of status id 36.
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21PCIEControl.h"
#include "chips/tarsa2x/phy/Tarsa21C10PHYControl.h"

#include "access/ToolLog.h"
#include "device/Environment.h"
#include "device/Tool.h"
#include "pci/PCIDevice.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

std::ostream& dbg()
{
    return CToolLog::Instance().Debug;
}

std::ostream& err()
{
    return CToolLog::Instance().Error;
}

const char* const kBestNames[5] = {" l_LC_BEST_FOM ", " l_LC_BEST_PRECURSOR ", " l_LC_BEST_CURSOR ",
                                   " l_LC_BEST_POSTCURSOR ", " l_LC_BEST_PRESET "};
const char* const kLocalNames[4] = {" l_LC_LOCAL_PRE_CURSOR ", " l_LC_LOCAL_CURSOR ", " l_LC_LOCAL_POST_CURSOR ",
                                    " l_LC_LOCAL_PRESET "};

// The best-settings fields in record order: FOM, pre-cursor, cursor, post-cursor, preset.
void bestFields(std::uint32_t v, std::int32_t* r)
{
    r[0] = static_cast<std::int32_t>((v >> 22) & 0xFF);
    r[1] = static_cast<std::int32_t>((v >> 4) & 0x3F);
    r[2] = static_cast<std::int32_t>((v >> 10) & 0x3F);
    r[3] = static_cast<std::int32_t>((v >> 16) & 0x3F);
    r[4] = static_cast<std::int32_t>(v & 0xF);
}

// The local-settings fields: pre-cursor, cursor, post-cursor, preset.
void localFields(std::uint32_t v, std::int32_t* r)
{
    r[0] = static_cast<std::int32_t>((v >> 6) & 0xF);
    r[1] = static_cast<std::int32_t>((v >> 10) & 0x3F);
    r[2] = static_cast<std::int32_t>((v >> 16) & 0x1F);
    r[3] = static_cast<std::int32_t>((v >> 2) & 0xF);
}

// Appends one line, formatted into 128 characters, to the text inside capacity.
template <class... A>
void appendLine(char* text, std::size_t capacity, const char* format, A... args)
{
    char line[128];
    std::snprintf(line, sizeof line, format, args...);
    const std::size_t used = strnlen(text, capacity);
    if (used + 1 >= capacity)
        return;
    std::snprintf(text + used, capacity - used, "%s", line);
}

} // namespace

bool CTarsa21PCIEControl::GetPcieTXEQPara(std::uint32_t lane, std::int32_t* record, std::uint32_t speed)
{
    dbg() << "  CTarsa21PCIEControl::GetPcieTXEQParaa:: Entry : lane   " << std::hex << lane << std::dec << std::endl;
    if (record == nullptr || lane > 15)
        return false;
    if (speed == 0) {
        speed = GetLinkSpeed();
        dbg() << " CTarsa21PCIEControl::GetPcieTXEQPara: pcsbase = " << std::hex << Row(lane).phy_base_addr << std::dec
              << "   speed  " << speed << std::endl;
    }
    const std::uint32_t debug = ReadReg32(REG_LC_DEBUG_CNTL / 4);
    WriteReg32(REG_CORE_48 / 4, (0x10000u << lane) | (debug & 0xFFFF));
    DelayUs(1000);
    std::uint32_t v = ReadReg32(REG_LC_BEST_EQ_SETTINGS / 4);
    if (speed >= 4)
        v |= 1u << 30;
    else if (speed == 3)
        v &= ~(1u << 30);
    else
        return false;
    WriteReg32(REG_LC_BEST_EQ_SETTINGS / 4, v);
    DelayUs(1000);
    v = ReadReg32(REG_LC_BEST_EQ_SETTINGS / 4);
    std::int32_t values[5];
    bestFields(v, values);
    for (int i = 0; i < 5; ++i) {
        record[i] = values[i];
        dbg() << "  CTarsa21PCIEControl::GetPcieTXEQPara:: lane   " << lane << kBestNames[i] << values[i] << "  val["
              << i << "] " << record[i] << std::endl;
    }
    dbg() << "  CTarsa21PCIEControl::GetPcieTXEQPara:: EXIT : lane   " << lane << std::endl;
    return true;
}

bool CTarsa21PCIEControl::GetPcieTXEQPara(std::uint32_t lane, std::int32_t* gen3Record, std::int32_t* gen4Record,
                                          std::uint32_t* speed)
{
    if (gen3Record == nullptr || gen4Record == nullptr || speed == nullptr || lane > 15)
        return false;
    if (*speed == 0) {
        *speed = GetLinkSpeed();
        dbg() << " CTarsa21PCIEControl::GetPcieTXEQPara:   speed  " << *speed << std::endl;
    }
    const std::uint32_t m = 1u << (16 + lane);
    auto trace = [&](int step) {
        dbg() << "  CTarsa21PCIEControl::GetPcieTXEQParaa:: " << step << " : lane = 0x" << std::hex << lane << " 0x"
              << ReadReg32(REG_LC_DEBUG_CNTL / 4) << " 0x" << (1u << lane) << std::dec << " " << (1u << lane)
              << std::endl;
    };
    WriteReg32(REG_LC_DEBUG_CNTL / 4, m);
    m_eyeScan.E16RegWrite(0, 0x88C0272, 4, m);
    DelayUs(1000);
    trace(1);
    if (*speed < 3)
        return false;
    const std::uint32_t v = ReadReg32(REG_LC_BEST_EQ_SETTINGS / 4);
    auto pass = [&](std::uint32_t select, std::int32_t* record) {
        WriteReg32(REG_LC_BEST_EQ_SETTINGS / 4, (v & ~(1u << 30)) | select << 30);
        DelayUs(1000);
        WriteReg32(REG_LC_DEBUG_CNTL / 4, m);
        DelayUs(1000);
        trace(2);
        const std::uint32_t best = ReadReg32(REG_LC_BEST_EQ_SETTINGS / 4);
        bestFields(best, record);
        for (int i = 0; i < 5; ++i)
            dbg() << "  CTarsa21PCIEControl::GetPcieTXEQPara:: lane   " << lane << kBestNames[i] << record[i]
                  << "  val[" << i << "] " << record[i] << std::endl;
        dbg() << " reg_PCIE_LC_BEST_EQ_SETTINGS.u32All = 0x " << std::hex << best << std::dec << std::endl;
        DelayUs(500000);
        WriteReg32(REG_LC_CNTL5 / 4, (ReadReg32(REG_LC_CNTL5 / 4) & ~3u) | select);
        DelayUs(1000);
        WriteReg32(REG_LC_DEBUG_CNTL / 4, m);
        DelayUs(1000);
        trace(3);
        const std::uint32_t local = ReadReg32(REG_LC_CNTL5 / 4);
        localFields(local, record + 5);
        for (int i = 0; i < 4; ++i)
            dbg() << "  CTarsa21PCIEControl::GetPcieTXEQPara:: lane   " << lane << kLocalNames[i] << record[5 + i]
                  << "  val[" << i << "] " << record[5 + i] << std::endl;
        dbg() << "  reg_PCIE_LC_CNTL5.u32All = 0x " << std::hex << local << std::dec << std::endl;
    };
    if (*speed >= 4)
        pass(1, gen4Record);
    pass(0, gen3Record);
    dbg() << "  CTarsa21PCIEControl::GetPcieTXEQPara:: EXIT : lane   " << lane << std::endl;
    return true;
}

bool CTarsa21PCIEControl::pcieTxEqPresetLogging(std::uint32_t lane)
{
    std::int32_t gen3[TX_EQ_RECORD_WORDS] = {};
    std::int32_t gen4[TX_EQ_RECORD_WORDS] = {};
    std::uint32_t speed = 0;
    const bool r = GetPcieTXEQPara(lane, gen3, gen4, &speed);
    std::string path;
    if (r) {
        const std::uint32_t index =
            m_pDevice != nullptr && m_pDevice->GetVestrelHandle() != nullptr ? m_pDevice->GetVestrelHandle()->index : 0;
        std::ostringstream name;
        name << "QN21_PCIE_TxEq";
        if (vestrel::CPCIDevice* ep = GetSwitchEP())
            name << "_Socket" << index << std::hex << "_B" << unsigned(ep->m_nBus) << "_D" << unsigned(ep->m_nDevice)
                 << "_F" << unsigned(ep->m_nFunction) << std::dec;
        else
            name << "_Socket_" << index;
        name << "_SPEED_" << speed << ".csv";
        path = (std::filesystem::current_path() / name.str()).string();
        std::ofstream out(path, lane == 0 ? std::ios::trunc : std::ios::app);
        if (!out) {
            err() << "CTarsa21PCIEControl::pcieTxEqPresetLogging - cannot open " << path << ": "
                  << std::strerror(errno) << std::endl;
        } else {
            out << "LANE, SPEED, LC_BEST_FOM,LC_BEST_PRECURSOR,LC_BEST_CURSOR,LC_BEST_POSTCURSOR,LC_BEST_PRESET,"
                   "LC_LOCAL_PRE_CURSOR,LC_LOCAL_CURSOR,LC_LOCAL_POST_CURSOR,LC_LOCAL_PRESET,"
                << "\n";
            auto row = [&](const char* generation, const std::int32_t* record) {
                out << lane << "," << generation;
                for (int i = 0; i < 9; ++i)
                    out << record[i] << ",";
            };
            if (speed >= 4) {
                row("Gen4,", gen4);
                out << ",\n";
            }
            row("Gen3,", gen3);
            out << ",\n\n";
        }
    }
    dbg() << "  CTarsa21PCIEControl::pcieTxEqPresetLogging:: EXIT : lane   " << lane << " fullReportFileName : " << path
          << std::endl;
    return r;
}

bool CTarsa21PCIEControl::QN2X_E25_LogQolt2TxEq(std::uint32_t lane, std::int32_t* record)
{
    if (m_bTarsa23 || lane < 16 || lane > 47 || lane >= m_rowCount)
        return false;
    const std::uint32_t b = Row(lane).phy_base_addr;
    const std::uint32_t p = b & ~0xFFFFFu;
    const std::uint32_t l = lane & 3;
    const std::uint32_t q = lane & 15;
    const std::uint32_t request = p + 0xF0040;
    m_eyeScan.E16RegWrite(0, request / 2, 4, m_eyeScan.E16RegRead(0, request / 2, 4) | (1u << 9));
    int reads = 0;
    bool pending = true;
    while (pending && reads < 20001) {
        const std::uint32_t v = m_eyeScan.E16RegRead(0, request / 2, 4);
        ++reads;
        dbg() << "  ::QN2X_E25_LogQolt2TxEq loop : (while (req_fom_not_done == 1)) chk_req_fom " << std::hex << v
              << std::dec << std::endl;
        DelayUs(1);
        pending = (v & (1u << 9)) != 0;
    }
    if (pending)
        err() << "CTarsa21PCIEControl::QN2X_E25_LogQolt2TxEq - figure-of-merit request of lane " << lane
              << " not completed after " << reads << " reads" << std::endl;
    const std::uint32_t coeffAddr = p + 0xF0180 + 4 * q;
    const std::uint32_t in1Addr = b + 0x202C + 0x200 * l;
    const std::uint32_t in2Addr = b + 0x202E + 0x200 * l;
    const std::uint32_t coeff = m_eyeScan.E16RegRead(0, coeffAddr / 2, 4);
    const std::uint32_t in1 = m_eyeScan.E16RegRead(0, in1Addr / 2, 2);
    const std::uint32_t in2 = m_eyeScan.E16RegRead(0, in2Addr / 2, 2);
    if (record == nullptr)
        return false;
    record[0] = static_cast<std::int32_t>((coeff >> 24) & 0xFF);
    record[1] = static_cast<std::int32_t>(coeff & 0x3F);
    record[2] = static_cast<std::int32_t>((coeff >> 8) & 0x3F);
    record[3] = static_cast<std::int32_t>((coeff >> 16) & 0x3F);
    // The Qolt link rate would come from the Qolt control, which this family does not have yet: word 4 stays.
    dbg() << "QN2X_E25_LogQolt2TxEq : phybase " << std::hex << b << std::dec << ", lane " << lane << std::endl;
    dbg() << "ADDR lane0_dig_asic_tx_asic_in_1_addr: 0x" << std::hex << in1Addr << std::dec << ", phylane " << l
          << std::endl;
    dbg() << "ADDR lanex_dig_asic_tx_asic_in_2_addr: 0x" << std::hex << in2Addr << std::dec << std::endl;
    dbg() << "ADDR lanex_PCS_LANEX_COEFF_addr: 0x" << std::hex << coeffAddr << std::dec << ", pcslane " << q
          << std::endl;
    dbg() << "\tTX_MAIN_CURSOR:\t" << ((in1 >> 8) & 0x3F) << "\tTX_POST_CURSOR:\t" << ((in2 >> 6) & 0x3F)
          << "\tTX_PRE_CURSOR:\t" << (in2 & 0x3F) << std::endl;
    dbg() << "\tPCS_LANEX_COEFF_DATA:\t 0x" << std::hex << coeff << std::dec << std::endl;
    dbg() << "\ntxoutparam[0]:\t" << record[0] << "\ttxoutparam[1]:\t" << record[1] << "\ttxoutparam[2]:\t" << record[2]
          << "\ttxoutparam[3]:\t" << record[3] << "\ttxoutparam[4]:\t" << record[4] << std::endl;
    return true;
}

bool CTarsa21PCIEControl::GetLinkTxEqText(char* text, std::size_t capacity, std::uint32_t lane)
{
    if (!LaneCheck(lane, nullptr))
        return false;
    if (text == nullptr || capacity == 0)
        return true;
    std::int32_t record[TX_EQ_RECORD_WORDS] = {};
    if (lane <= 15) {
        appendLine(text, capacity, "\n");
        appendLine(text, capacity, "PCIE link speed(before): Gen%lu\n", static_cast<unsigned long>(m_linkSpeedBefore));
        appendLine(text, capacity, "PCIE link width(before): x%lu\n", static_cast<unsigned long>(m_linkWidthBefore));
        appendLine(text, capacity, "PCIE link speed(after): Gen%lu\n", static_cast<unsigned long>(m_linkSpeedAfter));
        appendLine(text, capacity, "PCIE link width(after): x%lu\n", static_cast<unsigned long>(m_linkWidthAfter));
        if (GetPcieTXEQPara(lane, record, 0)) {
            appendLine(text, capacity, "PCIE Tx FOM: %d\n", record[0]);
            appendLine(text, capacity, "PCIE Tx PRECURSOR: %d\n", record[1]);
            appendLine(text, capacity, "PCIE Tx CURSOR: %d\n", record[2]);
            appendLine(text, capacity, "PCIE Tx POSTCURSOR: %d\n", record[3]);
            appendLine(text, capacity, "PCIE Tx PRESET: %d\n", record[4]);
        }
        return true;
    }
    if (lane <= 47 && QN2X_E25_LogQolt2TxEq(lane, record)) {
        if (record[4] != 0)
            appendLine(text, capacity, "QOLT link speed: %f Gbps\n", static_cast<double>(record[4] / 1000.0f));
        appendLine(text, capacity, "QOLT Tx FOM: %d\n", record[0]);
        appendLine(text, capacity, "QOLT Tx PRECURSOR: %d\n", record[1]);
        appendLine(text, capacity, "QOLT Tx CURSOR: %d\n", record[2]);
        appendLine(text, capacity, "QOLT Tx POSTCURSOR: %d\n", record[3]);
    }
    return true;
}
