#include "controls/margin/PcieGen4PortMargin.h"

#include "access/ToolLog.h"
#include "pci/PCIEECaps.h"
#include "platform/Platform.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <iostream>

std::string CPcieGen4PortMargin::s_marginResultPath;
std::list<std::string> CPcieGen4PortMargin::s_marginResults;

namespace {

hvx::platform::Clock& platformClock()
{
    return hvx::platform::Platform::current().clock();
}

std::time_t now()
{
    std::uint64_t seconds = 0, microseconds = 0;
    if (!platformClock().timeOfDay(seconds, microseconds))
        return 0;
    return std::time_t(seconds);
}

} // namespace

CPcieGen4PortMargin::CPcieGen4PortMargin(CPCIERCPort* port) : m_pPort(port) {}

CPcieGen4PortMargin::~CPcieGen4PortMargin() = default;

CPcieGen4PortMargin::Lanes CPcieGen4PortMargin::SelectLanes(std::uint32_t laneMask) const
{
    Lanes lanes;
    for (std::uint8_t lane : m_activeLanes)
        if (laneMask & (1u << (lane & 31u)))
            lanes.push_back(lane);
    return lanes;
}

std::int32_t CPcieGen4PortMargin::MarginLink(std::uint8_t receiver, std::uint32_t laneMask, const char* reportName,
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
        std::cout << " PCIE Margin: Querying capabilities failed! " << std::endl;
        log.Error << " PCIE Margin: Querying capabilities failed! " << std::endl;
        return -5;
    }
    if (ErrorCountLimitLanes(receiver, lanes, 5) != 0) {
        log.Error << " PCIE Margin: Setting Error Limit failed! Limit: " << 5 << std::endl;
        return -6;
    }
    std::uint8_t nbio = 0, core = 0, port = 0;
    m_pPort->GetPortDetails(nbio, core, port);
    m_waitTime = marginBer < 1 ? 100 : marginBer;
    std::cout << " Starting Margining NBIO: " << unsigned(nbio) << " Core: " << unsigned(core)
              << " Port: " << unsigned(port) << std::endl;
    std::int32_t result = 0;
    for (std::uint8_t lane : lanes) {
        std::cout << " Margining Lane " << unsigned(lane) << std::endl;
        result = MarginingPerLaneIncremental(lane, receiver);
        if (result == -7) {
            std::cout << " Speed downgrade happened while margining lane: " << unsigned(lane) << " Exiting margining "
                      << std::endl;
            return -7;
        }
        std::cout << std::endl;
    }
    GoToNormalAfterMarginLanes(receiver, lanes);
    WriteResultsCsv(lanes, reportName);
    return result;
}

std::int32_t CPcieGen4PortMargin::MarginLinkParallel(std::uint8_t receiver, std::uint32_t laneMask,
                                                     const char* reportName, int marginBer, std::uint8_t errorLimit)
{
    CToolLog& log = CToolLog::Instance();
    if (receiver != 1 && receiver != 6) {
        log.Error << " Invalid Receiver specified " << unsigned(receiver) << std::endl;
        return 1;
    }
    if (!InitCheck())
        return 1;
    ApplyBIOSPatch();
    ApplyPhyPatch();
    CreateAllCommands();
    const Lanes lanes = SelectLanes(laneMask);
    if (InvariantParametersLanes(receiver, lanes) != 0) {
        log.Error << " PCIE Margin: Querying capabilities failed! " << std::endl;
        return 1;
    }
    if (ErrorCountLimitLanes(receiver, lanes, errorLimit) != 0) {
        log.Error << " PCIE Margin: Setting Error Limit failed! Limit: " << unsigned(errorLimit) << std::endl;
        return 1;
    }
    std::uint8_t nbio = 0, core = 0, port = 0;
    m_pPort->GetPortDetails(nbio, core, port);
    m_waitTime = marginBer < 1 ? 100 : marginBer;
    std::cout << " Starting Margining ..." << std::endl;
    if (MarginingPerLinkIncremental(lanes, receiver) == -7) {
        std::cout << " Speed downgrade happened while margining ." << std::endl;
        return 1;
    }
    std::cout << std::endl;
    GoToNormalAfterMarginLanes(receiver, lanes);
    WriteResultsCsv(lanes, reportName);
    return 1;
}

std::int32_t CPcieGen4PortMargin::MarginLink2D(std::uint8_t receiver, std::uint32_t laneMask, const char* reportName,
                                               int marginBer)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << " MarginLink2D::laneMask " << std::hex << laneMask << std::dec << std::endl;
    if (!IsReadyFor2D())
        return -1;
    const Lanes lanes = SelectLanes(laneMask);
    if (marginBer <= 0) {
        m_waitTime = 10;
    } else {
        log.Debug << " PCIE Margin BER: " << marginBer << std::endl;
        m_waitTime = marginBer;
        if (marginBer > 12) {
            std::cout << " Margin BER range max is 12. Setting margin BER to max: 12." << std::endl;
            m_waitTime = 12;
        }
    }
    std::cout << " Tx Eq data collection ";
    for (std::uint8_t lane : lanes) {
        std::cout << " . " << std::flush;
        CollectTxEqParam(lane);
    }
    std::cout << std::endl << " Starting Margining ...." << std::endl;
    std::int32_t result = -1;
    for (std::uint8_t lane : lanes) {
        std::cout << " Margining Lane " << unsigned(lane) << std::endl;
        result = MarginPerLane2D(lane, receiver);
        std::cout << std::endl;
    }
    WriteResults2DCsv(lanes, reportName);
    return result;
}

CPCIEGen4MarginCommand* CPcieGen4PortMargin::GetCommand(std::int32_t id)
{
    auto found = m_commands.find(id);
    return found == m_commands.end() ? nullptr : found->second.get();
}

bool CPcieGen4PortMargin::FindMarginCapability(std::uint32_t& offset)
{
    // The bounded walk of the extended capability list: a looping or broken list ends as "not found".
    vestrel::CPCIEECaps caps(m_pPort, 0x27, 0);
    if (!caps.m_bFound)
        return false;
    offset = caps.m_nOffset;
    return true;
}

std::int32_t CPcieGen4PortMargin::Run(std::int32_t id, std::uint8_t receiver, std::uint8_t payload, std::uint8_t lane,
                                      std::uint8_t& response)
{
    CPCIEGen4MarginCommand* command = GetCommand(id);
    if (!command)
        return -1;
    return command->Execute(receiver, payload, lane, response);
}

std::int32_t CPcieGen4PortMargin::InvariantParametersLanes(std::uint8_t receiver, const Lanes& lanes)
{
    CToolLog& log = CToolLog::Instance();
    m_laneCaps.clear();
    LogLanes(" InvariantParametersLanes ", lanes);
    std::uint32_t offset = 0;
    if (!FindMarginCapability(offset)) {
        // Without the capability the commands would land in unrelated registers of this port.
        log.Error << " Lane Margining capability not found on port B" << std::hex << unsigned(m_pPort->m_nBus)
                  << " D" << unsigned(m_pPort->m_nDevice) << " F" << unsigned(m_pPort->m_nFunction) << std::dec
                  << std::endl;
        return -1;
    }
    CPCIEGen4MarginCommand::s_marginCapOffset = std::uint16_t(offset);
    for (std::int32_t id : {3, 2, 4, 5, 6, 7, 8, 9, 10}) {
        log.Debug << " Applying command " << id << std::endl;
        CPCIEGen4MarginCommand* command = GetCommand(id);
        for (std::uint8_t lane : lanes) {
            if (command) {
                std::uint8_t payload = 0;
                const std::int32_t result = command->Execute(receiver, 0, lane, payload);
                if (result != 0) {
                    log.Error << " Command " << id << " failed on lane " << unsigned(lane) << " Resp Payload "
                              << unsigned(payload) << std::endl;
                    return result;
                }
                SetLaneCapability(lane, id, payload);
            }
            std::uint8_t none = 0;
            const std::int32_t result = Run(0, 0, 0, lane, none);
            if (result != 0) {
                log.Error << " Command " << id << " failed on lane " << unsigned(lane) << std::endl;
                return result;
            }
        }
    }
    return 0;
}

void CPcieGen4PortMargin::SetLaneCapability(std::uint8_t lane, std::int32_t id, std::uint8_t value)
{
    LaneCaps& caps = m_laneCaps[lane];
    switch (id) {
    case 2: caps.capFlags = value; break;
    case 3: caps.numVoltageSteps = value; break;
    case 4: caps.numTimingSteps = value; break;
    case 5: caps.maxTimingOffset = value; break;
    case 6: caps.maxVoltageOffset = value; break;
    case 7: caps.sampleRateVoltage = value; break;
    case 8: caps.sampleRateTiming = value; break;
    case 9: caps.sampleCount = value; break;
    case 10: caps.maxLanes = value; break;
    default: break;
    }
}

bool CPcieGen4PortMargin::CheckCapability(std::uint8_t lane, std::uint8_t selector)
{
    const std::uint8_t flags = m_laneCaps[lane].capFlags;
    int bit = -1;
    switch (selector) {
    case PCIE_MARGIN_CAP_VOLTAGE: bit = 0; break;
    case PCIE_MARGIN_CAP_UD_VOLT: bit = 1; break;
    case PCIE_MARGIN_CAP_LR_TIMING: bit = 2; break;
    case PCIE_MARGIN_CAP_SAMPLE_REPORT: bit = 3; break;
    case PCIE_MARGIN_CAP_ERR_SAMPLER: bit = 4; break;
    default: break;
    }
    const bool status = bit >= 0 && (flags >> bit) & 1u;
    CToolLog::Instance().Debug << " CPcieGen4PortMargin::CheckCapability " << ", Lane = " << unsigned(lane)
                               << ", PCIE_MARGIN_CAP_UD_VOLT = 0x" << std::hex << 8 << ", PCIE_MARGIN_CAP_VOLTAGE = 0x"
                               << 0x10 << ", m_laneCaps[lane].capFlags = 0x" << unsigned(flags) << ", status = 0x"
                               << unsigned(status) << std::dec << std::endl;
    return status;
}

std::int32_t CPcieGen4PortMargin::ErrorCountLimitLanes(std::uint8_t receiver, const Lanes& lanes, std::uint8_t limit)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << "CPcieGen4PortMargin::ErrorCountLimitLanes" << std::endl;
    if (limit > 63) {
        std::cout << "Error Count Limit must be less than 63. Reset to deafult 5." << std::endl;
        limit = 5;
    }
    LogLanes(" ErrorCountLimitLanes ", lanes);
    LinkDetails details;
    if (const std::int32_t status = CheckLinkStatus(details, 100); status != 0) {
        std::cout << "Link status check failure while setting error count limit" << std::endl;
        return status;
    }
    log.Debug << " Setting Error Count Limit to 0x" << std::hex << unsigned(limit) << std::dec << std::endl;
    CPCIEGen4MarginCommand* command = GetCommand(12);
    for (std::uint8_t lane : lanes) {
        if (command) {
            std::uint8_t payload = 0;
            const std::int32_t result = command->Execute(receiver, std::uint8_t(limit | 0xC0), lane, payload);
            (result != 0 ? log.Error : log.Debug)
                << " Setting Error Count Limit 0x" << std::hex << unsigned(limit) << std::dec
                << (result != 0 ? " failed on lane " : " on lane ") << unsigned(lane) << " Resp Payload "
                << unsigned(payload) << std::endl;
            if (result != 0)
                return result;
        }
        std::uint8_t none = 0;
        if (const std::int32_t result = Run(0, 0, 0, lane, none); result != 0) {
            log.Error << " No Command failed on lane " << unsigned(lane) << std::endl;
            return result;
        }
    }
    return 0;
}

std::int32_t CPcieGen4PortMargin::ClearErrorLogLanes(std::uint8_t receiver, const Lanes& lanes)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << "CPcieGen4PortMargin::ClearErrorLogLanes" << std::endl;
    LogLanes(" ClearErrorLogLanes ", lanes);
    log.Debug << " Applying command " << 14 << std::endl;
    CPCIEGen4MarginCommand* command = GetCommand(14);
    for (std::uint8_t lane : lanes) {
        LinkDetails details;
        if (CheckLinkStatus(details, 1000) != 0)
            std::cout << "Link status check failure before sending ClearErrorLog commands" << std::endl;
        if (command) {
            std::uint8_t payload = 0;
            const std::int32_t result = command->Execute(receiver, 0, lane, payload);
            if (result != 0)
                log.Error << " Clearing Error Log failed on lane " << unsigned(lane) << " Resp Payload "
                          << unsigned(payload) << std::endl;
            else
                log.Debug << " Clearing Error Log Success on lane " << unsigned(lane) << " Resp Payload "
                          << unsigned(payload) << std::endl;
        }
        std::uint8_t none = 0;
        if (const std::int32_t result = Run(0, 0, 0, lane, none); result != 0) {
            log.Error << " No Command failed on lane " << unsigned(lane) << std::endl;
            return result;
        }
    }
    return 0;
}

std::int32_t CPcieGen4PortMargin::NormalSequence(std::uint8_t receiver, const Lanes& lanes,
                                                 const std::vector<std::int32_t>& ids)
{
    CToolLog& log = CToolLog::Instance();
    LogLanes(" GoToNormalAfterMarginLanes ", lanes);
    platformClock().sleepMilliseconds(500);
    LinkDetails details;
    std::int32_t result = CheckLinkStatus(details, 1000);
    if (result != 0)
        std::cout << "Link status check failure before sending GoToNormal mode commands" << std::endl;
    for (std::int32_t id : ids) {
        log.Debug << " Applying command " << id << std::endl;
        CPCIEGen4MarginCommand* command = GetCommand(id);
        if (!command)
            continue;
        for (std::uint8_t lane : lanes) {
            std::uint8_t payload = 0;
            result = command->Execute(id == 0 ? 0 : receiver, 0, lane, payload);
            if (result != 0)
                log.Error << " Command " << id << " failed on lane " << unsigned(lane) << " Resp Payload "
                          << unsigned(payload) << std::endl;
            else
                log.Debug << " Command " << id << " Success on lane " << unsigned(lane) << " Resp Payload "
                          << unsigned(payload) << std::endl;
            platformClock().sleepMilliseconds(10);
        }
    }
    return result;
}

std::int32_t CPcieGen4PortMargin::GoToNormalAfterMarginLanes(std::uint8_t receiver, const Lanes& lanes)
{
    return NormalSequence(receiver, lanes, {0, 13, 0, 14, 0});
}

std::int32_t CPcieGen4PortMargin::ClearErrorLogAfterMarginLanes(std::uint8_t receiver, const Lanes& lanes)
{
    return NormalSequence(receiver, lanes, {0, 14, 0});
}

std::int32_t CPcieGen4PortMargin::CheckLinkStatus(LinkDetails& details, std::uint32_t periodMs)
{
    CToolLog& log = CToolLog::Instance();
    m_pPort->GetLinkDetails(details, DETAIL_ALL);
    if (details.linkSpeed <= 3) {
        log.Error << "Not in Gen4/5.Try at Gen4/5 speed" << std::endl;
        std::cout << "Not in Gen4/5.Try at Gen4/5 speed" << std::endl;
        return -7;
    }
    if (details.aspm != 0 || details.powerState != 0) {
        log.Error << "ASPM on or Power State is not 0x0. Try with ASPM disabled" << std::endl;
        std::cout << "ASPM on or Power State is not 0x0. Try with ASPM disabled" << std::endl;
        return -9;
    }
    std::uint32_t history = 0;
    bool lastL0 = false;
    for (int poll = 0; poll < 10; ++poll) {
        platformClock().sleepMilliseconds(periodMs / 10);
        m_pPort->GetLinkDetails(details, DETAIL_LINK_STATE);
        lastL0 = details.linkState == kLtssmL0;
        if (!lastL0)
            log.Debug << "Link is not stable in L0" << std::endl;
        history = (history << 1) | (lastL0 ? 1u : 0u);
        if (poll >= 2 && (history & 7u) == 7u)
            break;
    }
    if (lastL0)
        return 0;
    log.Error << "Link is not stable in L0.  Correct this and check again.NumTimes " << std::hex << history << std::dec
              << std::endl;
    std::cout << "Link is not stable in L0.  Correct this and check again. Current State: 0x" << std::hex
              << unsigned(details.linkState) << std::dec << std::endl;
    return -8;
}

std::int32_t CPcieGen4PortMargin::CheckASPMAndPowerState(LinkDetails& details)
{
    m_pPort->GetLinkDetails(details, DETAIL_ALL);
    if (details.aspm == 0 && details.powerState == 0)
        return 0;
    CToolLog::Instance().Error << "ASPM on or Power State is not 0x0. Try with ASPM disabled" << std::endl;
    return -9;
}

void CPcieGen4PortMargin::InitActiveLanes(std::uint8_t count)
{
    for (unsigned lane = 0; lane < count; ++lane)
        m_activeLanes.push_back(std::uint8_t(lane));
}

void CPcieGen4PortMargin::CreateAllCommands()
{
    CToolLog::Instance().Debug << "  CPcieGen4PortMargin::CreateAllCommands  : m_bstrapReverseLanes "
                               << "     m_bstrapReverseLanes  " << m_bstrapReverseLanes << std::endl;
    const auto strap = std::uint8_t(m_bstrapReverseLanes);
    const auto count = std::uint8_t(m_activeLanes.size());
    for (std::int32_t id = 0; id < CPCIEGen4MarginCommand::COMMAND_COUNT; ++id) {
        CPCIEGen4MarginCommand::MarginConfig row;
        CPCIEGen4MarginCommand::GetMarginConfig(id, row);
        const auto cid = CPCIEGen4MarginCommand::Command(id);
        std::unique_ptr<CPCIEGen4MarginCommand> command;
        if (id == CPCIEGen4MarginCommand::SET_ERROR_COUNT_LIMIT)
            command = std::make_unique<CPCIEGen4SetErrLimitCommand>(cid, m_pPort, row, strap, count);
        else if (id == CPCIEGen4MarginCommand::GO_TO_NORMAL)
            command = std::make_unique<CPCIEGen4NormalSettingCommand>(cid, m_pPort, row, strap, count);
        else if (id == CPCIEGen4MarginCommand::CLEAR_ERROR_LOG)
            command = std::make_unique<CPCIEGen4ClearErrLogCommand>(cid, m_pPort, row, strap, count);
        else
            command = std::make_unique<CPCIEGen4MarginCommand>(cid, m_pPort, row, strap, count);
        m_commands[id] = std::move(command);
    }
}

void CPcieGen4PortMargin::LogLanes(const std::string& title, const Lanes& lanes)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << title << std::endl;
    for (std::uint8_t lane : lanes)
        log.Debug << " , " << unsigned(lane) << std::endl;
}

std::int32_t CPcieGen4PortMargin::RemoveDirectoryTree(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        std::filesystem::remove_all(path, error);
    return 1;
}

bool CPcieGen4PortMargin::SetMarginResultPath(const std::string& name)
{
    s_marginResultPath = "Margin_Results";
    std::filesystem::create_directory(s_marginResultPath);
    s_marginResultPath += "/" + name;
    std::filesystem::create_directory(s_marginResultPath);
    s_marginResults.clear();
    return true;
}

void CPcieGen4PortMargin::AddMarginResult(const std::string& fileName)
{
    s_marginResults.push_back(s_marginResultPath + "/" + fileName);
}

std::string CPcieGen4PortMargin::GetTimeString()
{
    const std::time_t t = now();
    char buffer[64] = {};
    std::string text = ctime_r(&t, buffer) ? buffer : "";
    for (char& c : text)
        if (c == ' ' || c == ':')
            c = '_';
    if (!text.empty())
        text.pop_back();
    return text;
}

std::string CPcieGen4PortMargin::GetDateTimeStamp()
{
    const std::time_t t = now();
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[32] = {};
    std::strftime(buffer, sizeof buffer, "%Y%m%d_%H%M%S", &local);
    return buffer;
}
