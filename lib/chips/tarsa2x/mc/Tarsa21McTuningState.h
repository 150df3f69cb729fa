// What the Tarsa21 memory controller's tuning parameters keep between calls: the captured defaults of
// the GPU and DRAM Vref lanes and of the strobe settings, each in storage of its own.
#pragma once

#include <cstdint>

struct Tarsa21McTuningState {
    // Captured-defaults flags (m_nSavedSettingsFlags). Each strobe setting has its own bit, so a capture
    // of one never stands in for another's.
    static constexpr std::uint32_t kGpuVref = 1u << 0;
    static constexpr std::uint32_t kDramVref = 1u << 1;
    static constexpr std::uint32_t kRxPhases = 1u << 2;
    static constexpr std::uint32_t kTxPhases = 1u << 3;
    static constexpr std::uint32_t kStrengthStrobes = 1u << 8; // any of the three PHY strength strobes
    static constexpr std::uint32_t kGpuVrefStrobe = 1u << 9;
    static constexpr std::uint32_t kDramVrefStrobe = 1u << 10;
    static constexpr std::uint32_t kPTermStrobe = 1u << 11;
    static constexpr std::uint32_t kDphyDrvStrobe = 1u << 12;
    static constexpr std::uint32_t kAphyDrvStrobe = 1u << 13;

    // GPU receiver Vref codes [UMC][channel][byte][lane]; lane 8 the DBI lane, lane 9 the EDC lane.
    std::int32_t gpuVref[8][2][2][10] = {};
    // DRAM Vref training granularity: 0 per pin, 1 per byte, 2 per channel, 3 per UMC (the last UMC read).
    std::int32_t dramVrefGranularity = 0;
    std::int32_t dramVrefPin[8][2][18] = {};
    std::int32_t dramVrefByte[8][2][2] = {};
    std::int32_t dramVrefChannel[8][2] = {};
    std::int32_t dramVrefUmc[8] = {};
    // Strobe settings [UMC][channel] or [UMC].
    std::int32_t gpuVrefStrobe[8][2] = {};
    std::int32_t dramVrefStrobe[8][2] = {};
    std::int32_t ptermStrobe[8] = {};
    std::int32_t dphyDrvStrobe[8] = {};
    std::int32_t aphyDrvStrobe[8][2] = {};

    // Trained Rx and Tx phases (binary), captured once from the phase registers or the SRAM words.
    std::int32_t rxPhase[8][2][2][10] = {};
    std::int32_t txPhase[8][2][2][9] = {};
    // The lane masks the per-lane setters restore: the latest mask a non-restore call gave.
    std::uint32_t rxLaneMask = 0xFFFFFFFFu, txLaneMask = 0xFFFFFFFFu;
    // UMC register 0x15240 as the last PPT store found it.
    std::uint32_t pptSavedReg = 0;
    bool pptStored = false;

    // The last GPU-Vref and DRAM-Vref BIST offsets this control applied.
    std::int32_t gpuVrefBistOffset = 0, dramVrefBistOffset = 0;
    // Saved TXCLK delays [kind 0..14][UMC][channel] and UMCCONFIG_41 per UMC, with what was saved.
    std::uint8_t txClkDelay[15][8][2] = {};
    bool txClkSaved[15] = {};
    std::uint32_t config41[8] = {};
    bool config41Saved = false;
};
