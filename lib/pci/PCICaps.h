// PCI capability objects: the capability-list walk, the PCI Express capability and power management.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace vestrel {

class CPCIDevice;

// One capability structure of a function, found by id. Short-lived: construct, test m_bFound, use, drop.
// Accessors of a capability that was not found read all ones and write nothing (false).
class CPCICaps {
public:
    // Walks the capability list for the id; with `extended` set only the header type is checked and the
    // search is left to the extended-capability constructor.
    CPCICaps(CPCIDevice* device, std::uint16_t capId, bool extended = false);
    CPCICaps(const CPCICaps&) = delete;
    CPCICaps& operator=(const CPCICaps&) = delete;
    virtual ~CPCICaps() = default;

    std::uint32_t ReadCapReg32(std::uint16_t offset);
    bool WriteCapReg32(std::uint16_t offset, std::uint32_t value);
    std::uint16_t ReadCapReg16(std::uint16_t offset);
    bool WriteCapReg16(std::uint16_t offset, std::uint16_t value);
    std::uint64_t ReadCapReg64(std::uint16_t offset);
    bool WriteCapReg64(std::uint16_t offset, std::uint64_t value);

    CPCIDevice* m_pDevice;
    std::uint16_t m_nOffset = 0;
    bool m_bFound = false;
    std::uint16_t m_nCapID;
    std::uint16_t m_nSize = 0;

protected:
    // Field helpers over the registers above: a field is `width` bits from bit `low` of the register.
    std::uint32_t Field32(std::uint16_t offset, unsigned low, unsigned width);
    std::uint16_t Field16(std::uint16_t offset, unsigned low, unsigned width);
    // Replaces a field of a 16-bit register and writes that register alone. `clearMask` names the
    // register's write-1-to-clear bits, written as 0 so that they keep their state.
    bool SetField16(std::uint16_t offset, unsigned low, unsigned width, std::uint32_t value,
                    std::uint16_t clearMask = 0);
    bool SetField32(std::uint16_t offset, unsigned low, unsigned width, std::uint32_t value,
                    std::uint32_t clearMask = 0);
};

// Register dump: header lines, then one line per dword of m_nSize.
std::ostream& operator<<(std::ostream& stream, CPCICaps& caps);

// The PCI Express capability (id 10h). Control registers are written on their own, 16 bits wide, so the
// status registers sharing their dwords are never cleared by a control write; a status "clear" writes
// only its own bit.
class CPCIECaps : public CPCICaps {
public:
    explicit CPCIECaps(CPCIDevice* device);
    ~CPCIECaps() override = default;

    // 00h: capabilities register.
    std::uint16_t GetPCIECapabilitiesReg();
    std::uint8_t GetCapabilityVersion();
    std::uint8_t GetDevicePortType();
    std::string GetDevicePortTypeText();
    static std::string DevicePortTypeText(std::uint8_t type);
    bool IsSlotImplemented();
    std::uint8_t GetInterruptMessageNumber();

    // 04h: device capabilities.
    std::uint32_t GetDeviceCapabilities();
    bool SetDeviceCapabilities(std::uint32_t value);
    std::uint8_t GetMaxPayloadSizeSupported();
    std::uint8_t GetPhantomFunctionsSupported();
    bool IsExtendedTagFieldSupported();
    std::uint8_t GetEndpointL0sAcceptableLatency();
    std::uint8_t GetEndpointL1AcceptableLatency();
    bool IsAttentionButtonPresent();
    bool IsAttentionIndicatorPresent();
    bool IsPowerIndicatorPresent();
    bool IsRoleBasedErrorReporting();
    std::uint8_t GetCapturedSlotPowerLimitValue();
    std::uint8_t GetCapturedSlotPowerLimitScale();

    // 08h: device control and 0Ah: device status.
    std::uint16_t GetDeviceControl();
    bool SetDeviceControl(std::uint16_t value);
    bool IsCorrectableErrorReportingEnabled();
    bool SetCorrectableErrorReportingEnable(bool enable);
    bool IsNonFatalErrorReportingEnabled();
    bool SetNonFatalErrorReportingEnable(bool enable);
    bool IsFatalErrorReportingEnabled();
    bool SetFatalErrorReportingEnable(bool enable);
    bool IsUnsupportedRequestReportingEnabled();
    bool SetUnsupportedRequestReportingEnable(bool enable);
    bool IsRelaxedOrderingEnabled();
    bool SetRelaxedOrderingEnable(bool enable);
    std::uint8_t GetMaxPayloadSize();
    bool SetMaxPayloadSize(std::uint8_t value);
    bool IsExtendedTagFieldEnabled();
    bool SetExtendedTagFieldEnable(bool enable);
    bool IsPhantomFunctionsEnabled();
    bool SetPhantomFunctionsEnable(bool enable);
    bool IsAuxPowerPMEnabled();
    bool SetAuxPowerPMEnable(bool enable);
    bool IsNoSnoopEnabled();
    bool SetNoSnoopEnable(bool enable);
    std::uint8_t GetMaxReadRequestSize();
    bool SetMaxReadRequestSize(std::uint8_t value);
    std::uint16_t GetDeviceStatus();
    // Writes the device status register alone: bits written as 1 are cleared.
    bool SetDeviceStatus(std::uint16_t value);
    // Writes the dword at 08h as (mask << 16) | the current device control, so that only the mask bits of the
    // device status (write-1-to-clear) are cleared and device control keeps its value.
    bool ClearDeviceStatus(std::uint16_t mask);
    bool IsCorrectableErrorDetected();
    bool IsNonFatalErrorDetected();
    bool IsFatalErrorDetected();
    bool IsUnsupportedRequestDetected();
    bool IsAuxPowerDetected();
    bool IsTransactionsPending();

    // 0Ch: link capabilities.
    std::uint32_t GetLinkCapabilities();
    std::uint8_t GetMaxLinkSpeed();
    std::uint8_t GetLinkCapMaxLinkSpeed();
    std::uint8_t GetMaxLinkWidth();
    std::uint8_t GetLinkCapMaxLinkWidth();
    bool IsASPML0sSupported();
    bool IsASPML1Supported();

    // 10h: link control and 12h: link status.
    std::uint16_t GetLinkControl();
    bool SetLinkControl(std::uint16_t value);
    bool IsASPML0sEnabled();
    bool SetASPML0sEnable(bool enable);
    bool IsASPML1Enabled();
    bool SetASPML1Enable(bool enable);
    bool IsLinkDisabled();
    bool SetLinkDisable(bool disable);
    bool IsRetrainLink();
    bool SetRetrainLink(bool retrain);
    std::uint16_t GetLinkStatus();
    bool SetLinkStatus(std::uint16_t value);
    std::uint8_t GetCurrentLinkSpeed();
    std::uint8_t GetNegotiatedLinkWidth();
    bool IsLinkTraining();

    // 14h: slot capabilities.
    std::uint32_t GetSlotCapabilities();
    bool SetSlotCapabilities(std::uint32_t value);
    bool IsSlotAttentionButtonPresent();
    bool IsPowerControllerPresent();
    bool IsMRLSensorPresent();
    bool IsSlotAttentionIndicatorPresent();
    bool IsSlotPowerIndicatorPresent();
    bool IsHotPlugSurprise();
    bool IsHotPlugCapable();
    std::uint8_t GetSlotPowerLimitValue();
    std::uint8_t GetSlotPowerLimitScale();
    std::string GetSlotPowerLimitText();
    static std::string SlotPowerLimitText(std::uint32_t value, std::uint32_t scale);
    bool IsElectromechanicalInterlockPresent();
    bool IsNoCommandCompletedSupported();
    std::uint16_t GetPhysicalSlotNumber();

    // 18h: slot control and 1Ah: slot status.
    std::uint16_t GetSlotControl();
    bool SetSlotControl(std::uint16_t value);
    bool IsAttentionButtonPressedEnabled();
    bool SetAttentionButtonPressedEnable(bool enable);
    bool IsPowerFaultDetectedEnabled();
    bool SetPowerFaultDetectedEnable(bool enable);
    bool IsMRLSensorChangedEnabled();
    bool SetMRLSensorChangedEnable(bool enable);
    bool IsPresenceDetectChangedEnabled();
    bool SetPresenceDetectChangedEnable(bool enable);
    bool IsCommandCompletedInterruptEnabled();
    bool SetCommandCompletedInterruptEnable(bool enable);
    bool IsHotPlugInterruptEnabled();
    bool SetHotPlugInterruptEnable(bool enable);
    std::uint8_t GetAttentionIndicatorControl();
    bool SetAttentionIndicatorControl(std::uint8_t value);
    std::uint8_t GetPowerIndicatorControl();
    bool SetPowerIndicatorControl(std::uint8_t value);
    bool IsPowerControllerControl();
    bool SetPowerControllerControl(bool value);
    bool IsElectromechanicalInterlockControl();
    bool SetElectromechanicalInterlockControl(bool value);
    bool IsDataLinkLayerStateChangedEnabled();
    bool SetDataLinkLayerStateChangedEnable(bool enable);
    std::uint16_t GetSlotStatus();
    bool SetSlotStatus(std::uint16_t value);
    bool IsAttentionButtonPressed();
    bool ClearAttentionButtonPressed();
    bool IsPowerFaultDetected();
    bool ClearPowerFaultDetected();
    bool IsMRLSensorChanged();
    bool ClearMRLSensorChanged();
    bool IsPresenceDetectChanged();
    bool ClearPresenceDetectChanged();
    bool IsCommandCompleted();
    bool ClearCommandCompleted();
    bool IsMRLSensorOpen();
    std::string GetMRLSensorStateText();
    bool IsPresenceDetected();
    std::string GetPresenceDetectStateText();
    bool IsElectromechanicalInterlockEngaged();
    std::string GetElectromechanicalInterlockStatusText();
    bool IsDataLinkLayerStateChanged();
    bool ClearDataLinkLayerStateChanged();

    // 1Ch: root control (root capabilities in the upper, read-only half).
    std::uint32_t GetRootControl();
    bool IsSystemErrorOnCorrectableEnabled();
    bool SetSystemErrorOnCorrectableEnable(bool enable);
    bool IsSystemErrorOnNonFatalEnabled();
    bool SetSystemErrorOnNonFatalEnable(bool enable);
    bool IsSystemErrorOnFatalEnabled();
    bool SetSystemErrorOnFatalEnable(bool enable);

    // 24h: device capabilities 2.
    std::uint32_t GetDeviceCapabilities2();
    bool SetDeviceCapabilities2(std::uint32_t value);
    std::uint8_t GetCompletionTimeoutRangesSupported();
    bool IsCompletionTimeoutDisableSupported();
    bool IsARIForwardingSupported();
    bool IsAtomicOpRoutingSupported();
    bool IsAtomicOp32CompleterSupported();
    bool IsAtomicOp64CompleterSupported();
    bool IsCAS128CompleterSupported();
    bool IsNoROEnabledPRPRPassing();
    bool IsLTRMechanismSupported();
    std::uint8_t GetTPHCompleterSupported();
    std::uint8_t GetOBFFSupported();
    bool IsExtendedFmtFieldSupported();
    bool IsEndEndTLPPrefixSupported();
    std::uint8_t GetMaxEndEndTLPPrefixes();

    // 28h: device control 2.
    std::uint16_t GetDeviceControl2();
    bool SetDeviceControl2(std::uint16_t value);
    std::uint8_t GetCompletionTimeoutValue();
    bool SetCompletionTimeoutValue(std::uint8_t value);
    bool IsCompletionTimeoutDisabled();
    bool SetCompletionTimeoutDisable(bool disable);
    bool IsARIForwardingEnabled();
    bool SetARIForwardingEnable(bool enable);
    bool IsAtomicOpRequesterEnabled();
    bool SetAtomicOpRequesterEnable(bool enable);
    bool IsAtomicOpEgressBlocking();
    bool SetAtomicOpEgressBlocking(bool enable);
    bool IsIDORequestEnabled();
    bool SetIDORequestEnable(bool enable);
    bool IsIDOCompletionEnabled();
    bool SetIDOCompletionEnable(bool enable);
    bool IsLTRMechanismEnabled();
    bool SetLTRMechanismEnable(bool enable);
    std::uint8_t GetOBFFEnable();
    bool SetOBFFEnable(std::uint8_t value);
    bool IsEndEndTLPPrefixBlocking();
    bool SetEndEndTLPPrefixBlocking(bool enable);

    // 2Ch: link capabilities 2.
    std::uint32_t GetLinkCapabilities2();
    std::uint8_t GetSupportedLinkSpeedsVector();
    bool IsCrosslinkSupported();

    // 30h: link control 2 and 32h: link status 2.
    std::uint16_t GetLinkControl2();
    bool SetLinkControl2(std::uint16_t value);
    std::uint16_t GetLinkStatus2();
    bool SetLinkStatus2(std::uint16_t value);
    std::uint8_t GetTargetLinkSpeed();
    bool SetTargetLinkSpeed(std::uint8_t value);

    void SaveControls();
    void RestoreControls();
    void SaveASPM();
    void RestoreASPM();

    bool m_bControlsSaved = false;
    std::uint32_t m_nSavedLinkControl = 0;
    std::uint32_t m_nSavedDeviceControl = 0;
    bool m_bASPMSaved = false;
    bool m_bSavedL0s = false;
    bool m_bSavedL1 = false;
};

// The power-management capability (id 01h).
class CPCIPMCaps : public CPCICaps {
public:
    explicit CPCIPMCaps(CPCIDevice* device);
    ~CPCIPMCaps() override = default;

    bool IsD1Supported();
    bool IsD2Supported();
    std::uint8_t GetPowerState();
    // Writes the state (value & 3) into PMCSR; its PME status bit is written as 0 so it is not cleared.
    bool SetPowerState(std::uint8_t state);
    // "D0" to "D3". Any other name (and "D3cold", which the two-bit field cannot hold) is refused with an
    // Error line and nothing is written.
    bool SetPowerState(const std::string& name);
};

} // namespace vestrel
