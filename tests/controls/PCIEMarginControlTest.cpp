// The PCIe margining control base: what a chip control keeps when it does not replace an operation.
#include "controls/PCIEMarginControl.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class OnePort : public CPCIEMarginControl {
public:
    bool Init() override { return true; }
    bool GetPortCount(std::uint64_t* count) override
    {
        *count = 1;
        return true;
    }
    bool GetPortDetails(std::uint32_t item, std::uint32_t port, std::uint32_t* value) override
    {
        if (item != 0 || port != 0)
            return false;
        *value = 0x03 << 16 | 0x00 << 8 | 0x1;
        return true;
    }
    std::int32_t MarginPort(std::uint32_t, std::uint32_t, std::uint64_t, std::uint32_t, std::uint32_t) override
    {
        return 0;
    }
};

TEST(PCIEMarginControlTest, UnreplacedRunsAreNotSupported)
{
    OnePort control;
    std::uint32_t location = 0;
    EXPECT_TRUE(control.EnumerateRCDevices(0, 0, &location));
    EXPECT_EQ(location, 0x30001u);
    EXPECT_EQ(control.MarginPort(0, 1, 0xFFFF, 0, 0), 0);
    EXPECT_EQ(control.MarginPort2D(0, 1, 0xFFFF, 0, 0), -1);
    EXPECT_EQ(control.MarginPort2DParallel(0, 1, 0xFFFF, 0, 0), -1);
    EXPECT_EQ(control.MarginPort2DSliced(0, 1, 0xFFFF, 0, 0), -1);
    EXPECT_EQ(control.PCIELinkRetrain(0, 3), 0);
    double value = 1.0;
    EXPECT_FALSE(control.PCIEMarginSetParameter(0, &value, 0));
    std::uint64_t count = 5;
    EXPECT_FALSE(control.GetLinkPerfCount(0, 0, 0, &count));
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(control.GetValue32(0, 0), 0);
    EXPECT_FALSE(control.RestoreSavedData("/tmp/none"));
}

} // namespace
} // namespace hvx::test
