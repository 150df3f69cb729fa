// The PCIe pages' test fixture.
#include "PciePageFixture.h"

#include "Version.h"

#include <sys/wait.h>
#include <unistd.h>

namespace hvx::test {

void PciePageTest::SetUp()
{
    DeviceModelTest::SetUp();
    ensureApplication();
    char directory[4096] = {};
    if (::getcwd(directory, sizeof directory))
        m_previousDirectory = directory;
    ASSERT_EQ(::chdir(m_work.path().c_str()), 0);
    m_previousDialogs = hvx::app::InstallDialogs(&m_dialogs);
    hvx::app::SetOutputSink([this](const QString& text) { m_output += text.toStdString(); });
}

void PciePageTest::TearDown()
{
    hvx::app::SetOutputSink({});
    hvx::app::InstallDialogs(m_previousDialogs);
    if (!m_previousDirectory.empty())
        (void)::chdir(m_previousDirectory.c_str());
    DeviceModelTest::TearDown();
}

void PciePageTest::installDescription(const std::string& name)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/" + name, m_builder);
    install();
}

std::string runLspci(std::vector<std::string> arguments)
{
    int fds[2];
    if (::access("/usr/bin/lspci", X_OK) != 0 || ::pipe(fds) != 0)
        return {};
    arguments.insert(arguments.begin(), "/usr/bin/lspci");
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

} // namespace hvx::test
