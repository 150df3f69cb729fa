// The PCIe margining control base: what a chip control keeps when it does not replace an operation.
#include "controls/PCIEMarginControl.h"

#include "BaseDefaultsTable.h"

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
    std::int32_t MarginPort(std::uint8_t, std::uint8_t, std::uint32_t, const char*, std::int32_t) override
    {
        return 0;
    }
};

TEST(PCIEMarginControlTest, UnreplacedRunsAreNotSupported)
{
    OnePort control;
    // The base builds the port location from the chip's port details.
    std::uint32_t location = 0;
    EXPECT_TRUE(control.EnumerateRCDevices(0, 0, &location));
    EXPECT_EQ(location, 0x30001u);
    const std::int32_t ports[2] = {0, 1};
    checkDefaults({
        {"MarginPort2D", [&](Outputs&) { return control.MarginPort2D(0, 1, 0xFFFF, "eye", 12, 0, 0); }, -1},
        {"MarginPort2DParallel",
         [&](Outputs&) { return control.MarginPort2DParallel(ports, 2, 0xFFFF, 0, 12, nullptr, 0); }, -1},
        {"MarginPort2DSliced",
         [&](Outputs&) { return control.MarginPort2DSliced(ports, 2, 0xFFFF, 0, 12, nullptr, 0); }, -1},
        {"QueryPort", [&](Outputs& o) { return control.QueryPort(0, 0, &o.u32, 3, 4, false); }, false},
        {"PortTestCheck", [&](Outputs&) { return control.PortTestCheck(0, 0, 0, 0, 0, 0, 0); }, false},
        {"PortSetting", [&](Outputs&) { return control.PortSetting(0, 0, 0, 0, 0, 0); }, false},
        {"PCIELinkRetrain", [&](Outputs&) { return control.PCIELinkRetrain(0, 3); }, 0},
        {"PCIEMarginSetParameter", [&](Outputs& o) { return control.PCIEMarginSetParameter(0, &o.d, 0); }, false},
        {"GetLinkPerfCount", [&](Outputs& o) { return control.GetLinkPerfCount(0, 0, 0, &o.u64); }, false},
        {"GetValue32", [&](Outputs&) { return control.GetValue32(0, 0); }, 0},
        {"RestoreSavedData", [&](Outputs&) { return control.RestoreSavedData("/nonexistent/saved"); }, false},
    });
}

} // namespace
} // namespace hvx::test
