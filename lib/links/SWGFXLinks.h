// Links of the upstream port of a switch on a graphics card, whose link-controller registers live in
// the GPU's SMN space behind the switch: one class per card generation.
#pragma once

#include <memory>

#include "links/RCLinks.h"

class CELNDG_DeviceList;

class CSWGFXPelm10 : public CRCGeneric {
public:
    // Throws std::runtime_error "CSWGFXPelm10 class cannot find GFX resource" when no graphics device
    // lies on the port's buses.
    explicit CSWGFXPelm10(vestrel::CPCIDevice* device);
    ~CSWGFXPelm10() override;

    bool IsGen2Supported() override { return CPCIELinkGeneric::IsGen2Supported(); }
    bool SetPCIELinkSpeed(int speed, LinkOptions* options) override;
    bool GetPCIELinkSpeed(int* speed) override;
    void GetLinkTypeName(char* buffer, std::size_t capacity) override;
    bool IsLinkWidthChangeSupported() override { return true; }
    bool GetShortReconfig() override;
    bool IsShortReconfigSupported() override { return true; }
    bool IsRenegotiationSupported() override;
    bool IsLinkSupported() override;
    void SetShortReconfig(bool enable) override;
    bool IsScramblingControlSupported() override { return false; }
    void SetLinkWidth(int width, LinkOptions* options) override;
    void SetShortLinkWidth(int width, LinkOptions* options) override;
    void SetUpDownLinkWidth(int width, LinkOptions* options) override;
    int GetPCIELinkWidth() override { return CPCIELinkGeneric::GetPCIELinkWidth(); }
    bool IsPCIELinkWidthSupported(int width) override;
    bool SetForceDisableHWSpeedChange(bool on) override;
    bool GetForceDisableHWSpeedChange() override;
    bool IsRateModeSupported() override { return true; }
    bool SetRateMode(bool enable, int rate) override;
    bool ReadRateModes() override;
    virtual bool SetPCIELinkSpeedPrivateRegister(int speed, LinkOptions* options);

    CELNDG_ResourceAccess* m_pGfxAccess = nullptr;
    bool m_bGfxAccessFound = false;

protected:
    // What differs between the generations.
    struct Traits {
        const char* name;
        const char* widthName; // "CRCGFXPelm10" ...
        std::uint32_t base;
        int maxCode;           // highest target code of the target field
        unsigned enableBit;    // in S
        unsigned targetShift;  // target field position in S
        unsigned targetMask;   // target field mask (unshifted)
        unsigned initiateBit;  // in S, or in C when initiateInTrigger
        bool initiateInTrigger;
        unsigned forceBit;
        bool forceInTrigger;
        unsigned renegotiationBit;
        unsigned privateInitiateBit; // in S
        bool privateInTrigger;
    };
    virtual const Traits& GetTraits() const;
    virtual int DecodeSpeed(std::uint32_t s) const;
    virtual bool HonoursMethodFlags() const { return true; }
    virtual void WaitIdleForWidthChange(bool upDown);
    virtual int RateModeCount() const { return 3; }
    bool GetESMSpeedOf(const char* className, int* speed);
    std::uint32_t Read(std::uint32_t offset);
    void Write(std::uint32_t offset, std::uint32_t value);
    void Setup();

    std::unique_ptr<CELNDG_DeviceList> m_pDeviceList;
    std::unique_ptr<CELNDG_ResourceAccess> m_pOwnedAccess;
};

class CSWGFXPelm20 : public CSWGFXPelm10 {
public:
    explicit CSWGFXPelm20(vestrel::CPCIDevice* device);
    bool GetESMSpeed(int* speed) override { return GetESMSpeedOf(GetTraits().name, speed); }
    bool SetRateMode(bool enable, int rate) override;
    bool ReadRateModes() override;

protected:
    const Traits& GetTraits() const override;
    int DecodeSpeed(std::uint32_t s) const override;
    void WaitIdleForWidthChange(bool upDown) override;
    int RateModeCount() const override { return 4; }
};

class CSWGFXKZ200 : public CSWGFXPelm20 {
public:
    explicit CSWGFXKZ200(vestrel::CPCIDevice* device);
    bool SetPCIELinkSpeed(int speed, LinkOptions* options) override;

protected:
    const Traits& GetTraits() const override;
    int DecodeSpeed(std::uint32_t s) const override;
    int RateModeCount() const override { return 5; }
};

class CSWGFXTarsa3x : public CSWGFXPelm10 {
public:
    explicit CSWGFXTarsa3x(vestrel::CPCIDevice* device);
    bool SetPCIELinkSpeed(int speed, LinkOptions* options) override;
    bool GetESMSpeed(int* speed) override { return GetESMSpeedOf("CSWGFXTarsa3x", speed); }
    bool SetRateMode(bool enable, int rate) override;
    bool ReadRateModes() override;
    bool SetRateMode2(bool enable, int rate) override;
    bool ReadRateModes2() override;

protected:
    const Traits& GetTraits() const override;
    int DecodeSpeed(std::uint32_t s) const override;
    bool HonoursMethodFlags() const override { return false; }
    void WaitIdleForWidthChange(bool upDown) override;
};
