// The DPM control of the Tarsa2x GPUs: levels from the firmware's power table, current level, force and
// release, DPM features, the automatic sweep, video-codec power-up, the driver's power mode, the status
// report and level texts, the engine busy query and the engine-clock offset.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/GavrelControl.h"

class CDevice;
class CTarsa21GraphicsDevice;
class CTarsa21SMCControl;
class CTarsa21PowerDriver;

class CTarsa21GavrelControl : public CGavrelControl {
public:
    // Size of the firmware's power table (table 0) and offsets in it.
    static constexpr std::uint32_t TABLE_SIZE = 1668;
    static constexpr std::uint32_t FEATURES_OFFSET = 4;
    static constexpr std::uint32_t GFX_LIST_OFFSET = 524;

    // Test-mailbox messages.
    static constexpr std::uint32_t MSG_ForceDpm = 0x0B;
    static constexpr std::uint32_t MSG_UnforceDpm = 0x0C;
    static constexpr std::uint32_t MSG_EnableAutoDpm = 0x0D;
    static constexpr std::uint32_t MSG_DisableAutoDpm = 0x0E;
    static constexpr std::uint32_t MSG_ForceLinkDpmByIndex = 0x11;
    static constexpr std::uint32_t MSG_UnforceLinkDpmByIndex = 0x12;
    static constexpr std::uint32_t MSG_GetDpmClockFreq = 0x23;
    static constexpr std::uint32_t MSG_EnableSmuFeaturesLow = 0x2A;
    static constexpr std::uint32_t MSG_DisableSmuFeaturesLow = 0x2C;
    static constexpr std::uint32_t MSG_GetRunningSmuFeaturesLow = 0x2E;
    // Driver-mailbox message that powers up a video-codec instance.
    static constexpr std::uint32_t MSG_PowerUpJir = 0x2A;

    // Scratch-register bits: features 12 and 18 switched off while forcing GFX; MCLK and SOC releases.
    static constexpr std::uint32_t SCRATCH_ULV_DISABLED = 0x10000000;
    static constexpr std::uint32_t SCRATCH_MCLK = 0x4000000;
    static constexpr std::uint32_t SCRATCH_SOC = 0x400000;
    static constexpr std::uint32_t ULV_FEATURES = 0x41000;

    // Never throws for a missing or foreign device: it logs and stays usable.
    explicit CTarsa21GavrelControl(CDevice* device);
    ~CTarsa21GavrelControl() override;

    std::string GetClassName() override { return "CTarsa21GavrelControl"; }
    bool GetPPMode(std::uint32_t& mode) override;
    std::uint8_t SetPPMode(std::uint32_t mode) override;
    bool QueryGavrelMode(char* buffer, std::uint32_t length, std::uint32_t mode, std::uint32_t kind) override;
    bool QueryDPMStatus(char* buffer, std::uint32_t* length, bool restricted) override;
    std::uint8_t ForceDPMState(std::uint32_t component, std::uint32_t level) override;
    std::uint8_t UnForceDPMState(std::uint32_t component) override;
    std::uint8_t QueryDPMForced(std::uint32_t component) override;
    std::uint8_t QueryDPMEnabled(std::uint32_t component) override;
    std::uint8_t DpmSweepDisable(std::uint32_t component) override;
    std::uint8_t DpmSweepPrepare(std::uint32_t component, std::uint32_t value, std::uint32_t) override;
    bool GetEngineBusyPercent(std::uint32_t component, std::uint32_t& percent) override;
    bool IsDPMSupported(std::uint32_t component) override;
    // True when the component's bit is set both in the table's feature word and in the running features.
    bool IsDPMEnabled(std::uint32_t component) override;
    bool EnableDPM(std::uint32_t component, bool enable) override;
    std::uint32_t GetCurrentDPMState(std::uint32_t component) override;
    std::uint32_t GetNumDPMStates(std::uint32_t component) override;
    bool GetDPMStateInfo(std::uint32_t component, std::uint32_t level, char* buffer, std::uint32_t length) override;
    bool LoadPPLibMcUcode() override;
    bool IsDpmStateActive(std::uint32_t component, std::uint32_t level) override;
    bool IsGetVidOffsetSupported() override { return true; }
    bool IsSetVidOffsetSupported() override { return true; }
    std::uint32_t Reserved47() override { return 0; }
    bool IsSCLKOffsetSupported() override { return true; }
    bool IsSCLKOffsetPercentSupported() override { return true; }
    bool SetSCLKOffset(std::uint32_t offset, std::uint32_t level, bool allLevels, bool pllOnly) override;
    bool SetSCLKOffsetPercent(std::uint32_t level, bool allLevels, bool pllOnly, double percent) override;
    bool Reserved53(std::uint32_t) override { return false; }
    bool IsFeatureBit18Running() override;
    bool PrepareMCLKMargining() override;
    virtual bool IsDPMLevelClock(std::uint32_t component, std::uint32_t clock);
    virtual bool FindDPMLevelForClock(std::uint32_t component, std::uint32_t clock, std::uint32_t& level);

    // Copies the firmware's power table (as first read) into a TABLE_SIZE-byte buffer.
    bool GetPPTable(std::uint8_t* buffer);
    static bool GetFirmwareClockIndex(std::uint32_t component, std::uint8_t& index);
    bool GetDPMClock(std::uint32_t component, std::uint32_t level, std::uint32_t& clock);
    std::uint32_t GetCurrentDPMLevel(std::uint32_t component, const std::uint16_t* list, std::uint32_t count);
    bool GetRunningFeaturesLow(std::uint64_t& mask);
    bool EnableFeature(std::uint32_t mask);
    bool DisableFeature(std::uint32_t mask);
    // clock in units of 10 kHz.
    std::uint8_t ForceDPMStateToClock(std::uint32_t component, std::uint32_t clock);
    void SetDPMStateForced(std::uint32_t component, bool forced) { m_ForcedStates[component] = forced; }
    bool PowerUpJIR(std::uint32_t instance);
    static std::uint32_t FindNearestLevel(const std::uint16_t* list, std::uint32_t count, std::uint32_t clock);
    bool UnForceAllDPMStates();
    bool TriggerSCLKDPMSwitching();

    // List capacities of the table (level counts beyond them are clipped).
    static std::uint32_t ListCapacity(std::uint32_t ppclk);

private:
    struct LevelList {
        std::uint32_t offset = 0;
        std::uint32_t count = 0;
    };
    bool smcActive();
    CTarsa21SMCControl* smc();
    // One test-mailbox message with an optional argument and answer; false on any failure.
    bool send(std::uint32_t message, const std::uint32_t* argument, std::uint32_t* answer = nullptr);
    // The level count of a firmware clock index in the held table, clipped to its list's capacity.
    std::uint32_t levelCount(std::uint32_t ppclk) const;
    std::uint16_t entry(std::uint32_t offset, std::uint32_t level) const;
    std::uint32_t featureWord() const;
    // Sub-components a component stands for, and whether it is a known force target.
    static std::vector<std::uint32_t> subComponents(std::uint32_t component);
    void log(const std::string& text);
    void logError(const std::string& text);
    std::uint32_t scratchIndex() const;
    bool offsetLevels(const char* operation, std::uint32_t level, bool allLevels,
                      const std::function<bool(std::uint32_t level, std::uint32_t original, std::int64_t& target)>& compute);

    CTarsa21GraphicsDevice* m_pTarsaDevice = nullptr;
    std::map<std::uint32_t, bool> m_ForcedStates;
    CTarsa21PowerDriver* m_pDriver = nullptr;
    std::unique_ptr<std::uint8_t[]> m_pTable;
    // GFX levels 0-7 as first read: the base of every engine-clock offset.
    std::array<std::uint16_t, 8> m_OriginalGfx{};
    // Features this control switched off while forcing GFX (restored when GFX is released).
    std::uint32_t m_nUlvDisabledMask = 0;
    // The driver's power mode as worked out from the firmware; 255 while unknown. Kept per control.
    std::uint32_t m_nPPModeCache = 255;
};
