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

void CVSRPciePortMargin::PrintStep(std::uint8_t lane, std::uint8_t step, std::uint32_t errors)
{
    float ui = 0.0f;
    TimingStepsToUI(lane, step, ui);
    std::cout << "Margin Step: " << unsigned(step) << ", \t Counter : " << errors << ", \t UI : " << 100.0f * ui
              << "%" << std::endl;
}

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
    const std::uint8_t payload = std::uint8_t((direction == 0 ? 0x40 : 0) | (step & 0x3F));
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

    CPCIEGen4MarginCommand* command = GetCommand(CPCIEGen4MarginCommand::STEP_TIMING);
    if (!command)
        return -1;
    if (const std::int32_t written = command->WriteCommand(receiver, payload, lane); written != 0) {
        log.Error << " StepMarginUI: Margin command to step failed for offset " << unsigned(step) << " Direction "
                  << direction << std::endl;
        return written;
    }

    bool failed = true;
    std::uint8_t rx = 0, type = 0, response = 0;
    const std::uint64_t start = platformClock().monotonicNanoseconds();
    for (bool waiting = true; waiting;) {
        const std::uint64_t now = platformClock().monotonicNanoseconds();
        platformClock().sleepMicroseconds(10);
        status = command->ReadResponse(lane, receiver, rx, type, response);
        const std::uint64_t elapsedMs = (now - start) / 1000000;
        if (status != 0) {
            std::uint32_t speed = 0;
            m_pRCPort->ReadPortRegister(0x290, &speed, 4);
            if ((speed & 0xC000) != 0xC000) {
                log.Error << " StepMarginUI: Restore Link speed at " << unsigned(step) << " Direction " << direction
                          << std::endl;
                std::cout << " StepMarginUI: Restore Link speed at " << unsigned(step) << " Direction " << direction
                          << std::endl;
                status = RestoreLinkSpeed();
                break;
            }
            if (elapsedMs > kResponseTimeoutMs) {
                log.Error << " StepMarginUI: Timed out waiting for right response at offset: " << unsigned(step)
                          << " respType " << std::hex << unsigned(type) << " respPayload " << unsigned(response)
                          << std::dec << std::endl;
                break;
            }
            continue;
        }
        errorCount = response & 0x3Fu;
        switch (response >> 6) {
        case 0:
            log.Error << " StepMarginUI: Fail with margin payload resp[7:6]==0x0  " << std::endl;
            waiting = false;
            break;
        case 1:
            if (elapsedMs > kResponseTimeoutMs) {
                log.Error << " StepMarginUI: Fail with margin payload resp[7:6]==0x1  " << std::endl;
                waiting = false;
            }
            platformClock().sleepMilliseconds(1);
            break;
        case 2:
            log.Debug << " StepMarginUI: Margin response success  " << 2 << std::endl;
            failed = false;
            waiting = false;
            break;
        default:
            if (step < step02UI) {
                log.Error << " StepMarginUI: Fail with margin payload resp[7:6]==0x3 .2UI step is the margin, Exit "
                          << std::endl;
            } else {
                log.Debug << " StepMarginUI: .2UI step is the margin " << std::endl;
                failed = false;
            }
            waiting = false;
            break;
        }
        log.Debug << " StepMarginUI: [Loop do/While]" << ", lane : " << unsigned(lane) << ", respPayload : "
                  << std::hex << unsigned(response) << std::dec << std::endl;
    }
    if (IsLinkFailure(status))
        return status;
    if (failed) {
        log.Debug << " StepMarginUI: Failed . marginFail " << 1 << std::endl;
        PrintStep(lane, step, errorCount);
        return -1;
    }

    log.Debug << " StepMarginUI: Continuing to wait for errors " << std::endl;
    // The dwell must cover the bits the error rate needs: rounded up to whole milliseconds.
    double bits = 0.0;
    GetRequiredBitCount(5, 10, bits);
    const std::uint64_t dwellMs = std::uint64_t(std::ceil(bits / GetLinkBitRate() * 1000.0));
    platformClock().sleepMilliseconds(dwellMs);
    if (command->ReadResponse(lane, receiver, rx, type, response) != 0) {
        log.Debug << "Margining failed.  Response Margin Payload7_6 no longer 0x2.  Previous Margin was best.  Exiting"
                  << std::endl;
        PrintStep(lane, step, errorCount);
        return -1;
    }
    errorCount = response & 0x3Fu;
    log.Debug << " StepMarginUI: Error Count " << errorCount << std::endl;
    PrintStep(lane, step, errorCount);
    if ((response >> 6) != 2 || errorCount > kMaxHeldErrors) {
        log.Debug << "Margining failed.  Response Margin Payload7_6 no longer 0x2.  Previous Margin was best.  Exiting"
                  << std::endl;
        return -1;
    }
    GoToNormalAfterMarginLanes(receiver, {lane});
    log.Debug << " StepMarginUI: Succesful" << std::endl;
    return 0;
}
