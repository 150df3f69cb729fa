// The device layer hands the board temperature sensors their device's I2C control.
#include "controls/i2c/SensorI2CAccess.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

TEST(SensorI2CResolver, InstalledByTheDeviceLayer)
{
    EXPECT_TRUE(static_cast<bool>(hvx::controls::GetSensorI2CResolver()));
    EXPECT_EQ(hvx::controls::SensorI2CControl(nullptr), nullptr);
}

} // namespace
} // namespace hvx::test
