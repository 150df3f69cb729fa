// The golden file, the replay of a capture log against its features, the text dump of a log and the CSV
// report.
#include "device/RegCaptureControl.h"

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "access/ToolLog.h"
#include "controls/SmcControl.h"
#include "device/Device.h"

namespace {

constexpr std::size_t kMaxLine = 255;

struct GoldenSection {
    const char* tag;
    std::uint32_t captureInfo;
};
constexpr GoldenSection kGoldenSections[] = {
    {"[SCLK_CAPTURE]", CAPTURE_SCLK}, {"[MCLK_CAPTURE]", CAPTURE_MCLK}, {"[PCIE_CAPTURE]", CAPTURE_PCIE},
    {"[JOQ_CAPTURE]", CAPTURE_JOQ},   {"[JEZ_CAPTURE]", CAPTURE_JEZ},   {"[SAMU_CAPTURE]", CAPTURE_SAMU},
    {"[ACP_CAPTURE]", CAPTURE_ACP},
};

// The seven replayed domains in holder and histogram order.
constexpr std::uint32_t kReplayDomains[7] = {CAPTURE_SCLK, CAPTURE_MCLK, CAPTURE_PCIE, CAPTURE_JOQ,
                                             CAPTURE_JEZ,  CAPTURE_SAMU, CAPTURE_ACP};

std::string hex(std::uint32_t value, int digits)
{
    std::ostringstream text;
    text << std::hex << std::setfill('0') << std::setw(digits) << value;
    return text.str();
}

// A real number with six significant digits and no trailing zeros.
std::string real(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// A CSV cell: quoted (inner quotes doubled) only when it holds a comma, a quote or a line break.
std::string cell(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string definition(const CaptureItemDef& item)
{
    std::string text;
    if (item.id == CAPTURE_ITEM_REGISTER) {
        text = "Register : register space id = ";
        text += std::to_string(item.space);
        text += " offset = 0x";
        text += hex(item.offset, 8);
    } else if (item.id == CAPTURE_ITEM_REGISTRY) {
        text = "Registry : id = ";
        text += std::to_string(item.space);
    } else {
        text = "GPU ID : id = ";
        text += std::to_string(item.id);
    }
    return text;
}

} // namespace

bool CRegCaptureControl::RegCaptureOpenGoldenFile(const std::string& name, std::string& error)
{
    auto& log = CToolLog::Instance();
    std::ifstream in(name);
    if (!in.is_open()) {
        error = "Cannot open file : ";
        error += name;
        return false;
    }
    bool result = true;
    std::string collection;
    auto addError = [&](std::uint32_t number, const std::string& line) {
        collection += "Error at line : ";
        collection += std::to_string(number);
        collection += ", \"";
        collection += line;
        collection += "\"\n";
        error = collection;
        result = false;
    };
    std::uint32_t domain = CAPTURE_SCLK;
    CRegCaptureFeature* open = nullptr;
    std::string line;
    for (std::uint32_t number = 1; std::getline(in, line); ++number) {
        if (line.size() > kMaxLine) {
            // The rest of the file would be lost unseen: the long line is an error of its own.
            std::string shown = line.substr(0, 64);
            shown += "...";
            collection += "Error at line : ";
            collection += std::to_string(number);
            collection += ", line longer than 255 characters \"";
            collection += shown;
            collection += "\"\n";
            error = collection;
            result = false;
            break;
        }
        TrimWhitespace(line);
        log.Debug << "RegCaptureOpenGoldenFile() - line at : " << number << ", expression : \"" << line << "\""
                  << std::endl;
        const std::vector<std::string> tokens = CaptureTokens(line, ";:.");
        if (tokens.empty()) {
            open = nullptr;
            continue;
        }
        if (tokens[0] == ";")
            continue;
        bool section = false;
        for (const GoldenSection& s : kGoldenSections)
            if (tokens[0] == s.tag) {
                domain = s.captureInfo;
                section = true;
            }
        if (section)
            continue;
        if (!open) {
            open = AddFeature(line, domain);
            if (!open) {
                log.Error << "CRegCaptureControl::RegCaptureOpenGoldenFile - could not add new feature entry based on "
                             "current string : "
                          << line << std::endl;
                addError(number, line);
            }
        } else if (!AddExpression(open, line)) {
            log.Error << "CRegCaptureControl::RegCaptureOpenGoldenFile - Feature expression couldn't be added : "
                      << line << std::endl;
            addError(number, line);
        }
    }
    bGoldenFileLoaded = result;
    m_sGoldenFileName = name;
    return result;
}

void CRegCaptureControl::WriteSampleLine(std::ostream& out)
{
    out << m_periodicBuffer[0] << ",";
    for (std::size_t i = 0; i < m_vCaptureItemDef.size() && 3 + i < m_periodicBuffer.size(); ++i) {
        if (i)
            out << ",";
        if (m_vCaptureItemDef[i].id == CAPTURE_ITEM_REGISTER)
            out << "0x" << hex(m_periodicBuffer[3 + i], 8);
        else
            out << m_periodicBuffer[3 + i];
    }
    out << "\n";
}

void CRegCaptureControl::WriteDetails(std::ostream& out, bool dump)
{
    const CaptureDeviceInfo& info = m_deviceInfo;
    out << "[Device Details]\n";
    out << "Device ID = 0x" << hex(info.deviceId, 4) << "\n";
    out << "Vendor ID = 0x" << hex(info.vendorId, 4) << "\n";
    out << "BN = 0x" << hex(info.busNumber, 2) << "\n";
    out << "DN = 0x" << hex(info.devFn, 2) << "\n";
    out << "Board Name = " << info.boardName << "\n";
    if (dump) {
        out << "QIF filename = " << info.inputFile << "\n";
        out << "QGF filename = " << info.goldenFile << "\n";
        out << "Gavrel mode = " << info.gavrelMode << "\n";
        for (std::size_t i = 0; i < m_states.engineClock.size() && i < 3; ++i) {
            out << "Gavrel DPM state = " << i << "\n";
            out << "Engine Clock = " << m_states.engineClock[i] << "\n";
            out << "Memory Clock = " << m_states.memoryClock[i] << "\n";
            out << "        VDDC = " << real(m_states.vddc[i] * 0.0001) << "\n";
            out << "       VDDCI = " << real(m_states.vddci[i] * 0.0001) << "\n";
        }
    }
    out << "[Registry ID map]\n";
    for (const auto& [id, name] : m_registryMap.Entries())
        out << "Registry map entry, index = " << id << ", registry name = " << name << "\n";
    out << "[One Time Capture Definition]\n";
    out << "index,";
    for (std::size_t i = 0; i < m_vOneTimeItemDef.size(); ++i)
        out << (i ? ", " : "") << definition(m_vOneTimeItemDef[i]);
    out << "\n";
    out << "[One Time Capture Data]\n";
    out << (m_oneTimeBuffer.empty() ? 0u : m_oneTimeBuffer[0]) << ",";
    for (std::size_t i = 0; i < m_vOneTimeItemDef.size() && 3 + i < m_oneTimeBuffer.size(); ++i)
        out << (i ? "," : "") << "0x" << hex(m_oneTimeBuffer[3 + i], 8);
    out << "\n";
    out << "[Periodic Capture Definition]\n";
    out << "index,";
    for (std::size_t i = 0; i < m_vCaptureItemDef.size(); ++i)
        out << (i ? ", " : "") << definition(m_vCaptureItemDef[i]);
    out << "\n";
    out << "[Periodic Capture Data]\n";
}

bool CRegCaptureControl::RegCaptureGenerateReport(const std::string& logName, std::string& error)
{
    auto& log = CToolLog::Instance();
    for (auto& feature : m_features)
        feature->ResetResults();
    if (!bInputFileLoaded) {
        error = "Capture item definition file has not been loaded successfully.";
        log.Error << "CRegCaptureControl::RegCaptureGenerateReport() : " << error << std::endl;
        return false;
    }
    if (!bGoldenFileLoaded) {
        error = "Feature definition file has not been loaded successfully.";
        log.Error << "CRegCaptureControl::RegCaptureGenerateReport() : " << error << std::endl;
        return false;
    }
    for (int h = 0; h < 7; ++h)
        m_histograms[h].assign(nDPMStates[kReplayDomains[h]], 0);
    if (!RegCaptureLogOpenFile(logName, error))
        return false;
    {
        std::ostringstream details;
        WriteDetails(details, false);
        log.Debug << details.str() << std::endl;
    }
    m_nProcessedSamples = 0;
    m_nErrorCount = 0;
    while (RegCaptureLogReadSample()) {
        {
            std::ostringstream line;
            WriteSampleLine(line);
            log.Debug << line.str() << std::flush;
        }
        DPMStateSample states[7];
        std::uint32_t captureInfo = 0;
        if (!ProcessSamples(states, captureInfo)) {
            error = "Failure occurred while processing captured data samples, DPM state could not be identified at "
                    "sample no = ";
            error += std::to_string(m_nProcessedSamples);
            log.Error << "CRegCaptureControl::RegCaptureGenerateReport() : " << error << std::endl;
            m_pLogIn.reset();
            return false;
        }
        for (int h = 0; h < 7; ++h)
            if (states[h].valid && states[h].state >= 0 &&
                static_cast<std::size_t>(states[h].state) < m_histograms[h].size())
                ++m_histograms[h][static_cast<std::size_t>(states[h].state)];
        for (auto& feature : m_features) {
            std::int32_t state = 0;
            for (int h = 0; h < 7; ++h)
                if (static_cast<std::int32_t>(kReplayDomains[h]) == feature->captureInfo)
                    state = states[h].state;
            if (!feature->ApplyVals(state, feature->captureInfo))
                ++m_nErrorCount;
        }
        ++m_nProcessedSamples;
    }
    const bool damaged = m_bReadError;
    m_pLogIn.reset();
    log.Error << "CRegCaptureControl::RegCaptureGenerateReport - Error count = " << m_nErrorCount << std::endl;
    log.Debug << "CRegCaptureControl::RegCaptureGenerateReport - sample count = " << m_nProcessedSamples << std::endl;
    // A damaged record is not the end of the log: the report would otherwise rest on part of the capture.
    if (damaged) {
        error = "Failure occurred while reading captured data sample no = ";
        error += std::to_string(m_nProcessedSamples);
        log.Error << "CRegCaptureControl::RegCaptureGenerateReport() : " << error << std::endl;
        return false;
    }
    return true;
}

bool CRegCaptureControl::RegCaptureDumpLogFile(const std::string& logName, const std::string& outputName,
                                               std::string* reason)
{
    std::ofstream out(outputName, std::ios::out | std::ios::trunc);
    if (!out.is_open()) {
        if (reason) {
            *reason = "Cannot open file : ";
            *reason += outputName;
        }
        return false;
    }
    std::string error;
    if (!RegCaptureLogOpenFile(logName, error)) {
        out.close();
        m_pLogIn.reset();
        if (reason)
            *reason = error;
        return false;
    }
    WriteDetails(out, true);
    while (RegCaptureLogReadSample())
        WriteSampleLine(out);
    m_pLogIn.reset();
    if (bGoldenFileLoaded) {
        out << "===--- feature definitions ---===\n";
        for (const auto& feature : m_features) {
            out << "Name = " << feature->name << ", Type = " << feature->type << ", Full Count = "
                << feature->sampleCount << ", DPM levels = " << feature->states;
            for (std::int32_t j = 0; j < feature->states; ++j)
                out << ", Val(" << j << ") = "
                    << feature->GetStateResult(feature->captureInfo, static_cast<std::uint32_t>(j)).status;
            out << "\n";
            for (const FeatureExpression& expression : feature->expressions)
                out << "item name = " << expression.ref->name << ", op = " << expression.op
                    << ", ref_val = " << expression.refValue << ", result = " << (expression.result ? 1 : 0) << "\n";
        }
    }
    out.close();
    return !out.fail();
}

std::string CRegCaptureControl::FeatureCell(const CRegCaptureFeature& feature, std::uint32_t state)
{
    auto& log = CToolLog::Instance();
    const FeatureStateResult result = feature.GetStateResult(feature.captureInfo, state);
    switch (feature.type) {
    case FEATURE_ENABLED: {
        static const char* const names[] = {"YES", "NO", "SOMETIMES", "UNKNOWN"};
        return result.status < 4 ? names[result.status] : "ERROR";
    }
    case FEATURE_AVERAGE:
        if (result.samples == 0 || !result.allValid)
            return "UNKNOWN";
        return std::to_string(result.value / result.samples);
    case FEATURE_VALUE: {
        if (result.samples == 0 || !result.allValid)
            return "UNKNOWN";
        std::string text = std::to_string(result.value);
        if (feature.expressions.size() == 1 && feature.expressions[0].ref->id == CAPTURE_ITEM_REGISTER) {
            const std::string& name = feature.expressions[0].ref->name;
            const std::uint32_t low = static_cast<std::uint32_t>(result.value & 0xFFFFFFFFu);
            log.Debug << "RegCaptureSaveReport() - attempting to retrieve ALPHA value of register expression : "
                      << name << ", value = 0x" << hex(low, 8) << std::endl;
            std::uint32_t numeric = 0;
            std::string alpha;
            if (m_pRegExpEval && m_pRegExpEval->EvaluateExpressionUsingFieldValue(name, low, numeric, alpha)) {
                log.Debug << "RegCaptureSaveReport() - successfully retrieved alpha = " << alpha
                          << ", numeric value = " << numeric << std::endl;
                if (alpha.empty()) {
                    text = "0x";
                    text += hex(numeric, 8);
                } else {
                    text = alpha;
                }
            }
        }
        if (result.changes != 0) {
            text += " (*";
            text += std::to_string(result.changes);
            text += ")";
        }
        return text;
    }
    default:
        return "ERR";
    }
}

bool CRegCaptureControl::RegCaptureSaveReport(const std::string& reportName, std::string&)
{
    std::ofstream out(reportName, std::ios::out | std::ios::trunc);
    if (!out.is_open())
        return false;
    const CaptureDeviceInfo& info = m_deviceInfo;
    auto row = [&](const char* label, const std::string& value) { out << label << cell(value) << "\n"; };
    out << "Setup Information,Values\n";
    row("Utility Version,", info.utilityVersion);
    row("GPU,", info.gpuName);
    row("GPU Memory,", info.gpuMemory);
    row("Lot Code,", info.lotCode);
    row("ISR #,", info.isrFirst != 0 ? std::to_string(info.isrFirst) + "-" + std::to_string(info.isrSecond)
                                     : std::string("undefined"));
    row("CPU,", m_sCPUName);
    row("System Memory,", info.systemMemory != 0 ? std::to_string(info.systemMemory) + " mb" : std::string("N/A"));
    row("Motherboard,", m_sMotherboardName);
    row("OS,", m_sOSName);
    row("Display,", m_sDisplayName);
    row("Tmon Calibrated,", info.tmonCalibrated);
    row("SQ Throttler Enabled,", info.sqThrottler);
    row("GFX Power Gating Enabled,", info.gfxPowerGating);
    row("Scrambling Enabled,", info.scrambling);
    row("LPT Enabled,", info.lptEnabled);
    row("LPT Mode,", info.lptMode);
    row("Stutter Mode Enabled,", info.stutter);
    row("TDP Clamping (Ostric) Enabled,", info.tdpClamping);
    row("YClk Gating Enabled,", info.yclkGating);
    row("YClk Gating Mode,", info.yclkGatingMode);
    row("Dynamic CKE Enabled,", info.dynamicCke);
    row("DRAM SelfRefresh Enabled,", info.selfRefresh);
    row("FBC Enabled,", info.fbc);
    row("QIF Filename,", info.inputFile);
    row("QGF Filename,", m_sGoldenFileName);
    row("BIOS Version,", info.biosVersion);
    row("Driver Version,", info.driverVersion);
    row("ASIC SID,", info.asicSid);
    row("MC uCODE version,", info.mcUcodeVersion);
    row("SMC uCODE version,", info.smcUcodeVersion);
    row("ASIC Leakage Fusing,", real(info.leakage));
    row("MAX # CUs available,", std::to_string(info.cuCount));

    auto dpmHeader = [&] {
        for (std::uint32_t s = 0; s < nDPMStates[CAPTURE_SCLK]; ++s)
            out << ",DPM" << s;
        out << "\n";
    };
    dpmHeader();
    if (UsesTablePath()) {
        auto table = [&](const char* title, const std::vector<DpmTableEntry>& entries) {
            out << title << "\n";
            for (std::size_t i = 0; i < entries.size(); ++i)
                out << "," << real(entries[i].value) << ", State " << i
                    << (entries[i].enabled ? " Enabled " : " Disable ") << "\n";
        };
        table("VDDC Table ", m_vddcTable);
        out << "\n";
        table("SCLK Table", m_sclkTable);
        out << "\n";
        table("MCLK Table", m_mclkTable);
        out << "\n";
        table("PCIE Table", m_pcieTable);
    } else {
        auto list = [&](const char* title, const std::vector<std::uint32_t>& values) {
            out << title;
            for (std::uint32_t value : values)
                out << "," << value;
            out << "\n";
        };
        list("DPM engine clocks", m_states.engineClock);
        list("DPM memory clocks", m_states.memoryClock);
        list("DPM VDDC", m_states.vddc);
        list("DPM VDDCI", m_states.vddci);
    }
    out << "\n\n";

    out << "Periodic Captures\n";
    dpmHeader();
    out << "No of samples";
    for (std::uint32_t count : m_histograms[0])
        out << "," << count;
    out << "\n";
    static const char* const names[7] = {"SCLK", "MCLK", "PCIE", "JOQ", "JEZ", "SAMU", "ACP"};
    bool written[7] = {};
    for (const auto& feature : m_features) {
        int h = 0;
        for (int i = 0; i < 7; ++i)
            if (static_cast<std::int32_t>(kReplayDomains[i]) == feature->captureInfo)
                h = i;
        if (!written[h]) {
            written[h] = true;
            if (h == 0) {
                out << ", SCLK DPM Capture \n";
            } else {
                out << "\nNo of samples in " << names[h] << "\n";
                for (std::uint32_t count : m_histograms[h])
                    out << "," << count;
                out << "\n";
                out << ", " << names[h] << " DPM Capture \n";
            }
        }
        out << cell(feature->name);
        for (std::int32_t s = 0; s < feature->states; ++s)
            out << "," << cell(FeatureCell(*feature, static_cast<std::uint32_t>(s)));
        out << "\n";
    }
    out << "\nProcessed sample count," << m_nProcessedSamples << "\n";
    out.close();
    return !out.fail();
}
