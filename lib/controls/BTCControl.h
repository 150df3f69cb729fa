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

protected:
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
