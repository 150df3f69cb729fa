// The demo machine's Tarsa21 DPM state as the flat DPM and power-table entry points will show it.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "controls/GavrelControl.h"
#include "controls/GavrelTable.h"
#include "support/TestSupport.h"

namespace hvx::test {
namespace {

class Tarsa21DemoDpm : public DeviceModelTest {
protected:
    CGavrelControl* demoControl()
    {
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        install();
        CTool& tool = enumerate();
        if (tool.GetGraphicsDeviceCount() != 2)
            return nullptr;
        return tool.GetGraphicsDevice(0)->GetGavrelControl();
    }
};

TEST_F(Tarsa21DemoDpm, StatusReportAndModeReports)
{
    CGavrelControl* control = demoControl();
    ASSERT_NE(control, nullptr);
    char text[8192] = {};
    std::uint32_t length = sizeof text;
    ASSERT_TRUE(control->QueryDPMStatus(text, &length, false));
    EXPECT_EQ(std::string(text),
        "    GFX DPM : ON\n"
        "        Level 0 : 500.00 MHz ( Active )\n"
        "        Level 1 : 1250.00 MHz ( Active )\n"
        "        Level 2 : 1800.00 MHz ( Active, Current )\n"
        "        Level 3 : 2105.00 MHz ( Active )\n"
        "\n"
        "    SOC DPM : ON\n"
        "        Level 0 : 480.00 MHz ( Active )\n"
        "        Level 1 : 800.00 MHz ( Active )\n"
        "        Level 2 : 1000.00 MHz ( Active, Current )\n"
        "        Level 3 : 1200.00 MHz ( Active )\n"
        "\n"
        "    MCLK DPM : ON\n"
        "        Level 0 : 97.00 MHz ( Active )\n"
        "        Level 1 : 500.00 MHz ( Active )\n"
        "        Level 2 : 875.00 MHz ( Active )\n"
        "        Level 3 : 1000.00 MHz ( Active, Current )\n"
        "\n"
        "    JIR DPM : OFF\n"
        "        Level 0 : 400.00 | 300.00 MHz ( Active, Current )\n"
        "        Level 1 : 700.00 | 600.00 MHz ( Active )\n"
        "        Level 2 : 1000.00 | 800.00 MHz ( Active )\n"
        "\n"
        "    JIR1 DPM : OFF\n"
        "        Level 0 : 400.00 | 300.00 MHz ( Active, Current )\n"
        "        Level 1 : 700.00 | 600.00 MHz ( Active )\n"
        "        Level 2 : 1000.00 | 800.00 MHz ( Active )\n"
        "\n"
        "    FCLK DPM : ON\n"
        "        Level 0 : 550.00 MHz ( Active )\n"
        "        Level 1 : 900.00 MHz ( Active )\n"
        "        Level 2 : 1400.00 MHz ( Active, Current )\n"
        "        Level 3 : 1600.00 MHz ( Active )\n"
        "\n"
        "    PCIE Link DPM : ON\n"
        // The link level is the one whose LCLK first reaches the running LCLK (the demo's 600 MHz).
        "        Level 0 : Gen-2(320.00) ( Active )\n"
        "        Level 1 : Gen-4(615.00) ( Active, Current )\n"
        "\n"
        "    OSK DPM : OFF\n"
        "        Level 0 : 400.00 MHz ( Active )\n"
        "        Level 1 : 1000.00 MHz ( Active, Current )\n"
        "\n");
    ASSERT_TRUE(control->QueryGavrelMode(text, sizeof text, 1, 0));
    EXPECT_EQ(std::string(text), "LOW: SOC = 480 MHz, GFX = 500 MHz, MEM = 97 MHz\n"
                                 "HIGH: SOC = 1200 MHz, GFX = 2105 MHz, MEM = 1000 MHz\n");
    ASSERT_TRUE(control->QueryGavrelMode(text, sizeof text, 0, 0));
    EXPECT_EQ(std::string(text), "GFX = 1500 MHz, MEM = 1000 MHz\n");
    ASSERT_TRUE(control->QueryGavrelMode(text, sizeof text, 1, 2));
    const std::string detail = text;
    EXPECT_EQ(detail.rfind("Mode = 1                 State LOWs : \n"
                           "               SOC Clock    = 480\n"
                           "               GFX Clock    = 500\n"
                           "               Memory Clock = 97\n"
                           "                State HIGHs : \n",
                           0),
              0u);
    EXPECT_NE(detail.find("\nINDEX         GFXCLK (MHz)\n    0            500\n    1           1250\n"
                          "    2           1800\n    3           2105\n"),
              std::string::npos);
    // The table of the image carries the shutdown temperature; the GPU's scratch bits stay untouched.
    std::uint32_t temperature = 0;
    ASSERT_NE(CTool::Instance().GetGraphicsDevice(0)->GetGavrelTable(), nullptr);
    EXPECT_TRUE(CTool::Instance().GetGraphicsDevice(0)->GetGavrelTable()->GetSoftwareShutdownTemp(&temperature));
    EXPECT_EQ(temperature, 105u);
}

} // namespace
} // namespace hvx::test
