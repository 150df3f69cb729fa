// Platform identification from the host bridge, the south bridge and the chip-family table.
#include "access/ASICDetect.h"

#include <initializer_list>

#include "access/RegFunctions.h"

namespace {

constexpr std::uint16_t kVendorA = 0x1002;
constexpr std::uint16_t kVendorB = 0x1022;

bool makerVendor(std::uint32_t vendor)
{
    return vendor == kVendorA || vendor == kVendorB;
}

// Vendor and device id of 00:00.0; false when a read fails or the function is absent.
bool hostIds(std::uint16_t& vendor, std::uint16_t& device)
{
    if (!PCI_readword(0, 0, 0, 0, &vendor) || !PCI_readword(0, 0, 0, 2, &device))
        return false;
    return vendor != 0xFFFF && vendor != 0;
}

bool hostIs(std::initializer_list<std::uint16_t> devices, bool firstVendorOnly = false, bool anyMakerVendor = true)
{
    std::uint16_t vendor = 0, device = 0;
    if (!hostIds(vendor, device))
        return false;
    if (firstVendorOnly) {
        if (vendor != kVendorA)
            return false;
    } else if (anyMakerVendor) {
        if (!makerVendor(vendor))
            return false;
    } else if (vendor != kVendorB) {
        return false;
    }
    for (auto d : devices)
        if (d == device)
            return true;
    return false;
}

// Predicates without a named vendor require the second vendor id.
bool socHost(std::initializer_list<std::uint16_t> devices)
{
    return hostIs(devices, false, false);
}
bool firstVendorHost(std::initializer_list<std::uint16_t> devices)
{
    return hostIs(devices, true);
}

// Bit 7 of configuration byte 0x9C or bit 4 of the revision: the alternative form of these bridges.
bool altBitsSet(bool& set)
{
    std::uint8_t b9c = 0, revision = 0;
    if (!PCI_readbyte(0, 0, 0, 0x9C, &b9c) || !PCI_readbyte(0, 0, 0, 8, &revision))
        return false;
    set = (b9c & 0x80) || (revision & 0x10);
    return true;
}

bool asicTableMatch(bool hostBridgeOnly)
{
    std::uint16_t vendor = 0, device = 0;
    if (!hostIds(vendor, device) || !makerVendor(vendor))
        return false;
    for (const auto& row : ASICTable)
        if (row.deviceId == device && (!hostBridgeOnly || row.hostBridge == 1))
            return true;
    return false;
}

} // namespace

CDVASICDetect::CDVASICDetect(std::uint32_t vendorId, std::uint32_t deviceId, std::uint32_t revisionId)
{
    if (!makerVendor(vendorId))
        return;
    for (const auto& row : CDVASICDetectTable) {
        if (deviceId < row.deviceLow || deviceId > row.deviceHigh)
            continue;
        if (revisionId == 0xFFFF || row.revisionLow == 0xFFFF ||
            (row.revisionLow <= revisionId && revisionId <= row.revisionHigh)) {
            m_nType = row.asicType;
            return;
        }
    }
}

void CDVASICDetect_DetectType(CDVASICDetectRecord* record)
{
    record->asicType = 0;
    if (!makerVendor(record->vendorId))
        return;
    for (const auto& row : CDVASICDetectTable) {
        if (record->deviceId >= row.deviceLow && record->deviceId <= row.deviceHigh) {
            record->asicType = row.asicType;
            return;
        }
    }
}

bool IsASICTableHostBridge()
{
    return asicTableMatch(true);
}
bool IsASICTableChipset()
{
    return asicTableMatch(false);
}
bool IsHostBridge14A4()
{
    return socHost({0x14A4});
}
bool IsCorvelHost()
{
    return socHost({0x14D8});
}
bool IsVessarHost()
{
    return socHost({0x14B5});
}

bool IsHostBridge14B5Family17hModelAx()
{
    std::uint32_t id = 0;
    if (!PCI_readdword(0, 0, 0, 0, &id))
        return false;
    if (id != 0x14B51002u && id != 0x14B51022u)
        return false;
    if (!hvx::access::LockSmnPair(0))
        return false;
    std::uint32_t v = 0;
    const bool ok = PCI_writedword(0, 0, 0, 0xE0, 0x5A86C) && PCI_readdword(0, 0, 0, 0xE4, &v);
    hvx::access::UnlockSmnPair(0);
    if (!ok)
        return false;
    const std::uint32_t family = ((v >> 8) & 0xF) + ((v >> 20) & 0xFF);
    const std::uint32_t model = (((v >> 16) & 0xF) << 4) | ((v >> 4) & 0xF);
    return family == 0x17 && model >= 0xA0 && model <= 0xAF;
}

bool IsXerrinHost()
{
    return socHost({0x14E8});
}
bool IsZorvatHost()
{
    return socHost({0x1507, 0x1122});
}
bool IsTolmiraHost()
{
    return socHost({0x1645});
}
bool IsPallixHost()
{
    return socHost({0x1630});
}
bool IsHostBridge1480()
{
    return socHost({0x1480});
}
bool IsHostBridge15F8()
{
    return socHost({0x15F8});
}
bool IsHostBridge15D0()
{
    return socHost({0x15D0});
}
bool IsHostBridge1450()
{
    return socHost({0x1450});
}

bool IsHostBridge1576Gpu98E0()
{
    if (!socHost({0x1576}))
        return false;
    std::uint16_t gpu = 0;
    if (!PCI_readword(0, 0, 0x08, 2, &gpu))
        return false; // 00:01.0
    return gpu >= 0x98E0 && gpu <= 0x98FF;
}

bool IsLurvaneHost()
{
    return socHost({0x1576});
}
bool IsHostBridge1A00()
{
    return socHost({0x1A00});
}
bool IsJeltraHost()
{
    return socHost({0x1566});
}
bool IsWistmarHost()
{
    return socHost({0x1436});
}
bool IsHaskorHost()
{
    return socHost({0x1536});
}
bool IsGrelmontHost()
{
    return socHost({0x1422});
}
bool IsHostBridge1520()
{
    return socHost({0x1520});
}
bool IsOrvantaHost()
{
    return socHost({0x1410});
}
bool IsYorvaneHost()
{
    return socHost({0x1510});
}
bool IsFerrithHost()
{
    return socHost({0x1705});
}
bool IsHostBridge7930()
{
    return firstVendorHost({0x7930, 0x7931});
}
bool IsHostBridge7900()
{
    return firstVendorHost({0x7900, 0x7901});
}
bool IsKW690Host()
{
    return firstVendorHost({0x7910, 0x7911});
}
bool IsHostBridge5A10()
{
    return firstVendorHost({0x5A10, 0x5A11});
}
bool IsHostBridge5A12()
{
    return firstVendorHost({0x5A12});
}
bool IsHostBridge5A13()
{
    return firstVendorHost({0x5A13, 0x5A14, 0x5A15});
}
bool IsHostBridge5956()
{
    return firstVendorHost({0x5956});
}
bool IsHostBridge5957()
{
    return firstVendorHost({0x5957});
}
bool IsHostBridge5958()
{
    return firstVendorHost({0x5958});
}
bool IsKW780Host()
{
    return hostIs({0x9600, 0x9601});
}
bool IsKW880Host()
{
    return hostIs({0x9601});
}

bool IsHostBridge5950()
{
    bool alt = false;
    return firstVendorHost({0x5950, 0x5951}) && altBitsSet(alt) && !alt;
}

bool IsHostBridge5950Alt()
{
    bool alt = false;
    return firstVendorHost({0x5950, 0x5951}) && altBitsSet(alt) && alt;
}

bool IsHostBridge5952()
{
    return firstVendorHost({0x5952, 0x5953});
}

bool IsHostBridge5A30()
{
    bool alt = false;
    return firstVendorHost({0x5A30, 0x5A31, 0x5A32, 0x5A33}) && altBitsSet(alt) && !alt;
}

bool IsHostBridge5A30Alt()
{
    bool alt = false;
    return firstVendorHost({0x5A30, 0x5A31, 0x5A32, 0x5A33}) && altBitsSet(alt) && alt;
}

bool IsKnownSocHostBridge()
{
    return IsHostBridge1520() || IsHaskorHost() || IsJeltraHost() || IsHostBridge1A00() || IsLurvaneHost() ||
           IsHostBridge1450() || IsHostBridge15D0() || IsHostBridge15F8() || IsHostBridge1480() || IsHostBridge14A4() ||
           IsPallixHost() || IsTolmiraHost();
}

// ---- South bridge.
bool gbJH400Chipset = false;
bool gbJH450Chipset = false;
bool gbJH600Chipset = false;
bool gbJH700Chipset = false;
bool gbJH800Chipset = false;
bool gbJH900Chipset = false;
bool gbSouthBridgeChipDetectionDone = false;

namespace {
void detectSouthBridge()
{
    if (gbSouthBridgeChipDetectionDone)
        return;
    for (unsigned devfn = 0; devfn < 256; ++devfn) {
        std::uint32_t id = 0;
        if (!PCI_readdword(0, 0, static_cast<std::uint8_t>(devfn), 0, &id))
            continue;
        std::uint8_t revision = 0;
        if (id == 0x43721002u) {
            if (!PCI_readbyte(0, 0, static_cast<std::uint8_t>(devfn), 8, &revision))
                continue;
            (revision & 0x80 ? gbJH450Chipset : gbJH400Chipset) = true;
            break;
        }
        if (id == 0x43851002u) {
            if (!PCI_readbyte(0, 0, static_cast<std::uint8_t>(devfn), 8, &revision))
                continue;
            if (revision <= 0x38)
                gbJH600Chipset = true;
            else if (revision <= 0x3F)
                gbJH700Chipset = true;
            else
                gbJH800Chipset = true;
            break;
        }
        if (id == 0x780B1022u) {
            gbJH900Chipset = true;
            break;
        }
    }
    gbSouthBridgeChipDetectionDone = true;
}
} // namespace

bool IsJH400Chipset()
{
    detectSouthBridge();
    return gbJH400Chipset;
}
bool IsJH450Chipset()
{
    detectSouthBridge();
    return gbJH450Chipset;
}
bool IsJH600Chipset()
{
    detectSouthBridge();
    return gbJH600Chipset;
}
bool IsJH700Chipset()
{
    detectSouthBridge();
    return gbJH700Chipset;
}
bool IsJH800Chipset()
{
    detectSouthBridge();
    return gbJH800Chipset;
}
bool IsJH900Chipset()
{
    detectSouthBridge();
    return gbJH900Chipset;
}

namespace hvx::access {
void ResetSouthBridgeDetectionForTests()
{
    gbJH400Chipset = gbJH450Chipset = gbJH600Chipset = gbJH700Chipset = gbJH800Chipset = gbJH900Chipset = false;
    gbSouthBridgeChipDetectionDone = false;
}
} // namespace hvx::access
