// Load maps, image-table entries and the provider of built-in bytes.
#include "kmd/FirmwareDescriptor.h"

#include "kmd/KmdLog.h"
#include "kmd/loaders/DeviceTopology.h"
#include "platform/Platform.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

void AssignLoadMap(FirmwareLoadMap& map, const std::vector<std::pair<osk_firmware_id, bool>>& pairs)
{
    for (const auto& [id, on] : pairs)
        map[id] = on;
}

void AddFirmwareListToImageTable(const std::vector<FirmwareDescriptor>& list,
                                 std::map<osk_firmware_id, OskFirmwareEntry>& table, bool copyStartAddress)
{
    for (const auto& d : list) {
        OskFirmwareEntry entry;
        entry.recordBytes = 64;
        entry.firmwareId = d.firmwareId;
        entry.image = d.image;
        entry.imageBytes = 4 * d.sizeDwords;
        entry.versionText = d.versionText;
        if (copyStartAddress) {
            entry.startAddressLo = d.startAddressLo;
            entry.startAddressHi = d.startAddressHi;
        }
        table[d.firmwareId] = entry;
    }
}

namespace kmd {

namespace {
constexpr char kMagic[8] = {'H', 'V', 'X', 'S', 'Y', 'N', 'T', 'H'};
std::mutex g_imagesMutex;
std::map<std::tuple<int, std::uint32_t, std::uint32_t, std::uint32_t, bool>, std::unique_ptr<std::uint8_t[]>> g_images;

std::uint32_t mix(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}
} // namespace

std::uint32_t Crc32(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

const std::uint8_t* BuiltInImage(int familyCode, ImageKind kind, std::uint32_t id, std::uint32_t byteSize,
                                 const char* engineName, bool production)
{
    if (!hvx::platform::Platform::isSimulated() || byteSize < sizeof(SyntheticImageHeader)) {
        Error() << "No built-in " << (engineName ? engineName : "firmware") << " image for family "
                << FamilyName(familyCode) << " in this program" << std::endl;
        return nullptr;
    }
    const bool keyDb = kind == ImageKind::BootItem && id == CMicrocodeLoader::OSK_KEY_DATABASE;
    const bool variant = keyDb && !production;
    std::lock_guard<std::mutex> lock(g_imagesMutex);
    auto key = std::make_tuple(familyCode, static_cast<std::uint32_t>(kind), id, byteSize, variant);
    auto found = g_images.find(key);
    if (found != g_images.end())
        return found->second.get();
    auto bytes = std::make_unique<std::uint8_t[]>(byteSize);
    SyntheticImageHeader header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.familyCode = static_cast<std::uint32_t>(familyCode);
    header.id = id;
    header.byteSize = byteSize;
    header.variant = variant ? 1 : 0;
    std::uint8_t* body = bytes.get() + sizeof header;
    const std::size_t bodyBytes = byteSize - sizeof header;
    const std::uint32_t seed = mix(static_cast<std::uint32_t>(familyCode) * 0x9E3779B9u ^ (id << 1) ^
                                   (static_cast<std::uint32_t>(kind) << 31) ^ (variant ? 0x5A5A5A5Au : 0));
    for (std::size_t i = 0; i < bodyBytes; i += 4) {
        const std::uint32_t word = mix(seed + static_cast<std::uint32_t>(i / 4));
        std::memcpy(body + i, &word, std::min<std::size_t>(4, bodyBytes - i));
    }
    header.bodyCrc32 = Crc32(body, bodyBytes);
    std::memcpy(bytes.get(), &header, sizeof header);
    return g_images.emplace(key, std::move(bytes)).first->second.get();
}

bool IsSyntheticImage(const std::uint8_t* image, std::size_t size)
{
    return image && size >= sizeof(SyntheticImageHeader) && std::memcmp(image, kMagic, sizeof kMagic) == 0;
}

bool MayLeaveForDevice(const std::uint8_t* image, std::size_t size)
{
    if (IsSyntheticImage(image, size) && !hvx::platform::Platform::isSimulated()) {
        Error() << "A synthetic firmware image is never handed to a real device" << std::endl;
        return false;
    }
    return true;
}

FirmwareDescriptor MakeDescriptor(int familyCode, const char* engineName, osk_firmware_id firmwareId,
                                  std::uint32_t sizeDwords, const char* versionText)
{
    FirmwareDescriptor d;
    d.sizeDwords = sizeDwords;
    d.versionText = versionText;
    d.engineName = engineName;
    d.firmwareId = firmwareId;
    d.image = BuiltInImage(familyCode, ImageKind::MicroEngine, static_cast<std::uint32_t>(firmwareId), sizeDwords * 4,
                           engineName);
    return d;
}

} // namespace kmd
