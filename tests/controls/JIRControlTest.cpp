// The video codec control base: activity ids and the data agent's decoder items.
#include "controls/JIRControl.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

TEST(JIRControlTest, ActivityIdsNameDecoderItems)
{
    const std::uint32_t expected[] = {10, 5, 6, 7, 8, 9, 0};
    for (std::uint32_t id = 0; id <= 6; ++id)
        EXPECT_EQ(CJIRControl::ItemOfActivity(id), expected[id]) << id;
    CJIRControl control;
    std::uint32_t value = 3;
    EXPECT_FALSE(control.Start());
    EXPECT_FALSE(control.GetActivity(1, 0, &value));
    EXPECT_EQ(value, 3u);
}

} // namespace
} // namespace hvx::test
