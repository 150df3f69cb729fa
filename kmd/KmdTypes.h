// Records a caller hands to the bring-up library: the PCI address of a function and its description.
#pragma once

#include <cstdint>

namespace vestrel {
class CPCIDevice;
}

// Only the low byte of each field is used.
struct KmdPciAddress {
    std::uint32_t segment = 0;
    std::uint32_t bus = 0;
    std::uint32_t device = 0;
    std::uint32_t function = 0;
};

// What a GPU device class knows about its function; copied field by field into the device context.
struct KmdDeviceContext {
    void* callerDevice = nullptr;
    const std::uint8_t* vbiosImage = nullptr; // 64 KiB, or null
    std::uint8_t externalRev = 0;
    std::uint8_t internalRev = 0;
    std::uint8_t stateRecordDisabled = 0;
    std::uint32_t regApertureSize = 0;
    std::uint64_t regBaseAddress = 0;
    std::uint64_t memBaseAddress = 0;
    std::uint64_t memAperSize = 0;
    std::uint64_t instance = 0;
    std::uint64_t dieId = 0;
    std::uint64_t phyMemAddress = 0;
    std::uint64_t phyMemSize = 0;
    std::uint8_t emulationEnabled = 0;
    // Waits of the security-processor loaders poll without a time-out of their own (capped at one hour).
    std::uint8_t noTimeouts = 0;
};

// The library's version text.
extern const char* const g_szBrundleVersion;
const char* GetBrundleVersion();
