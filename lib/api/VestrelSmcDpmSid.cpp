// Three small first-generation calls of the memory pages: the DPM monitor status through the clock
// control, one SMC message through the device's mailbox control, and the serial-id bytes forwarded to the
// second-generation serial-id family.
#include <ostream>
#include <shared_mutex>

#include "access/ToolLog.h"
#include "api/ApiCore.h"
#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "api/Vestrel.h"
#include "api/VestrelEDC.h"
#include "controls/ClockControl.h"
#include "controls/SmcControl.h"
#include "device/Device.h"

namespace {

using hvx::api::FairSharedMutex;
using hvx::api::mq2::entryPoint;

template <class Body> std::int32_t onDevice(const char* name, DeviceData* handle, Body&& body)
{
    return entryPoint(name, [&]() -> std::int32_t {
        std::shared_lock<FairSharedMutex> guard(hvx::api::deviceGuard());
        CGraphicsDevice* device = hvx::api::resolveVestrel(handle, name);
        if (!device)
            return 1;
        return body(*device);
    });
}

} // namespace

extern "C" {

int32_t VESTREL_DPM_GetDPMMonitorStatus(DeviceData* device, uint32_t id, uint32_t* value)
{
    return onDevice("VESTREL_DPM_GetDPMMonitorStatus", device, [&](CGraphicsDevice& gpu) -> std::int32_t {
        if (id < 1 || id > 10 || !value)
            return 1;
        CClockControl* clock = gpu.GetClockControl();
        if (!clock)
            return 1;
        // Public ids 1..10 are the clock control's monitor statuses 0..9.
        return clock->GetDPMMonitorControl(id - 1, value) ? 0 : 1;
    });
}

int32_t VESTREL_SMC_SendMsg(DeviceData* device, uint32_t message, uint32_t* argument, uint32_t* result)
{
    return onDevice("VESTREL_SMC_SendMsg", device, [&](CGraphicsDevice& gpu) -> std::int32_t {
        CGpuSmcControl* smc = gpu.GetSmcControl();
        if (!smc)
            return 3;
        const bool done = (argument || result) ? smc->send_test_cmd_return_value(message, argument, result)
                                               : smc->send_test_cmd(message);
        CToolLog::Instance().Debug << "VESTREL_SMC_SendMsg() - send_cmd returned = " << (done ? 1 : 0) << std::endl;
        return done ? 0 : 1;
    });
}

int32_t VESTREL_SID_GetSerialIdDataSizeInBytes(DeviceData* device, int32_t* size)
{
    return entryPoint("VESTREL_SID_GetSerialIdDataSizeInBytes", [&]() -> std::int32_t {
        std::uint32_t handle = 0;
        if (VESTREL_GetMQ2HandleFromDevice(device, &handle) != 0 || !size)
            return 1;
        std::uint32_t bytes = 0;
        const std::int32_t status = MQ2_SID_GetSerialIdDataSizeInBytes(handle, &bytes);
        if (status == 0)
            *size = static_cast<std::int32_t>(bytes);
        return status == 0 ? 0 : 1;
    });
}

int32_t VESTREL_SID_GetSerialIDData(DeviceData* device, uint32_t index, uint8_t* byte)
{
    return entryPoint("VESTREL_SID_GetSerialIDData", [&]() -> std::int32_t {
        std::uint32_t handle = 0;
        if (VESTREL_GetMQ2HandleFromDevice(device, &handle) != 0 || !byte)
            return 1;
        return MQ2_SID_GetSerialIDData(handle, index, byte) == 0 ? 0 : 1;
    });
}

} // extern "C"
