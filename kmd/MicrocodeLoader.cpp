// Shared parts of the microcode loaders: image files, version lookups, id tables and file buffers.
#include "kmd/MicrocodeLoader.h"

#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/MemManager.h"
#include "kmd/loaders/DeviceTopology.h"
#include "platform/Platform.h"

#include <fcntl.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Reads a whole regular file of at most `limit` bytes through the platform's file system.
bool readFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes, bool& opened,
              std::uint64_t& fileSize)
{
    opened = false;
    fileSize = 0;
    std::unique_ptr<hvx::platform::File> file;
    if (hvx::platform::Platform::current().fileSystem().open(path, O_RDONLY, file) != 0 || !file)
        return false;
    opened = true;
    const std::int64_t size = file->size();
    if (size < 0)
        return false;
    fileSize = static_cast<std::uint64_t>(size);
    const std::uint64_t want = std::min<std::uint64_t>(fileSize, limit);
    bytes.assign(static_cast<std::size_t>(want), 0);
    std::uint64_t done = 0;
    while (done < want) {
        const ssize_t n = file->pread(bytes.data() + done, static_cast<std::size_t>(want - done), done);
        if (n <= 0)
            break;
        done += static_cast<std::uint64_t>(n);
    }
    bytes.resize(static_cast<std::size_t>(done));
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

CMicrocodeLoader::CMicrocodeLoader(CKMDDev* device) : m_pDevice(device) {}

CMicrocodeLoader::~CMicrocodeLoader()
{
    for (auto& [mask, buffer] : m_fileBuffers) {
        delete[] buffer.data;
        delete[] buffer.versionText;
    }
    delete m_pSmuHolder;
}

void CMicrocodeLoader::SetSmuInterface(void** holder)
{
    if (holder == m_pSmuHolder)
        return;
    delete m_pSmuHolder;
    m_pSmuHolder = holder;
}

std::uint32_t CMicrocodeLoader::MaxImageBytes() const
{
    return m_pDevice && m_pDevice->UsesLargeStaging() ? 0x500000u : kDefaultImageLimit;
}

bool CMicrocodeLoader::LoadSMCFirmwareImage(SOC_UCODE_ID mask, const std::string& path, std::uint32_t maxBytes,
                                            std::uint32_t loadingFlags)
{
    if (path.find(".bin") != std::string::npos || path.find(".sbin") != std::string::npos) {
        kmd::Debug() << "CMicrocodeLoader::LoadSMCFirmwareImage().SBIN.  " << std::endl;
        return LoadFirmwareFromBinFile(mask, path, maxBytes, loadingFlags);
    }
    kmd::Debug() << "CMicrocodeLoader::LoadSMCFirmwareImage(). HEX " << std::endl;
    return LoadFirmwareFromHexFile(mask, path, maxBytes, loadingFlags);
}

bool CMicrocodeLoader::LoadFirmwareFromBinFile(SOC_UCODE_ID mask, const std::string& path, std::uint32_t maxBytes,
                                               std::uint32_t loadingFlags)
{
    kmd::Debug() << "CMicrocodeLoader::LoadFirmwareFromBinFile(). Entry.  0x" << kmd::hex(maxBytes)
                 << "loadingFlags: 0x" << kmd::hex(loadingFlags) << "filename: " << path << std::endl;
    if (maxBytes > MaxImageBytes()) {
        kmd::Error() << "CMicrocodeLoader::LoadFirmwareFromBinFile - 0x" << kmd::hex(maxBytes)
                     << " bytes exceed the staging block of 0x" << kmd::hex(MaxImageBytes()) << std::endl;
        return false;
    }
    std::vector<std::uint8_t> bytes;
    bool opened = false;
    std::uint64_t fileSize = 0;
    readFile(kmd::FirmwarePath(path), maxBytes, bytes, opened, fileSize);
    std::vector<std::uint8_t> buffer(maxBytes ? maxBytes : 1, 0);
    if (!bytes.empty())
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
    return LoadFirmwareBuffer(mask, buffer.data(), static_cast<std::uint32_t>(bytes.size()));
}

bool CMicrocodeLoader::LoadFirmwareFromHexFile(SOC_UCODE_ID mask, const std::string& path, std::uint32_t maxBytes,
                                               std::uint32_t loadingFlags)
{
    kmd::Debug() << "CMicrocodeLoader::LoadFirmwareFromHexFile(). Entry.  0x" << kmd::hex(maxBytes)
                 << "loadingFlags: 0x" << kmd::hex(loadingFlags) << "filename: " << path << std::endl;
    if (maxBytes > MaxImageBytes()) {
        kmd::Error() << "CMicrocodeLoader::LoadFirmwareFromHexFile - 0x" << kmd::hex(maxBytes)
                     << " bytes exceed the staging block of 0x" << kmd::hex(MaxImageBytes()) << std::endl;
        return false;
    }
    const std::uint64_t wanted = 9ull * (maxBytes / 4);
    std::vector<std::uint8_t> text;
    bool opened = false;
    std::uint64_t fileSize = 0;
    readFile(kmd::FirmwarePath(path), wanted, text, opened, fileSize);
    if (!opened) {
        kmd::StdOut() << "CMicrocodeLoader::LoadFirmwareFromHexFile - the file(ucode.hex) does not exist!" << std::endl;
        return false;
    }
    if (fileSize == 0 || text.size() < std::min<std::uint64_t>(fileSize, wanted))
        return false;
    std::vector<std::uint8_t> image(maxBytes ? maxBytes : 1, 0);
    std::size_t words = 0;
    std::size_t at = 0;
    while (at + 8 <= text.size() && (words + 1) * 4 <= maxBytes) {
        std::uint32_t word = 0;
        bool whole = true;
        for (int k = 0; k < 8; ++k) {
            const int d = hexDigit(static_cast<char>(text[at + k]));
            if (d < 0) {
                whole = false;
                break;
            }
            word = (word << 4) | static_cast<std::uint32_t>(d);
        }
        if (!whole)
            break;
        std::memcpy(image.data() + words * 4, &word, 4);
        ++words;
        at += 9;
    }
    return LoadFirmwareBuffer(mask, image.data(), static_cast<std::uint32_t>(words * 4));
}

bool CMicrocodeLoader::IsWhatVersionMicroCode(SOC_UCODE_ID mask, std::int32_t* version)
{
    if (!version)
        return false;
    *version = -1;
    if (mask == 0x200000 || mask == 0x800000)
        return GetSpecialUcodeVersion(mask, version);
    const SOC_UCODE_ID running[] = {
        1, 0x10000000, 0x20000000, 0x80000000000ull, 0x100000000000ull, kExtendedBase + 12, kExtendedBase + 13};
    for (SOC_UCODE_ID r : running)
        if (mask == r && GetRunningUcodeVersion(mask, version))
            return true;
    osk_firmware_id id = 0;
    auto entry = GetOskFirmwareId(mask, &id) ? m_imageTable.find(id) : m_imageTable.end();
    if (entry == m_imageTable.end()) {
        kmd::Debug() << "CMicrocodeLoader::IsWhatVersionMicroCode() - Invalid value for ulUcodeID" << std::endl;
        return false;
    }
    auto enabled = m_defaultLoadMap.find(id);
    if (!entry->second.versionText || enabled == m_defaultLoadMap.end() || !enabled->second)
        return true;
    *version = ParseVersionNumber(entry->second.versionText, static_cast<int>(std::strlen(entry->second.versionText)));
    return true;
}

bool CMicrocodeLoader::AllocateFirmwareBuffer(SOC_UCODE_ID mask, FirmwareFileBuffer* out, std::uint32_t size)
{
    auto& buffer = m_fileBuffers[mask];
    delete[] buffer.data;
    buffer.data = new std::uint8_t[size ? size : 1]();
    buffer.size = size;
    if (!buffer.versionText)
        buffer.versionText = new char[16];
    std::memset(buffer.versionText, 0, 16);
    if (out)
        *out = buffer;
    return true;
}

bool CMicrocodeLoader::GetOskFirmwareId(SOC_UCODE_ID mask, osk_firmware_id* id)
{
    static const std::map<SOC_UCODE_ID, osk_firmware_id> table = [] {
        std::map<SOC_UCODE_ID, osk_firmware_id> t;
        const std::pair<int, int> low[] = {{0, 9},   {1, 10},  {2, 11},  {3, 2},   {4, 3},   {5, 4},
                                           {6, 7},   {7, 5},   {8, 6},   {10, 19}, {13, 12}, {15, 20},
                                           {16, 21}, {17, 22}, {18, 23}, {19, 15}, {20, 1}};
        for (auto [bit, fw] : low)
            t[1ull << bit] = fw;
        for (int bit = 25; bit <= 29; ++bit)
            t[1ull << bit] = bit;
        for (int bit = 31; bit <= 57; ++bit)
            t[1ull << bit] = bit - 1;
        for (int n = 1; n <= 42; ++n)
            t[kExtendedBase + static_cast<SOC_UCODE_ID>(n)] = 56 + n;
        return t;
    }();
    auto found = table.find(mask);
    if (found == table.end())
        return false;
    if (id)
        *id = found->second;
    return true;
}

bool CMicrocodeLoader::GetBootloaderSwType(std::uint32_t blId, std::uint32_t* type)
{
    if (type)
        *type = 7;
    if (blId != BL_KEY_DB_PRODUCTION && blId != BL_KEY_DB_NON_PRODUCTION)
        return false;
    if (type)
        *type = OSK_KEY_DATABASE;
    return true;
}

std::int32_t CMicrocodeLoader::ParseVersionNumber(const char* text, int length)
{
    if (!text || length == -1)
        return -1;
    std::int32_t value = 0;
    int examined = 0;
    for (int i = 0; (length < 0 || i < length) && text[i] != '\0'; ++i, ++examined) {
        if (text[i] >= '0' && text[i] <= '9')
            value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * 10u +
                                              static_cast<std::uint32_t>(text[i] - '0'));
        else
            value = 0;
    }
    return examined == 0 ? -1 : value;
}

bool CPendingMicrocodeLoader::Initialize()
{
    const int code = m_pDevice ? m_pDevice->GetFamilyCode() : 0;
    kmd::Debug() << m_name << " is not part of this build: no firmware loading for family " << FamilyName(code)
                 << std::endl;
    return false;
}
