// The SMU library's message mailbox on a bring-up GPU whose SMU firmware answers through the model's
// mailbox: the response table, returned arguments, a busy and a silent firmware.
#include "SmuSimFixture.h"
#include "kmd/src/tarsa2x/11_0_7_tarsa21_common/smu_11_0_7_mailbox.h"

namespace hvx::test {
namespace {

class SmuMailboxTest : public SmuSimTest {};

TEST_F(SmuMailboxTest, ResponsesBecomeResultsWithTextsAndEvents)
{
    struct Case {
        std::uint32_t response;
        std::uint32_t result;
        const char* assertion; // null: none
        int line;
    } cases[] = {
        {0x01, 0, nullptr, 0},
        {0xFF, 2, "SMU_RESP__RESULT_FAILED", 1031},
        {0xFE, 4, "SMU_RESP__RESULT_UNKNOWN_CMD", 1036},
        {0xFD, 2, "SMU_RESP__RESULT_CMD_REJECTED_PREREQ", 1042},
        {0xFC, 2, "SMU_RESP__RESULT_CMD_REJECTED_BUSY", 1047},
        {0x02, 2, "SMU FW has returned an unknown response", 1052},
    };
    std::uint32_t id = 0x10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        m_mailbox->reply(++id, c.response);
        m_out.str("");
        EXPECT_EQ(smu_11_0_send_msg_with_param(m_context.get(), id, 0x77), c.result);
        const std::string text = m_out.str();
        std::ostringstream sent;
        sent << "SendingMsg Msg = " << std::hex << id << ", Param = 77\n";
        EXPECT_NE(text.find(sent.str()), std::string::npos) << text;
        std::ostringstream answered;
        answered << "Message response = " << std::hex << c.response << "\n";
        EXPECT_NE(text.find(answered.str()), std::string::npos) << text;
        std::ostringstream failed;
        failed << "smu_process_fw_response failed The message is: " << std::hex << id
               << " The param is: 77 The response is: " << c.response << "\n";
        EXPECT_EQ(text.find(failed.str()) != std::string::npos, c.assertion != nullptr) << text;
        if (c.assertion) {
            std::ostringstream assertion;
            assertion << "smu_process_fw_response src/smu_common_svc " << c.line << " " << c.assertion;
            EXPECT_TRUE(logged(assertion.str())) << assertion.str();
        }
    }
    ASSERT_EQ(m_mailbox->log().size(), std::size(cases));
    EXPECT_EQ(m_mailbox->log()[0].inputs.at(0), 0x77u);
    EXPECT_EQ(SMU_FW_HUNG(m_context.get()), 0u) << "failed answers are no hang";
}

TEST_F(SmuMailboxTest, QueriesReadTheReturnedArgumentOnBothBackEnds)
{
    m_mailbox->reply(0x6, 1, {0x1234});
    m_mailbox->reply(0x7, 1, {0xBEEF});
    std::uint32_t value = 0;
    EXPECT_EQ(smu_11_0_send_msg(m_context.get(), 0x6), 0u);
    EXPECT_EQ(smu_11_0_read_arg(m_context.get(), &value), 0u);
    EXPECT_EQ(value, 0x1234u);
    EXPECT_NE(m_out.str().find("SendingMsg Msg = 6\n"), std::string::npos);
    EXPECT_EQ(smu_11_0_7_send_msg_with_param(m_context.get(), 0x7, 3), 0u);
    EXPECT_EQ(smu_11_0_7_read_arg(m_context.get(), &value), 0u);
    EXPECT_EQ(value, 0xBEEFu);
    m_mailbox->reply(0x24, 1, {1500});
    EXPECT_EQ(smu_11_0_send_and_read(m_context.get(), 0x24, 0x10000, &value), 0u);
    EXPECT_EQ(value, 1500u);
    EXPECT_EQ(m_mailbox->log().back().inputs.at(0), 0x10000u);
    EXPECT_EQ(smu_11_0_send_and_read(m_context.get(), 0x55, 0, &value), 4u) << "unknown to the firmware";
    EXPECT_EQ(value, 1500u) << "left alone on failure";
    EXPECT_TRUE(smu_if_send_message(m_context.get(), 0x7, 9));
    EXPECT_FALSE(smu_if_send_message(m_context.get(), 0x55, 9));
    EXPECT_FALSE(smu_if_send_message(nullptr, 0x7, 9));
    EXPECT_EQ(smu_11_0_read_arg(m_context.get(), nullptr), 1u);
    EXPECT_EQ(smu_11_0_send_msg(nullptr, 6), 1u);

    // Logging needs bit 12 of the log source and a level at most the configured one.
    m_out.str("");
    m_context->log_source = 0xFFFFEFFF;
    EXPECT_EQ(smu_11_0_send_msg(m_context.get(), 0x6), 0u);
    m_context->log_source = 0xFF7FFFFF;
    m_context->log_level = 3;
    EXPECT_EQ(smu_11_0_send_msg(m_context.get(), 0x6), 0u);
    EXPECT_EQ(m_out.str(), "");
}

TEST_F(SmuMailboxTest, BusyFirmwareGetsNothingSilentFirmwareIsAHang)
{
    // Busy: the previous command never finished, so nothing is sent.
    m_context->wait_timeout = 5;
    m_gpu.stickRegister(kSmuBase + SMU_MAILBOX_RESPONSE, 0);
    EXPECT_EQ(smu_11_0_send_msg(m_context.get(), 0x6), 3u);
    EXPECT_TRUE(m_mailbox->log().empty());
    EXPECT_EQ(SMU_FW_HUNG(m_context.get()), 1u);
    m_gpu.unstickRegister(kSmuBase + SMU_MAILBOX_RESPONSE);

    // Silent: the message goes out, no answer comes; the hang stays recorded and later messages answer 3
    // from their first wait without touching the mailbox.
    m_context->hang_dump[0] = 0;
    m_mailbox->neverRespond();
    EXPECT_EQ(smu_11_0_send_msg_with_param(m_context.get(), 0x9, 1), 3u);
    ASSERT_EQ(m_mailbox->log().size(), 1u);
    EXPECT_EQ(SMU_FW_HUNG(m_context.get()), 1u);
    EXPECT_TRUE(logged("smu_process_fw_response src/smu_common_svc 1021 SMU_RESP__NO_RESPONSE"));
    EXPECT_EQ(smu_11_0_send_msg(m_context.get(), 0xA), 3u);
    EXPECT_EQ(smu_11_0_7_send_msg(m_context.get(), 0xB), 3u);
    EXPECT_EQ(m_mailbox->log().size(), 1u);
}

} // namespace
} // namespace hvx::test
