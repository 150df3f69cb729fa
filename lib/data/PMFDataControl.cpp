// The PMF data interface on a platform without the PMF library.
#include "data/PMFDataControl.h"

#include <cstring>

#include "access/ToolLog.h"

CPMFDataControl::PMFInterface* CPMFDataControl::m_CPMFIF = nullptr;

namespace {
// The library's operations; never set on this platform.
std::int32_t (*GetPMFLogVersion)(std::uint32_t*) = nullptr;
std::int32_t (*GetDLLVersion)(std::uint32_t*) = nullptr;
std::int32_t (*ForceDataUpdate)() = nullptr;
} // namespace

CPMFDataControl& CPMFDataControl::GetInstance()
{
    // Held for the rest of the run.
    static CPMFDataControl* instance = new CPMFDataControl();
    return *instance;
}

CPMFDataControl::CPMFDataControl() = default;

CPMFDataControl::~CPMFDataControl()
{
    if (m_pExternalFile)
        std::fclose(m_pExternalFile);
}

bool CPMFDataControl::ReservedOperation()
{
    return false;
}

bool CPMFDataControl::RequestDataTable(std::uint32_t)
{
    if (ForceDataUpdate && ForceDataUpdate() == 0)
        return true;
    CToolLog::Instance().Error << "CPMFDataControl::RequestDataTable() : Failed to request PMF data sample"
                               << std::endl;
    return false;
}

bool CPMFDataControl::AllowsExternalParameters()
{
    return true;
}

bool CPMFDataControl::Initialize(const char* path, bool force)
{
    auto& tool = CToolLog::Instance();
    if (m_pExternalFile) {
        std::fclose(m_pExternalFile);
        m_pExternalFile = nullptr;
    }
    m_ExternalPath.clear();
    m_bExternalPath = false;
    if (path && *path) {
        m_ExternalPath.assign(path, strnlen(path, 1023));
        m_bExternalPath = true;
        tool.Debug << "CPMFDataControl::Initialize() : Initializing PMF Control from external PMF table in "
                   << m_ExternalPath << " file" << std::endl;
    } else if (force) {
        tool.Debug << "CPMFDataControl::Initialize() : Forcing PMF Control reinitialization from internal PMF table"
                   << std::endl;
    } else {
        tool.Debug << "CPMFDataControl::Initialize() : Initializing PMF Control from internal PMF table" << std::endl;
    }
    if (m_bInitialized && !force && !m_bExternalPath)
        return true;
    m_Layout.descriptors.clear();
    m_Layout.instances.clear();
    m_pChosenText = nullptr;
    m_nDataStartAddress = 0;
    m_nTableVersion = 0;
    m_bConfigured = false;
    tool.Error << "CPMFDataControl::Initialize() : PMF data interface is not supported on Linux OS yet." << std::endl;
    GetPMFLogVersion = nullptr;
    GetDLLVersion = nullptr;
    ForceDataUpdate = nullptr;
    return false;
}

bool CPMFDataControl::IsDeviceSupported(CDevice*)
{
    return false;
}

namespace {
bool LibraryVersion(const char* operation, const char* failure, bool initialized,
                    std::int32_t (*query)(std::uint32_t*), std::uint32_t* version)
{
    auto& tool = CToolLog::Instance();
    tool.Debug << "CPMFDataControl::" << operation << "() called" << std::endl;
    if (!version)
        return false;
    if (!initialized) {
        tool.Error << "CPMFDataControl::" << operation
                   << "() : PMF Data Control is not initialized - run Initialize() first" << std::endl;
        *version = 0;
        return false;
    }
    std::uint32_t value = 0;
    const std::int32_t code = query ? query(&value) : -1;
    if (code == 0) {
        *version = value;
        return true;
    }
    tool.Error << "CPMFDataControl::" << operation << "() : " << failure << " (error code = " << code << ")"
               << std::endl;
    *version = 0;
    return false;
}
} // namespace

bool CPMFDataControl::GetPMFLibraryVersion(std::uint32_t* version)
{
    return LibraryVersion("GetPMFLibraryVersion", "failed to get PMF library version", m_bInitialized, GetDLLVersion,
                          version);
}

bool CPMFDataControl::GetPMFTableVersion(std::uint32_t* version)
{
    return LibraryVersion("GetPMFTableVersion", "failed to get PMF table version", m_bInitialized, GetPMFLogVersion,
                          version);
}

bool CPMFDataControl::GetConfigStructure(std::int32_t version, char* errorBuffer)
{
    auto& tool = CToolLog::Instance();
    if (errorBuffer)
        errorBuffer[0] = '\0';
    m_nTableVersion = 0;
    if (version == 0) {
        if (errorBuffer)
            std::strcpy(errorBuffer, "Invalid PMF Data structure version.\n");
        tool.Error << "CPMFDataControl::GetConfigStructure() - Invalid PMF Data structure version.\n" << std::endl;
        return false;
    }
    for (std::size_t i = 0; pmf_data_struct_list[i]; ++i) {
        if (static_cast<std::int32_t>(hvx::data::TextVersion(pmf_data_struct_list[i])) == version) {
            m_pChosenText = pmf_data_struct_list[i];
            m_nTableVersion = version;
            tool.Debug << "CPMFDataControl::GetConfigStructure() - matching table v.0x" << std::hex << version
                       << std::dec << " found" << std::endl;
            return true;
        }
    }
    tool.Debug << "CPMFDataControl::GetConfigStructure() - matching table v.0x" << std::hex << version << std::dec
               << "not found" << std::endl;
    m_pChosenText = nullptr;
    return false;
}

bool CPMFDataControl::ParseConfigFile(char* errorBuffer)
{
    if (!m_pChosenText && !m_bExternalPath)
        return false;
    if (m_bConfigured)
        return true;
    static const hvx::data::InterfaceTexts kTexts = {"PMF", "PMF", "", "", "", "", "", false};
    // The external file is opened, read and closed within the parse.
    if (!hvx::data::ParseLayoutInput(m_Layout, kTexts, m_bExternalPath ? m_ExternalPath.c_str() : nullptr,
                                     m_pChosenText, false, "", errorBuffer))
        return false;
    m_bConfigured = true;
    if (errorBuffer)
        errorBuffer[0] = '\0';
    return true;
}

bool CPMFDataControl::StartPMFDataSampling()
{
    if (m_CPMFIF && m_CPMFIF->Start(&m_nDataHandle) == 0 && m_nDataHandle != 0) {
        m_nDataStartAddress = m_nDataHandle;
        CToolLog::Instance().Debug << "CPMFDataControl::Initialize() : PMF Data Start Address = 0x" << std::hex
                                   << m_nDataStartAddress << std::dec << std::endl;
        return true;
    }
    CToolLog::Instance().Error << "CPMFDataControl::RequestDataTable() : Failed to start PMF data or invalid (zero) "
                                  "PMF data address"
                               << std::endl;
    return false;
}

bool CPMFDataControl::StopPMFDataSampling()
{
    if (m_CPMFIF && m_CPMFIF->Stop(&m_nDataHandle) == 0)
        return true;
    CToolLog::Instance().Error << "CPMFDataControl::RequestDataTable() : Failed to stop PMF data collection"
                               << std::endl;
    return false;
}

bool CPMFDataControl::GetDataStartAddress(std::uint64_t* address)
{
    auto& tool = CToolLog::Instance();
    if (!address)
        return false;
    if (m_Layout.totalSize <= 0) {
        tool.Error << "CPMFDataControl::GetDataStartAddress() - total_size=0 " << std::endl;
        return false;
    }
    if (!m_bInitialized) {
        tool.Error << "CPMFDataControl::GetDataStartAddress() - initialize and start PMF Data interface first "
                   << std::endl;
        return false;
    }
    if (m_nDataStartAddress == ~std::uint64_t{0}) {
        tool.Error << "CPMFDataControl::GetDataStartAddress() - invalid start address, initialize and start PMF Data "
                      "interface first"
                   << std::endl;
        return false;
    }
    *address = m_nDataStartAddress;
    tool.Debug << "CPMFDataControl::GetDataStartAddress() - start_addr = 0x" << std::hex << m_nDataStartAddress
               << std::dec << std::endl;
    return true;
}

bool CPMFDataControl::InitPMFTrees()
{
    if (m_Layout.treesBuilt)
        return true;
    m_Layout.flatGroups.clear();
    m_Layout.flatGroupNames.clear();
    if (!m_bConfigured) {
        CToolLog::Instance().Error << "CPMFDataControl::InitPMFTrees() : PMF data configuration should be performed "
                                      "first - call ParseConfigFile()"
                                   << std::endl;
        return false;
    }
    return m_Layout.InitTrees();
}

bool CPMFDataControl::GetVariableValue(std::int32_t index, void*)
{
    auto& log = CToolLog::Instance().Error;
    if (m_nDataStartAddress == 0 || m_nDataStartAddress == ~std::uint64_t{0}) {
        log << "CPMFDataControl::GetVariableValue() - Invalid Data Start Address - initialize interface first."
            << std::endl;
        return false;
    }
    if (!IsValidIndex(index))
        log << "CPMFDataControl::GetVariableValue() - Variable index " << index << " is out of range (0 - "
            << GetVariableCount() << ") or list is empty." << std::endl;
    // A table address in the process is never read directly; no library hands one out here.
    return false;
}

bool CPMFDataControl::GetVariableValueString(std::int32_t index, char* destination, std::size_t)
{
    auto& log = CToolLog::Instance().Error;
    if (!destination) {
        log << "CPMFDataControl::GetVariableValueString() - Output buffer not specified." << std::endl;
        return false;
    }
    if (m_nDataStartAddress == 0 || m_nDataStartAddress == ~std::uint64_t{0}) {
        log << "CPMFDataControl::GetVariableValueString() - Invalid Data Start Address - initialize interface first."
            << std::endl;
        return false;
    }
    if (!IsValidIndex(index))
        log << "CPMFDataControl::GetVariableValueString() - Variable index " << index << " is out of range (0 - "
            << GetVariableCount() << ") or list is empty." << std::endl;
    return false;
}

bool CPMFDataControl::GetSample(std::string* out)
{
    if (!out)
        return false;
    out->clear();
    if (m_Layout.descriptors.empty())
        return false;
    if (!RequestDataTable(1)) {
        CToolLog::Instance().Error << "CPMFDataControl::GetSample() : Request for PMF Data update failed!"
                                   << std::endl;
        return false;
    }
    bool first = true;
    for (std::int32_t i = 0; i < GetVariableCount(); ++i) {
        if (!m_Layout.Chosen(i, false))
            continue;
        char value[hvx::data::kValueTextCapacity] = {};
        if (!first)
            *out += ',';
        *out += GetVariableValueString(i, value, sizeof value) ? value : "Error";
        first = false;
    }
    return true;
}

bool CPMFDataControl::GetHeader(std::string* out, const char* prefix) const
{
    if (!out)
        return false;
    out->clear();
    if (m_Layout.descriptors.empty())
        return false;
    m_Layout.Header(*out, prefix, false);
    return true;
}
