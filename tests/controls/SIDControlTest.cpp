// The serial-id control base: read-once refresh and the answers of a device without serial-id fuses.
#include "controls/SIDControl.h"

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
    EXPECT_FALSE(control.RefreshSerialID(false));
    EXPECT_TRUE(control.IsFieldSupported(0));
    std::string slt = "stale";
    EXPECT_FALSE(control.GetSLTValue(slt));
    EXPECT_TRUE(slt.empty());
    EXPECT_EQ(control.GetAIDCount() + control.GetGraphicsDieCount() + control.GetXCDCount() + control.GetCCDCount() +
                  control.GetMCDCount(),
              0);
    for (const std::string& text :
         {control.GetAIDSerialNumber(0), control.GetGraphicsSerialNumber(0), control.GetXCDSerialNumber(0),
          control.GetCCDSerialNumber(0), control.GetMCDSerialNumber(0)})
        EXPECT_EQ(text, "Not supported");
}

} // namespace
} // namespace hvx::test
