// The root-port end of the link to a graphics card: speed change by three methods, width change,
// secondary bus reset, retrain and equalisation status.
#pragma once

#include "links/RCLinks.h"

class CRCGFXLink : public CRCTorvik2 {
public:
    explicit CRCGFXLink(vestrel::CPCIDevice* device);
    ~CRCGFXLink() override = default;

    bool SetPCIELinkSpeed(int speed, LinkOptions* options) override;
    bool GetPCIELinkSpeed(int* speed) override;
    bool GetESMSpeed(int* speed) override;
    void GetLinkTypeName(char* buffer, std::size_t capacity) override;
    bool IsLinkWidthChangeSupported() override { return true; }
    bool IsShortReconfigSupported() override { return true; }
    void SetLinkWidth(int width, LinkOptions* options) override;
    void SetShortLinkWidth(int width, LinkOptions* options) override;
    void SetUpDownLinkWidth(int width, LinkOptions* options) override;
    int GetPCIELinkWidth() override;
    bool IsPCIELinkWidthSupported(int width) override;
    bool SetForceDisableHWSpeedChange(bool on) override;
    bool GetForceDisableHWSpeedChange() override;

    virtual bool RetrainWithEqualization(int speed, bool bypass);
    // Speeds in PCI Express encoding.
    virtual bool SecondaryBusReset(int speed);
    virtual bool RetrainLink(int speed);
    virtual bool GetEqualizationPhaseStatus(int lane, int rate, int phase, std::uint32_t* status);
    virtual void ReadLinkCapabilities(int* width, int* speed);
    virtual void ReadLinkStatus(int* width, int* speed);
    virtual void SetInitialTxPresets(int lane, int rate, int up, bool setUp, int down, bool setDown);
    virtual bool SetPCIELinkSpeedPrivateRegister(int speed, LinkOptions* options);
    bool CheckEqualizationComplete(int speed);

    // Speed-register layout of the port kind.
    enum Layout { LayoutM, LayoutS, LayoutD, LayoutL };
    Layout GetLayout() const;
    bool IsGenericPathPort() const { return m_bRP43F4; }
    bool IsExtendedSmnPort() const { return m_bRP14B8 || m_bRP14DB || m_bRP14ED || m_bRP150A; }
    bool IsVendralHostPort() const { return m_bRP1483Unmapped || m_bRP1483; }

    bool m_bCXL = false;
    bool m_bPhaseResult[3] = {};
    int m_nEqMode = 5;
    std::uint32_t m_nEqStatus[3] = {};
    std::uint32_t m_nCurrentSpeed = 0;
    std::uint32_t m_nFirstLane = 0;
    std::uint32_t m_nLinkWidth = 0;
    std::uint32_t m_nPortIndex = 0;
    std::uint32_t m_nMaxSpeed = 0;
    std::uint32_t m_nMaxWidth = 0;
    std::uint32_t m_nCoreNumber = 0;

private:
    std::uint32_t ReadCoreReg100();
    void WriteCoreReg100(std::uint32_t value);
    void ScramblingStep(const LinkOptions& options);
    void SaveGfxConfig(const LinkOptions& options, std::uint32_t* saved);
    void RestoreGfxConfig(const LinkOptions& options, const std::uint32_t* saved);
    bool WaitWidthDone(const char* where);
    bool IsLinkActive();
};
