// The synthetic video BIOS image of the demo machine's Tarsa21 (sim/machines/demo-tarsa21-vbios.bin).
#pragma once

#include <cstdint>
#include <vector>

namespace hvx::test {

// Register dword indexes the demo image's clock tables keep the engine and memory clocks in.
constexpr std::uint32_t kDemoEngineClockReg = 0x3F00;
constexpr std::uint32_t kDemoMemoryClockReg = 0x3F01;
// Register dword index table 0 stamps with the engine clock it was given, and the GPU status register
// whose bit 9 it sets (the GPU reads as initialised afterwards).
constexpr std::uint32_t kDemoPostStampReg = 0x3F02;
constexpr std::uint32_t kDemoGpuStatusReg = 0x53;
// Boot-up clocks and the reference clock the image carries (10 kHz units).
constexpr std::uint32_t kDemoBootEngineClock = 150000;
constexpr std::uint32_t kDemoBootMemoryClock = 100000;
constexpr std::uint32_t kDemoReferenceClock = 10000;

struct PowerTableSpec;
// The power table the demo image and the demo firmware's table 0 carry (authored values).
PowerTableSpec demoPowerTable();

// 64 KiB image for device 0x73AF.
std::vector<std::uint8_t> demoTarsa21VbiosImage();

// The demo machine's second card, a Tarsa23 (sim/machines/demo-tarsa23-vbios.bin): its boot-up clocks
// (10 kHz units), its power table (authored levels) and a 64 KiB image for device 0x73E3.
constexpr std::uint32_t kDemoTarsa23BootEngineClock = 120000;
constexpr std::uint32_t kDemoTarsa23BootMemoryClock = 87500;
PowerTableSpec demoTarsa23PowerTable();
std::vector<std::uint8_t> demoTarsa23VbiosImage();

} // namespace hvx::test
