// Where a USB or 10G Ethernet port lies: its bus, packed device and function, port index and the PCI
// function that was enumerated.
#pragma once

#include <cstdint>

namespace vestrel {
class CPCIDevice;
}

struct SerialPortLocation {
    std::uint32_t bus = 0;
    std::uint32_t devFn = 0; // device x 8 + function
    std::uint32_t value = 0;
    std::uint32_t index = 0;
    std::uint8_t flag = 0;
    vestrel::CPCIDevice* function = nullptr;
};

// The four-byte link record of USB and 10G Ethernet ports.
struct SerialLinkDetails {
    std::uint8_t powerState = 0; // selector bit 0x01
    std::uint8_t linkSpeed = 0;  // selector bit 0x02
    std::uint8_t linkState = 0;
    std::uint8_t linkWidth = 0; // selector bit 0x08
};
