// Built-in firmware images of a chip: the descriptor of one image, the load maps, and the one provider
// the descriptors and boot-component getters take their bytes from.
#pragma once

#include "kmd/MicrocodeLoader.h"
#include "kmd/OskUcodeLoad.h"

#include <cstdint>
#include <string>
#include <vector>

struct FirmwareDescriptor {
    std::uint32_t sizeDwords = 0;
    const char* versionText = nullptr;
    std::uint32_t secondaryVersion = 0;
    const std::uint8_t* image = nullptr;
    std::uint32_t jumpTableOffset = 0;
    std::uint32_t jumpTableSize = 0;
    const char* engineName = nullptr;
    osk_firmware_id firmwareId = 0;
    std::uint8_t flagA = 0;
    std::uint8_t flagB = 0;
    std::uint8_t jumpTableImageFlag = 0;
    std::uint32_t startAddressLo = 0;
    std::uint32_t startAddressHi = 0;
    std::uint32_t extraWord = 0;
};

// Assigns (id, value) pairs into a map, inserting absent ids.
void AssignLoadMap(FirmwareLoadMap& map, const std::vector<std::pair<osk_firmware_id, bool>>& pairs);
// Turns a chip's list into image-table entries (record size 64, 4 x sizeDwords bytes, load address 0).
void AddFirmwareListToImageTable(const std::vector<FirmwareDescriptor>& list,
                                 std::map<osk_firmware_id, OskFirmwareEntry>& table, bool copyStartAddress = true);

namespace kmd {

// Where built-in bytes come from. The program carries no firmware: on a simulated machine the provider
// makes a synthetic image of exactly the stated size (32-byte header: "HVXSYNTH", family code, firmware
// id or item type, byte size, CRC-32 of the body; body words derived from family, id and word index;
// production and non-production key databases differ). On a real machine it has no built-in image.
struct SyntheticImageHeader {
    char magic[8];
    std::uint32_t familyCode;
    std::uint32_t id;
    std::uint32_t byteSize;
    std::uint32_t bodyCrc32;
    std::uint32_t variant; // 1 for a non-production key database, else 0
    std::uint32_t reserved;
};
static_assert(sizeof(SyntheticImageHeader) == 32, "the synthetic header is 32 bytes");

// Kinds of built-in bytes.
enum class ImageKind : std::uint32_t { MicroEngine = 0, BootItem = 1 };

// The built-in image of (family, id); null, with an Error line naming engine and family, when there is
// none. The bytes live until exit.
const std::uint8_t* BuiltInImage(int familyCode, ImageKind kind, std::uint32_t id, std::uint32_t byteSize,
                                 const char* engineName, bool production = true);
bool IsSyntheticImage(const std::uint8_t* image, std::size_t size);
// False, with an Error line, for a synthetic image bound for a device that is not simulated.
bool MayLeaveForDevice(const std::uint8_t* image, std::size_t size);
std::uint32_t Crc32(const std::uint8_t* data, std::size_t length);

// A descriptor whose image comes from the provider.
FirmwareDescriptor MakeDescriptor(int familyCode, const char* engineName, osk_firmware_id firmwareId,
                                  std::uint32_t sizeDwords, const char* versionText);

} // namespace kmd
