// The SVI2 voltage controls of the Tarsa2x GPUs: rails served by the GPU's SVI2 interface (as the video
// BIOS describes them) or by the board's regulators and potentiometers (chosen by board id).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "controls/VoltageControl.h"

class CGenericVoltageControl;
class CVoltageLookupFile;
class CRegAccessSeq;
class CBranoxVoltageDataControl;
struct SVI2RailInfo;

namespace hvx::chips::tarsa2x {
struct SVI2BoardTable;
}

// One implementation for the four chips; the final classes give their class name, chip model and board table.
class CTarsa2xSVI2VoltageControl : public CGraphicsVoltageControl {
public:
    // The family's own numbering of the SVI2 rails.
    enum Svi2Rail : std::uint32_t { SVI2_VDDGFX = 0, SVI2_VDDC = 1, SVI2_MVDDQ = 2, SVI2_VDDCI = 3, SVI2_MVDDC = 4 };
    // Volts the main rails never go above (after the MVDD ratio).
    static constexpr double kMainRailMax = 1.55;
    // The voltage list of the SVI2 rails holds this many entries.
    static constexpr std::int32_t kSvi2ListEntries = 161;

    ~CTarsa2xSVI2VoltageControl() override;

    double GetVDDC() override;
    double GetVDDCMeasured() override;
    double GetVDDCCurrent() override;
    bool SetVDDC(double volts) override;
    double GetVDDGfx() override;
    double GetVDDGfxMeasured() override;
    double GetVDDGfxCurrent() override;
    bool SetVDDGfx(double volts) override;
    double GetVDDCI() override;
    double GetVDDCICurrent() override;
    bool SetVDDCI(double volts) override;
    double GetVDDCIMeasured() override;
    double GetMVDDC() override;
    bool SetMVDDC(double volts) override;
    double GetMVDDCMeasured() override;
    double GetMVDDCCurrent() override;
    double GetMVDDQ() override;
    bool SetMVDDQ(double volts) override;
    double GetMVDDQMeasured() override;
    double GetMVDDQCurrent() override;
    // Rail 8 ("1.8V") and rail 46 ("0.75V") through the base's slots of those rails.
    double GetVDD1V8() override { return GetVDD18(); }
    bool SetVDD1V8(double volts) override { return SetVDD18(volts); }
    double GetVDD0V75() override { return GetVDD075(); }
    bool SetVDD0V75(double volts) override { return SetVDD075(volts); }
    double GetRail47() override;
    bool SetRail47(double volts) override;
    double GetRail48() override;
    bool SetRail48(double volts) override;
    double GetRail49() override;
    bool SetRail49(double volts) override;
    double GetVPP() override;
    bool SetVPP(double volts) override;
    // EVV is not supported: Error line, 0.0.
    double GetLeakageVDDC() override;
    double GetLeakageVDDCI() override;
    // Fills the 161 SVI2 codes (550..1550 mV) and says whether the rail is served by SVI2 (or by its
    // regulator's own list); false with an Error line and nothing written when capacity is below 161.
    bool GetVoltagelist(std::int32_t* values, std::uint32_t capacity, std::int32_t* count, std::int32_t rail) override;
    // EVV is not supported: Error line, false, the arguments untouched.
    bool GetVoltageTable(std::uint32_t* table, std::uint32_t capacity, std::uint32_t* count, std::int32_t rail) override;
    // Older names of the two lookup-file operations.
    bool LoadMVDDCLookupFile(const char* path) override { return SetMVDDCLookupFile(path); }
    bool LoadVDDCILookupFile(const char* path) override { return SetVDDCILookupFile(path); }
    int SpareQueryF() override { return 0; }

    double GetVDD18();
    bool SetVDD18(double volts);
    double GetVDD075();
    bool SetVDD075(double volts);
    // The path must open for reading; it is copied. False (and the kept path cleared) otherwise.
    virtual bool SetMVDDCLookupFile(const char* path);
    virtual bool SetVDDCILookupFile(const char* path);
    // Runs the one-time set-up; true once it has run.
    virtual bool IsSVI2ControlUsable();
    // Nothing calls it; a copy would share the owned drivers, so it answers null with an Error line.
    virtual CTarsa2xSVI2VoltageControl* Clone();

    // The one-time rail and regulator set-up per board.
    void InitializeVoltageControl();
    // The rail's SVI2 loop and plane from the video BIOS; outputs untouched on false.
    bool GetVBIOSSVIPlane(std::uint32_t rail, std::uint32_t* loop, std::uint32_t* plane);
    bool IsFirmwareVoltageForcingAvailable();
    // VID in force after a status poll (switching telemetry on once per loop); volts and current code.
    bool GetVDDC(std::uint32_t rail, double* volts, double* current);
    bool GetSVI2Telemetry(std::uint32_t rail, double* volts, double* current);
    bool GetScaledCurrentValue(std::uint32_t rail, double* amperes, double code);
    // op 1 multiplies by the rail's ratio, op 0 divides; the input when the rail has none.
    double GetFinalVolt(std::int32_t rail, std::int32_t op, double volts);
    bool SetVoltagePlane(std::uint32_t rail, double volts);
    std::uint32_t Volt2SVID(double volts);
    bool SetSVIVoltageFirmwareMethod(std::uint32_t rail, double volts);

    // Read-only views for tests and pages.
    const std::map<std::int32_t, bool>& GetRailMap() const { return m_RailMap; }
    const std::map<std::int32_t, float>& GetRailRatios() const { return m_RailRatio; }
    const std::string& GetBoardId() const { return m_BoardId; }
    bool IsSVI2Rail(std::uint32_t rail) const;
    CGenericVoltageControl* GetRegulator(std::int32_t railId) const;
    void SetPollLimit(std::uint32_t limit) { m_PollLimit = limit; }
    const char* ClassName() const { return m_className; }

protected:
    CTarsa2xSVI2VoltageControl(CGraphicsDevice* device, const char* className, const char* model,
                               const hvx::chips::tarsa2x::SVI2BoardTable& boards);

    // The shared main-rail check: NaN, at most 0 or above 1.55 V are refused with an Error line.
    bool CheckMainRail(const char* operation, double volts);
    // On the regulator path: outside the driver's own list (when it has one) is refused with an Error line.
    bool CheckRegulatorList(const char* operation, CGenericVoltageControl* regulator, double volts);
    bool SetThroughRegulator(const char* operation, CGenericVoltageControl* regulator, double volts);
    double ReadRegulator(CGenericVoltageControl* regulator);
    // A clamped auxiliary set: NaN refused; a clamp logs a Warning with requested and applied volts.
    bool SetClamped(const char* operation, CGenericVoltageControl* regulator, double volts, double low, double high);
    double Current(const char* name, std::uint32_t svi2Rail, std::uint32_t scalingRail, bool flag);
    CBranoxVoltageDataControl* VoltageData();
    bool PollStatus(std::uint32_t loop, const char* operation);
    std::uint32_t Read(std::uint32_t index);
    void Write(std::uint32_t index, std::uint32_t value);
    void WarnSharedLoop(const char* rail, const char* other);
    void PutRail(std::int32_t rail) { m_RailMap[rail] = true; }

    CGraphicsDevice* m_pGraphicsDevice;
    bool m_bSVI2Usable = false;
    bool m_bInitialized = false;
    std::uint32_t m_PollLimit = 1000;
    std::unique_ptr<CGenericVoltageControl> m_pVDDCRegulator;
    std::unique_ptr<CGenericVoltageControl> m_pMVDDCRegulator;
    std::unique_ptr<CGenericVoltageControl> m_pMVDDQRegulator;
    std::unique_ptr<CGenericVoltageControl> m_pVDDCIRegulator;
    std::unique_ptr<CGenericVoltageControl> m_pVDDGfxRegulator;
    std::unique_ptr<CGenericVoltageControl> m_pRail49Regulator;
    std::unique_ptr<CGenericVoltageControl> m_pVDD18Regulator;
    std::unique_ptr<CGenericVoltageControl> m_pVDD075Regulator;
    std::unique_ptr<CGenericVoltageControl> m_pVPPRegulator;
    std::unique_ptr<CGenericVoltageControl> m_pRail48Pot;
    std::unique_ptr<CGenericVoltageControl> m_pRail47Pot;
    bool m_bVDDC_SVI2Supported = false;
    bool m_bVDDCI_SVI2Supported = false;
    bool m_bMVDDC_SVI2Supported = false;
    bool m_bMVDDQ_SVI2Supported = false;
    bool m_bVDDGfx_SVI2Supported = false;
    std::unique_ptr<CVoltageLookupFile> m_pLookupFile;
    bool m_bTelemetryLoop0On = false;
    bool m_bTelemetryLoop1On = false;
    std::string m_MVDDCLookupPath;
    bool m_bMVDDCLookupPathSet = false;
    std::string m_VDDCILookupPath;
    bool m_bVDDCILookupPathSet = false;
    std::string m_BoardId;
    double m_dVDD18Min = 1.6, m_dVDD18Max = 2.0;
    double m_dVPPMin = 1.62, m_dVPPMax = 1.98;
    double m_dVDD075Min = 0.55, m_dVDD075Max = 0.975;
    double m_dRail47Min = 0.65, m_dRail47Max = 0.85;
    std::map<std::int32_t, float> m_RailRatio;
    CRegAccessSeq* m_pGfxAccessSeq = nullptr;
    // MVDDQ is the MVDDC supply: the MVDDQ operations use the MVDDC ones.
    bool m_bMVDDQFollowsMVDDC = false;
    // The base's SVI2 telemetry capability.
    bool m_bSVI2Telemetry = false;
    // VDDGfx and VDDC are one regulator loop on this board.
    bool m_bGfxSocShareLoop = false;

private:
    const char* m_className;
    const char* m_model;
    const hvx::chips::tarsa2x::SVI2BoardTable& m_boards;
};

class CTarsa21SVI2VoltageControl : public CTarsa2xSVI2VoltageControl {
public:
    explicit CTarsa21SVI2VoltageControl(CGraphicsDevice* device);
};
class CTarsa22SVI2VoltageControl : public CTarsa2xSVI2VoltageControl {
public:
    explicit CTarsa22SVI2VoltageControl(CGraphicsDevice* device);
};
class CTarsa23SVI2VoltageControl : public CTarsa2xSVI2VoltageControl {
public:
    explicit CTarsa23SVI2VoltageControl(CGraphicsDevice* device);
};
class CTarsa24SVI2VoltageControl : public CTarsa2xSVI2VoltageControl {
public:
    explicit CTarsa24SVI2VoltageControl(CGraphicsDevice* device);
};
