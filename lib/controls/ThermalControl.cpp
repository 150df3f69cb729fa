// The thermal control base: answers of a device without a thermal sensor or fan controller, and the
// thermal-monitor data interface with its statistics.
#include "controls/ThermalControl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "access/ToolLog.h"

namespace {
const hvx::data::InterfaceTexts kThermalTexts = {
    "TMON", "TMON", "_thermal__config", "_thermal__config", "_thermal__data_map",
    "CThermalControl::TMON_PARAMETER_PAIR  ", "-pmLoadExternSpec and -pmGenerateSpec", true};

std::string Join(const std::vector<std::string>& entries)
{
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i)
        out += (i ? "," : "") + entries[i];
    return out;
}

std::string Three(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", 3, static_cast<double>(static_cast<float>(value)));
    return text;
}
} // namespace

CThermalControl::CThermalControl(CGraphicsDevice* device) : m_pDevice(device), m_Layout(hvx::data::kThermalTraits) {}

CThermalControl::~CThermalControl() = default;

void CThermalControl::NoOperation() {}
bool CThermalControl::GetSecondaryRemoteTemperature(double* celsius)
{
    if (celsius)
        *celsius = 0.0;
    return false;
}
bool CThermalControl::AllowsExternalParameters()
{
    return false;
}
bool CThermalControl::IsRDIExposeExternalSupported()
{
    return false;
}
bool CThermalControl::IsTMONMinMaxSupported()
{
    return false;
}
bool CThermalControl::IsDataInterfaceSupported()
{
    return false;
}
bool CThermalControl::StartTMONDataInterface()
{
    return false;
}
bool CThermalControl::GetFanEdgePerRevolution(std::int32_t*)
{
    return false;
}
bool CThermalControl::SetFanEdgePerRevolution(std::int32_t)
{
    return false;
}
bool CThermalControl::IsTempMinMaxAvailable()
{
    return false;
}
void CThermalControl::ResetTempMinMax() {}
double CThermalControl::GetTempMin()
{
    return 0.0;
}
double CThermalControl::GetTempMax()
{
    return 0.0;
}
bool CThermalControl::GetTMonControlCapabilities(std::int32_t, std::int32_t*)
{
    return false;
}
bool CThermalControl::GetTMonControlStatus(std::int32_t, std::int32_t, bool*)
{
    return false;
}
bool CThermalControl::SetTMonControlStatus(std::int32_t, std::int32_t, bool)
{
    return false;
}
std::int32_t CThermalControl::GetThermalItemCount()
{
    return 0;
}
bool CThermalControl::ThermalSensorSupported(THERMAL_SENSOR_TYPE)
{
    return false;
}
bool CThermalControl::ThermalSensorValid(THERMAL_SENSOR_TYPE)
{
    return true;
}
bool CThermalControl::GetThermalSensorReading(THERMAL_SENSOR_TYPE, double*)
{
    throw std::runtime_error("GetThermalSensorReading() not implemented");
}
std::uint32_t CThermalControl::GetExtSensorCount()
{
    return 0;
}
bool CThermalControl::GetExtSensorReading(THERMAL_SENSOR_TYPE, std::uint32_t, double*)
{
    return false;
}
bool CThermalControl::GetExtSensorName(THERMAL_SENSOR_TYPE, std::uint32_t, std::string*)
{
    return false;
}
bool CThermalControl::GetVariableValue(std::int32_t, float*)
{
    return false;
}
bool CThermalControl::GetVariableValueString(std::int32_t, char*, std::size_t)
{
    return false;
}
bool CThermalControl::SetThermalTuneParam(std::int32_t, std::int32_t)
{
    return false;
}
bool CThermalControl::GetThermalTuneParam(std::int32_t, std::int32_t*)
{
    return false;
}
void CThermalControl::GetFamilyName(char* buffer)
{
    if (buffer)
        std::memcpy(buffer, "unknown", 8);
}
bool CThermalControl::ClearConfigStructure()
{
    m_pLayoutText = nullptr;
    return false;
}
bool CThermalControl::GetConfigStructure(char*)
{
    m_pLayoutText = nullptr;
    return false;
}
std::int32_t CThermalControl::GetThermalStateBit()
{
    return 2;
}
void CThermalControl::SetTMONReadModeAveraged(bool averaged)
{
    m_bTMONReadModeAveraged = averaged;
}
bool CThermalControl::IsThermalInfoSupported()
{
    return false;
}
bool CThermalControl::GetThermalInfo(std::uint32_t, char*, std::uint32_t, char*, std::uint32_t)
{
    return false;
}
bool CThermalControl::IsChipDimensionSupported()
{
    return false;
}
bool CThermalControl::GetChipDimension(double*, double*, double*, double*)
{
    return false;
}
bool CThermalControl::GetSensorLocation(std::uint32_t, double*, double*)
{
    return false;
}
bool CThermalControl::IsSensorMapSupported()
{
    return false;
}

void CThermalControl::ChooseText(const char* const* text, const DataParameterPair* map, std::int32_t mapCount,
                                 std::int32_t version)
{
    m_pLayoutText = text;
    m_Layout.idMap = map;
    m_Layout.idMapCount = mapCount;
    m_nTableVersion = version;
}

bool CThermalControl::ResetConfiguration(bool generate, bool force)
{
    if (!force && (m_bResetDone || m_bConfiguredFromExternal))
        return true;
    m_Layout.Clear();
    m_Layout.flatGroupNames.clear();
    m_bGenerateSource = generate;
    m_pLayoutText = nullptr;
    m_nTableVersion = 0;
    m_bConfigured = false;
    m_bConfiguredFromExternal = false;
    m_bResetDone = true;
    m_Layout.ResetTrees();
    m_Layout.treesBuilt = false;
    m_VariableBuffer.clear();
    m_MaxList.clear();
    m_MinList.clear();
    m_Sums.clear();
    m_Counts.clear();
    m_nSampleCount = 0;
    return true;
}

bool CThermalControl::ParseConfigFile(const char* path, char* errorBuffer)
{
    auto& log = CToolLog::Instance().Error;
    if (!path) {
        if (m_bConfigured)
            return true;
        GetConfigStructure(errorBuffer);
        if (!m_pLayoutText) {
            log << "CThermalControl::ParseConfigFile() : Configuation from internal info failed." << std::endl;
            log << "CThermalControl::ParseConfigFile() : " << (errorBuffer ? errorBuffer : "") << std::endl;
            return false;
        }
    }
    std::string family;
    if (path && m_bGenerateSource) {
        char name[64] = {};
        GetFamilyName(name);
        name[sizeof name - 1] = '\0';
        family = name;
    }
    if (!hvx::data::ParseLayoutInput(m_Layout, kThermalTexts, path, m_pLayoutText, m_bGenerateSource, family,
                                     errorBuffer))
        return false;
    m_VariableBuffer.assign(static_cast<std::size_t>(std::max(m_Layout.maxParamSize, 1)), 0);
    m_bConfigured = true;
    if (path)
        m_bConfiguredFromExternal = true;
    m_Layout.treesBuilt = false;
    m_Layout.flatGroups.clear();
    m_Layout.flatGroupNames.clear();
    m_Layout.ResetTrees();
    return true;
}

bool CThermalControl::InitTMONTrees()
{
    if (m_Layout.treesBuilt)
        return true;
    if (!m_bConfigured) {
        CToolLog::Instance().Error << "CThermalControl::InitTMONTrees() : TMON data configuration should be "
                                      "performed first - call ParseConfigFile()"
                                   << std::endl;
        return false;
    }
    return m_Layout.InitTrees();
}

bool CThermalControl::GetHeader(std::string* out, const char* prefix, bool externalOnly) const
{
    if (!out)
        return false;
    m_Layout.Header(*out, prefix, externalOnly);
    return true;
}

bool CThermalControl::GetSample(std::string* out, bool externalOnly)
{
    ++m_nSampleCount;
    const auto n = static_cast<std::size_t>(m_Layout.Count());
    if (m_MaxList.empty())
        m_MaxList.assign(n, "0.000");
    if (m_Sums.empty()) {
        m_Sums.assign(n, 0.0);
        m_Counts.assign(n, 0);
    }
    if (m_MinList.empty())
        m_MinList.assign(n, "999.000");
    std::vector<std::string> entries;
    for (std::int32_t i = 0; i < m_Layout.Count(); ++i) {
        if (!m_Layout.Chosen(i, externalOnly))
            continue;
        char buffer[hvx::data::kValueTextCapacity] = {};
        const bool read = GetVariableValueString(i, buffer, sizeof buffer);
        buffer[sizeof buffer - 1] = '\0';
        if (!read)
            std::strcpy(buffer, "Error");
        entries.emplace_back(buffer);
        const auto at = static_cast<std::size_t>(i);
        // The first sample seeds the lists; failed readings stay out of the statistics.
        if (m_nSampleCount <= 1 || !read || at >= n)
            continue;
        const double v = std::strtod(buffer, nullptr);
        if (m_Counts[at] == 0 || v > std::strtod(m_MaxList[at].c_str(), nullptr))
            m_MaxList[at] = buffer;
        if (m_Counts[at] == 0 || v < std::strtod(m_MinList[at].c_str(), nullptr))
            m_MinList[at] = buffer;
        m_Sums[at] += v;
        ++m_Counts[at];
    }
    if (out)
        *out = Join(entries);
    return true;
}

bool CThermalControl::GetMaxBuffer(std::string* out)
{
    if (m_MaxList.empty() || !out)
        return false;
    *out = Join(m_MaxList);
    return true;
}

bool CThermalControl::GetMinBuffer(std::string* out)
{
    if (m_MinList.empty() || !out)
        return false;
    *out = Join(m_MinList);
    return true;
}

bool CThermalControl::GetAvgBuffer(std::string* out)
{
    if (m_Sums.empty() || !out)
        return false;
    std::vector<std::string> averages;
    for (std::size_t i = 0; i < m_Sums.size(); ++i)
        averages.push_back(m_Counts[i] ? Three(m_Sums[i] / m_Counts[i]) : "0.000");
    *out = Join(averages);
    return true;
}
