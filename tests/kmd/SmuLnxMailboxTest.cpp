// The Lin-path SMU11 mailbox on a bring-up GPU: chip message numbers through the chip's map, replies,
// a busy mailbox left alone, a silent firmware timing out, and the firmware status flag.
#include "KmdTestFixture.h"
#include "kmd/CgsServices.h"
#include "kmd/KMDInterface.h"
#include "kmd/src/lnx/smu11_mailbox.h"
#include "platform/sim/Models.h"

#include <cstring>
#include <sstream>

namespace hvx::test {
namespace {

using hvx::platform::sim::MailboxResponder;
using hvx::platform::sim::MailboxSpec;

// A chip map of three messages: generic 2 -> 0x3, 5 -> 0x6, 7 -> 0x10008 (only the low 16 bits are sent).
int mapMessage(smu_ctx*, std::uint32_t generic)
{
    switch (generic) {
    case 2:
        return 0x3;
    case 5:
        return 0x6;
    case 7:
        return 0x10008;
    default:
        return SMU_LNX_EINVAL;
    }
}

class SmuLnxMailboxTest : public KmdTest {
protected:
    void SetUp() override
    {
        KmdTest::SetUp();
        ResetCgsStateForTests();
        BringupGpuSpec spec;
        spec.deviceId = 0x73C2;
        m_gpu = addGpu(spec);
        MailboxSpec mailbox;
        mailbox.name = "smu";
        mailbox.messageAddress = (kSmuBase + SMU11_REG_MESSAGE) * 4;
        mailbox.responseAddress = (kSmuBase + SMU11_REG_RESPONSE) * 4;
        mailbox.argumentAddress = (kSmuBase + SMU11_REG_ARGUMENT) * 4;
        mailbox.readyAfterPolls = 3;
        m_mailbox = &m_builder.mailbox(*m_gpu.regs, mailbox);
        install();
        std::uint64_t handle = 0;
        ASSERT_NE(createDevice(context(), &handle), nullptr);
        CKMDInterface* kmd = nullptr;
        ASSERT_TRUE(CBRUNDLE::GetInstance().GetDeviceInterface(handle, kmd));
        const HwIpRecord* smu = FindHwIpRecord(kmd->GetHwIpTable(), 4);
        ASSERT_NE(smu, nullptr);
        std::memcpy(m_context.ip_record, smu->words, sizeof m_context.ip_record);
        m_context.cgs = reinterpret_cast<const cgs_services*>(kmd->GetCgsTable());
        m_chip.map_message = &mapMessage;
        m_context.chip_ops = &m_chip;
        m_device.poll_limit = SMU_LNX_POLL_LIMIT;
        m_device.context = &m_context;
        m_context.device = &m_device;
        kmd::SetStdOutForTests(&m_out);
    }
    void TearDown() override
    {
        kmd::SetStdOutForTests(nullptr);
        ResetCgsStateForTests();
        KmdTest::TearDown();
    }

    static constexpr std::uint32_t kSmuBase = 0x16000;
    BringupGpu m_gpu;
    MailboxResponder* m_mailbox = nullptr;
    smu_chip_ops m_chip{};
    smu_dev m_device{};
    smu_ctx m_context{};
    std::ostringstream m_out;
};

TEST_F(SmuLnxMailboxTest, MessagesGoOutAsChipNumbersAndRepliesAreRead)
{
    m_mailbox->reply(0x3, 1, {0x2A});
    m_mailbox->reply(0x6, 0xFF);
    m_mailbox->reply(0x8, 1);
    std::uint32_t value = 0;
    EXPECT_EQ(smu11_send_message(&m_context, 2), 0);
    EXPECT_EQ(smu11_read_argument(&m_context, &value), 0);
    EXPECT_EQ(value, 0x2Au);
    EXPECT_EQ(smu11_send_message_with_arg(&m_context, 5, 0x10206), SMU_LNX_EIO);
    EXPECT_EQ(m_out.str(), "ERR:Failed to send message 0x6, response 0xfffffffb param 0x10206\n");
    // The failure stays in the response register: a send with an argument leaves it alone, one without
    // goes ahead (the mailbox is idle) and clears it.
    m_out.str("");
    EXPECT_EQ(smu11_send_message_with_arg(&m_context, 7, 1), SMU_LNX_EIO);
    EXPECT_EQ(m_out.str(), "ERR:Failed to send message 0x10008, response 0xfffffffb, param 0x1\n");
    EXPECT_EQ(m_mailbox->log().size(), 2u);
    EXPECT_EQ(smu11_send_message(&m_context, 2), 0);
    EXPECT_EQ(smu11_send_message_with_arg(&m_context, 7, 1), 0);
    ASSERT_EQ(m_mailbox->log().size(), 4u);
    EXPECT_EQ(m_mailbox->log()[0].id, 0x3u);
    EXPECT_EQ(m_mailbox->log()[1].id, 0x6u);
    EXPECT_EQ(m_mailbox->log()[1].inputs.at(0), 0x10206u);
    EXPECT_EQ(m_mailbox->log()[3].id, 0x8u) << "16 bits of the chip number";

    // A message the chip does not know, or a chip without a map, touches no register.
    EXPECT_EQ(smu11_send_message(&m_context, 9), SMU_LNX_EINVAL);
    m_chip.map_message = nullptr;
    EXPECT_EQ(smu11_send_message_with_arg(&m_context, 2, 0), SMU_LNX_EINVAL);
    EXPECT_EQ(m_mailbox->log().size(), 4u);
}

TEST_F(SmuLnxMailboxTest, BusyMailboxIsLeftAloneAndSilenceTimesOut)
{
    m_device.poll_limit = 40;
    m_gpu.stickRegister(kSmuBase + SMU11_REG_RESPONSE, 0);
    EXPECT_EQ(smu11_send_message_with_arg(&m_context, 5, 7), SMU_LNX_ETIME);
    EXPECT_EQ(m_out.str(), "ERR:Failed to send message 0x6, response 0xffffffc2, param 0x7\n");
    EXPECT_EQ(smu11_send_message(&m_context, 5), SMU_LNX_ETIME);
    EXPECT_TRUE(m_mailbox->log().empty()) << "nothing written into a busy mailbox";
    EXPECT_EQ(m_gpu.reg(kSmuBase + SMU11_REG_ARGUMENT), 0u);
    m_gpu.unstickRegister(kSmuBase + SMU11_REG_RESPONSE);

    m_out.str("");
    m_mailbox->neverRespond();
    EXPECT_EQ(smu11_send_message(&m_context, 2), SMU_LNX_ETIME);
    EXPECT_EQ(m_out.str(), "ERR:Failed to send message 0x3, response 0xffffffc2\n");
    EXPECT_EQ(m_mailbox->log().size(), 1u);

    m_device.poll_limit = 0;
    EXPECT_EQ(smu_poll_response(&m_context), SMU_LNX_ETIME);
}

TEST_F(SmuLnxMailboxTest, FirmwareRunsWhenItsFlagIsSet)
{
    EXPECT_EQ(smu11_check_firmware_status(&m_context), SMU_LNX_EIO);
    m_gpu.smn[0]->poke(SMU11_FIRMWARE_FLAGS, 0x1);
    EXPECT_EQ(smu11_check_firmware_status(&m_context), 0);
}

} // namespace
} // namespace hvx::test
