// Host services of the plain-C service libraries: the standard-output sink, the platform-clock delay and
// the built-in SMU firmware images.
#include "kmd/FirmwareDescriptor.h"
#include "kmd/KmdLog.h"
#include "kmd/Poll.h"
#include "kmd/Sha256.h"
#include "kmd/src/cgs_services.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" void kmd_stdout_write(const char* text)
{
    if (text)
        kmd::StdOut() << text << std::flush;
}

extern "C" void kmd_sleep_us(std::uint32_t microseconds)
{
    kmd::SleepForMicroseconds(microseconds);
}

extern "C" const void* kmd_builtin_smu_image(std::uint32_t familyCode, std::uint32_t id, std::uint32_t byteSize)
{
    return kmd::BuiltInImage(static_cast<int>(familyCode), kmd::ImageKind::MicroEngine, id, byteSize, "SMU");
}

extern "C" const void* kmd_builtin_gavrel_image(std::uint32_t image, std::uint32_t byteSize)
{
    // Built-in Gavrel tables of the Lin-path SMU layer: item ids 0x47A0 + image of the provider.
    return kmd::BuiltInImage(0, kmd::ImageKind::BootItem, 0x47A0 + image, byteSize, "Gavrel table");
}

extern "C" void kmd_sha256_hex(const void* data, std::uint32_t size, char* digest)
{
    const std::string hex = kmd::Sha256Hex(static_cast<const std::uint8_t*>(data), size);
    std::memcpy(digest, hex.c_str(), std::min<std::size_t>(hex.size(), 64) + 1);
}

extern "C" const void* kmd_builtin_pptable(std::uint32_t familyCode, std::uint32_t image, std::uint32_t byteSize)
{
    // Built-in pptables of the SMU back ends: item ids 0x5050 + image of the family.
    return kmd::BuiltInImage(static_cast<int>(familyCode), kmd::ImageKind::BootItem, 0x5050 + image, byteSize,
                             "pptable");
}
