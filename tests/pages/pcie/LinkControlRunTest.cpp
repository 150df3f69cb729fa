// The link control page's continuous run on scripted links: toggle and sequential width and speed steps,
// retries, the run counter and loop count, stop on error, two ports with their own ranges, the interval
// and Auto Update. The timers' slots are called directly, on virtual time.
#include "PciePageFixture.h"

#include "pcie/PCIELinkControlWidget.h"
#include "ui_PCIELinkControlWidget.h"

#include "links/PCIELink.h"

#include <QStandardItemModel>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace hvx::test {
namespace {

// A link whose width and speed follow a request when the target is reachable.
class ScriptedLink : public CPCIELink {
public:
    explicit ScriptedLink(std::uint8_t bus) : CPCIELink(nullptr) { m_Bn = bus, m_nDevFn = 0; }
    int width = 6;
    int speed = 3;
    std::set<int> widths = {1, 2, 3, 4, 6};
    std::set<int> unreachableSpeeds;
    std::vector<std::string> calls;

    bool GetPCIELinkSpeed(int* out) override
    {
        *out = speed;
        return true;
    }
    bool SetPCIELinkSpeed(int target, LinkOptions*) override
    {
        calls.push_back("speed " + std::to_string(target));
        if (!unreachableSpeeds.count(target))
            speed = target;
        return true;
    }
    void GetLinkTypeName(char* buffer, std::size_t capacity) override { hvx::links::CopyName(buffer, capacity, "PORT GENERIC"); }
    bool IsLinkWidthChangeSupported() override { return true; }
    bool IsRenegotiationSupported() override { return true; }
    int GetPCIELinkWidth() override { return width; }
    bool IsPCIELinkWidthSupported(int code) override { return widths.count(code) != 0; }
    void SetLinkWidth(int target, LinkOptions*) override { setWidth("long", target); }
    void SetShortLinkWidth(int target, LinkOptions*) override { setWidth("short", target); }
    void SetUpDownLinkWidth(int target, LinkOptions*) override { setWidth("updown", target); }

private:
    void setWidth(const char* how, int target)
    {
        calls.push_back(std::string(how) + " " + std::to_string(target));
        if (widths.count(target))
            width = target;
    }
};

class RunPage : public CPCIELinkControlWidget {
public:
    using CPCIELinkControlWidget::m_nGUIUpdateInterval;
    using CPCIELinkControlWidget::m_nRunCounter;
    using CPCIELinkControlWidget::m_pErrorLogModel;
    using CPCIELinkControlWidget::m_pTimerGUIUpdate;
    using CPCIELinkControlWidget::m_pTimerPortControl;
    using CPCIELinkControlWidget::m_vecPCIELinks;
    using CPCIELinkControlWidget::TimerGUIUpdate;
    using CPCIELinkControlWidget::TimerPortControl;
    Ui::CPCIELinkControlWidgetClass& form() { return *ui; }
    ScriptedLink& add(std::uint8_t bus)
    {
        auto* link = new ScriptedLink(bus);
        m_vecPCIELinks.push_back(link);
        return *link;
    }
    void startRun()
    {
        form().checkBoxContinuousRun->setEnabled(true);
        form().checkBoxContinuousRun->setChecked(true);
    }
};

std::vector<std::string> take(ScriptedLink& link)
{
    std::vector<std::string> calls = link.calls;
    link.calls.clear();
    return calls;
}

class LinkControlRunTest : public PciePageTest {
protected:
    void SetUp() override
    {
        PciePageTest::SetUp();
        install();
    }
};

TEST_F(LinkControlRunTest, WidthStepsToggleOrSweepThroughEveryWidth)
{
    struct Case {
        bool sequential;
        std::vector<std::string> steps;
    };
    for (const Case& c : {Case{false, {"long 1", "long 6", "long 1", "long 6"}},
                          Case{true, {"long 1", "long 2", "long 3", "long 4", "long 6", "long 1"}}}) {
        RunPage page;
        ScriptedLink& link = page.add(1);
        link.m_Options.bContinuousWidthChange = true;
        link.m_Options.bSequentialWidthChange = c.sequential;
        link.m_Options.LowerWidthSel = 1;
        link.m_Options.UpperWidthSel = 6;
        page.startRun();
        std::vector<std::string> steps;
        for (std::size_t tick = 0; tick < c.steps.size(); ++tick) {
            page.TimerPortControl();
            for (const std::string& call : take(link))
                steps.push_back(call);
        }
        EXPECT_EQ(steps, c.steps) << c.sequential;
        EXPECT_EQ(page.m_nRunCounter, static_cast<int>(c.steps.size()));
        EXPECT_EQ(page.m_pErrorLogModel->rowCount(), 0) << "every step reached its width";
    }
}

TEST_F(LinkControlRunTest, AMissedSpeedStepIsRetriedUpToTheLimitAndTheCounterWaits)
{
    for (const char* limit : {"0", "2"}) {
        RunPage page;
        ScriptedLink& link = page.add(1);
        link.speed = 2;
        link.unreachableSpeeds = {3};
        link.m_Options.bContinuousSpeedChange = true;
        link.m_Options.LowerSpeedSel = 2;
        link.m_Options.UpperSpeedSel = 3;
        page.form().comboBoxRetryCount->setCurrentText(QString::fromLatin1(limit));
        page.startRun();
        std::vector<std::string> steps;
        std::vector<int> counters;
        for (int tick = 0; tick < 5; ++tick) {
            page.TimerPortControl();
            for (const std::string& call : take(link))
                steps.push_back(call);
            counters.push_back(page.m_nRunCounter);
        }
        if (std::string(limit) == "0") {
            // Missed once, recorded, then the run goes on as if 16 GT/s had been reached.
            EXPECT_EQ(steps, (std::vector<std::string>{"speed 3", "speed 2", "speed 3", "speed 2", "speed 3"}));
            EXPECT_EQ(counters, (std::vector<int>{1, 2, 3, 4, 5}));
        } else {
            EXPECT_EQ(steps, (std::vector<std::string>{"speed 3", "speed 3", "speed 3", "speed 2", "speed 3"}));
            EXPECT_EQ(counters, (std::vector<int>{0, 0, 1, 2, 2}));
        }
        EXPECT_GE(page.m_pErrorLogModel->rowCount(), 1);
    }
}

TEST_F(LinkControlRunTest, EachPortStepsFromItsOwnWidthAndStopOnErrorEndsTheRun)
{
    RunPage page;
    ScriptedLink& first = page.add(1);
    ScriptedLink& second = page.add(2);
    first.width = 6;
    second.width = 2;
    for (ScriptedLink* link : {&first, &second}) {
        link->m_Options.bContinuousWidthChange = true;
        link->m_Options.bLongReconfig = false;
    }
    first.m_Options.LowerWidthSel = 1;
    first.m_Options.UpperWidthSel = 6;
    second.m_Options.LowerWidthSel = 1;
    second.m_Options.UpperWidthSel = 2;
    page.startRun();
    page.TimerPortControl();
    EXPECT_EQ(take(first), std::vector<std::string>{"updown 1"});
    EXPECT_EQ(take(second), std::vector<std::string>{"updown 1"}) << "x2 at its upper end goes to its own lower";
    page.TimerPortControl();
    EXPECT_EQ(take(first), std::vector<std::string>{"updown 6"});
    EXPECT_EQ(take(second), std::vector<std::string>{"updown 2"});

    // A recorded miss on a port that stops on error ends the run on the next tick.
    second.widths.erase(1);
    second.m_Options.bStopOnError = true;
    page.TimerPortControl();
    EXPECT_TRUE(second.m_Options.bErrorRecorded);
    EXPECT_TRUE(page.form().checkBoxContinuousRun->isChecked());
    page.TimerPortControl();
    EXPECT_FALSE(page.form().checkBoxContinuousRun->isChecked());
    EXPECT_FALSE(page.m_pTimerPortControl->isActive());
}

TEST_F(LinkControlRunTest, TheLoopCountStopsTheRunAndTheCounterIsShown)
{
    RunPage page;
    page.form().spinBoxLoopCount->setValue(5);
    page.startRun();
    EXPECT_FALSE(page.form().spinBoxLoopCount->isEnabled());
    for (int tick = 0; tick < 4; ++tick)
        page.TimerPortControl();
    page.TimerGUIUpdate();
    EXPECT_EQ(page.form().labelContRunCounter->text(), QStringLiteral("run counter: 4"));
    EXPECT_TRUE(page.form().checkBoxContinuousRun->isChecked());
    page.TimerPortControl();
    page.TimerGUIUpdate();
    EXPECT_FALSE(page.form().checkBoxContinuousRun->isChecked());
    EXPECT_TRUE(page.form().spinBoxLoopCount->isEnabled());
}

TEST_F(LinkControlRunTest, IntervalsAndAutoUpdateSetTheTimers)
{
    RunPage page;
    EXPECT_EQ(page.m_nGUIUpdateInterval, 5000);
    EXPECT_EQ(page.m_pTimerPortControl->interval(), 5000);
    page.form().comboBoxContinuousRunInterval->setCurrentIndex(3);
    EXPECT_EQ(page.m_pTimerPortControl->interval(), 50);
    EXPECT_EQ(page.m_nGUIUpdateInterval, 50);
    page.form().checkBoxAutoUpdate->setChecked(true);
    EXPECT_TRUE(page.m_pTimerGUIUpdate->isActive());
    EXPECT_EQ(page.m_pTimerGUIUpdate->interval(), 1000) << "Auto Update refreshes every second";
    page.startRun();
    EXPECT_EQ(page.m_pTimerGUIUpdate->interval(), 50);
    page.form().comboBoxContinuousRunInterval->setCurrentIndex(1);
    EXPECT_EQ(page.m_pTimerGUIUpdate->interval(), 1000);
    page.form().comboBoxContinuousRunInterval->setCurrentIndex(2);
    EXPECT_EQ(page.m_pTimerGUIUpdate->interval(), 500) << "during a run both timers follow the interval";
    page.form().checkBoxContinuousRun->setChecked(false);
    EXPECT_TRUE(page.m_pTimerGUIUpdate->isActive());
    EXPECT_EQ(page.m_pTimerGUIUpdate->interval(), 1000);
    EXPECT_FALSE(page.m_pTimerPortControl->isActive());
}

} // namespace
} // namespace hvx::test
