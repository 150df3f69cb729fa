// The first-generation calls over the memory controller's EDC-injection and training-time control: read
// and write injection, training times, channel names, training counts and the training-quality check.
// The device's getter for that control answers null on every device class, so a good handle gives 3.
#include <exception>
#include <ostream>
#include <shared_mutex>
#include <string>

#include "access/ToolLog.h"
#include "api/ApiCore.h"
#include "api/Vestrel.h"
#include "api/VestrelEDC.h"
#include "controls/EdcControlSource.h"
#include "controls/EdcInjectionControl.h"
#include "device/Device.h"

namespace {

// The device's control through its control source; null for every device class of the system.
auto* controlOf(CGraphicsDevice* device)
{
    auto* source = dynamic_cast<CEdcControlSource*>(device);
    return source ? source->GetEdcInjectionControl() : nullptr;
}

using hvx::api::FairSharedMutex;

// 1 for a bad handle, 3 without the control, else body's status. A standard exception's text goes to the
// Error stream; any exception gives 1, the others with unknownLine (when given) on the Error stream.
template <class Body>
std::int32_t withInjection(DeviceData* handle, const char* name, const char* unknownLine, Body&& body)
{
    try {
        std::shared_lock<FairSharedMutex> guard(hvx::api::deviceGuard());
        CGraphicsDevice* device = hvx::api::resolveVestrel(handle, name);
        if (!device)
            return 1;
        CEdcInjectionControl* control = controlOf(device);
        if (!control)
            return 3;
        return body(*control);
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << e.what() << std::endl;
    } catch (...) {
        if (unknownLine)
            CToolLog::Instance().Error << unknownLine << std::endl;
    }
    return 1;
}

template <class Body> std::int32_t withInjection(DeviceData* handle, const char* name, Body&& body)
{
    return withInjection(handle, name, nullptr, std::forward<Body>(body));
}

std::int32_t copyName(char* buffer, std::uint32_t length, const std::string& text)
{
    if (!buffer || length == 0)
        return 1;
    hvx::api::copyText(buffer, length, text);
    return 0;
}

std::int32_t getSide(DeviceData* device, const char* name, const char* unknown, std::uint32_t* counter,
                     std::uint32_t* channel, bool (CEdcInjectionControl::*get)(std::uint32_t&, std::uint32_t&))
{
    return withInjection(device, name, unknown, [&](CEdcInjectionControl& control) -> std::int32_t {
        std::uint32_t c = 0, ch = 0;
        if (!(control.*get)(c, ch))
            return 1;
        if (counter)
            *counter = c;
        if (channel)
            *channel = ch;
        return 0;
    });
}

std::int32_t setSide(DeviceData* device, const char* name, const char* unknown, std::uint32_t counter,
                     std::uint32_t channel, bool (CEdcInjectionControl::*set)(std::uint32_t, std::uint32_t))
{
    return withInjection(device, name, unknown, [&](CEdcInjectionControl& control) -> std::int32_t {
        return (control.*set)(counter, channel) ? 0 : 1;
    });
}

} // namespace

extern "C" {

int32_t VESTREL_MC_GetEDCReadErrorInjection(DeviceData* device, uint32_t, uint32_t* counter, uint32_t* channel)
{
    return getSide(device, "VESTREL_MC_GetEDCReadErrorInjection",
                   "Unknown error in VESTREL_MC_GetEDCReadErrorInjection()", counter, channel,
                   &CEdcInjectionControl::GetEDCReadErrorInjection);
}

int32_t VESTREL_MC_SetEDCReadErrorInjection(DeviceData* device, uint32_t, uint32_t counter, uint32_t channel)
{
    return setSide(device, "VESTREL_MC_SetEDCReadErrorInjection",
                   "Unknown error in VESTREL_MC_SetEDCReadErrorInjection()", counter, channel,
                   &CEdcInjectionControl::SetEDCReadErrorInjection);
}

int32_t VESTREL_MC_GetEDCWriteErrorInjection(DeviceData* device, uint32_t, uint32_t* counter, uint32_t* channel)
{
    return getSide(device, "VESTREL_MC_GetEDCWriteErrorInjection",
                   "Unknown error in VESTREL_MC_GetEDCWriteErrorInjection()", counter, channel,
                   &CEdcInjectionControl::GetEDCWriteErrorInjection);
}

int32_t VESTREL_MC_SetEDCWriteErrorInjection(DeviceData* device, uint32_t, uint32_t counter, uint32_t channel)
{
    return setSide(device, "VESTREL_MC_SetEDCWriteErrorInjection",
                   "Unknown error in VESTREL_MC_SetEDCWriteErrorInjection()", counter, channel,
                   &CEdcInjectionControl::SetEDCWriteErrorInjection);
}

int32_t VESTREL_MC_GetMaxTrainigTime(DeviceData* device, uint32_t* time, uint32_t* xclkPeriod)
{
    return withInjection(device, "VESTREL_MC_GetMaxTrainigTime", [&](CEdcInjectionControl& control) -> std::int32_t {
        std::uint32_t t = 0, x = 0;
        if (!control.GetMaxTrainingTime(t, x))
            return 3;
        if (time)
            *time = t;
        if (xclkPeriod)
            *xclkPeriod = x;
        return 0;
    });
}

int32_t VESTREL_MC_MaxTrainigTimeReset(DeviceData* device, uint32_t)
{
    return withInjection(device, "VESTREL_MC_MaxTrainigTimeReset", [&](CEdcInjectionControl& control) -> std::int32_t {
        return control.ResetMaxTrainingTime() ? 0 : 3;
    });
}

int32_t VESTREL_MC_GetChannels(DeviceData* device, uint32_t* count)
{
    return withInjection(device, "VESTREL_MC_GetChannels", [&](CEdcInjectionControl& control) -> std::int32_t {
        if (!count)
            return 1;
        *count = control.GetChannels();
        return 0;
    });
}

int32_t VESTREL_MC_GetSubChannels(DeviceData* device, uint32_t* count)
{
    return withInjection(device, "VESTREL_MC_GetSubChannels", [&](CEdcInjectionControl& control) -> std::int32_t {
        if (!count)
            return 1;
        *count = 2 * control.GetChannels();
        return 0;
    });
}

int32_t VESTREL_MC_GetChannelName(DeviceData* device, uint32_t channel, char* buffer, uint32_t length)
{
    return withInjection(device, "VESTREL_MC_GetChannelName", [&](CEdcInjectionControl& control) {
        return copyName(buffer, length, control.GetChannelName(channel));
    });
}

int32_t VESTREL_MC_GetSubChannelName(DeviceData* device, uint32_t subChannel, char* buffer, uint32_t length)
{
    return withInjection(device, "VESTREL_MC_GetSubChannelName", [&](CEdcInjectionControl& control) {
        return copyName(buffer, length, control.GetSubChannelName(subChannel));
    });
}

int32_t VESTREL_MC_SetQualityCheckControl(DeviceData* device, uint32_t id, uint32_t channel, uint32_t value)
{
    return withInjection(device, "VESTREL_MC_SetQualityCheckControl", [&](CEdcInjectionControl& control) -> std::int32_t {
        if (id != 1 && id != 2)
            return 1;
        control.SetQualityCheckControl(id, channel, value);
        return 0;
    });
}

int32_t VESTREL_MC_GetQualityCheckControl(DeviceData* device, uint32_t id, uint32_t channel, uint32_t* value)
{
    return withInjection(device, "VESTREL_MC_GetQualityCheckControl", [&](CEdcInjectionControl& control) -> std::int32_t {
        if ((id != 1 && id != 2) || !value)
            return 1;
        *value = control.GetQualityCheckControl(id, channel);
        return 0;
    });
}

int32_t VESTREL_MC_GetTrainingCount(DeviceData* device, uint32_t channel, uint32_t type, uint32_t* count)
{
    return withInjection(device, "VESTREL_MC_GetTrainingCount", [&](CEdcInjectionControl& control) -> std::int32_t {
        if ((type != 1 && type != 2) || !count)
            return 1;
        *count = control.GetTrainingCount(channel, type);
        return 0;
    });
}

int32_t VESTREL_MC_ResetTrainingCount(DeviceData* device, uint32_t channel, uint32_t type)
{
    return withInjection(device, "VESTREL_MC_ResetTrainingCount", [&](CEdcInjectionControl& control) -> std::int32_t {
        if (type != 1 && type != 2)
            return 1;
        control.ResetTrainingCount(channel, type);
        return 0;
    });
}

int32_t VESTREL_MC_GetQualityCheckCounter(DeviceData* device, uint32_t subChannel, uint32_t counter, uint32_t* value)
{
    return withInjection(device, "VESTREL_MC_GetQualityCheckCounter", [&](CEdcInjectionControl& control) -> std::int32_t {
        if (counter < 1 || counter > 4 || !value)
            return 1;
        *value = control.GetQualityCheckCounter(subChannel, counter);
        return 0;
    });
}

int32_t VESTREL_MC_ResetQualityCheckCounter(DeviceData* device, uint32_t subChannel, uint32_t counter)
{
    return withInjection(device, "VESTREL_MC_ResetQualityCheckCounter", [&](CEdcInjectionControl& control) -> std::int32_t {
        if (counter < 1 || counter > 4)
            return 1;
        control.ResetQualityCheckCounter(subChannel, counter);
        return 0;
    });
}

} // extern "C"
