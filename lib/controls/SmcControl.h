// The firmware (SMC) mailbox control bases: the root shared by GPU and CPU controls, the GPU interface
// with its byte copies to and from firmware memory, and the CPU base.
#pragma once

#include <cstdint>
#include <string>

class CDevice;
class CGraphicsDevice;
class CCPUDevice;

// Send status codes beyond the mailbox's own (1 done ... 5 not ready, 10 lock, 11 prerequisite).
constexpr std::uint32_t SMC_STATUS_PRESET_SEND = 6;
constexpr std::uint32_t SMC_STATUS_NOT_ACTIVE = 7;
constexpr std::uint32_t SMC_STATUS_PRESET_WRAPPER = 8;
constexpr std::uint32_t SMC_STATUS_NOT_ALLOWED = 9;

// The root of every mailbox control. A control never owns its device.
class CSmcControl {
public:
    explicit CSmcControl(CDevice* device = nullptr) : m_pOwnerDevice(device) {}
    virtual ~CSmcControl() = default;
    CSmcControl(const CSmcControl&) = delete;
    CSmcControl& operator=(const CSmcControl&) = delete;

    // One message with counted arguments and results.
    virtual bool send_cmd_return_value(std::uint32_t message, std::uint32_t argumentCount, std::uint32_t* arguments,
                                       std::uint32_t resultCount, std::uint32_t* results, std::uint32_t* status) = 0;
    virtual std::uint32_t ReservedMailboxSlot() { return 0; }
    // Driver mailbox with counted inputs and outputs; base: false, status untouched.
    virtual bool send_ppcmd_return_value(std::uint32_t message, std::uint32_t inputCount, const std::uint32_t* inputs,
                                         std::uint32_t outputCount, std::uint32_t* outputs, std::uint32_t* status);
    // The BIOS, NPU and MP2 mailboxes of the families that have them; base: false, status untouched.
    virtual bool send_bioscmd_return_value(std::uint32_t message, std::uint32_t inputCount, const std::uint32_t* inputs,
                                           std::uint32_t outputCount, std::uint32_t* outputs, std::uint32_t* status);
    virtual bool send_npucmd_return_value(std::uint32_t message, std::uint32_t inputCount, const std::uint32_t* inputs,
                                          std::uint32_t outputCount, std::uint32_t* outputs, std::uint32_t* status);
    virtual bool send_mp2cmd_return_value(std::uint32_t message, std::uint32_t inputCount, const std::uint32_t* inputs,
                                          std::uint32_t outputCount, std::uint32_t* outputs, std::uint32_t* status);
    // Waits until the test mailbox takes a message; base: true.
    virtual bool WaitForTestMailbox() { return true; }
    // Base: both 0, false.
    virtual bool GetSmuVersion(std::uint32_t& major, std::uint32_t& minor);
    // Mailbox capability word; base 1.
    virtual std::uint32_t GetCapabilityFlags() { return 1; }

    // Other names callers use for the same operations.
    bool wait_until_can_send_cmd() { return WaitForTestMailbox(); }
    bool wait_until_ready_for_next_cmd() { return WaitForTestMailbox(); }
    bool GetUcodeVersion(std::uint32_t& major, std::uint32_t& minor) { return GetSmuVersion(major, minor); }
    bool get_smc_fw_version(std::uint32_t& major, std::uint32_t& minor) { return GetSmuVersion(major, minor); }
    std::uint32_t GetMailboxMask() { return GetCapabilityFlags(); }

    CDevice* GetOwnerDevice() const { return m_pOwnerDevice; }

protected:
    CDevice* m_pOwnerDevice;
};

// The interface of the GPU families' mailbox controls.
class CGpuSmcControl : public CSmcControl {
public:
    explicit CGpuSmcControl(CGraphicsDevice* device);
    ~CGpuSmcControl() override;

    // Status 8 always; the test-mailbox send with the argument and result pointers the counts allow.
    bool send_cmd_return_value(std::uint32_t message, std::uint32_t argumentCount, std::uint32_t* arguments,
                               std::uint32_t resultCount, std::uint32_t* results, std::uint32_t* status) override;

    virtual bool send_test_cmd(std::uint32_t message) = 0;
    virtual bool send_test_cmd_return_value(std::uint32_t message, std::uint32_t* argument, std::uint32_t* result);
    // Presets the status to 8 and sends the message with send_test_cmd.
    virtual bool send_test_cmd_status(std::uint32_t message, std::uint32_t* status);
    virtual bool can_cmd_be_sent(std::uint32_t message);
    virtual bool IsSmcStatusBit0Set() = 0;
    virtual bool QuerySmcStateA() = 0;
    virtual bool is_smc_active() = 0;
    virtual bool IsSmcInactive() = 0;
    virtual bool QuerySmcStateB() = 0;
    virtual bool QuerySmcStateC() = 0;
    // Message 0x109 (on) or 0x135 (off); false below firmware generation 0x700.
    virtual bool SendFeatureToggle(bool on);
    virtual std::uint32_t SetMclkSwitchInVblank(std::uint32_t value);
    virtual std::uint32_t GetMclkSwitchInVblank(std::uint32_t* value);
    virtual std::uint32_t SpareSmcOperationA();
    virtual std::uint32_t SpareSmcOperationB();
    virtual std::uint32_t SpareSmcOperationC();
    virtual bool QuerySmcValueA(std::uint32_t& value) = 0;
    virtual bool QuerySmcValueB(std::uint32_t& value) = 0;
    virtual std::uint32_t QuerySmcStateD() = 0;
    virtual std::uint32_t SpareSmcOperationD();
    virtual bool SaveAndDisableCAC() = 0;
    virtual bool RestoreCAC() = 0;
    virtual bool SaveAndDisableOstric() = 0;
    virtual bool RestoreOstric() = 0;
    // Base: 0, false.
    virtual bool GetCACVDDCPowerConsumption(std::uint32_t& value);
    virtual std::uint32_t SpareSmcOperationE();
    virtual std::uint32_t SpareSmcOperationF();
    // Firmware generation word (high byte generation, low byte second number).
    virtual std::uint32_t GetSmcGeneration() = 0;
    virtual std::uint32_t ProgramSwitchingDelay(std::uint32_t delay, std::uint32_t kind);
    virtual std::uint32_t ProgramSwitchingRange(std::uint32_t low, std::uint32_t high);
    virtual std::uint32_t IsPPMStatusAvailable();
    virtual std::uint32_t GetPPMStatus(std::uint32_t* value);
    virtual std::uint32_t IsDTEStatusAvailable();
    virtual std::uint32_t GetDTEStatus(std::uint32_t* value);
    virtual std::uint32_t SetOstricParameterA(std::uint32_t value);
    virtual std::uint32_t GetOstricParameterA(std::uint32_t* value);
    virtual std::uint32_t SetOstricParameterB(std::uint32_t value);
    virtual std::uint32_t GetOstricParameterB(std::uint32_t* value);
    virtual bool SetPptLimit(std::uint32_t value);
    virtual std::uint32_t SetOstricParameterC(std::uint32_t value);
    virtual bool SetTdcLimit(std::uint32_t value);
    virtual bool SetTemperatureLimit(std::uint32_t value);
    virtual bool GetPptLimit(std::uint32_t& value);
    virtual std::uint32_t GetOstricParameterC(std::uint32_t* value);
    virtual bool GetTdcLimit(std::uint32_t& value);
    virtual bool GetTemperatureLimit(std::uint32_t& value);
    virtual std::uint32_t GetDpmInfoItem1(std::uint32_t* value);
    virtual std::uint32_t GetDpmInfoItem2(std::uint32_t* value);
    virtual std::uint32_t GetDpmInfoItem3(std::uint32_t* value);
    virtual std::uint32_t GetDpmInfoItem4(std::uint32_t* value);
    virtual std::uint32_t GetDpmInfoItem5(std::uint32_t* value);
    virtual std::uint32_t GetDpmInfoItem6(std::uint32_t* value);
    virtual std::uint32_t SecureSRBMRead(std::uint32_t address, std::uint32_t* value);
    virtual std::uint32_t SecureSRBMWrite(std::uint32_t address, std::uint32_t value);
    virtual bool ObtainI2CBusControl();
    virtual bool ReleaseI2CBusControl();
    // Copies length bytes of firmware memory through the device's SMC space; false when the length is 0 or
    // above the capacity. Whole dwords are byte-reversed when IsSmcByteSwapNeeded says so.
    virtual bool CopyBytesFromSmc(std::uint32_t address, std::uint32_t length, std::uint8_t* destination,
                                  std::uint32_t capacity);
    // The write twin; a tail of 1 to 3 bytes is merged into the dword there, whose other bytes keep their values.
    virtual bool CopyBytesToSmc(const std::uint8_t* source, std::uint32_t length, std::uint32_t address,
                                std::uint32_t capacity);
    virtual bool CopyTableBytesFromSMC(std::uint32_t table, std::uint32_t offset, std::uint32_t length,
                                       std::uint8_t* destination, std::uint32_t flags, std::uint32_t maximumAge);
    virtual bool CopyTableBytesToSMC(std::uint32_t table, std::uint32_t offset, std::uint32_t length,
                                     const std::uint8_t* source, std::uint32_t readBackLength);
    virtual std::uint32_t TransferPPTable(const std::string& text);
    virtual bool IsSmcByteSwapNeeded() { return true; }
    virtual std::uint32_t SpareSmcOperationG();
    virtual std::uint32_t SpareSmcOperationH();
    virtual std::uint32_t IsGavrelFeatureSupported();
    // Base: 0, false.
    virtual bool GetSmcStatusValue(std::uint32_t& value);
    // Base: clears the first character of a given buffer, both outputs 0, false.
    virtual bool GetSmcStatusText(std::uint32_t first, std::uint32_t second, char* buffer, std::uint32_t length,
                                  std::uint32_t& outFirst, std::uint32_t& outSecond);
    virtual bool SpareSmcQueryA();
    virtual bool SpareSmcQueryB();
    virtual bool SpareSmcQueryC();
    virtual bool GetTableOffsetInFB() { return true; }
    // Copies the file to the firmware's table buffer and sends the table message with the value; the base
    // has no table.
    virtual bool Smc_Table_Send(const std::string& fileName, std::uint32_t value);
    // No family offers AVFS items.
    virtual std::uint32_t GetAVFSItemCount() { return 0; }
    virtual bool GetAVFSItemInfo(std::uint32_t, std::uint32_t*, std::uint32_t*) { return false; }

    // Other names callers use for the same operations.
    bool send_cmd(std::uint32_t message) { return send_test_cmd(message); }
    bool send_cmd(std::uint32_t message, std::uint32_t* argument, std::uint32_t* result)
    {
        return send_test_cmd_return_value(message, argument, result);
    }
    bool send_cmd(std::uint32_t message, std::uint32_t* status) { return send_test_cmd_status(message, status); }
    bool send_cmd_with_argument(std::uint32_t message, std::uint32_t* argument, std::uint32_t* result)
    {
        return send_test_cmd_return_value(message, argument, result);
    }
    bool send_cmd_with_status(std::uint32_t message, std::uint32_t* status)
    {
        return send_test_cmd_status(message, status);
    }
    bool IsCACSMCEnabled() { return IsSmcStatusBit0Set(); }
    bool is_smc_inactive() { return IsSmcInactive(); }
    bool SetVoltageControl(bool on) { return SendFeatureToggle(on); }
    std::uint32_t GetSMUGenerationNumber() { return GetSmcGeneration(); }
    std::uint32_t GetSmuGeneration() { return GetSmcGeneration(); }
    bool SaveAndDisablePowerLimit() { return SaveAndDisableOstric(); }
    bool RestorePowerLimit() { return RestoreOstric(); }
    bool ReadSMUMemory(std::uint32_t address, std::uint32_t length, std::uint8_t* destination, std::uint32_t capacity)
    {
        return CopyBytesFromSmc(address, length, destination, capacity);
    }
    bool GetSMCMemoryChunk(std::uint32_t address, std::uint32_t length, std::uint8_t* destination,
                           std::uint32_t capacity)
    {
        return CopyBytesFromSmc(address, length, destination, capacity);
    }
    bool WriteSMUMemory(const std::uint8_t* source, std::uint32_t length, std::uint32_t address, std::uint32_t capacity)
    {
        return CopyBytesToSmc(source, length, address, capacity);
    }
    bool SetSMCMemoryChunk(const std::uint8_t* source, std::uint32_t length, std::uint32_t address,
                           std::uint32_t capacity)
    {
        return CopyBytesToSmc(source, length, address, capacity);
    }

    CGraphicsDevice* GetGraphicsDevice() const { return m_pGraphicsDevice; }

private:
    CGraphicsDevice* m_pGraphicsDevice;
};

// The base of the CPU and SoC families' mailbox controls.
class CCpuSmcControl : public CSmcControl {
public:
    explicit CCpuSmcControl(CCPUDevice* device);
    ~CCpuSmcControl() override;

    // False without sending.
    bool send_cmd_return_value(std::uint32_t message, std::uint32_t argumentCount, std::uint32_t* arguments,
                               std::uint32_t resultCount, std::uint32_t* results, std::uint32_t* status) override;
    // False without sending.
    bool send_bioscmd_return_value(std::uint32_t message, std::uint32_t inputCount, const std::uint32_t* inputs,
                                   std::uint32_t outputCount, std::uint32_t* outputs, std::uint32_t* status) override;

    CCPUDevice* GetCPUDevice() const { return m_pCPUDevice; }

private:
    CCPUDevice* m_pCPUDevice;
};
