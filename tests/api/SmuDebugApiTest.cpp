// The firmware-debug family on the scripted test device: the message catalogue, sending with the
// catalogue's argument count, raw mailbox messages, tables and the AVFS lists.
#include "ScriptedApiFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace hvx::test {
namespace {

constexpr std::uint32_t kMarker = 0xA5A5A5A5u;

class SmuDebugApiTest : public ScriptedApiTest {
protected:
    void SetUp() override
    {
        ScriptedApiTest::SetUp();
        ScriptedSmuDebug::Row test{0x21, "TestMessage", "Answers the argument", true, {}};
        ScriptedSmuDebug::Row five{0x40, "SetLimits", "Five limits", false, {}};
        for (std::uint32_t i = 0; i < 5; ++i)
            five.arguments.push_back({i, 10 + i, 0, 100 * (i + 1), i % 2 == 1, 8 * i});
        debug().rows = {test, five};
        start();
    }
    ScriptedSmuDebug& debug() { return *m_system.gpu.smuDebug; }
};

TEST_F(SmuDebugApiTest, CatalogueAccessAndItsIndexes)
{
    std::uint32_t value = kMarker;
    EXPECT_EQ(MQ2_SMUDEBUG_GetMessageCount(gpu(), &value), 0);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(MQ2_SMUDEBUG_GetMessageId(gpu(), 1, &value), 0);
    EXPECT_EQ(value, 0x40u);
    char text[8];
    EXPECT_EQ(MQ2_SMUDEBUG_GetMessageName(gpu(), 0, text, sizeof text), 0);
    EXPECT_STREQ(text, "TestMes");
    EXPECT_EQ(MQ2_SMUDEBUG_GetMessageDescription(gpu(), 1, text, sizeof text), 0);
    EXPECT_STREQ(text, "Five li");
    // Index = count: 3 for the name, 1 for the description; both texts empty.
    std::strcpy(text, "x");
    EXPECT_EQ(MQ2_SMUDEBUG_GetMessageName(gpu(), 2, text, sizeof text), 3);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "x");
    EXPECT_EQ(MQ2_SMUDEBUG_GetMessageDescription(gpu(), 2, text, sizeof text), 1);
    EXPECT_STREQ(text, "");
    value = kMarker;
    EXPECT_EQ(MQ2_SMUDEBUG_GetMessageId(gpu(), 2, &value), 3);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(MQ2_SMUDEBUG_GetArgumentCount(gpu(), 1, &value), 0);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(MQ2_SMUDEBUG_HasOutput(gpu(), 0, &value), 0);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(MQ2_SMUDEBUG_HasOutput(gpu(), 2, &value), 3);
    std::uint32_t k = 9, list = 9, lo = 9, hi = 9, hex = 9, shift = 9;
    EXPECT_EQ(MQ2_SMUDEBUG_GetArgumentInfo(gpu(), 1, 3, &k, &list, &lo, &hi, &hex, &shift), 0);
    EXPECT_EQ(std::vector<std::uint32_t>({k, list, lo, hi, hex, shift}),
              std::vector<std::uint32_t>({3, 13, 0, 400, 1, 24}));
    EXPECT_EQ(MQ2_SMUDEBUG_GetArgumentInfo(gpu(), 1, 5, &k, &list, &lo, &hi, &hex, &shift), 1);
    EXPECT_EQ(std::vector<std::uint32_t>({k, list, lo, hi, hex, shift}), std::vector<std::uint32_t>(6, 0));
    EXPECT_EQ(MQ2_SMUDEBUG_GetArgumentInfo(gpu(), 2, 0, &k, &list, &lo, &hi, &hex, &shift), 3);
    // Other kinds and nodes without the control.
    value = kMarker;
    EXPECT_EQ(MQ2_SMUDEBUG_GetMessageCount(m_system.coreHandles[0], &value), 3);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(MQ2_SMUDEBUG_GetMessageDescription(m_system.coreHandles[0], 0, text, sizeof text), 1);
    EXPECT_EQ(MQ2_SMUDEBUG_GetMessageCount(unknownHandle(), &value), 1);
}

TEST_F(SmuDebugApiTest, SendingTakesTheCataloguesArgumentCount)
{
    std::uint32_t length = kMarker;
    const std::uint32_t two[] = {7, 8};
    // Five arguments in the catalogue, two given: zero-filled to five.
    EXPECT_EQ(MQ2_SMUDEBUG_SendMessage(gpu(), 0x40, 2, two, 8, &length), 0);
    EXPECT_EQ(debug().script.callsOf("SendMessage").back(), "SendMessage(64,5,7,8,0,0,0)");
    EXPECT_EQ(length, 1u);
    // More words than the catalogue takes: only its count.
    const std::uint32_t six[] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(MQ2_SMUDEBUG_SendMessage(gpu(), 0x21, 6, six, 24, &length), 0);
    EXPECT_EQ(debug().script.callsOf("SendMessage").back(), "SendMessage(33,0)");
    // Null words with a count: refused before the control.
    const std::size_t sent = debug().script.callsOf("SendMessage").size();
    EXPECT_EQ(MQ2_SMUDEBUG_SendMessage(gpu(), 0x40, 2, nullptr, 8, &length), 1);
    EXPECT_EQ(debug().script.callsOf("SendMessage").size(), sent);
    EXPECT_EQ(MQ2_SMUDEBUG_SendMessage(gpu(), 0x40, 0, nullptr, 0, &length), 0);
    char text[64];
    EXPECT_EQ(MQ2_SMUDEBUG_GetMessageResponseText(gpu(), 0x40, text, sizeof text), 0);
    EXPECT_STREQ(text, "response of 64");
    debug().script.answer("GetMessageResponseText", {0});
    EXPECT_EQ(MQ2_SMUDEBUG_GetMessageResponseText(gpu(), 0x40, text, sizeof text), 1);
    EXPECT_STREQ(text, "");
    debug().script.raises["SendMessage"] = Raise::Runtime;
    EXPECT_EQ(MQ2_SMUDEBUG_SendMessage(gpu(), 0x40, 2, two, 8, &length), 1);
    EXPECT_TRUE(logged("MQ2_SMUDEBUG_SendMessage() - unexpected error : scripted failure\n"));
}

TEST_F(SmuDebugApiTest, MailboxKindsTablesAndAvfsLists)
{
    auto& smc = *m_system.die.smc;
    smc.missing = {1};
    const std::uint32_t words[] = {5, 6};
    for (std::uint32_t kind = 0; kind <= 5; ++kind) {
        SCOPED_TRACE(kind);
        std::uint32_t results[2] = {kMarker, kMarker};
        const std::int32_t expected = kind == 1 || kind == 5 ? 1 : 0;
        EXPECT_EQ(MQ2_SMC_SendMessage(die(), kind, 0x30, 2, words, 2, results), expected);
        EXPECT_EQ(results[0], expected == 0 ? 0x31u : 0u);
        if (kind <= 4) {
            EXPECT_EQ(smc.script.callsOf("Mailbox").back(), "Mailbox(" + std::to_string(kind) + ",48,2,5,6)");
        }
    }
    std::uint32_t result = 0;
    const std::size_t sent = smc.script.calls.size();
    EXPECT_EQ(MQ2_SMC_SendMessage(die(), 2, 0x30, 2, nullptr, 1, &result), 1);
    EXPECT_EQ(smc.script.calls.size(), sent);
    // The scripted graphics device and the package have no mailbox control.
    EXPECT_EQ(MQ2_SMC_SendMessage(gpu(), 2, 0x30, 0, nullptr, 1, &result), 3);
    EXPECT_EQ(MQ2_SMC_SendMessage(m_system.packageHandle, 2, 0x30, 0, nullptr, 1, &result), 3);
    // Tables: graphics devices only.
    EXPECT_EQ(MQ2_SMC_TableSend(m_system.packageHandle, "table.bin", 3), 3);
    EXPECT_EQ(MQ2_SMC_TableSend(die(), "table.bin", 3), 3);
    EXPECT_EQ(MQ2_SMC_TableSend(gpu(), "table.bin", 3), 3); // no mailbox control
    EXPECT_EQ(MQ2_SMC_TableSend(unknownHandle(), "table.bin", 3), 1);
    // AVFS lists 0..2 need the graphics mailbox control; list 3 is the fuse list.
    m_system.gpu.efuse->entries = {{"AVFS_FUSE", 12}};
    std::uint32_t count = kMarker;
    for (std::uint32_t list = 0; list <= 2; ++list) {
        EXPECT_EQ(MQ2_AVFS_GetItemCount(gpu(), list, &count), 3);
        EXPECT_EQ(count, 0u);
    }
    EXPECT_EQ(MQ2_AVFS_GetItemCount(gpu(), 3, &count), 0);
    EXPECT_EQ(count, 1u);
    char text[16];
    std::uint32_t value = 0, flag = 0;
    EXPECT_EQ(MQ2_AVFS_GetItemInfo(gpu(), 3, 0, text, sizeof text, &value, &flag), 0);
    EXPECT_STREQ(text, "AVFS_FUSE");
    EXPECT_EQ(value, 12u);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(MQ2_AVFS_GetItemInfo(gpu(), 3, 1, text, sizeof text, &value, &flag), 1);
    EXPECT_EQ(MQ2_AVFS_GetItemInfo(gpu(), 0, 0, text, sizeof text, &value, &flag), 3);
    EXPECT_EQ(MQ2_AVFS_GetItemCount(die(), 0, &count), 3);
}

// The demo Tarsa21's own mailbox control: no AVFS items, no BIOS mailbox, no table in the base.
TEST_F(ApiTest, FirmwareDebugOnTheDemoTarsa21)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    MQ2_CONFIG_SetFlags(MQ2_CONFIG_DV_DRIVER_DISABLED);
    ASSERT_EQ(MQ2_Initialize(), 0);
    std::uint32_t gpu = 0;
    ASSERT_EQ(MQ2_DEVICE_GetHandle(MQJ_DEVICE_TYPE_GRAPHICS, 0, &gpu), 0);
    std::uint32_t count = kMarker;
    EXPECT_EQ(MQ2_AVFS_GetItemCount(gpu, 0, &count), 1);
    EXPECT_EQ(count, 0u);
    std::uint32_t result = 0;
    EXPECT_EQ(MQ2_SMC_SendMessage(gpu, 1, 0x1, 0, nullptr, 1, &result), 1);
    EXPECT_EQ(MQ2_SMC_SendMessage(gpu, 5, 0x1, 0, nullptr, 1, &result), 1);
    EXPECT_EQ(MQ2_SMC_TableSend(gpu, "no-table.bin", 0), 1);
    EXPECT_EQ(MQ2_SMC_TableSend(gpu, nullptr, 0), 1);
    EXPECT_EQ(MQ2_SMUDEBUG_GetMessageCount(gpu, &count), 0);
    EXPECT_GT(count, 0u);
    MQ2_DeInitialize();
}

} // namespace
} // namespace hvx::test
