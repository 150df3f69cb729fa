// The ASIC-initialisation control base: the initialisation status from the device's scratch register.
#include "controls/PrysControl.h"

#include "BaseDefaultsTable.h"
#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class PrysControlTest : public ControlLogTest {
protected:
    std::map<std::uint32_t, std::uint32_t> m_regs;
    TestGraphicsDevice m_device{m_regs};
};

TEST_F(PrysControlTest, InitStatusFollowsBit29OfTheScratchRegister)
{
    m_device.SetScratchRegIndex(0xE09);
    CPrysControl control(&m_device, 2);
    EXPECT_EQ(control.GetInstance(), 2u);
    EXPECT_EQ(control.GetDevice(), &m_device);

    m_regs[0xE09 * 4] = 0xDFFFFFFFu; // every bit but 29
    EXPECT_FALSE(control.GetPrysInitStatus());
    EXPECT_FALSE(logHas("PRYS init has been completed."));
    m_regs[0xE09 * 4] = 0x20000000u;
    EXPECT_TRUE(control.GetPrysInitStatus());
    EXPECT_TRUE(logHas("CPrysControl::GetPrysInitStatus() - PRYS init has been completed."));
}

TEST_F(PrysControlTest, ScratchIndexIsTakenWhenAskedAndZeroMeansNone)
{
    CPrysControl control(&m_device, 0);
    m_regs[0] = 0xFFFFFFFFu;
    EXPECT_FALSE(control.GetPrysInitStatus());
    EXPECT_TRUE(logHas("CPrysControl::GetPrysInitStatus() - Scratch register offset not defined. Cannot determine "
                       "PRYS init status."));
    // The device learns its scratch register after the control was made.
    m_device.SetScratchRegIndex(0x40);
    m_regs[0x40 * 4] = 0x20000000u;
    EXPECT_TRUE(control.GetPrysInitStatus());
}

TEST_F(PrysControlTest, DefaultOperations)
{
    CPrysControl control(&m_device, 0);
    checkDefaults({
        {"InitializePrys", [&](Outputs&) { return control.InitializePrys(1); }, 0},
        {"IsPrysSupported", [&](Outputs&) { return control.IsPrysSupported(); }, true},
        {"IsPrysReady", [&](Outputs&) { return control.IsPrysReady(); }, true},
        {"ControlClockGating", [&](Outputs&) { return control.ControlClockGating(1); }, 0},
        {"ControlPowerFeature", [&](Outputs&) { return control.ControlPowerFeature(1); }, false},
    });
    // The defaults touch no register of the device.
    EXPECT_TRUE(m_regs.empty());
}

} // namespace
} // namespace hvx::test
