// The Gavrel (DPM) control base: the virtual operations every GPU family's DPM control offers, with
// their defaults, and the other names callers use for them.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "controls/GavrelDpmSlots.h"

class CDevice;

// Status results: 0 done (or yes), 1 failed (or no), 2 not supported for this component.
class CGavrelControl {
public:
    static constexpr std::uint8_t STATUS_OK = 0;
    static constexpr std::uint8_t STATUS_FAILED = 1;
    static constexpr std::uint8_t STATUS_NOT_SUPPORTED = 2;

    // device: not owned. Mode flags 1, dump file name "pptable.txt".
    explicit CGavrelControl(CDevice* device) : m_pDevice(device) {}
    CGavrelControl(const CGavrelControl&) = delete;
    CGavrelControl& operator=(const CGavrelControl&) = delete;

    virtual ~CGavrelControl() = default;
    // The prefix of the control's log lines.
    virtual std::string GetClassName() { return "CGavrelControl"; }
    virtual bool GetPPMode(std::uint32_t& mode) = 0;
    virtual std::uint8_t SetPPMode(std::uint32_t mode) = 0;
    virtual bool QueryGavrelMode(char* buffer, std::uint32_t length, std::uint32_t mode, std::uint32_t kind) = 0;
    virtual void Dump(std::ostream&) {}
    virtual bool QueryDPMStatus(char* buffer, std::uint32_t* length, bool restricted) = 0;
    virtual std::uint8_t ForceDPMState(std::uint32_t component, std::uint32_t level) = 0;
    virtual std::uint8_t UnForceDPMState(std::uint32_t component) = 0;
    // 0 while the component is forced by this control, else 1.
    virtual std::uint8_t QueryDPMForced(std::uint32_t component) = 0;
    // 0 while the component's DPM is enabled, else 1.
    virtual std::uint8_t QueryDPMEnabled(std::uint32_t component) = 0;
    virtual std::uint8_t DpmSweepEnable(std::uint32_t) { return STATUS_NOT_SUPPORTED; }
    virtual std::uint8_t DpmSweepDisable(std::uint32_t) { return STATUS_NOT_SUPPORTED; }
    virtual std::uint8_t DpmSweepPrepare(std::uint32_t, std::uint32_t, std::uint32_t) { return STATUS_NOT_SUPPORTED; }
    // Base: false, the percent untouched.
    virtual bool GetEngineBusyPercent(std::uint32_t, std::uint32_t&) { return false; }
    virtual bool IsDPMSupported(std::uint32_t component) = 0;
    virtual bool IsDPMEnabled(std::uint32_t component) = 0;
    // False for an inactive firmware, an unsupported component or a failed message.
    virtual bool EnableDPM(std::uint32_t component, bool enable) = 0;
    virtual bool IsDPMControlSupported() { return true; }
    // The level the component runs at; 0 also for every failure.
    virtual std::uint32_t GetCurrentDPMState(std::uint32_t component) = 0;
    virtual std::uint32_t GetNumDPMStates(std::uint32_t component) = 0;
    virtual bool QueryDPMStatusFlag(std::uint32_t) { return false; }
    virtual bool SetDPMStateEnable(std::uint32_t, std::uint32_t, bool) { return false; }
    // The level's clock as text in a buffer of the given length.
    virtual bool GetDPMStateInfo(std::uint32_t component, std::uint32_t level, char* buffer, std::uint32_t length) = 0;
    virtual std::uint32_t Reserved25() { return 0; }
    virtual bool ApplyStateAdjustRules(std::uint32_t) { return false; }
    virtual bool ApplyStateUniqueAdjustRules(void*, void*, void*, void*) { return false; }
    virtual bool IsSMCUcodeOverrideSupported() { return false; }
    virtual bool OverrideSMCUcode(const std::uint8_t*) { return false; }
    virtual bool OverrideSMCUcodeEx(const std::uint8_t*) { return false; }
    virtual bool MCUcodeInUse() { return true; }
    virtual bool LoadPPLibMcUcode() { return false; }
    virtual bool OverrideMCUcode(const std::uint8_t*) { return false; }
    virtual void SetModeFlags(std::uint8_t flags) { m_nModeFlags = flags; }
    virtual std::uint8_t GetModeFlags() { return m_nModeFlags; }
    virtual bool QueryInferredStatesGeneration() { return false; }
    // Base: whether the level lies below the component's level count.
    virtual bool IsDpmStateActive(std::uint32_t component, std::uint32_t level)
    {
        return level < GetNumDPMStates(component);
    }
    virtual bool OverrideParam(std::uint32_t) { return false; }
    virtual bool SetClockMargins(double, double) { return false; }
    virtual bool IsGetVidOffsetSupported() { return false; }
    virtual bool IsSetVidOffsetSupported() { return false; }
    virtual bool GetVidOffset(std::int32_t&) { return false; }
    virtual bool SetVidOffset(std::int32_t) { return false; }
    virtual bool SetVidOffsetDPMState(std::uint32_t, std::int32_t) { return false; }
    virtual bool GetVidOffsetDPMState(std::uint32_t, std::int32_t&) { return false; }
    virtual bool IsVidOffsetDPMStateSupported() { return false; }
    virtual std::uint32_t Reserved47() { return 0; }
    virtual bool IsSCLKOffsetSupported() { return false; }
    virtual bool IsSCLKOffsetPercentSupported() { return false; }
    virtual std::uint32_t Reserved50() { return 0; }
    // offset: bit 31 the sign (set lowers), bits 30..0 the magnitude in 10 kHz.
    virtual bool SetSCLKOffset(std::uint32_t, std::uint32_t, bool, bool) { return false; }
    virtual bool SetSCLKOffsetPercent(std::uint32_t, bool, bool, double) { return false; }
    // Takes the PCIe generation to restore (0xFF for none).
    virtual bool Reserved53(std::uint32_t) { return true; }
    virtual std::uint32_t Reserved54() { return 0; }
    virtual bool IsFeatureBit18Running() = 0;
    virtual std::uint32_t Reserved56() { return 0; }
    virtual bool PrepareMCLKMargining() { return true; }
    virtual std::uint32_t Reserved58() { return 1; }
    // Whether the flat level-text query may proceed without a Gavrel table.
    virtual bool HasOwnDPMTables() { return false; }
    virtual bool QueryPMFeatureStatusReport(char*, std::uint32_t) { return false; }
    virtual bool GetDpmInfo(std::uint8_t) { return false; }
    // Brings the voltage of a DPM component in line after a VID voltage change of the memory rails; no
    // control of the system does anything here.
    virtual bool UpdateDPMVoltage(std::uint32_t) { return false; }

    // Other names callers use for the same operations.
    bool QueryPPMode(char* buffer, std::uint32_t length, std::uint32_t mode, std::uint32_t kind)
    {
        return QueryGavrelMode(buffer, length, mode, kind);
    }
    std::uint8_t IsDPMStateUnforced(std::uint32_t component) { return QueryDPMForced(component); }
    std::uint8_t GetDPMForceStatus(std::uint32_t component) { return QueryDPMForced(component); }
    std::uint8_t IsDPMUnforced(std::uint32_t component) { return QueryDPMForced(component); }
    std::uint8_t IsDPMDisabled(std::uint32_t component) { return QueryDPMEnabled(component); }
    std::uint8_t GetDPMRunStatus(std::uint32_t component) { return QueryDPMEnabled(component); }
    std::uint8_t IsDPMOff(std::uint32_t component) { return QueryDPMEnabled(component); }
    bool GetDPMStateFrequency(std::uint32_t component, std::uint32_t level, char* buffer, std::uint32_t length)
    {
        return GetDPMStateInfo(component, level, buffer, length);
    }
    bool GetDPMStateInfoText(std::uint32_t component, std::uint32_t level, char* buffer, std::uint32_t length)
    {
        return GetDPMStateInfo(component, level, buffer, length);
    }
    bool QueryFeatureFlag() { return IsFeatureBit18Running(); }
    std::string GetName() { return GetClassName(); }
    std::uint8_t DisableDPMSweep(std::uint32_t component) { return DpmSweepDisable(component); }
    std::uint8_t PrepareDPMSweep(std::uint32_t component, std::uint32_t value, std::uint32_t spare)
    {
        return DpmSweepPrepare(component, value, spare);
    }
    bool IsClockDPMEnabled(std::uint32_t component) { return IsDPMEnabled(component); }
    bool IsFeatureEnabled(std::uint32_t component) { return IsDPMEnabled(component); }
    std::uint32_t GetNumDPMLevels(std::uint32_t component) { return GetNumDPMStates(component); }
    std::uint32_t GetDPMLevelCount(std::uint32_t component) { return GetNumDPMStates(component); }
    bool QueryPMFeatureStatus(char* buffer, std::uint32_t length) { return QueryPMFeatureStatusReport(buffer, length); }
    bool IsDPMControlAvailable() { return IsDPMControlSupported(); }
    bool GetDPMActivity(std::uint32_t component, std::uint32_t& percent)
    {
        return GetEngineBusyPercent(component, percent);
    }
    bool GetDPMStateByte(std::uint32_t component) { return QueryDPMStatusFlag(component); }
    bool HasTableFreeInfo() { return HasOwnDPMTables(); }

    CDevice* GetDevice() const { return m_pDevice; }
    const char* GetDumpFileName() const { return m_pDumpFileName; }

protected:
    CDevice* m_pDevice;
    std::uint8_t m_nModeFlags = 1;
    const char* m_pDumpFileName = "pptable.txt";

public:
    // The view the flat DPM entry points take of this control, made on their first call and kept here.
    std::unique_ptr<CGavrelDpmSlots>& DpmView() { return m_pDpmView; }

private:
    std::unique_ptr<CGavrelDpmSlots> m_pDpmView;
};
