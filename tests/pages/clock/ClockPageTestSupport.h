// Shared set-up of the clock pages' GUI tests: an offscreen Qt application, a temporary home and working
// directory, and the scripted devices adopted by the registry with both flat interfaces started.
#pragma once

#include "../../api/ScriptedApiFixture.h"
#include "support/TestSupport.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace hvx::test {

// The process's Qt application on the offscreen platform; made on first use when no test main made one.
inline QApplication& clockTestApplication()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "test_pages";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return application;
}

// The scripted-device fixture in a temporary home and working directory, so that files the pages write
// (tool log, sample logs, images) land there.
class ClockPageTest : public ScriptedApiTest {
protected:
    void SetUp() override
    {
        clockTestApplication();
        m_dir = std::make_unique<TempDir>();
        m_oldDir = std::filesystem::current_path();
        const char* home = std::getenv("HOME");
        m_oldHome = home ? home : "";
        setenv("HOME", m_dir->path().c_str(), 1);
        std::filesystem::current_path(m_dir->path());
        ScriptedApiTest::SetUp();
    }
    void TearDown() override
    {
        ScriptedApiTest::TearDown();
        std::filesystem::current_path(m_oldDir);
        setenv("HOME", m_oldHome.c_str(), 1);
        m_dir.reset();
    }
    std::string dir() const { return m_dir->path(); }

private:
    std::unique_ptr<TempDir> m_dir;
    std::filesystem::path m_oldDir;
    std::string m_oldHome;
};

} // namespace hvx::test

#include "Dialogs.h"
#include "clock/GPUClockWidget.h"
#include "ui_GPUClockWidget.h"

#include <vector>

namespace hvx::test {

// The dialogs of one test: every box is kept with its kind, title and text; save dialogs answer a path.
class DialogRecorder : public hvx::app::Dialogs {
public:
    struct Box {
        std::string kind, title, text;
    };
    DialogRecorder() : m_previous(hvx::app::InstallDialogs(this)) {}
    ~DialogRecorder() override { hvx::app::InstallDialogs(m_previous); }
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    void Warning(QWidget*, const QString& title, const QString& text) override { keep("warning", title, text); }
    void Critical(QWidget*, const QString& title, const QString& text) override { keep("critical", title, text); }
    void Information(QWidget*, const QString& title, const QString& text) override
    {
        keep("information", title, text);
    }
    QString SaveFileName(QWidget*, const QString& title, const QString& start, const QString& filter) override
    {
        saveDialogs.push_back({title.toStdString(), start.toStdString(), filter.toStdString()});
        return saveAnswer;
    }

    std::vector<Box> boxes;
    std::vector<std::vector<std::string>> saveDialogs;
    QString saveAnswer;

private:
    void keep(const char* kind, const QString& title, const QString& text)
    {
        boxes.push_back({kind, title.toStdString(), text.toStdString()});
    }
    hvx::app::Dialogs* m_previous;
};

// The GPU clock page with scripted first-generation handles in its classic list, its state in reach.
class TestGPUClockWidget : public CGPUClockWidget {
public:
    explicit TestGPUClockWidget(std::vector<DeviceHandle> devices) : m_scripted(std::move(devices)) {}

    using CGPUClockWidget::FillPllList;
    using CGPUClockWidget::GetSelectedMQ2Handle;
    using CGPUClockWidget::m_bLatencyAvailable;
    using CGPUClockWidget::m_bLatencyEnabled;
    using CGPUClockWidget::m_bTreeDeviceSelected;
    using CGPUClockWidget::m_Console;
    using CGPUClockWidget::m_CounterIds;
    using CGPUClockWidget::m_GraphicsDevices;
    using CGPUClockWidget::m_nCurrentDevice;
    using CGPUClockWidget::m_nObservationSplit;
    using CGPUClockWidget::m_PllIds;
    using CGPUClockWidget::m_pCounterModel;
    using CGPUClockWidget::m_pLatencyModel;
    using CGPUClockWidget::m_pPllModel;
    using CGPUClockWidget::m_pProfileTimer;
    using CGPUClockWidget::m_sLatencyLogFile;
    using CGPUClockWidget::m_TreeDevices;
    using CGPUClockWidget::RefreshClocks;
    using CGPUClockWidget::SelectDevice;
    using CGPUClockWidget::SetupClockCounters;
    using CGPUClockWidget::SetupLatencyCounters;
    using CGPUClockWidget::UpdateCKSControls;
    using CGPUClockWidget::UpdateEngineMemoryClocks;
    using CGPUClockWidget::UpdateEngineMemoryControls;
    using CGPUClockWidget::UpdateLatencyCounters;

    Ui::CGPUClockWidgetClass& form() { return *ui; }
    // Runs a private slot by name.
    void run(const char* slot) { QMetaObject::invokeMethod(this, slot); }

protected:
    void BuildDeviceLists() override
    {
        if (m_bSupported)
            return;
        m_GraphicsDevices = m_scripted;
        m_bSupported = !m_GraphicsDevices.empty();
    }

private:
    std::vector<DeviceHandle> m_scripted;
};

// The scripted device shown in the classic view of a GPU clock page.
class ClassicClockPageTest : public ClockPageTest {
protected:
    // Starts the interfaces; the test's scripted answers must be in place before.
    void startPage(std::size_t copies = 1)
    {
        start();
        m_page = std::make_unique<TestGPUClockWidget>(std::vector<DeviceHandle>(copies, m_device));
        m_page->show();
    }
    void TearDown() override
    {
        m_page.reset();
        ClockPageTest::TearDown();
    }
    Ui::CGPUClockWidgetClass& form() { return m_page->form(); }
    // The boxes shown since the last call, as "kind|title|text".
    std::vector<std::string> takeBoxes()
    {
        std::vector<std::string> out;
        for (const auto& box : m_dialogs.boxes)
            out.push_back(box.kind + "|" + box.title + "|" + box.text);
        m_dialogs.boxes.clear();
        return out;
    }

    DialogRecorder m_dialogs;
    std::unique_ptr<TestGPUClockWidget> m_page;
};

} // namespace hvx::test
