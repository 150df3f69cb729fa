// The per-component DPM page on the demo machine: the Tarsa21's components from its power-state table, and
// a Script-mode configuration run whose forced level the simulated firmware then reports.
#include "DPMPageFixture.h"

#include "Version.h"
#include "api/ApiFixture.h"
#include "platform/sim/MachineBuilder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace hvx::test {
namespace {

class DPMDemoTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        ensureApplication();
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        install();
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        hvx::app::SetOutputSink([this](const QString& text) { m_output += text.toStdString(); });
    }
    void TearDown() override
    {
        hvx::app::SetOutputSink({});
        VESTREL_DeInitialize();
        ApiTest::TearDown();
    }
    std::string m_output;
    TempDir m_work;
};

TEST_F(DPMDemoTest, ScriptRunForcesALevelTheFirmwareReports)
{
    TestDPMPage page(nullptr, 0);
    ASSERT_TRUE(page.IsSupported());
    page.m_nCurrentDevice = 0;
    page.BuildComponentList(true);
    QStringList names;
    for (int i = 0; i < page.m_nComponentCount; ++i)
        names << page.m_Components[i].displayName;
    EXPECT_TRUE(names.contains(QStringLiteral(" GFX Clk ")) || names.contains(QStringLiteral(" SCLK ")))
        << names.join('|').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral(" MCLK "))) << names.join('|').toStdString();
    const int gfx = names.contains(QStringLiteral(" GFX Clk ")) ? 9 : 2;

    const QString path = QString::fromStdString(m_work.file("demo.dcf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("=======<<Another board>><<(ASIC Family ID: 47)>>=======\r\n\r\n"
                              "<Test Mode>,< Script >\r\n<Script>,< Time=100, MCLK=X~Time=200, %1=1 >\r\n")
                   .arg(gfx == 9 ? "GFX" : "SCLK")
                   .toLatin1());
    file.close();
    ASSERT_TRUE(page.Parse({"halvex", "-loadAndRunCfg=" + path}));
    ASSERT_TRUE(page.Execute({}));
    EXPECT_EQ(m_output, "");
    DeviceData* device = page.m_Devices.at(0);
    std::uint32_t value = 0;
    ASSERT_EQ(VESTREL_CLOCK_GetDPMStatus(device, gfx, 10, &value), 0);
    EXPECT_EQ(value, 1u); // forced
    ASSERT_EQ(VESTREL_CLOCK_GetDPMStatus(device, gfx, 2, &value), 0);
    EXPECT_EQ(value, 1u);
    ASSERT_EQ(VESTREL_PP_UnForceDPMState(device, gfx), 0);
    ASSERT_EQ(VESTREL_CLOCK_GetDPMStatus(device, gfx, 10, &value), 0);
    EXPECT_EQ(value, 0u);
}

} // namespace
} // namespace hvx::test
