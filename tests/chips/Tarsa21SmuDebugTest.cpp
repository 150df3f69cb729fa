// The Tarsa2x firmware test-message catalogue, its accessors and the answer texts of sent messages.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21SmuDebugControl.h"

namespace hvx::test {
namespace {

namespace mb = hvx::platform::sim::mailbox;

class Tarsa21SmuDebugTest : public DeviceModelTest {
protected:
    void SetUp() override
    {
        DeviceModelTest::SetUp();
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000);
        m_fw = addSmuFirmware(m_builder, m_gpu, 3);
        m_gpu.testMailbox->reply(0x20, 1, {0xDEAD});
        m_gpu.testMailbox->reply(0x5, 1);
        m_gpu.testMailbox->reply(0x33, 1);
        install();
        CTool& tool = enumerate();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        auto* device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        ASSERT_NE(device, nullptr);
        m_debug = dynamic_cast<CTarsa21SmuDebugControl*>(device->GetSMUDebugControl());
        ASSERT_NE(m_debug, nullptr);
        EXPECT_EQ(device->GetSMUDebugControl(), m_debug);
    }
    SimTarsa21 m_gpu;
    std::shared_ptr<hvx::platform::sim::SmuFirmwareModel> m_fw;
    CTarsa21SmuDebugControl* m_debug = nullptr;
};

TEST_F(Tarsa21SmuDebugTest, CatalogueAccessorsByRow)
{
    EXPECT_EQ(m_debug->GetMessageCount(), 46u);
    std::uint32_t id = 9;
    EXPECT_TRUE(m_debug->GetMessageId(8, &id));
    EXPECT_EQ(id, 0xBu);
    EXPECT_FALSE(m_debug->GetMessageId(46, &id));
    EXPECT_EQ(id, 0u);
    std::string text;
    EXPECT_TRUE(m_debug->GetMessageName(45, text));
    EXPECT_EQ(text, "TESTSMC_MSG_SetTemperatureLimit");
    EXPECT_TRUE(m_debug->GetMessageDescription(9, text));
    EXPECT_EQ(text, "Used to unforce a particular forced DPM. \nBits 23:16 - PPCLK ID (from smu11_driver_if.h).");
    EXPECT_FALSE(m_debug->GetMessageName(46, text));
    char small[8];
    EXPECT_TRUE(m_debug->GetMessageName(0, small, sizeof small));
    EXPECT_STREQ(small, "TESTSMC");
    EXPECT_EQ(m_debug->GetInputCount(8), 2u);
    EXPECT_EQ(m_debug->GetInputCount(46), 0u);
    std::int32_t d[6] = {};
    ASSERT_TRUE(m_debug->GetArgumentDescriptor(8, 1, d));
    EXPECT_EQ(std::vector<std::int32_t>(d, d + 6), (std::vector<std::int32_t>{2, 2, 0, 65535, 0, 0}));
    EXPECT_FALSE(m_debug->GetArgumentDescriptor(8, 2, d));
    EXPECT_FALSE(m_debug->GetArgumentDescriptor(1, 0, d)); // no inputs
    SMUDebugArgumentDesc info;
    ASSERT_TRUE(m_debug->GetArgumentInfo(0, 0, &info));
    EXPECT_EQ(info.maximum, 0xFFFFFFFFu);
    EXPECT_TRUE(info.hexadecimal);
    bool has = false;
    EXPECT_TRUE(m_debug->HasOutput(1, &has));
    EXPECT_TRUE(has);
    EXPECT_FALSE(m_debug->HasOutput(2, &has));
    EXPECT_FALSE(m_debug->HasOutput(46, &has));
    EXPECT_TRUE(m_debug->IsMessageSupported(0x80000004u - 1));
    EXPECT_FALSE(m_debug->IsMessageSupported(0x80000004u));
    EXPECT_TRUE(m_debug->IsMessageSupported(0x80000013u));
    EXPECT_FALSE(m_debug->IsMessageSupported(0x22));
}

TEST_F(Tarsa21SmuDebugTest, SendsAndFormatsTheLastAnswer)
{
    struct Case {
        std::uint32_t id, argument;
        bool output;
        bool sent;
        const char* text;
        bool textResult;
    } cases[] = {
        {0x1, 41, true, true, "42", true},
        {0x2, 0, true, true, "0x430010", true},
        {0x20, 0, true, true, "0xDEAD", true},
        {0x7, 0, false, true, "0xDEAD", false}, // sent without output: the last answer stays 0x20's
        {0x5, 7, false, true, "N\\A", false},
        {0x22, 0, true, false, "Unknown", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::uint32_t out = 0, response = 0;
        EXPECT_EQ(m_debug->SendMessage(c.id, &c.argument, 1, c.output ? &out : nullptr, &response), c.sent);
        char text[16];
        const std::uint32_t textId = c.id == 0x7 ? 0x20 : c.id;
        EXPECT_EQ(m_debug->GetOutputText(textId, text, sizeof text), c.textResult || c.id == 0x7);
        EXPECT_STREQ(text, c.text);
    }
    // An id answered by another message than the last: "Unknown", true.
    std::string text;
    EXPECT_TRUE(m_debug->GetMessageResponseText(0x8, text));
    EXPECT_EQ(text, "Unknown");
    // A refused message is not remembered.
    m_gpu.testMailbox->reply(0x2, mb::kFailed);
    std::uint32_t out = 0;
    EXPECT_FALSE(m_debug->SendMessage(0x2, nullptr, 0, &out, nullptr));
    EXPECT_EQ(m_debug->GetLastMessage(), 0x20u);
    // Duplicate ids resolve to the first row: 0x33 carries row 35's input count.
    EXPECT_TRUE(m_debug->SendMessage(0x33, &out, 1, nullptr, nullptr));
    EXPECT_EQ(m_gpu.testMailbox->log().back().id, 0x33u);
}

} // namespace
} // namespace hvx::test
