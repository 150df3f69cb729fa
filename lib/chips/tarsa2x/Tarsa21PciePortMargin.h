// Receiver margining of the Tarsa21 GPU's PCIe port: readiness, the margining register patch, the timing
// stepping lane by lane and of all lanes together, the link-speed restore, the transmitter equalisation
// report, the user's parameters, and the 2-D eye of a lane through the ESM25 PHY's own offsets.
#pragma once

#include "controls/margin/PcieGen4PortMargin.h"

#include <cstdint>

class CTarsa21EPPort;

// A margining command of the Tarsa21 port; the base's behaviour under its own name.
class CTarsa21MarginCommand : public CPCIEGen4MarginCommand {
public:
    CTarsa21MarginCommand(Command id, CPCIERCPort* port, const MarginConfig& config, std::uint8_t reverseLanes,
                          std::uint8_t width);
};

class CTarsa21PciePortMargin : public CPcieGen4PortMargin {
public:
    explicit CTarsa21PciePortMargin(CPCIERCPort* port);
    ~CTarsa21PciePortMargin() override;

    std::int32_t StepMarginUI(std::uint8_t lane, std::uint8_t receiver, std::uint8_t step, std::uint8_t step02UI,
                              int direction, std::uint32_t& errorCount) override;
    // Always 1; each listed lane's outcome (0 held, -1 failed, -7 link lost) in `status`.
    std::int32_t StepMarginUIParallel(Lanes lanes, std::uint8_t receiver, std::uint8_t step, std::uint8_t step02UI,
                                      int direction, std::uint32_t& errorCount, StatusTable& status) override;
    std::int32_t MarginPerLane2D(std::uint8_t lane, std::uint8_t receiver) override;
    // 0 at 16 GT/s in L0 (no write when already there), -7 when the retrain does not bring it back.
    std::int32_t RestoreLinkSpeed() override;
    // Programs the port's margining capabilities unless they are in place; 0.
    std::int32_t ApplyBIOSPatch() override;
    std::int32_t ApplyPhyPatch() override { return 0; }
    double GetLinkBitRate() override { return 16e9; }
    // Lanes 0 .. count - 1; the list is emptied first.
    void InitActiveLanes(std::uint8_t count) override;
    bool InitCheck() override;
    bool IsReadyFor2D() override;
    std::int32_t CollectTxEqParam(std::uint8_t lane) override;
    // The reports in the dated form (GenerateReportEx, Generate2DMarginReportEx).
    void WriteResultsCsv(const Lanes& lanes, const char* name) override { GenerateReportEx(lanes, name); }
    void WriteResults2DCsv(const Lanes& lanes, const char* name) override { Generate2DMarginReportEx(lanes, name); }

    // Ids as the control's (MarginParameterId); a u32 for all but id 1 (a double); null restores.
    void SetMarginParameter(std::uint32_t id, const void* value);
    bool CheckLinkAndInitLanes() { return IsReadyFor2D(); }
    void WriteMarginReport(const Lanes& lanes, const char* name) { GenerateReportEx(lanes, name); }
    void Write2DMarginReport(const Lanes& lanes, const char* name) { Generate2DMarginReportEx(lanes, name); }
    double GetDataRate() { return GetLinkBitRate(); }
    double GetCurrentLinkSpeed() const { return double(m_linkSpeed); }
    // Whether the port's margining registers hold the patched capabilities.
    bool BIOSPatchApplied();
    // The dwell of one step in milliseconds (64-bit), and its standard-output line once per stepping kind.
    std::uint64_t DwellMs(std::uint32_t errorLimit, bool& printedOnce);

    double GetDwellTime() const { return m_dwellTime; }
    std::uint32_t GetErrorCount() const { return m_errCnt; }
    std::uint32_t GetMarginBer() const { return m_marginBer; }
    std::uint32_t GetMaxTimingSteps() const { return m_maxTimingSteps; }
    std::uint32_t GetMaxVoltageSteps() const { return m_maxVoltageSteps; }
    std::uint32_t GetVoltageStepSize() const { return m_voltageStepSize; }
    bool IsParallel() const { return m_bParallel; }
    bool IsMarginBerSet() const { return m_marginBerSet; }
    bool IsDwellTimeSet() const { return m_dwellTimeSet; }
    bool IsErrCntSet() const { return m_errCntSet; }
    bool IsMaxTimingStepsSet() const { return m_maxTimingStepsSet; }
    bool IsMaxVoltageStepsSet() const { return m_maxVoltageStepsSet; }
    bool IsVoltageStepSizeSet() const { return m_voltageStepSizeSet; }

    static constexpr std::uint64_t kRestoreTimeoutNs = 2000999999;
    static constexpr std::uint64_t kResponseTimeoutMs = kStepResponseTimeoutMs;

protected:
    CTarsa21EPPort* EPPort() const;

    double m_dwellTime = 0.0;
    bool m_dwellTimeSet = false;
    std::uint32_t m_errCnt = 5;
    bool m_errCntSet = false;
    std::uint32_t m_marginBer = 10;
    bool m_marginBerSet = false;
    std::uint32_t m_maxTimingSteps = 0xFFFF;
    bool m_maxTimingStepsSet = false;
    std::uint32_t m_maxVoltageSteps = 0xFFFF;
    bool m_maxVoltageStepsSet = false;
    std::uint32_t m_voltageStepSize = 1;
    bool m_voltageStepSizeSet = false;
    bool m_bParallel = false;
    std::int32_t m_linkSpeed = 0;
};
