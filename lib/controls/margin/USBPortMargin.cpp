#include "controls/margin/USBPortMargin.h"

#include "access/ToolLog.h"
#include "controls/RegControl.h"
#include "controls/margin/SerialMarginReports.h"
#include "platform/Platform.h"

#include <filesystem>
#include <iostream>

using namespace hvx::margin;

CUSBPort::CUSBPort(CRegControl* regControl, const vestrel::CPCIDevice& function) : m_pRegControl(regControl)
{
    m_nSegment = function.m_nSegment;
    m_nBus = function.m_nBus;
    m_nDevice = function.m_nDevice;
    m_nFunction = function.m_nFunction;
}

namespace {

void traceAccess(const char* name, std::uint32_t data, std::uint32_t offset, std::uint32_t base)
{
    CToolLog::Instance().Debug << name << " , data:" << std::hex << data << " , offset:" << offset
                               << " , m_PortBase:" << base << " , m_PortBase + offset:" << base + offset << std::dec
                               << std::endl;
}

} // namespace

std::int32_t CUSBPort::ReadPortRegister(std::uint32_t offset, std::uint32_t* data)
{
    *data = m_pRegControl->SMNRegRead32(m_PortBase + offset, true);
    traceAccess("CUSBPort::ReadPortRegister", *data, offset, m_PortBase);
    return 1;
}

std::int32_t CUSBPort::WritePortRegister(std::uint32_t offset, std::uint32_t data)
{
    m_pRegControl->SMNRegWrite32(m_PortBase + offset, data, true);
    traceAccess("CUSBPort::WritePortRegister", data, offset, m_PortBase);
    return 1;
}

std::int32_t CUSBPort::ReadCoreRegister(std::uint32_t offset, std::uint32_t* data)
{
    *data = m_pRegControl->SMNRegRead32(m_CoreBase + offset, true);
    return 1;
}

std::int32_t CUSBPort::WriteCoreRegister(std::uint32_t offset, std::uint32_t data)
{
    m_pRegControl->SMNRegWrite32(m_CoreBase + offset, data, true);
    return 1;
}

bool CUSBMarginCommand::GetMarginConfig(std::int32_t id, MarginConfig& out, std::uint8_t b0, std::uint8_t b4,
                                        std::uint8_t b5)
{
    // Built by the first lookup, with the selector bytes of that lookup.
    static const std::map<std::int32_t, MarginConfig> table = [&] {
        std::map<std::int32_t, MarginConfig> rows;
        rows[STEP_TIMING_LEFT] = {b0, 0, 0, 0, b4, b5, "Step Timing Left"};
        rows[STEP_TIMING_RIGHT] = {b0, 0, 1, 0, b4, b5, "Step Timing Right"};
        rows[STEP_VOLT_LOW] = {b0, 1, 0, 0, b4, b5, "Step Volt Low"};
        rows[STEP_VOLT_HIGH] = {b0, 1, 1, 0, b4, b5, "Step Volt High"};
        return rows;
    }();
    auto found = table.find(id);
    if (found == table.end())
        return false;
    out = found->second;
    return true;
}

CUSBMarginCommand::CUSBMarginCommand(std::int32_t id, CUSBPort* port, const MarginConfig& config,
                                     std::uint8_t reverseLanes, std::uint8_t laneCount)
    : m_id(id), m_pPort(port), m_reverseLanes(reverseLanes), m_laneCount(laneCount), m_config(config)
{
}

std::int32_t CUSBMarginCommand::Execute(std::uint8_t first, std::uint8_t second, std::uint8_t third,
                                        std::uint32_t& out)
{
    if (WriteCommand(first, second, third, out) != 0)
        return -1;
    hvx::platform::Platform::current().clock().sleepMicroseconds(10);
    return ReadResponse(first, out);
}

void CUSBPortMargin::CreateAllCommands()
{
    CToolLog::Instance().Debug << "CreateAllCommands" << "  CUSBPortMargin::CreateAllCommands  : m_bstrapReverseLanes "
                               << __LINE__ << "     m_bstrapReverseLanes  " << unsigned(std::uint8_t(m_bstrapReverseLanes))
                               << std::endl;
    for (std::int32_t id = 4; id <= 22; ++id) {
        CUSBMarginCommand::MarginConfig config;
        CUSBMarginCommand::GetMarginConfig(id, config, 0, 0, 0);
        m_commands[id] = std::make_unique<CUSBMarginCommand>(id, m_pPort, config, std::uint8_t(m_bstrapReverseLanes),
                                                             std::uint8_t(m_activeLanes.size()));
    }
}

CUSBMarginCommand* CUSBPortMargin::GetCommand(std::int32_t id)
{
    auto found = m_commands.find(id);
    return found == m_commands.end() ? nullptr : found->second.get();
}

std::int32_t CUSBPortMargin::MarginLink(std::uint32_t laneMask, std::uint8_t target)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << "MarginLink" << "  " << __LINE__ << ", laneMask  " << laneMask << ", target  " << unsigned(target)
              << std::endl;
    CreateAllCommands();
    Lanes selection;
    if (laneMask == 3 && m_activeLanes.size() == 2) {
        selection.push_back(3); // both lanes together
    } else {
        for (std::uint8_t lane : m_activeLanes)
            if (laneMask & (1u << (lane & 31u)))
                selection.push_back(lane);
    }
    for (std::uint8_t lane : m_activeLanes)
        log.Debug << "MarginLink" << "  " << __LINE__ << ", lane  " << unsigned(lane) << std::endl;
    if (QueryLaneCapabilites(selection, target) != 0) {
        log.Error << " PCIE Margin: Querying capabilities failed! " << std::endl;
        return -1;
    }
    std::uint8_t port = 0;
    m_pPort->GetPortDetails(port);
    std::cout << " Starting Margining Port: " << unsigned(port) << std::endl;
    std::int32_t result = 0;
    for (std::uint8_t lane : selection) {
        std::cout << " Margining Lane " << unsigned(lane) << std::endl;
        result = MarginPerLane(lane, target);
        if (result == -3) {
            std::cout << " Speed downgrade happened while margining lane: " << unsigned(lane) << " Exiting margining "
                      << std::endl;
            return -3;
        }
        std::cout << std::endl;
    }
    try {
        GenerateReport(selection, nullptr);
    } catch (const std::filesystem::filesystem_error& e) {
        log.Error << "Margin report directory not available: " << e.what() << std::endl;
    }
    return result;
}

std::int32_t CUSBPortMargin::MarginPerLane(std::uint8_t lane, std::uint8_t target)
{
    CToolLog::Instance().Debug << " Margining Lane = " << unsigned(lane);
    if (lane > 1) {
        CToolLog::Instance().Debug << std::endl;
        std::cout << "Error! Invalid Lane number." << std::endl;
        return -8;
    }
    m_result.ClearLane(lane);
    MarginPerLaneHigh(lane, target);
    MarginPerLaneLow(lane, target);
    MarginPerLaneRight(lane, target);
    MarginPerLaneLeft(lane, target);
    CToolLog::Instance().Debug << std::endl;
    return -1;
}

void CUSBPortMargin::SetLaneCapability(std::uint8_t lane, std::int32_t id, std::uint8_t value)
{
    Capabilities& caps = m_laneCaps.try_emplace(lane, Capabilities{}).first->second;
    if (id >= 8 && id <= 22)
        caps[std::size_t(id - 8)] = value;
}

std::uint8_t CUSBPortMargin::CheckCapability(std::uint8_t lane, std::uint32_t mask)
{
    for (unsigned n = 0; n < 15; ++n)
        if (mask == (1u << n))
            return m_laneCaps.try_emplace(lane, Capabilities{}).first->second[n];
    return 0;
}

void CUSBPortMargin::InitActiveLanes(std::uint8_t count)
{
    for (unsigned lane = 0; lane < count; ++lane)
        m_activeLanes.push_back(std::uint8_t(lane));
}

void CUSBPortMargin::TimingStepsToUI(std::uint8_t lane, std::uint8_t steps, float& ui)
{
    const Capabilities& caps = m_laneCaps.try_emplace(lane, Capabilities{}).first->second;
    if (caps[11] == 0) {
        ui = 0.0f;
        return;
    }
    const float factor = float(0.2 + 0.01 * caps[12]);
    ui = float(steps) * factor / float(caps[11]);
}

void CUSBPortMargin::VoltageStepsToMV(std::uint8_t lane, std::uint8_t steps, float& mv)
{
    const Capabilities& caps = m_laneCaps.try_emplace(lane, Capabilities{}).first->second;
    if (caps[4] == 0) {
        mv = 0.0f;
        return;
    }
    mv = float(steps) * float(74 + 2 * caps[5]) / float(caps[4]);
}

void CUSBPortMargin::LogLanes(const std::string& title, const Lanes& lanes)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << title << std::endl;
    for (std::uint8_t lane : lanes)
        log.Debug << " , " << unsigned(lane);
    log.Debug << std::endl;
}

bool CUSBPortMargin::GetReportDirectory(std::string& dir)
{
    const std::string path = std::filesystem::current_path().string() + "/usb_margin_reports";
    if (std::filesystem::is_directory(path)) {
        dir = path;
        return true;
    }
    if (!std::filesystem::create_directory(path))
        return false;
    dir = path;
    return true;
}

bool CUSBPortMargin::RemoveDirectoryTree(const std::string& path)
{
    if (std::filesystem::is_directory(path))
        std::filesystem::remove_all(path);
    return true;
}

void CUSBPortMargin::GenerateReport(const Lanes& lanes, const char* name)
{
    std::string dir;
    GetReportDirectory(dir);
    const std::string file = (dir.empty() ? std::string() : dir + "/") +
                             (name ? std::string(name) : "usb_margin_results") +
                             BdfSuffix(m_pPort->m_nBus, m_pPort->m_nDevice, m_pPort->m_nFunction) + ".csv";
    WriteSerialTimingReport(file, lanes, [this](std::uint8_t lane, std::vector<UsbMarginValue>& out) {
        return m_result.GetTimingMargins(lane, out);
    });
}

void CUSBPortMargin::WriteResults2DCsv(const Lanes& lanes)
{
    // A port without a report device is named by its own bus, device and function.
    vestrel::CPCIDevice* named = m_pPort->GetReportDevice();
    if (!named)
        named = m_pPort;
    const std::string file = "usb_margin_results" + BdfSuffix(named->m_nBus, named->m_nDevice, named->m_nFunction) +
                             ".csv";
    WriteSerialEyeReport(
        file, lanes,
        [this](std::uint8_t lane, std::vector<MarginLaneDetail>& out) { return m_result.GetLaneDetails(lane, out); },
        "USB Lane,", {"top,", "bottom,", "eh,", "left, ", "right, ", "ew, "}, 1.0);
}
