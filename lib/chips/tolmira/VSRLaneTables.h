// The PHY lane tables of the Vessar and Wyndral SoCs: one row per virtual lane (name, PHY register base,
// lane within the PHY, PHY type), ended by a row named "LAST".
#pragma once

#include "chips/tarsa2x/phy/Tarsa21C10PHYControl.h" // VirtLinkDef, RxEqRecord

#include <cstdint>

namespace tolmira {

// PHY type codes of the lane-type status query.
constexpr std::uint32_t kPhyE16 = 0xE16;
constexpr std::uint32_t kPhyC10 = 0xC10;
constexpr std::uint32_t kPhyC20 = 0xC20;

// Rows including the end row.
constexpr std::uint32_t kVessarRows = 36;
constexpr std::uint32_t kWyndralRows = 14;
const VirtLinkDef* VessarLaneTable();
const VirtLinkDef* WyndralLaneTable();

bool IsType(const VirtLinkDef& row, const char* type);
// The type code of a row: 0xC10, 0xC20 or 0xE16 (any other type).
std::uint32_t TypeCode(const VirtLinkDef& row);

} // namespace tolmira
