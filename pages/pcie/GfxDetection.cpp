// The graphics-device detection the PCIe pages share.
#include "GfxDetection.h"

#include "access/ToolLog.h"
#include "api/ELNDG_DeviceList.h"

#include <ios>
#include <ostream>

namespace hvx::pages {
namespace {

void traceRecord(const DeviceRecord& r, bool withSegment)
{
    std::ostream& debug = CToolLog::Instance().Debug;
    debug << "DetectELNGfx(), ";
    if (withSegment)
        debug << "seg = " << std::dec << r.segment << ", ";
    debug << "bn = " << std::dec << unsigned(r.bus) << ", dn = " << unsigned(r.devFn) << ", vendor ID = 0x" << std::hex
          << r.vendorId << ", device ID = 0x" << r.deviceId << std::dec << std::endl;
}

} // namespace

void DetectELNGfx(std::vector<CELNDG_ResourceAccess*>& devices, const GfxDetectionLog& log)
{
    CELNDG_DeviceList list;
    std::ostream& debug = CToolLog::Instance().Debug;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        DeviceRecord* record = nullptr;
        if (!list.GetDevice(i, &record) || !record)
            continue;
        debug << log.owner << "::DetectELNGfx() - detected = " << std::dec << i << std::endl;
        if (!record->pciExpress || record->deviceId == 0x692C)
            continue;
        auto* access = new CELNDG_ResourceAccess(*record);
        debug << log.owner << "::DetectELNGfx() - ELN GFX device detected." << std::endl;
        traceRecord(*record, log.withSegment);
        if (log.withSegment)
            traceRecord(access->GetRecord(), true);
        devices.push_back(access);
    }
}

} // namespace hvx::pages
