// The report layouts shared by USB and 10G Ethernet margining: the per-lane timing report and the eye
// report, over any record whose margins and details can be read by lane.
#pragma once

#include "controls/margin/MarginCsv.h"
#include "controls/margin/USBPortMarginResult.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace hvx::margin {

using MarginsOf = std::function<bool(std::uint8_t, std::vector<UsbMarginValue>&)>;
using DetailsOf = std::function<bool(std::uint8_t, std::vector<MarginLaneDetail>&)>;

// Header, one row per lane that has margins (total of absolute values, pass at 0.3 UI), an empty line.
inline void WriteSerialTimingReport(const std::string& path, const std::vector<std::uint8_t>& lanes,
                                    const MarginsOf& margins)
{
    std::ofstream file;
    if (!OpenAppend(file, path))
        return;
    for (const char* title : {"Lane Number,", " Right Margin,", " Left Margin,", " Total Margin,", " Pass/Fail "})
        RightCell(file, title, 15);
    file << "\n";
    for (std::uint8_t lane : lanes) {
        std::vector<UsbMarginValue> list;
        if (!margins(lane, list))
            continue;
        LaneCell(file, lane);
        float total = 0.0f;
        for (const UsbMarginValue& m : list) {
            MarginCell(file, m.second, "UI,");
            total += std::fabs(m.second);
        }
        TotalCell(file, total, "UI,");
        PassCell(file, total >= 0.3f);
        file << "\n";
    }
    file << "\n";
}

// The eye report: nothing for an empty lane list; the vertical values times `scale`.
inline void WriteSerialEyeReport(const std::string& path, const std::vector<std::uint8_t>& lanes,
                                 const DetailsOf& details, const char* laneTitle,
                                 const std::vector<const char*>& titles, double scale)
{
    if (lanes.empty())
        return;
    std::ofstream file;
    if (!OpenAppend(file, path))
        return;
    RightCell(file, laneTitle, 11);
    for (const char* title : titles)
        file << title;
    LeftCell(file, " Pass/Fail,", 15);
    file << "\n\n";
    for (std::uint8_t lane : lanes) {
        std::vector<MarginLaneDetail> list;
        if (!details(lane, list))
            continue;
        for (const MarginLaneDetail& d : list) {
            LaneCell(file, lane);
            for (double v : {double(d.top) * scale, double(d.bottom) * scale, double(d.eyeHeight) * scale,
                             double(d.leftUI), double(d.rightUI), double(d.eyeWidthUI)}) {
                LeftCell(file, Fixed2(v), 5);
                file << ",";
            }
            LeftCell(file, d.passFail, 5);
            file << ",\n";
        }
    }
    file << "\n";
}

} // namespace hvx::margin
