// The register control of the Tarsa2x GPUs: SMN access and the cache of register access sequences.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "controls/RegControl.h"

class CTarsa21GraphicsDevice;

class CTarsa21RegControl : public CRegControl {
public:
    // Kinds of GetRegAccessSeq beyond the base's: memory controllers, channels, PHYs and SRAM.
    static constexpr std::uint32_t ACCESS_UMC = 5;
    static constexpr std::uint32_t ACCESS_UMCCH = 6;
    static constexpr std::uint32_t ACCESS_APBPHY = 7;
    static constexpr std::uint32_t ACCESS_APBPHY_ALT = 8;
    static constexpr std::uint32_t ACCESS_APBPHY_FAST = 9;
    static constexpr std::uint32_t ACCESS_UMCSRAM = 10;
    static constexpr std::uint32_t ACCESS_UMCSRAM_HIGH = 11;

    // The constructor arguments of a memory-controller kind on this chip (tests look at them).
    struct UmcConstants {
        std::uint32_t channelMask;
        std::uint32_t sramHighOffset;
    };
    static UmcConstants UmcConstantsFor(const CTarsa21GraphicsDevice& device);

    // The device is not owned and must outlive the control.
    explicit CTarsa21RegControl(CTarsa21GraphicsDevice* device);
    ~CTarsa21RegControl() override;
    CTarsa21RegControl(const CTarsa21RegControl&) = delete;
    CTarsa21RegControl& operator=(const CTarsa21RegControl&) = delete;

    std::uint32_t SMNRegRead32(std::uint32_t address, bool useLock) override;
    void SMNRegWrite32(std::uint32_t address, std::uint32_t value, bool useLock) override;
    // The sequence of a kind and sub-index (low 8 bits), made on the first request and shared from then on;
    // false with a null output for kinds 1, 3 and above 11 or a missing prerequisite (nothing cached).
    bool GetRegAccessSeq(std::uint32_t type, CRegAccessSeq*& sequence, std::uint8_t instance = 0) override;

private:
    CRegAccessSeq* make(std::uint32_t type, std::uint8_t instance);

    CTarsa21GraphicsDevice* m_pDevice;
    std::map<std::uint32_t, std::unique_ptr<CRegAccessSeq>> m_sequences;
};
