// Test doubles for the video BIOS interpreter's pieces the bring-up library uses: a builder of small
// synthetic video BIOS images and a command-table runner registered behind the provider seam. The
// interpreter's own builder and BranoxRunCommandTable replace them once they are part of the build.
#pragma once

#include "kmd/VbiosInterpreterSeam.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace hvx::test {

struct FakeVbiosSpec {
    std::uint8_t firmwareInfoFormat = 3;
    std::uint8_t firmwareInfoContent = 4;
    std::uint32_t capabilities = 0;
    std::uint32_t protectedKiB = 0;
    std::uint32_t reservedKiB = 0;
    std::uint32_t gavrelTableId = 0x5A;
    bool gavrelTable = true;
};

// Offsets of the fake image's parts.
constexpr std::uint32_t kFakeRomHeader = 0x94;
constexpr std::uint32_t kFakeMasterData = 0x200;
constexpr std::uint32_t kFakeFirmwareInfo = 0x400;
constexpr std::uint32_t kFakeGavrel = 0x600;
constexpr std::uint32_t kFakeTable17 = 0x700;

// A 64 KiB image: ROM header offset at 0x48, master data table with the firmware-information table
// (entry 4), the Gavrel table (entry 15) and table 17 (entry 2).
inline std::vector<std::uint8_t> buildFakeVbiosImage(const FakeVbiosSpec& spec = FakeVbiosSpec())
{
    std::vector<std::uint8_t> image(0x10000, 0);
    auto put16 = [&](std::uint32_t at, std::uint16_t v) { std::memcpy(image.data() + at, &v, 2); };
    auto put32 = [&](std::uint32_t at, std::uint32_t v) { std::memcpy(image.data() + at, &v, 4); };
    image[0] = 0x55;
    image[1] = 0xAA;
    put16(0x48, kFakeRomHeader);
    image[kFakeRomHeader + 2] = 1;
    image[kFakeRomHeader + 3] = 1;
    put16(kFakeRomHeader + 32, kFakeMasterData);
    put16(kFakeMasterData, 4 + 34 * 2);
    image[kFakeMasterData + 2] = 2;
    image[kFakeMasterData + 3] = 1;
    auto entry = [&](unsigned n, std::uint16_t offset) { put16(kFakeMasterData + 4 + n * 2, offset); };
    entry(4, kFakeFirmwareInfo);
    entry(2, kFakeTable17);
    if (spec.gavrelTable)
        entry(15, kFakeGavrel);
    put16(kFakeFirmwareInfo, 108);
    image[kFakeFirmwareInfo + 2] = spec.firmwareInfoFormat;
    image[kFakeFirmwareInfo + 3] = spec.firmwareInfoContent;
    put32(kFakeFirmwareInfo + 16, spec.capabilities);
    put32(kFakeFirmwareInfo + 20, spec.protectedKiB);
    put32(kFakeFirmwareInfo + 60, spec.gavrelTableId);
    put32(kFakeFirmwareInfo + 84, spec.reservedKiB);
    for (std::uint32_t i = 0; i < 0x40; ++i)
        image[kFakeGavrel + i] = static_cast<std::uint8_t>(0xA0 + i);
    put16(kFakeTable17, 8);
    image[kFakeTable17 + 3] = 17;
    return image;
}

// A command-table runner that records its calls and answers a chosen code.
struct FakeBranox {
    static inline std::uint32_t calls = 0;
    static inline std::uint32_t lastIndex = 0;
    static inline std::uint32_t lastTag = 0;
    static inline std::uint32_t answer = 0;
    static inline bool sawParser = false;
    static std::uint32_t run(BranoxParamBlock* block, std::uint32_t index)
    {
        ++calls;
        lastIndex = index;
        lastTag = block->tag;
        sawParser = block->parserService != nullptr && block->image != nullptr;
        return answer;
    }
    static void install()
    {
        calls = lastIndex = lastTag = answer = 0;
        sawParser = false;
        SetBranoxRunCommandTable(&run);
    }
};

} // namespace hvx::test
