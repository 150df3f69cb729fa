#include "controls/margin/PcieGen5PortMargin.h"

#include "access/ToolLog.h"
#include "platform/Platform.h"

#include <cmath>
#include <iostream>

std::array<bool, 16> CPcieGen5PortMargin::s_mvStepRetry = {true, true, true, true, true, true, true, true,
                                                          true, true, true, true, true, true, true, true};

namespace {

void waitMs(std::uint64_t ms)
{
    hvx::platform::Platform::current().clock().sleepMilliseconds(ms);
}

} // namespace

CPcieGen5PortMargin::CPcieGen5PortMargin(CPCIERCPort* port) : CPcieGen4PortMargin(port) {}

CPcieGen5PortMargin::~CPcieGen5PortMargin() = default;

std::int32_t CPcieGen5PortMargin::MarginLink(std::uint8_t receiver, std::uint32_t laneMask, const char* reportName,
                                             int marginBer)
{
    CToolLog& log = CToolLog::Instance();
    if (receiver != 1 && receiver != 6) {
        log.Error << " Invalid Receiver specified " << unsigned(receiver) << std::endl;
        return -4;
    }
    if (!InitCheck())
        return -1;
    ApplyBIOSPatch();
    ApplyPhyPatch();
    CreateAllCommands();
    const Lanes lanes = SelectLanes(laneMask);
    if (InvariantParametersLanes(receiver, lanes) != 0) {
        log.Error << " PCIE Margin: Querying capabilities failed! " << std::endl;
        return -5;
    }
    if (ErrorCountLimitLanes(receiver, lanes, 5) != 0) {
        log.Error << " PCIE Margin: Setting Error Limit failed! Limit: " << 5 << std::endl;
        return -6;
    }
    std::uint8_t nbio = 0, core = 0, port = 0;
    m_pPort->GetPortDetails(nbio, core, port);
    const std::uint32_t deviceId = m_pPort->GetPortDevId();
    m_pPort->SetPortDevId(deviceId);
    m_waitTime = marginBer < 1 ? 100 : marginBer;
    if (deviceId == 0x14BE || deviceId == 0x7408)
        std::cout << " Starting Margining Core: " << unsigned(core) << " Port: " << unsigned(port) << std::endl;
    else if (deviceId == 0x14A5 || deviceId == 0x14AA || deviceId == 0x14AB)
        std::cout << " Starting Margining NBIO: " << (nbio != 0 ? 1 : 0) << " Core: " << unsigned(core)
                  << " Port: " << unsigned(port) << std::endl;
    else
        std::cout << " Starting Margining Port: " << unsigned(port) << std::endl;
    waitMs(200);
    GoToNormalAfterMarginLanes(receiver, lanes);
    waitMs(200);
    std::int32_t result = 0;
    for (std::uint8_t lane : lanes) {
        std::cout << " Margining Lane " << unsigned(lane) << std::endl;
        result = MarginingPerLaneIncremental(lane, receiver);
        if (!m_skipVoltage && result == 0)
            result = MarginPerLaneMV(lane, receiver);
        if (result == -7) {
            std::cout << " Speed downgrade happened while margining lane: " << unsigned(lane) << " Exiting margining "
                      << std::endl;
            return -7;
        }
        std::cout << std::endl;
        PrintLaneResult(lane);
    }
    GoToNormalAfterMarginLanes(receiver, lanes);
    GenerateReportEx(lanes, reportName);
    return result;
}

void CPcieGen5PortMargin::PrintLaneResult(std::uint8_t lane)
{
    std::uint8_t nbio = 0, core = 0, port = 0;
    m_pPort->GetPortDetails(nbio, core, port);
    std::cout << " Results :" << std::hex << " B:0x" << unsigned(m_pPort->m_nBus) << " ,D:0x"
              << unsigned(m_pPort->m_nDevice) << " ,F:0x" << unsigned(m_pPort->m_nFunction) << ", Port:0x"
              << unsigned(port) << std::dec;
    std::vector<MarginValuePair> timing;
    if (m_gen5Result.GetLaneMargins(lane, timing) && !timing.empty()) {
        double sum = 0;
        for (const auto& m : timing)
            sum += std::fabs(m.second);
        std::cout << " [RIGHT: " << timing[0].second << " ,LEFT: " << (timing.size() > 1 ? timing[1].second : 0.0f)
                  << " ,EW: " << sum;
    }
    std::vector<MarginValue> volts;
    if (m_gen5Result.GetVoltageMargins(lane, volts) && !volts.empty()) {
        double sum = 0;
        for (const auto& m : volts)
            sum += std::fabs(m.second);
        std::cout << " ,TOP: " << volts[0].second << " ,BOT: " << (volts.size() > 1 ? volts[1].second : 0.0f)
                  << " ,EH: " << sum << " ] ";
    }
    std::vector<MarginStepPair> steps;
    if (m_gen5Result.GetLaneSteps(lane, steps) && !steps.empty())
        std::cout << " [RIGHT: " << steps[0].second << " ,LEFT: " << (steps.size() > 1 ? steps[1].second : 0u);
    std::vector<MarginStepPair> vsteps;
    if (m_gen5Result.GetVoltageStepPairs(lane, vsteps) && !vsteps.empty())
        std::cout << " ,TOP: " << vsteps[0].second << " ,BOT: " << (vsteps.size() > 1 ? vsteps[1].second : 0u)
                  << " ] ";
    std::cout << " ]" << std::endl << std::endl;
}

std::int32_t CPcieGen5PortMargin::MarginLink2D(std::uint8_t receiver, std::uint32_t laneMask, const char* reportName,
                                               int marginBer)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << " MarginLink2D(Gen5)::laneMask " << std::hex << laneMask << std::dec << std::endl;
    if (!IsReadyFor2D())
        return -1;
    const Lanes lanes = SelectLanes(laneMask);
    if (marginBer <= 0) {
        m_waitTime = 10;
    } else {
        log.Debug << " PCIE Margin BER(Gen5): " << marginBer << std::endl;
        m_waitTime = marginBer;
        if (marginBer > 12) {
            std::cout << " Margin BER range max is 12. Setting margin BER to max: 12." << std::endl;
            m_waitTime = 12;
        }
    }
    for (std::uint8_t lane : lanes)
        CollectTxEqParam(lane);
    std::cout << std::endl << " Starting Margining ...." << std::endl;
    std::int32_t result = -1;
    for (std::uint8_t lane : lanes) {
        std::cout << " Margining Lane " << unsigned(lane) << std::endl;
        result = MarginPerLane2D(lane, receiver);
        std::cout << std::endl;
    }
    Generate2DMarginReportEx(lanes, reportName);
    return result;
}

std::int32_t CPcieGen5PortMargin::TimingPreamble(std::uint8_t lane, std::uint8_t receiver, std::uint8_t& n,
                                                 std::uint8_t& step02)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << " Margining Lane = " << unsigned(lane) << " Margining Receiver = " << unsigned(receiver)
              << std::endl;
    const LaneCaps caps = m_laneCaps[lane];
    n = caps.numTimingSteps;
    log.Debug << " maxTimingSteps = " << unsigned(n) << std::endl;
    log.Debug << " maxTimingOffsetPercent = " << unsigned(caps.maxTimingOffset) << std::endl;
    step02 = Step02UI(n, caps.maxTimingOffset);
    log.Debug << " Point2UINumSteps = " << unsigned(step02) << std::endl;
    if (!CheckCapability(lane, PCIE_MARGIN_CAP_LR_TIMING)) {
        log.Error << " MarginUI: UI margining capability not supported, Lane: " << unsigned(lane) << std::endl;
        return -1;
    }
    return 0;
}

std::int32_t CPcieGen5PortMargin::MarginingPerLaneIncremental(std::uint8_t lane, std::uint8_t receiver)
{
    std::uint8_t n = 0, step02 = 0;
    if (TimingPreamble(lane, receiver, n, step02) != 0)
        return -1;
    std::int32_t first = 0;
    if (m_leftFirst) {
        first = MarginPerLaneLeft(lane, receiver);
        if (!IsLinkFailure(first))
            MarginPerLaneRight(lane, receiver);
    } else {
        first = MarginPerLaneRight(lane, receiver);
        if (!IsLinkFailure(first))
            MarginPerLaneLeft(lane, receiver);
    }
    return first;
}

std::int32_t CPcieGen5PortMargin::TimingSide(std::uint8_t lane, std::uint8_t receiver, bool right)
{
    CToolLog& log = CToolLog::Instance();
    std::uint8_t n = 0, step02 = 0;
    if (TimingPreamble(lane, receiver, n, step02) != 0)
        return -1;
    std::uint32_t steps = 0;
    std::int32_t result = -1;
    const bool margined = m_marginBothSides || (right ? m_marginRightOnly : m_marginLeftOnly);
    if (margined) {
        const char* title = right ? " Margining Right.... " : " Margining Left.... ";
        log.Debug << title << std::endl;
        std::cout << title << std::endl;
        bool failed = false;
        for (unsigned step = 0; step < n; ++step) {
            m_stepState = false;
            std::uint32_t errors = 0;
            result = StepMarginUI(lane, receiver, std::uint8_t(step), step02, right ? 1 : 0, errors);
            if (result != 0) {
                steps = step == 0 ? 0 : step - 1;
                // Steps the receiver's step limit cut short count as passed.
                std::vector<MarginTextPair> reasons;
                m_gen5Result.GetLaneTextPairs(lane, reasons);
                const bool skipFirst = right ? m_leftFirst : !m_leftFirst;
                for (std::size_t i = skipFirst ? 1 : 0; i < reasons.size(); ++i)
                    if (reasons[i].second == "Reached step limit")
                        ++steps;
                log.Debug << " MarginingPerLaneIncremental: Failed at offset " << steps << std::endl;
                log.Debug << " MarginingPerLaneIncremental: Error Count " << errors << std::endl;
                failed = true;
                break;
            }
        }
        if (!failed && n > 0) {
            steps = n;
            result = 0;
        }
        if (right)
            std::cout << std::endl;
    }
    float ui = 0.0f;
    TimingStepsToUI(lane, std::uint8_t(steps), ui);
    if (!right && ui != 0.0f)
        ui = -ui;
    m_gen5Result.AddLaneMargin(lane, {0.0f, ui});
    m_gen5Result.AddLaneStep(lane, {0, steps});
    if (!margined)
        m_gen5Result.AddLaneTextPair(lane, {right ? "Right" : "Left", "Margin skipped"});
    if (IsLinkFailure(result)) {
        if (right) {
            m_gen5Result.AddLaneMargin(lane, {0.0f, 0.0f});
            m_gen5Result.AddLaneStep(lane, {0, 0});
        }
        return result;
    }
    if (right) {
        log.Debug << " MarginingPerLaneIncremental: Right Margin offset " << steps << std::endl;
        GoToNormalAfterMarginLanes(receiver, {lane});
        waitMs(200);
        GoToNormalAfterMarginLanes(receiver, {lane});
    } else {
        waitMs(200);
        GoToNormalAfterMarginLanes(receiver, {lane});
        waitMs(200);
        GoToNormalAfterMarginLanes(receiver, {lane});
        log.Debug << " MarginingPerLaneIncremental: Margin offset(Left) " << steps << std::endl;
    }
    return 0;
}

std::int32_t CPcieGen5PortMargin::MarginPerLaneRight(std::uint8_t lane, std::uint8_t receiver)
{
    return TimingSide(lane, receiver, true);
}

std::int32_t CPcieGen5PortMargin::MarginPerLaneLeft(std::uint8_t lane, std::uint8_t receiver)
{
    return TimingSide(lane, receiver, false);
}

void CPcieGen5PortMargin::VoltageStepsToOffset(std::uint8_t lane, std::uint8_t steps, float& offset)
{
    const LaneCaps& caps = m_laneCaps[lane];
    offset = caps.numVoltageSteps == 0 ? 0.0f
                                       : float(steps) * float(caps.maxVoltageOffset) / float(caps.numVoltageSteps);
}

std::int32_t CPcieGen5PortMargin::StepVoltageParallel(Lanes, std::uint8_t, std::uint8_t, std::uint8_t, int,
                                                      std::uint32_t&, StatusTable&)
{
    return 0;
}

std::int32_t CPcieGen5PortMargin::MarginPerLaneMV(std::uint8_t lane, std::uint8_t receiver)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << " Margining Lane = " << unsigned(lane) << " Margining Receiver = " << unsigned(receiver)
              << std::endl;
    if (!CheckCapability(lane, PCIE_MARGIN_CAP_VOLTAGE) || !CheckCapability(lane, PCIE_MARGIN_CAP_UD_VOLT)) {
        log.Error << " MarginMV: MV margining capability not supported, Lane: " << unsigned(lane) << std::endl;
        std::cout << " Voltage margining capability not supported. " << std::endl;
        return -1;
    }
    const LaneCaps caps = m_laneCaps[lane];
    const unsigned v = caps.numVoltageSteps, w = caps.maxVoltageOffset;
    log.Debug << " numVoltageSteps = " << v << std::endl;
    log.Debug << " maxVoltageOffset = " << w << std::endl;
    const auto reference = std::uint8_t(w != 0 ? v * 10 / w : 0);
    log.Debug << " Point2MVNumSteps = " << unsigned(reference) << std::endl;
    waitMs(200);

    std::int32_t result = -1;
    std::uint32_t up = 0;
    const bool upMargined = m_marginVoltBoth || m_marginVoltUpOnly;
    if (upMargined) {
        log.Debug << " Margining UP .... " << std::endl;
        std::cout << " Margining UP .... " << std::endl;
        if (v != 0) {
            unsigned n = 0;
            std::uint32_t errors = 0;
            for (;;) {
                m_stepState = false;
                errors = 0;
                result = StepMarginMV(lane, receiver, std::uint8_t(n), reference, 2, errors);
                if (result == 0) {
                    if (++n == v) {
                        up = v;
                        break;
                    }
                    continue;
                }
                // The first upward step of a lane may be retried once per process (lanes 0-15 only).
                if (n == 0 && lane < s_mvStepRetry.size() && s_mvStepRetry[lane]) {
                    s_mvStepRetry[lane] = false;
                    continue;
                }
                up = n == 0 ? 0 : n - 1;
                log.Debug << " MarginPerLaneMV: Failed at offset " << up << std::endl;
                log.Debug << " MarginPerLaneMV: Error Count " << errors << std::endl;
                break;
            }
        }
        std::cout << std::endl;
    }
    float offset = 0.0f;
    VoltageStepsToOffset(lane, std::uint8_t(up), offset);
    m_gen5Result.AddVoltageMargin(lane, {0, 10.0f * offset});
    m_gen5Result.AddVoltageStepPair(lane, {0, up});
    if (!upMargined)
        m_gen5Result.AddVoltageFailCause(lane, {"NA", "Margin skipped"});
    if (IsLinkFailure(result)) {
        m_gen5Result.AddVoltageMargin(lane, {0, 0.0f});
        m_gen5Result.AddVoltageStepPair(lane, {0, 0});
        return result;
    }
    log.Debug << " MarginPerLaneMV: UP Margin offset " << up << std::endl;
    GoToNormalAfterMarginLanes(receiver, {lane});

    std::uint32_t down = 0;
    const bool downMargined = m_marginVoltBoth || m_marginVoltDownOnly;
    if (downMargined && v != 0) {
        log.Debug << " Margining Down .... " << std::endl;
        std::cout << " Margining Down.... " << std::endl;
        bool failed = false;
        for (unsigned step = 0; step < v; ++step) {
            m_stepState = false;
            std::uint32_t errors = 0;
            result = StepMarginMV(lane, receiver, std::uint8_t(step), reference, 3, errors);
            if (result != 0) {
                down = step == 0 ? 0 : step - 1;
                log.Debug << " MarginPerLaneMV: Failed at offset " << down << std::endl;
                log.Debug << " MarginPerLaneMV: Error Count " << errors << std::endl;
                failed = true;
                break;
            }
        }
        if (!failed)
            down = v;
    }
    VoltageStepsToOffset(lane, std::uint8_t(down), offset);
    offset *= 10.0f;
    if (offset != 0.0f)
        offset = -offset;
    m_gen5Result.AddVoltageMargin(lane, {0, offset});
    m_gen5Result.AddVoltageStepPair(lane, {0, down});
    if (!downMargined)
        m_gen5Result.AddVoltageFailCause(lane, {"NA", "Margin skipped"});
    if (IsLinkFailure(result))
        return result;
    GoToNormalAfterMarginLanes(receiver, {lane});
    waitMs(200);
    GoToNormalAfterMarginLanes(receiver, {lane});
    waitMs(200);
    GoToNormalAfterMarginLanes(receiver, {lane});
    log.Debug << " MarginPerLaneMV: Margin offset " << down << std::endl;
    return 0;
}

std::int32_t CPcieGen5PortMargin::MarginingPerLinkIncremental(Lanes lanes, std::uint8_t receiver)
{
    CToolLog& log = CToolLog::Instance();
    const std::int32_t timing =
        TimingPerLink(lanes, receiver, " [Gen5] MarginPerLinkIncremental: Margining Receiver = ");
    if (timing != 0)
        return timing;
    Lanes high, low;
    unsigned v = 0;
    std::uint8_t reference = 0;
    for (std::uint8_t lane : lanes) {
        if (!CheckCapability(lane, PCIE_MARGIN_CAP_VOLTAGE) || !CheckCapability(lane, PCIE_MARGIN_CAP_UD_VOLT)) {
            log.Error << " MarginPerLinkIncremental: MV margining capability not supported, Lane: " << unsigned(lane)
                      << std::endl;
            std::cout << " Voltage margining capability not supported. " << std::endl;
            return 0;
        }
        high.push_back(lane);
        low.push_back(lane);
        m_highStatus[lane] = m_lowStatus[lane] = 0;
        m_highMargin[lane] = m_lowMargin[lane] = 0;
        v = m_laneCaps[lane].numVoltageSteps;
        const unsigned w = m_laneCaps[lane].maxVoltageOffset;
        log.Debug << " numVoltageSteps = " << v << std::endl;
        log.Debug << " maxVoltageOffset = " << w << std::endl;
        if (w != 0)
            reference = std::uint8_t(v / w);
        log.Debug << " Point2MVNumSteps = " << unsigned(reference) << std::endl;
    }
    auto side = [&](Lanes& active, unsigned first, int direction, StatusTable& status, StatusTable& margin,
                    const char* tag) {
        for (unsigned step = first; step < v && !active.empty(); ++step) {
            std::uint32_t errors = 0;
            StepVoltageParallel(active, receiver, std::uint8_t(step), reference, direction, errors, status);
            Lanes still;
            for (std::uint8_t lane : active) {
                if (status[lane] != 0) {
                    margin[lane] = step == 0 ? 0 : std::int32_t(step) - 1;
                    log.Debug << " MarginPerLinkIncremental: " << tag << "Failed at offset " << step << ", lane  "
                              << unsigned(lane) << std::endl;
                    log.Debug << " MarginPerLinkIncremental: " << tag << "Error Count " << errors << std::endl;
                } else {
                    still.push_back(lane);
                }
            }
            active = still;
        }
        for (std::uint8_t lane : active)
            margin[lane] = std::int32_t(v);
    };
    log.Debug << " Margining High.... " << std::endl;
    std::cout << " Margining High.... " << std::endl;
    if (v != 0)
        side(high, 0, 2, m_highStatus, m_highMargin, "[High]");
    std::cout << std::endl;
    for (std::uint8_t lane : lanes) {
        float offset = 0.0f;
        VoltageStepsToOffset(lane, std::uint8_t(m_highMargin[lane]), offset);
        m_gen5Result.AddVoltageMargin(lane, {0, 10.0f * offset});
        m_gen5Result.AddVoltageStepPair(lane, {0, std::uint32_t(m_highMargin[lane])});
        log.Debug << " MarginingPerLinkIncremental: [High]Margin offset " << m_highMargin[lane] << ", lane  "
                  << unsigned(lane) << std::endl;
    }
    GoToNormalAfterMarginLanes(receiver, lanes);
    log.Debug << " Margining Low.... " << std::endl;
    std::cout << " Margining Low.... " << std::endl;
    if (v >= 2)
        side(low, 1, 3, m_lowStatus, m_lowMargin, "[Low]");
    for (std::uint8_t lane : lanes) {
        float offset = 0.0f;
        VoltageStepsToOffset(lane, std::uint8_t(m_lowMargin[lane]), offset);
        offset *= 10.0f;
        if (offset != 0.0f)
            offset = -offset;
        m_gen5Result.AddVoltageMargin(lane, {0, offset});
        m_gen5Result.AddVoltageStepPair(lane, {0, std::uint32_t(m_lowMargin[lane])});
        log.Debug << " MarginingPerLinkIncremental: [Low]Margin offset " << m_lowMargin[lane] << std::endl;
    }
    GoToNormalAfterMarginLanes(receiver, lanes);
    return 0;
}
