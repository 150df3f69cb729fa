// The eye-diagram flow of the Vessar and Wyndral PCIe controls: eye start, the hand-over to the E16
// collection, the parse and image operations, the plotter run and the eye-data transposition.
#include "chips/tolmira/VSRPCIEControl.h"

#include "access/ToolLog.h"
#include "chips/tolmira/VSRLaneTables.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

std::ostream& dbg()
{
    return CToolLog::Instance().Debug;
}

void copyName(const char* text, std::array<char, CVSRPCIEControl::NAME_CAPACITY>& to)
{
    std::snprintf(to.data(), to.size(), "%s", text);
}

} // namespace

bool CVSRPCIEControl::GetRXEyeStart()
{
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(m_lanes_num_size, 0)),
                                                m_layout.maxSelection);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t lane = m_lanes_num[i];
        m_laneValid[i] = PCIEGetStatus(24, nullptr, lane) != 0 ? 1 : 0;
        const VirtLinkDef& def = Row(lane);
        copyName(def.name, m_laneNames[i]);
        m_baseaddrs[i] = def.phy_base_addr;
        m_lanes[i] = def.lane;
    }
    // The arrays hold one entry more than the largest selection: "LAST" always has its place.
    copyName("LAST", m_laneNames[n]);
    return FindLastLaneName();
}

bool CVSRPCIEControl::FindLastLaneName()
{
    for (std::size_t i = 0; i < m_laneSlots; ++i) {
        if (std::strcmp(m_laneNames[i].data(), "LAST") == 0) {
            m_nameCount = static_cast<std::int32_t>(i);
            break;
        }
    }
    return true;
}

bool CVSRPCIEControl::GetRXEyeCollect(std::int32_t* buffer, std::size_t records)
{
    return e16_rx_data_eye_collect(buffer, records) != 0;
}

int CVSRPCIEControl::e16_rx_data_eye_collect(std::int32_t* buffer, std::size_t records)
{
    if (buffer == nullptr)
        return 0;
    m_eyeColumns = CPhyEyeScan::kEyeColumns;
    std::vector<CPhyEyeScan::CollectLane> lanes;
    for (std::int32_t i = 0; i < m_nameCount && i < static_cast<std::int32_t>(m_laneSlots); ++i) {
        CPhyEyeScan::CollectLane lane;
        lane.lane = {m_baseaddrs[i], static_cast<std::int32_t>(m_lanes[i])};
        lane.valid = m_laneValid[i] != 0;
        lane.name = m_laneNames[i].data();
        lanes.push_back(lane);
    }
    CPhyEyeScan::CollectOptions options;
    options.dumpFiles = m_bDumpFiles;
    options.filePrefix = m_filePrefix;
    options.fileSuffix = m_fileSuffix;
    options.rxeqRead = [this](const CPhyEyeScan::Lane& lane, const std::string& file, std::int32_t* words) {
        E16rxeq_read(lane.base, static_cast<std::uint32_t>(lane.lane), file.empty() ? nullptr : file.c_str(), words);
    };
    const int result = m_eyeScan.E16Collect(lanes, buffer, records * CPhyEyeScan::kE16RecordWords, options);
    if (static_cast<std::int32_t>(lanes.size()) < m_nameCount)
        m_nameCount = static_cast<std::int32_t>(lanes.size());
    return result;
}

int CVSRPCIEControl::c20_rx_data_eye_collect(std::int32_t* buffer, std::size_t records)
{
    if (buffer == nullptr)
        return 0;
    std::vector<CPhyEyeScan::CollectLane> lanes;
    for (std::int32_t i = 0; i < m_nameCount && i < static_cast<std::int32_t>(m_laneSlots); ++i) {
        CPhyEyeScan::CollectLane lane;
        lane.lane = {m_baseaddrs[i], static_cast<std::int32_t>(m_lanes[i])};
        lane.valid = m_laneValid[i] != 0;
        lane.name = m_laneNames[i].data();
        lanes.push_back(lane);
    }
    CPhyEyeScan::CollectOptions options;
    options.dumpFiles = m_bDumpFiles;
    options.filePrefix = m_filePrefix;
    options.fileSuffix = m_fileSuffix;
    options.rxeqRead = [this](const CPhyEyeScan::Lane& lane, const std::string& file, std::int32_t* words) {
        C20rxeq_read(lane.base, static_cast<std::uint32_t>(lane.lane), file.empty() ? nullptr : file.c_str(), words);
    };
    options.plot = [this](const std::string& csv) {
        return PlotEyeDiagram(csv, 100000, 0, 71, 1, 3.25f, -128, 128, 1, 1, 35);
    };
    const int result = m_eyeScan.C20Collect(lanes, buffer, records * CPhyEyeScan::kC20RecordWords, options);
    if (static_cast<std::int32_t>(lanes.size()) < m_nameCount)
        m_nameCount = static_cast<std::int32_t>(lanes.size());
    return result;
}

std::uint32_t CVSRPCIEControl::parse_phy_eye_image_from_buffer(const EyeParseArgs& args)
{
    const std::uint32_t lane = static_cast<std::uint32_t>(args.lane);
    const char* type = args.lane == -1 ? "" : Row(lane).phy_type;
    if (!m_pEyeParser || (args.lane != -1 && !InTable(lane))) {
        CToolLog::Instance().Error << "CVSRPCIEControl::parse_phy_eye_image_from_buffer  failed for " << args.lane
                                   << "   lane type: " << (InTable(lane) ? type : "none") << std::endl;
        return 0;
    }
    m_pEyeParser->SetCenterSearchMode(true);
    EyeParseArgs a = args;
    const bool c10 = args.lane != -1 && IsC10Lane(lane);
    if (a.words1 == 0)
        a.words1 = c10 ? C10_RECORD_WORDS1 : E16_RECORD_WORDS1;
    if (a.words2 == 0)
        a.words2 = c10 ? C10_RECORD_WORDS2 : E16_RECORD_WORDS2;
    if (args.lane == -1)
        return static_cast<std::uint32_t>(m_pEyeParser->E16_parse_phy_eye_image_from_buffer(a));
    dbg() << "CVSRPCIEControl::parse_phy_eye_image_from_buffer lane   " << args.lane << "   lane type: " << type
          << std::endl;
    if (c10) {
        dbg() << "CVSRPCIEControl::parse_phy_eye_image_from_buffer  C10 lane   " << args.lane << "   lane type: "
              << type << std::endl;
        return static_cast<std::uint32_t>(m_pEyeParser->C10_parse_phy_eye_image_from_buffer(a));
    }
    if (IsC20Lane(lane)) {
        // C20 eyes are drawn by the plotter during the collection.
        dbg() << "CVSRPCIEControl::parse_phy_eye_image_from_buffer  C20 lane   " << args.lane << "   lane type: "
              << type << std::endl;
        return 1;
    }
    return static_cast<std::uint32_t>(m_pEyeParser->E16_parse_phy_eye_image_from_buffer(a));
}

std::uint32_t CWDLPCIEControl::parse_phy_eye_image_from_buffer(const EyeParseArgs& args)
{
    const std::uint32_t lane = static_cast<std::uint32_t>(args.lane);
    if (!m_pEyeParser || (args.lane != -1 && !InTable(lane))) {
        CToolLog::Instance().Error << "CWDLPCIEControl::parse_phy_eye_image_from_buffer  failed for " << args.lane
                                   << "   lane type: " << (InTable(lane) ? Row(lane).phy_type : "none") << std::endl;
        return 0;
    }
    m_pEyeParser->SetCenterSearchMode(true);
    EyeParseArgs a = args;
    const bool c10 = args.lane != -1 && IsC10Lane(lane);
    if (a.words1 == 0)
        a.words1 = c10 ? C10_RECORD_WORDS1 : E16_RECORD_WORDS1;
    if (a.words2 == 0)
        a.words2 = c10 ? C10_RECORD_WORDS2 : E16_RECORD_WORDS2;
    if (args.lane == -1)
        return static_cast<std::uint32_t>(m_pEyeParser->E16_parse_phy_eye_image_from_buffer(a));
    const char* type = Row(lane).phy_type;
    dbg() << "CWDLPCIEControl::parse_phy_eye_image_from_buffer lane   " << args.lane << "   lane type: " << type
          << std::endl;
    if (c10) {
        dbg() << "CWDLPCIEControl::parse_phy_eye_image_from_buffer  C10 lane   " << args.lane << "   lane type: "
              << type << std::endl;
        return static_cast<std::uint32_t>(m_pEyeParser->C10_parse_phy_eye_image_from_buffer(a));
    }
    dbg() << "CWDLPCIEControl::parse_phy_eye_image_from_buffer  E16   " << args.lane << "   lane type: " << type
          << std::endl;
    return static_cast<std::uint32_t>(m_pEyeParser->E16_parse_phy_eye_image_from_buffer(a));
}

std::uint32_t CVSRPCIEControl::GetEyeImage(const EyeImageOut& out)
{
    if (!m_pEyeParser)
        return 0;
    if (m_lanes_num_size > 0 && IsC10Lane(m_lanes_num[0]))
        return static_cast<std::uint32_t>(m_pEyeParser->GetEyeImage(out));
    return static_cast<std::uint32_t>(m_pEyeParser->E16_GetEyeImage(out));
}

bool CVSRPCIEControl::PlotEyeDiagram(const std::string& rawFile, std::int32_t berTarget, std::int32_t xStart,
                                     std::int32_t xStop, std::int32_t xStep, float yStepmV, std::int32_t yStart,
                                     std::int32_t yStop, std::int32_t yStep, std::int32_t phsStep,
                                     std::int32_t phsStepsPmix)
{
    char stepmV[64];
    std::snprintf(stepmV, sizeof stepmV, "%f", static_cast<double>(yStepmV));
    auto arg = [](const char* name, const std::string& value) { return std::string("--") + name + "=" + value; };
    const std::string program = "./plotter";
    const std::vector<std::string> argv = {
        program,
        arg("filename_raw", rawFile),
        arg("ber_target", std::to_string(berTarget)),
        arg("x_start", std::to_string(xStart)),
        arg("x_stop", std::to_string(xStop)),
        arg("x_step", std::to_string(xStep)),
        arg("y_start", std::to_string(yStart)),
        arg("y_stop", std::to_string(yStop)),
        arg("y_step", std::to_string(yStep)),
        arg("y_stepmV", stepmV),
        arg("phs_step", std::to_string(phsStep)),
        arg("phs_steps_pmix", std::to_string(phsStepsPmix)),
    };
    int status = -1;
    const int started = hvx::platform::Platform::current().programs().run(program, argv, status);
    if (started == 0 && status == 0) {
        std::remove(rawFile.c_str());
        return true;
    }
    std::cout << "Coudn't launch the plotter binary, eye diagram is not created " << std::endl;
    return false;
}

void CVSRPCIEControl::TransposeEyeData(std::vector<std::vector<double>>& rows)
{
    if (rows.empty())
        return;
    std::vector<std::vector<double>> columns(rows.front().size());
    for (const auto& row : rows)
        for (std::size_t j = 0; j < row.size() && j < columns.size(); ++j)
            columns[j].push_back(row[j]);
    rows = std::move(columns);
}
