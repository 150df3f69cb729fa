// The clock pages' test fixture.
#include "ClockPageFixture.h"

#include "Version.h"

#include <QApplication>

#include <unistd.h>

// Qt keeps memory of its own until exit: the pages' tests take the suppressions of the libraries we do not
// own (tests/lsan.supp), with whole allocation stacks, since the fast unwinder stops inside Qt before it
// reaches the library that allocated. The environment's options still come after these defaults.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_options()
{
    return "suppressions=" HALVEX_SOURCE_DIR "/tests/lsan.supp";
}

namespace hvx::test {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "test_pages";
    static char* argv[] = {name, nullptr};
    static TempDir home;
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("HOME", QByteArray::fromStdString(home.path()));
        return new QApplication(argc, argv);
    }();
    (void)application;
}

void ClockPageTest::SetUp()
{
    ScriptedApiTest::SetUp();
    ensureApplication();
    char directory[4096] = {};
    if (::getcwd(directory, sizeof directory))
        m_previousDirectory = directory;
    ASSERT_EQ(::chdir(m_work.path().c_str()), 0);
    m_previousDialogs = hvx::app::InstallDialogs(&m_dialogs);
    hvx::app::SetOutputSink([this](const QString& text) { m_output += text.toStdString(); });
}

void ClockPageTest::TearDown()
{
    m_page.reset();
    hvx::app::SetOutputSink({});
    hvx::app::InstallDialogs(m_previousDialogs);
    if (!m_previousDirectory.empty())
        (void)::chdir(m_previousDirectory.c_str());
    ScriptedApiTest::TearDown();
}

TestClockPage& ClockPageTest::page()
{
    if (!m_page)
        m_page = std::make_unique<TestClockPage>();
    return *m_page;
}

std::string ClockPageTest::takeOutput()
{
    std::string text;
    text.swap(m_output);
    return text;
}

} // namespace hvx::test
