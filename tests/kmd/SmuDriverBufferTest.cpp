// The Tarsa2x loader hands the SMU its driver buffer: after loading the SMU firmware it allocates 16 KiB
// of frame-buffer memory and sends messages 16 and 17 with the buffer's address through the device's SMU
// interface.
#include "OskTestFixture.h"
#include "kmd/KMDInterface.h"
#include "kmd/MicroEngineInterface.h"
#include "kmd/loaders/Tarsa21MicrocodeLoader.h"
#include "kmd/src/tarsa1x/11_0_tarsa10_common/smu_11_0_mailbox.h"
#include "platform/sim/Models.h"

namespace hvx::test {
namespace {

using hvx::platform::sim::MailboxResponder;
using hvx::platform::sim::MailboxSpec;

class SmuDriverBufferTest : public OskLoaderTest {
protected:
    // The Tarsa21 with its firmware engine, an SMU mailbox, and the loader holding the device's SMU
    // interface (as the micro-engine interface hands it over).
    CTarsa21MicrocodeLoader* loader(bool withInterface)
    {
        MailboxSpec mailbox;
        mailbox.name = "smu";
        mailbox.messageAddress = (kOsk + SMU_MAILBOX_MESSAGE) * 4;
        mailbox.responseAddress = (kOsk + SMU_MAILBOX_RESPONSE) * 4;
        mailbox.argumentAddress = (kOsk + SMU_MAILBOX_ARGUMENT) * 4;
        BringupGpuSpec spec;
        spec.deviceId = 0x73AF;
        m_gpu = addGpu(spec);
        m_engine = sim::addOskEngine(m_gpu, spec, sim::OskEngineSpec());
        m_mailbox = &m_builder.mailbox(*m_gpu.regs, mailbox);
        m_mailbox->reply(16, 1).reply(17, 1);
        install();
        CToolLog::Instance().SetLevel(4);
        std::uint64_t handle = 0;
        m_device = createDevice(context(), &handle);
        if (!m_device)
            return nullptr;
        if (withInterface) {
            CKMDInterface* kmd = nullptr;
            if (!CBRUNDLE::GetInstance().GetDeviceInterface(handle, kmd) || !kmd->GetMicroEngineInterface())
                return nullptr;
        }
        return dynamic_cast<CTarsa21MicrocodeLoader*>(m_device->GetMicrocodeLoader());
    }

    MailboxResponder* m_mailbox = nullptr;
};

TEST_F(SmuDriverBufferTest, TheStartedSmuLearnsTheBufferAddress)
{
    CTarsa21MicrocodeLoader* l = loader(true);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->LoadFirmwareBuffer(0x100000, nullptr, 0));
    EXPECT_TRUE(m_engine->pmfwRunning);
    const auto log = m_mailbox->log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].id, 16u);
    EXPECT_EQ(log[1].id, 17u);
    const std::uint64_t address = (std::uint64_t{log[0].inputs.at(0)} << 32) | log[1].inputs.at(0);
    // A block of the allocator's pool in the frame buffer, page aligned.
    FbBlockRecord pool = block(12);
    EXPECT_EQ(address % 0x1000, 0u);
    EXPECT_GE(address, pool.mcAddress);
    EXPECT_LE(address + 0x4000, pool.mcAddress + 0x7A000);
    EXPECT_TRUE(logged("CSmuInterfaceWin SMU message sent: msgid: 17"));

    // The firmware runs now: a second load finds it running and sends nothing.
    EXPECT_TRUE(l->LoadFirmwareBuffer(0x100000, nullptr, 0));
    EXPECT_EQ(m_mailbox->log().size(), 2u);
}

TEST_F(SmuDriverBufferTest, WithoutAnSmuInterfaceTheLoadStillSucceeds)
{
    CTarsa21MicrocodeLoader* l = loader(false);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->LoadFirmwareBuffer(0x100000, nullptr, 0));
    EXPECT_TRUE(m_engine->pmfwRunning);
    EXPECT_TRUE(m_mailbox->log().empty());
}

} // namespace
} // namespace hvx::test
