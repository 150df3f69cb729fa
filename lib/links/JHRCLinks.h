// Root ports of the south bridge (device 21), whose link-controller registers sit behind the A-Link
// root-complex indirect interface.
#pragma once

#include "links/RCLinks.h"

class CJH800RCLink : public CRCGeneric {
public:
    explicit CJH800RCLink(vestrel::CPCIDevice* device);

    bool IsGen2Supported() override { return true; }
    bool SetPCIELinkSpeed(int speed, LinkOptions* options) override;
    bool GetPCIELinkSpeed(int* speed) override;
    void GetLinkTypeName(char* buffer, std::size_t capacity) override;
    bool IsLinkWidthChangeSupported() override { return true; }
    bool GetShortReconfig() override;
    bool IsShortReconfigSupported() override { return true; }
    bool IsRenegotiationSupported() override;
    bool IsLinkSupported() override;
    void SetShortReconfig(bool enable) override;
    bool IsScramblingControlSupported() override { return true; }
    void SetLinkWidth(int width, LinkOptions* options) override;
    void SetShortLinkWidth(int width, LinkOptions* options) override;
    void SetUpDownLinkWidth(int width, LinkOptions* options) override;
    int GetPCIELinkWidth() override { return CPCIELinkGeneric::GetPCIELinkWidth(); }
    bool IsPCIELinkWidthSupported(int width) override { return CPCIELinkGeneric::IsPCIELinkWidthSupported(width); }
    bool SetForceDisableHWSpeedChange(bool on) override;
    bool GetForceDisableHWSpeedChange() override;
    virtual const char* GetClassName() const { return "CJH800RCLink"; }
    virtual bool SetPCIELinkSpeedPrivateRegister(int speed, LinkOptions* options);

    std::uint32_t m_nSBPort = 0;

protected:
    std::uint32_t Read(std::uint32_t index);
    void Write(std::uint32_t index, std::uint32_t value);
    void SetBits(std::uint32_t index, std::uint32_t mask, bool set);
    void Scrambling(const LinkOptions& options);
    void Save(const LinkOptions& options, std::uint32_t* saved);
    void Restore(const LinkOptions& options, const std::uint32_t* saved);
    bool WaitWidth(const char* operation);
};

class CJH900RCLink : public CJH800RCLink {
public:
    using CJH800RCLink::CJH800RCLink;
    void GetLinkTypeName(char* buffer, std::size_t capacity) override;
    const char* GetClassName() const override { return "CJH900RCLink"; }
};
