// The firmware mailbox control of the Tarsa2x GPUs: test and driver mailboxes with send checks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "controls/SmcControl.h"

class CSmuC2PMesg;
class CTarsa21GraphicsDevice;

class CTarsa21SMCControl : public CGpuSmcControl {
public:
    // SMN registers the control reads.
    static constexpr std::uint32_t SMN_MP1_FIRMWARE_FLAGS = 0x03B10024;
    static constexpr std::uint32_t SMN_MP1_PUB_SCRATCH0 = 0x03B10060;

    // The device is not owned and must outlive the control. Sends nothing.
    explicit CTarsa21SMCControl(CTarsa21GraphicsDevice* device);
    ~CTarsa21SMCControl() override;
    CTarsa21SMCControl(const CTarsa21SMCControl&) = delete;
    CTarsa21SMCControl& operator=(const CTarsa21SMCControl&) = delete;

    using CGpuSmcControl::send_cmd_return_value;
    // Test mailbox; a null argument writes none, a null result reads none. The family's own slot.
    virtual bool send_cmd_return_value(std::uint32_t message, std::uint32_t* argument, std::uint32_t* result,
                                       std::uint32_t* status);
    // Driver mailbox.
    bool send_ppcmd_return_value(std::uint32_t message, std::uint32_t inputCount, const std::uint32_t* inputs,
                                 std::uint32_t outputCount, std::uint32_t* outputs, std::uint32_t* status) override;
    bool is_smc_active() override;
    bool can_cmd_be_sent(std::uint32_t message) override;
    // Test message 0x2: major in bits 31..16 of the answer, minor in bits 15..0.
    bool GetSmuVersion(std::uint32_t& major, std::uint32_t& minor) override;
    std::uint32_t GetSmcGeneration() override { return 0x900; }
    bool WaitForTestMailbox() override;

    bool IsSmcInactive() override { return !is_smc_active(); }
    bool IsSmcStatusBit0Set() override;
    bool send_test_cmd(std::uint32_t message) override;
    bool send_test_cmd_status(std::uint32_t message, std::uint32_t* status) override;
    bool send_test_cmd_return_value(std::uint32_t message, std::uint32_t* argument, std::uint32_t* result) override;
    bool QuerySmcStateA() override { return false; }
    bool QuerySmcStateB() override { return true; }
    bool QuerySmcStateC() override { return false; }
    bool QuerySmcValueA(std::uint32_t& value) override
    {
        value = 0;
        return false;
    }
    bool QuerySmcValueB(std::uint32_t& value) override
    {
        value = 0;
        return false;
    }
    std::uint32_t QuerySmcStateD() override { return 0; }
    bool SaveAndDisableCAC() override { return true; }
    bool RestoreCAC() override { return true; }
    bool SaveAndDisableOstric() override { return true; }
    bool RestoreOstric() override { return true; }
    bool SetPptLimit(std::uint32_t value) override;
    bool SetTdcLimit(std::uint32_t value) override;
    bool SetTemperatureLimit(std::uint32_t value) override;
    // The limits as the firmware's power-management table holds them (a float, truncated).
    bool GetPptLimit(std::uint32_t& value) override;
    bool GetTdcLimit(std::uint32_t& value) override;
    bool GetTemperatureLimit(std::uint32_t& value) override;
    bool ObtainI2CBusControl() override { return true; }
    bool ReleaseI2CBusControl() override { return true; }
    // Leaves its outputs alone.
    bool GetSmcStatusText(std::uint32_t, std::uint32_t, char*, std::uint32_t, std::uint32_t&, std::uint32_t&) override
    {
        return false;
    }
    bool SpareSmcQueryA() override { return false; }
    bool SpareSmcQueryB() override { return true; }
    bool SpareSmcQueryC() override { return false; }
    // The raw 32-bit content of a named variable of the firmware's power-management table.
    bool GetSmuPMData(const std::string& name, std::uint32_t& value);

    // The firmware's own index of a table identifier; index is preset to 12, false for an identifier
    // without one.
    static bool MapTableId(std::uint32_t table, std::uint32_t& index);
    // Finds the tools area's frame-buffer offset through test messages 0x7/0x8 and the memory-controller
    // control; false when a message fails, the address is 0 or all ones, or the conversion fails.
    bool GetTableOffsetInFB() override;
    // Bytes offset..offset+length of a table, from the host copy when its last transfer is at most
    // maximumAge ms old, else from the firmware through the tools area. False (nothing written) on a bad
    // identifier, a range past the table, a failed message or a failed frame-buffer read.
    bool CopyTableBytesFromSMC(std::uint32_t table, std::uint32_t offset, std::uint32_t length,
                               std::uint8_t* destination, std::uint32_t flags, std::uint32_t maximumAge) override;
    // Puts the bytes into the host copy and sends the whole table to the firmware. Table 6 is answered in
    // place: up to readBackLength bytes (at most length and the table size) come back into source.
    bool CopyTableBytesToSMC(std::uint32_t table, std::uint32_t offset, std::uint32_t length,
                             const std::uint8_t* source, std::uint32_t readBackLength) override;
    // Moves one whole firmware table between the firmware and buffer through the tools area, holding the
    // tools-area lock across the message and the frame-buffer copy. fromFirmware: message 0x9, then size
    // bytes read into buffer (left unchanged on failure); else size bytes written, then message 0xA, then
    // readBack bytes (at most size) read back into buffer. Finds the area first when it is not known.
    bool TransferFirmwareTable(bool fromFirmware, std::uint32_t firmwareIndex, std::uint8_t* buffer,
                               std::uint32_t size, std::uint32_t readBack = 0);
    std::uint64_t GetToolsAreaOffset() const { return m_nTableOffsetInFB; }

    // Firmware tables copied through frame-buffer memory: eight slots.
    static constexpr std::size_t TABLE_COUNT = 8;
    std::uint32_t GetTableSize(std::size_t table) const { return table < TABLE_COUNT ? m_TableSizes[table] : 0; }

    // Tests only; kept for the fixtures that call it.
    static void ResetForTests();
    // Set once the driver's power management was seen running on this device (per device, never shared).
    void SetDriverPMConfirmed(bool confirmed) { m_bDriverPMConfirmed = confirmed; }
    bool IsDriverPMConfirmed() const { return m_bDriverPMConfirmed; }

private:
    bool checkTable(const char* operation, std::uint32_t table, std::uint32_t offset, std::uint32_t length,
                    std::uint32_t& index);
    std::uint64_t nowMicroseconds() const;
    bool sendChecked(CSmuC2PMesg& mailbox, std::uint32_t message, std::uint32_t inputCount, const std::uint32_t* inputs,
                     std::uint32_t outputCount, std::uint32_t* outputs, std::uint32_t* status);

    CTarsa21GraphicsDevice* m_pDevice;
    std::uint32_t m_nI2CRequestCount = 0;
    std::uint32_t m_nI2CMaxDuration = 0;
    std::uint32_t m_nI2CMinDuration = 0xFFFFFFFFu;
    std::uint64_t m_nI2CTotalDuration = 0;
    std::uint32_t m_nI2CFailureCount = 0;
    // Host copy, time of the last transfer (microseconds since the epoch) and size in bytes of each table,
    // and the byte offset of the firmware's tools area in the frame buffer (0 while unknown).
    std::array<std::unique_ptr<std::uint8_t[]>, TABLE_COUNT> m_TableBuffers;
    std::array<std::uint64_t, TABLE_COUNT> m_TableTransferTimes{};
    // Variables of the power-management table read so far: index and last raw value, by name.
    struct PMValue {
        std::int32_t index = -1;
        std::uint32_t value = 0;
    };
    std::map<std::string, PMValue> m_PMValueCache;
    std::array<std::uint32_t, TABLE_COUNT> m_TableSizes{0x684, 0x60, 0, 0, 0, 0, 0x74, 0};
    std::uint64_t m_nTableOffsetInFB = 0;
    std::atomic<bool> m_bDriverPMConfirmed{false};
    std::unique_ptr<CSmuC2PMesg> m_pTestMailbox;
    std::unique_ptr<CSmuC2PMesg> m_pDriverMailbox;
};
