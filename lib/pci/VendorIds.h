// The chip maker's two PCI vendor ids: one definition for every layer.
#pragma once

#include <cstdint>

namespace hvx {
constexpr std::uint16_t KYV_GFX_VENDOR_ID = 0x1002; // graphics devices
constexpr std::uint16_t KYV_CPU_VENDOR_ID = 0x1022; // processors and SoCs
} // namespace hvx
