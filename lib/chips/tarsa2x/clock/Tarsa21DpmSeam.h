// What the Tarsa2x clock control needs of the family's Gavrel (DPM) control and table, as a narrow seam.
// Null for a device without the family's Gavrel control.
#pragma once

#include <cstdint>
#include <ostream>

class CTarsa21GraphicsDevice;

// DPM clock numbers: 0 GFX, 1 UCLK, 13 SOCCLK, 15 VCLK/DCLK, 18 DCEFCLK, 19 DISPCLK.
class ITarsa21Dpm {
public:
    virtual ~ITarsa21Dpm() = default;
    virtual bool IsDPMEnabled(std::uint32_t dpmClock) = 0;
    virtual std::uint32_t GetDPMLevelCount(std::uint32_t dpmClock) = 0;
    // Frequency in 10 kHz; the answers are 0 for done, non-zero for refused.
    virtual std::uint32_t ForceDPMStateToClock(std::uint32_t dpmClock, std::uint32_t frequency) = 0;
    virtual std::uint32_t UnForceDPMState(std::uint32_t dpmClock) = 0;
    // Modes of the Gavrel control: SetPPMode answers 0 for an accepted mode.
    virtual bool GetPPMode(std::uint32_t* mode) = 0;
    virtual std::uint32_t SetPPMode(std::uint32_t mode) = 0;
    virtual bool SetLinkSpeed(std::uint32_t generation) = 0;
    // The Gavrel table; false from each when the device has none.
    virtual bool HasTable() = 0;
    virtual bool GetPPModeFromName(const char* name, std::uint32_t* mode) = 0;
    virtual std::uint32_t GetBootMode() = 0;
    virtual bool SimplifyDependencies() = 0;
    virtual bool SetClockValue(std::uint32_t dpmClock, std::uint32_t level, std::uint32_t frequency) = 0;
    // False when the table gives no PCIe generation for the mode.
    virtual bool GetPCIEGen(std::uint32_t mode, std::uint32_t* generation) = 0;
    virtual bool SetPCIEGen(std::uint32_t mode, std::uint32_t generation) = 0;
    virtual void PrintTable(std::ostream& out) = 0;
};

// The device's DPM path, or null when the device has no Tarsa2x Gavrel control.
ITarsa21Dpm* GetTarsa21Dpm(CTarsa21GraphicsDevice* device);
