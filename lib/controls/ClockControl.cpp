// The clock-control base: every query unsupported, the data interface empty, and the fixed-point decoder.
#include "controls/ClockControl.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "access/ToolLog.h"

std::ostream& operator<<(std::ostream& out, const ClockReadOptions&)
{
    return out << "Nothing here..";
}

std::uint32_t CClockControl::GetSocClock(std::uint32_t& /*frequency*/)
{
    return 0;
}

std::ostream& operator<<(std::ostream& out, const ClockOptions& options)
{
    return out << "RestoreClocks = " << unsigned(options.RestoreClocks != 0)
               << ", UseNearest = " << unsigned(options.UseNearest != 0);
}

bool CClockControl::SetClocks(std::uint32_t, std::uint32_t*, std::uint32_t, std::uint32_t*, std::uint32_t, ClockOptions)
{
    return false;
}
bool CClockControl::GetClocks(std::uint32_t*, std::uint32_t*, ClockReadFlags, bool)
{
    return false;
}
bool CClockControl::GetDefaultClocks(std::uint32_t*, std::uint32_t*)
{
    return false;
}
std::uint32_t CClockControl::GetPLLDFSCount()
{
    return 0;
}
bool CClockControl::GetPLLDFSClockId(std::uint32_t, std::uint32_t*)
{
    return false;
}
std::uint32_t CClockControl::QueryClock(std::uint32_t)
{
    return 0;
}
bool CClockControl::SetClk(std::uint32_t, std::uint32_t)
{
    return false;
}
bool CClockControl::SetClk(std::uint32_t, std::uint32_t, std::uint32_t)
{
    return false;
}
bool CClockControl::GetClk(std::uint32_t, std::uint32_t*)
{
    return false;
}
bool CClockControl::GetClkDivider(std::uint32_t, std::uint32_t*)
{
    return false;
}
bool CClockControl::SetClkDivider(std::uint32_t, std::uint32_t)
{
    return false;
}
bool CClockControl::GetClkStatus(std::uint32_t, std::uint32_t*)
{
    return false;
}
bool CClockControl::GetPLLName(std::uint32_t, char*, std::uint32_t)
{
    return false;
}
bool CClockControl::SetClockReadOptions(ClockReadFlags)
{
    return true;
}
bool CClockControl::GetClockName(std::uint32_t, char*, std::uint32_t)
{
    return false;
}
bool CClockControl::GetCounterClk(std::uint32_t, std::uint32_t*)
{
    return false;
}
bool CClockControl::QuerySCLK()
{
    return false;
}
bool CClockControl::SetSCLK(std::uint32_t, ClockOptions)
{
    return false;
}
bool CClockControl::GetSCLK(std::uint32_t*)
{
    return false;
}
bool CClockControl::QueryMCLK()
{
    return false;
}
bool CClockControl::SetMCLK(std::uint32_t, ClockOptions)
{
    return false;
}
bool CClockControl::GetMCLK(std::uint32_t*)
{
    return false;
}
bool CClockControl::GetDCLK(std::uint32_t*)
{
    return false;
}
bool CClockControl::SetDCLKDivider(std::uint32_t)
{
    return false;
}
bool CClockControl::GetVCLK(std::uint32_t*)
{
    return false;
}
bool CClockControl::GetReferenceClock(std::uint32_t*)
{
    return false;
}
bool CClockControl::SetVCLKDivider(std::uint32_t)
{
    return false;
}
bool CClockControl::SetDISPCLK(std::uint32_t)
{
    return false;
}
bool CClockControl::SetDISPCLKDivider(std::uint32_t)
{
    return false;
}
bool CClockControl::SetDPMMonitorControl(std::uint32_t)
{
    return false;
}
bool CClockControl::GetDPMMonitorControl(std::uint32_t*)
{
    return false;
}
bool CClockControl::IsSetValueAllowed(std::uint32_t, std::uint32_t)
{
    return true;
}

bool CClockControl::GetVariableValueString(std::uint32_t, char*, std::size_t)
{
    return false;
}

bool CClockControl::GetVariableValueText(std::uint32_t, char* buffer, std::uint32_t length)
{
    static const char kUnknown[] = "unknown";
    if (buffer && length > 0) {
        const std::size_t n = std::min<std::size_t>(sizeof kUnknown - 1, length - 1);
        std::memcpy(buffer, kUnknown, n);
        buffer[n] = '\0';
    }
    return false;
}

bool CClockControl::GetVariableValue(std::uint32_t, float*)
{
    return false;
}

bool CClockControl::GetConfigStructure(char*)
{
    m_pConfigLayout = nullptr;
    return false;
}

bool CClockControl::IsDataInterfaceSupported()
{
    return false;
}
bool CClockControl::AllowsExternalParameters()
{
    return false;
}

bool DecodeFixedPointQ(std::uint32_t value, std::uint32_t m, std::uint32_t n, double* result)
{
    if (m + n > 32 || m > 32 || n > 32)
        return false;
    const std::uint32_t bits = m + n;
    const std::uint64_t mask = bits == 32 ? 0xFFFFFFFFull : ((1ull << bits) - 1);
    const double decoded = static_cast<double>(value & mask) / static_cast<double>(1ull << n);
    CToolLog::Instance().Debug << "DecodeFixedPointQ: value = 0x" << std::hex << value << std::dec << ", m = " << m
                               << ", n = " << n << ", decoded = " << decoded << std::endl;
    if (result)
        *result = decoded;
    return true;
}

// The clock data interface.
namespace {
const hvx::data::InterfaceTexts kClockTexts = {
    "CLOCK", "CLOCK", "_Clock__config", "_Clock__config", "_Clock__data_map",
    "CClockControl::CLOCK_PARAMETER_PAIR  ", "-pmLoadExternSpec and -pmGenerateSpec", true};
}

void CClockControl::GetFamilyName(char* buffer)
{
    if (buffer)
        std::memcpy(buffer, "unknown", 8);
}

void CClockControl::ChooseText(const char* const* text, const DataParameterPair* map, std::int32_t mapCount,
                               std::int32_t version)
{
    m_pConfigLayout = text;
    m_Layout.idMap = map;
    m_Layout.idMapCount = mapCount;
    m_nTableVersion = version;
}

void CClockControl::PrepareDataInterface()
{
    m_Layout.Clear();
    m_pConfigLayout = nullptr;
    m_nTableVersion = 0;
    m_bConfigured = false;
    m_Layout.treesBuilt = false;
    m_bResetDone = true;
    m_Layout.placeholder = TreeColumnEntry{};
    m_Layout.placeholder.filler = 1;
    ResetCLKTrees();
}

bool CClockControl::ResetConfiguration(bool generate, bool force)
{
    if (!force && (m_bResetDone || m_bConfiguredFromExternal))
        return true;
    m_Layout.Clear();
    m_Layout.flatGroupNames.clear();
    m_bGenerateSource = generate;
    m_pConfigLayout = nullptr;
    m_nTableVersion = 0;
    m_bConfigured = false;
    m_bConfiguredFromExternal = false;
    m_bResetDone = true;
    m_VariableBuffer.clear();
    return true;
}

bool CClockControl::ParseConfigFile(const char* path, char* errorBuffer)
{
    auto& log = CToolLog::Instance().Error;
    if (!path) {
        if (m_bConfigured)
            return true;
        GetConfigStructure(errorBuffer);
        if (!m_pConfigLayout) {
            log << "CClockControl::ParseConfigFile() : Configuation from internal info failed." << std::endl;
            log << "CClockControl::ParseConfigFile() : " << (errorBuffer ? errorBuffer : "") << std::endl;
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
    if (!hvx::data::ParseLayoutInput(m_Layout, kClockTexts, path, m_pConfigLayout, m_bGenerateSource, family,
                                     errorBuffer))
        return false;
    m_VariableBuffer.assign(static_cast<std::size_t>(std::max(m_Layout.maxParamSize, 1)), 0);
    m_bConfigured = true;
    if (path)
        m_bConfiguredFromExternal = true;
    // A new configuration gets its trees built anew.
    m_Layout.treesBuilt = false;
    m_Layout.flatGroups.clear();
    m_Layout.flatGroupNames.clear();
    ResetCLKTrees();
    return true;
}

void CClockControl::ResetCLKTrees()
{
    m_Layout.ResetTrees();
}

bool CClockControl::InitCLKTrees()
{
    if (m_Layout.treesBuilt)
        return true;
    if (!m_bConfigured) {
        CToolLog::Instance().Error << "CClockControl::InitCLKTrees() : CLOCK data configuration should be performed "
                                      "first - call ParseConfigFile()"
                                   << std::endl;
        return false;
    }
    return m_Layout.InitTrees();
}

bool CClockControl::GetParamConfigByIndex(std::int32_t index, ClockVariableDescriptor* destination) const
{
    if (!m_Layout.GetParamConfigByIndex(index, destination))
        return false;
    destination->Instance = m_Layout.instances[static_cast<std::size_t>(index)];
    return true;
}

bool CClockControl::GetHeader(std::string* out, const char* prefix) const
{
    if (!out)
        return false;
    m_Layout.Header(*out, prefix, false);
    return true;
}

bool CClockControl::GetSample(std::string* out)
{
    std::string line;
    bool first = true;
    for (std::int32_t i = 0; i < m_Layout.Count(); ++i) {
        if (!m_Layout.Chosen(i, false))
            continue;
        char buffer[hvx::data::kValueTextCapacity] = {};
        const bool read = GetVariableValueString(static_cast<std::uint32_t>(i), buffer, sizeof buffer);
        buffer[sizeof buffer - 1] = '\0';
        if (!first)
            line += ',';
        line += read ? buffer : "Error";
        first = false;
    }
    if (out)
        *out = line;
    return true;
}
