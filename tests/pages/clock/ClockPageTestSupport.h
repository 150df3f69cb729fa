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
