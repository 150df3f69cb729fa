// Ring-oscillator capture run: the JTAG master sequence, the raw chain, its decoding and the CSV logs.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <ostream>

#include "access/ToolLog.h"
#include "controls/ClockControl.h"
#include "controls/CurrentControl.h"
#include "controls/GavrelControl.h"
#include "controls/GavrelDpmSlots.h"
#include "controls/ThermalControl.h"
#include "controls/VoltageControl.h"
#include "device/Device.h"
#include "device/ROCapture.h"

namespace {

constexpr std::uint32_t kJtagData = 97;
constexpr std::uint32_t kJtagCommand = 98;
constexpr std::uint32_t kJtagDataOut = 100;
constexpr std::uint32_t kJtagControl = 101;

std::string hex8(std::uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// One pair of the set-up sequence; E and S are or-ed into the data word of the marked steps.
struct SetupStep {
    std::uint32_t data;
    std::uint32_t command;
    char orWith; // 0, 'E' or 'S'
};

constexpr SetupStep kSetup[57] = {
    {0xD0FF, 0xC0030, 0},        {0xFFFFEFF, 0x8000020, 0},  {0xFDFFFDF, 0x8000004, 0}, {0xFFFFFFF, 0x8000004, 0},
    {0xFFFFFFF, 0x8000004, 0},   {0xFFFFFFF, 0x8000004, 0},  {0xFFFFFFF, 0x8000004, 0}, {0xB6DBFFF, 0x8000004, 0},
    {0xDBFBFBF, 0x18000004, 0},  {0x110FF, 0xC0030, 0},      {0x2840FF, 0x8000020, 0},  {0xF, 0x8000004, 0},
    {0xF, 0x600004, 0},          {0x110FF, 0xC0030, 0},      {0x2844FF, 0x8000020, 0},  {0xF, 0x8000004, 0},
    {0xF, 0x600004, 0},          {0x110FF, 0xC0030, 0},      {0x2840FF, 0x8000020, 0},  {0xF, 0x8000004, 0},
    {0xF, 0x600004, 0},          {0x110FF, 0xC0030, 0},      {0x2848FF, 0x8000020, 0},  {0xF, 0x8000004, 0},
    {0xF, 0x600004, 0},          {0x120FF, 0xC0030, 0},      {0x110FF, 0xC0030, 0},     {0x49FF, 0x8000020, 'E'},
    {0xF, 0x8000004, 0},         {0xF, 0x600004, 0},         {0xB0FF, 0xC0030, 0},      {0x4FF, 0x30020, 0},
    {0xC0FF, 0xC0030, 0},        {0xFF, 0x320, 0},           {0xB0FF, 0xC0030, 0},      {0x18FF, 0x30020, 0},
    {0xC0FF, 0xC0030, 0},        {0x8040FF, 0x1800020, 'S'}, {0xB0FF, 0xC0030, 0},      {0x18FF, 0x30020, 0},
    {0xC0FF, 0xC0030, 0},        {0x8000FF, 0x1800020, 'S'}, {0x110FF, 0xC0030, 0},     {0x4DFF, 0x8000020, 'E'},
    {0xF, 0x8000004, 0},         {0xF, 0x600004, 0},         {0x110FF, 0xC0030, 0},     {0x49FF, 0x8000020, 'E'},
    {0xF, 0x8000004, 0},         {0xF, 0x600004, 0},         {0xB0FF, 0xC0030, 0},      {0x4FF, 0x30020, 0},
    {0xC0FF, 0xC0030, 0},        {0x1FF, 0x320, 0},          {0xB0FF, 0xC0030, 0},      {0x1CFF, 0x30020, 0},
    {0xC0FF, 0xC0030, 0},
};

} // namespace

// clang-format off
const CROCaptureControl::ChainEntry CROCaptureControl::kChain[188] = {
    {"ds_0", true}, {"cpt_t", false}, {"mcb_t", false}, {"sxm_1", false}, {"vmc_t", false}, {"dci_t", false},
    {"lds_1b", false}, {"dc3_t", false}, {"dc2_t", false}, {"dc1_t", false}, {"dc0_t", false}, {"dftbr_t", false},
    {"cb_13", false}, {"db_13", false}, {"db_12", false}, {"lds_1a", false}, {"lds_19", false}, {"sqa_12", false},
    {"cb_12", false}, {"lds_18", false}, {"lds_17", false}, {"mct_t3", true}, {"lds_16", false}, {"sqa_11", false},
    {"lds_15", false}, {"lds_14", false}, {"sqb_01", false}, {"lds_13", false}, {"db_14", false}, {"lds_12", false},
    {"sqa_10", false}, {"lds_11", false}, {"cb_14", false}, {"lds_10", false}, {"spm_1", false}, {"vgt_1", false},
    {"dfttr_t", false}, {"mct_t2", true}, {"cb_10", false}, {"sps_11", false}, {"sp_100", false}, {"sp_110", false},
    {"sp_120", false}, {"sp_130", false}, {"sp_140", false}, {"sp_150", false}, {"sp_160", false}, {"sp_170", false},
    {"sp_180", false}, {"sp_190", false}, {"sp_1a0", false}, {"sp_1b0", false}, {"sp_1b2", false}, {"sp_1a2", false},
    {"sp_192", false}, {"sp_182", false}, {"sp_172", false}, {"sp_162", false}, {"sp_152", false}, {"sp_142", false},
    {"sp_132", false}, {"sp_122", false}, {"sp_112", false}, {"sp_102", false}, {"sct1_t", false}, {"db_10", false},
    {"cb_11", false}, {"tatd_10", false}, {"tatd_11", false}, {"tatd_12", false}, {"tatd_13", false},
    {"tatd_14", false}, {"tatd_15", false}, {"tatd_16", false}, {"tatd_17", false}, {"tatd_18", false},
    {"tatd_19", false}, {"tatd_1a", false}, {"tatd_1b", false}, {"tcc_0", false}, {"sxs2_5", false}, {"sxs_9", false},
    {"sxs2_4", false}, {"tcpt_b", false}, {"tcpt_a", false}, {"tcpt_9", false}, {"tcpt_8", false}, {"tcpt_7", false},
    {"tcpt_6", false}, {"tcpt_5", false}, {"tcpt_4", false}, {"tcpt_3", false}, {"tcpt_2", false}, {"tcpt_1", false},
    {"tcpt_0", false}, {"tcc_1", false}, {"db_11", false}, {"pa_1", false}, {"ia_0", false}, {"pa_0", false},
    {"db_01", false}, {"cb_01", false}, {"tatd_00", false}, {"tatd_01", false}, {"tatd_02", false},
    {"tatd_03", false}, {"tatd_04", false}, {"tatd_05", false}, {"tatd_06", false}, {"tatd_07", false},
    {"tatd_08", false}, {"tatd_09", false}, {"tatd_0a", false}, {"tatd_0b", false}, {"xbrs_0", false},
    {"xbrm_t", false}, {"sp_0b2", false}, {"sp_0a2", false}, {"sp_092", false}, {"sp_082", false}, {"sp_072", false},
    {"sp_062", false}, {"sp_052", false}, {"sp_042", false}, {"sp_032", false}, {"sp_022", false}, {"sp_012", false},
    {"sp_002", false}, {"sct0_t", false}, {"db_00", false}, {"cb_00", false}, {"sps_01", false}, {"sp_000", false},
    {"sp_010", false}, {"sp_020", false}, {"sp_030", false}, {"sp_040", false}, {"sp_050", false}, {"sp_060", false},
    {"sp_070", false}, {"sp_080", false}, {"sp_090", false}, {"sp_0a0", false}, {"sp_0b0", false}, {"sxs_8", false},
    {"sxm_0", false}, {"sxs2_1", false}, {"sxs2_0", false}, {"lds_0b", false}, {"lds_0a", false}, {"rep_t5", true},
    {"lds_09", false}, {"lds_08", false}, {"rep_t4", true}, {"lds_07", false}, {"lds_06", false}, {"rep_t3", true},
    {"lds_05", false}, {"lds_04", false}, {"rep_t2", true}, {"lds_03", false}, {"lds_02", false}, {"rep_t1", true},
    {"lds_01", false}, {"lds_00", false}, {"spm_0", false}, {"mct_t1", true}, {"dfttl_t", false}, {"vgt_0", false},
    {"cb_04", false}, {"sqa_00", false}, {"db_04", false}, {"sqb_00", false}, {"sqa_01", false}, {"mct_t0", true},
    {"cb_02", false}, {"sqa_02", false}, {"db_03", false}, {"db_02", false}, {"sys_t", false}, {"cb_03", false},
    {"dftbl_t", false}, {"joqm_t", true}, {"joqu_t", false}, {"xbrs_1", false}, {"bf_t", true}, {"ct_t", false},
    {"dft_t", false},
};
// clang-format on

bool CROCaptureControl::DebugOn() const
{
    return CToolLog::Instance().GetLevel() >= 3;
}

// ---- JTAG master.

void CROCaptureControl::PollForJTAGDone()
{
    std::uint32_t status = m_pDevice->MMRegRead32(kJtagControl);
    for (int more = 0; more < 1000 && (status & 0x2) == 0; ++more)
        status = m_pDevice->MMRegRead32(kJtagControl);
    if ((status & 0x2) == 0)
        CToolLog::Instance().Error << "CROCaptureControl::PollForJTAGDone() - Timeout!!" << std::endl;
}

void CROCaptureControl::JTAGWrite(std::uint32_t data, std::uint32_t command)
{
    m_pDevice->MMRegWrite32(kJtagData, data);
    PollForJTAGDone();
    m_pDevice->MMRegWrite32(kJtagCommand, command);
    PollForJTAGDone();
}

std::uint32_t CROCaptureControl::JTAGRead()
{
    m_pDevice->MMRegRead32(kJtagDataOut);
    PollForJTAGDone();
    const std::uint32_t a = m_pDevice->MMRegRead32(kJtagDataOut);
    PollForJTAGDone();
    const std::uint32_t b = m_pDevice->MMRegRead32(kJtagDataOut);
    PollForJTAGDone();
    if (a == b)
        return b;
    const std::uint32_t c = m_pDevice->MMRegRead32(kJtagDataOut);
    PollForJTAGDone();
    return c;
}

bool CROCaptureControl::ProgramROSType(std::uint32_t type_id, std::uint32_t config_id, std::int32_t en_count)
{
    const std::uint32_t E = static_cast<std::uint32_t>(en_count) << 17;
    const std::uint32_t G = type_id != 0 ? config_id * 16 : config_id;
    const std::uint32_t S = (G * 512) | (type_id * 131072);
    m_pDevice->MMRegWrite32(kJtagControl, 1);
    PollForJTAGDone();
    for (const SetupStep& step : kSetup) {
        std::uint32_t data = step.data;
        if (step.orWith == 'E')
            data |= E;
        else if (step.orWith == 'S')
            data |= S;
        JTAGWrite(data, step.command);
    }
    return true;
}

bool CROCaptureControl::ReadROData()
{
    auto& log = CToolLog::Instance();
    const bool debug = DebugOn();
    m_vRORawData.assign(1, 0);
    m_nRawBitPosition = 0;
    auto readWord = [&]() {
        const std::uint32_t w = JTAGRead();
        if (debug)
            log.Debug << "CROCaptureControl::ReadROData() - data = 0x" << hex8(w) << std::endl;
        return w;
    };
    JTAGWrite(0xFF, 0x8000020);
    AddBits(readWord(), 12, 31);
    m_pDevice->MMRegWrite32(kJtagData, 0xF);
    PollForJTAGDone();
    for (int i = 0; i < 366; ++i) {
        m_pDevice->MMRegWrite32(kJtagCommand, 0x8000004);
        PollForJTAGDone();
        AddBits(readWord(), 8, 31);
    }
    m_pDevice->MMRegWrite32(kJtagCommand, 0x1804);
    PollForJTAGDone();
    AddBits(readWord(), 24, 31);
    if (debug)
        for (std::size_t i = 0; i < m_vRORawData.size(); ++i)
            log.Debug << "CROCaptureControl::m_vRORawData[" << i << "] = 0x" << hex8(m_vRORawData[i]) << std::endl;
    m_pDevice->MMRegWrite32(kJtagControl, 0);
    PollForJTAGDone();
    return true;
}

// ---- Raw chain.

void CROCaptureControl::AddBits(std::uint32_t value, std::uint32_t bit_start, std::uint32_t bit_end)
{
    if (bit_end < bit_start) {
        CToolLog::Instance().Error << "CROCaptureControl::AddBits() - bit_start/end inconsistent : " << bit_start
                                   << "," << bit_end << std::endl;
        return;
    }
    const std::uint32_t width = bit_end - bit_start + 1;
    const std::uint32_t w0 = m_nRawBitPosition / 32;
    const std::uint32_t w1 = (m_nRawBitPosition + width) / 32;
    if (w1 != w0 && m_vRORawData.size() <= w1 + 1)
        m_vRORawData.push_back(0);
    for (std::uint32_t i = 0; i < width; ++i) {
        const std::uint32_t source = bit_start + i;
        const std::uint32_t bit = source < 32 ? (value >> source) & 1u : 0u;
        const std::uint32_t p = m_nRawBitPosition + i;
        if (p / 32 >= m_vRORawData.size())
            break;
        std::uint32_t& word = m_vRORawData[p / 32];
        word = (word & ~(1u << (p % 32))) | (bit << (p % 32));
    }
    m_nRawBitPosition += width;
}

std::uint64_t CROCaptureControl::ReadBits(std::uint32_t bit_start, std::uint32_t bit_end) const
{
    auto& log = CToolLog::Instance();
    if (bit_end < bit_start) {
        log.Error << "CROCaptureControl::ReadBits() - bit_start/end inconsistent : " << bit_start << "," << bit_end
                  << std::endl;
        return 0;
    }
    if (bit_end / 32 - bit_start / 32 > 2) {
        log.Error << "CROCaptureControl::ReadBits() - requested size bigger than 64bits, index low:high = "
                  << bit_start / 32 << ":" << bit_end / 32 << std::endl;
        return 0;
    }
    std::uint64_t result = 0;
    for (std::uint32_t p = bit_start; p <= bit_end && p - bit_start < 64; ++p) {
        const std::size_t word = p / 32;
        const std::uint64_t bit = word < m_vRORawData.size() ? (m_vRORawData[word] >> (p % 32)) & 1u : 0u;
        result |= bit << (p - bit_start);
    }
    return result;
}

void CROCaptureControl::DecodeROData()
{
    m_mRODataByName.clear();
    std::uint32_t p = 0;
    for (const ChainEntry& entry : kChain) {
        if (entry.filler) {
            p += 1;
            continue;
        }
        m_mRODataByName[entry.name] = ReadBits(p, p + 49);
        p += 50;
    }
}

bool CROCaptureControl::FindROData(std::string name, std::uint32_t* value)
{
    try {
        auto it = m_mRODataByName.find(name);
        if (it == m_mRODataByName.end())
            it = m_mRODataByName.emplace(name, 0).first;
        *value = static_cast<std::uint32_t>(it->second);
        return true;
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << "CRegCaptureControl::ReadROData() - cannot find data for Ring = " << name
                                   << ", exception = " << e.what() << std::endl;
        return false;
    }
}

// ---- Device readings.

bool CROCaptureControl::ReadClocks(std::uint32_t* engine, std::uint32_t* memory)
{
    *engine = 10000;
    *memory = 10000;
    CClockControl* clock = m_pDevice->GetClockControl();
    if (clock == nullptr)
        return false;
    ClockReadOptions options;
    return clock->GetClocks(engine, memory, options, false);
}

std::uint32_t CROCaptureControl::DpmState()
{
    if (auto* source = dynamic_cast<CGavrelDpmSource*>(m_pDevice)) {
        CGavrelDpmSlots* dpm = source->GetGavrelDpm();
        return dpm ? dpm->GetCurrentDPMState(0) : 0;
    }
    CGavrelControl* gavrel = m_pDevice->GetGavrelControl();
    return gavrel ? gavrel->GetCurrentDPMState(0) : 0;
}

std::uint32_t CROCaptureControl::SensorReading(std::int32_t sensor)
{
    CThermalControl* thermal = m_pDevice->GetThermalControl();
    if (thermal == nullptr)
        return 0;
    double value = 0.0;
    try {
        if (!thermal->GetThermalSensorReading(static_cast<CThermalControl::THERMAL_SENSOR_TYPE>(sensor), &value))
            return 0;
    } catch (const std::exception&) {
        return 0; // a control without sensor readings
    }
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}

// ---- Single-type captures.

bool CROCaptureControl::UpdateROInstanceData(std::uint32_t n)
{
    if (!Initialize())
        return false;
    auto& log = CToolLog::Instance();
    ++m_nUpdateCount;
    if (n >= m_vROSTypes.size()) {
        log.Error << "CROCaptureControl::UpdateROInstanceData() - index = " << n << " out of range" << std::endl;
        return false;
    }
    const ROSType& type = m_vROSTypes[n];
    ProgramROSType(type.id, type.config_id, type.en_count);
    ReadROData();
    DecodeROData();
    std::uint32_t engine = 0, memory = 0;
    if (!ReadClocks(&engine, &memory))
        log.Error << "CROCaptureControl::UpdateROInstanceData() - failed to retrieve current engine and memory clocks"
                  << std::endl;
    m_dTRosen = type.en_count / (engine / 100.0);
    log.Debug << "CROCaptureControl::UpdateROInstanceData() - t_rosen = " << m_dTRosen << std::endl;
    return true;
}

bool CROCaptureControl::GetROInstanceData(std::uint32_t n, bool raw, double* value)
{
    if (!Initialize())
        return false;
    auto& log = CToolLog::Instance();
    if (n >= m_vROInstanceIndex.size() || m_vROInstanceIndex[n] >= m_vROInstances.size()) {
        log.Error << "CROCaptureControl::GetROInstanceData() - index = " << n << " out of range" << std::endl;
        return false;
    }
    std::uint32_t count = 0;
    if (!FindROData(m_vROInstances[m_vROInstanceIndex[n]].name, &count)) {
        log.Error << "CROCaptureControl::GetROInstanceData() - cannot obtain RO data at index = " << n << std::endl;
        return false;
    }
    *value = raw ? static_cast<double>(count) : count / m_dTRosen;
    return true;
}

// ---- Logs.

std::string CROCaptureControl::LogPath(const std::string& typeName) const
{
    // The name comes from a definition file: it must name a file inside the output directory.
    if (typeName.empty() || typeName.find('/') != std::string::npos || typeName.find("..") != std::string::npos ||
        typeName.find('\0') != std::string::npos)
        return std::string();
    std::string path;
    // An empty output directory means the working directory, never the file-system root.
    if (!m_sOutputDirectory.empty()) {
        path = m_sOutputDirectory;
        path += "/";
    }
    path += typeName;
    path += ".csv";
    return path;
}

bool CROCaptureControl::OpenLog(ROSType& type)
{
    if (type.pOFS) {
        type.pOFS->close();
        type.pOFS.reset();
    }
    const std::string path = LogPath(type.name);
    if (path.empty())
        return false;
    auto stream = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
    const bool open = stream->is_open();
    type.pOFS = std::move(stream);
    return open;
}

bool CROCaptureControl::LogReset()
{
    if (!Initialize())
        return false;
    for (ROSType& type : m_vROSTypes) {
        if (!type.enabled)
            continue;
        if (!OpenLog(type)) {
            CToolLog::Instance().Error << "CROCaptureControl::LogReset() - failed to open output file for ROS type = "
                                       << type.name << std::endl;
            return false;
        }
        std::ofstream& out = *type.pOFS;
        out << "index,sclk,mclk,vddc,vddci,vddc current,tss0,tss1,tss2,tss3"
            << ",ms time start, ms time end, real time start";
        for (const ROInstance& instance : m_vROInstances)
            out << "," << CsvCell(instance.name);
        out << "\n";
        out.flush();
    }
    m_nUpdateCount = 0;
    return true;
}

bool CROCaptureControl::LogUpdate(const std::string& text)
{
    if (!Initialize())
        return false;
    auto& log = CToolLog::Instance();
    ++m_nUpdateCount;
    for (ROSType& type : m_vROSTypes) {
        if (!type.enabled)
            continue;
        log.Debug << "CROCaptureControl::LogUpdate() - begin : " << type.name << std::endl;
        if (!type.pOFS) {
            log.Error << "CROCaptureControl::LogUpdate() - pOFS is NULL for ROS type " << type.name << std::endl;
            continue;
        }
        const std::uint32_t before = DpmState();
        double vddc = 0.0, vddci = 0.0, current = 0.0;
        if (CCurrentControl* currentControl = m_pDevice->GetCurrentControl()) {
            if (CVoltageControl* voltage = m_pDevice->GetVoltageControl()) {
                vddc = voltage->GetVDDC();
                vddci = voltage->GetVDDCI();
            }
            current = currentControl->GetCurrent(0);
        }
        std::uint32_t tss[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            tss[i] = SensorReading(30 + i);
        std::uint32_t engine = 0, memory = 0;
        if (!ReadClocks(&engine, &memory))
            log.Error << "CROCaptureControl::LogUpdate() - failed to retrieve current engine and memory clocks"
                      << std::endl;
        const std::uint64_t start = m_pDevice->GetTickCount();
        ProgramROSType(type.id, type.config_id, type.en_count);
        ReadROData();
        const std::uint64_t end = m_pDevice->GetTickCount();
        const std::uint32_t after = DpmState();
        if (before != after) {
            log.Error << "CROCaptureControl::LogUpdate() - DPM state switching detected, skipping collected RO data "
                         "records : old state = "
                      << before << ", new_state = " << after << std::endl;
        } else {
            std::ofstream& out = *type.pOFS;
            out << m_nUpdateCount << "," << engine / 100.0 << "," << memory / 100.0 << "," << vddc << "," << vddci
                << "," << current;
            for (std::uint32_t t : tss)
                out << "," << t;
            out << "," << start / 1000 << "," << end / 1000 << "," << CsvCell(text);
            DecodeROData();
            const double t_rosen = type.en_count / (engine / 100.0);
            log.Debug << "CROCaptureControl::LogUpdate() - t_rosen = " << t_rosen << std::endl;
            for (const ROInstance& instance : m_vROInstances) {
                std::uint32_t count = 0;
                if (!FindROData(instance.name, &count)) {
                    count = 0;
                    log.Error << "CROCaptureControl::LogUpdate() - cannot find RO data for : " << instance.name
                              << std::endl;
                }
                out << ",";
                if (m_bNormalizeData)
                    out << count / t_rosen;
                else
                    out << count;
            }
            out << "\n";
            out.flush();
        }
        log.Debug << "CROCaptureControl::LogUpdate() - end : " << type.name << std::endl;
    }
    return true;
}

bool CROCaptureControl::LogFlush()
{
    if (!Initialize())
        return false;
    for (ROSType& type : m_vROSTypes) {
        if (!type.enabled)
            continue;
        if (!type.pOFS) {
            CToolLog::Instance().Error << "CROCaptureControl::LogFlush() - pOFS is NULL for " << type.name
                                       << std::endl;
            return false;
        }
        type.pOFS->flush();
    }
    return true;
}

bool CROCaptureControl::LogClose()
{
    if (!Initialize())
        return false;
    for (ROSType& type : m_vROSTypes) {
        if (!type.enabled)
            continue;
        if (!type.pOFS) {
            CToolLog::Instance().Error << "CROCaptureControl::LogClose() - pOFS is NULL for " << type.name
                                       << std::endl;
            return false;
        }
        type.pOFS->close();
    }
    return true;
}
