// The unified log tests' fixture.
#include "UnilogTestSupport.h"

#include "Dialogs.h"
#include "Version.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"

#include <ctime>
#include <sstream>
#include <unistd.h>

namespace hvx::test {

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

void UnilogTest::SetUp()
{
    ensureApplication();
    hvx::platform::sim::MachineBuilder b;
    m_machine = b.build();
    hvx::platform::Platform::install(m_machine);
    m_previousDialogs = hvx::app::InstallDialogs(&m_dialogs);
    hvx::app::SetOutputSink([this](const QString& text) { m_output += text.toStdString(); });
    Extern_Unilog_Page = false;
    Unilog_Logging_Active = true;
}

void UnilogTest::TearDown()
{
    m_core.reset();
    closeInput();
    if (m_input[0] >= 0)
        ::close(m_input[0]);
    hvx::app::SetOutputSink({});
    hvx::app::InstallDialogs(m_previousDialogs);
    hvx::platform::Platform::install(nullptr);
}

UnilogCore& UnilogTest::core()
{
    if (!m_core) {
        m_core = std::make_unique<UnilogCore>();
        m_core->SetLibrary(m_fake);
        m_core->SetBaseDirectory(QString::fromStdString(m_dir.path()));
        m_core->SetRemoteSender([](const QByteArray&) { return false; });
    }
    return *m_core;
}

void UnilogTest::setLocalTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    const std::uint64_t seconds = static_cast<std::uint64_t>(t) - hvx::platform::sim::VirtualClock::kEpochSeconds;
    m_machine->virtualClock().set(seconds * 1000000000ull + static_cast<std::uint64_t>(millisecond) * 1000000ull);
}

std::string UnilogTest::takeOutput()
{
    std::string out;
    out.swap(m_output);
    return out;
}

std::vector<std::string> UnilogTest::fileLines(const std::string& name) const
{
    return splitLines(readFile(m_dir.file(name)));
}

void UnilogTest::openInput()
{
    ASSERT_EQ(::pipe(m_input), 0);
    core().SetInputDescriptor(m_input[0]);
}

void UnilogTest::closeInput()
{
    if (m_input[1] >= 0) {
        ::close(m_input[1]);
        m_input[1] = -1;
    }
}

} // namespace hvx::test
