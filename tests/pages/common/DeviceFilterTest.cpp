// The device filter's predicates over devices the allow-lists pass or bar, for both handle kinds.
#include "common/DeviceFilter.h"

#include "api/ApiFixture.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class DeviceFilterTest : public ApiTest {};

TEST_F(DeviceFilterTest, PredicatesNegateTheAllowListsForBothHandleKinds)
{
    addTarsa21(m_builder, 3, 0xF0000000);                 // family 47: no lists, allowed everywhere
    addTarsa21(m_builder, 4, 0xF1000000, 0x73DF, 0xC7); // family 50, barred from clock data
    addTarsa21(m_builder, 5, 0xF2000000, 0x73CE, 0xC0); // family 50, barred from PM logs
    install();
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    const std::vector<DeviceData*> handles = enumerateAll();
    ASSERT_EQ(handles.size(), 3u);
    struct Case {
        bool pmLog, clockData;
    } cases[] = {{false, false}, {false, true}, {true, false}};
    for (std::size_t i = 0; i < handles.size(); ++i) {
        SCOPED_TRACE(i);
        std::uint32_t mq2 = 0;
        ASSERT_EQ(VESTREL_GetMQ2HandleFromDevice(handles[i], &mq2), 0);
        EXPECT_EQ(DeviceFilter::IsPMLogRestricted(handles[i]), cases[i].pmLog);
        EXPECT_EQ(DeviceFilter::IsClockDataRestricted(handles[i]), cases[i].clockData);
        EXPECT_EQ(DeviceFilter::IsPMLogRestrictedMQ2(mq2), cases[i].pmLog);
        EXPECT_EQ(DeviceFilter::IsClockDataRestrictedMQ2(mq2), cases[i].clockData);
    }
    // A first-generation handle without a second-generation twin stays in every list.
    EXPECT_FALSE(DeviceFilter::IsPMLogRestricted(nullptr));
    EXPECT_FALSE(DeviceFilter::IsClockDataRestricted(nullptr));
    VESTREL_DeInitialize();
}

} // namespace
} // namespace hvx::test
