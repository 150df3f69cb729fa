// Receiver lane margining of one PCIe port at Gen4 and above: link checks, the receiver's margining
// parameters, the error-count limit, timing stepping lane by lane or all lanes together, the return to
// normal settings and the CSV reports. Every chip's port margin derives from it.
#pragma once

#include "controls/margin/MarginResults.h"
#include "controls/margin/PCIEGen4MarginCommand.h"
#include "controls/margin/PCIERCPort.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vestrel {
class CPCIEECaps;
}

// A lane's margining parameters as its receiver reports them.
struct LaneCaps {
    std::uint8_t capFlags = 0;
    std::uint8_t numVoltageSteps = 0;
    std::uint8_t numTimingSteps = 0;
    std::uint8_t maxTimingOffset = 0; // percent of a unit interval
    std::uint8_t maxVoltageOffset = 0;
    std::uint8_t sampleRateVoltage = 0;
    std::uint8_t sampleRateTiming = 0;
    std::uint8_t sampleCount = 0;
    std::uint8_t maxLanes = 0;
};

enum PcieMarginCapability : std::uint8_t {
    PCIE_MARGIN_CAP_ERR_SAMPLER = 1,
    PCIE_MARGIN_CAP_SAMPLE_REPORT = 2,
    PCIE_MARGIN_CAP_LR_TIMING = 4,
    PCIE_MARGIN_CAP_UD_VOLT = 8,
    PCIE_MARGIN_CAP_VOLTAGE = 16,
};

class CPcieGen4PortMargin {
public:
    using Lanes = std::vector<std::uint8_t>;
    using StatusTable = std::map<std::int32_t, std::int32_t>;

    explicit CPcieGen4PortMargin(CPCIERCPort* port);
    CPcieGen4PortMargin(const CPcieGen4PortMargin&) = delete;
    CPcieGen4PortMargin& operator=(const CPcieGen4PortMargin&) = delete;
    virtual ~CPcieGen4PortMargin();

    virtual std::int32_t MarginLink(std::uint8_t receiver, std::uint32_t laneMask, const char* reportName,
                                    int marginBer);
    virtual std::int32_t MarginLinkParallel(std::uint8_t receiver, std::uint32_t laneMask, const char* reportName,
                                            int marginBer, std::uint8_t errorLimit);
    virtual std::int32_t MarginLink2D(std::uint8_t receiver, std::uint32_t laneMask, const char* reportName,
                                      int marginBer);
    virtual std::int32_t MarginLinkNonDestructive() { return -11; }
    virtual std::uint8_t GetReverseLanesStrap() { return std::uint8_t(m_bstrapReverseLanes); }
    virtual void SetReverseLanesStrap(std::int32_t strap) { m_bstrapReverseLanes = strap; }
    virtual CPCIEGen4MarginCommand* GetCommand(std::int32_t id);
    virtual bool FindMarginCapability(std::uint32_t& offset);
    virtual std::int32_t InvariantParametersLanes(std::uint8_t receiver, const Lanes& lanes);
    virtual std::int32_t ErrorCountLimitLanes(std::uint8_t receiver, const Lanes& lanes, std::uint8_t limit);
    virtual std::int32_t ClearErrorLogLanes(std::uint8_t receiver, const Lanes& lanes);
    virtual std::int32_t ClearErrorLogAfterMarginLanes(std::uint8_t receiver, const Lanes& lanes);
    virtual std::int32_t GoToNormalAfterMarginLanes(std::uint8_t receiver, const Lanes& lanes);
    virtual void SetLaneCapability(std::uint8_t lane, std::int32_t id, std::uint8_t value);
    virtual bool CheckCapability(std::uint8_t lane, std::uint8_t selector);
    // One timing step of one lane (direction 1 right, 0 left): 0 passed, else failed; -7/-8/-9 link failure.
    virtual std::int32_t StepMarginUI(std::uint8_t lane, std::uint8_t receiver, std::uint8_t step,
                                      std::uint8_t step02UI, int direction, std::uint32_t& errorCount) = 0;
    // One timing step of several lanes; writes every listed lane's entry of the status table.
    virtual std::int32_t StepMarginUIParallel(Lanes lanes, std::uint8_t receiver, std::uint8_t step,
                                              std::uint8_t step02UI, int direction, std::uint32_t& errorCount,
                                              StatusTable& status);
    virtual std::int32_t StepMarginUIMarginOffsetPerLaneParallel() { return 0; }
    virtual std::int32_t MarginingPerLaneIncremental(std::uint8_t lane, std::uint8_t receiver);
    virtual std::int32_t MarginingPerLinkIncremental(Lanes lanes, std::uint8_t receiver);
    virtual std::int32_t MarginPerLane2D(std::uint8_t /*lane*/, std::uint8_t /*receiver*/) { return -1; }
    virtual std::int32_t RestoreLinkSpeed() = 0;
    virtual std::int32_t CheckLinkStatus(LinkDetails& details, std::uint32_t periodMs);
    virtual std::int32_t CheckASPMAndPowerState(LinkDetails& details);
    virtual bool IsLinkFailure(std::int32_t code) { return code == -9 || code == -8 || code == -7; }
    virtual std::int32_t ApplyBIOSPatch() = 0;
    virtual std::int32_t ApplyPhyPatch() = 0;
    virtual double GetLinkBitRate();
    virtual void InitActiveLanes(std::uint8_t count);
    virtual bool InitCheck() = 0;
    virtual bool IsReadyFor2D() { return false; }
    virtual void CreateAllCommands();
    virtual void TimingStepsToUI(std::uint8_t lane, std::uint8_t steps, float& ui);
    virtual void LogLanes(const std::string& title, const Lanes& lanes);
    virtual void WriteResultsCsv(const Lanes& lanes, const char* name);
    virtual void GenerateReportEx(const Lanes& lanes, const char* name);
    virtual bool GetReportDirectory(std::string& dir);
    virtual std::int32_t RemoveDirectoryTree(const std::string& path);
    virtual std::int32_t CollectTxEqParam(std::uint8_t /*lane*/) { return 0; }
    virtual void WriteResults2DCsv(const Lanes& lanes, const char* name);
    virtual void Generate2DMarginReportEx(const Lanes& lanes, const char* name);

    // The result record the runs write and the reports read: that of the most derived margin.
    virtual PCIEGen4PortMarginResult& GetResultRecord() { return m_result; }

    static bool GetRequiredBitCount(std::uint32_t errorCount, std::uint32_t exponent, double& bits);
    static bool GetRequiredBitCountKZ200(std::uint32_t errorCount, std::uint32_t exponent, double& bits);
    // Steps that make 0.2 UI on a lane with n timing steps over m percent of a UI.
    static std::uint8_t Step02UI(std::uint8_t n, std::uint8_t m);

    static std::string GetMarginResultPath() { return s_marginResultPath; }
    static std::list<std::string> GetMarginResults() { return s_marginResults; }
    static bool SetMarginResultPath(const std::string& name);
    static void AddMarginResult(const std::string& fileName);
    static std::string GetTimeString();
    static std::string GetDateTimeStamp();

    static std::string s_marginResultPath;
    static std::list<std::string> s_marginResults;

    const Lanes& GetActiveLanes() const { return m_activeLanes; }
    std::int32_t GetWaitTime() const { return m_waitTime; }
    const std::map<std::uint8_t, LaneCaps>& GetLaneCaps() const { return m_laneCaps; }

protected:
    // The joint timing stepping of all lanes (right, normal settings, left, normal settings) under a
    // Debug title; -1 when a lane lacks timing margining.
    std::int32_t TimingPerLink(const Lanes& lanes, std::uint8_t receiver, const char* title);
    Lanes SelectLanes(std::uint32_t laneMask) const;
    // Runs a command by id; -1 when the table has none.
    std::int32_t Run(std::int32_t id, std::uint8_t receiver, std::uint8_t payload, std::uint8_t lane,
                     std::uint8_t& response);
    std::int32_t NormalSequence(std::uint8_t receiver, const Lanes& lanes, const std::vector<std::int32_t>& ids);
    // The file a 1-D report goes to, or empty (with an Error line) when no directory can be had.
    std::string ReportFile(const std::string& prefix, vestrel::CPCIDevice* named, const std::string& dir,
                           const std::string& suffix);

    // How one poll of a lane's answer to a Step Timing command ends.
    enum class StepAnswer { Pending, Held, Failed, SpeedDropped };
    // How long a receiver may take to answer a step.
    static constexpr std::uint64_t kStepResponseTimeoutMs = 200;
    // The Step Timing payload: the offset in bits 5:0, bit 6 set for direction 0 (left).
    static std::uint8_t StepTimingPayload(std::uint8_t step, int direction);
    // Writes the Step Timing command of `step` to the lane: 0, -1 without the command, else the write's
    // failure (with its Error line, `caller` naming the stepping).
    std::int32_t SendStepTiming(const char* caller, std::uint8_t receiver, std::uint8_t lane, std::uint8_t step,
                                int direction);
    // Port register 0x290 (link speed control) bits 15:14 both set: the link runs at 16 GT/s.
    bool LinkAtGen4Rate();
    // Reads the lane's answer once and judges it; `caller` names the stepping in the log lines. State 2
    // holds; state 3 holds from the 0.2 UI step on; state 0 fails; state 1 (waits 1 ms) and a failed read
    // stay pending up to the response timeout, unless the link left 16 GT/s. `response` keeps the payload.
    StepAnswer PollStepAnswer(const char* caller, CPCIEGen4MarginCommand& command, std::uint8_t lane,
                              std::uint8_t receiver, std::uint8_t step, std::uint8_t step02UI, int direction,
                              std::uint64_t elapsedMs, std::int32_t& readStatus, std::uint8_t& response);
    // Polls one lane every 10 us until its answer settles. `held` tells whether the step holds; the
    // result is the last read's status, or RestoreLinkSpeed's after a speed drop. `errorCount` takes
    // bits 5:0 of every answer read.
    std::int32_t AwaitStepAnswer(const char* caller, CPCIEGen4MarginCommand& command, std::uint8_t lane,
                                 std::uint8_t receiver, std::uint8_t step, std::uint8_t step02UI, int direction,
                                 std::uint32_t& errorCount, bool& held);
    // Polls the lanes marked -11 every 10 us until each settles: 0 held, -1 failed (a speed drop that
    // RestoreLinkSpeed mends included), -7 link speed lost.
    void AwaitStepAnswers(const char* caller, CPCIEGen4MarginCommand& command, const Lanes& lanes,
                          std::uint8_t receiver, std::uint8_t step, std::uint8_t step02UI, int direction,
                          StatusTable& marks);
    // "Margin Step: " with the step, its error count and its share of a UI, on standard output.
    void PrintTimingStep(std::uint8_t lane, std::uint8_t step, std::uint32_t errors);
    // Margining readiness of the port (InitCheck): the link check, the active lanes, then Margining Ready
    // and, when the receiver uses driver software, Margining Software Ready of `caps` (read `settleMs`
    // apart); "Margining not ready." otherwise.
    bool MarginingReady(vestrel::CPCIEECaps* caps, std::uint64_t settleMs);
    // Readiness for the 2-D eye: 8 or 16 GT/s (else `speedLine` on standard output), ASPM off and D0;
    // stores the speed in `linkSpeed` and the port and fills the active lanes.
    bool LinkReadyFor2D(const char* speedLine, std::int32_t& linkSpeed);
    // Speeds the link back up to 16 GT/s through register 0x290 and waits up to `timeoutNs` for L0: 0,
    // else -7. A link already at the rate is only checked for L0.
    std::int32_t RetrainToGen4(std::uint64_t timeoutNs);

    std::map<std::int32_t, std::unique_ptr<CPCIEGen4MarginCommand>> m_commands;
    std::map<std::uint8_t, LaneCaps> m_laneCaps;
    Lanes m_activeLanes;
    CPCIERCPort* m_pPort = nullptr;
    PCIEGen4PortMarginResult m_result;
    std::int32_t m_bstrapReverseLanes = 0;
    std::int32_t m_waitTime = 0;
    StatusTable m_leftStatus;
    StatusTable m_rightStatus;
    StatusTable m_leftMargin;
    StatusTable m_rightMargin;
    // Side choices of the per-lane runs that split right and left (set by the chip's parameters).
    bool m_marginLeftOnly = false;
    bool m_marginRightOnly = false;
    bool m_marginBothSides = true;
    bool m_stepReturn = false;
    bool m_stepState = false; // cleared before every single step; read by the chip's steps
    bool m_leftFirst = false;
};
