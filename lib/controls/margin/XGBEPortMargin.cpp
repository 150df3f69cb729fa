#include "controls/margin/XGBEPortMargin.h"

#include "access/ToolLog.h"
#include "controls/RegControl.h"
#include "controls/margin/SerialMarginReports.h"

#include <filesystem>
#include <iostream>

using namespace hvx::margin;

CXGBEPort::CXGBEPort(CRegControl* regControl, const vestrel::CPCIDevice& function) : m_pRegControl(regControl)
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

std::int32_t CXGBEPort::ReadPortRegister(std::uint32_t offset, std::uint32_t* data)
{
    *data = m_pRegControl->SMNRegRead32(m_PortBase + offset, true);
    traceAccess("CXGBEPort::ReadPortRegister", *data, offset, m_PortBase);
    return 1;
}

std::int32_t CXGBEPort::WritePortRegister(std::uint32_t offset, std::uint32_t data)
{
    m_pRegControl->SMNRegWrite32(m_PortBase + offset, data, true);
    traceAccess("CXGBEPort::WritePortRegister", data, offset, m_PortBase);
    return 1;
}

std::int32_t CXGBEPort::ReadCoreRegister(std::uint32_t offset, std::uint32_t* data)
{
    *data = m_pRegControl->SMNRegRead32(m_CoreBase + offset, true);
    return 1;
}

std::int32_t CXGBEPort::WriteCoreRegister(std::uint32_t offset, std::uint32_t data)
{
    m_pRegControl->SMNRegWrite32(m_CoreBase + offset, data, true);
    return 1;
}

std::int32_t CXGBEPortMargin::MarginLink(std::uint32_t laneMask)
{
    Lanes selection;
    for (std::uint8_t lane : m_activeLanes)
        if (laneMask & (1u << (lane & 31u)))
            selection.push_back(lane);
    std::uint8_t port = 0;
    m_pPort->GetPortDetails(port);
    std::cout << " Starting Margining Port: " << unsigned(port) << std::endl;
    std::int32_t result = -1;
    for (std::uint8_t lane : selection) {
        std::cout << " Margining Lane " << unsigned(lane) << std::endl;
        result = MarginPerLane(lane);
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
        CToolLog::Instance().Error << "Margin report directory not available: " << e.what() << std::endl;
    }
    return result;
}

void CXGBEPortMargin::InitActiveLanes(std::uint8_t count)
{
    for (unsigned lane = 0; lane < count; ++lane)
        m_activeLanes.push_back(std::uint8_t(lane));
}

void CXGBEPortMargin::LogLanes(const std::string& title, const Lanes& lanes)
{
    CToolLog& log = CToolLog::Instance();
    log.Debug << title << std::endl;
    for (std::uint8_t lane : lanes)
        log.Debug << " , " << unsigned(lane);
    log.Debug << std::endl;
}

bool CXGBEPortMargin::GetReportDirectory(std::string& dir)
{
    const std::string path = std::filesystem::current_path().string() + "/xgbe_margin_reports";
    if (std::filesystem::is_directory(path)) {
        dir = path;
        return true;
    }
    if (!std::filesystem::create_directory(path))
        return false;
    dir = path;
    return true;
}

bool CXGBEPortMargin::RemoveDirectoryTree(const std::string& path)
{
    if (std::filesystem::is_directory(path))
        std::filesystem::remove_all(path);
    return true;
}

void CXGBEPortMargin::GenerateReport(const Lanes& lanes, const char* name)
{
    std::string dir;
    GetReportDirectory(dir);
    const std::string file = (dir.empty() ? std::string() : dir + "/") +
                             (name ? std::string(name) : "xgbe_margin_results") +
                             BdfSuffix(m_pPort->m_nBus, m_pPort->m_nDevice, m_pPort->m_nFunction) + ".csv";
    WriteSerialTimingReport(file, lanes, [this](std::uint8_t lane, std::vector<UsbMarginValue>& out) {
        return m_result.GetMargins(lane, out);
    });
}

void CXGBEPortMargin::WriteResults2DCsv(const Lanes& lanes)
{
    vestrel::CPCIDevice* named = m_pPort->GetReportDevice();
    if (!named)
        named = m_pPort;
    const std::string file = "xgbe_margin_results" + BdfSuffix(named->m_nBus, named->m_nDevice, named->m_nFunction) +
                             ".csv";
    WriteSerialEyeReport(
        file, lanes,
        [this](std::uint8_t lane, std::vector<MarginLaneDetail>& out) { return m_result.GetLaneDetails(lane, out); },
        "XGBE Lane,", {"top(mV),", "bottom(mV),", "eh(mV),", "left(UI), ", "right(UI), ", "ew(UI), "}, 1.8);
}
