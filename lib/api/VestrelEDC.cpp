// The error-detection counter family of the first-generation interface: each call resolves the handle and
// asks the device for its error-detection counter control (3 without one).
#include <exception>
#include <ostream>
#include <shared_mutex>
#include <string>

#include "access/ToolLog.h"
#include "api/ApiCore.h"
#include "api/Vestrel.h"
#include "api/VestrelEDC.h"
#include "controls/EdcControlSource.h"
#include "controls/EdcCounterControl.h"
#include "device/Device.h"

namespace {

// The device's control through its control source; null for every device class of the system.
auto* controlOf(CGraphicsDevice* device)
{
    auto* source = dynamic_cast<CEdcControlSource*>(device);
    return source ? source->GetEdcCounterControl() : nullptr;
}

using hvx::api::FairSharedMutex;

// 1 for a bad handle, 3 without the control, else body's status; an exception's text goes to the Error
// stream and gives 1.
template <class Body> std::int32_t withEdc(DeviceData* handle, const char* name, Body&& body)
{
    try {
        std::shared_lock<FairSharedMutex> guard(hvx::api::deviceGuard());
        CGraphicsDevice* device = hvx::api::resolveVestrel(handle, name);
        if (!device)
            return 1;
        CEdcCounterControl* control = controlOf(device);
        if (!control)
            return 3;
        return body(*control);
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << e.what() << std::endl;
    } catch (...) {
    }
    return 1;
}

std::int32_t copyName(char* buffer, std::uint32_t length, const std::string& text)
{
    if (!buffer || length == 0)
        return 1;
    hvx::api::copyText(buffer, length, text);
    return 0;
}

} // namespace

extern "C" {

int32_t VESTREL_EDC_GetMCTiles(DeviceData* device, uint32_t* count)
{
    return withEdc(device, "VESTREL_EDC_GetMCTiles", [&](CEdcCounterControl& control) -> std::int32_t {
        if (!count)
            return 1;
        *count = control.GetMCTiles();
        return 0;
    });
}

int32_t VESTREL_EDC_GetMCTileName(DeviceData* device, uint32_t tile, char* buffer, uint32_t length)
{
    return withEdc(device, "VESTREL_EDC_GetMCTileName", [&](CEdcCounterControl& control) {
        return copyName(buffer, length, control.GetMCTileName(tile));
    });
}

int32_t VESTREL_EDC_GetNoOfCounters(DeviceData* device, uint32_t* counters, uint32_t* fields, uint32_t* third)
{
    return withEdc(device, "VESTREL_EDC_GetNoOfCounters", [&](CEdcCounterControl& control) -> std::int32_t {
        std::uint32_t a = 0, b = 0, c = 0;
        control.GetNoOfCounters(a, b, c);
        if (counters)
            *counters = a;
        if (fields)
            *fields = b;
        if (third)
            *third = c;
        return 0;
    });
}

int32_t VESTREL_EDC_GetCounterProperty(DeviceData* device, uint32_t tile, uint32_t counter, uint32_t* bits)
{
    return withEdc(device, "VESTREL_EDC_GetCounterProperty", [&](CEdcCounterControl& control) -> std::int32_t {
        if (!bits)
            return 1;
        *bits = control.GetCounterProperty(tile, counter) & 0x7u;
        return 0;
    });
}

int32_t VESTREL_EDC_GetCounterName(DeviceData* device, uint32_t tile, uint32_t counter, char* buffer, uint32_t length)
{
    return withEdc(device, "VESTREL_EDC_GetCounterName", [&](CEdcCounterControl& control) {
        return copyName(buffer, length, control.GetCounterName(tile, counter));
    });
}

int32_t VESTREL_EDC_GetCounterEventName(DeviceData* device, uint32_t tile, uint32_t counter, char* buffer,
                                        uint32_t length)
{
    return withEdc(device, "VESTREL_EDC_GetCounterEventName", [&](CEdcCounterControl& control) {
        return copyName(buffer, length, control.GetCounterEventName(tile, counter));
    });
}

int32_t VESTREL_EDC_GetErrorRateFieldName(DeviceData* device, uint32_t tile, uint32_t field, char* buffer,
                                          uint32_t length)
{
    return withEdc(device, "VESTREL_EDC_GetErrorRateFieldName", [&](CEdcCounterControl& control) {
        return copyName(buffer, length, control.GetErrorRateFieldName(tile, field));
    });
}

int32_t VESTREL_EDC_SetEventID(DeviceData* device, uint32_t tile, uint32_t counter, uint32_t event)
{
    return withEdc(device, "VESTREL_EDC_SetEventID", [&](CEdcCounterControl& control) -> std::int32_t {
        control.SetEventID(tile, counter, event);
        return 0;
    });
}

int32_t VESTREL_EDC_ResetCounters(DeviceData* device, uint32_t tile)
{
    return withEdc(device, "VESTREL_EDC_ResetCounters", [&](CEdcCounterControl& control) -> std::int32_t {
        control.ResetCounters(tile);
        return 0;
    });
}

int32_t VESTREL_EDC_LatchCounters(DeviceData* device, uint32_t tile)
{
    return withEdc(device, "VESTREL_EDC_LatchCounters",
                   [&](CEdcCounterControl& control) -> std::int32_t { return control.LatchCounters(tile) ? 0 : 3; });
}

int32_t VESTREL_EDC_ReadCounter(DeviceData* device, uint32_t tile, uint32_t counter, uint64_t* value)
{
    return withEdc(device, "VESTREL_EDC_ReadCounter", [&](CEdcCounterControl& control) -> std::int32_t {
        if (!value)
            return 1;
        *value = control.ReadCounter(tile, counter);
        return 0;
    });
}

int32_t VESTREL_EDC_ReadErrorRateField(DeviceData* device, uint32_t tile, uint32_t field, double* value)
{
    return withEdc(device, "VESTREL_EDC_ReadErrorRateField", [&](CEdcCounterControl& control) -> std::int32_t {
        if (!value)
            return 1;
        *value = control.ReadErrorRateField(tile, field);
        return 0;
    });
}

int32_t VESTREL_EDC_HasEDCHardwareCountBug(DeviceData* device, uint32_t* flag)
{
    return withEdc(device, "VESTREL_EDC_HasEDCHardwareCountBug", [&](CEdcCounterControl& control) -> std::int32_t {
        if (!flag)
            return 1;
        *flag = control.HasEDCHardwareCountBug() ? 1 : 0;
        return 0;
    });
}

int32_t VESTREL_EDC_HasARBCounters(DeviceData* device, uint32_t* flag)
{
    return withEdc(device, "VESTREL_EDC_HasARBCounters", [&](CEdcCounterControl& control) -> std::int32_t {
        if (!flag)
            return 1;
        *flag = control.HasARBCounters() ? 1 : 0;
        return 0;
    });
}

} // extern "C"
