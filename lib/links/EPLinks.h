// Endpoint links: the generic endpoint and the graphics endpoints of each device generation, which
// change speed and width through the GPU's own PCIe port registers.
#pragma once

#include "links/PCIELink.h"

class CEPGeneric : public CPCIELinkGeneric {
public:
    explicit CEPGeneric(vestrel::CPCIDevice* device) : CPCIELinkGeneric(device) {}
    void GetLinkTypeName(char* buffer, std::size_t capacity) override;
};

class CEPGFXInternal : public CEPGeneric {
public:
    CEPGFXInternal(vestrel::CPCIDevice* device, CELNDG_ResourceAccess*) : CEPGeneric(device) {}
    void GetLinkTypeName(char* buffer, std::size_t capacity) override;
    bool IsLinkSupported() override { return false; }
};

class CEPGFXTorvik1 : public CEPGeneric {
public:
    CEPGFXTorvik1(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access);
    void GetLinkTypeName(char* buffer, std::size_t capacity) override;
    bool IsLinkWidthChangeSupported() override { return true; }
    bool GetShortReconfig() override;
    bool IsShortReconfigSupported() override { return true; }
    void SetShortReconfig(bool enable) override;
    void SetLinkWidth(int width, LinkOptions* options) override;
    int GetPCIELinkWidth() override;
    bool IsPCIELinkWidthSupported(int width) override;

    CELNDG_ResourceAccess* m_pAccess = nullptr;

protected:
    virtual std::uint32_t PortRead(std::uint32_t index);
    virtual void PortWrite(std::uint32_t index, std::uint32_t value);
    virtual void WaitIdle();
    void LongWidthChange(int width, LinkOptions* options, bool gen2);
};

class CEPGFXTorvik3 : public CEPGeneric {
public:
    CEPGFXTorvik3(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access);
    void GetLinkTypeName(char* buffer, std::size_t capacity) override;
    bool IsLinkWidthChangeSupported() override { return true; }
    bool GetShortReconfig() override;
    bool IsShortReconfigSupported() override { return true; }
    void SetShortReconfig(bool enable) override;
    void SetLinkWidth(int width, LinkOptions* options) override;
    void SetShortLinkWidth(int width, LinkOptions* options) override;
    bool IsPCIELinkWidthSupported(int width) override;
    virtual std::uint32_t ReadPortRegister(std::uint32_t index);
    virtual void WritePortRegister(std::uint32_t index, std::uint32_t value);

    CELNDG_ResourceAccess* m_pAccess = nullptr;

protected:
    void WaitIdle();
    void SaveConfig(const LinkOptions& options, std::uint32_t* saved);
    void RestoreConfig(const LinkOptions& options, const std::uint32_t* saved);
    bool WaitReconfigured(const char* where);
};

class CEPGFXTorvik3Gen2 : public CEPGFXTorvik3 {
public:
    CEPGFXTorvik3Gen2(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access);
    bool IsGen2Supported() override { return true; }
    bool SetPCIELinkSpeed(int speed, LinkOptions* options) override;
    bool GetPCIELinkSpeed(int* speed) override;
    bool IsRenegotiationSupported() override;
    void SetLinkWidth(int width, LinkOptions* options) override;
    void SetUpDownLinkWidth(int width, LinkOptions* options) override;
    bool SetForceDisableHWSpeedChange(bool on) override;
    bool GetForceDisableHWSpeedChange() override;
    virtual bool SetPCIELinkSpeedPrivateRegister(int speed, LinkOptions* options);

protected:
    virtual const char* ClassName() const { return "CEPGFXTorvik3Gen2"; }
    virtual unsigned ForceBit() const { return 6; }
    void UpDown(int width, const char* name, bool gen3, bool dz);
};

class CEPGFXUlrow09 : public CEPGFXTorvik3Gen2 {
public:
    using CEPGFXTorvik3Gen2::CEPGFXTorvik3Gen2;
    bool SetPCIELinkSpeed(int speed, LinkOptions* options) override;
};

class CEPGFXTorvik3Gen3 : public CEPGFXTorvik3Gen2 {
public:
    CEPGFXTorvik3Gen3(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access);
    bool IsGen3Supported() override { return true; }
    bool SetPCIELinkSpeed(int speed, LinkOptions* options) override;
    bool GetPCIELinkSpeed(int* speed) override;
    bool IsShortReconfigSupported() override { return false; }
    bool IsRenegotiationSupported() override;
    void SetUpDownLinkWidth(int width, LinkOptions* options) override;
    bool SetPCIELinkSpeedPrivateRegister(int speed, LinkOptions* options) override;

protected:
    const char* ClassName() const override { return "CEPGFXTorvik3Gen3"; }
    unsigned ForceBit() const override { return 8; }
};

class CEPGFXDZ : public CEPGFXTorvik3Gen3 {
public:
    CEPGFXDZ(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access);
    bool IsRenegotiationSupported() override;
    void SetUpDownLinkWidth(int width, LinkOptions* options) override;
    std::uint32_t ReadPortRegister(std::uint32_t index) override;
    void WritePortRegister(std::uint32_t index, std::uint32_t value) override;
};

class CEPGFXFZ : public CEPGFXDZ {
public:
    CEPGFXFZ(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access);
    bool IsRateModeSupported() override { return true; }
    bool SetRateMode(bool enable, int rate) override;
    bool ReadRateModes() override;
};
