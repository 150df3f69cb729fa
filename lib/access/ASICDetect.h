// Platform identification: host-bridge and south-bridge predicates, the chipset table and the chip
// family ("ASIC type") of a PCI device from its ids.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Chipset table.
struct ASICTableRow {
    std::uint16_t deviceId;
    std::uint16_t vendorId;
    std::uint8_t hostBridge; // 1: the row is a host bridge
};
extern const ASICTableRow ASICTable[100];

// ---- Chip-family table: the first row whose device range (and revision range) holds the ids wins.
struct CDVASICDetectRow {
    std::uint16_t deviceLow;
    std::uint16_t deviceHigh;
    std::uint16_t revisionLow; // 0xFFFF: any revision
    std::uint16_t revisionHigh;
    std::uint32_t asicType;
};
extern const CDVASICDetectRow CDVASICDetectTable[89];
constexpr std::size_t kCDVASICDetectTableSize = 89;

class CDVASICDetect {
public:
    // revision 0xFFFF means any revision. Vendors other than the maker's two ids are never identified.
    CDVASICDetect(std::uint32_t vendorId, std::uint32_t deviceId, std::uint32_t revisionId);
    virtual ~CDVASICDetect() = default;
    // The ASIC type, 0 when nothing matched.
    std::uint32_t GetType() const { return m_nType; }

private:
    std::uint32_t m_nType = 0;
};

// The identity fields of a device-information record that the detection fills.
struct CDVASICDetectRecord {
    std::uint16_t vendorId = 0;
    std::uint16_t deviceId = 0;
    std::uint32_t asicType = 0;
};
// Fills the record's type from its vendor and device id, ignoring the revision.
void CDVASICDetect_DetectType(CDVASICDetectRecord* record);

// ---- Host-bridge predicates (the function at 00:00.0 of segment 0).
bool IsASICTableHostBridge();
bool IsASICTableChipset();
bool IsHostBridge14A4();
bool IsCorvelHost();
bool IsVessarHost();
bool IsHostBridge14B5Family17hModelAx();
bool IsXerrinHost();
bool IsZorvatHost();
bool IsTolmiraHost();
bool IsPallixHost();
bool IsHostBridge1480();
bool IsHostBridge15F8();
bool IsHostBridge15D0();
bool IsHostBridge1450();
bool IsHostBridge1576Gpu98E0();
bool IsLurvaneHost();
bool IsHostBridge1A00();
bool IsJeltraHost();
bool IsWistmarHost();
bool IsHaskorHost();
bool IsGrelmontHost();
bool IsHostBridge1520();
bool IsOrvantaHost();
bool IsYorvaneHost();
bool IsFerrithHost();
bool IsHostBridge7930();
bool IsHostBridge7900();
bool IsKW690Host();
bool IsHostBridge5A10();
bool IsHostBridge5A12();
bool IsHostBridge5A13();
bool IsHostBridge5956();
bool IsHostBridge5957();
bool IsHostBridge5958();
bool IsKW780Host();
bool IsKW880Host();
bool IsHostBridge5950();
bool IsHostBridge5950Alt();
bool IsHostBridge5952();
bool IsHostBridge5A30();
bool IsHostBridge5A30Alt();
bool IsKnownSocHostBridge();

// ---- South-bridge predicates: a one-time scan of bus 0.
extern bool gbJH400Chipset;
extern bool gbJH450Chipset;
extern bool gbJH600Chipset;
extern bool gbJH700Chipset;
extern bool gbJH800Chipset;
extern bool gbJH900Chipset;
extern bool gbSouthBridgeChipDetectionDone;
bool IsJH400Chipset();
bool IsJH450Chipset();
bool IsJH600Chipset();
bool IsJH700Chipset();
bool IsJH800Chipset();
bool IsJH900Chipset();

namespace hvx::access {
// Tests only: clears the south-bridge flags so that the next predicate scans again.
void ResetSouthBridgeDetectionForTests();
} // namespace hvx::access
