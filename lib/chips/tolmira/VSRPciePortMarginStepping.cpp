// Timing margining of one lane of a Vessar or Wyndral root port: the walk of each side and the single
// Step Timing command with its set-up wait, dwell and error count.
#include "chips/tolmira/VSRPciePortMargin.h"

#include "access/ToolLog.h"
#include "chips/tolmira/VSRRCPort.h"
#include "platform/Platform.h"

#include <cmath>
#include <iostream>

namespace {

hvx::platform::Clock& platformClock()
{
    return hvx::platform::Platform::current().clock();
}

// The receiver's error-count limit is 5: a count of 4 still holds.
constexpr std::uint32_t kMaxHeldErrors = 4;

} // namespace

std::int32_t CVSRPciePortMargin::WalkSide(std::uint8_t lane, std::uint8_t receiver, unsigned first, std::uint8_t n,
                                          std::uint8_t step02, int direction, std::uint32_t& held, bool& anyHeld)
{
    std::int32_t status = -1;
    held = 0;
    anyHeld = false;
    for (unsigned offset = first; offset < n; ++offset) {
        std::uint32_t errors = 0;
        status = StepMarginUI(lane, receiver, std::uint8_t(offset), step02, direction, errors);
        if (status != 0) {
            CToolLog::Instance().Debug << " MarginingPerLaneIncremental: Failed at " << ", offset " << held
                                       << ", Error Count " << errors << std::endl;
            break;
        }
        // The side's margin is the largest offset that held.
        held = offset;
        anyHeld = true;
    }
    return status;
}

std::int32_t CVSRPciePortMargin::MarginingPerLaneIncremental(std::uint8_t lane, std::uint8_t receiver)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << " Margining Lane = " << unsigned(lane) << " Margining Receiver = " << unsigned(receiver) << std::endl;
    const LaneCaps caps = m_laneCaps[lane];
    const std::uint8_t n = caps.numTimingSteps;
    const std::uint8_t step02 = Step02UI(n, caps.maxTimingOffset);
    if (!CheckCapability(lane, PCIE_MARGIN_CAP_LR_TIMING)) {
        log.Error << " MarginUI: UI margining capability not supported, Lane: " << unsigned(lane) << std::endl;
        return -1;
    }
    PCIEGen4PortMarginResult& record = GetResultRecord();

    log.Debug << " Margining Right.... " << std::endl;
    std::cout << " Margining Right.... " << std::endl;
    std::uint32_t right = 0;
    bool anyHeld = false;
    std::int32_t status = WalkSide(lane, receiver, 0, n, step02, 1, right, anyHeld);
    std::cout << std::endl;
    float ui = 0.0f;
    TimingStepsToUI(lane, std::uint8_t(right), ui);
    record.AddLaneMargin(lane, {0.0f, ui});
    record.AddLaneStep(lane, {0, right});
    if (IsLinkFailure(status)) {
        record.AddLaneMargin(lane, {0.0f, 0.0f});
        record.AddLaneStep(lane, {0, 0});
        return status;
    }
    log.Debug << " MarginingPerLaneIncremental: Margin offset " << right << std::endl;
    GoToNormalAfterMarginLanes(receiver, {lane});

    log.Debug << " Margining Left.... " << std::endl;
    std::cout << " Margining Left.... " << std::endl;
    std::uint32_t left = 0;
    if (n >= 2)
        status = WalkSide(lane, receiver, 1, n, step02, 0, left, anyHeld);
    TimingStepsToUI(lane, std::uint8_t(left), ui);
    record.AddLaneMargin(lane, {0.0f, ui != 0.0f ? -ui : 0.0f});
    record.AddLaneStep(lane, {0, left});
    if (IsLinkFailure(status))
        return status;
    log.Debug << " MarginingPerLaneIncremental: Margin offset " << left << std::endl;
    GoToNormalAfterMarginLanes(receiver, {lane});
    return 0;
}

std::int32_t CVSRPciePortMargin::StepMarginUI(std::uint8_t lane, std::uint8_t receiver, std::uint8_t step,
                                              std::uint8_t step02UI, int direction, std::uint32_t& errorCount)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << " StepMarginUI: " << ", lane : " << unsigned(lane) << ", receiverNum : " << unsigned(receiver)
              << ", marginOffset : " << unsigned(step) << ", Point2UINumSteps : " << unsigned(step02UI)
              << ", direction : " << direction << ", errorCount : " << errorCount << ", m_waitTime : " << m_waitTime
              << std::endl;
    if (direction != 0 && direction != 1) {
        log.Error << " StepMarginUI: Wrong direction given " << direction << std::endl;
        return -1;
    }
    m_waitTime = 100;
    platformClock().sleepMilliseconds(std::uint64_t(m_waitTime));
    log.Debug << " StepMarginUI: [After Sleep m_waitTime]" << ", lane : " << unsigned(lane)
              << ", marginOffset : " << unsigned(step) << ", Point2UINumSteps : " << unsigned(step02UI)
              << ", direction : " << direction << ", m_waitTime : " << m_waitTime << std::endl;
    LinkDetails details;
    std::int32_t status = CheckLinkStatus(details, 1000);
    log.Debug << " StepMarginUI: [After CheckMarginPreCondition]" << ", lane : " << unsigned(lane)
              << ", marginOffset : " << unsigned(step) << ", Point2UINumSteps : " << unsigned(step02UI)
              << ", direction : " << direction << std::endl;
    if (status != 0)
        return status;

    if (const std::int32_t written = SendStepTiming("StepMarginUI", receiver, lane, step, direction); written != 0)
        return written;
    CPCIEGen4MarginCommand* command = GetCommand(CPCIEGen4MarginCommand::STEP_TIMING);

    bool held = false;
    status = AwaitStepAnswer("StepMarginUI", *command, lane, receiver, step, step02UI, direction, errorCount, held);
    if (IsLinkFailure(status))
        return status;
    if (!held) {
        log.Debug << " StepMarginUI: Failed . marginFail " << 1 << std::endl;
        PrintTimingStep(lane, step, errorCount);
        return -1;
    }

    log.Debug << " StepMarginUI: Continuing to wait for errors " << std::endl;
    // The dwell must cover the bits the error rate needs: rounded up to whole milliseconds.
    double bits = 0.0;
    GetRequiredBitCount(5, 10, bits);
    const std::uint64_t dwellMs = std::uint64_t(std::ceil(bits / GetLinkBitRate() * 1000.0));
    platformClock().sleepMilliseconds(dwellMs);
    std::uint8_t rx = 0, type = 0, response = 0;
    if (command->ReadResponse(lane, receiver, rx, type, response) != 0) {
        log.Debug << "Margining failed.  Response Margin Payload7_6 no longer 0x2.  Previous Margin was best.  Exiting"
                  << std::endl;
        PrintTimingStep(lane, step, errorCount);
        return -1;
    }
    errorCount = response & 0x3Fu;
    log.Debug << " StepMarginUI: Error Count " << errorCount << std::endl;
    PrintTimingStep(lane, step, errorCount);
    if ((response >> 6) != 2 || errorCount > kMaxHeldErrors) {
        log.Debug << "Margining failed.  Response Margin Payload7_6 no longer 0x2.  Previous Margin was best.  Exiting"
                  << std::endl;
        return -1;
    }
    GoToNormalAfterMarginLanes(receiver, {lane});
    log.Debug << " StepMarginUI: Succesful" << std::endl;
    return 0;
}
