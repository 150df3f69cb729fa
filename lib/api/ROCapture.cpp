// The ring-oscillator capture entry points: handle to the device's capture control, one operation each.
#include <exception>
#include <ostream>
#include <shared_mutex>
#include <string>

#include "access/ToolLog.h"
#include "api/ApiCore.h"
#include "api/VestrelRO.h"
#include "device/Device.h"
#include "device/ROCapture.h"

namespace {

using hvx::api::FairSharedMutex;

constexpr std::int32_t kNotSupported = 3;

// Resolves the handle to its capture control and runs body with it. The control's JTAG read throws by
// design, so nothing may leave through the C boundary: an exception is logged and answers 1.
template <class Body> std::int32_t withControl(const char* name, DeviceData* handle, Body&& body)
{
    std::shared_lock<FairSharedMutex> guard(hvx::api::deviceGuard());
    auto& log = CToolLog::Instance();
    try {
        CGraphicsDevice* device = hvx::api::resolveVestrel(handle, name);
        CROCaptureControl* control = device ? device->GetROCaptureControl() : nullptr;
        if (control == nullptr) {
            hvx::api::setLastError("RO Capture control not supported on this device");
            return kNotSupported;
        }
        return body(*control);
    } catch (const std::exception& e) {
        log.Error << name << "() - unexpected error : " << e.what() << std::endl;
    } catch (...) {
        log.Error << name << "() - unexpected error : " << "unknown exception" << std::endl;
    }
    return 1;
}

std::int32_t status(bool ok)
{
    return ok ? 0 : 1;
}

} // namespace

extern "C" {

int32_t VESTREL_RO_GetROSTypeCount(DeviceData* device, uint32_t* count)
{
    return withControl("VESTREL_RO_GetROSTypeCount", device, [&](CROCaptureControl& c) {
        const std::uint32_t n = c.GetROSTypeCount();
        if (count == nullptr)
            return 1;
        *count = n;
        return 0;
    });
}

int32_t VESTREL_RO_GetROSTypeInfo(DeviceData* device, uint32_t type, uint32_t* id, char* name, int32_t length)
{
    return withControl("VESTREL_RO_GetROSTypeInfo", device, [&](CROCaptureControl& c) {
        std::uint32_t typeId = 0;
        std::string text;
        if (!c.GetROSTypeInfo(type, &typeId, &text))
            return 1;
        if (id == nullptr || !hvx::api::copyText(name, length, text))
            return 1;
        *id = typeId;
        return 0;
    });
}

int32_t VESTREL_RO_EnableROSType(DeviceData* device, uint32_t type, uint32_t enable)
{
    return withControl("VESTREL_RO_EnableROSType", device,
                       [&](CROCaptureControl& c) { return status(c.EnableROSType(type, enable == 1)); });
}

int32_t VESTREL_RO_GetROSTypeConfigCount(DeviceData* device, uint32_t type, uint32_t* count)
{
    return withControl("VESTREL_RO_GetROSTypeConfigCount", device, [&](CROCaptureControl& c) {
        std::uint32_t n = 0;
        const bool ok = c.GetROSInstanceConfigCount(type, &n);
        if (count == nullptr)
            return 1;
        *count = n;
        return status(ok);
    });
}

int32_t VESTREL_RO_GetROSTypeConfigName(DeviceData* device, uint32_t type, uint32_t config, char* name,
                                        int32_t length)
{
    return withControl("VESTREL_RO_GetROSTypeConfigName", device, [&](CROCaptureControl& c) {
        std::string text;
        const bool ok = c.GetROSInstanceConfigName(type, config, &text);
        if (!ok)
            return 1;
        return status(hvx::api::copyText(name, length, text));
    });
}

int32_t VESTREL_RO_GetROSTypeConfig(DeviceData* device, uint32_t type, uint32_t* config, uint32_t* gateCount)
{
    return withControl("VESTREL_RO_GetROSTypeConfig", device, [&](CROCaptureControl& c) {
        std::uint32_t id = 0, gates = 0;
        const bool ok = c.GetROSInstanceConfig(type, &id, &gates);
        if (config == nullptr || gateCount == nullptr)
            return 1;
        *config = id;
        *gateCount = gates;
        return status(ok);
    });
}

int32_t VESTREL_RO_SetROSTypeConfig(DeviceData* device, uint32_t type, uint32_t config)
{
    return withControl("VESTREL_RO_SetROSTypeConfig", device,
                       [&](CROCaptureControl& c) { return status(c.SetROSInstanceConfig(type, config)); });
}

int32_t VESTREL_RO_GetROSTypeEnableCount(DeviceData* device, uint32_t type, uint32_t* current, uint32_t* minimum,
                                         uint32_t* maximum)
{
    return withControl("VESTREL_RO_GetROSTypeEnableCount", device, [&](CROCaptureControl& c) {
        std::int32_t en = 0, lo = 0, hi = 0;
        if (!c.GetROSInstanceEnableCount(type, &en, &lo, &hi))
            return 1;
        if (current == nullptr || minimum == nullptr || maximum == nullptr)
            return 1;
        *current = static_cast<std::uint32_t>(en);
        *minimum = static_cast<std::uint32_t>(lo);
        *maximum = static_cast<std::uint32_t>(hi);
        return 0;
    });
}

int32_t VESTREL_RO_SetROSTypeEnableCount(DeviceData* device, uint32_t type, uint32_t count)
{
    return withControl("VESTREL_RO_SetROSTypeEnableCount", device, [&](CROCaptureControl& c) {
        return status(c.SetROSInstanceEnableCount(type, static_cast<std::int32_t>(count)));
    });
}

int32_t VESTREL_RO_CaptureFormat(DeviceData* device, uint32_t format)
{
    return withControl("VESTREL_RO_CaptureFormat", device, [&](CROCaptureControl& c) {
        c.SetCaptureFormat(format == 1);
        return 0;
    });
}

int32_t VESTREL_RO_SetOutputDirectory(DeviceData* device, const char* directory)
{
    return withControl("VESTREL_RO_SetOutputDirectory", device, [&](CROCaptureControl& c) {
        c.SetOutputDirectory(directory ? directory : "");
        return 0;
    });
}

int32_t VESTREL_RO_GetROSInstanceCount(DeviceData* device, uint32_t* count)
{
    return withControl("VESTREL_RO_GetROSInstanceCount", device, [&](CROCaptureControl& c) {
        const std::uint32_t n = c.GetROSInstanceCount();
        if (count == nullptr)
            return 1;
        *count = n;
        return 0;
    });
}

int32_t VESTREL_RO_GetROSInstanceInfo(DeviceData* device, uint32_t instance, int32_t* id, char* name,
                                      uint32_t length, double* x, double* y)
{
    return withControl("VESTREL_RO_GetROSInstanceInfo", device, [&](CROCaptureControl& c) {
        std::uint32_t ringId = 0;
        std::string text;
        double px = 0, py = 0;
        if (!c.GetROInstanceInfo(instance, &ringId, &text, &px, &py))
            return 1;
        if (id == nullptr || x == nullptr || y == nullptr || !hvx::api::copyText(name, length, text))
            return 1;
        *id = static_cast<std::int32_t>(ringId);
        *x = px;
        *y = py;
        return 0;
    });
}

int32_t VESTREL_RO_GetROSInstanceData(DeviceData* device, uint32_t instance, int32_t kind, double* value)
{
    return withControl("VESTREL_RO_GetROSInstanceData", device, [&](CROCaptureControl& c) {
        double reading = 0;
        if (!c.GetROInstanceData(instance, kind == 1, &reading) || value == nullptr)
            return 1;
        *value = reading;
        return 0;
    });
}

int32_t VESTREL_RO_UpdateROSInstanceData(DeviceData* device, uint32_t type, uint32_t config, uint32_t enableCount)
{
    return withControl("VESTREL_RO_UpdateROSInstanceData", device, [&](CROCaptureControl& c) {
        const bool configured = c.SetROSInstanceConfig(type, config);
        const bool counted = c.SetROSInstanceEnableCount(type, static_cast<std::int32_t>(enableCount));
        if (!configured || !counted)
            return 1;
        return status(c.UpdateROInstanceData(type));
    });
}

int32_t VESTREL_RO_CaptureControl(DeviceData* device, uint32_t control, const char* text)
{
    return withControl("VESTREL_RO_CaptureControl", device, [&](CROCaptureControl& c) {
        switch (control) {
        case 0:
            return 0;
        case 1:
            return status(c.LogReset());
        case 2:
            return status(c.LogFlush());
        case 3:
            return status(c.LogUpdate(text ? text : ""));
        case 4:
            return status(c.LogClose());
        default:
            CToolLog::Instance().Error << "VESTREL_RO_CaptureControl() - control ID not recognized = " << control
                                       << std::endl;
            return 1;
        }
    });
}

} // extern "C"
