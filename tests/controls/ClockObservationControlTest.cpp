// The clock-observation control base: the counter-id check against the family's counter count.
#include "controls/ClockObservationControl.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class FourCounters : public CClockObservationControl {
public:
    std::uint32_t GetClockCounterCount() override { return 4; }
};

TEST(ClockObservationControlTest, CounterIdIsCheckedOnItsLow16Bits)
{
    FourCounters control;
    const struct {
        std::uint32_t id;
        bool valid;
    } cases[] = {{0, true}, {3, true}, {4, false}, {0x10003, true}, {0xFFFF0002, true}, {0x10004, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(control.IsClockCounterValid(c.id), c.valid) << c.id;
        EXPECT_EQ(control.IsCounterSupported(c.id), c.valid) << c.id;
    }
    CClockObservationControl base;
    EXPECT_FALSE(base.IsClockCounterValid(0));
    std::uint32_t frequency = 9;
    EXPECT_FALSE(base.GetClockMeasured(0, &frequency));
    EXPECT_EQ(frequency, 9u);
}

} // namespace
} // namespace hvx::test
