// The platform management framework's data interface: one process-wide object over the system-wide PMF
// table. There is no PMF library on this platform, so initialisation, start, stop and refresh fail with
// their texts and every other operation works on the empty configuration.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "data/DataLayout.h"

class CDevice;

class CPMFDataControl {
public:
    // The PMF library interface: its first operation starts the collection, its second stops it.
    class PMFInterface {
    public:
        virtual std::int32_t Start(std::uint64_t* handle) = 0;
        virtual std::int32_t Stop(std::uint64_t* handle) = 0;
        virtual ~PMFInterface() = default;
    };
    static PMFInterface* m_CPMFIF;

    static CPMFDataControl& GetInstance();

    // Virtual operations in slot order.
    virtual bool ReservedOperation();
    virtual bool RequestDataTable(std::uint32_t kind);
    virtual bool AllowsExternalParameters();

    bool Initialize(const char* path, bool force);
    bool IsDeviceSupported(CDevice* device);
    bool GetPMFLibraryVersion(std::uint32_t* version);
    bool GetPMFTableVersion(std::uint32_t* version);
    bool GetConfigStructure(std::int32_t version, char* errorBuffer);
    bool ParseConfigFile(char* errorBuffer);
    bool StartPMFDataSampling();
    bool StopPMFDataSampling();
    bool GetDataStartAddress(std::uint64_t* address);
    std::int32_t GetVariableCount() const { return m_Layout.Count(); }
    std::int32_t GetMaxParamSize() const { return m_Layout.maxParamSize; }
    std::int32_t GetTotalDataSize() const { return m_Layout.totalSize; }
    bool IsValidIndex(std::int32_t index) const { return m_Layout.IsValidIndex(index); }
    std::int32_t GetVariableIndex(const char* name, std::int32_t flags = 0) const
    {
        return m_Layout.GetVariableIndex(name, flags);
    }
    bool GetVariableName(std::int32_t index, char* destination) const
    {
        return m_Layout.GetVariableName(index, destination);
    }
    std::int32_t GetVariableOffsetBytes(std::int32_t index) const { return m_Layout.GetVariableOffsetBytes(index); }
    std::int32_t GetVariableSize(std::int32_t index) const { return m_Layout.GetVariableSize(index); }
    bool GetParamConfigByIndex(std::int32_t index, VariableDescriptor* destination) const
    {
        return m_Layout.GetParamConfigByIndex(index, destination);
    }
    bool GetParamConfigByVarName(const char* name, VariableDescriptor* destination) const
    {
        return m_Layout.GetParamConfigByVarName(name, destination);
    }
    bool GetAllParamsConfig(VariableDescriptor* destination) const { return m_Layout.GetAllParamsConfig(destination); }
    bool GetAllGroupNames(char (*names)[64], std::int32_t* count) const
    {
        return m_Layout.GetAllGroupNames(names, count, false);
    }
    bool GetSelection(char (*names)[64], std::int32_t* count) const { return m_Layout.GetSelection(names, count); }
    bool SelectAllGroups(std::string* message) { return m_Layout.SelectAllGroups(message, false); }
    bool SetSelection(const char (*names)[64], std::int32_t count, std::string* message)
    {
        return m_Layout.SetSelection(names, count, message, false);
    }
    bool InitPMFTrees();
    void ResetPMFTrees() { m_Layout.ResetTrees(); }
    // Values need a table address the library reported; there is none here.
    bool GetVariableValue(std::int32_t index, void* destination);
    bool GetVariableValueString(std::int32_t index, char* destination,
                                std::size_t capacity = hvx::data::kValueTextCapacity);
    bool GetSample(std::string* out);
    bool GetHeader(std::string* out, const char* prefix) const;

    bool IsInitialized() const { return m_bInitialized; }
    const std::vector<hvx::data::GroupRecord>& GetFlatGroups() const { return m_Layout.flatGroups; }
    const char* GetExternalPath() const { return m_bExternalPath ? m_ExternalPath.c_str() : nullptr; }

private:
    CPMFDataControl();
    ~CPMFDataControl();

    const char* const* m_pChosenText = nullptr;
    std::int32_t m_nTableVersion = 0;
    bool m_bInitialized = false;
    bool m_bConfigured = false;
    std::uint64_t m_nDataStartAddress = 0;
    std::FILE* m_pExternalFile = nullptr;
    std::uint64_t m_nDataHandle = 0;
    hvx::data::LayoutModel m_Layout{hvx::data::kPMFTraits};
    std::string m_ExternalPath;
    bool m_bExternalPath = false;
};

// The built-in PMF layouts, one per table version, ended by null.
extern const char* const* const pmf_data_struct_list[];
