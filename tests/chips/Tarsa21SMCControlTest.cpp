// The firmware mailbox control of the Tarsa2x GPUs against simulated firmware: the two mailboxes at
// their own registers, the send checks, the status codes and the limit messages.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"
#include "controls/SmcControl.h"

#include <functional>

namespace hvx::test {
namespace {

namespace mb = hvx::platform::sim::mailbox;

class Tarsa21SmcTest : public DeviceModelTest {
protected:
    void build(std::uint32_t scratch0 = 0, std::uint32_t scratch = 0x40000000)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000);
        m_gpu.smn->reg(0x03B10060).value(scratch0);
        install();
        CTool& tool = enumerate();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        m_device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        ASSERT_NE(m_device, nullptr);
        m_gpu.regs->poke(kScratch, scratch);
        m_smc = dynamic_cast<CTarsa21SMCControl*>(m_device->GetSmcControl());
        ASSERT_NE(m_smc, nullptr);
    }
    SimTarsa21 m_gpu;
    CTarsa21GraphicsDevice* m_device = nullptr;
    CTarsa21SMCControl* m_smc = nullptr;
};

TEST_F(Tarsa21SmcTest, ControlIsMadeOnceAndReadsTheFirmwareVersion)
{
    build();
    EXPECT_EQ(m_device->GetSmcControl(), m_smc);
    EXPECT_EQ(countLogged("== Tarsa21 SMC Control =="), 1u);
    std::uint32_t major = 0, minor = 0;
    EXPECT_TRUE(m_smc->GetSmuVersion(major, minor));
    EXPECT_EQ(major, 0x43u);
    EXPECT_EQ(minor, 0x10u);
    EXPECT_EQ(m_smc->GetSmcGeneration(), 0x900u);
    ASSERT_EQ(m_gpu.testMailbox->log().size(), 1u);
    EXPECT_EQ(m_gpu.testMailbox->log()[0].id, 0x2u);
}

TEST_F(Tarsa21SmcTest, MiniFirmwareRefusesBothMailboxes)
{
    build(0x003C0000);
    std::uint32_t status = 0, result = 0;
    EXPECT_FALSE(m_smc->send_cmd_return_value(0x2, nullptr, &result, &status));
    EXPECT_EQ(status, SMC_STATUS_NOT_ACTIVE);
    status = 0;
    EXPECT_FALSE(m_smc->send_ppcmd_return_value(0x2, 0, nullptr, 1, &result, &status));
    EXPECT_EQ(status, SMC_STATUS_NOT_ACTIVE);
    EXPECT_TRUE(logged("CTarsa21SMCControl::is_smc_active() - Mini PMFW is running"));
    EXPECT_TRUE(m_gpu.testMailbox->log().empty());
    EXPECT_TRUE(m_gpu.driverMailbox->log().empty());
}

TEST_F(Tarsa21SmcTest, SendPermissionFollowsTheScratchRegister)
{
    // can_cmd_be_sent only asks the scratch register for messages outside the always-allowed set, and
    // only when the firmware check would not already allow it.
    struct Case {
        std::uint32_t message, scratch;
        bool allowed;
    } cases[] = {
        {0x33, 0x00000000, true}, {0x0B, 0x00000000, false}, {0x0B, 0x40000000, true},
        {0x80000002u, 0, true},   {0x80000004u, 0, false},   {0x14, 0, true},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        m_gpu.regs->poke(kScratch, c.scratch);
        m_gpu.smn->poke(0x03B10024, 0); // firmware flags clear: is_smc_active answers false
        EXPECT_EQ(m_smc->can_cmd_be_sent(c.message), c.allowed);
    }
    EXPECT_TRUE(logged("CTarsa21SMCControl::can_cmd_be_sent() - cannot safely send smc message."));
}

TEST_F(Tarsa21SmcTest, DestructorReportsI2CStatistics)
{
    build();
    CTool::Instance().Deinitialize();
    EXPECT_TRUE(logged("CTarsa21SMCControl::~CTarsa21SMCControl() - Request I2C control count = 0"));
    EXPECT_TRUE(logged("CTarsa21SMCControl::~CTarsa21SMCControl() - Request I2C min duration (usec) = 4294967295"));
    EXPECT_FALSE(logged("avg duration"));
}

TEST_F(Tarsa21SmcTest, LimitSettersSendTheirMessageWithTheValueOnTheTestMailbox)
{
    struct Case {
        std::uint32_t message;
        std::function<bool(CTarsa21SMCControl&, std::uint32_t)> set;
    } cases[] = {
        {0x33, [](CTarsa21SMCControl& smc, std::uint32_t v) { return smc.SetPptLimit(v); }},
        {0x34, [](CTarsa21SMCControl& smc, std::uint32_t v) { return smc.SetTdcLimit(v); }},
        {0x35, [](CTarsa21SMCControl& smc, std::uint32_t v) { return smc.SetTemperatureLimit(v); }},
    };
    build(0, 0); // the scratch gives no permission: these messages need none
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        m_gpu.testMailbox->clearLog();
        m_gpu.testMailbox->reply(c.message, mb::kDone);
        EXPECT_TRUE(c.set(*m_smc, 150 + c.message));
        ASSERT_EQ(m_gpu.testMailbox->log().size(), 1u);
        EXPECT_EQ(m_gpu.testMailbox->log()[0].id, c.message);
        ASSERT_EQ(m_gpu.testMailbox->log()[0].inputs.size(), 1u);
        EXPECT_EQ(m_gpu.testMailbox->log()[0].inputs[0], 150 + c.message);
        // Refused by the firmware: reported as failure.
        m_gpu.testMailbox->reply(c.message, mb::kFailed);
        EXPECT_FALSE(c.set(*m_smc, 1));
    }
    EXPECT_TRUE(m_gpu.driverMailbox->log().empty());
}

TEST_F(Tarsa21SmcTest, DriverMailboxCarriesItsMessagesAndHandsBackTheFirmwareStatus)
{
    struct Case {
        std::uint32_t response;
        bool result;
        std::uint32_t status;
    } cases[] = {
        {mb::kDone, true, 1},   {mb::kFailed, false, 2},        {mb::kUnknown, false, 3},
        {mb::kNever, false, 4}, {mb::kPrerequisite, false, 11},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        restart();
        build();
        m_gpu.driverMailbox->reply(0x5, c.response, {0xBEEF});
        const std::uint32_t input = 0x1234;
        std::uint32_t output = 0, status = 0;
        EXPECT_EQ(m_smc->send_ppcmd_return_value(0x5, 1, &input, 1, &output, &status), c.result);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(output, c.result ? 0xBEEFu : 0u);
        ASSERT_EQ(m_gpu.driverMailbox->log().size(), 1u);
        EXPECT_EQ(m_gpu.driverMailbox->log()[0].inputs[0], 0x1234u);
        EXPECT_TRUE(m_gpu.testMailbox->log().empty());
    }
}

TEST_F(Tarsa21SmcTest, TestMessageWithoutArgumentOrResultLeavesTheArgumentRegister)
{
    build();
    constexpr std::uint64_t argument = 0x162A2 * 4;
    m_gpu.regs->poke(argument, 0xDEADBEEF);
    m_gpu.testMailbox->reply(0x1, mb::kDone);
    EXPECT_TRUE(m_smc->send_test_cmd(0x1));
    EXPECT_EQ(m_gpu.regs->peek(argument), 0xDEADBEEFu);
    std::uint32_t status = 0;
    m_gpu.testMailbox->reply(0x1, mb::kUnknown);
    EXPECT_FALSE(m_smc->send_test_cmd_status(0x1, &status));
    EXPECT_EQ(status, 3u);
}

TEST_F(Tarsa21SmcTest, FailedVersionQueryLeavesTheOutputs)
{
    build();
    m_gpu.testMailbox->reply(0x2, mb::kFailed);
    std::uint32_t major = 7, minor = 9;
    EXPECT_FALSE(m_smc->GetSmuVersion(major, minor));
    EXPECT_EQ(major, 7u);
    EXPECT_EQ(minor, 9u);
}

TEST_F(Tarsa21SmcTest, LimitGettersFailWithoutThePowerManagementTable)
{
    build();
    struct Case {
        const char* name;
        std::function<bool(CTarsa21SMCControl&, std::uint32_t&)> get;
    } cases[] = {
        {"PPT", [](CTarsa21SMCControl& smc, std::uint32_t& v) { return smc.GetPptLimit(v); }},
        {"TDC", [](CTarsa21SMCControl& smc, std::uint32_t& v) { return smc.GetTdcLimit(v); }},
        {"Temperature", [](CTarsa21SMCControl& smc, std::uint32_t& v) { return smc.GetTemperatureLimit(v); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t value = 42;
        EXPECT_FALSE(c.get(*m_smc, value));
        EXPECT_EQ(value, 42u);
    }
    // Without a table version from the firmware no layout is chosen and no transfer is asked for.
    for (const auto& m : m_gpu.testMailbox->log())
        EXPECT_NE(m.id, 0x9u);
    EXPECT_TRUE(m_gpu.driverMailbox->log().empty());
}

// The demo machine models both mailboxes at their own registers: each answers its own messages.
TEST_F(DeviceModelTest, DemoMachineAnswersOnBothMailboxes)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 2u);
    auto* smc = dynamic_cast<CTarsa21SMCControl*>(tool.GetGraphicsDevice(0)->GetSmcControl());
    ASSERT_NE(smc, nullptr);
    std::uint32_t major = 0, minor = 0;
    ASSERT_TRUE(smc->GetSmuVersion(major, minor));
    EXPECT_EQ(major, 0x43u);
    EXPECT_EQ(minor, 0x10u);
    std::uint32_t output = 0, status = 0;
    EXPECT_TRUE(smc->send_ppcmd_return_value(0x1, 0, nullptr, 1, &output, &status));
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(output, 0x00430000u);
    auto* driver = m_machine->mailbox("smu");
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->spec().messageAddress, 0x16282u * 4);
    EXPECT_EQ(driver->log().size(), 1u);
}

// The firmware's own SMN access reaches the space the host reads, and a limit set by test message shows in
// the power-management table the limit getters read.
TEST_F(DeviceModelTest, DemoFirmwareReachesSmnAndShowsTheLimitsItIsGiven)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 2u);
    CGraphicsDevice* gpu = tool.GetGraphicsDevice(0);
    auto* smc = dynamic_cast<CTarsa21SMCControl*>(gpu->GetSmcControl());
    ASSERT_NE(smc, nullptr);
    std::uint32_t address = 0x03B10060, value = 0x00AB0000, result = 0, status = 0;
    ASSERT_TRUE(smc->send_cmd_return_value(0x1F, &address, nullptr, &status));
    ASSERT_TRUE(smc->send_cmd_return_value(0x21, &value, nullptr, &status));
    EXPECT_EQ(gpu->ReadSMNReg32(0x03B10060), 0x00AB0000u);
    gpu->WriteSMNReg32(0x03B10060, 0x00CD0000);
    ASSERT_TRUE(smc->send_cmd_return_value(0x20, nullptr, &result, &status));
    EXPECT_EQ(result, 0x00CD0000u);

    struct Limit {
        std::uint32_t message, value;
        bool (CTarsa21SMCControl::*getter)(std::uint32_t&);
    };
    for (const Limit& limit : {Limit{0x33, 180, &CTarsa21SMCControl::GetPptLimit},
                               Limit{0x34, 95, &CTarsa21SMCControl::GetTdcLimit},
                               Limit{0x35, 104, &CTarsa21SMCControl::GetTemperatureLimit}}) {
        SCOPED_TRACE(limit.message);
        std::uint32_t argument = limit.value;
        ASSERT_TRUE(smc->send_cmd_return_value(limit.message, &argument, nullptr, &status));
        EXPECT_EQ(status, 1u);
        // Past the table cache's millisecond.
        m_machine->virtualClock().advance(2000000);
        std::uint32_t read = 0;
        ASSERT_TRUE((smc->*limit.getter)(read));
        EXPECT_EQ(read, limit.value);
    }
}

} // namespace
} // namespace hvx::test
