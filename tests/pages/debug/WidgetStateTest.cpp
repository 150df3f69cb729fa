// Saving, disabling and restoring the enabled states of a capture page's widgets.
#include "pages/clock/ClockPageFixture.h"
#include "debug/WidgetState.h"

#include <QGroupBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class WidgetStateTest : public ::testing::Test {
protected:
    void SetUp() override { hvx::test::ensureApplication(); }
};

TEST_F(WidgetStateTest, RestoreGivesEveryWidgetTheStateItHadAtTheSave)
{
    QWidget page;
    QPushButton on(&page), off(&page);
    off.setEnabled(false);
    std::vector<WidgetState> states = {{&on, false}, {&off, true}, {nullptr, true}};

    SaveWidgetStates(states);
    EXPECT_TRUE(states[0].enabled);
    EXPECT_FALSE(states[1].enabled);

    DisableWidgets(states);
    EXPECT_FALSE(on.isEnabled());
    EXPECT_FALSE(off.isEnabled());

    // States changed while the capture runs do not survive the restore.
    off.setEnabled(true);
    RestoreWidgetStates(states);
    EXPECT_TRUE(on.isEnabled());
    EXPECT_FALSE(off.isEnabled());
}

TEST_F(WidgetStateTest, AWidgetInsideADisabledParentIsNotLockedByTheRestore)
{
    QWidget page;
    QGroupBox group(&page);
    QPushButton button(&group);
    std::vector<WidgetState> states = {{&group, false}, {&button, false}};

    group.setEnabled(false);
    SaveWidgetStates(states); // the button shows disabled only because of its parent
    EXPECT_FALSE(button.isEnabled());
    RestoreWidgetStates(states);

    group.setEnabled(true);
    EXPECT_TRUE(button.isEnabled());
}

} // namespace
