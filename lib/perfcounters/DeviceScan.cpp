// The SoC groups' device scan.
#include "perfcounters/DeviceScan.h"

#include "access/ASICDetect.h"
#include "api/ELNDG_DeviceList.h"

std::uint32_t PerfDefaultAsicType(std::uint16_t vendorId, std::uint16_t deviceId)
{
    CDVASICDetectRecord record;
    record.vendorId = vendorId;
    record.deviceId = deviceId;
    CDVASICDetect_DetectType(&record);
    return record.asicType;
}

bool PerfScanDevices(const PerfAsicTypeLookup& lookup, std::initializer_list<std::uint32_t> types,
                     std::unique_ptr<CELNDG_ResourceAccess>& access)
{
    CELNDG_DeviceList list;
    for (std::uint32_t k = 0; k < list.GetCount(); ++k) {
        DeviceRecord* record = nullptr;
        if (!list.GetDevice(k, &record))
            continue;
        access.reset();
        const std::uint32_t type = (lookup ? lookup : PerfDefaultAsicType)(record->vendorId, record->deviceId);
        access = std::make_unique<CELNDG_ResourceAccess>(*record);
        for (std::uint32_t t : types)
            if (t == type)
                return true;
    }
    return false;
}
