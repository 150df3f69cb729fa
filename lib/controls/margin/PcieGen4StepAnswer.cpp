// What the chips' timing steppings share: waiting for and judging a receiver's answer to a Step Timing
// command (one lane or several), the "Margin Step" line, the margining readiness checks and the retrain
// of a link that fell below 16 GT/s.
#include "controls/margin/PcieGen4PortMargin.h"

#include "access/ToolLog.h"
#include "pci/PCIEECaps.h"
#include "platform/Platform.h"

#include <iostream>

namespace {

hvx::platform::Clock& platformClock()
{
    return hvx::platform::Platform::current().clock();
}

constexpr std::uint32_t kSpeedControl = 0x290; // link speed control of the port
constexpr std::uint32_t kAtGen4 = 0xC000;      // bits 15:14: the link runs at 16 GT/s
constexpr std::uint32_t kInitiateSpeedChange = 1u << 10;
constexpr std::uint32_t kSpeedChangeEnable = 1u << 17;

void logLinkDetails(const LinkDetails& details)
{
    auto& debug = CToolLog::Instance().Debug;
    debug << "aspm = " << unsigned(details.aspm) << std::endl;
    debug << "power_state = " << unsigned(details.powerState) << std::endl;
    debug << "link_speed = " << unsigned(details.linkSpeed) << std::endl;
    debug << "link_state = " << unsigned(details.linkState) << std::endl;
}

} // namespace

std::uint8_t CPcieGen4PortMargin::StepTimingPayload(std::uint8_t step, int direction)
{
    return std::uint8_t((direction == 0 ? 0x40 : 0) | (step & 0x3F));
}

std::int32_t CPcieGen4PortMargin::SendStepTiming(const char* caller, std::uint8_t receiver, std::uint8_t lane,
                                                 std::uint8_t step, int direction)
{
    CPCIEGen4MarginCommand* command = GetCommand(CPCIEGen4MarginCommand::STEP_TIMING);
    if (!command)
        return -1;
    const std::int32_t written = command->WriteCommand(receiver, StepTimingPayload(step, direction), lane);
    if (written != 0)
        CToolLog::Instance().Error << " " << caller << ": Margin command to step failed for offset " << unsigned(step)
                                   << " Direction " << direction << std::endl;
    return written;
}

bool CPcieGen4PortMargin::LinkAtGen4Rate()
{
    std::uint32_t speed = 0;
    m_pPort->ReadPortRegister(kSpeedControl, &speed);
    return (speed & kAtGen4) == kAtGen4;
}

CPcieGen4PortMargin::StepAnswer CPcieGen4PortMargin::PollStepAnswer(const char* caller, CPCIEGen4MarginCommand& command,
                                                                    std::uint8_t lane, std::uint8_t receiver,
                                                                    std::uint8_t step, std::uint8_t step02UI,
                                                                    int direction, std::uint64_t elapsedMs,
                                                                    std::int32_t& readStatus, std::uint8_t& response)
{
    CToolLog& log = CToolLog::Instance();
    std::uint8_t rx = 0, type = 0;
    readStatus = command.ReadResponse(lane, receiver, rx, type, response);
    if (readStatus != 0) {
        if (!LinkAtGen4Rate()) {
            log.Error << " " << caller << ": Restore Link speed at " << unsigned(step) << " Direction " << direction
                      << std::endl;
            std::cout << " " << caller << ": Restore Link speed at " << unsigned(step) << " Direction " << direction
                      << std::endl;
            return StepAnswer::SpeedDropped;
        }
        if (elapsedMs > kStepResponseTimeoutMs) {
            log.Error << " " << caller << ": Timed out waiting for right response at offset: " << unsigned(step)
                      << " respType " << std::hex << unsigned(type) << " respPayload " << unsigned(response) << std::dec
                      << std::endl;
            return StepAnswer::Failed;
        }
        return StepAnswer::Pending;
    }
    switch (response >> 6) {
    case 0:
        log.Error << " " << caller << ": Fail with margin payload resp[7:6]==0x0  " << std::endl;
        return StepAnswer::Failed;
    case 1: {
        const bool late = elapsedMs > kStepResponseTimeoutMs;
        if (late)
            log.Error << " " << caller << ": Fail with margin payload resp[7:6]==0x1  " << std::endl;
        platformClock().sleepMilliseconds(1);
        return late ? StepAnswer::Failed : StepAnswer::Pending;
    }
    case 2:
        log.Debug << " " << caller << ": Margin response success  " << 2 << std::endl;
        return StepAnswer::Held;
    default:
        if (step < step02UI) {
            log.Error << " " << caller << ": Fail with margin payload resp[7:6]==0x3 .2UI step is the margin, Exit "
                      << std::endl;
            return StepAnswer::Failed;
        }
        // At 0.2 UI and beyond a refused step is the margin: it counts as holding.
        log.Debug << " " << caller << ": .2UI step is the margin " << std::endl;
        return StepAnswer::Held;
    }
}

std::int32_t CPcieGen4PortMargin::AwaitStepAnswer(const char* caller, CPCIEGen4MarginCommand& command,
                                                  std::uint8_t lane, std::uint8_t receiver, std::uint8_t step,
                                                  std::uint8_t step02UI, int direction, std::uint32_t& errorCount,
                                                  bool& held)
{
    held = false;
    std::int32_t status = 0;
    const std::uint64_t start = platformClock().monotonicNanoseconds();
    for (;;) {
        const std::uint64_t now = platformClock().monotonicNanoseconds();
        platformClock().sleepMicroseconds(10);
        std::uint8_t response = 0;
        const StepAnswer answer = PollStepAnswer(caller, command, lane, receiver, step, step02UI, direction,
                                                 (now - start) / 1000000, status, response);
        if (status == 0)
            errorCount = response & 0x3Fu;
        switch (answer) {
        case StepAnswer::Pending:
            continue;
        case StepAnswer::Held:
            held = true;
            return status;
        case StepAnswer::Failed:
            return status;
        case StepAnswer::SpeedDropped:
            return RestoreLinkSpeed();
        }
    }
}

void CPcieGen4PortMargin::AwaitStepAnswers(const char* caller, CPCIEGen4MarginCommand& command, const Lanes& lanes,
                                           std::uint8_t receiver, std::uint8_t step, std::uint8_t step02UI,
                                           int direction, StatusTable& marks)
{
    const std::uint64_t start = platformClock().monotonicNanoseconds();
    for (bool pending = !lanes.empty(); pending;) {
        const std::uint64_t now = platformClock().monotonicNanoseconds();
        platformClock().sleepMicroseconds(10);
        pending = false;
        for (std::uint8_t lane : lanes) {
            if (marks[lane] != -11)
                continue;
            std::int32_t status = 0;
            std::uint8_t response = 0;
            switch (PollStepAnswer(caller, command, lane, receiver, step, step02UI, direction, (now - start) / 1000000,
                                   status, response)) {
            case StepAnswer::Pending:
                pending = true;
                break;
            case StepAnswer::Held:
                marks[lane] = 0;
                break;
            case StepAnswer::Failed:
                marks[lane] = -1;
                break;
            case StepAnswer::SpeedDropped:
                // A link brought back to the rate fails the step only; one that stays down loses the lane.
                marks[lane] = -7;
                marks[lane] = RestoreLinkSpeed() == 0 ? -1 : -7;
                break;
            }
        }
    }
}

void CPcieGen4PortMargin::PrintTimingStep(std::uint8_t lane, std::uint8_t step, std::uint32_t errors)
{
    float ui = 0.0f;
    TimingStepsToUI(lane, step, ui);
    std::cout << "Margin Step: " << unsigned(step) << ", \t Counter : " << errors << ", \t UI : " << 100.0f * ui << "%"
              << std::endl;
}

bool CPcieGen4PortMargin::MarginingReady(vestrel::CPCIEECaps* caps, std::uint64_t settleMs)
{
    CToolLog& log = CToolLog::Instance();
    LinkDetails details;
    if (CheckLinkStatus(details, 1000) != 0)
        return false;
    InitActiveLanes(details.linkWidth);
    logLinkDetails(details);
    unsigned ready = 0, softwareReady = 0, usesSoftware = 0;
    if (caps) {
        if (settleMs)
            platformClock().sleepMilliseconds(settleMs);
        const std::uint16_t status = caps->ReadCapReg16(6);
        if (settleMs)
            platformClock().sleepMilliseconds(settleMs);
        const std::uint16_t capabilities = caps->ReadCapReg16(4);
        ready = status & 1;
        softwareReady = (status >> 1) & 1;
        usesSoftware = capabilities & 1;
    }
    log.Debug << " Margining_ready = " << ready << std::endl;
    log.Debug << " Margining_software_ready = " << softwareReady << std::endl;
    log.Debug << " Margining_uses_software = " << usesSoftware << std::endl;
    if (ready == 1 && (usesSoftware == 0 || softwareReady == 1))
        return true;
    std::cout << "Margining not ready." << std::endl;
    log.Error << " Margining not ready. " << std::endl;
    return false;
}

bool CPcieGen4PortMargin::LinkReadyFor2D(const char* speedLine, std::int32_t& linkSpeed)
{
    CToolLog& log = CToolLog::Instance();
    LinkDetails details;
    m_pPort->GetLinkDetails(details, DETAIL_ALL);
    linkSpeed = details.linkSpeed;
    m_pPort->SetLinkSpeedSetting(details.linkSpeed);
    if (details.linkSpeed != 3 && details.linkSpeed != 4) {
        log.Error << "Not in Gen4/Gen3.Try at Gen4/Gen3 speed" << std::endl;
        std::cout << speedLine << std::endl;
        return false;
    }
    if (details.aspm != 0 || details.powerState != 0) {
        log.Error << "ASPM on or Power State is not 0x0. Try with ASPM disabled" << std::endl;
        std::cout << "ASPM on or Power State is not 0x0. Try with ASPM disabled" << std::endl;
        return false;
    }
    InitActiveLanes(details.linkWidth);
    logLinkDetails(details);
    return true;
}

std::int32_t CPcieGen4PortMargin::RetrainToGen4(std::uint64_t timeoutNs)
{
    CToolLog& log = CToolLog::Instance();
    std::uint32_t control = 0;
    m_pPort->ReadPortRegister(kSpeedControl, &control);
    log.Debug << "RestoreLinkSpeed  : pciespeedCntl.u32All " << std::hex << control << std::dec << std::endl;
    if ((control & kAtGen4) == kAtGen4) {
        // A link the hardware already brought back needs no retrain.
        LinkDetails details;
        m_pPort->GetLinkDetails(details, DETAIL_LINK_STATE);
        return details.linkState == kLtssmL0 ? 0 : -7;
    }
    control |= kSpeedChangeEnable;
    m_pPort->WritePortRegister(kSpeedControl, control);
    control &= ~kSpeedChangeEnable;
    m_pPort->WritePortRegister(kSpeedControl, control);
    control |= kInitiateSpeedChange;
    m_pPort->WritePortRegister(kSpeedControl, control);
    const std::uint64_t start = platformClock().monotonicNanoseconds();
    bool atRateNotL0 = false;
    for (;;) {
        const std::uint64_t now = platformClock().monotonicNanoseconds();
        platformClock().sleepMicroseconds(1000);
        m_pPort->ReadPortRegister(kSpeedControl, &control);
        if ((control & kAtGen4) == kAtGen4 && !(control & kInitiateSpeedChange)) {
            LinkDetails details;
            m_pPort->GetLinkDetails(details, DETAIL_LINK_STATE);
            if (details.linkState == kLtssmL0)
                return 0;
            atRateNotL0 = true;
        }
        if (now - start > timeoutNs)
            break;
    }
    log.Error << " Timed out trying to restore to Gen 4 speed " << std::endl;
    if (atRateNotL0)
        log.Error << " Not going back to L0 after retrain " << std::endl;
    return -7;
}
