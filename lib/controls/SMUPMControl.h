// The power-management table interface of a device's SMU firmware. The chip families derive their
// controls from it and supply the firmware side (table version, address, refresh and messages).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "controls/FirmwareTable.h"

class CSMUPMControl : private hvx::controls::FirmwareTable<CSMUPMControl> {
    friend class hvx::controls::FirmwareTable<CSMUPMControl>;
    using Table = hvx::controls::FirmwareTable<CSMUPMControl>;

public:
    // Interface variable ids of the id maps; the chip families' maps name them.
    enum PM_PARAMETER_ID : std::int32_t {};
    using PM_PARAMETER_PAIR = DataParameterPair;

    // device: a graphics device (read through its frame buffer) or a CPU package.
    template <class Device>
    CSMUPMControl(Device* device, bool rawBuffering)
        : CSMUPMControl(static_cast<CDevice*>(device), PortOf(device), KindOf(device), rawBuffering)
    {
    }
    CSMUPMControl(CDevice* device, hvx::access::GpuDevicePort* gpu, std::int32_t deviceKind, bool rawBuffering);

    // Virtual operations in slot order.
    virtual ~CSMUPMControl();
    // Runs the checks; false when any check failed (at the first with stop set).
    virtual bool PerformPMFWDiagnostics(const char* path, std::uint32_t* flags, std::string* text, bool stop);
    virtual bool PMDataIsSupported();
    virtual bool IsPMDataInterfaceStarted();
    virtual bool GetVariableValue(std::int32_t index, void* destination);
    virtual void GetFamilyName(char* destination);
    virtual bool GetSMCFirmwareVersion(std::uint32_t* version);
    virtual bool GetSMCFirmwareVersionString(char* destination, std::uint32_t length);
    virtual bool GetSMCPMStructureVersion(std::int32_t* version);
    virtual bool GetSMCPackageInfo(char* destination);
    virtual bool GetDataStartAddress(std::uint64_t* address);
    virtual bool StartPMDataInterface(std::uint32_t attempts);
    // kind 3: the power-management table.
    virtual bool RequestDataTable(std::uint32_t kind);
    virtual bool SendSMCMessage(std::uint32_t message, std::uint32_t argumentCount, const std::uint32_t* arguments,
                                std::uint32_t resultCount, std::uint32_t* results, std::uint32_t* response);
    virtual bool ConfigureForStart();
    virtual bool RestoreConfigForStop();
    // Kept for the slot layout; no role of its own.
    virtual bool ReservedOperation1();
    virtual bool GetPower(double* power);
    virtual bool AllowsExternalParameters();
    // Kept for the slot layout: clears the chosen text.
    virtual bool ReservedOperation2();
    // The version chooser.
    virtual bool GetConfigStructure(char* errorBuffer);

    using Table::FormatVersion3;
    using Table::FormatVersion4;
    using Table::FormatVersionValue;
    using Table::GetAllGroupNames;
    using Table::GetAllParamsConfig;
    using Table::GetDataStartAddressValue;
    using Table::GetDevice;
    using Table::GetFlatGroups;
    using Table::GetHeader;
    using Table::GetMaxParamSize;
    using Table::GetParamConfigByIndex;
    using Table::GetParamConfigByVarName;
    using Table::GetRawSample;
    using Table::GetSample;
    using Table::GetSelection;
    using Table::GetTableVersion;
    using Table::GetTotalDataSize;
    using Table::GetTreeNames;
    using Table::GetTrees;
    using Table::GetVariableCount;
    using Table::GetVariableIndex;
    using Table::GetVariableName;
    using Table::GetVariableOffsetBytes;
    using Table::GetVariablesInfo;
    using Table::GetVariableSize;
    using Table::GetVariableValueString;
    using Table::IsConfigured;
    using Table::IsValidIndex;
    using Table::MakeEnumName;
    using Table::MapIdToIndex;
    using Table::ParseConfigFile;
    using Table::ResetConfiguration;
    using Table::SelectAllGroups;
    using Table::SetSelection;
    using Table::TrimSpaces;
    using Table::TrimTrailingBlanks;
    using Table::AreTreesBuilt;
    bool InitPMTrees() { return InitTrees(); }
    void ResetPMTrees() { ResetTrees(); }
    // Names other callers use for the same operations.
    bool PerformDiagnostics(const char* path, std::uint32_t* flags, std::string* text, bool stop)
    {
        return PerformPMFWDiagnostics(path, flags, text, stop);
    }
    bool SelectGroups(const char (*names)[64], std::int32_t count, std::string* message, bool externalOnly)
    {
        return SetSelection(names, count, message, externalOnly);
    }
    bool BuildHeader(std::string* out, const char* prefix, bool externalOnly) const
    {
        return GetHeader(out, prefix, externalOnly);
    }
    bool Sample(std::string* out, bool externalOnly) { return GetSample(out, externalOnly); }
    std::int32_t GetDataOffset(std::int32_t index) const { return GetVariableOffsetBytes(index); }

protected:
    using Table::ChooseByVersion;
    using Table::ChooseText;
    using Table::ClearChosenText;
    using Table::ReadTable;
    using Table::SetDataWindow;
    using Table::m_bConfigured;
    using Table::m_bResetDone;
    using Table::m_nDataStartAddress;
    using Table::m_nTableVersion;
    using Table::m_pChosenText;
    using Table::m_pGpu;
    using Table::m_nDeviceKind;

    // The data start address that marks "not known yet".
    static constexpr std::uint64_t kUnknownAddress = ~std::uint64_t{0};

private:
    bool TableStructureVersion(std::int32_t* version) { return GetSMCPMStructureVersion(version); }
    bool StartTableInterface(std::uint32_t attempts) { return StartPMDataInterface(attempts); }

    template <class Device> static hvx::access::GpuDevicePort* PortOf(Device* device)
    {
        if constexpr (std::is_base_of_v<hvx::access::GpuDevicePort, Device>)
            return device;
        else
            return nullptr;
    }
    template <class Device> static std::int32_t KindOf(Device* device)
    {
        if constexpr (std::is_base_of_v<hvx::access::GpuDevicePort, Device>)
            return device ? device->GetDeviceKind() : 0;
        else if constexpr (std::is_base_of_v<hvx::access::CpuDevicePort, Device>)
            return device ? device->GetDeviceKind() : 0;
        else
            return 0;
    }
};
