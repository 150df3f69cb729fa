// The power-management control base: default answers, the register list and register fields.
#include "controls/PowerManagementControl.h"

#include "BaseDefaultsTable.h"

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
    using C = CPowerManagementControl;
    C control;
    auto one = [](Outputs& o) { o.u32 = 1; };
    checkDefaults({
        {"QueryClockGatingInstanceCount",
         [&](Outputs& o) { return control.QueryClockGatingInstanceCount(C::CG_GFX_MGCG, &o.u32); }, true, one},
        {"QueryPowerGatingInstanceCount",
         [&](Outputs& o) { return control.QueryPowerGatingInstanceCount(C::PG_GFX, &o.u32); }, true, one},
        {"IsClockGatingStatusSupported", [&](Outputs&) { return control.IsClockGatingStatusSupported(1); }, false},
        {"IsPowerGatingStateSupported", [&](Outputs&) { return control.IsPowerGatingStateSupported(1); }, false},
        {"GetPowerGatingState", [&](Outputs&) { return control.GetPowerGatingState(1); }, false},
        {"GetPowerGatingCount", [&](Outputs&) { return control.GetPowerGatingCount(1); }, 0},
        {"GetPowerGatingType", [&](Outputs&) { return control.GetPowerGatingType(1); }, -1},
        {"GetPowerGatingInstanceType", [&](Outputs&) { return control.GetPowerGatingInstanceType(1, 0); }, -1},
        {"GetPowerGatingPoweredOnTiles",
         [&](Outputs& o) { return control.GetPowerGatingPoweredOnTiles(1, o.text, sizeof o.text); }, -1},
        {"GetPowerGatingInstancePoweredOnTiles",
         [&](Outputs& o) { return control.GetPowerGatingInstancePoweredOnTiles(1, o.text, sizeof o.text, 0); }, -1},
        {"PCCGetStatus", [&](Outputs& o) { return control.PCCGetStatus(3, &o.u32); }, false},
        {"GetPowerLevel", [&](Outputs& o) { return control.GetPowerLevel(&o.u32); }, false},
        {"GetPowerLevel1", [&](Outputs& o) { return control.GetPowerLevel1(&o.u32); }, false},
        {"SetPowerLimit", [&](Outputs&) { return control.SetPowerLimit(100); }, false},
    });
    EXPECT_STREQ(C::PowerGatingStateText(false), "OFF");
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
