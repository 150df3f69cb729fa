// Device quantities over the flat-function table.
#include "thermal/DeviceQuantities.h"

#include "thermal/ThermalFlatCalls.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// ---- Change counting.
void CTSChangeCounting::Track(float value)
{
    m_fCurrent = value;
    if (m_bFirstSample) {
        m_fLast = value;
        m_bFirstSample = false;
    } else if (std::fabs(value - m_fLast) > 0.0001f) {
        ++m_nSwitching;
        m_fLast = value;
    }
}

void CTSChangeCounting::ResetStatistics()
{
    CThermalBase::ResetStatistics();
    m_nSwitching = 0;
    m_bFirstSample = true;
}

void CTSChangeCounting::PrintSummaryCSVHeader(std::FILE* file)
{
    if (!m_bEnabled || !file)
        return;
    const char* l = m_label.c_str();
    const char* u = m_unit.c_str();
    std::fprintf(file, ", max %s [%d] (%s), min %s [%d] (%s), %s [%d] switching count", l, m_nIndex, u, l, m_nIndex, u,
                 l, m_nIndex);
}

void CTSChangeCounting::PrintSummaryCSV(std::FILE* file)
{
    if (!m_bEnabled || !file)
        return;
    std::fprintf(file, ", %0.4f, %0.4f, %d", m_fMaximum, m_fMinimum, m_nSwitching);
}

void CTSChangeCounting::PrintSummary(std::FILE* file)
{
    if (!m_bEnabled || !file)
        return;
    const char* l = m_label.c_str();
    const char* u = m_unit.c_str();
    std::fprintf(file, "\n%s [%d]", l, m_nIndex);
    std::fprintf(file, "\n\tMinimum %s: %0.3f %s\n", l, m_fMinimum, u);
    std::fprintf(file, "\tMaximum %s: %0.3f %s\n", l, m_fMaximum, u);
    std::fprintf(file, "\tAverage %s: %0.3f %s\n", l, m_fAverage, u);
}

// ---- Voltage.
namespace {
const std::uint32_t kVoltageCapability[9] = {1, 3, 4, 5, 14, 2, 6, 7, 20};
const std::uint32_t kVoltageRail[9] = {0, 1, 2, 3, 4, 8, 9, 10, 20};
} // namespace

CTSVoltage::CTSVoltage(CAbstractListUI* list, int index, DeviceData* device, std::int32_t railType,
                       const std::string& name)
    : CTSChangeCounting(list, name + " (V)", "V", TS_CATEGORY_VOLTAGE, index, device), m_nRailType(railType)
{
    if (railType >= 0 && railType <= 8) {
        m_nCapability = kVoltageCapability[railType];
        m_nRail = kVoltageRail[railType];
    }
}

bool CTSVoltage::Detect()
{
    if (m_nRailType < 0 || m_nRailType > 8)
        return false;
    auto& f = ThermalFlat();
    if (CallFlat(f.VCTF_QueryVoltageControlCapability, m_pDevice, m_nCapability) != 0)
        return false;
    double volts = 0;
    std::int32_t extra = 0;
    return CallFlat(f.VCTF_GetVoltage, m_pDevice, &volts, m_nRail, 0u, &extra) == 0 && volts != 0;
}

void CTSVoltage::Sample(std::FILE* file)
{
    if (!m_bEnabled)
        return;
    try {
        double volts = 0;
        std::int32_t extra = 0;
        if (CallFlat(ThermalFlat().VCTF_GetVoltage, m_pDevice, &volts, m_nRail, 0u, &extra) != 0)
            return;
        Track(static_cast<float>(volts));
        Update(file);
    } catch (...) {
    }
}

// ---- Current.
CTSCurrent::CTSCurrent(CAbstractListUI* list, int index, DeviceData* device, std::int32_t currentType,
                       const std::string& name)
    : CTSChangeCounting(list, name + " (A)", "A", TS_CATEGORY_CURRENT, index, device), m_nRail(currentType)
{
}

bool CTSCurrent::Detect()
{
    if (m_nRail < 0 || m_nRail > 6)
        return false;
    return CallFlat(ThermalFlat().VCTF_QueryCurrentControlCapability, m_pDevice, m_nRail == 4 ? 13u : 1u) == 0;
}

void CTSCurrent::Sample(std::FILE* file)
{
    if (!m_bEnabled)
        return;
    try {
        double amperes = 0;
        if (CallFlat(ThermalFlat().VCTF_GetCurrent, m_pDevice, &amperes, static_cast<std::uint32_t>(m_nRail)) == 0)
            Track(static_cast<float>(amperes));
        Update(file);
    } catch (...) {
    }
}

// ---- External sensor.
CTSExtTemp::CTSExtTemp(CAbstractListUI* list, int index, DeviceData* device, std::int32_t location,
                       std::int32_t sensorIndex, const std::string& name)
    : CTSChangeCounting(list, name + " (C)", "C", TS_CATEGORY_TMON_RDI, index, device), m_nLocation(location),
      m_nSensorType(location >= 0 && location <= 2 ? location + 1 : 0), m_nSensorIndex(sensorIndex)
{
}

bool CTSExtTemp::Read(double& value)
{
    auto& f = ThermalFlat();
    std::uint32_t mq2 = 0;
    return CallFlat(f.GetMQ2HandleFromDevice, m_pDevice, &mq2) == 0 &&
           CallFlat(f.MQ2_VCTF_GetExtSensorTemperature, mq2, static_cast<std::uint32_t>(m_nSensorType),
                    static_cast<std::uint32_t>(m_nSensorIndex), &value) == 0;
}

bool CTSExtTemp::Detect()
{
    if (m_nSensorType == 0)
        return false;
    if (m_nSensorType == 3) {
        std::uint32_t answer = 0;
        return CallFlat(ThermalFlat().VCTF_QueryTempSensor, m_pDevice, 45u, 1u, &answer) == 0 && answer == 1;
    }
    double value = 0;
    return Read(value);
}

void CTSExtTemp::Sample(std::FILE* file)
{
    if (!m_bEnabled)
        return;
    try {
        double value = 0;
        if (Read(value))
            Track(static_cast<float>(value));
        Update(file);
    } catch (...) {
    }
}

// ---- Fan duty and speed.
CTSPWM::CTSPWM(CAbstractListUI* list, int index, DeviceData* device, std::int32_t fanType, const std::string& name)
    : CTSChangeCounting(list, name + " [%]", "%", TS_CATEGORY_FAN, index, device), m_nFanType(fanType)
{
}

bool CTSPWM::Detect()
{
    if (m_nFanType < 0 || m_nFanType > 2)
        return false;
    return CallFlat(ThermalFlat().VCTF_QueryThermalControlCapability, m_pDevice, 3u) == 0;
}

void CTSPWM::Sample(std::FILE* file)
{
    if (!m_bEnabled)
        return;
    try {
        std::uint8_t percent = 0;
        if (CallFlat(ThermalFlat().VCTF_GetFanSpeed, m_pDevice, &percent) != 0)
            return;
        Track(percent);
        Update(file);
    } catch (...) {
    }
}

CTSFanRPM::CTSFanRPM(CAbstractListUI* list, int index, DeviceData* device)
    : CTSChangeCounting(list, "FAN Speed [RPM]", "RPM", TS_CATEGORY_FAN, index, device)
{
}

bool CTSFanRPM::Detect()
{
    return CallFlat(ThermalFlat().VCTF_DetectThermalControlDevice, m_pDevice, 1u) == 0;
}

void CTSFanRPM::Sample(std::FILE* file)
{
    if (!m_bEnabled)
        return;
    try {
        std::uint32_t rpm = 0;
        if (CallFlat(ThermalFlat().VCTF_GetFanRPM, m_pDevice, &rpm) != 0)
            return;
        Track(static_cast<float>(rpm));
        Update(file);
    } catch (...) {
    }
}

// ---- Clock counters.
namespace {
// Keys per clock kind; a name containing any of them matches. Kind 11 has none.
const std::vector<std::vector<const char*>> kClockKeys = {{"DCLK"},
                                                          {"VCLK"},
                                                          {"ECCLK"},
                                                          {"EVCLK"},
                                                          {"ECLK"},
                                                          {"ACLK"},
                                                          {"SAMCLK"},
                                                          {"GFXCLK", "SCLK"},
                                                          {"SOCCLK"},
                                                          {"DCEFCLK"},
                                                          {"DISPLCLK"},
                                                          {},
                                                          {"UCLK", "MCLK"},
                                                          {"OSKCLK", "MP0CLK"},
                                                          {"SMCCLK", "MP1CLK"},
                                                          {"SMNCLK"},
                                                          {"FCLK"}};
} // namespace

CTSMultimediaClock::CTSMultimediaClock(CAbstractListUI* list, int index, DeviceData* device, std::int32_t kind,
                                       const std::string& name)
    : CTSChangeCounting(list, name + " (MHz)", "MHz", TS_CATEGORY_CLOCK, index, device), m_nKind(kind)
{
}

bool CTSMultimediaClock::Detect()
{
    auto& f = ThermalFlat();
    std::uint32_t n = 0;
    if (CallFlat(f.CLOCK_GetNoClockCounters, m_pDevice, &n) != 0 || n == 0)
        n = 32;
    if (m_nKind < 0 || m_nKind > 16)
        return false;
    const auto& keys = kClockKeys[static_cast<std::size_t>(m_nKind)];
    for (std::uint32_t i = 0; i < n; ++i) {
        char name[kNameLength] = {};
        std::int32_t unit = 0;
        if (CallFlat(f.CLOCK_GetClockCounterInfo, m_pDevice, i, name, &unit) != 0)
            continue;
        name[kNameLength - 1] = 0;
        for (const char* key : keys)
            if (std::strstr(name, key) != nullptr) {
                m_nCounter = static_cast<std::uint16_t>(i);
                return true;
            }
    }
    return false;
}

void CTSMultimediaClock::Sample(std::FILE* file)
{
    if (!m_bEnabled)
        return;
    try {
        std::uint32_t value = 0;
        char name[kNameLength] = {};
        float v = 0;
        if (CallFlat(ThermalFlat().CLOCK_GetClockCounter, m_pDevice, name, std::uint32_t(m_nCounter), &value) == 0)
            v = static_cast<float>(value);
        Track(v);
        Update(file);
    } catch (...) {
    }
}

// ---- On-die sensors.
const char* CTSInternalTCON::TconName(std::int32_t type)
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        auto range = [&n](const char* prefix, int first, int count) {
            for (int i = 0; i < count; ++i)
                n.push_back(prefix + std::to_string(first + i));
        };
        range("GNB TCEN RS", 0, 8);
        n.push_back("GNB TCON GLOBAL");
        range("GNB TCEN1 RS", 0, 8);
        range("GNB TCEN2 RS", 0, 8);
        range("GNB_TMON_0_RDIL", 0, 12);
        range("GNB_TMON_0_RDIR", 0, 12);
        range("GNB_TMON_1_RDIL", 0, 8);
        range("GNB_TMON_1_RDIR", 0, 8);
        range("GNB_TMON_0_RDIL", 12, 4);
        range("GNB_TMON_0_RDIR", 12, 4);
        range("GNB_TMON_1_RDIL", 8, 8);
        range("GNB_TMON_1_RDIR", 8, 8);
        return n;
    }();
    return type >= 0 && type < static_cast<std::int32_t>(names.size()) ? names[static_cast<std::size_t>(type)].c_str()
                                                                       : nullptr;
}

std::uint32_t CTSInternalTCON::TsTypeToTempID(std::int32_t type)
{
    struct Range {
        std::int32_t first, last;
        std::uint32_t id;
    };
    static const Range ranges[] = {{0, 24, 0},   {25, 36, 62}, {37, 48, 78},  {49, 56, 94}, {57, 64, 110},
                                   {65, 68, 74}, {69, 72, 90}, {73, 80, 102}, {81, 88, 118}};
    for (const auto& r : ranges)
        if (type >= r.first && type <= r.last)
            return r.id + static_cast<std::uint32_t>(type - r.first);
    throw std::out_of_range("CTSInternalTCON::TsTypeToTempID() - unidentified TS_TYPE supplied!");
}

CTSInternalTCON::CTSInternalTCON(CAbstractListUI* list, int index, DeviceData* device, std::int32_t type)
    : CThermalBase(list, std::string("ASIC Temperature - ") + (TconName(type) ? TconName(type) : "") + " (C)", "C",
                   TS_CATEGORY_TMON_RDI, index),
      m_pDevice(device), m_nType(type)
{
}

CTSInternalTCON::CTSInternalTCON(CAbstractListUI* list, int index, DeviceData* device, std::int32_t type,
                                 const std::string& name)
    : CThermalBase(list, "ASIC Temperature - " + name + " (C)", "C", TS_CATEGORY_TMON_RDI, index), m_pDevice(device),
      m_nType(type)
{
}

bool CTSInternalTCON::Detect()
{
    try {
        std::uint32_t answer = 0;
        return CallFlat(ThermalFlat().VCTF_QueryTempSensor, m_pDevice, TsTypeToTempID(m_nType), 1u, &answer) == 0 &&
               answer == 1;
    } catch (...) {
        return false;
    }
}

void CTSInternalTCON::Sample(std::FILE* file)
{
    if (!m_bEnabled)
        return;
    try {
        double t = 0;
        if (CallFlat(ThermalFlat().VCTF_GetTemperature, m_pDevice, TsTypeToTempID(m_nType), &t) != 0)
            return;
        m_fCurrent = static_cast<float>(t);
        Update(file);
    } catch (...) {
    }
}

// ---- Temperature by public id.
namespace {
bool isStack(std::uint32_t id)
{
    return id >= 200 && id <= 203;
}
} // namespace

CTSVestRel::CTSVestRel(CAbstractListUI* list, int index, DeviceData* device, std::uint32_t id, const std::string& name)
    : CThermalBase(list, isStack(id) ? name : name + " (C)", isStack(id) ? "" : "C", TS_CATEGORY_TEMPERATURE, index),
      m_pDevice(device), m_nId(id)
{
}

void CTSVestRel::SetEnabled(bool enabled)
{
    CallFlat(ThermalFlat().VCTF_EnableTempSensor, m_pDevice, m_nId, enabled ? 1u : 0u);
    CThermalBase::SetEnabled(enabled);
}

bool CTSVestRel::Detect()
{
    auto& f = ThermalFlat();
    std::uint32_t enabled = 0, supported = 0;
    if (CallFlat(f.VCTF_QueryTempSensor, m_pDevice, m_nId, 2u, &enabled) != 0 || enabled != 1 ||
        CallFlat(f.VCTF_QueryTempSensor, m_pDevice, m_nId, 1u, &supported) != 0 || supported != 1)
        return false;
    if (isStack(m_nId)) {
        char text[256] = {};
        if (CallFlat(f.MC_Get_HBM_TemperatureCodeLUT, m_pDevice, m_nId - 200, text, 255u) == 0 && text[0] != 0) {
            m_toolTips.clear();
            for (int column : {0, 2, 3, 4, 5})
                AddToolTip(column, text);
        }
    }
    return true;
}

void CTSVestRel::Sample(std::FILE* file)
{
    if (!m_bEnabled)
        return;
    double t = 0;
    if (CallFlat(ThermalFlat().VCTF_GetTemperature, m_pDevice, m_nId, &t) == 0) {
        if (isStack(m_nId))
            t = static_cast<double>(static_cast<std::int64_t>(t) & 0xFF);
        if (t > -20 && t < 150)
            m_fCurrent = static_cast<float>(t);
    }
    Update(file);
}
