// The boot-time calibration (BTC) data control of the Tarsa2x GPUs: the firmware's PSM table copied through
// the tools area of the frame buffer and read as typed variables.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "controls/BTCControl.h"

class CTarsa21GraphicsDevice;
class CTarsa21SMCControl;

class CTarsa21BTCControl : public CBTCControl {
public:
    static constexpr std::uint32_t MSG_GET_TOOLS_DRAM_ADDR_HIGH = 0x07;
    static constexpr std::uint32_t MSG_GET_TOOLS_DRAM_ADDR_LOW = 0x08;
    static constexpr std::uint32_t MSG_START_PSM = 0x1D;
    static constexpr std::uint32_t MSG_RESET_PSM = 0x1E;
    static constexpr std::uint32_t PSM_TABLE = 2;

    explicit CTarsa21BTCControl(CTarsa21GraphicsDevice* device);
    ~CTarsa21BTCControl() override;

    bool BTCDataIsSupported() override;
    bool ManualPSMsControlIsSupported() override { return true; }
    bool ReadAllBTCData() override;
    bool ReadAllPSMs() override;
    bool ResetAllPSMs() override;
    // From the last copy of the PSM table (a fresh one when none is valid); at most 8 bytes.
    bool GetVariableValue(std::int32_t index, void* destination) override;
    // The text of the same value.
    bool GetVariableValueString(std::int32_t index, char* destination, std::size_t capacity) override;
    void GetASICName(char* destination) override;
    std::int32_t GetCUCount() override { return 1; }
    // Chooses the chip's layout text.
    void GetConfigStructure() override;
    // The frame-buffer offset of the PSM table (all ones when none is known).
    std::uint64_t GetTableAddress() override { return m_nDataStartAddress; }
    void SetTableAddress(std::uint64_t address) override { m_nDataStartAddress = address; }

    bool StartDataInterface(bool restart);
    bool QueryManualPSMsControl() { return ManualPSMsControlIsSupported(); }
    void SelectConfiguration() { GetConfigStructure(); }
    std::uint64_t GetDataOffset() { return GetTableAddress(); }
    bool IsDataValid() const { return m_bSnapshotTaken; }

private:
    bool Fail();
    // Copies the PSM table from the firmware into the snapshot through the tools area.
    bool TransferTable();

    CTarsa21GraphicsDevice* m_pT2xDevice;
    CTarsa21SMCControl* m_pT2xSmc = nullptr;
    std::vector<std::uint8_t> m_Snapshot;
    std::recursive_mutex m_SnapshotMutex;
};
