// The reader of "firmware.ucfg" and the loader's application of its micro-engine table.
#include "kmd/FirmwareConfig.h"

#include "kmd/KmdLog.h"
#include "kmd/MicrocodeLoader.h"
#include "kmd/Sha256.h"
#include "platform/Platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

std::mutex g_parserMutex;
std::unique_ptr<CFirmwareConfigParser> g_parser;

constexpr std::uint64_t kExt = 1ull << 57;

const std::map<std::string, std::uint64_t>& ucodeKeys()
{
    static const std::map<std::string, std::uint64_t> keys = [] {
        std::map<std::string, std::uint64_t> k = {{"KEYDB", 0},
                                                  {"RLCG", 1ull << 0},
                                                  {"SDMA0", 1ull << 1},
                                                  {"SDMA1", 1ull << 2},
                                                  {"MAXVF", 5},
                                                  {"CPC_ARCH", 6},
                                                  {"SRIOV_PF", 7},
                                                  {"CPCE", 1ull << 3},
                                                  {"RELOCATE_TMR", 9},
                                                  {"PPTABLE_OVERRIDE", 10},
                                                  {"CPPFP", 1ull << 4},
                                                  {"CPME", 1ull << 5},
                                                  {"CPMEC", 1ull << 6},
                                                  {"CPMECJT", 1ull << 7},
                                                  {"RLCV", 1ull << 10},
                                                  {"JIR", 1ull << 13},
                                                  {"MMSCH", 1ull << 15},
                                                  {"RLCRLGPMMEM", 1ull << 16},
                                                  {"RLCRLSRMMEM", 1ull << 17},
                                                  {"RLCRLCTL", 1ull << 18},
                                                  {"ISP", 1ull << 19},
                                                  {"SMU", 1ull << 20},
                                                  {"MES", 1ull << 25},
                                                  {"MESSTACK", 1ull << 26},
                                                  {"RLCP", 1ull << 27},
                                                  {"RLCLX6IRAM", 1ull << 28},
                                                  {"RLCLX6DRAM", 1ull << 29},
                                                  {"JIR1", 1ull << 39},
                                                  {"DFC", 1ull << 41},
                                                  {"CAP", 1ull << 42},
                                                  {"IMU_I", 1ull << 43},
                                                  {"IMU_D", 1ull << 44},
                                                  {"SDMA_CTX", 1ull << 45},
                                                  {"SDMA_CTL", 1ull << 46},
                                                  {"PPTABLE", 1ull << 47},
                                                  {"RS64_MES", 1ull << 48},
                                                  {"RS64_MES_STACK", 1ull << 49},
                                                  {"RS64_KIQ", 1ull << 50},
                                                  {"RS64_KIQ_STACK", 1ull << 51},
                                                  {"ISP_DATA", 1ull << 52},
                                                  {"CP_MES_KIQ", 1ull << 53},
                                                  {"MES_KIQ_STACK", 1ull << 54},
                                                  {"UMSCH_DATA", 1ull << 55},
                                                  {"UMSCH_UCODE", 1ull << 56},
                                                  {"UMSCH_CMD_BUFFER", 1ull << 57},
                                                  {"RS64_PFP", kExt + 1},
                                                  {"RS64_ME", kExt + 2},
                                                  {"RS64_MEC", kExt + 3},
                                                  {"RS64_PFP_P0_STACK", kExt + 4},
                                                  {"RS64_PFP_P1_STACK", kExt + 5},
                                                  {"RS64_ME_P0_STACK", kExt + 6},
                                                  {"RS64_ME_P1_STACK", kExt + 7},
                                                  {"RLCV_LX7_IRAM", kExt + 12},
                                                  {"RLCV_LX7_DRAM", kExt + 13},
                                                  {"VPE_CTX", kExt + 14},
                                                  {"VPE_CTL", kExt + 15},
                                                  {"P2S_TABLE", kExt + 41},
                                                  {"REG_ACC_WL", kExt + 42}};
        for (int n = 2; n <= 7; ++n)
            k["SDMA" + std::to_string(n)] = 1ull << (31 + n);
        for (int n = 0; n <= 3; ++n)
            k["RS64_MEC_P" + std::to_string(n) + "_STACK"] = kExt + 8 + static_cast<std::uint64_t>(n);
        return k;
    }();
    return keys;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The value as strtoul reads it with base 0; false when it is no number at all.
bool parseNumber(const std::string& text, std::uint64_t& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 0);
    return end != text.c_str();
}

} // namespace

std::uint64_t GetUcodeKeyId(const std::string& key)
{
    auto found = ucodeKeys().find(key);
    return found == ucodeKeys().end() ? CFirmwareConfigParser::kInvalidUcodeId : found->second;
}

std::uint32_t GetOskItemKeyId(const std::string& key)
{
    static const std::map<std::string, std::uint32_t> keys = {
        {"OSK_SYS_DRV", 1},          {"OSK_SOS", 2},          {"OSK_KEYDB", 40000},
        {"OSK_SPL_TBL", 80000},      {"OSK_SOC_DRV", 80001},  {"OSK_INTF_DRV", 80002},
        {"OSK_DBG_DRV", 80003},      {"OSK_RAS_DRV", 80004},  {"OSK_HAD_DRV", 80005},
        {"OSK_IPKEYMGR_DRV", 80006}, {"OSK_SPDM_DRV", 80007}, {"RLC_TOC", 80010}};
    auto found = keys.find(key);
    return found == keys.end() ? 0 : found->second;
}

void SplitConfigLine(const std::string& line, std::vector<std::string>& pieces, const std::string& separators)
{
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find_first_of(separators, start);
        if (end == std::string::npos)
            end = line.size();
        if (end > start) {
            std::size_t first = start, last = end;
            while (first < last && isSpace(line[first]))
                ++first;
            while (last > first && isSpace(line[last - 1]))
                --last;
            pieces.push_back(line.substr(first, last - first));
        }
        start = end + 1;
    }
}

CFirmwareConfigParser::CFirmwareConfigParser(const std::string& path) : m_path(path)
{
    std::unique_ptr<hvx::platform::File> file;
    if (hvx::platform::Platform::current().fileSystem().open(kmd::FirmwarePath(path), O_RDONLY, file) != 0 || !file)
        return;
    std::string text;
    char buffer[4096];
    std::uint64_t offset = 0;
    for (;;) {
        const ssize_t n = file->pread(buffer, sizeof buffer, offset);
        if (n <= 0 || text.size() > (1u << 20))
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    // Lines come in chunks of at most 255 characters, the line end included.
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && end - at < 255 && text[end] != '\n')
            ++end;
        if (end < text.size() && text[end] == '\n' && end - at < 255)
            ++end;
        const std::string chunk = text.substr(at, end - at);
        at = end;
        std::vector<std::string> pieces;
        SplitConfigLine(chunk, pieces, "=");
        if (pieces.size() != 2)
            continue;
        kmd::Debug() << "CFirmwareConfigParser::CFirmwareConfigParser() ucodeID = " << pieces[0]
                     << " to be loaded : " << pieces[1] << std::endl;
        m_ucodeSettings.emplace(GetUcodeKeyId(pieces[0]), pieces[1]);
        m_oskSettings.emplace(GetOskItemKeyId(pieces[0]), pieces[1]);
    }
}

CFirmwareConfigParser& GetFirmwareConfigParser(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_parserMutex);
    if (!g_parser)
        g_parser = std::make_unique<CFirmwareConfigParser>(path);
    return *g_parser;
}

void ResetFirmwareConfigParserForTests()
{
    std::lock_guard<std::mutex> lock(g_parserMutex);
    g_parser.reset();
}

namespace kmd {

bool ReadReplacementFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    auto& fs = hvx::platform::Platform::current().fileSystem();
    const std::string full = FirmwarePath(path);
    hvx::platform::FileStatus status;
    if (fs.stat(full, status) != 0 || !status.exists) {
        Error() << "Firmware file \"" << full << "\" cannot be opened; the built-in image stays" << std::endl;
        return false;
    }
    const char* refusal = nullptr;
    if (!status.isRegular)
        refusal = "is not a regular file";
    else if (status.mode & 022)
        refusal = "is writable by group or others";
    else if (status.owner != 0 && status.owner != ::getuid())
        refusal = "belongs to another user";
    else if (status.size > limit)
        refusal = "is larger than its destination block";
    if (refusal) {
        Error() << "Firmware file \"" << full << "\" " << refusal << "; refused, the built-in image stays" << std::endl;
        return false;
    }
    std::unique_ptr<hvx::platform::File> file;
    if (fs.open(full, O_RDONLY, file) != 0 || !file) {
        Error() << "Firmware file \"" << full << "\" cannot be opened; the built-in image stays" << std::endl;
        return false;
    }
    bytes.resize(static_cast<std::size_t>(status.size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = file->pread(bytes.data() + done, bytes.size() - done, done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (done != bytes.size()) {
        Error() << "Firmware file \"" << full << "\" cannot be read; the built-in image stays" << std::endl;
        bytes.clear();
        return false;
    }
    Warning() << "Firmware file \"" << full << "\" replaces a built-in image: " << std::dec << bytes.size()
              << " bytes, SHA-256 " << Sha256Hex(bytes.data(), bytes.size()) << std::endl;
    return true;
}

} // namespace kmd

bool CMicrocodeLoader::LoadFirmwareConfig(const char* path)
{
    kmd::Debug() << "CMicrocodeLoader::LoadFirmwareConfig() Enter." << std::endl;
    const std::map<std::uint64_t, std::string> settings =
        GetFirmwareConfigParser(path ? path : "firmware.ucfg").m_ucodeSettings;
    for (const auto& [id, value] : settings) {
        std::uint64_t number = 0;
        switch (id) {
        case 0:
            if (value == "1")
                SetProductionKeys(false);
            else if (value == "0")
                SetProductionKeys(true);
            continue;
        case 5:
            if (parseNumber(value, number))
                SetNumberOfVfs(static_cast<std::int32_t>(static_cast<std::uint32_t>(number)));
            continue;
        case 6:
            m_bUseF32Ucodes = value == "1";
            continue;
        case 7:
            m_bSriovPf = value == "1";
            continue;
        case 9:
            parseNumber(value, number);
            if (number >= 4096) {
                kmd::Error() << "CMicrocodeLoader::LoadFirmwareConfig - RELOCATE_TMR of " << std::dec << number
                             << " MiB does not fit; ignored" << std::endl;
            } else if (number != 0) {
                m_bTmrRelocated = true;
                SetTmrRelocationSize(static_cast<std::uint32_t>(number) * 1048576u);
            } else {
                m_bTmrRelocated = false;
            }
            continue;
        case 10:
            m_bPpTableOverride = value == "1";
            continue;
        case CFirmwareConfigParser::kInvalidUcodeId:
            kmd::Error() << "CMicrocodeLoader::LoadFirmwareConfig - Invalid ucode id" << std::endl;
            continue;
        default:
            break;
        }
        osk_firmware_id fwId = 0;
        const bool known = GetOskFirmwareId(id, &fwId);
        if (value == "false" || value == "true") {
            if (known) {
                const bool on = value == "true";
                m_defaultLoadMap[fwId] = on;
                m_sriovLoadMap[fwId] = on;
                m_vfLoadMap[fwId] = on;
            }
            continue;
        }
        std::vector<std::uint8_t> bytes;
        if (!kmd::ReadReplacementFile(value, MaxImageBytes(), bytes))
            continue;
        FirmwareFileBuffer buffer;
        AllocateFirmwareBuffer(id, &buffer, static_cast<std::uint32_t>(bytes.size()));
        if (!bytes.empty())
            std::memcpy(buffer.data, bytes.data(), bytes.size());
        const auto n = static_cast<std::uint32_t>(bytes.size());
        if (!known) {
            kmd::Error() << "CMicrocodeLoader::LoadFirmwareConfig - Matching FwId not found for " << kmd::hex(id)
                         << std::endl;
            break;
        }
        const FirmwareLoadMap& list = m_bSriovPf ? m_sriovLoadMap : m_defaultLoadMap;
        if (!list.count(fwId) || !buffer.data || n == 0) {
            kmd::Error() << "CMicrocodeLoader::LoadFirmwareConfig - FwId not supported " << kmd::hex(id) << std::endl;
            break;
        }
        OskFirmwareEntry& entry = m_imageTable[fwId];
        entry.firmwareId = fwId;
        entry.image = buffer.data;
        entry.imageBytes = n;
        entry.loadAddress = 0;
        FirmwareFileBuffer& stored = m_fileBuffers[id];
        if (n <= 100)
            std::strcpy(stored.versionText, "0000");
        else
            std::snprintf(stored.versionText, 16, "%u", static_cast<unsigned>(bytes[96]));
        entry.versionText = stored.versionText;
    }
    return true;
}
