// The CSV reports of CPcieGen4PortMargin: the per-lane timing report and its extended form, and the
// two-dimensional eye reports.
#include "controls/margin/MarginCsv.h"
#include "controls/margin/PcieGen4PortMargin.h"

#include "access/ToolLog.h"

#include <cmath>
#include <filesystem>

using namespace hvx::margin;

bool CPcieGen4PortMargin::GetReportDirectory(std::string& dir)
{
    if (!s_marginResultPath.empty()) {
        dir = s_marginResultPath;
        return true;
    }
    dir = WorkingSubdirectory("pcie_margin_reports");
    return true;
}

std::string CPcieGen4PortMargin::ReportFile(const std::string& prefix, vestrel::CPCIDevice* named,
                                            const std::string& dir, const std::string& suffix)
{
    const std::string base = dir.empty() ? std::string() : dir + "/";
    return base + prefix + BdfSuffix(named->m_nBus, named->m_nDevice, named->m_nFunction) + suffix + ".csv";
}

namespace {

// The report directory, or empty with an Error line when it cannot be inspected or created.
std::string reportDirectory(CPcieGen4PortMargin& margin)
{
    try {
        std::string dir;
        margin.GetReportDirectory(dir);
        return dir;
    } catch (const std::filesystem::filesystem_error& e) {
        CToolLog::Instance().Error << "Margin report directory not available: " << e.what() << std::endl;
        return std::string();
    }
}

double sumAbs(const std::vector<MarginValuePair>& margins)
{
    double total = 0.0;
    for (const MarginValuePair& m : margins)
        total += std::fabs(m.second);
    return total;
}

} // namespace

void CPcieGen4PortMargin::WriteResultsCsv(const Lanes& lanes, const char* name)
{
    const std::string dir = reportDirectory(*this);
    if (dir.empty())
        return;
    std::ofstream file;
    if (!OpenAppend(file, ReportFile(name ? name : "pcie_margin_results", m_pPort, dir, "")))
        return;
    for (const char* title : {"Lane Number,", " Right Margin,", " Left Margin,", " Total Margin,", " Pass/Fail "})
        RightCell(file, title, 15);
    file << "\n";
    PCIEGen4PortMarginResult& record = GetResultRecord();
    for (std::uint8_t lane : lanes) {
        std::vector<MarginValuePair> margins;
        if (!record.GetLaneMargins(lane, margins))
            continue;
        LaneCell(file, lane);
        for (const MarginValuePair& m : margins)
            MarginCell(file, m.second, "UI,");
        const float total = float(sumAbs(margins));
        TotalCell(file, total, "UI,");
        PassCell(file, total >= 0.3f);
        file << "\n";
    }
    file << "\n";
}

void CPcieGen4PortMargin::GenerateReportEx(const Lanes& lanes, const char* name)
{
    CToolLog::Instance().Debug << "  CPcieGen4PortMargin::GenerateReportEx " << std::endl;
    const std::string dir = reportDirectory(*this);
    if (dir.empty())
        return;
    const std::string prefix = name ? std::string(name) : "pcie_margin_results_" + GetDateTimeStamp();
    std::ofstream file;
    if (!OpenAppend(file, ReportFile(prefix, m_pPort, dir, "")))
        return;
    for (const char* title : {" Lane Number,", " Right Margin,", " Left Margin,", " Total Margin,", " Pass/Fail,",
                              " Right Step,", " Left Step,", " Exit Reason Right,", " Exit Reason Left,"})
        RightCell(file, title, 15);
    file << "\n";
    PCIEGen4PortMarginResult& record = GetResultRecord();
    for (std::uint8_t lane : lanes) {
        std::vector<MarginValuePair> margins;
        if (record.GetLaneMargins(lane, margins)) {
            LaneCell(file, lane);
            for (const MarginValuePair& m : margins)
                MarginCell(file, m.second, "UI,");
            const float total = float(sumAbs(margins));
            TotalCell(file, total, "UI,");
            PassCell(file, total >= 0.3f);
        }
        std::vector<MarginStepPair> steps;
        if (record.GetLaneSteps(lane, steps)) {
            file << ", ";
            for (const MarginStepPair& s : steps)
                ListCell(file, std::to_string(s.second));
        }
        std::vector<MarginTextPair> reasons;
        if (record.GetLaneTextPairs(lane, reasons))
            for (const MarginTextPair& r : reasons)
                ListCell(file, r.second);
        file << "\n";
    }
    file << "\n";
}

void CPcieGen4PortMargin::WriteResults2DCsv(const Lanes& lanes, const char* /*name*/)
{
    if (lanes.empty())
        return;
    // A port without a report device is named by its own bus, device and function.
    vestrel::CPCIDevice* named = m_pPort->GetReportDevice();
    std::ofstream file;
    if (!OpenAppend(file, ReportFile("pcie_margin_results", named ? named : m_pPort, "", "")))
        return;
    RightCell(file, "PCIe Lane,", 11);
    file << "top," << "bottom," << "eh," << "left, " << "right, " << "ew, ";
    LeftCell(file, " Pass/Fail,", 15);
    file << "\n\n";
    PCIEGen4PortMarginResult& record = GetResultRecord();
    for (std::uint8_t lane : lanes) {
        std::vector<MarginLaneDetail> details;
        if (!record.GetLaneDetails(lane, details))
            continue;
        for (const MarginLaneDetail& d : details) {
            LaneCell(file, lane);
            for (float v : {d.top, d.bottom, d.eyeHeight, d.leftUI, d.rightUI, d.eyeWidthUI}) {
                LeftCell(file, Fixed2(v), 5);
                file << ",";
            }
            LeftCell(file, d.passFail, 5);
            file << ",\n";
        }
    }
    file << "\n";
}

void CPcieGen4PortMargin::Generate2DMarginReportEx(const Lanes& lanes, const char* name)
{
    CToolLog::Instance().Debug << "  CPcieGen4PortMargin::Generate2DMarginReportEx:: fileName   " << (name ? name : "")
                               << std::endl;
    vestrel::CPCIDevice* named = m_pPort->GetReportDevice();
    const std::string prefix = "pcie_2dmargin_results_" + GetDateTimeStamp();
    std::ofstream file;
    if (!OpenAppend(file, ReportFile(prefix, named ? named : m_pPort, "",
                                     "_Gen" + std::to_string(m_pPort->GetLinkSpeedSetting()))))
        return;
    LeftCell(file, "PCIe Lane,", 11);
    file << "top," << "Fail Cause Top,";
    LeftCell(file, "bottom,", 11);
    file << "Fail Cause Bottom," << "eh,";
    LeftCell(file, "left UI, ", 11);
    file << "left Step, " << "Fail Cause Left,";
    LeftCell(file, "right UI, ", 11);
    file << "right Step, " << "Fail Cause Right,";
    LeftCell(file, "ew UI, ", 11);
    file << "ew Step, ";
    LeftCell(file, " Pass/Fail,", 15);
    PCIEGen4PortMarginResult& record = GetResultRecord();
    for (std::uint8_t lane : lanes) {
        std::vector<MarginLaneDetail> details;
        if (!record.GetLaneDetails(lane, details))
            continue;
        file << "\n";
        auto cell = [&](const std::string& text) {
            LeftCell(file, text, 5);
            file << ",";
        };
        for (const MarginLaneDetail& d : details) {
            LaneCell(file, lane);
            cell(Fixed2(d.top));
            cell(d.failCauseTop);
            cell(Fixed2(d.bottom));
            cell(d.failCauseBottom);
            cell(Fixed2(d.eyeHeight));
            cell(Fixed2(d.leftUI));
            cell(std::to_string(static_cast<long>(std::trunc(d.leftStep))));
            cell(d.failCauseLeft);
            cell(Fixed2(d.rightUI));
            cell(std::to_string(static_cast<long>(std::trunc(d.rightStep))));
            cell(d.failCauseRight);
            cell(Fixed2(d.eyeWidthUI));
            cell(std::to_string(d.eyeWidthStep));
            cell(d.passFail);
        }
    }
    file << "\n\n";
}
