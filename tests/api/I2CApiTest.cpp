// First-generation I2C entry points: bad handles, argument checks before any transfer and a device
// whose board line has an engine but no part at the address asked for.
#include "ApiFixture.h"

#include <functional>

namespace hvx::test {
namespace {

using I2CApiTest = TwoGpuApiTest;

struct Entry {
    const char* name;
    std::function<std::int32_t(DeviceData*)> call;
    // The code on this machine's Tarsa21, whose board line 8 has its SVI engine but no part at 0x98.
    std::int32_t onDevice;
};

std::vector<Entry> entries()
{
    static std::uint8_t bytes[4] = {0x98, 0x01, 0, 0};
    static std::uint32_t status = 0, clock = 0;
    return {
        {"SetLine", [](DeviceData* d) { return VESTREL_I2C_SetLine(d, 4); }, 0},
        {"SetData", [](DeviceData* d) { return VESTREL_I2C_SetData(d, 2, bytes, 0, &status); }, 1},
        {"GetData", [](DeviceData* d) { return VESTREL_I2C_GetData(d, 0x99, 1, bytes, 0, &status); }, 1},
        {"FreeBus", [](DeviceData* d) { return VESTREL_I2C_FreeBus(d); }, 0},
        {"SetI2CClock", [](DeviceData* d) { return VESTREL_I2C_SetI2CClock(d, 50, &clock); }, 0},
        {"GetI2CClock", [](DeviceData* d) { return VESTREL_I2C_GetI2CClock(d, &clock); }, 0},
        {"RequestLock", [](DeviceData* d) { return VESTREL_I2C_RequestLock(d); }, 0},
        {"ReleaseLock", [](DeviceData* d) { return VESTREL_I2C_ReleaseLock(d); }, 0},
    };
}

TEST_F(I2CApiTest, BadHandleAndNoControl)
{
    start();
    DeviceData* bogus = reinterpret_cast<DeviceData*>(0x10);
    for (const auto& e : entries()) {
        EXPECT_EQ(e.call(bogus), 3) << e.name;
        // Line 8 is selected through its SVI engine; the transfers find no part at 0x98 and fail.
        EXPECT_EQ(e.call(m_handles[0]), e.onDevice) << e.name;
    }
}

TEST_F(I2CApiTest, ArgumentsRefusedBeforeAnyTransfer)
{
    start();
    std::uint8_t bytes[2] = {0x98, 0x01};
    std::uint32_t status = 77;
    EXPECT_EQ(VESTREL_I2C_SetData(m_handles[0], -1, bytes, 0, &status), 1);
    EXPECT_EQ(status, 77u);
    EXPECT_EQ(VESTREL_I2C_SetData(m_handles[0], 2, nullptr, 0, &status), 1);
    EXPECT_EQ(VESTREL_I2C_SetData(m_handles[0], 2, bytes, 3, &status), 1);
    EXPECT_EQ(status, 1u); // a width outside 0..2 stores status 1
    status = 77;
    EXPECT_EQ(VESTREL_I2C_GetData(m_handles[0], 0x99, -4, bytes, 0, &status), 1);
    EXPECT_EQ(VESTREL_I2C_GetData(m_handles[0], 0x99, 1, nullptr, 0, &status), 1);
    EXPECT_EQ(VESTREL_I2C_GetData(m_handles[0], 0x99, 1, bytes, 5, &status), 1);
    EXPECT_EQ(status, 77u);
}

} // namespace
} // namespace hvx::test
