// The link interface: one object per end of a PCI Express link, its option block, and the generic link
// that answers through the standard PCI Express capability registers.
#pragma once

#include <cstddef>
#include <cstdint>

class CELNDG_ResourceAccess;
namespace vestrel {
class CPCIDevice;
}

// Per-link settings the pages edit and hand back to the speed and width operations.
struct LinkOptions {
    bool bDisableScrambling = false;
    bool bSaveRestoreConfig = false;
    bool bGfxDeviceBelow = false;
    bool bSkipSettleWait = false;
    bool bContinuousWidthChange = false;
    CELNDG_ResourceAccess* pGfxAccess = nullptr;
    std::uint8_t GfxBus = 0xFF;
    std::uint8_t GfxDevFn = 0xFF;
    bool bContinuousSpeedChange = false;
    bool bWaitLinkL1 = false;
    bool bWaitTxL0s = false;
    bool bWaitRxL0s = false;
    bool bWaitTxRxL0s = false;
    bool bStopOnError = false;
    bool bErrorRecorded = false;
    bool bDisableL0sOtherSide = true;
    bool bForceDisableHWSpeedChange = false;
    bool bForceDisableHWSpeedChangeOffered = false;
    bool bUpDownReconfig = false;
    bool bShortReconfig = false;
    bool bLongReconfig = true;
    bool bUseRetrain = false;
    bool bUseTargetSpeedOverride = false;
    bool bUsePrivateRegister = false;
    bool bGenericOffered = false;
    bool bTargetSpeedOverrideOffered = false;
    bool bPrivateRegisterOffered = false;
    bool bWidthListsInitialised = false;
    std::int32_t LowerWidthSel = 1;
    std::int32_t UpperWidthSel = 1;
    std::int32_t LowerSpeedSel = 0;
    std::int32_t UpperSpeedSel = 0;
    bool RateMode1[5] = {};
    bool RateMode2[4] = {};
    bool bSequentialWidthChange = false;
    bool bSequentialSpeedChange = false;
};

// One end of a link. Owns neither its device objects nor its partner. Boolean answers are false and
// width answers 9 wherever a class cannot tell.
class CPCIELink {
public:
    explicit CPCIELink(vestrel::CPCIDevice* device);
    virtual ~CPCIELink() = default;
    CPCIELink(const CPCIELink&) = delete;
    CPCIELink& operator=(const CPCIELink&) = delete;

    virtual bool IsGen2Supported() { return false; }
    virtual bool IsGen3Supported() { return false; }
    virtual bool IsGen4Supported() { return false; }
    virtual bool IsGen5Supported() { return false; }
    virtual bool SetPCIELinkSpeed(int speed, LinkOptions* options);
    virtual bool GetPCIELinkSpeed(int* speed);
    virtual bool GetESMSpeed(int* speed);
    // Writes the port kind into the buffer, always NUL-terminated within `capacity` (truncating).
    virtual void GetLinkTypeName(char* buffer, std::size_t capacity);
    virtual bool IsLinkWidthChangeSupported() { return false; }
    virtual bool GetShortReconfig() { return false; }
    virtual bool IsShortReconfigSupported() { return false; }
    virtual bool IsRenegotiationSupported() { return false; }
    virtual bool IsWidthRenegotiationSupported() { return IsRenegotiationSupported(); }
    virtual bool IsLinkSupported() { return true; }
    virtual void SetShortReconfig(bool) {}
    virtual bool IsScramblingControlSupported() { return false; }
    virtual void SetLinkWidth(int width, LinkOptions* options);
    virtual void SetShortLinkWidth(int width, LinkOptions* options) { SetLinkWidth(width, options); }
    virtual void SetUpDownLinkWidth(int width, LinkOptions* options) { SetLinkWidth(width, options); }
    virtual int GetPCIELinkWidth() { return 9; }
    virtual bool IsPCIELinkWidthSupported(int) { return false; }
    virtual bool SetForceDisableHWSpeedChange(bool) { return false; }
    virtual bool GetForceDisableHWSpeedChange() { return false; }
    virtual bool IsRateModeSupported() { return false; }
    virtual bool SetRateMode(bool, int) { return false; }
    virtual bool ReadRateModes() { return false; }
    virtual bool SetRateMode2(bool, int) { return false; }
    virtual bool ReadRateModes2() { return false; }

    // Link Capabilities Max Link Speed as a speed code; 6 without capability or outside 1..5.
    int GetMaxLinkSpeed();
    // Target Link Speed of the bridge above: 1..4 for encodings 2..5, else 0; 6 without capability.
    int GetUpstreamTargetLinkSpeed();
    // Target Link Speed := code + 1. A code outside 0..4 writes nothing (Warning line).
    void SetTargetLinkSpeed(int speed);
    void RefreshRateModes();

    LinkOptions m_Options;
    vestrel::CPCIDevice* m_pDevice = nullptr;
    vestrel::CPCIDevice* m_pUpstreamDevice = nullptr;
    bool m_bUpstreamKnownVendor = false;
    std::uint16_t m_nSegment = 0;
    std::uint8_t m_Bn = 0xFF;
    std::uint8_t m_nDevFn = 0xFF;
    std::uint8_t m_nSecBus = 0xFF;
    std::uint8_t m_nSubBus = 0xFF;
    std::uint8_t m_nUpBus = 0xFF;
    std::uint8_t m_nUpDevFn = 0xFF;
    CPCIELink* m_pPartner = nullptr;
    bool m_bX12Allowed = false;
    std::uint32_t m_nCoreSelector = 0;
};

// Reads through the standard PCI Express capability of the device.
class CPCIELinkGeneric : public CPCIELink {
public:
    explicit CPCIELinkGeneric(vestrel::CPCIDevice* device) : CPCIELink(device) {}

    bool IsGen2Supported() override;
    bool GetPCIELinkSpeed(int* speed) override;
    void GetLinkTypeName(char* buffer, std::size_t capacity) override;
    int GetPCIELinkWidth() override;
    bool IsPCIELinkWidthSupported(int width) override;
};

namespace hvx::links {
// Copies text into the buffer, NUL-terminated within capacity.
void CopyName(char* buffer, std::size_t capacity, const char* text);
// Lane count of a width code 1..7, 0 for any other code.
unsigned LanesOfWidthCode(int width);
// Width code 1..7 of a lane count, 9 for any other count.
int WidthCodeOfLanes(unsigned lanes);
bool IsKnownVendor(std::uint16_t vendor);
// Sleeps on the platform clock.
void SleepMs(unsigned milliseconds);
// Polls until done() answers true: at most 200 polls, 5 ms apart. At the bound writes the Error line
// "<where> : <what> wait timed out" and answers false.
template <typename Done> bool BoundedWait(const char* where, const char* what, Done done);
void ReportWaitTimeout(const char* where, const char* what);
} // namespace hvx::links

template <typename Done> bool hvx::links::BoundedWait(const char* where, const char* what, Done done)
{
    for (int poll = 0; poll < 200; ++poll) {
        if (done())
            return true;
        SleepMs(5);
    }
    ReportWaitTimeout(where, what);
    return false;
}
