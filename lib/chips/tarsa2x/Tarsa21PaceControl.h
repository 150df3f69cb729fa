// The PACE data table of the Tarsa2x GPUs: 64 bytes the SMU firmware keeps, moved through the firmware's
// tools area in frame-buffer memory.
#pragma once

#include <cstdint>

#include "controls/PaceControl.h"

class CTarsa21GraphicsDevice;

class CTarsa21PaceControl : public CPaceControl {
public:
    static constexpr std::uint32_t PACE_TABLE_ID = 10;
    static constexpr std::uint32_t PACE_ENTRIES = 16;
    static constexpr std::uint32_t MSG_GET_ADDRESS_HIGH = 7;
    static constexpr std::uint32_t MSG_GET_ADDRESS_LOW = 8;
    static constexpr std::uint32_t MSG_TABLE_TO_MEMORY = 9;
    static constexpr std::uint32_t MSG_TABLE_FROM_MEMORY = 10;

    explicit CTarsa21PaceControl(CTarsa21GraphicsDevice* device);

    bool Initialize() override;
    bool IsInitialized() override { return m_bInitialized; }
    bool IsSupported() override { return true; }
    bool GetPaceDataSize(std::uint32_t* entries, std::uint32_t* bytes) override;
    // Asks the firmware for a fresh copy, then reads it; size must be the table size.
    bool GetPaceData(std::uint32_t size, std::uint8_t* buffer) override;
    // Writes the table, then hands it to the firmware; size must be the table size.
    bool SetPaceData(std::uint32_t size, const std::uint8_t* buffer) override;
    // The table's frame-buffer offset (all ones on failure); an address of 0 or all ones is refused.
    bool GetPaceStartAddress(std::uint64_t* offset) override;
    // Direction 0: firmware copies the table to memory; 1: from memory into the firmware.
    virtual bool TransferPaceData(std::uint32_t direction, std::uint8_t* buffer);

private:
    CTarsa21GraphicsDevice* m_pTarsaDevice;
    std::uint64_t m_nStartAddress = ~0ull;
    bool m_bInitialized = false;
    std::uint32_t m_nDataSize = 64;
    std::uint32_t m_nEntryCount = PACE_ENTRIES;
};
