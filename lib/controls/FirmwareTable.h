// The device-bound part shared by the power-management and MP2 table interfaces: the parse state, the
// table buffers, the reads from the device and the non-virtual operations. Each interface class takes it
// as a private base of its own and supplies the firmware operations (Self::GetConfigStructure,
// Self::RequestDataTable, Self::GetFamilyName and the diagnostics' queries).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "access/DevicePorts.h"
#include "data/DataLayout.h"

class CDevice;
namespace hvx::platform {
class Mapping;
}

namespace hvx::controls {

using FirmwareTableTexts = hvx::data::InterfaceTexts;

template <class Self>
class FirmwareTable {
public:
    FirmwareTable(const hvx::data::LayoutTraits& traits, const FirmwareTableTexts& texts, CDevice* device,
                  hvx::access::GpuDevicePort* gpu, std::int32_t deviceKind, bool rawBuffering);
    ~FirmwareTable();
    FirmwareTable(const FirmwareTable&) = delete;
    FirmwareTable& operator=(const FirmwareTable&) = delete;

    bool ResetConfiguration(bool generate, bool force);
    bool ParseConfigFile(const char* path, char* errorBuffer);
    static void TrimTrailingBlanks(char* line) { hvx::data::TrimTrailingBlanks(line); }
    static std::string TrimSpaces(const std::string& text) { return hvx::data::TrimSpaces(text); }
    static std::string MakeEnumName(const VariableDescriptor& descriptor)
    {
        return hvx::data::MakeEnumName(descriptor);
    }

    std::int32_t GetVariableCount() const { return m_model.Count(); }
    std::int32_t GetMaxParamSize() const { return m_model.maxParamSize; }
    std::int32_t GetTotalDataSize() const { return m_model.totalSize; }
    bool IsValidIndex(std::int32_t index) const { return m_model.IsValidIndex(index); }
    std::int32_t GetVariableIndex(const char* name, std::int32_t flags = 0) const
    {
        return m_model.GetVariableIndex(name, flags);
    }
    std::int32_t MapIdToIndex(std::int32_t id) const { return m_model.MapIdToIndex(id); }
    bool GetVariableName(std::int32_t index, char* destination) const
    {
        return m_model.GetVariableName(index, destination);
    }
    std::int32_t GetVariableOffsetBytes(std::int32_t index) const { return m_model.GetVariableOffsetBytes(index); }
    std::int32_t GetVariableSize(std::int32_t index) const { return m_model.GetVariableSize(index); }
    bool GetParamConfigByIndex(std::int32_t index, VariableDescriptor* destination) const
    {
        return m_model.GetParamConfigByIndex(index, destination);
    }
    bool GetParamConfigByVarName(const char* name, VariableDescriptor* destination) const
    {
        return m_model.GetParamConfigByVarName(name, destination);
    }
    bool GetAllParamsConfig(VariableDescriptor* destination) const { return m_model.GetAllParamsConfig(destination); }

    bool GetAllGroupNames(char (*names)[64], std::int32_t* count, bool externalOnly) const
    {
        return m_model.GetAllGroupNames(names, count, externalOnly);
    }
    bool GetSelection(char (*names)[64], std::int32_t* count) const { return m_model.GetSelection(names, count); }
    bool SelectAllGroups(std::string* message, bool externalOnly)
    {
        return m_model.SelectAllGroups(message, externalOnly);
    }
    bool SetSelection(const char (*names)[64], std::int32_t count, std::string* message, bool externalOnly)
    {
        return m_model.SetSelection(names, count, message, externalOnly);
    }
    bool GetVariablesInfo(std::string* out, const char* prefix, const char* filter, bool externalOnly) const
    {
        return m_model.GetVariablesInfo(out, prefix, filter, externalOnly);
    }

    // The value of a variable as text, at most capacity - 1 (and 255) characters.
    bool GetVariableValueString(std::int32_t index, char* destination,
                                std::size_t capacity = hvx::data::kValueTextCapacity);
    bool GetSample(std::string* out, bool externalOnly);
    bool GetHeader(std::string* out, const char* prefix, bool externalOnly) const;
    bool GetRawSample(void* destination, bool externalTool);
    static void FormatVersion3(char* out, std::uint32_t length, std::uint32_t version)
    {
        hvx::data::FormatVersion3(out, length, version);
    }
    static void FormatVersion4(char* out, std::uint32_t length, std::uint32_t version)
    {
        hvx::data::FormatVersion4(out, length, version);
    }
    static void FormatVersionValue(std::uint32_t version, std::int32_t precision, char* out)
    {
        hvx::data::FormatVersionValue(version, precision, out);
    }

    bool IsConfigured() const { return m_bConfigured; }
    bool AreTreesBuilt() const { return m_model.treesBuilt; }
    std::int32_t GetTableVersion() const { return m_nTableVersion; }
    const std::vector<hvx::data::TreeRecord>& GetTrees() const { return m_model.trees; }
    const std::vector<std::string>& GetTreeNames() const { return m_model.treeNames; }
    const std::vector<hvx::data::GroupRecord>& GetFlatGroups() const { return m_model.flatGroups; }
    std::uint64_t GetDataStartAddressValue() const { return m_nDataStartAddress; }
    CDevice* GetDevice() const { return m_pDevice; }

protected:
    // The chooser's result: a built-in text, its id map (count entries) and its version.
    void ChooseText(const char* const* text, const DataParameterPair* map, std::int32_t mapCount,
                    std::int32_t version);
    void ClearChosenText() { m_pChosenText = nullptr; }
    // Runs the version chooser over a layout list and its id map list.
    bool ChooseByVersion(const char* const* const* texts, const DataParameterPair* const* maps,
                         const std::int32_t* mapCounts, std::int32_t version, char* errorBuffer);
    // Hands the base a window on the table's physical range (a device without a frame buffer).
    void SetDataWindow(std::unique_ptr<hvx::platform::Mapping> window);
    // Copies bytes of the table at an offset from the data start address; false outside the table.
    bool ReadTable(std::int64_t offset, void* destination, std::uint32_t length, std::uint32_t unit);
    bool RunDiagnostics(const char* path, std::uint32_t* flags, std::string* text, bool stop);
    bool InitTrees();
    void ResetTrees();

    hvx::data::LayoutModel m_model;
    const FirmwareTableTexts* m_pTexts;
    const char* const* m_pChosenText = nullptr;
    std::int32_t m_nTableVersion = 0;
    bool m_bResetDone = true;
    bool m_bConfigured = false;
    bool m_bConfiguredFromExternal = false;
    bool m_bGenerateSource = false;
    bool m_bRawBuffering;
    char m_VersionText[16] = {};
    CDevice* m_pDevice;
    hvx::access::GpuDevicePort* m_pGpu;
    std::int32_t m_nDeviceKind;
    std::uint64_t m_nDataStartAddress = 0;
    std::vector<std::uint8_t> m_VariableBuffer;
    std::vector<std::uint8_t> m_RawSample;
    std::unique_ptr<hvx::platform::Mapping> m_pWindow;

private:
    Self& self() { return static_cast<Self&>(*this); }
};

} // namespace hvx::controls
