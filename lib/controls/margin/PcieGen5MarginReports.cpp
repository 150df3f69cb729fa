// The Gen5 CSV reports: timing and voltage columns with speed-dependent pass thresholds, and the 2-D
// eye report.
#include "controls/margin/MarginCsv.h"
#include "controls/margin/PcieGen5PortMargin.h"

#include "access/ToolLog.h"

#include <cmath>
#include <filesystem>

using namespace hvx::margin;

namespace {

bool noVoltageColumns(std::uint32_t deviceId)
{
    return deviceId == 0x14BE || deviceId == 0x7408;
}

} // namespace

void CPcieGen5PortMargin::GenerateReportEx(const Lanes& lanes, const char* name)
{
    const int speed = static_cast<int>(GetLinkBitRate() / 1e9);
    if (speed > 30) {
        m_ewPassFail = 0.2f;
        m_ehPassFail = 20;
    } else if (speed > 14) {
        m_ewPassFail = 0.3f;
        m_ehPassFail = 30;
    }
    CToolLog& log = CToolLog::Instance();
    log.Debug << "  CPcieGen5PortMargin::GenerateReportEx:: fileName   " << (name ? name : "") << ", speed : " << speed
              << ", EWPassFail : " << m_ewPassFail << ", EHPassFail : " << m_ehPassFail << std::endl;
    const std::uint32_t deviceId = m_pPort ? m_pPort->GetPortDevId() : 0;
    const bool voltage = !m_skipVoltage && !noVoltageColumns(deviceId);

    std::string dir;
    try {
        GetReportDirectory(dir);
    } catch (const std::filesystem::filesystem_error& e) {
        log.Error << "Margin report directory not available: " << e.what() << std::endl;
        return;
    }
    const std::string prefix = name ? std::string(name) : "PCIeMarginResults_" + GetDateTimeStamp();
    std::ofstream file;
    if (!OpenAppend(file, ReportFile(prefix, m_pPort, dir, "")))
        return;
    std::vector<const char*> titles = {" Lane Number,", " Right Margin,", " Left Margin,", " Total UI,"};
    if (voltage)
        titles.insert(titles.end(), {" Top Margin,", " Bottom Margin,", " Total MV,"});
    titles.insert(titles.end(), {" Pass/Fail,", " Right Step,", " Left Step,"});
    if (voltage)
        titles.insert(titles.end(), {" Top Step,", " Bottom Step,"});
    titles.insert(titles.end(), {" Exit Reason Right,", " Exit Reason Left,"});
    if (voltage)
        titles.insert(titles.end(), {" Exit Reason Top,", " Exit Reason Bottom,"});
    for (const char* title : titles)
        RightCell(file, title, 15);
    file << "\n";

    for (std::uint8_t lane : lanes) {
        bool pass = true;
        std::vector<MarginValuePair> timing;
        if (m_gen5Result.GetLaneMargins(lane, timing)) {
            LaneCell(file, lane);
            double total = 0;
            for (const MarginValuePair& m : timing) {
                MarginCell(file, m.second, "UI,");
                total += std::fabs(m.second);
                pass = pass && std::fabs(double(m.second)) >= 0.1;
            }
            TotalCell(file, total, "UI,");
            pass = pass && float(total) >= m_ewPassFail;
        }
        std::vector<MarginValue> volts;
        if (voltage && m_gen5Result.GetVoltageMargins(lane, volts)) {
            double total = 0;
            for (const MarginValue& m : volts) {
                MarginCell(file, m.second, "mV,");
                total += std::fabs(m.second);
            }
            TotalCell(file, total, "mV,");
            pass = pass && total >= double(m_ehPassFail);
        }
        PassCell(file, pass);
        std::vector<MarginStepPair> steps;
        if (m_gen5Result.GetLaneSteps(lane, steps)) {
            file << ", ";
            for (const MarginStepPair& s : steps)
                ListCell(file, std::to_string(s.second));
        }
        if (!noVoltageColumns(deviceId) && m_gen5Result.GetVoltageStepPairs(lane, steps))
            for (const MarginStepPair& s : steps)
                ListCell(file, std::to_string(s.second));
        std::vector<MarginTextPair> reasons;
        if (m_gen5Result.GetLaneTextPairs(lane, reasons))
            for (const MarginTextPair& r : reasons)
                ListCell(file, r.second);
        if (voltage && m_gen5Result.GetVoltageFailCauses(lane, reasons))
            for (const MarginTextPair& r : reasons)
                ListCell(file, r.second);
        file << "\n";
    }
    file << "\n";
}

void CPcieGen5PortMargin::Generate2DMarginReportEx(const Lanes& lanes, const char* name)
{
    CToolLog::Instance().Debug << "  CPcieGen5PortMargin::Generate2DMarginReportEx:: fileName   " << (name ? name : "")
                               << std::endl;
    vestrel::CPCIDevice* named = m_pPort->GetReportDevice();
    const std::string prefix = "pcie_2dmargin_results_" + GetDateTimeStamp();
    std::ofstream file;
    if (!OpenAppend(file, ReportFile(prefix, named ? named : m_pPort, "",
                                     "_Gen" + std::to_string(m_pPort->GetLinkSpeedSetting()))))
        return;
    LeftCell(file, "PCIe Lane,", 11);
    file << "top,";
    LeftCell(file, "bottom,", 11);
    file << "eh,";
    LeftCell(file, "left UI, ", 11);
    LeftCell(file, "right UI, ", 11);
    LeftCell(file, "ew UI, ", 11);
    LeftCell(file, " Pass/Fail,", 15);
    for (std::uint8_t lane : lanes) {
        std::vector<MarginLaneDetail> details;
        if (!m_gen5Result.GetLaneDetails(lane, details))
            continue;
        file << "\n";
        for (const MarginLaneDetail& d : details) {
            LaneCell(file, lane);
            for (float v : {d.top, d.bottom, d.eyeHeight, d.leftUI, d.rightUI, d.eyeWidthUI}) {
                LeftCell(file, Fixed2(v), 5);
                file << ",";
            }
            LeftCell(file, d.passFail, 5);
            file << ",";
        }
    }
    file << "\n\n";
}
