// The Tarsa21 power-management table: layout choice by the firmware's table version, the table found in
// the tools area, refreshed by the firmware and read variable by variable, and the SMC control's cached
// named reads and limits on top of it.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"
#include "chips/tarsa2x/Tarsa21SMUPMControl.h"
#include "platform/Platform.h"

#include <cstring>

namespace hvx::test {
namespace {

namespace mb = hvx::platform::sim::mailbox;
using hvx::platform::sim::MailboxReply;
using hvx::platform::sim::SmuFirmwareModel;
using hvx::platform::sim::SmuFirmwareSpec;

class Tarsa21PMTest : public DeviceModelTest {
protected:
    void build(SmuFirmwareSpec spec = {})
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000);
        m_fw = addSmuFirmware(m_builder, m_gpu, 3, spec);
        m_fw->table(CTarsa21SMUPMControl::kPMTableIndex).assign(0x1000, 0);
        install();
        CTool& tool = enumerate();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        m_device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        ASSERT_NE(m_device, nullptr);
        m_pm = dynamic_cast<CTarsa21SMUPMControl*>(m_device->GetSMUPMControl());
        ASSERT_NE(m_pm, nullptr);
        m_smc = dynamic_cast<CTarsa21SMCControl*>(m_device->GetSmcControl());
        ASSERT_NE(m_smc, nullptr);
    }
    bool configure()
    {
        char error[512] = {};
        const bool ok = m_pm->ResetConfiguration(false, false) && m_pm->ParseConfigFile(nullptr, error);
        if (!ok)
            std::fprintf(stderr, "%s\n%s\n", error, log().c_str());
        return ok;
    }
    // Puts a float into the firmware's own image of the table at the variable's place.
    void setFirmwareValue(const char* name, float value)
    {
        const std::int32_t index = m_pm->GetVariableIndex(name);
        ASSERT_GE(index, 0) << name;
        std::memcpy(m_fw->table(CTarsa21SMUPMControl::kPMTableIndex).data() + m_pm->GetVariableOffsetBytes(index),
                    &value, sizeof value);
    }
    std::size_t sent(std::uint32_t id) const
    {
        std::size_t n = 0;
        for (const auto& m : m_gpu.testMailbox->log())
            n += m.id == id;
        return n;
    }
    void advanceUs(std::uint64_t us) { hvx::platform::Platform::current().clock().sleepMicroseconds(us); }

    SimTarsa21 m_gpu;
    std::shared_ptr<SmuFirmwareModel> m_fw;
    CTarsa21GraphicsDevice* m_device = nullptr;
    CTarsa21SMUPMControl* m_pm = nullptr;
    CTarsa21SMCControl* m_smc = nullptr;
};

TEST_F(Tarsa21PMTest, ChoosesTheLayoutOfTheFirmwaresTableVersion)
{
    struct Case {
        std::uint32_t version;
        bool chosen;
        const char* text; // error text on failure
    } cases[] = {
        {0x003A0006, true, ""},
        {0x003A000F, true, ""},
        {0x003A0011, true, ""},
        {0x003A0005, false,
         "Error: current SMC FW ver. 67.00.16 with PM interface ver. 3801093 is not yet supported by application.\n"
         "Please, update application to the latest version available.\n"},
        {0x003A0012, false, "with PM interface ver. 3801106 is not yet supported"},
        {0, false, "Error: Can't get PM data structure version - configuration file is corrupted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        restart();
        SmuFirmwareSpec spec;
        spec.pmTableVersion = c.version;
        build(spec);
        char error[512] = "x";
        EXPECT_EQ(m_pm->GetConfigStructure(error), c.chosen);
        EXPECT_NE(std::string(error).find(c.text), std::string::npos) << error;
        EXPECT_EQ(m_pm->GetTableVersion(), c.chosen ? static_cast<std::int32_t>(c.version) : 0);
    }
}

TEST_F(Tarsa21PMTest, LayoutsGrowWithTheVersionAndKeepTheNamedVariables)
{
    build();
    // The device makes its control once, under its heading.
    EXPECT_EQ(m_device->GetSMUPMControl(), m_pm);
    EXPECT_EQ(countLogged("== Tarsa21 SMU PM Control =="), 1u);
    ASSERT_TRUE(configure());
    const std::int32_t latest = m_pm->GetVariableCount();
    EXPECT_EQ(latest, 313); // 238 declarations; the nine arrays count per element
    EXPECT_GE(m_pm->GetVariableIndex("T_hotspotMax"), 0);
    EXPECT_LT(m_pm->GetVariableIndex("Voltage_V1V2"), 0);
    char name[16] = {};
    m_pm->GetFamilyName(name);
    EXPECT_STREQ(name, "Tarsa21");
    m_pm->GetFamilyName(nullptr); // a null record is left alone
}

TEST_F(Tarsa21PMTest, ReadsVariablesOnlyAfterTheInterfaceStarted)
{
    build();
    ASSERT_TRUE(configure());
    float value = 0;
    EXPECT_FALSE(m_pm->GetVariableValue(m_pm->GetVariableIndex("T_edge"), &value));
    EXPECT_TRUE(logged("CTarsa21SMUPMControl::GetVariableValue() - Invalid Data Start Address - initialize "
                       "interface first."));
    EXPECT_FALSE(m_pm->IsPMDataInterfaceStarted());

    setFirmwareValue("T_edge", 41.5f);
    setFirmwareValue("PPT0_value", 187.25f);
    ASSERT_TRUE(m_pm->StartPMDataInterface(1));
    EXPECT_TRUE(m_pm->IsPMDataInterfaceStarted());
    std::uint64_t address = 0;
    EXPECT_TRUE(m_pm->GetDataStartAddress(&address));
    EXPECT_EQ(address, SmuFirmwareSpec{}.toolsAreaOffset);
    EXPECT_TRUE(m_pm->GetVariableValue(m_pm->GetVariableIndex("T_edge"), &value));
    EXPECT_EQ(value, 41.5f);
    double power = 0;
    EXPECT_TRUE(m_pm->GetPower(&power));
    EXPECT_EQ(power, 187.25);

    // The value is the table as last transferred; a refresh brings the firmware's new one.
    setFirmwareValue("T_edge", 60.0f);
    EXPECT_TRUE(m_pm->GetVariableValue(m_pm->GetVariableIndex("T_edge"), &value));
    EXPECT_EQ(value, 41.5f);
    EXPECT_TRUE(m_pm->RequestDataTable(1));
    EXPECT_TRUE(m_pm->GetVariableValue(m_pm->GetVariableIndex("T_edge"), &value));
    EXPECT_EQ(value, 60.0f);

    EXPECT_FALSE(m_pm->GetVariableValue(100000, &value));
    EXPECT_TRUE(logged("CTarsa21SMUPMControl::GetVariableValue() - Variable index 100000 is out of range (0 - 313)"));
}

TEST_F(Tarsa21PMTest, RefusedTransfersAreRetriedWithADelayThenReported)
{
    build();
    ASSERT_TRUE(configure());
    m_gpu.testMailbox->reply(0x9, MailboxReply{mb::kFailed, {}, {}});
    m_gpu.testMailbox->clearLog();
    EXPECT_FALSE(m_pm->StartPMDataInterface(3));
    EXPECT_EQ(sent(0x9), 3u);
    const auto& log = m_gpu.testMailbox->log();
    std::vector<std::uint64_t> times;
    for (const auto& m : log)
        if (m.id == 0x9)
            times.push_back(m.time);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_GE(times[2] - times[0], 2u * 1000u * 1000u); // two 1000 us waits between the attempts (ns)
    EXPECT_TRUE(logged("CTarsa21SMUPMControl::StartPMDataInterface() - PM data interface failed after 3 attempts."));
    EXPECT_FALSE(m_pm->IsPMDataInterfaceStarted());
    EXPECT_FALSE(m_pm->RequestDataTable(2));
    EXPECT_TRUE(logged("CTarsa21SMUPMControl::RequestDataTable() - Request to get PM data table failed after 2 "
                       "attempts."));
}

TEST_F(Tarsa21PMTest, FirmwareMessagesHandBackTheFirmwaresResponseCode)
{
    build();
    struct Case {
        const char* name;
        std::uint32_t reply; // 0: the firmware's own answer (argument plus one)
        bool ok;
        std::uint32_t result;
        std::uint32_t response;
    };
    const Case cases[] = {
        {"answered test message", 0, true, 6, 1},
        {"unknown message", mb::kUnknown, false, 0, 3},
        {"refused message", mb::kFailed, false, 0, 2},
    };
    for (const Case& c : cases) {
        if (c.reply != 0)
            m_gpu.testMailbox->reply(0x1, MailboxReply{c.reply, {}, {}});
        const std::uint32_t argument = 5;
        std::uint32_t result = 0, response = 0;
        EXPECT_EQ(m_pm->SendSMCMessage(1, 1, &argument, 1, &result, &response), c.ok) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(response, c.response) << c.name;
    }
}

TEST_F(Tarsa21PMTest, SmcControlReadsNamedValuesWithAOneMillisecondCache)
{
    build();
    ASSERT_TRUE(configure());
    setFirmwareValue("T_hotspot", 75.0f);
    setFirmwareValue("PPT0_limit", 255.9f);
    setFirmwareValue("GFX_TDC_limit", 320.0f);
    setFirmwareValue("THM_limit_hotspot", 110.0f);
    float f = 0;
    std::uint32_t raw = 0;
    ASSERT_TRUE(m_smc->GetSmuPMData("T_hotspot", raw));
    std::memcpy(&f, &raw, sizeof f);
    EXPECT_EQ(f, 75.0f);

    // Within 1 ms the same name is served from the cache, without the firmware.
    setFirmwareValue("T_hotspot", 80.0f);
    m_gpu.testMailbox->clearLog();
    advanceUs(500);
    ASSERT_TRUE(m_smc->GetSmuPMData("T_hotspot", raw));
    std::memcpy(&f, &raw, sizeof f);
    EXPECT_EQ(f, 75.0f);
    EXPECT_EQ(sent(0x9), 0u);
    // After it, the table is refreshed.
    advanceUs(1000);
    ASSERT_TRUE(m_smc->GetSmuPMData("T_hotspot", raw));
    std::memcpy(&f, &raw, sizeof f);
    EXPECT_EQ(f, 80.0f);
    EXPECT_EQ(sent(0x9), 1u);
    EXPECT_FALSE(m_smc->GetSmuPMData("NoSuchVariable", raw));

    // The limits: the generic names are not in the Tarsa21 layouts, the table's own names are.
    struct Case {
        const char* what;
        bool (CTarsa21SMCControl::*get)(std::uint32_t&);
        std::uint32_t expected;
    } cases[] = {
        {"ppt", &CTarsa21SMCControl::GetPptLimit, 255},
        {"tdc", &CTarsa21SMCControl::GetTdcLimit, 320},
        {"temperature", &CTarsa21SMCControl::GetTemperatureLimit, 110},
    };
    for (const Case& c : cases) {
        advanceUs(2000);
        std::uint32_t value = 0;
        EXPECT_TRUE((m_smc->*c.get)(value)) << c.what;
        EXPECT_EQ(value, c.expected) << c.what;
    }
}

TEST_F(Tarsa21PMTest, NamedReadsFailWhenTheLayoutIsUnknown)
{
    SmuFirmwareSpec spec;
    spec.pmTableVersion = 0x00990001;
    build(spec);
    std::uint32_t value = 0;
    EXPECT_FALSE(m_smc->GetSmuPMData("T_hotspot", value));
    EXPECT_FALSE(m_smc->GetPptLimit(value));
    EXPECT_FALSE(m_pm->IsPMDataInterfaceStarted());
}

// The demo machine declares its firmware and the content of its power-management table.
TEST_F(DeviceModelTest, DemoMachineServesItsPowerManagementTable)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 2u);
    auto* smc = dynamic_cast<CTarsa21SMCControl*>(tool.GetGraphicsDevice(0)->GetSmcControl());
    ASSERT_NE(smc, nullptr);
    std::uint32_t raw = 0;
    ASSERT_TRUE(smc->GetSmuPMData("T_hotspot", raw));
    float hotspot = 0;
    std::memcpy(&hotspot, &raw, sizeof hotspot);
    EXPECT_EQ(hotspot, 68.5f);
    std::uint32_t ppt = 0, tdc = 0, temperature = 0;
    EXPECT_TRUE(smc->GetPptLimit(ppt));
    EXPECT_TRUE(smc->GetTdcLimit(tdc));
    EXPECT_TRUE(smc->GetTemperatureLimit(temperature));
    EXPECT_EQ(ppt, 255u);
    EXPECT_EQ(tdc, 320u);
    EXPECT_EQ(temperature, 110u);
    double power = 0;
    ASSERT_NE(tool.GetGraphicsDevice(0)->GetSMUPMControl(), nullptr);
    EXPECT_TRUE(tool.GetGraphicsDevice(0)->GetSMUPMControl()->GetPower(&power));
    EXPECT_EQ(power, 208.0);
}

} // namespace
} // namespace hvx::test
