// Root-complex links: the generic one over the standard registers, and the chipset/processor root port
// that knows its port family from its device id and reaches its link-controller registers.
#pragma once

#include "links/PCIELink.h"

class CRCGeneric : public CPCIELinkGeneric {
public:
    explicit CRCGeneric(vestrel::CPCIDevice* device);

    bool SetPCIELinkSpeed(int speed, LinkOptions* options) override;
    void GetLinkTypeName(char* buffer, std::size_t capacity) override;
    bool IsRenegotiationSupported() override { return false; }
    bool IsLinkSupported() override { return true; }
    void SetUpDownLinkWidth(int, LinkOptions*) override {}
};

class CRCTorvik2 : public CRCGeneric {
public:
    explicit CRCTorvik2(vestrel::CPCIDevice* device);

    bool IsGen2Supported() override;
    bool IsLinkWidthChangeSupported() override { return true; }
    bool GetShortReconfig() override;
    bool IsShortReconfigSupported() override { return true; }
    bool IsRenegotiationSupported() override;
    bool IsLinkSupported() override;
    void SetShortReconfig(bool enable) override;
    bool IsScramblingControlSupported() override { return true; }
    int GetPCIELinkWidth() override;
    virtual bool IsExcludedRootPort();

    bool HasGen3SpeedLayout() const;
    bool UsesPortRegisterMap() const { return m_bRP14A5; }
    bool UsesPlatformPortAccess() const;
    bool UsesDualCorePortAccess() const { return m_bRP1453 || m_bRP15D3 || m_bRP15FB; }
    // A port register by byte offset through the port kind's path.
    std::uint32_t ReadPortReg(std::uint32_t offset);
    void WritePortReg(std::uint32_t offset, std::uint32_t value);

    std::uint16_t m_nDeviceId = 0;
    // Indirect ports: the pair with the hide handling (true) or the plain pair.
    bool m_bUnhiddenIndirect = true;
    bool m_bRP5978 = false, m_bRP5A16 = false, m_bRP9603 = false, m_bRP1707 = false, m_bRP1512 = false,
         m_bRP1412 = false, m_bRP1522 = false, m_bNBSBPort = false, m_bRP1425 = false, m_bRP1439 = false,
         m_bRP1A02 = false, m_bRP157C = false, m_bRP1453 = false, m_bRP1454 = false, m_bRP15D3 = false,
         m_bRP15DB = false, m_bRP15FB = false, m_bRP15FD = false, m_bRP1483Unmapped = false, m_bRP1484 = false,
         m_bRP1483 = false, m_bRP1633 = false, m_bRP1635 = false, m_bRP1647 = false, m_bRP1648 = false,
         m_bRP14B8 = false, m_bRP14B9 = false, m_bRP14A5 = false, m_bRP14A7 = false, m_bRP43F4 = false,
         m_bRP14DB = false, m_bRP14DD = false, m_bRP14ED = false, m_bRP14EB = false, m_bRP150A = false,
         m_bRP150C = false;
};
