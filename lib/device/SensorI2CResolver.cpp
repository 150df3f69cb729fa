// Gives the board temperature sensors of the controls layer their device's I2C control when the library loads.
#include "controls/i2c/SensorI2CAccess.h"
#include "device/Device.h"

namespace {

const bool g_installed = [] {
    hvx::controls::SetSensorI2CResolver(
        [](CGraphicsDevice* device) -> CI2CControl* { return device ? device->GetI2CControl() : nullptr; });
    return true;
}();

} // namespace
