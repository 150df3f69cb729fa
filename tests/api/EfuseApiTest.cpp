// The fuse family on the scripted test device: count and entry texts, dumps (also from two threads at
// once), commands, and the kinds and controls it refuses.
#include "ScriptedApiFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace hvx::test {
namespace {

constexpr std::uint32_t kMarker = 0xA5A5A5A5u;

class EfuseApiTest : public ScriptedApiTest {
protected:
    void SetUp() override
    {
        ScriptedApiTest::SetUp();
        efuse().entries = {{"FUSE_SPEED_GRADE", 3}, {"FUSE_LEAKAGE_ID", 0x41}};
        start();
    }
    ScriptedEfuse& efuse() { return *m_system.gpu.efuse; }
};

TEST_F(EfuseApiTest, CountEntriesAndCommands)
{
    std::uint32_t count = kMarker;
    EXPECT_EQ(MQ2_EFUSE_GetFuseCount(gpu(), &count), 0);
    EXPECT_EQ(count, 2u);
    char text[8];
    std::uint32_t word = kMarker, flag = kMarker;
    EXPECT_EQ(MQ2_EFUSE_GetFuseInfo(gpu(), 1, text, sizeof text, &word, &flag), 0);
    EXPECT_STREQ(text, "FUSE_LE"); // cut at the length given
    EXPECT_EQ(word, 0x41u);
    EXPECT_EQ(flag, 1u);
    // Index = count: refused, with the text emptied, the word 0 and the flag 1.
    std::strcpy(text, "x");
    word = flag = kMarker;
    EXPECT_EQ(MQ2_EFUSE_GetFuseInfo(gpu(), 2, text, sizeof text, &word, &flag), 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(MQ2_EFUSE_GetFuseInfo(gpu(), 0, text, 0, &word, &flag), 1);
    EXPECT_EQ(MQ2_EFUSE_SendFuseCommand(gpu(), 0x10, 0x20), 0);
    EXPECT_EQ(efuse().script.callsOf("SendFuseCommand").back(), "SendFuseCommand(16,32)");
    efuse().script.answer("SendFuseCommand", {0});
    EXPECT_EQ(MQ2_EFUSE_SendFuseCommand(gpu(), 1, 2), 1);

    // Kinds and controls: a die 3, no device 1, no fuse control 1 (the cells prepared as without a control).
    EXPECT_EQ(MQ2_EFUSE_GetFuseCount(die(), &count), 3);
    EXPECT_EQ(MQ2_EFUSE_GetFuseCount(unknownHandle(), &count), 1);
    EXPECT_EQ(count, 0u);
    const char* dump = nullptr;
    std::uint32_t length = kMarker;
    EXPECT_EQ(MQ2_EFUSE_ReadFuseByIndex(die(), 0, 1, 0, 0, 7, &dump, &length), 3);
    EXPECT_EQ(length, 0u);
    m_system.gpu.efuse.reset();
    std::strcpy(text, "x");
    word = flag = kMarker;
    EXPECT_EQ(MQ2_EFUSE_GetFuseInfo(gpu(), 0, text, sizeof text, &word, &flag), 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(MQ2_EFUSE_SendFuseCommand(gpu(), 1, 2), 1);
}

TEST_F(EfuseApiTest, DumpsReplaceTheCallersTextAndAreRefusedEmpty)
{
    const char* first = nullptr;
    const char* second = nullptr;
    std::uint32_t length = 0;
    ASSERT_EQ(MQ2_EFUSE_ReadFuseByIndex(gpu(), 2, 1, 0, 10, 11, &first, &length), 0);
    EXPECT_EQ(std::string(first, length), ScriptedEfuse::dumpOf(2, 1, 0, 10, 11));
    EXPECT_EQ(efuse().script.callsOf("ReadDieFuseByIndex").back(), "ReadDieFuseByIndex(2,1,0,10,11)");
    ASSERT_EQ(MQ2_EFUSE_ReadFuseByIndex(gpu(), 0, 3, 1, 0, 0, &second, &length), 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(std::string(first), ScriptedEfuse::dumpOf(0, 3, 1, 0, 0));
    // An empty dump (last bit below the first) and a refusal: 1, length 0.
    EXPECT_EQ(MQ2_EFUSE_ReadFuseByIndex(gpu(), 0, 3, 1, 5, 4, &second, &length), 1);
    EXPECT_EQ(length, 0u);
    efuse().script.answer("ReadDieFuseByIndex", {0});
    EXPECT_EQ(MQ2_EFUSE_ReadFuseByIndex(gpu(), 0, 3, 1, 0, 0, &second, &length), 1);
    EXPECT_EQ(MQ2_EFUSE_ReadFuseByIndex(gpu(), 0, 3, 1, 0, 0, nullptr, &length), 1);
}

TEST_F(EfuseApiTest, TwoThreadsNeverSeeAMixedDump)
{
    std::atomic<int> mixed{0};
    std::vector<hvx::platform::Thread> threads;
    for (std::uint32_t t = 0; t < 2; ++t)
        threads.push_back(hvx::platform::Platform::current().threads().start([this, t, &mixed] {
            for (std::uint32_t i = 0; i < 200; ++i) {
                const char* text = nullptr;
                std::uint32_t length = 0;
                const std::uint32_t last = t * 20 + i % 7;
                if (MQ2_EFUSE_ReadFuseByIndex(gpu(), static_cast<std::uint8_t>(t), t, i, 0, last, &text, &length) != 0 ||
                    std::string(text, length) != ScriptedEfuse::dumpOf(t, t, i, 0, last))
                    ++mixed;
            }
        }));
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mixed.load(), 0);
}

TEST_F(EfuseApiTest, ExceptionsGiveOneAndTheirLine)
{
    efuse().script.text = "fuse bank busy";
    efuse().script.raises["GetFuseCount"] = Raise::Runtime;
    std::uint32_t count = 0;
    EXPECT_EQ(MQ2_EFUSE_GetFuseCount(gpu(), &count), 1);
    EXPECT_EQ(countLogged("MQ2_EFUSE_GetFuseCount() - unexpected error : fuse bank busy\n"), 1u);
    efuse().script.raises["ReadDieFuseByIndex"] = Raise::Other;
    const char* text = nullptr;
    EXPECT_EQ(MQ2_EFUSE_ReadFuseByIndex(gpu(), 0, 0, 0, 0, 1, &text, &count), 1);
    EXPECT_EQ(countLogged("MQ2_EFUSE_ReadFuseByIndex() - unexpected error\n"), 1u);
    // The dump lock is free again.
    efuse().script.raises.clear();
    EXPECT_EQ(MQ2_EFUSE_ReadFuseByIndex(gpu(), 0, 0, 0, 0, 1, &text, &count), 0);
}

} // namespace
} // namespace hvx::test
