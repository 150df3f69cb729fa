// The boot-time calibration data interface base: the calibration table of the power-management firmware
// as typed, named variables. The chip families derive their controls and supply the chip (text, CU count,
// table address and the firmware's collection).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CGraphicsDevice;
class CGpuSmcControl;

// One calibration variable.
struct BTCVariableDescriptor {
    bool Selected;
    char TreeLabel[64];
    char GroupLabel[64];
    std::int32_t Index;
    char SubGroupLabel[64];
    char ParameterLabel[64];
    char CULabel[64];
    std::int32_t VariableNumber;
    std::int32_t Column;
    bool ReadOnce;
    bool External;
    std::int32_t Precision;
    char VariableName[64];
    std::int32_t Type;
    std::int32_t Size;
    std::int32_t Offset;
    char Description[256];
};

class CBTCControl {
public:
    // device: the owning device (not owned); smc: the SMC control the base reads SMU memory through.
    CBTCControl(CGraphicsDevice* device, CGpuSmcControl* smc);
    CBTCControl(const CBTCControl&) = delete;
    CBTCControl& operator=(const CBTCControl&) = delete;

    // Virtual operations in slot order.
    virtual ~CBTCControl();
    virtual bool BTCDataIsSupported();
    virtual bool ManualPSMsControlIsSupported();
    virtual bool ReadAllBTCData();
    virtual bool ReadAllPSMs();
    virtual bool ResetAllPSMs();
    // Base: reads the value from SMU memory at the table address plus its offset, bytes reversed.
    virtual bool GetVariableValue(std::int32_t index, void* destination);
    // The value as text into a buffer of capacity bytes.
    virtual bool GetVariableValueString(std::int32_t index, char* destination, std::size_t capacity);
    // Writes "Unknown" (8 bytes).
    virtual void GetASICName(char* destination);
    virtual std::int32_t GetCUCount();
    virtual void RequestDataSnapshot();
    virtual void GetConfigStructure();
    virtual std::uint64_t GetTableAddress();
    virtual void SetTableAddress(std::uint64_t address);

    // Always true: back to the state of a new control.
    bool ResetData();
    // Parses the chosen text over the chip's CUs, builds the hierarchy and allocates the value buffer.
    bool ParseConfiguration();
    bool InitBTCTrees();
    std::int32_t GetVariableIndex(const char* name) const;
    bool GetParamConfigByIndex(std::int32_t index, BTCVariableDescriptor* destination) const;
    bool GetVariableName(std::int32_t index, char* destination) const;
    std::int32_t GetVariableOffsetBytes(std::int32_t index) const;
    std::int32_t GetVariableSize(std::int32_t index) const;
    bool GetAllGroupNames(const char** names, std::int32_t* count) const;
    bool GetSelection(const char** names, std::int32_t* count) const;
    bool SelectAllGroups(std::string* error);
    bool SetSelection(const char (*names)[64], std::int32_t count, std::string* error);
    bool GetHeader(std::string* out, const char* prefix);
    bool GetSample(std::string* out);
    std::int32_t GetVariableCount() const { return static_cast<std::int32_t>(m_Descriptors.size()); }
    std::int32_t GetMaxParamSize() const { return m_nMaxParamSize; }
    std::int32_t GetTotalDataSize() const { return m_nTotalSize; }
    bool IsValidIndex(std::int32_t index) const { return index >= 0 && index < GetVariableCount(); }
    // Reverses a value's bytes by its type; false for an unknown type.
    static bool SwapBytes(std::int32_t type, std::uint8_t* bytes, std::int32_t size);
    // Names other callers use.
    std::int32_t GetNumberOfCUs() { return GetCUCount(); }
    void InvalidateData() { RequestDataSnapshot(); }

    void SetResetOption(std::uint8_t option) { m_nResetOption = option; }
    std::uint8_t GetResetOption() const { return m_nResetOption; }
    bool IsSnapshotTaken() const { return m_bSnapshotTaken; }
    bool IsStarted() const { return m_bStarted; }
    CGraphicsDevice* GetDevice() const { return m_pDevice; }

    // The hierarchy: groups, optional sub-groups, parameters with one value per CU column.
    struct Value {
        std::string cuLabel;
        std::string text;
        std::string description;
        std::int32_t variable;
        std::int32_t precision;
        std::int32_t column;
        bool flag;
    };
    struct Parameter {
        std::string name;
        std::vector<Value> values;
        std::vector<std::string> cuLabels;
        std::vector<std::string> texts;
    };
    struct ParameterList {
        std::string name;
        std::vector<Parameter> parameters;
        std::vector<std::string> names;
    };
    struct Group {
        std::string name;
        std::int32_t index = 0;
        bool selected = false;
        ParameterList own;
        std::vector<ParameterList> subGroups;
    };
    const std::vector<Group>& GetGroups() const { return m_Groups; }
    std::uint32_t GetWidestParameter() const { return m_nWidestParameter; }

protected:
    std::vector<Group> m_Groups;
    std::vector<std::string> m_GroupNames;
    std::uint32_t m_nWidestParameter = 0;
    CGraphicsDevice* m_pDevice;
    bool m_bStarted = false;
    std::uint64_t m_nDataStartAddress = ~std::uint64_t{0};
    std::vector<std::uint8_t> m_ValueBuffer;
    std::vector<std::uint8_t> m_SampleBuffer;
    std::int32_t m_nTotalSize = 0;
    std::uint8_t m_nResetOption = 0;
    bool m_bSnapshotTaken = false;
    CGpuSmcControl* m_pSmcControl;
    std::vector<BTCVariableDescriptor> m_Descriptors;
    const char* const* m_pConfigText = nullptr;
    std::int32_t m_nMaxParamSize = 0;
};
