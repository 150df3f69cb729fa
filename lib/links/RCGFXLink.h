// The root-port end of the link to a graphics card: speed change by three methods, width change,
// secondary bus reset, retrain and equalisation status.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "links/RCLinks.h"

// One element of the equalisation log array: the record of a lane and rate in its first 32 values.
struct EqLogSlot {
    std::int32_t value[50];
};
// Per rate (3, 4, 5) the summary lines of SummarizeEqualization.
using EqSummary = std::map<int, std::vector<std::string>>;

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
    // Equalisation log. A TX equalisation record is five values: figure of merit, pre-cursor,
    // cursor, post-cursor, preset. Lanes above 15 are refused (false).
    virtual bool PCIeEqConfigLogControl(EqLogSlot (*records)[3], void* unused, const bool speeds[3],
                                        EqSummary* results, bool reset, bool retrain, bool clearHits);
    virtual bool SummarizeEqualization(const bool speeds[3], EqSummary* results, bool reset, bool retrain);
    virtual bool GetPcieTXEQSettings(int lane, std::int32_t* record, int rate);
    virtual bool GetPcieCPUTXEQSettings(int lane, std::int32_t* record, int rate);
    virtual void GetEqLogColumnNames(std::map<std::uint32_t, std::string>* names);
    // Equalisation register controls (mapped ports).
    virtual void SelectPortLane(int lane, int flag);
    virtual bool EqControl(int command, int rate, int* data, int count);
    virtual bool SetEqMode(int rate, int mode);
    virtual bool SetEqControlBit(int rate, int value, int kind);
    virtual bool SetEqPresetValue(int rate, int preset);
    virtual bool SetEqPresetMask(int rate, int mask);
    virtual bool SetEqSearchField(int rate, int value);
    virtual bool SetEqSearchEnable(int rate, int value);
    virtual bool SetPresetCoefficientTable(int rate, const int* tableA, bool setA, const int* tableB, bool setB);
    virtual std::uint16_t GetPresetTableField4(int rate, bool scaled, int index);
    virtual std::uint16_t GetPresetTableField5(int rate, bool scaled, int index);
    virtual int GetPresetCursor(int rate, bool scaled, int index);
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
    std::int32_t m_BestEq[16][30] = {};
    std::int32_t m_LocalEq[16][30] = {};
    std::int32_t m_PresetHits[16][30] = {};
    std::int32_t m_FomCopies[16][30] = {};
    std::uint32_t m_Receiver[7] = {};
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
    std::uint32_t ReadCoreReg(std::uint32_t offset);
    void WriteCoreReg(std::uint32_t offset, std::uint32_t value);
    bool ReadTXEQ(int lane, std::int32_t* record, int rate, bool local);
    std::uint32_t MapRead(std::uint32_t offset);
    void MapWrite(std::uint32_t offset, std::uint32_t value);
    int FullSwing(int rate);
};
