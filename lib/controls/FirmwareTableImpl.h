// Definitions of the shared table-interface operations; included by the two interface classes' sources,
// which instantiate them.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>

#include "access/ToolLog.h"
#include "controls/FirmwareTable.h"
#include "platform/Platform.h"

namespace hvx::controls {

template <class Self>
FirmwareTable<Self>::FirmwareTable(const hvx::data::LayoutTraits& traits, const FirmwareTableTexts& texts,
                                   CDevice* device, hvx::access::GpuDevicePort* gpu, std::int32_t deviceKind,
                                   bool rawBuffering)
    : m_model(traits), m_pTexts(&texts), m_bRawBuffering(rawBuffering), m_pDevice(device), m_pGpu(gpu),
      m_nDeviceKind(deviceKind)
{
}

template <class Self> FirmwareTable<Self>::~FirmwareTable() = default;

template <class Self> bool FirmwareTable<Self>::ResetConfiguration(bool generate, bool force)
{
    if (!force && (m_bResetDone || m_bConfiguredFromExternal))
        return true;
    m_model.Clear();
    m_model.flatGroupNames.clear();
    m_bGenerateSource = generate;
    m_pChosenText = nullptr;
    m_model.idMap = nullptr;
    m_model.idMapCount = 0;
    m_nDataStartAddress = 0;
    m_nTableVersion = 0;
    m_bConfigured = false;
    m_bConfiguredFromExternal = false;
    m_bResetDone = true;
    // The trees of the earlier configuration are rebuilt after the next parse.
    m_model.ResetTrees();
    m_model.treesBuilt = false;
    m_VariableBuffer.clear();
    m_RawSample.clear();
    return true;
}

template <class Self> bool FirmwareTable<Self>::ParseConfigFile(const char* path, char* errorBuffer)
{
    auto& log = CToolLog::Instance().Error;
    const std::string who = std::string(m_model.Traits().className) + "::ParseConfigFile() : ";
    if (!path) {
        if (m_bConfigured)
            return true;
        self().GetConfigStructure(errorBuffer);
        if (!m_pChosenText) {
            log << who << "Configuation from internal info failed." << std::endl;
            log << who << (errorBuffer ? errorBuffer : "") << std::endl;
            return false;
        }
    }
    std::string family;
    if (path && m_bGenerateSource) {
        char name[64] = "unknown";
        self().GetFamilyName(name);
        name[sizeof name - 1] = '\0';
        family = name;
    }
    const bool parsed = hvx::data::ParseLayoutInput(m_model, *m_pTexts, path, m_pChosenText, m_bGenerateSource,
                                                    family, errorBuffer);
    if (!parsed)
        return false;
    m_VariableBuffer.assign(static_cast<std::size_t>(std::max(m_model.maxParamSize, 1)), 0);
    if (m_bRawBuffering)
        m_RawSample.assign(static_cast<std::size_t>(m_model.totalSize) + 8, 0);
    m_bConfigured = true;
    if (path)
        m_bConfiguredFromExternal = true;
    m_model.treesBuilt = false;
    m_model.flatGroups.clear();
    m_model.flatGroupNames.clear();
    m_model.ResetTrees();
    if (errorBuffer)
        errorBuffer[0] = '\0';
    return true;
}

template <class Self> bool FirmwareTable<Self>::InitTrees()
{
    if (m_model.treesBuilt)
        return true;
    if (!m_bConfigured) {
        CToolLog::Instance().Error << m_model.Traits().className << "::" << m_model.Traits().treeOperation << "() : "
                                   << m_model.Traits().treeWord
                                   << " data configuration should be performed first - call ParseConfigFile()"
                                   << std::endl;
        return false;
    }
    return m_model.InitTrees();
}

template <class Self> void FirmwareTable<Self>::ResetTrees()
{
    m_model.ResetTrees();
}

template <class Self>
void FirmwareTable<Self>::ChooseText(const char* const* text, const DataParameterPair* map, std::int32_t mapCount,
                                     std::int32_t version)
{
    m_pChosenText = text;
    m_model.idMap = map;
    m_model.idMapCount = mapCount;
    m_nTableVersion = version;
}

template <class Self>
bool FirmwareTable<Self>::ChooseByVersion(const char* const* const* texts, const DataParameterPair* const* maps,
                                          const std::int32_t* mapCounts, std::int32_t version, char* errorBuffer)
{
    m_nTableVersion = 0;
    m_pChosenText = nullptr;
    for (std::size_t i = 0; texts && texts[i]; ++i) {
        if (static_cast<std::int32_t>(hvx::data::TextVersion(texts[i])) == version) {
            ChooseText(texts[i], maps ? maps[i] : nullptr, mapCounts ? mapCounts[i] : 0, version);
            return true;
        }
    }
    if (errorBuffer)
        std::snprintf(errorBuffer, 256,
                      "ERROR: %s table version 0x%08X reported by the firmware is not supported by the tool.",
                      m_model.Traits().interfaceWord, static_cast<unsigned>(version));
    return false;
}

template <class Self> void FirmwareTable<Self>::SetDataWindow(std::unique_ptr<hvx::platform::Mapping> window)
{
    m_pWindow = std::move(window);
}

template <class Self>
bool FirmwareTable<Self>::ReadTable(std::int64_t offset, void* destination, std::uint32_t length, std::uint32_t unit)
{
    if (offset < 0 || offset + length > m_model.totalSize)
        return false;
    if (m_pGpu && m_nDeviceKind == hvx::access::kDeviceKindGraphics)
        return m_pGpu->MemRead(m_nDataStartAddress + static_cast<std::uint64_t>(offset), destination, length, unit);
    // Any other device: through the window on the table's physical range.
    if (!m_pWindow || m_nDataStartAddress < m_pWindow->physicalAddress())
        return false;
    const std::uint64_t start = m_nDataStartAddress - m_pWindow->physicalAddress() + static_cast<std::uint64_t>(offset);
    if (start + length > m_pWindow->length())
        return false;
    m_pWindow->readBlock(static_cast<std::size_t>(start), destination, length);
    return true;
}

template <class Self>
bool FirmwareTable<Self>::GetVariableValueString(std::int32_t index, char* destination, std::size_t capacity)
{
    auto& log = CToolLog::Instance().Error;
    const std::string who = std::string(m_model.Traits().className) + "::GetVariableValueString()";
    if (!destination || capacity == 0) {
        log << who << " - Output buffer not specified." << std::endl;
        return false;
    }
    if (m_nDataStartAddress == ~std::uint64_t{0}) {
        log << who << " - Invalid Data Start Address - initialize interface first." << std::endl;
        return false;
    }
    if (!IsValidIndex(index)) {
        log << who << " - Variable index " << index << " is out of range (0 - " << GetVariableCount()
            << ") or list is empty." << std::endl;
        return false;
    }
    const auto& d = m_model.descriptors[static_cast<std::size_t>(index)];
    if (m_VariableBuffer.size() < static_cast<std::size_t>(d.Size)) {
        log << who << " : Max size variable buffer is not allocated - " << m_pTexts->loggingWord
            << " configuration may be failed!" << std::endl;
        return false;
    }
    if (!ReadTable(d.Offset, m_VariableBuffer.data(), static_cast<std::uint32_t>(d.Size), 1)) {
        log << who << " : Failed to copy variable value into variable buffer!" << d.Type << std::endl;
        return false;
    }
    if (!hvx::data::FormatValue(d.Type, d.Precision, m_VariableBuffer.data(), d.Size, destination, capacity)) {
        log << who << " : Unsupported variable type" << d.Type << std::endl;
        return false;
    }
    return true;
}

template <class Self> bool FirmwareTable<Self>::GetSample(std::string* out, bool externalOnly)
{
    if (!out)
        return false;
    out->clear();
    if (m_model.descriptors.empty())
        return false;
    if (!self().RequestDataTable(3)) {
        CToolLog::Instance().Error << m_model.Traits().className << "::GetSample() : Request for "
                                   << m_pTexts->loggingWord << " Data update failed failed!" << std::endl;
        return false;
    }
    bool first = true;
    char value[hvx::data::kValueTextCapacity];
    for (std::int32_t i = 0; i < GetVariableCount(); ++i) {
        if (!m_model.Chosen(i, externalOnly))
            continue;
        if (!first)
            *out += ",";
        first = false;
        value[0] = '\0';
        *out += GetVariableValueString(i, value, sizeof value) ? value : "Error";
    }
    return true;
}

template <class Self>
bool FirmwareTable<Self>::GetHeader(std::string* out, const char* prefix, bool externalOnly) const
{
    if (!out)
        return false;
    out->clear();
    if (m_model.descriptors.empty())
        return false;
    m_model.Header(*out, prefix, externalOnly);
    return true;
}

template <class Self> bool FirmwareTable<Self>::GetRawSample(void* destination, bool externalTool)
{
    auto& log = CToolLog::Instance().Error;
    const std::string who = std::string(m_model.Traits().className) + "::GetRawSample()";
    if (!destination) {
        log << who << " : Buffer for sample is not specified!" << std::endl;
        return false;
    }
    if (externalTool) {
        log << who << " : Raw data logging is not supported in external tools!" << std::endl;
        return false;
    }
    if (m_nDataStartAddress == ~std::uint64_t{0}) {
        log << who << " - Invalid Data Start Address - initialize interface first." << std::endl;
        return false;
    }
    if (!self().RequestDataTable(3)) {
        log << who << " : Request for " << m_pTexts->loggingWord << " Data update failed failed!" << std::endl;
        return false;
    }
    const auto total = static_cast<std::uint32_t>(m_model.totalSize);
    const bool graphics = m_pGpu && m_nDeviceKind == hvx::access::kDeviceKindGraphics;
    if (!ReadTable(0, destination, total, graphics && total % 4 == 0 ? 4 : 1)) {
        log << who << " : Failed to copy " << m_pTexts->loggingWord << (graphics ? " data" : " Data")
            << " sample into the buffer!" << std::endl;
        return false;
    }
    return true;
}

template <class Self>
bool FirmwareTable<Self>::RunDiagnostics(const char* path, std::uint32_t* flags, std::string* text, bool stop)
{
    std::uint32_t found = 0;
    std::string said;
    const std::string pm = m_pTexts->loggingWord;
    const std::string fw = m_pTexts->firmwareWord;
    const bool graphics = m_nDeviceKind == hvx::access::kDeviceKindGraphics;
    const bool package = m_nDeviceKind == hvx::access::kDeviceKindCpuPackage;
    auto finish = [&] {
        if (flags)
            *flags = found;
        if (text)
            *text = said;
    };
    auto check = [&](bool ok, std::uint32_t flag, const std::string& message) {
        if (!ok) {
            found |= flag;
            said += message;
        }
        return ok || !stop;
    };
    if (!check(graphics || package, 0x1,
               "Selected device doesn't support " + pm + " logging. \nPlease select discrete GPU or CPU package "
               "device with support for " + pm + " logging.\n")) {
        finish();
        return false;
    }
    if (graphics && m_pGpu) {
        if (!check(!m_pGpu->IsMCMDevice() || m_pGpu->IsMCMMaster(), 0x2,
                   "Selected MCM slave GPU device doesn't support " + pm +
                       " logging. \nChoose MCM master device.\n") ||
            !check(!m_pGpu->IsVF(), 0x4,
                   "Selected device is Virtual Function and doesn't support " + pm +
                       " logging. \nChoose Physiacal Function device.\n")) {
            finish();
            return false;
        }
    }
    std::uint32_t version = 0;
    const bool firmware = self().GetSMCFirmwareVersion(&version) && version != 0 && version != 0xFFFFFFFF;
    std::string noFirmware = "No " + fw + " Firmware running on the device or its version is invalid. You can "
                             "try:\n- Restart the system in case the system " + fw + " Firmware hanged,\n";
    if (graphics)
        noFirmware += "- Install official graphics drivers or load " + fw + " firmware.\n";
    if (package)
        noFirmware += "- Make sure you use BIOS with valid and functional " + fw + " Firmware.\n";
    noFirmware += "- Make sure " + pm + " logging is enabled for " + fw + " firmware.\n";
    bool go = check(firmware, 0x8, noFirmware);
    if (go) {
        const std::uint32_t argument = 5;
        std::uint32_t result = 0, response = 0;
        const bool answered = self().SendSMCMessage(1, 1, &argument, 1, &result, &response) && result == 6 &&
                              response == 1;
        go = check(answered, 0x10,
                   "Test message failed. \nMake sure that you have functional " + fw + " FW loaded and running.\n");
    }
    if (go) {
        std::int32_t table = 0;
        go = check(self().TableStructureVersion(&table) && table != 0, 0x40,
                   "Failed to get " + pm + " data table version.");
    }
    if (go && !path)
        go = check(self().GetConfigStructure(nullptr), 0x80,
                   "Failed to recognize " + pm + " data table version. \nPlease upgrade the tool and " + fw +
                       " FW to latest available versions.\n");
    if (go)
        go = check(ParseConfigFile(path, nullptr), 0x100,
                   "Failed to parse " + pm + " data table. \nMake sure that all " + pm + " table is correct.\n");
    if (go)
        go = check(m_model.totalSize >= 1, 0x200,
                   "No data in " + pm + " data table. \nPlease use latest tool and " + fw + " FW versions with "
                   "correct " + pm + " table.\n");
    if (go) {
        std::uint64_t address = 0;
        std::string message = "Failed to get " + pm + " data buffer address.\n";
        if (graphics)
            message += "Make sure that graphics drivers or VBIOS set to allocate the buffer for " + fw +
                       " Firmware log.\n";
        if (package)
            message += "Make sure that SBIOS allocates the buffer for " + fw +
                       " Firmware log. Also try Disabling Secure Boot from BIOS.\n";
        go = check(self().GetDataStartAddress(&address) && address != 0 && address != ~std::uint64_t{0}, 0x20,
                   message);
    }
    if (go)
        go = check(self().RequestDataTable(3), 0x400,
                   "Failed to get " + pm + " data sample. \nMake sure that " + pm + " logging is enabled and " + fw +
                       " FW is running.\n");
    finish();
    // Any failed check fails the diagnostics, with or without stop.
    return found == 0;
}

} // namespace hvx::controls
