// The clock pages' test fixture: an offscreen application with a private HOME, a temporary working
// directory per test, recorded dialogs and captured console output, and the scripted test device.
#pragma once

#include "Dialogs.h"
#include "api/ScriptedApiFixture.h"
#include "clock/GPUClockWidget.h"
#include "support/TestSupport.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace hvx::test {

// The program's application object, created once: offscreen, with a temporary HOME.
void ensureApplication();

// A dialog as the page asked for it.
struct ShownDialog {
    std::string kind; // "warning", "critical", "information", "save", "question"
    std::string title;
    std::string text;
};

// Keeps every dialog and answers save-file dialogs from a list (empty: cancelled).
class DialogRecorder : public hvx::app::Dialogs {
public:
    std::vector<ShownDialog> shown;
    std::vector<QString> saveAnswers;
    // Answers to questions, in order (empty: No).
    std::vector<bool> questionAnswers;

    void Warning(QWidget*, const QString& title, const QString& text) override { keep("warning", title, text); }
    void Critical(QWidget*, const QString& title, const QString& text) override { keep("critical", title, text); }
    void Information(QWidget*, const QString& title, const QString& text) override
    {
        keep("information", title, text);
    }
    QString SaveFileName(QWidget*, const QString& title, const QString& start, const QString&) override
    {
        keep("save", title, start);
        if (saveAnswers.empty())
            return QString();
        QString answer = saveAnswers.front();
        saveAnswers.erase(saveAnswers.begin());
        return answer;
    }

    bool Question(QWidget*, const QString& title, const QString& text) override
    {
        keep("question", title, text);
        if (questionAnswers.empty())
            return false;
        const bool answer = questionAnswers.front();
        questionAnswers.erase(questionAnswers.begin());
        return answer;
    }

private:
    void keep(const char* kind, const QString& title, const QString& text)
    {
        shown.push_back({kind, title.toStdString(), text.toStdString()});
    }
};

// The GPU clock page with its device lists under the test's control and its inner state in reach.
class TestClockPage : public CGPUClockWidget {
public:
    // When set, BuildDeviceLists lists these handles instead of enumerating.
    bool scripted = false;
    std::vector<DeviceHandle> graphics;
    std::vector<std::uint32_t> tree;
    int builds = 0;

    using CGPUClockWidget::BuildClockTree;
    using CGPUClockWidget::EnableClockPage;
    using CGPUClockWidget::GetSelectedMQ2Handle;
    using CGPUClockWidget::InitializeGUI;
    using CGPUClockWidget::DeinitializeGUI;
    using CGPUClockWidget::SelectDevice;
    using CGPUClockWidget::m_bSupported;
    using CGPUClockWidget::m_bTreeDeviceSelected;
    using CGPUClockWidget::m_ClockItems;
    using CGPUClockWidget::m_ClockListItems;
    using CGPUClockWidget::m_GraphicsDevices;
    using CGPUClockWidget::m_nCurrentDevice;
    using CGPUClockWidget::m_pClockListModel;
    using CGPUClockWidget::m_pProfileTimer;
    using CGPUClockWidget::m_pUpdateTimer;
    using CGPUClockWidget::m_pViewListModel;
    using CGPUClockWidget::m_TabEnabled;
    using CGPUClockWidget::m_TreeDevices;
    using CGPUClockWidget::m_ViewListItems;

    // The slots run as the timers would run them.
    void Tick() { QMetaObject::invokeMethod(this, "TimerUpdate", Qt::DirectConnection); }

protected:
    void BuildDeviceLists() override
    {
        ++builds;
        if (!scripted) {
            CGPUClockWidget::BuildDeviceLists();
            return;
        }
        if (m_bSupported)
            return;
        m_GraphicsDevices = graphics;
        m_TreeDevices = tree;
        m_bSupported = !m_GraphicsDevices.empty() || !m_TreeDevices.empty();
    }
};

class ClockPageTest : public ScriptedApiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The page, built on first use.
    TestClockPage& page();
    // Console output since the test began (or since the last take).
    std::string takeOutput();
    // A file of the test's working directory.
    std::string workFile(const std::string& name) const { return m_work.file(name); }

    DialogRecorder m_dialogs;
    std::string m_output;
    std::unique_ptr<TestClockPage> m_page;

private:
    TempDir m_work;
    std::string m_previousDirectory;
    hvx::app::Dialogs* m_previousDialogs = nullptr;
};

} // namespace hvx::test
