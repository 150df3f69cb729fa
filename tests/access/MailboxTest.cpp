// SMU and RLC mailboxes against simulated firmware: every status code, virtual-time waits, the lock.
#include "ChipsetTestFixture.h"

#include "access/Mailbox.h"
#include "platform/sim/models/ChipsetModels.h"

#include <thread>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

constexpr std::uint64_t kBase = 0xE0000000;
// Register indices (byte address / 4) of the SMU mailbox in the aperture.
constexpr std::uint32_t kMsg = 0x100, kResp = 0x101, kArg = 0x102, kOut = 0x108;

class MailboxTest : public ChipsetTest {
protected:
    void build(bool rlc)
    {
        CHWService::ResetForTests(); // the service belongs to the machine it was built on
        MachineBuilder b;
        b.pci(0, 0, 0, 0).ids(0x1022, 0x1480);
        m_regs = &b.mmio(kBase, 0x10000, "gpu");
        if (rlc) {
            RlcMailboxSpec spec;
            spec.messageAddress = kMsg * 4;
            spec.responseAddress = kResp * 4;
            spec.inputAddresses = {0x300 * 4, 0x305 * 4};
            spec.outputAddress = kOut * 4;
            m_rlc = std::make_unique<RlcMailbox>(*m_regs, spec);
        } else {
            MailboxSpec spec;
            spec.name = "smu";
            spec.messageAddress = kMsg * 4;
            spec.responseAddress = kResp * 4;
            spec.argumentAddress = kArg * 4;
            spec.argumentCount = 2;
            spec.outputAddress = kOut * 4;
            spec.readyAfterPolls = 3;
            m_smu = &b.mailbox(*m_regs, spec);
        }
        auto m = install(b);
        m_gpu = std::make_unique<SimGpu>(kBase, &m->smn(0), 2);
    }
    CSmuC2PMesg smu() { return CSmuC2PMesg(m_gpu.get(), "test", SmuMailboxRegs{kMsg, kResp, kArg, 2, kOut, 2}); }
    CRlcC2PMesg rlc()
    {
        return CRlcC2PMesg(m_gpu.get(), RlcMailboxRegs{kMsg, kResp, {0x300, 0x305}, 2, kOut, 2}, "test");
    }
    std::uint64_t now() { return m_machine->virtualClock().now(); }

    RegisterSpace* m_regs = nullptr;
    MailboxResponder* m_smu = nullptr;
    std::unique_ptr<RlcMailbox> m_rlc;
    std::unique_ptr<SimGpu> m_gpu;
};

TEST_F(MailboxTest, SmuResponsesBecomeStatusCodes)
{
    struct Case {
        std::uint32_t response, status;
        bool result;
        const char* line;
    };
    const Case cases[] = {
        {1, 1, true, "CSmuC2PMesg_test::send_cmd_return_value() - cmd = 0x21, smc_response = 0x1"},
        {0xFF, 2, false, "CSmuC2PMesg_test::send_cmd_return_value() - SMC response not OK"},
        {0xFE, 3, false, "CSmuC2PMesg_test::send_cmd_return_value() - Unknown message!, id = 0x21"},
        {0xFD, 11, false, "SMC response Prerequisite not met (most likely a secure part)"},
        {0x7, 2, false, "CSmuC2PMesg_test::send_cmd_return_value() - cmd = 0x21, smc_response = 0x7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        build(false);
        m_smu->reply(0x21, c.response, {0xAAAA, 0xBBBB});
        auto mailbox = smu();
        const std::uint32_t in[2] = {5, 6};
        std::uint32_t out[2] = {0, 0}, status = 0;
        EXPECT_EQ(mailbox.send_cmd_return_value(0x21, 2, in, 2, out, &status), c.result);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out[0], c.result ? 0xAAAAu : 0u); // outputs only after the done code
        EXPECT_TRUE(logged(c.line));
        ASSERT_EQ(m_smu->log().size(), 1u);
        EXPECT_EQ(m_smu->log()[0].inputs, (std::vector<std::uint32_t>{5, 6}));
        // The lock was released on every path.
        EXPECT_TRUE(CHWService::GetInstance().m_pResourceManager->Lock(RESOURCE_LOCK_SMU_TEST_MSG + 2));
        CHWService::GetInstance().m_pResourceManager->Unlock(RESOURCE_LOCK_SMU_TEST_MSG + 2);
        resetAll();
        SetUp();
    }
}

TEST_F(MailboxTest, SmuWaitsOnVirtualTimeAndReportsNotReadyAndNoResponse)
{
    build(false);
    m_regs->reg(kResp * 4).onRead([](std::uint64_t, unsigned) -> std::uint64_t { return 0; });
    std::uint32_t status = 0;
    const auto before = now();
    EXPECT_FALSE(smu().send_cmd_return_value(0x5, 0, nullptr, 0, nullptr, &status));
    EXPECT_EQ(status, 5u);
    EXPECT_GE(now() - before, 200u * 1000000u);
    EXPECT_TRUE(m_smu->log().empty()); // the message was never written
    EXPECT_TRUE(logged("CSmuC2PMesg_test::wait_until_can_send_cmd() - Timed out waiting for SMC to process command."));

    build(false);
    m_smu->reply(0x5, mailbox::kNever);
    EXPECT_FALSE(smu().send_cmd_return_value(0x5, 0, nullptr, 0, nullptr, &status));
    EXPECT_EQ(status, 4u);
    EXPECT_TRUE(logged("Response wait at step 5 failed while sending command = 0x5"));
}

TEST_F(MailboxTest, RefusalsWriteAStatus)
{
    build(false);
    std::uint32_t status = 0;
    const std::uint32_t in[3] = {1, 2, 3};
    EXPECT_FALSE(smu().send_cmd_return_value(0x5, 3, in, 0, nullptr, &status)); // more than the mailbox has
    EXPECT_EQ(status, 2u);
    status = 0;
    EXPECT_FALSE(smu().send_cmd_return_value(0x5, 2, nullptr, 0, nullptr, &status)); // stale arguments refused
    EXPECT_EQ(status, 2u);
    EXPECT_TRUE(m_smu->log().empty());
    std::thread holder([] { CHWService::GetInstance().m_pResourceManager->Lock(RESOURCE_LOCK_SMU_TEST_MSG + 2); });
    holder.join();
    EXPECT_FALSE(smu().send_cmd_return_value(0x5, 0, nullptr, 0, nullptr, &status));
    EXPECT_EQ(status, 10u);
    EXPECT_TRUE(
        logged("CSmuC2PMesg_test::send_cmd_return_value() - Failed to lock resource while sending command = 0x5"));
}

TEST_F(MailboxTest, AnotherAgentsMessageFailsTheExchangeAfterTheOutputs)
{
    build(false);
    m_smu->reply(0x21, 1, {0xAAAA, 0xBBBB});
    otherAgentRewritesMessage(*m_regs, kMsg * 4, 0x99);
    std::uint32_t out[2] = {0, 0}, status = 0;
    EXPECT_FALSE(smu().send_cmd_return_value(0x21, 0, nullptr, 2, out, &status));
    EXPECT_EQ(status, 2u);
    EXPECT_EQ(out[1], 0xBBBBu);
    EXPECT_TRUE(logged("CSmuC2PMesg_test::send_cmd() - SMC_MESSAGE_1 register modified, expected = 0x21, got = 0x99"));
}

TEST_F(MailboxTest, RlcCodesReadinessAndArgumentRegisters)
{
    struct Case {
        std::uint32_t response, status;
    };
    for (auto c : {Case{0, 1}, Case{1, 3}, Case{2, 11}, Case{9, 2}}) {
        SCOPED_TRACE(c.response);
        build(true);
        m_rlc->reply(0x40, c.response, {0x1234});
        const std::uint32_t in[2] = {7, 8};
        std::uint32_t out = 0, status = 0;
        EXPECT_EQ(rlc().send_cmd_return_value(0x40, 2, in, 1, &out, &status), c.status == 1);
        EXPECT_EQ(status, c.status);
        ASSERT_EQ(m_rlc->log().size(), 1u);
        EXPECT_EQ(m_rlc->log()[0].second, (std::vector<std::uint32_t>{7, 8}));
        EXPECT_TRUE(logged("CRlcC2PMesg_test::send_cmd_return_value() - cmd = 0x40, rlc_response = 0x" +
                           std::string(1, "0123456789ab"[c.status])));
        resetAll();
        SetUp();
    }
    build(true);
    m_rlc->neverRespond();
    std::uint32_t status = 0;
    const auto before = now();
    EXPECT_FALSE(rlc().send_cmd_return_value(0x40, 0, nullptr, 0, nullptr, &status));
    EXPECT_EQ(status, 4u); // the response stays at the 0xFF the sender wrote
    EXPECT_GE(now() - before, 200u * 1000000u);
    EXPECT_TRUE(logged("Timed out waiting for RLC to process command."));
    build(true);
    m_rlc->busy(0x3);
    EXPECT_FALSE(rlc().send_cmd_return_value(0x40, 0, nullptr, 0, nullptr, &status));
    EXPECT_EQ(status, 5u);
}

} // namespace
} // namespace hvx::test
