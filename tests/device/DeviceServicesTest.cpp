// The device layer hands the control bases (and the board temperature sensors) their device's I2C control.
#include "controls/DeviceServices.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

TEST(DeviceServices, I2CControlInstalledByTheDeviceLayer)
{
    EXPECT_NE(hvx::controls::Services().i2cControl, nullptr);
    EXPECT_EQ(hvx::controls::I2CControlOf(nullptr), nullptr);
}

} // namespace
} // namespace hvx::test
