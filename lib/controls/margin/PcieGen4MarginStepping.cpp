// Timing stepping of CPcieGen4PortMargin (lane by lane and all lanes together) and the numeric helpers
// that turn steps into unit intervals and a target bit error rate into bits to observe.
#include "controls/margin/PcieGen4PortMargin.h"

#include "access/ToolLog.h"

#include <cmath>
#include <iostream>
#include <map>

std::uint8_t CPcieGen4PortMargin::Step02UI(std::uint8_t n, std::uint8_t m)
{
    return m == 0 ? 0 : std::uint8_t(static_cast<int>(double(n) * 100.0 * 0.2 / double(m)));
}

void CPcieGen4PortMargin::TimingStepsToUI(std::uint8_t lane, std::uint8_t steps, float& ui)
{
    const LaneCaps& caps = m_laneCaps[lane];
    if (caps.numTimingSteps == 0) {
        ui = 0.0f;
        return;
    }
    ui = float(steps) * float(caps.maxTimingOffset) / (float(caps.numTimingSteps) * 100.0f);
}

std::int32_t CPcieGen4PortMargin::StepMarginUIParallel(Lanes /*lanes*/, std::uint8_t /*receiver*/,
                                                       std::uint8_t /*step*/, std::uint8_t /*step02UI*/,
                                                       int /*direction*/, std::uint32_t& /*errorCount*/,
                                                       StatusTable& /*status*/)
{
    return 0;
}

std::int32_t CPcieGen4PortMargin::MarginingPerLaneIncremental(std::uint8_t lane, std::uint8_t receiver)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << " Margining Lane = " << unsigned(lane) << std::endl;
    log.Debug << " Margining Receiver = " << unsigned(receiver) << std::endl;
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
    std::int32_t result = -1;
    std::uint32_t rightSteps = 0;
    bool failed = false;
    for (unsigned step = 0; step < n; ++step) {
        std::uint32_t errors = 0;
        result = StepMarginUI(lane, receiver, std::uint8_t(step), step02, 1, errors);
        if (result != 0) {
            rightSteps = step == 0 ? 0 : step - 1;
            log.Debug << " MarginingPerLaneIncremental: Failed at offset " << rightSteps << std::endl;
            log.Debug << " MarginingPerLaneIncremental: Error Count " << errors << std::endl;
            failed = true;
            break;
        }
    }
    if (!failed && n > 0) {
        rightSteps = n;
        result = 0;
    }
    std::cout << std::endl;
    float ui = 0.0f;
    TimingStepsToUI(lane, std::uint8_t(rightSteps), ui);
    record.AddLaneMargin(lane, {0.0f, ui});
    record.AddLaneStep(lane, {0, rightSteps});
    if (IsLinkFailure(result)) {
        record.AddLaneMargin(lane, {0.0f, 0.0f});
        return result;
    }
    log.Debug << " MarginingPerLaneIncremental: Margin offset " << rightSteps << std::endl;
    GoToNormalAfterMarginLanes(receiver, {lane});
    log.Debug << " Margining Left.... " << std::endl;
    std::cout << " Margining Left.... " << std::endl;
    std::uint32_t leftSteps = 1;
    if (n >= 2) {
        failed = false;
        for (unsigned step = 1; step < n; ++step) {
            std::uint32_t errors = 0;
            result = StepMarginUI(lane, receiver, std::uint8_t(step), step02, 0, errors);
            if (result != 0) {
                leftSteps = step - 1;
                log.Debug << " MarginingPerLaneIncremental: Failed at offset " << leftSteps << std::endl;
                log.Debug << " MarginingPerLaneIncremental: Error Count " << errors << std::endl;
                failed = true;
                break;
            }
        }
        if (!failed)
            leftSteps = n;
    }
    TimingStepsToUI(lane, std::uint8_t(leftSteps), ui);
    if (ui != 0.0f)
        ui = -ui;
    record.AddLaneMargin(lane, {0.0f, ui});
    record.AddLaneStep(lane, {0, leftSteps});
    if (IsLinkFailure(result))
        return result;
    log.Debug << " MarginingPerLaneIncremental: Margin offset " << leftSteps << std::endl;
    GoToNormalAfterMarginLanes(receiver, {lane});
    return 0;
}

std::int32_t CPcieGen4PortMargin::MarginingPerLinkIncremental(Lanes lanes, std::uint8_t receiver)
{
    return TimingPerLink(lanes, receiver, " [Gen4] MarginPerLinkIncremental: Margining Receiver = ");
}

std::int32_t CPcieGen4PortMargin::TimingPerLink(const Lanes& lanes, std::uint8_t receiver, const char* title)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << title << unsigned(receiver) << std::endl;
    Lanes right, left;
    std::uint8_t n = 0, step02 = 0;
    for (std::uint8_t lane : lanes) {
        if (!CheckCapability(lane, PCIE_MARGIN_CAP_LR_TIMING)) {
            log.Error << " MarginUI: UI margining capability not supported, Lane: " << unsigned(lane) << std::endl;
            return -1;
        }
        right.push_back(lane);
        left.push_back(lane);
        m_rightStatus[lane] = m_leftStatus[lane] = 0;
        m_rightMargin[lane] = m_leftMargin[lane] = 0;
        n = m_laneCaps[lane].numTimingSteps;
        step02 = Step02UI(n, m_laneCaps[lane].maxTimingOffset);
    }
    // Steps the lanes still in `active` until each fails or the last step passed.
    auto side = [&](Lanes& active, unsigned first, int direction, StatusTable& status, StatusTable& margin) {
        for (unsigned step = first; step < n && !active.empty(); ++step) {
            std::uint32_t errors = 0;
            StepMarginUIParallel(active, receiver, std::uint8_t(step), step02, direction, errors, status);
            Lanes still;
            for (std::uint8_t lane : active) {
                if (status[lane] != 0) {
                    margin[lane] = step == 0 ? 0 : std::int32_t(step) - 1;
                    log.Debug << " MarginingPerLaneIncremental: Failed at offset " << step << ", lane  "
                              << unsigned(lane) << std::endl;
                    log.Debug << " MarginingPerLaneIncremental: Error Count " << errors << std::endl;
                } else {
                    still.push_back(lane);
                }
            }
            active = still;
        }
        for (std::uint8_t lane : active)
            margin[lane] = n;
    };
    PCIEGen4PortMarginResult& record = GetResultRecord();
    log.Debug << " Margining Right.... " << std::endl;
    std::cout << " Margining Right.... " << std::endl;
    side(right, 0, 1, m_rightStatus, m_rightMargin);
    std::cout << std::endl;
    for (std::uint8_t lane : lanes) {
        float ui = 0.0f;
        TimingStepsToUI(lane, std::uint8_t(m_rightMargin[lane]), ui);
        record.AddLaneMargin(lane, {0.0f, ui});
        record.AddLaneStep(lane, {0, std::uint32_t(m_rightMargin[lane])});
        log.Debug << " MarginingPerLinkIncremental: Margin offset " << m_rightMargin[lane] << ", lane  "
                  << unsigned(lane) << std::endl;
    }
    GoToNormalAfterMarginLanes(receiver, lanes);
    log.Debug << " Margining Left.... " << std::endl;
    std::cout << " Margining Left.... " << std::endl;
    if (n >= 2)
        side(left, 1, 0, m_leftStatus, m_leftMargin);
    for (std::uint8_t lane : lanes) {
        float ui = 0.0f;
        TimingStepsToUI(lane, std::uint8_t(m_leftMargin[lane]), ui);
        if (ui != 0.0f)
            ui = -ui;
        record.AddLaneMargin(lane, {0.0f, ui});
        record.AddLaneStep(lane, {0, std::uint32_t(m_leftMargin[lane])});
        log.Debug << " MarginingPerLaneIncremental: Margin offset " << m_leftMargin[lane] << std::endl;
    }
    GoToNormalAfterMarginLanes(receiver, lanes);
    return 0;
}

double CPcieGen4PortMargin::GetLinkBitRate()
{
    LinkDetails details;
    CheckLinkStatus(details, 100);
    switch (details.linkSpeed) {
    case 2: return 5.0e9;
    case 3: return 8.0e9;
    case 4: return 16.0e9;
    case 5: return 32.0e9;
    default: return 2.5e9;
    }
}

bool CPcieGen4PortMargin::GetRequiredBitCount(std::uint32_t errorCount, std::uint32_t exponent, double& bits)
{
    static const std::map<std::uint32_t, double> factors = {{0, 3.0}, {5, 3.0}, {20, 29.06}, {21, 30.24}};
    auto found = factors.find(errorCount);
    bits = (found == factors.end() ? 3.0 : found->second) * std::pow(10.0, exponent);
    return true;
}

bool CPcieGen4PortMargin::GetRequiredBitCountKZ200(std::uint32_t errorCount, std::uint32_t exponent, double& bits)
{
    static const std::map<std::uint32_t, double> factors = {{0, 2.99}, {1, 5.4},   {2, 7.11},  {3, 8.42},
                                                            {4, 9.46}, {5, 10.3},  {6, 10.96}, {7, 11.48},
                                                            {8, 11.9}, {9, 12.21}, {10, 12.46}};
    auto found = factors.find(errorCount);
    bits = (found == factors.end() ? 10.3 : found->second) * std::pow(10.0, exponent);
    return true;
}
