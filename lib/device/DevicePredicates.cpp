// Device-id predicates: the Tarsa families come from the shared detection table, so detection and the
// simulated machines agree on every id.
#include "device/DevicePredicates.h"

#include "access/ASICDetect.h"
#include "pci/VendorIds.h"

namespace {
bool inRange(const DeviceIdentity& id, std::uint32_t low, std::uint32_t high)
{
    return id.deviceId >= low && id.deviceId <= high;
}
} // namespace

std::uint32_t GetGraphicsAsicType(const DeviceIdentity& identity)
{
    return CDVASICDetect(hvx::KYV_GFX_VENDOR_ID, identity.deviceId, identity.revisionId).GetType();
}

bool IsTarsa21Device(const DeviceIdentity& id)
{
    return GetGraphicsAsicType(id) == ASIC_TYPE_TARSA21;
}
bool IsTarsa22Device(const DeviceIdentity& id)
{
    return !IsTarsa32VFDevice(id) && GetGraphicsAsicType(id) == ASIC_TYPE_TARSA22;
}
bool IsTarsa23Device(const DeviceIdentity& id)
{
    return GetGraphicsAsicType(id) == ASIC_TYPE_TARSA23;
}
bool IsTarsa24Device(const DeviceIdentity& id)
{
    return GetGraphicsAsicType(id) == ASIC_TYPE_TARSA24;
}
bool IsTarsa2xDevice(const DeviceIdentity& id)
{
    const std::uint32_t type = GetGraphicsAsicType(id);
    if (IsTarsa32VFDevice(id))
        return false;
    return type == ASIC_TYPE_TARSA21 || type == ASIC_TYPE_TARSA22 || type == ASIC_TYPE_TARSA23 ||
           type == ASIC_TYPE_TARSA24;
}
bool IsTarsa21VFDevice(const DeviceIdentity& id)
{
    return id.deviceId == TARSA21_VF_DEVICE_ID;
}
bool IsTarsa31Device(const DeviceIdentity& id)
{
    return GetGraphicsAsicType(id) == ASIC_TYPE_TARSA31;
}
bool IsTarsa32Device(const DeviceIdentity& id)
{
    return !IsTarsa32VFDevice(id) && GetGraphicsAsicType(id) == ASIC_TYPE_TARSA32;
}
bool IsTarsa33Device(const DeviceIdentity& id)
{
    return GetGraphicsAsicType(id) == ASIC_TYPE_TARSA33;
}
bool IsTarsa32VFDevice(const DeviceIdentity& id)
{
    return id.deviceId == 0x7461 || id.deviceId == 0x73C4 || id.deviceId == 0x73C5;
}
bool IsTarsa44Device(const DeviceIdentity& id)
{
    return GetGraphicsAsicType(id) == ASIC_TYPE_TARSA44;
}
bool IsTarsa48Device(const DeviceIdentity& id)
{
    return GetGraphicsAsicType(id) == ASIC_TYPE_TARSA48;
}
bool IsKZ200Device(const DeviceIdentity& id)
{
    return id.deviceId - 0x7400u < 32u;
}
bool IsKZ300ADevice(const DeviceIdentity& id)
{
    return id.deviceId == 0x74A0;
}
bool IsKZ300VariantDevice(const DeviceIdentity& id)
{
    return id.deviceId == 0x74A2 || id.deviceId == 0x74A3 || id.deviceId == 0x74A8;
}
bool IsKZ350Device(const DeviceIdentity& id)
{
    return inRange(id, 0x75A0, 0x75A3) || inRange(id, 0x50, 0x7F);
}
bool IsKZ300XDevice(const DeviceIdentity& id)
{
    return id.deviceId == 0x74A1 || inRange(id, 0x74A4, 0x74A7) || id.deviceId == 0x74A9 || IsKZ300VariantDevice(id) ||
           IsKZ350Device(id);
}
bool IsKZ300VFDevice(const DeviceIdentity& id)
{
    return inRange(id, 0x74B4, 0x74BD) || inRange(id, 0x75B0, 0x75B3) || id.deviceId == 0x75B8;
}
bool IsKZ300FamilyDevice(const DeviceIdentity& id)
{
    if (IsKZ300VFDevice(id))
        return false;
    return inRange(id, 0x74A0, 0x74BF) || inRange(id, 0x75A0, 0x75BF) || IsKZ300XDevice(id);
}
bool IsCorvelDevice(const DeviceIdentity& id)
{
    return id.deviceId == 0x164E;
}
bool IsXerrin1Device(const DeviceIdentity& id)
{
    return id.deviceId == 0x15BF || id.deviceId == 0x15C6 || id.deviceId == 0x1900;
}
bool IsXerrin2Device(const DeviceIdentity& id)
{
    return id.deviceId == 0x15C8 || id.deviceId == 0x1901;
}
bool IsIstrelRidgeDevice(const DeviceIdentity& id)
{
    return id.deviceId == 0x13C0;
}
bool IsZorvatDevice(const DeviceIdentity& id)
{
    return id.deviceId == 0x150E;
}
bool IsCendrilDevice(const DeviceIdentity& id)
{
    return id.deviceId == 0x1586;
}
bool IsFraskelDevice(const DeviceIdentity& id)
{
    return id.deviceId == 0x1114 || id.deviceId == 0x1902;
}
bool IsPallixDevice(const DeviceIdentity&)
{
    return false;
}
bool IsTolmiraDevice(const DeviceIdentity&)
{
    return false;
}
bool IsBextorDevice(const DeviceIdentity&)
{
    return false;
}
bool IsVessarDevice(const DeviceIdentity&)
{
    return false;
}
bool IsWyndralDevice(const DeviceIdentity&)
{
    return false;
}
bool IsRensilDevice(const DeviceIdentity&)
{
    return false;
}
bool IsSaltrimDevice(const DeviceIdentity&)
{
    return false;
}
bool IsQuarnetDevice(const DeviceIdentity&)
{
    return false;
}

std::uint32_t GetChipFamilyCode(const DeviceIdentity& id)
{
    struct Row {
        bool (*matches)(const DeviceIdentity&);
        std::uint32_t code;
    };
    static const Row rows[] = {
        {IsTarsa48Device, 68},
        {IsTarsa44Device, 67},
        {[](const DeviceIdentity& d) { return inRange(d, 0x7500, 0x751F); }, 65},
        {[](const DeviceIdentity& d) { return inRange(d, 0x7520, 0x753F); }, 66},
        {IsCendrilDevice, 69},
        {IsZorvatDevice, 64},
        {IsFraskelDevice, 70},
        {[](const DeviceIdentity& d) { return IsXerrin1Device(d) || IsXerrin2Device(d); }, 61},
        {IsKZ350Device, 71},
        {IsKZ300FamilyDevice, 62},
        {[](const DeviceIdentity& d) { return inRange(d, 0x75C0, 0x75DF); }, 72},
        {[](const DeviceIdentity& d) { return IsCorvelDevice(d) || IsIstrelRidgeDevice(d); }, 59},
        {IsWyndralDevice, 60},
        {IsTarsa31Device, 57},
        {IsTarsa33Device, 58},
        {IsTarsa32Device, 63},
        {IsTarsa24Device, 55},
        {IsKZ200Device, 53},
        {IsVessarDevice, 54},
        {IsRensilDevice, 51},
        {IsTarsa23Device, 52},
        {IsTarsa22Device, 50},
        {[](const DeviceIdentity& d) { return IsTolmiraDevice(d) || IsBextorDevice(d); }, 49},
        {IsSaltrimDevice, 56},
        {IsQuarnetDevice, 48},
        {IsTarsa21Device, 47},
        {IsPallixDevice, 46},
    };
    for (const Row& row : rows)
        if (row.matches(id))
            return row.code;
    return 0;
}
