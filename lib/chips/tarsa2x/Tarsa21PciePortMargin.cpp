// The Tarsa21 port margining: parameters, readiness, the register patch, the link-speed restore, the
// transmitter equalisation report and the timing stepping.
#include "chips/tarsa2x/Tarsa21PciePortMargin.h"

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21EPPort.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21PCIEControl.h"
#include "platform/Platform.h"

#include <iostream>

namespace {

hvx::platform::Clock& platformClock()
{
    return hvx::platform::Platform::current().clock();
}

// Each stepping prints its dwell line once per process.
bool g_stepDwellPrinted = false;
bool g_parallelDwellPrinted = false;

} // namespace

CTarsa21MarginCommand::CTarsa21MarginCommand(Command id, CPCIERCPort* port, const MarginConfig& config,
                                             std::uint8_t reverseLanes, std::uint8_t width)
    : CPCIEGen4MarginCommand(id, port, config, reverseLanes, width)
{
    CToolLog::Instance().Debug << "CTarsa21MarginCommand  " << __LINE__ << "    cmd  " << id << std::endl;
}

CTarsa21PciePortMargin::CTarsa21PciePortMargin(CPCIERCPort* port) : CPcieGen4PortMargin(port)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << "CTarsa21PciePortMargin  " << __LINE__ << std::endl;
    std::uint32_t strap = 0;
    if (port)
        port->ReadPortRegister(0x304, &strap);
    m_bstrapReverseLanes = std::int32_t(strap & 1);
    log.Debug << "CTarsa21PciePortMargin  " << __LINE__
              << "  CTarsa21PciePortMargin::CTarsa21PciePortMargin  : m_bstrapReverseLanes " << m_bstrapReverseLanes
              << "    pcieStrap.u32All  " << std::hex << strap << std::dec << std::endl;
    log.Debug << "CTarsa21PciePortMargin  " << __LINE__
              << "  CTarsa21PciePortMargin::CTarsa21PciePortMargin  : strapReverseLanes " << m_bstrapReverseLanes
              << "    pcieStrap.bits.STRAP_REVERSE_LANES  " << (strap & 1) << std::endl;
}

CTarsa21PciePortMargin::~CTarsa21PciePortMargin() = default;

CTarsa21EPPort* CTarsa21PciePortMargin::EPPort() const
{
    return dynamic_cast<CTarsa21EPPort*>(m_pPort);
}

void CTarsa21PciePortMargin::SetMarginParameter(std::uint32_t id, const void* value)
{
    auto& debug = CToolLog::Instance().Debug;
    const std::string prefix = "CTarsa21PciePortMargin::SetMarginParameter: ";
    const auto u32 = [&](std::uint32_t& member, bool& flag, std::uint32_t fallback, const char* name) {
        member = value ? *static_cast<const std::uint32_t*>(value) : fallback;
        flag = value != nullptr;
        debug << prefix << name << ": " << member;
        if (value)
            debug << ", para1 " << *static_cast<const std::uint32_t*>(value);
        debug << std::endl;
    };
    switch (id) {
    case 0: u32(m_marginBer, m_marginBerSet, 10, "ID_SET_PCIE_MARGIN_BER"); break;
    case 1:
        m_dwellTime = value ? *static_cast<const double*>(value) : 0.0;
        m_dwellTimeSet = value != nullptr;
        debug << prefix << "ID_SET_PCIE_MARGIN_DWELL_TIME: " << m_dwellTime << std::endl;
        break;
    case 2: u32(m_errCnt, m_errCntSet, 5, "ID_SET_PCIE_MARGIN_ERR_CNT"); break;
    case 3: u32(m_maxTimingSteps, m_maxTimingStepsSet, 0xFFFFFF, "ID_SET_MARGIN_MAX_NUM_TIMING_STEPS"); break;
    case 4: u32(m_maxVoltageSteps, m_maxVoltageStepsSet, 0xFFFFFF, "ID_SET_MARGIN_MAX_NUM_VOLTAGE_STEPS"); break;
    case 5: u32(m_voltageStepSize, m_voltageStepSizeSet, 1, "ID_SET_MARGIN_VOLTAGE_STEP_SIZE"); break;
    case 6:
        m_bParallel = true;
        debug << prefix << "ID_SET_MARGIN_PARALLEL." << std::endl;
        break;
    default: break;
    }
}

void CTarsa21PciePortMargin::InitActiveLanes(std::uint8_t count)
{
    // Emptied first: a kept object's second run must not margin every lane twice.
    m_activeLanes.clear();
    for (std::uint8_t lane = 0; lane < count; ++lane)
        m_activeLanes.push_back(lane);
    CToolLog::Instance().Debug << "CTarsa21PciePortMargin::InitActiveLanes..." << std::endl;
}

bool CTarsa21PciePortMargin::InitCheck()
{
    CToolLog::Instance().Debug << "InitCheck  " << __LINE__ << std::endl;
    CTarsa21EPPort* port = EPPort();
    return MarginingReady(port ? port->GetMarginCaps() : nullptr, 5);
}

bool CTarsa21PciePortMargin::IsReadyFor2D()
{
    return LinkReadyFor2D("Not in Gen4/Gen3.Try at Gen4/Gen3 spee", m_linkSpeed);
}

bool CTarsa21PciePortMargin::BIOSPatchApplied()
{
    std::uint32_t cap = 0, settings1 = 0;
    m_pPort->ReadCoreRegister(0x4D4, &cap);
    m_pPort->ReadCoreRegister(0x4D8, &settings1);
    // Applied: bit 2 of the capability flags and the patched timing and voltage fields.
    return (cap & 4) && (settings1 & 0x7FFFFFF) == 0x00064880;
}

std::int32_t CTarsa21PciePortMargin::ApplyBIOSPatch()
{
    auto& debug = CToolLog::Instance().Debug;
    auto dump = [&](const char* pass) {
        std::uint32_t cap = 0, s1 = 0, s2 = 0;
        m_pPort->ReadCoreRegister(0x4D4, &cap);
        m_pPort->ReadCoreRegister(0x4D8, &s1);
        m_pPort->ReadCoreRegister(0x4DC, &s2);
        debug << std::hex << "ApplyBIOSPatch" << pass << "pciRxMarginCap.u32All = 0x" << cap << std::endl;
        debug << "ApplyBIOSPatch" << pass << "pciRxMarginSettings1.u32All = 0x" << s1 << std::endl;
        debug << "ApplyBIOSPatch" << pass << "pciRxMarginSettings2.u32Al = 0x" << s2 << std::dec << std::endl;
    };
    dump(" 1 ");
    if (BIOSPatchApplied()) {
        debug << "ApplyBIOSPatch  " << __LINE__ << " Margining settings already applied, nothing to do. " << std::endl;
        return 0;
    }
    debug << "ApplyBIOSPatch  " << __LINE__ << " Margining settings not applied, Applying settings. " << std::endl;
    std::uint32_t value = 0;
    m_pPort->ReadCoreRegister(0x4D4, &value);
    m_pPort->WriteCoreRegister(0x4D4, (value & ~0x1Fu) | 0x4u);
    m_pPort->ReadCoreRegister(0x4D8, &value);
    m_pPort->WriteCoreRegister(0x4D8, (value & ~0x7FFFFFFu) | 0x00064880u);
    m_pPort->WriteCoreRegister(0x4DC, 0x00780000u);
    dump(" 2 ");
    platformClock().sleepMilliseconds(2);
    m_pPort->ReadCoreRegister(0x300, &value);
    debug << "ApplyBIOSPatch" << " PCIE_STRAP_MISC = 0x" << std::hex << value << std::dec << std::endl;
    if (!(value & 4)) {
        m_pPort->WriteCoreRegister(0x300, value | 4u);
        platformClock().sleepMilliseconds(2);
        m_pPort->ReadCoreRegister(0x300, &value);
        debug << "ApplyBIOSPatch" << " [2]PCIE_STRAP_MISC = 0x" << std::hex << value << std::dec << std::endl;
    }
    return 0;
}

std::int32_t CTarsa21PciePortMargin::CollectTxEqParam(std::uint8_t lane)
{
    CTarsa21EPPort* port = EPPort();
    auto* gpu = port ? dynamic_cast<CTarsa21GraphicsDevice*>(port->GetPortContext()) : nullptr;
    if (!gpu)
        return 1;
    CToolLog::Instance().Debug << " CTarsa21PciePortMargin:: CollectTxEqParam : lane = 0x" << std::hex << unsigned(lane)
                               << " , index  = 0x" << gpu->GetIndex() << std::dec << std::endl;
    if (auto* control = dynamic_cast<CTarsa21PCIEControl*>(gpu->GetPCIEControl()))
        control->pcieTxEqPresetLogging(lane);
    return 1;
}

std::int32_t CTarsa21PciePortMargin::RestoreLinkSpeed()
{
    CToolLog::Instance().Debug << "RestoreLinkSpeed  " << __LINE__ << std::endl;
    return RetrainToGen4(kRestoreTimeoutNs);
}

std::uint64_t CTarsa21PciePortMargin::DwellMs(std::uint32_t errorLimit, bool& printedOnce)
{
    const double rate = GetLinkBitRate();
    double bits = 0.0;
    std::uint64_t ms = 0;
    // In 64 bits: BER 15 or a long user dwell must not wrap.
    if (m_marginBerSet) {
        GetRequiredBitCount(errorLimit, m_marginBer, bits);
        ms = std::uint64_t(bits / rate * 1000.0);
        if (!printedOnce)
            std::cout << "(CUSTOM)BER : " << m_marginBer << ", err_cnt : " << errorLimit << ", dwell_time(ms) : " << ms
                      << std::endl;
    } else if (m_dwellTimeSet) {
        ms = std::uint64_t(1000.0 * m_dwellTime);
        if (!printedOnce)
            std::cout << "(CUSTOM)dwell_time(ms) : " << ms << ", err_cnt : " << errorLimit << std::endl;
    } else {
        GetRequiredBitCount(errorLimit, 10, bits);
        ms = std::uint64_t(bits / rate * 1000.0);
        if (!printedOnce)
            std::cout << "(DEFAULT)BER : " << 10 << ", err_cnt : " << errorLimit << ", dwell_time(ms) : " << ms
                      << std::endl;
    }
    printedOnce = true;
    return ms;
}

std::int32_t CTarsa21PciePortMargin::StepMarginUI(std::uint8_t lane, std::uint8_t receiver, std::uint8_t step,
                                                  std::uint8_t step02UI, int direction, std::uint32_t& errorCount)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << " CTarsa21PciePortMargin::StepMarginUI: lane " << unsigned(lane) << "  receiverNum "
              << unsigned(receiver) << "  marginOffset " << unsigned(step) << "  Point2UINumSteps " << unsigned(step02UI)
              << " Direction " << direction << std::endl;
    if (direction != 0 && direction != 1) {
        log.Error << " StepMarginUI: Wrong direction given " << direction << std::endl;
        return -1;
    }
    platformClock().sleepMilliseconds(std::uint64_t(m_waitTime > 0 ? m_waitTime : 0));
    LinkDetails details;
    std::int32_t status = CheckLinkStatus(details, 1000);
    if (status != 0)
        return status;
    if (const std::int32_t written = SendStepTiming("StepMarginUI", receiver, lane, step, direction); written != 0)
        return written;
    CPCIEGen4MarginCommand* command = GetCommand(CPCIEGen4MarginCommand::STEP_TIMING);
    bool held = false;
    status = AwaitStepAnswer("StepMarginUI", *command, lane, receiver, step, step02UI, direction, errorCount, held);
    if (IsLinkFailure(status)) {
        log.Debug << " StepMarginUI Failed :  Fatal Error, status = " << status << std::endl;
        return status;
    }
    if (!held) {
        log.Debug << " StepMarginUI: Failed . marginFail " << 1 << std::endl;
        return -1;
    }
    log.Debug << " StepMarginUI: Continuing to wait for errors " << std::endl;
    const std::uint32_t limit = m_errCntSet ? m_errCnt : 5;
    platformClock().sleepMilliseconds(DwellMs(m_marginBerSet ? limit : 5, g_stepDwellPrinted));
    std::uint8_t rx = 0, type = 0, response = 0;
    command->ReadResponse(lane, receiver, rx, type, response);
    errorCount = response & 0x3Fu;
    log.Debug << " StepMarginUI: Error Count " << errorCount << std::endl;
    PrintTimingStep(lane, step, errorCount);
    if ((response >> 6) != 2 || errorCount > limit) {
        log.Debug << "Margining failed.  Response Margin Payload7_6 no longer 0x2.  Previous Margin was best.  Exiting"
                  << std::endl;
        GetResultRecord().AddLaneTextPair(lane, {"NA", "Too many error"});
        return -1;
    }
    if (m_maxTimingStepsSet && step >= m_maxTimingSteps) {
        log.Debug << "Margining Exit.  Reached step limit.  Exiting" << std::endl;
        GetResultRecord().AddLaneTextPair(lane, {"NA", "Reached step limit"});
        return -1;
    }
    GoToNormalAfterMarginLanes(receiver, {lane});
    log.Debug << " StepMarginUI: Succesful" << std::endl;
    return 0;
}

std::int32_t CTarsa21PciePortMargin::StepMarginUIParallel(Lanes lanes, std::uint8_t receiver, std::uint8_t step,
                                                          std::uint8_t step02UI, int direction,
                                                          std::uint32_t& errorCount, StatusTable& laneStatus)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << " CTarsa21PciePortMargin::StepMarginUIParallel:  receiverNum " << unsigned(receiver)
              << "  marginOffset " << unsigned(step) << "  Point2UINumSteps " << unsigned(step02UI) << " Direction "
              << direction << std::endl;
    if (direction != 0 && direction != 1) {
        log.Error << " StepMarginUIParallel: Wrong direction given " << direction << std::endl;
        return 1;
    }
    platformClock().sleepMilliseconds(std::uint64_t(m_waitTime > 0 ? m_waitTime : 0));
    LinkDetails details;
    if (CheckLinkStatus(details, 1000) != 0)
        return 1;
    StatusTable marks;
    CPCIEGen4MarginCommand* command = GetCommand(CPCIEGen4MarginCommand::STEP_TIMING);
    if (!command)
        return 1;
    const std::uint8_t payload = StepTimingPayload(step, direction);
    for (std::uint8_t lane : lanes) {
        if (command->WriteCommand(receiver, payload, lane) != 0) {
            log.Error << " StepMarginUIParallel: Margin command to step failed for offset " << unsigned(step)
                      << " Direction " << direction << std::endl;
            return 1;
        }
        marks[lane] = -11;
    }
    AwaitStepAnswers("StepMarginUIParallel", *command, lanes, receiver, step, step02UI, direction, marks);
    bool anyHeld = false;
    for (std::uint8_t lane : lanes) {
        laneStatus[lane] = marks[lane];
        anyHeld = anyHeld || marks[lane] == 0;
    }
    if (!anyHeld)
        return 1;
    log.Debug << " StepMarginUIParallel: Continuing to wait for errors " << std::endl;
    const std::uint32_t limit = m_errCntSet ? m_errCnt : 5;
    platformClock().sleepMilliseconds(DwellMs(limit, g_parallelDwellPrinted));
    std::uint8_t rx = 0, type = 0, response = 0;
    for (std::uint8_t lane : lanes) {
        if (laneStatus[lane] != 0)
            continue;
        command->ReadResponse(lane, receiver, rx, type, response);
        errorCount = response & 0x3Fu;
        log.Debug << " StepMarginUIParallel: Error Count " << errorCount << std::endl;
        float ui = 0.0f;
        TimingStepsToUI(lane, step, ui);
        std::cout << "\nLane: " << unsigned(lane) << "Margin Step: " << unsigned(step) << ", \t Counter : " << errorCount
                  << ", \t UI : " << 100.0f * ui << "%";
        if ((response >> 6) != 2) {
            log.Debug << "Margining failed.  Response Margin Payload7_6 no longer 0x2.  Previous Margin was best.  "
                         "Exiting"
                      << std::endl;
            GetResultRecord().AddLaneTextPair(lane, {"NA", "Too many error"});
            laneStatus[lane] = -1;
        } else if (m_maxTimingStepsSet && step >= m_maxTimingSteps) {
            log.Debug << "Margining Exit.  Reached step limit.  Exiting" << std::endl;
            GetResultRecord().AddLaneTextPair(lane, {"NA", "Reached step limit"});
            laneStatus[lane] = -1;
        }
    }
    log.Debug << " StepMarginUIParallel: Succesful" << std::endl;
    return 1;
}
