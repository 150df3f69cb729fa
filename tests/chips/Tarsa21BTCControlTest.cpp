// The Tarsa2x BTC control over the simulated firmware: layouts per chip, the message sequences of starting,
// resetting and reading the PSM table, values read from the tools-area copy, and the refusals.
#include "Tarsa21SimMachine.h"

#include <cstring>

#include "chips/tarsa2x/Tarsa21BTCControl.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"

namespace hvx::test {
namespace {

class Tarsa21BTCTest : public DeviceModelTest {
protected:
    CTarsa21GraphicsDevice* start(std::uint16_t id = kTarsa21Id, bool secured = false)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000, id);
        m_fw = addSmuFirmware(m_builder, m_gpu, 3);
        if (secured)
            m_gpu.smn->reg(0x038101C0).value(0x80000);
        install();
        return dynamic_cast<CTarsa21GraphicsDevice*>(enumerate().GetGraphicsDevice(0));
    }
    CTarsa21BTCControl* btc(CTarsa21GraphicsDevice* device)
    {
        auto* control = dynamic_cast<CTarsa21BTCControl*>(device->GetBTCControl());
        if (control != nullptr) {
            control->ResetData();
            control->ParseConfiguration();
        }
        return control;
    }
    // The test-mailbox messages since the last call.
    std::vector<std::uint32_t> messages()
    {
        std::vector<std::uint32_t> ids;
        for (const auto& m : m_gpu.testMailbox->log())
            if (m.id != 0x2 && m.id != 0x36 && m.id != 0x37)
                ids.push_back(m.id);
        m_gpu.testMailbox->clearLog();
        return ids;
    }
    std::uint64_t now() { return hvx::platform::Platform::current().clock().monotonicNanoseconds() / 1000; }

    SimTarsa21 m_gpu;
    std::shared_ptr<hvx::platform::sim::SmuFirmwareModel> m_fw;
};

TEST_F(Tarsa21BTCTest, LayoutPerChip)
{
    struct Case {
        std::uint16_t id;
        const char* name;
        std::int32_t psms;
    } cases[] = {{kTarsa21Id, "Tarsa21", 67}, {kTarsa22Id, "Tarsa22", 47}, {kTarsa23Id, "Tarsa23", 33},
                 {kTarsa24Id, "Tarsa24", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        CTarsa21GraphicsDevice* device = start(c.id);
        CTarsa21BTCControl* control = btc(device);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetVariableCount(), 4 * c.psms);
        EXPECT_EQ(control->GetTotalDataSize(), 12 * c.psms);
        char name[8] = {};
        control->GetASICName(name);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(control->GetNumberOfCUs(), 1);
        EXPECT_TRUE(control->QueryManualPSMsControl());
        EXPECT_TRUE(control->BTCDataIsSupported());
    }
    restart();
    CTarsa21GraphicsDevice* secured = start(kTarsa21Id, true);
    EXPECT_FALSE(btc(secured)->BTCDataIsSupported());
    EXPECT_TRUE(logged("CTarsa21BTCControl::BTCDataIsSupported() : BTC data not supported - device is secured or its "
                       "security is unknown."));
}

TEST_F(Tarsa21BTCTest, MessageSequencesAndValues)
{
    CTarsa21GraphicsDevice* device = start();
    CTarsa21BTCControl* control = btc(device);
    ASSERT_NE(control, nullptr);
    // The firmware's PSM table: average SOC count 0 = 812, average GFX voltage 0 = 0.8125 V.
    std::vector<std::uint8_t>& table = m_fw->table(2);
    table.assign(804, 0);
    const std::uint16_t count = 812;
    const float volts = 0.8125f;
    std::memcpy(table.data(), &count, 2);
    std::memcpy(table.data() + 360, &volts, 4);
    messages();
    // Initialisation as the flat interface drives it: reset, then read without a restart.
    std::uint64_t t0 = now();
    ASSERT_TRUE(control->ResetAllPSMs());
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{0x1D, 0x1E}));
    EXPECT_GE(now() - t0, 4000u);
    ASSERT_TRUE(control->ReadAllPSMs());
    // The address pair, then the SMC control's own conversion into the tools area, then the copy.
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{0x7, 0x8, 0x7, 0x8, 0x9}));
    EXPECT_TRUE(control->IsStarted());
    EXPECT_TRUE(control->IsDataValid());
    EXPECT_NE(control->GetDataOffset(), ~std::uint64_t{0});
    std::uint16_t soc = 0;
    ASSERT_TRUE(control->GetVariableValue(0, &soc));
    EXPECT_EQ(soc, 812u);
    EXPECT_TRUE(messages().empty()); // a valid copy: no firmware traffic
    // A snapshot request: the next value copies the table again and starts a new cycle.
    control->InvalidateData();
    const std::int32_t gfxVoltage = control->GetVariableIndex("avgPsmVoltage") + 23;
    float v = 0;
    ASSERT_TRUE(control->GetVariableValue(gfxVoltage, &v));
    EXPECT_FLOAT_EQ(v, 0.8125f);
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{0x9, 0x1E}));
    char text[32] = {};
    ASSERT_TRUE(control->GetVariableValueString(0, text, sizeof text));
    EXPECT_STREQ(text, "812");
    // Bad indexes and buffers.
    EXPECT_FALSE(control->GetVariableValue(control->GetVariableCount(), &soc));
    EXPECT_TRUE(logged("CTarsa21BTCControl::GetVariableValue() : Variable index 268 is out of range (0 - 268) or list "
                       "is empty."));
    EXPECT_FALSE(control->GetVariableValue(0, nullptr));
}

TEST_F(Tarsa21BTCTest, FreshControlStartsWithARestartAndAFailedCopyLeavesNoData)
{
    CTarsa21GraphicsDevice* device = start();
    CTarsa21BTCControl* control = btc(device);
    m_fw->table(2).assign(804, 0);
    messages();
    std::uint64_t t0 = now();
    std::uint16_t value = 7;
    ASSERT_TRUE(control->GetVariableValue(0, &value));
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{0x7, 0x8, 0x7, 0x8, 0x1D, 0x1E, 0x9, 0x1E}));
    EXPECT_GE(now() - t0, 10000u);
    // The firmware refuses the copy: false, a line, and the data stays invalid.
    control->InvalidateData();
    m_gpu.testMailbox->reply(0x9, 0xFF);
    EXPECT_FALSE(control->GetVariableValue(0, &value));
    EXPECT_FALSE(control->IsDataValid());
    EXPECT_TRUE(logged("CTarsa21BTCControl::GetVariableValue() : Data read by ReadAllBTCData() failed."));
    // Without a parsed layout there is nothing to start.
    control->ResetData();
    EXPECT_FALSE(control->StartDataInterface(false));
    EXPECT_TRUE(logged("CTarsa21BTCControl::StartDataInterface() - total_size=0 "));
}

TEST_F(DeviceModelTest, DemoMachineBtcValue)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    CTool& tool = enumerate();
    ASSERT_EQ(tool.GetGraphicsDeviceCount(), 2u);
    CBTCControl* control = tool.GetGraphicsDevice(0)->GetBTCControl();
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->ResetData());
    ASSERT_TRUE(control->ParseConfiguration());
    ASSERT_TRUE(control->ResetAllPSMs());
    ASSERT_TRUE(control->ReadAllPSMs());
    std::uint16_t count = 0;
    ASSERT_TRUE(control->GetVariableValue(0, &count));
    EXPECT_EQ(count, 812u);
    char text[32] = {};
    ASSERT_TRUE(control->GetVariableValueString(control->GetVariableIndex("avgPsmVoltage"), text, sizeof text));
    EXPECT_STREQ(text, "0.81250");
}

} // namespace
} // namespace hvx::test
