// PCI Express extended capabilities (configuration space from 100h): the bounded walk and the AER,
// multicast, ARI, SR-IOV, GPU virtualisation, L1 PM substate and CXL capability objects.
#pragma once

#include "pci/PCICaps.h"

#include <cstdint>

namespace vestrel {

// An extended capability found by id (and, for vendor-specific capabilities, by the vendor-specific id;
// 0 accepts any). The walk accepts every id but 0 and FFFFh and is bounded to 958 moves.
class CPCIEECaps : public CPCICaps {
public:
    CPCIEECaps(CPCIDevice* device, std::uint16_t extCapId, std::uint16_t vendorSpecificId);
    ~CPCIEECaps() override = default;

    // True when every bridge between the function and the host bridge has the PCI Express capability.
    bool IsExtendedConfigSpaceVisible();
};

class CPCIEEAdvancedErrorCaps : public CPCIEECaps {
public:
    explicit CPCIEEAdvancedErrorCaps(CPCIDevice* device);

    std::uint32_t GetUncorrectableErrorStatus();
    bool SetUncorrectableErrorStatus(std::uint32_t value); // clears the bits written as 1
    std::uint32_t GetUncorrectableErrorMask();
    bool SetUncorrectableErrorMask(std::uint32_t value);
    std::uint32_t GetUncorrectableErrorSeverity();
    bool SetUncorrectableErrorSeverity(std::uint32_t value);
    // The six uncorrectable error bits, by bit number, in the mask (08h) and severity (0Ch) registers.
    enum UncorrectableBit {
        DataLinkProtocolError = 4,
        PoisonedTLP = 12,
        CompletionTimeout = 14,
        UnexpectedCompletion = 16,
        MalformedTLP = 18,
        UnsupportedRequest = 20
    };
    bool IsUncorrectableMasked(UncorrectableBit bit);
    bool SetUncorrectableMask(UncorrectableBit bit, bool masked);
    bool IsUncorrectableSevere(UncorrectableBit bit);
    bool SetUncorrectableSeverity(UncorrectableBit bit, bool fatal);
    bool IsDataLinkProtocolErrorMasked() { return IsUncorrectableMasked(DataLinkProtocolError); }
    bool SetDataLinkProtocolErrorMask(bool m) { return SetUncorrectableMask(DataLinkProtocolError, m); }
    bool IsPoisonedTLPMasked() { return IsUncorrectableMasked(PoisonedTLP); }
    bool SetPoisonedTLPMask(bool m) { return SetUncorrectableMask(PoisonedTLP, m); }
    bool IsCompletionTimeoutMasked() { return IsUncorrectableMasked(CompletionTimeout); }
    bool SetCompletionTimeoutMask(bool m) { return SetUncorrectableMask(CompletionTimeout, m); }
    bool IsUnexpectedCompletionMasked() { return IsUncorrectableMasked(UnexpectedCompletion); }
    bool SetUnexpectedCompletionMask(bool m) { return SetUncorrectableMask(UnexpectedCompletion, m); }
    bool IsMalformedTLPMasked() { return IsUncorrectableMasked(MalformedTLP); }
    bool SetMalformedTLPMask(bool m) { return SetUncorrectableMask(MalformedTLP, m); }
    bool IsUnsupportedRequestMasked() { return IsUncorrectableMasked(UnsupportedRequest); }
    bool SetUnsupportedRequestMask(bool m) { return SetUncorrectableMask(UnsupportedRequest, m); }

    std::uint32_t GetCorrectableErrorStatus();
    bool SetCorrectableErrorStatus(std::uint32_t value); // clears the bits written as 1
    std::uint32_t GetCorrectableErrorMask();
    bool SetCorrectableErrorMask(std::uint32_t value);
    enum CorrectableBit {
        BadTLP = 6,
        BadDLLP = 7,
        ReplayNumRollover = 8,
        ReplayTimerTimeout = 12,
        AdvisoryNonFatal = 13
    };
    bool IsCorrectableMasked(CorrectableBit bit);
    bool SetCorrectableMask(CorrectableBit bit, bool masked);

    std::uint32_t GetAdvancedErrorCapabilitiesControl();
    bool SetAdvancedErrorCapabilitiesControl(std::uint32_t value);
    bool IsECRCGenerationCapable();
    bool IsECRCGenerationEnabled();
    bool SetECRCGenerationEnable(bool enable);
    bool IsECRCCheckCapable();
    bool IsECRCCheckEnabled();
    bool SetECRCCheckEnable(bool enable);

    std::uint32_t GetHeaderLog(unsigned index); // dwords 1 to 4 as index 0 to 3
    bool SetHeaderLog(unsigned index, std::uint32_t value);

    std::uint32_t GetRootErrorCommand();
    bool SetRootErrorCommand(std::uint32_t value);
    bool IsRootCorrectableReportingEnabled();
    bool SetRootCorrectableReportingEnable(bool enable);
    bool IsRootNonFatalReportingEnabled();
    bool SetRootNonFatalReportingEnable(bool enable);
    bool IsRootFatalReportingEnabled();
    bool SetRootFatalReportingEnable(bool enable);
    std::uint32_t GetRootErrorStatus();
    bool SetRootErrorStatus(std::uint32_t value);
    std::uint16_t GetCorrectableSourceID();
    bool SetCorrectableSourceID(std::uint16_t value);
    std::uint16_t GetUncorrectableSourceID();
    bool SetUncorrectableSourceID(std::uint16_t value);

    void SaveMasks();
    void RestoreMasks();
    void UnmaskAll();

    std::uint32_t m_nSavedUncorrectableMask = 0;
    std::uint32_t m_nSavedCorrectableMask = 0;
};

class CPCIEEMulticastCaps : public CPCIEECaps {
public:
    explicit CPCIEEMulticastCaps(CPCIDevice* device);

    std::uint16_t GetMulticastCapability();
    bool IsMCECRCRegenerationSupported();
    // The same question under the name the TLP digest page asks it by.
    bool IsECRCRegenerationSupported() { return IsMCECRCRegenerationSupported(); }
    std::uint16_t GetMulticastControl();
    bool SetMulticastControl(std::uint16_t value);
    std::uint64_t GetMCBaseAddress();
    bool SetMCBaseAddress(std::uint64_t value);
    std::uint64_t GetMCReceive();
    bool SetMCReceive(std::uint64_t value);
    std::uint64_t GetMCBlockAll();
    bool SetMCBlockAll(std::uint64_t value);
    std::uint64_t GetMCBlockUntranslated();
    bool SetMCBlockUntranslated(std::uint64_t value);
    std::uint64_t GetMCOverlayBAR();
    bool SetMCOverlayBAR(std::uint64_t value);
};

class CPCIEEARICaps : public CPCIEECaps {
public:
    explicit CPCIEEARICaps(CPCIDevice* device);

    std::uint16_t GetARICapability();
    std::uint8_t GetNextFunctionNumber();
    std::uint16_t GetARIControl();
};

class CPCIEESRIOVCaps : public CPCIEECaps {
public:
    explicit CPCIEESRIOVCaps(CPCIDevice* device);

    std::uint32_t GetSRIOVCapabilities();
    std::uint16_t GetSRIOVControl();
    bool IsVFEnabled();
    bool SetVFEnable(bool enable);
    bool IsVFMemorySpaceEnabled();
    bool SetVFMemorySpaceEnable(bool enable);
    std::uint16_t GetSRIOVStatus();
    std::uint16_t GetInitialVFs();
    std::uint16_t GetTotalVFs();
    std::uint16_t GetNumVFs();
    bool SetNumVFs(std::uint16_t value);
    std::uint8_t GetFunctionDependencyLink();
    std::uint16_t GetFirstVFOffset();
    std::uint16_t GetVFStride();
    std::uint16_t GetVFDeviceID();
    std::uint32_t GetSupportedPageSizes();
    std::uint32_t GetSystemPageSize();
    std::uint32_t GetVFBAR0();
    bool SetVFBAR0(std::uint32_t value);
    std::uint32_t GetVFBAR(unsigned index); // 0 to 5
    std::uint32_t GetVFMigrationStateArrayOffset();
};

// The maker's GPU virtualisation block (vendor-specific capability 000Bh with vendor-specific id 2);
// its registers are raw values.
class CPCIEEGPUIOVCaps : public CPCIEECaps {
public:
    explicit CPCIEEGPUIOVCaps(CPCIDevice* device);

    std::uint32_t GetReg0C();
    bool SetReg0C(std::uint32_t value);
    std::uint8_t GetReg0CByte0();
    bool SetReg0CByte0(std::uint8_t value);
    bool SetReg0CByte1(std::uint8_t value);
    bool SetReg0CByte2(std::uint8_t value);
    std::uint32_t GetReg10();
    std::uint8_t GetReg10Byte0();
};

class CPCIEEL1PMCaps : public CPCIEECaps {
public:
    explicit CPCIEEL1PMCaps(CPCIDevice* device);

    std::uint32_t GetL1PMCapabilities();
    bool IsASPML12Supported();
    bool IsASPML11Supported();
    std::uint32_t GetL1PMControl1();
    bool IsASPML12Enabled();
    bool SetASPML12Enable(bool enable);
    bool IsASPML11Enabled();
    bool SetASPML11Enable(bool enable);
    std::uint32_t GetL1PMControl2();
};

// The designated vendor-specific capability (0023h) through which CXL functions are recognised.
class CPCIEECXLCaps : public CPCIEECaps {
public:
    explicit CPCIEECXLCaps(CPCIDevice* device);

    // True for a root-complex integrated endpoint carrying the CXL device DVSEC (vendor 1E98h, DVSEC
    // id 0); the capability's offset then moves to that DVSEC.
    bool IsCXLDevice();

    bool m_bCXL = false;
    std::uint16_t m_nSearchStart = 0x100;
};

} // namespace vestrel
