// The north/south-bridge link of the older chipsets: the device objects of its two ends (the north
// port, which the north bridge may hide, and the south bridge's A-Link configuration space) and their
// link objects.
#pragma once

#include "links/RCLinks.h"
#include "pci/PCIDevice.h"

// The north-bridge port at 0:08.0 (or a given location), reached through the unhide sequence.
class CPCIDeviceNBSB : public vestrel::CPCIDeviceType1 {
public:
    CPCIDeviceNBSB();
    CPCIDeviceNBSB(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function);
    std::uint64_t ReadPCIReg64(std::uint16_t offset) override;
    bool WritePCIReg64(std::uint16_t offset, std::uint64_t value) override;
    std::uint32_t ReadPCIReg32(std::uint16_t offset) override;
    bool WritePCIReg32(std::uint16_t offset, std::uint32_t value) override;
    std::uint16_t ReadPCIReg16(std::uint16_t offset) override;
    bool WritePCIReg16(std::uint16_t offset, std::uint16_t value) override;
    std::uint8_t ReadPCIReg8(std::uint16_t offset) override;
    bool WritePCIReg8(std::uint16_t offset, std::uint8_t value) override;

private:
    std::uint8_t DevFn() const { return static_cast<std::uint8_t>(m_nDevice * 8 + (m_nFunction & 7)); }
};

// The south-bridge end: its configuration registers are the A-Link configuration registers.
class CPCIDeviceEPSB : public vestrel::CPCIDeviceType0 {
public:
    CPCIDeviceEPSB();
    std::uint64_t ReadPCIReg64(std::uint16_t offset) override;
    bool WritePCIReg64(std::uint16_t offset, std::uint64_t value) override;
    std::uint32_t ReadPCIReg32(std::uint16_t offset) override;
    bool WritePCIReg32(std::uint16_t offset, std::uint32_t value) override;
    std::uint16_t ReadPCIReg16(std::uint16_t offset) override;
    bool WritePCIReg16(std::uint16_t offset, std::uint16_t value) override;
    std::uint8_t ReadPCIReg8(std::uint16_t offset) override;
    bool WritePCIReg8(std::uint16_t offset, std::uint8_t value) override;
};

class CRCNBSBLink : public CRCTorvik2 {
public:
    explicit CRCNBSBLink(vestrel::CPCIDevice* device);

    bool SetPCIELinkSpeed(int speed, LinkOptions* options) override;
    bool GetPCIELinkSpeed(int* speed) override;
    void GetLinkTypeName(char* buffer, std::size_t capacity) override;
    bool IsLinkSupported() override;
    void SetLinkWidth(int width, LinkOptions* options) override;
    void SetShortLinkWidth(int width, LinkOptions* options) override;
    void SetUpDownLinkWidth(int width, LinkOptions* options) override;
    bool IsPCIELinkWidthSupported(int width) override { return width >= 1 && width <= 3; }
    bool SetForceDisableHWSpeedChange(bool on) override;
    bool GetForceDisableHWSpeedChange() override;
    virtual bool SetPCIELinkSpeedPrivateRegister(int speed, LinkOptions* options);

private:
    std::uint32_t Reg(std::uint32_t index) { return ReadPortReg(index * 4); }
    void SetReg(std::uint32_t index, std::uint32_t value) { WritePortReg(index * 4, value); }
    std::uint32_t ReadHold();
    void WriteHold(std::uint32_t value);
    void Scrambling(const LinkOptions& options);
    bool WaitWidth(const char* where);
};

// The south-bridge end of the link: A-Link port registers 0xA1, 0xA2, 0xA4 and core register 0x40.
class CEPSBLink : public CPCIELink {
public:
    explicit CEPSBLink(vestrel::CPCIDevice* device);

    bool IsGen2Supported() override;
    bool SetPCIELinkSpeed(int speed, LinkOptions* options) override;
    bool GetPCIELinkSpeed(int* speed) override;
    void GetLinkTypeName(char* buffer, std::size_t capacity) override;
    bool IsLinkWidthChangeSupported() override { return true; }
    bool GetShortReconfig() override;
    bool IsShortReconfigSupported() override { return true; }
    bool IsRenegotiationSupported() override;
    bool IsLinkSupported() override;
    void SetShortReconfig(bool enable) override;
    void SetLinkWidth(int width, LinkOptions* options) override;
    void SetShortLinkWidth(int width, LinkOptions* options) override;
    void SetUpDownLinkWidth(int width, LinkOptions* options) override;
    int GetPCIELinkWidth() override;
    bool IsPCIELinkWidthSupported(int width) override { return width >= 1 && width <= 3; }
    bool SetForceDisableHWSpeedChange(bool on) override;
    bool GetForceDisableHWSpeedChange() override;
    virtual bool SetPCIELinkSpeedPrivateRegister(int speed, LinkOptions* options);
};
