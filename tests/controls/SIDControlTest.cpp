// The serial-id control base: read-once refresh and the answers of a device without serial-id fuses.
#include "controls/SIDControl.h"

#include "BaseDefaultsTable.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class CountingSIDControl : public CSIDControl {
public:
    int reads = 0;
    bool succeed = true;

protected:
    bool ReadAndDecodeSerialID() override
    {
        ++reads;
        return succeed;
    }
};

TEST(SIDControlTest, FusesAreReadOnceUnlessForced)
{
    CountingSIDControl control;
    control.succeed = false;
    EXPECT_FALSE(control.RefreshSerialID(false));
    control.succeed = true;
    EXPECT_TRUE(control.RefreshSerialID(false)); // a failed read is tried again
    EXPECT_TRUE(control.RefreshSerialID(false));
    EXPECT_EQ(control.reads, 2);
    EXPECT_TRUE(control.RefreshSerialID(true));
    EXPECT_EQ(control.reads, 3);
}

TEST(SIDControlTest, BaseAnswersNotSupported)
{
    CSIDControl control;
    auto notSupported = [](Outputs& o) { o.s = "Not supported"; };
    checkDefaults({
        {"RefreshSerialID", [&](Outputs&) { return control.RefreshSerialID(false); }, false},
        {"IsFieldSupported", [&](Outputs&) { return control.IsFieldSupported(0); }, true},
        // The only default that writes: a stale text is cleared.
        {"GetSLTValue", [&](Outputs& o) { return control.GetSLTValue(o.s); }, false, [](Outputs& o) { o.s.clear(); }},
        {"GetAIDCount", [&](Outputs&) { return control.GetAIDCount(); }, 0},
        {"GetGraphicsDieCount", [&](Outputs&) { return control.GetGraphicsDieCount(); }, 0},
        {"GetXCDCount", [&](Outputs&) { return control.GetXCDCount(); }, 0},
        {"GetCCDCount", [&](Outputs&) { return control.GetCCDCount(); }, 0},
        {"GetMCDCount", [&](Outputs&) { return control.GetMCDCount(); }, 0},
        {"GetAIDSerialNumber", [&](Outputs& o) { return (o.s = control.GetAIDSerialNumber(0)), 0; }, 0, notSupported},
        {"GetGraphicsSerialNumber", [&](Outputs& o) { return (o.s = control.GetGraphicsSerialNumber(0)), 0; }, 0,
         notSupported},
        {"GetXCDSerialNumber", [&](Outputs& o) { return (o.s = control.GetXCDSerialNumber(0)), 0; }, 0, notSupported},
        {"GetCCDSerialNumber", [&](Outputs& o) { return (o.s = control.GetCCDSerialNumber(0)), 0; }, 0, notSupported},
        {"GetMCDSerialNumber", [&](Outputs& o) { return (o.s = control.GetMCDSerialNumber(0)), 0; }, 0, notSupported},
    });
}

} // namespace
} // namespace hvx::test
