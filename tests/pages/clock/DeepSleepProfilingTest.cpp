// The SOC clock's deep-sleep switch and deep-sleep profiling on the scripted device: the refresh guard,
// refused switches, starting, ticking and stopping, and ticks that stay with the profiled device.
#include "ClockPageTestSupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

// SOCCLK readable, settable and with deep sleep; status bit 6 reports deep sleep enabled.
constexpr std::uint32_t kSocCapability = 0x3 | 0x4000;
constexpr std::uint32_t kDeepSleepOn = 1u << 6;

class DeepSleepTest : public ClassicClockPageTest {
protected:
    std::vector<std::string> switches() { return clock().script.callsOf("EnableDisableClockFeature"); }
};

TEST_F(DeepSleepTest, TheRefreshSetsTheBoxWithoutSwitchingTheDevice)
{
    clock().domains[19] = scriptedClock(kSocCapability, 40000, kDeepSleepOn);
    startPage();
    EXPECT_TRUE(form().socclkDeepSleepCheckBox->isChecked());
    EXPECT_FALSE(form().SOCClkDSProfGroupBox->isHidden());
    EXPECT_TRUE(switches().empty());
    clock().domains[19].status = 0;
    m_classic->UpdateCurrentSOCCLK();
    EXPECT_FALSE(form().socclkDeepSleepCheckBox->isChecked());
    EXPECT_TRUE(switches().empty());
}

TEST_F(DeepSleepTest, ARefusedSwitchShowsItsBoxAndTheBoxKeepsTheUsersState)
{
    clock().domains[19] = scriptedClock(kSocCapability, 40000, 0);
    clock().featureSwitchAccepted = false;
    startPage();
    form().socclkDeepSleepCheckBox->click();
    EXPECT_TRUE(form().socclkDeepSleepCheckBox->isChecked());
    form().socclkDeepSleepCheckBox->click();
    EXPECT_FALSE(form().socclkDeepSleepCheckBox->isChecked());
    EXPECT_EQ(switches(), (std::vector<std::string>{"EnableDisableClockFeature(19,1,1)",
                                                    "EnableDisableClockFeature(19,1,0)"}));
    EXPECT_EQ(takeBoxes(), (std::vector<std::string>{
                               "critical|Enable Deep Sleep|Failed to enable deep sleep for SOC clock!",
                               "critical|Disable Deep Sleep|Failed to disable deep sleep for SOC clock!"}));
    clock().featureSwitchAccepted = true;
    form().socclkDeepSleepCheckBox->click();
    EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(DeepSleepTest, ProfilingStartsWithAnIntervalTicksTheOppositeStateAndStops)
{
    clock().domains[19] = scriptedClock(kSocCapability, 40000, kDeepSleepOn);
    startPage();
    QPushButton& button = *form().startSOCClkDSProfilePushButton;
    form().SOCClkDSProfTimerSpinBox->setValue(0);
    button.click();
    EXPECT_EQ(button.text(), QStringLiteral("Start DS profiling"));
    EXPECT_FALSE(m_classic->m_pProfileTimer->isActive());
    EXPECT_TRUE(clock().script.callsOf("SetDeepSleepFrequency").empty());

    form().SOCClkDSSpinBox->setValue(300);
    form().SOCClkDSProfTimerSpinBox->setValue(10);
    button.click();
    EXPECT_EQ(clock().script.callsOf("SetDeepSleepFrequency"),
              std::vector<std::string>{"SetDeepSleepFrequency(19,300)"});
    EXPECT_EQ(button.text(), QStringLiteral("Stop DS Profiling"));
    EXPECT_TRUE(m_classic->m_pProfileTimer->isActive());
    EXPECT_EQ(m_classic->m_pProfileTimer->interval(), 10);
    EXPECT_FALSE(form().SOCClkDSProfGroupBox->isEnabled());

    // Without a status refresh every tick sends "off" for the checked box, and the box stays checked.
    QMetaObject::invokeMethod(m_classic.get(), "ProfTimerUpdate");
    QMetaObject::invokeMethod(m_classic.get(), "ProfTimerUpdate");
    EXPECT_EQ(switches(), (std::vector<std::string>{"EnableDisableClockFeature(19,1,0)",
                                                    "EnableDisableClockFeature(19,1,0)"}));
    EXPECT_TRUE(form().socclkDeepSleepCheckBox->isChecked());

    button.click();
    EXPECT_EQ(button.text(), QStringLiteral("Start DS Profiling"));
    EXPECT_FALSE(m_classic->m_pProfileTimer->isActive());
    EXPECT_TRUE(form().SOCClkDSProfGroupBox->isEnabled());
}

TEST_F(DeepSleepTest, TicksStayWithTheProfiledDeviceAfterATreeDeviceIsSelected)
{
    clock().domains[19] = scriptedClock(kSocCapability, 40000, 0);
    start();
    m_classic = std::make_unique<ClassicTestPage>();
    m_classic->scripted = true;
    m_classic->graphics = {m_device};
    m_classic->tree = {m_system.gpuHandle};
    m_classic->show();
    form().SOCClkDSProfTimerSpinBox->setValue(20);
    form().startSOCClkDSProfilePushButton->click();
    ASSERT_EQ(m_classic->m_hProfileDevice, m_device);

    m_classic->SelectDevice(1);
    ASSERT_TRUE(m_classic->m_bTreeDeviceSelected);
    clock().script.calls.clear();
    QMetaObject::invokeMethod(m_classic.get(), "ProfTimerUpdate");
    EXPECT_EQ(switches(), std::vector<std::string>{"EnableDisableClockFeature(19,1,1)"});
    EXPECT_EQ(m_classic->m_hProfileDevice, m_device);
}

} // namespace
} // namespace hvx::test
