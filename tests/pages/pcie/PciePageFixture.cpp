// The PCIe pages' test fixture.
#include "PciePageFixture.h"

#include "Version.h"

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

} // namespace hvx::test
