// The capture input file: sections, GPU-information, registry and register lines into the one-time and
// periodic capture-item lists.
#include "device/RegCaptureControl.h"

#include <fstream>
#include <sstream>

#include "access/ToolLog.h"

namespace {

struct Section {
    const char* tag;
    bool periodic;
    std::uint32_t captureInfo;
};
constexpr Section kSections[] = {
    {"[PERIODIC]", true, CAPTURE_SCLK},     {"[PERIODIC_SCLK]", true, CAPTURE_SCLK},
    {"[PERIODIC_MCLK]", true, CAPTURE_MCLK}, {"[PERIODIC_PCIE]", true, CAPTURE_PCIE},
    {"[PERIODIC_JOQ]", true, CAPTURE_JOQ},   {"[PERIODIC_JEZ]", true, CAPTURE_JEZ},
    {"[PERIODIC_SAMU]", true, CAPTURE_SAMU}, {"[PERIODIC_ACP]", true, CAPTURE_ACP},
};

// Lines longer than this are refused.
constexpr std::size_t kMaxLine = 255;

} // namespace

void CRegCaptureControl::SizeBuffers()
{
    m_nCaptureItemBufSize = static_cast<std::uint32_t>(12 + 4 * m_vCaptureItemDef.size());
    m_nOneTimeCaptureItemBufSize = static_cast<std::uint32_t>(12 + 4 * m_vOneTimeItemDef.size());
    m_periodicBuffer.assign(m_nCaptureItemBufSize / 4, 0);
    m_oneTimeBuffer.assign(m_nOneTimeCaptureItemBufSize / 4, 0);
    m_periodicBuffer[2] = static_cast<std::uint32_t>(m_vCaptureItemDef.size());
    m_oneTimeBuffer[2] = static_cast<std::uint32_t>(m_vOneTimeItemDef.size());
}

bool CRegCaptureControl::RegCaptureOpenInputFile(const std::string& name, std::uint32_t, std::string& error)
{
    auto& log = CToolLog::Instance();
    m_vCaptureItemDef.clear();
    m_vOneTimeItemDef.clear();
    std::ifstream in(name);
    if (!in.is_open()) {
        error = "Cannot open file : ";
        error += name;
        bInputFileLoaded = false;
        return false;
    }
    std::vector<CaptureItemDef>* current = &m_vCaptureItemDef;
    std::uint32_t domain = CAPTURE_SCLK;
    bool result = true;
    std::string line;
    for (std::uint32_t number = 1; std::getline(in, line); ++number) {
        if (line.size() > kMaxLine) {
            error = "Error parsing Register Expression at line : ";
            error += std::to_string(number);
            error += " - line longer than 255 characters\n";
            result = false;
            break;
        }
        TrimWhitespace(line);
        log.Debug << "RegCaptureOpenInputFile() - line at : " << number << ", expression : \"" << line << "\""
                  << std::endl;
        const std::vector<std::string> tokens = CaptureTokens(line, ";:.");
        if (tokens.empty() || tokens[0] == ";")
            continue;
        const std::string& first = tokens[0];
        if (first == "[ONETIME]") {
            current = &m_vOneTimeItemDef;
            continue;
        }
        bool section = false;
        for (const Section& s : kSections)
            if (first == s.tag) {
                current = &m_vCaptureItemDef;
                domain = s.captureInfo;
                section = true;
            }
        if (section)
            continue;
        std::string reason;
        const char* prefix = nullptr;
        if (first == "GPUINFO") {
            if (!RegCaptureAddGPUINFO(line, *current, domain, reason))
                prefix = "Error parsing GPUINFO at line : ";
        } else if (first == "REGISTRY") {
            if (!RegCaptureAddRegistry(line, *current, domain, reason))
                prefix = "Error parsing Registry at line : ";
        } else if (!RegCaptureAddRegister(line, *current, domain, reason)) {
            prefix = "Error parsing Register Expression at line : ";
        }
        if (prefix) {
            error = prefix;
            error += std::to_string(number);
            error += " - ";
            error += reason;
            error += "\n";
            result = false;
            break;
        }
    }
    in.close();
    SizeBuffers();
    bInputFileLoaded = result;
    log.Debug << "CRegCaptureControl::RegCaptureOpenInputFile - m_nCaptureItemBufSize = " << m_nCaptureItemBufSize
              << std::endl;
    log.Debug << "CRegCaptureControl::RegCaptureOpenInputFile - m_nOneTimeCaptureItemBufSize = "
              << m_nOneTimeCaptureItemBufSize << std::endl;
    m_sInputFileName = name;
    return result;
}

bool CRegCaptureControl::RegCaptureAddGPUINFO(const std::string& line, std::vector<CaptureItemDef>& list,
                                              std::uint32_t captureInfo, std::string& error)
{
    const std::vector<std::string> tokens = CaptureTokens(line, ";:.");
    if (tokens.size() < 2 || tokens[1] != ":") {
        error = "Expression is missing a separator \":\"";
        return false;
    }
    const std::string name = tokens.size() > 2 ? tokens[2] : std::string();
    std::uint32_t id = 0;
    if (!GpuInfoIdOf(name, id)) {
        error = "GPUINFO identification of ";
        error += name;
        error += " not recognized";
        return false;
    }
    CaptureItemDef item;
    item.id = id;
    item.captureInfo = captureInfo;
    list.push_back(item);
    CToolLog::Instance().Debug << "CRegCaptureControl::RegCaptureAddGPUINFO() - added new GPU INFO entry : " << name
                               << std::endl;
    return true;
}

bool CRegCaptureControl::RegCaptureAddRegistry(const std::string& line, std::vector<CaptureItemDef>& list,
                                               std::uint32_t captureInfo, std::string& error)
{
    const std::vector<std::string> tokens = CaptureTokens(line, ";:.");
    if (tokens.size() < 2 || tokens[1] != ":") {
        error = "Expression is missing a separator \":\"";
        return false;
    }
    const std::string key = tokens.size() > 2 ? tokens[2] : std::string();
    CaptureItemDef item;
    item.id = CAPTURE_ITEM_REGISTRY;
    item.captureInfo = captureInfo;
    item.space = m_registryMap.Add(key);
    list.push_back(item);
    CToolLog::Instance().Debug << "CRegCaptureControl::RegCaptureAddGPUINFO() - added new REGISTRY entry : " << key
                               << std::endl;
    return true;
}

bool CRegCaptureControl::RegCaptureAddRegister(const std::string& line, std::vector<CaptureItemDef>& list,
                                               std::uint32_t captureInfo, std::string& error)
{
    auto& log = CToolLog::Instance();
    if (!InitRegExpEval()) {
        log.Error << "CRegCaptureControl::RegCaptureAddEntry - Fatal error : m_pRegExpEval not available or could not "
                     "be initialized"
                  << std::endl;
        error = "Failure occurred while preparing to parse register expression. Check if appropriate .RAI file exists "
                "or RAIPATH is defined correctly.";
        return false;
    }
    std::uint32_t space = 0, offset = 0, start = 0, end = 0;
    if (!m_pRegExpEval->RetrieveRegisterDetails(line, space, offset, start, end)) {
        error = "Failed to retrieve register details about \"";
        error += line;
        error += "\"";
        log.Error << error << std::endl;
        return false;
    }
    for (const CaptureItemDef& item : list)
        if (item.id == CAPTURE_ITEM_REGISTER && item.space == space && item.offset == offset)
            return true;
    CaptureItemDef item;
    item.id = CAPTURE_ITEM_REGISTER;
    item.captureInfo = captureInfo;
    item.space = space;
    item.offset = offset;
    list.push_back(item);
    log.Debug << "CRegCaptureControl::RegCaptureAddRegister() - added new register entry, regspace = " << std::hex
              << space << ", offset = 0x" << offset << std::dec << std::endl;
    return true;
}
