// Receiver margining of one Vessar or Wyndral root port: the one-dimensional run lane by lane with its
// readiness checks, the lane-group commands, the timing stepping, the link-speed restore, the margining
// parameters handed over by the control and the CSV reports.
#pragma once

#include "controls/margin/PcieGen4PortMargin.h"

#include "chips/tolmira/E16EyeState.h"

#include <cstdint>
#include <memory>
#include <string>

class CVSRRCPort;

// The margining parameters a control hands to a port margining object.
enum MarginParameterId : std::uint32_t {
    ID_SET_PCIE_MARGIN_BER = 0,
    ID_SET_PCIE_MARGIN_DWELL_TIME = 1,
    ID_SET_PCIE_MARGIN_ERR_CNT = 2,
    ID_SET_MARGIN_MAX_NUM_TIMING_STEPS = 3,
    ID_SET_MARGIN_MAX_NUM_VOLTAGE_STEPS = 4,
    ID_SET_MARGIN_VOLTAGE_STEP_SIZE = 5,
    ID_SET_MARGIN_PARALLEL = 6,
};

class CVSRPciePortMargin : public CPcieGen4PortMargin {
public:
    explicit CVSRPciePortMargin(CVSRRCPort* port);
    ~CVSRPciePortMargin() override;

    // Receiver 1 only (else -4); 0, -1, -5, -6, -7 or the last lane's result. The port's link-control
    // fields are restored on every return after they were set.
    std::int32_t MarginLink(std::uint8_t receiver, std::uint32_t laneMask, const char* reportName,
                            int marginBer) override;
    // No Command, Clear Error Log, No Command, Go To Normal to every lane; the last command's result.
    std::int32_t GoToNormalAfterMarginLanes(std::uint8_t receiver, const Lanes& lanes) override;
    std::int32_t StepMarginUI(std::uint8_t lane, std::uint8_t receiver, std::uint8_t step, std::uint8_t step02UI,
                              int direction, std::uint32_t& errorCount) override;
    std::int32_t MarginingPerLaneIncremental(std::uint8_t lane, std::uint8_t receiver) override;
    // 0 when the link is (back) at 16 GT/s in L0, -7 otherwise.
    std::int32_t RestoreLinkSpeed() override;
    std::int32_t ApplyBIOSPatch() override { return 0; }
    std::int32_t ApplyPhyPatch() override;
    // 16 GT/s whatever the link runs at.
    double GetLinkBitRate() override { return 16.0e9; }
    // Lanes 0 .. count - 1; the list is emptied first.
    void InitActiveLanes(std::uint8_t count) override;
    bool InitCheck() override;
    bool IsReadyFor2D() override;
    // The lane's 2-D eye through the E16 PHY's own slicer and phase codes: one row (the lane's earlier
    // rows are dropped); 0, or -1 when nothing was measured.
    std::int32_t MarginPerLane2D(std::uint8_t lane, std::uint8_t receiver) override;
    void CreateAllCommands() override;
    void WriteResultsCsv(const Lanes& lanes, const char* name) override;
    void WriteResults2DCsv(const Lanes& lanes, const char* name) override;

    // Stores one parameter (a u32 for ids 0 and 2-5, a double for id 1, nothing read for 6); a null value
    // restores the default and clears the flag.
    void SetMarginParameter(std::uint32_t id, const void* value);
    bool CheckPortReorderConstraint(std::uint8_t lane);
    // The last type-0 function below the port: "BB:DD.F  <description>  Vendor VVVV  Device DDDD" (no line
    // feed); unchanged when there is none.
    void GetEPInfo(CVSRRCPort* port, std::string& text);

    // The piece-wise names of base slots that callers use.
    bool CheckLinkAndInitLanes() { return IsReadyFor2D(); }
    void WriteMarginReport(const Lanes& lanes, const char* name) { WriteResultsCsv(lanes, name); }
    void Write2DMarginReport(const Lanes& lanes, const char* name) { WriteResults2DCsv(lanes, name); }

    CVSRRCPort* GetRootPort() const { return m_pRCPort; }
    std::int32_t GetMarginBer() const { return m_marginBer; }
    double GetDwellTime() const { return m_dwellTime; }
    std::uint32_t GetErrorCount() const { return m_uerrcnt; }
    std::uint32_t GetMaxTimingStep() const { return m_uMaxTimingStep; }
    std::uint32_t GetMaxVoltageStep() const { return m_uMaxVoltageStep; }
    std::uint32_t GetVoltageStepSize() const { return m_uvStepSize; }
    bool GetParallel() const { return m_bParallel; }
    std::int32_t GetLinkSpeed() const { return m_linkSpeed; }

    // How long RestoreLinkSpeed waits for the retrain, and a step for a receiver's answer.
    static constexpr std::uint64_t kRestoreTimeoutNs = 2000999999;
    static constexpr std::uint64_t kResponseTimeoutMs = kStepResponseTimeoutMs;

protected:
    // The class name in messages, and the command objects of the chip.
    virtual const char* Name() const { return "CVSRPciePortMargin"; }
    virtual std::unique_ptr<CPCIEGen4MarginCommand> MakeCommand(CPCIEGen4MarginCommand::Command id,
                                                                const CPCIEGen4MarginCommand::MarginConfig& row,
                                                                std::uint8_t reverseLanes, std::uint8_t width);
    // One side of a lane: offsets from `first` below N; the largest offset that held (0 when none did)
    // and the last step status.
    std::int32_t WalkSide(std::uint8_t lane, std::uint8_t receiver, unsigned first, std::uint8_t n, std::uint8_t step02,
                          int direction, std::uint32_t& held, bool& anyHeld);
    // The 2-D margining's root port (null when the port is not of the family's class), its eye state and
    // its sweeps.
    virtual CVSRRCPort* EyePort() const;
    virtual PhyEyeState& FamilyEyeState() const { return VessarEyeState(); }
    virtual double HorizontalSweep(CVSRRCPort* port, std::uint32_t phy, std::uint32_t lane, std::uint32_t rate,
                                   std::uint32_t bypass, double measTime, int direction, std::string& text,
                                   std::uint8_t logicalLane);
    virtual double VerticalSweep(CVSRRCPort* port, std::uint32_t phy, std::uint32_t lane, std::uint32_t bypass,
                                 std::uint32_t dacStep, int direction, double measTime, std::string& text,
                                 std::uint8_t logicalLane);

    CVSRRCPort* m_pRCPort;
    std::int32_t m_linkSpeed = 0;
    double m_dwellTime = 0.0;
    bool m_dwellTimeSet = false;
    std::uint32_t m_uerrcnt = 1;
    bool m_uerrcntSet = false;
    std::int32_t m_marginBer = 10;
    bool m_marginBerSet = false;
    std::uint32_t m_uMaxTimingStep = 25;
    bool m_uMaxTimingStepSet = true;
    std::uint32_t m_uMaxVoltageStep = 100;
    bool m_uMaxVoltageStepSet = true;
    std::uint32_t m_uvStepSize = 1;
    bool m_uvStepSizeSet = false;
    bool m_bParallel = false;
};

// The Wyndral port margining: the same run with the Wyndral command classes.
class CWDLPciePortMargin : public CVSRPciePortMargin {
public:
    using CVSRPciePortMargin::CVSRPciePortMargin;

protected:
    const char* Name() const override { return "CWDLPciePortMargin"; }
    CVSRRCPort* EyePort() const override;
    PhyEyeState& FamilyEyeState() const override { return WyndralEyeState(); }
    double HorizontalSweep(CVSRRCPort* port, std::uint32_t phy, std::uint32_t lane, std::uint32_t rate,
                           std::uint32_t bypass, double measTime, int direction, std::string& text,
                           std::uint8_t logicalLane) override;
    double VerticalSweep(CVSRRCPort* port, std::uint32_t phy, std::uint32_t lane, std::uint32_t bypass,
                         std::uint32_t dacStep, int direction, double measTime, std::string& text,
                         std::uint8_t logicalLane) override;
    std::unique_ptr<CPCIEGen4MarginCommand> MakeCommand(CPCIEGen4MarginCommand::Command id,
                                                        const CPCIEGen4MarginCommand::MarginConfig& row,
                                                        std::uint8_t reverseLanes, std::uint8_t width) override;
};
