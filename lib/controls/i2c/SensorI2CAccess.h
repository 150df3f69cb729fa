// How a board temperature sensor reaches its device's I2C control. The device layer installs the
// resolver when it loads (the graphics device's GetI2CControl); until one is installed, and for a null
// device, sensors find no control and every bus step fails.
#pragma once

#include <functional>

class CGraphicsDevice;
class CI2CControl;

namespace hvx::controls {

using SensorI2CResolver = std::function<CI2CControl*(CGraphicsDevice*)>;
// Installs the resolver (an empty function removes it).
void SetSensorI2CResolver(SensorI2CResolver resolver);
SensorI2CResolver GetSensorI2CResolver();
// The device's I2C control, or null.
CI2CControl* SensorI2CControl(CGraphicsDevice* device);

} // namespace hvx::controls
