// Defaults of the quantities' flat-function table.
#include "thermal/ThermalFlatCalls.h"

namespace {
ThermalFlatCalls defaults()
{
    ThermalFlatCalls calls;
    calls.GetMQ2HandleFromDevice = VESTREL_GetMQ2HandleFromDevice;
    // The thermal-control, clock-counter, memory-controller and external-sensor entry points come with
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
