// Defaults of the quantities' flat-function table.
#include "thermal/ThermalFlatCalls.h"

namespace {
ThermalFlatCalls defaults()
{
    ThermalFlatCalls calls;
    calls.GetMQ2HandleFromDevice = VESTREL_GetMQ2HandleFromDevice;
    calls.DEVICE_GetStatus = VESTREL_DEVICE_GetStatus;
    calls.DEVICE_QueryStatus = VESTREL_DEVICE_QueryStatus;
    calls.MQ2_DEVICE_SetDataAgentEnable = MQ2_DEVICE_SetDataAgentEnable;
    // The thermal-control, clock-counter, memory-controller, external-sensor and codec-activity entry points come with
    // the issues that build their bodies; their entries stay empty until then.
    return calls;
}
} // namespace

ThermalFlatCalls& ThermalFlat()
{
    static ThermalFlatCalls table = defaults();
    return table;
}

void ResetThermalFlat()
{
    ThermalFlat() = defaults();
}
