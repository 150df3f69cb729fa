// The power-management control base: default answers, the register list and register fields.
#include "controls/PowerManagementControl.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace hvx::test {
namespace {

class ListedControl : public CPowerManagementControl {
public:
    ListedControl()
    {
        auto* reg = new CRegister("PG_STATUS");
        reg->m_Fields.push_back({"GFX", 0, 0, 1});
        m_RegisterList = {reg, nullptr};
    }
};

TEST(PowerManagementControlTest, BaseAnswersAsNotSupportedWithOneInstance)
{
    CPowerManagementControl control;
    std::uint32_t count = 0;
    EXPECT_TRUE(control.QueryClockGatingInstanceCount(CPowerManagementControl::CG_GFX_MGCG, &count));
    EXPECT_EQ(count, 1u);
    count = 0;
    EXPECT_TRUE(control.QueryPowerGatingInstanceCount(CPowerManagementControl::PG_GFX, &count));
    EXPECT_EQ(count, 1u);
    EXPECT_FALSE(control.IsClockGatingStatusSupported(1));
    EXPECT_FALSE(control.IsPowerGatingStateSupported(1));
    EXPECT_FALSE(control.GetPowerGatingState(1));
    EXPECT_STREQ(CPowerManagementControl::PowerGatingStateText(control.GetPowerGatingState(1)), "OFF");
    EXPECT_EQ(control.GetPowerGatingCount(1), 0u);
    EXPECT_EQ(control.GetPowerGatingType(1), -1);
    EXPECT_EQ(control.GetPowerGatingInstanceType(1, 0), -1);
    char tiles[16] = "untouched";
    EXPECT_EQ(control.GetPowerGatingPoweredOnTiles(1, tiles, sizeof tiles), -1);
    EXPECT_EQ(control.GetPowerGatingInstancePoweredOnTiles(1, tiles, sizeof tiles, 0), -1);
    EXPECT_STREQ(tiles, "untouched");
    std::uint32_t value = 7;
    EXPECT_FALSE(control.PCCGetStatus(3, &value));
    EXPECT_FALSE(control.GetPowerLevel(&value));
    EXPECT_FALSE(control.GetPowerLevel1(&value));
    EXPECT_EQ(value, 7u);
    EXPECT_FALSE(control.SetPowerLimit(100));
}

TEST(PowerManagementControlTest, RegisterListRefusesIndexesOutsideIt)
{
    ListedControl control;
    ASSERT_EQ(control.GetRegisterCount(), 2u);
    ASSERT_NE(control.GetRegister(0), nullptr);
    EXPECT_EQ(control.GetRegister(0)->m_sName, "PG_STATUS");
    EXPECT_EQ(control.GetRegister(1), nullptr);
    EXPECT_EQ(control.GetRegister(2), nullptr);
}

TEST(PowerManagementControlTest, RegisterFieldPastTheEndThrows)
{
    CPowerManagementControl::CRegister reg("R");
    reg.m_Fields.push_back({"A", 0, 0, 4});
    EXPECT_EQ(reg.GetField(0).name, "A");
    try {
        reg.GetField(1);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CPowerManagementControl::CRegister::GetField() - Index to field larger than number "
                               "of fields available.");
    }
    std::uint32_t value = 3;
    EXPECT_FALSE(reg.GetFieldValue(0, &value));
    EXPECT_EQ(value, 3u);
    EXPECT_FALSE(reg.SetFieldValue(0, 1));
    EXPECT_FALSE(reg.ReadFromHardware());
}

} // namespace
} // namespace hvx::test
