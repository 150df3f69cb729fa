// The CSV reports of a Vessar or Wyndral root port: the per-lane timing report, the 2-D eye report and
// the description of the endpoint below the port.
#include "chips/tolmira/VSRPciePortMargin.h"

#include "access/ToolLog.h"
#include "chips/tolmira/VSRRCPort.h"
#include "controls/margin/MarginCsv.h"
#include "pci/PCIDevice.h"

#include <cmath>
#include <filesystem>
#include <iomanip>
#include <sstream>

using namespace hvx::margin;

namespace {

// A report name becomes part of a path: it must name a file in the report directory and nothing else.
bool SafeReportName(const std::string& name)
{
    if (name.empty() || name == "." || name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// The endpoint cell: its description may hold commas (vendor, class), so it is quoted as CSV quotes a
// field, with the blank that separates it from the verdict inside the quotes.
void EndpointCell(std::ostream& out, const std::string& text)
{
    out << ",\" ";
    for (char c : text)
        out << (c == '"' ? "\"\"" : std::string(1, c));
    out << "\",";
}

std::string ReportDirectory(CPcieGen4PortMargin& margin)
{
    try {
        std::string dir;
        if (margin.GetReportDirectory(dir))
            return dir;
    } catch (const std::filesystem::filesystem_error& e) {
        CToolLog::Instance().Error << "Margin report directory not available: " << e.what() << std::endl;
    }
    return std::string();
}

} // namespace

void CVSRPciePortMargin::GetEPInfo(CVSRRCPort* port, std::string& text)
{
    auto& debug = CToolLog::Instance().Debug;
    const std::list<vestrel::CPCIDevice*> children = port->GetChildPorts();
    for (vestrel::CPCIDevice* child : children) {
        if (!child || (child->ReadPCIReg8(0x0E) & 0x7F) != 0)
            continue;
        const std::uint16_t vendor = child->GetVendorID(), device = child->GetDeviceID();
        std::string description;
        {
            vestrel::CPCIDevice named(child->m_nSegment, child->m_nBus, child->m_nDevice, child->m_nFunction);
            description = named.m_sDescription;
        }
        debug << "GetEPInfo" << " : " << __LINE__ << " [vendorClassStr] : " << description << std::endl;
        std::ostringstream out;
        out << std::hex << std::setfill('0') << std::setw(2) << unsigned(child->m_nBus) << ":" << std::setw(2)
            << unsigned(child->m_nDevice) << "." << std::setw(1) << unsigned(child->m_nFunction) << "  " << description
            << "  Vendor " << std::setw(4) << vendor << "  Device " << std::setw(4) << device;
        // No line feed: the cell must stay on its row of the CSV file.
        text = out.str();
    }
    debug << "GetEPInfo" << " : " << __LINE__ << " [devInfo] : " << text << std::endl;
}

void CVSRPciePortMargin::WriteResultsCsv(const Lanes& lanes, const char* name)
{
    CToolLog& log = CToolLog::Instance();
    std::string base = "pcie_margin_results_" + GetDateTimeStamp();
    if (name) {
        if (SafeReportName(name))
            base = name;
        else
            log.Error << " Report name refused (it must name a file in the report directory): \"" << name
                      << "\"; using " << base << std::endl;
    }
    const std::string dir = ReportDirectory(*this);
    const std::string file = base + BdfSuffix(m_pRCPort->m_nBus, m_pRCPort->m_nDevice, m_pRCPort->m_nFunction) + ".csv";
    const std::string path = dir.empty() ? file : (std::filesystem::path(dir) / file).string();
    std::ofstream out;
    if (!OpenAppend(out, path))
        return;
    for (const char* title : {" Lane Number,", " Right Margin,", " Left Margin,", " Total Margin,", " Right Step,",
                              " Left Step,", " Pass/Fail,", " EP Device,"})
        RightCell(out, title, 15);
    out << "\n";
    PCIEGen4PortMarginResult& record = GetResultRecord();
    for (std::uint8_t lane : lanes) {
        std::vector<MarginValuePair> margins;
        std::vector<MarginStepPair> steps;
        const bool hasMargins = record.GetLaneMargins(lane, margins) && !margins.empty();
        const bool hasSteps = record.GetLaneSteps(lane, steps) && !steps.empty();
        float total = 0.0f;
        if (hasMargins) {
            LaneCell(out, lane);
            for (const MarginValuePair& m : margins) {
                MarginCell(out, m.second, "UI,");
                total += std::fabs(m.second);
            }
            TotalCell(out, total, "UI,");
        }
        if (hasSteps) {
            bool pass = !hasMargins || total >= 0.3f;
            for (const MarginStepPair& s : steps) {
                ListCell(out, std::to_string(s.second));
                pass = pass && s.second > 1;
            }
            PassCell(out, pass);
            std::string ep;
            GetEPInfo(m_pRCPort, ep);
            EndpointCell(out, ep);
        }
        out << "\n";
    }
    out << "\n";
}

void CVSRPciePortMargin::WriteResults2DCsv(const Lanes& lanes, const char* /*name*/)
{
    if (lanes.empty())
        return;
    vestrel::CPCIDevice* named = m_pRCPort->GetPortPCIDevice();
    if (!named)
        named = m_pRCPort;
    const std::string file =
        "pcie_margin_results" + BdfSuffix(named->m_nBus, named->m_nDevice, named->m_nFunction) + ".csv";
    std::ofstream out;
    if (!OpenAppend(out, (std::filesystem::current_path() / file).string()))
        return;
    RightCell(out, "PCIe Lane,", 11);
    out << "top," << "bottom," << "eh," << "left, " << "right, " << "ew, ";
    LeftCell(out, " Pass/Fail,", 15);
    out << " EP Device," << "\n\n";
    PCIEGen4PortMarginResult& record = GetResultRecord();
    for (std::uint8_t lane : lanes) {
        std::vector<MarginLaneDetail> rows;
        if (!record.GetLaneDetails(lane, rows))
            continue;
        for (const MarginLaneDetail& row : rows) {
            LaneCell(out, lane);
            for (float v : {row.top, row.bottom, row.eyeHeight, row.leftUI, row.rightUI, row.eyeWidthUI}) {
                LeftCell(out, Fixed2(v), 5);
                out << ",";
            }
            LeftCell(out, row.passFail, 5);
            std::string ep;
            GetEPInfo(m_pRCPort, ep);
            EndpointCell(out, ep);
            out << "\n";
        }
    }
    out << "\n";
}
