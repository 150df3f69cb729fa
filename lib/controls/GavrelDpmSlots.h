// The power-state (Gavrel) control operations the flat DPM entry points call, and how they find them.
#pragma once

#include <cstdint>

// Operations by power-state clock index. Every operation a control does not replace answers "no" and
// changes nothing.
class CGavrelDpmSlots {
public:
    virtual ~CGavrelDpmSlots() = default;

    // Whether DPM can be switched at all; base: true.
    virtual bool IsDPMControlAvailable() { return true; }
    virtual bool IsDPMSupported(std::uint32_t) { return false; }
    virtual bool IsDPMEnabled(std::uint32_t) { return false; }
    virtual bool EnableDPM(std::uint32_t, bool) { return false; }
    virtual std::uint32_t GetCurrentDPMState(std::uint32_t) { return 0; }
    virtual std::uint32_t GetDPMLevelCount(std::uint32_t) { return 0; }
    virtual std::uint8_t GetDPMStateByte(std::uint32_t) { return 0; }
    // Status bytes: 0 yes, else no. IsDPMOff: 0 when DPM runs; IsDPMUnforced: 0 when a level is forced.
    virtual std::uint8_t IsDPMOff(std::uint32_t) { return 1; }
    virtual std::uint8_t IsDPMUnforced(std::uint32_t) { return 1; }
    virtual bool GetDPMActivity(std::uint32_t, std::uint32_t*) { return false; }
    // The information text of one level within length bytes.
    virtual bool GetDPMStateInfoText(std::uint32_t, std::uint32_t, char*, std::uint32_t) { return false; }
    // Whether the control answers level information without the power-state table.
    virtual bool HasTableFreeInfo() { return false; }
    virtual bool IsDpmStateActive(std::uint32_t, std::uint32_t) { return false; }
    virtual bool SetDPMStateEnable(std::uint32_t, std::uint32_t, bool) { return false; }
    // Brings a component's DPM voltage in line after a VID change of the memory rails.
    virtual bool UpdateDPMVoltage(std::uint32_t) { return false; }

    // Forcing and the firmware's level sweep, with the control's status bytes: 0 done, 1 failed, 2 not
    // supported for this component.
    virtual std::uint8_t ForceDPMState(std::uint32_t, std::uint32_t) { return 2; }
    virtual std::uint8_t UnForceDPMState(std::uint32_t) { return 2; }
    virtual std::uint8_t DpmSweepPrepare(std::uint32_t, std::uint32_t, std::uint32_t) { return 2; }
    virtual std::uint8_t DpmSweepEnable(std::uint32_t) { return 2; }
    virtual std::uint8_t DpmSweepDisable(std::uint32_t) { return 2; }

    // The voltage of a level from the fuses: the table's clock (10 kHz) and voltage (mV) of the level, and
    // the hardware-id control's EVV voltage (V) for a clock in MHz and a voltage in V.
    virtual bool GetVoltageClockDependency(std::uint32_t, std::uint32_t&, std::uint32_t&) { return false; }
    virtual bool GetEVVVoltage(std::uint32_t, float, float&) { return false; }
};

// A device whose power-state control offers the operations hands them out through this interface; the
// flat interface asks a graphics device for it.
class CGavrelDpmSource {
public:
    virtual ~CGavrelDpmSource() = default;
    virtual CGavrelDpmSlots* GetGavrelDpm() = 0;
};
