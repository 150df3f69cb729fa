// The Win path end to end on a Tarsa21: the device interface brings the graphics core up through the GC
// library, the SMU interface starts the hardware manager (graphics core, every microcode through the
// Tarsa2x loader, DPM) and switches the Gavrel modes; clock gating follows the PRYS settings.
#include "OskTestFixture.h"
#include "access/SettingsRegistry.h"
#include "kmd/CgsServices.h"
#include "kmd/KMDInterface.h"
#include "kmd/SmuInterface.h"
#include "kmd/src/devcap.h"
#include "kmd/src/tarsa1x/11_0_tarsa10_common/smu_11_0_mailbox.h"
#include "platform/sim/Models.h"
#include "platform/sim/models/RlcModel.h"

namespace hvx::test {
namespace {

using hvx::platform::sim::MailboxResponder;
using hvx::platform::sim::MailboxSpec;

constexpr std::uint32_t kSeg0 = 0x1260;
constexpr std::uint32_t kSeg1 = 0xA000;

// The golden list of the test board's graphics core: {offset, segment, mask, value}.
const std::uint32_t kGolden[] = {0x100, 1, 0xFFFFFFFF, 0x00C0FFEE, 0x104, 0, 0x0000FF00, 0x00005A00,
                                 0, 0xFFFFFFFF, 0, 0};
const devcap_key_pair kKeys[] = {{11, 0, kGolden}, {0, 0, nullptr}};
const devcap_record kRecord = {nullptr, nullptr, kKeys};
const DeviceInfo kEntry = {0x8F, 0x3C, 0x73AF, DEVCAP_WILDCARD, DEVCAP_WILDCARD, {}, nullptr, &kRecord, nullptr};

const DeviceInfo* lookup(std::uint16_t deviceId, std::uint8_t, std::uint8_t)
{
    return deviceId == 0x73AF ? &kEntry : nullptr;
}

class WinPathTest : public OskLoaderTest {
protected:
    void SetUp() override
    {
        OskLoaderTest::SetUp();
        CRegistryInFile::ResetForTests();
        ResetCgsStateForTests();
        SetDeviceCapabilityLookup(&lookup);
        // The family's IP table with its graphics core (10.3.0) beside the security processor and SMU.
        HwIpRow row = {{1, PackIp(255, 11, 0, 7), {0x16000}},
                       {1, PackIp(1, 11, 0, 7), {0x16000}},
                       {1, PackIp(11, 10, 3, 0), {kSeg0, kSeg1}}};
        HwIpTable::InstallTableForTests({{3, row}});
        BringupGpuSpec spec;
        spec.deviceId = 0x73AF;
        m_gpu = addGpu(spec);
        m_engine = sim::addOskEngine(m_gpu, spec, sim::OskEngineSpec());
        sim::RlcModelSpec rlc;
        rlc.running = false; // the autoload starts it
        m_rlc = sim::addRlcModel(*m_gpu.regs, rlc);
        MailboxSpec mailbox;
        mailbox.name = "smu";
        mailbox.messageAddress = (kOsk + SMU_MAILBOX_MESSAGE) * 4;
        mailbox.responseAddress = (kOsk + SMU_MAILBOX_RESPONSE) * 4;
        mailbox.argumentAddress = (kOsk + SMU_MAILBOX_ARGUMENT) * 4;
        m_mailbox = &m_builder.mailbox(*m_gpu.regs, mailbox);
        for (std::uint32_t id : {0x04u, 0x05u, 0x06u, 0x07u, 0x0Cu, 0x0Du, 0x10u, 0x11u})
            m_mailbox->reply(id, 1);
        m_mailbox->reply(0x03, 1, {65}); // the interface version of the 11.0.7 firmware
        for (std::uint32_t id : {0x0Eu, 0x0Fu, 0x13u}) // the pptable handed to the firmware
            m_mailbox->reply(id, 1);
        FakeBranox::install(); // the SMU start reads the boot clocks through video BIOS command table 8
        install();
        CToolLog::Instance().SetLevel(4);
        std::uint64_t handle = 0;
        m_device = createDevice(context(), &handle);
        ASSERT_NE(m_device, nullptr);
        CKMDInterface* kmd = nullptr;
        ASSERT_TRUE(CBRUNDLE::GetInstance().GetDeviceInterface(handle, kmd));
        m_kmd = dynamic_cast<CKMDInterfaceWin*>(kmd);
        ASSERT_NE(m_kmd, nullptr);
    }
    void TearDown() override
    {
        CRegistryInFile::ResetForTests();
        ResetCgsStateForTests();
        SetDeviceCapabilityLookup(nullptr);
        OskLoaderTest::TearDown();
    }
    std::uint32_t item(std::uint32_t id)
    {
        std::uint32_t value = 0xFFFF;
        EXPECT_TRUE(m_device->GetDevState()->GetItem(id, value));
        return value;
    }
    std::vector<std::uint32_t> sentIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& m : m_mailbox->log())
            ids.push_back(m.id);
        return ids;
    }

    std::shared_ptr<sim::RlcModel> m_rlc;
    MailboxResponder* m_mailbox = nullptr;
    CKMDInterfaceWin* m_kmd = nullptr;
};

TEST_F(WinPathTest, GavrelModesBringTheHardwareManagerUpAndDown)
{
    auto* smu = dynamic_cast<CSmuInterfaceWin*>(m_kmd->GetSmuInterface());
    ASSERT_NE(smu, nullptr);
    ASSERT_NE(m_kmd->GetMicroEngineInterface(), nullptr);
    const std::uint64_t before = now();

    ASSERT_TRUE(smu->SetGavrelMode(1));
    // The graphics core: golden settings, the clear-state buffer handed to the RLC.
    EXPECT_NE(m_stdout.str().find(" Initialized GC successfully\n"), std::string::npos);
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x100), 0x00C0FFEEu);
    EXPECT_EQ(m_gpu.reg(kSeg0 + 0x104) & 0xFF00u, 0x5A00u);
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4CA4), 3808u / 4);
    EXPECT_NE(m_gpu.reg(kSeg1 + 0x4CA2), 0u);
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4C80) & 1u, 1u);
    EXPECT_EQ(item(0), 1u);
    // Every microcode through the loader, the SMU told its driver buffer, DPM on after 1000 us.
    EXPECT_TRUE(m_engine->pmfwRunning);
    // The SMU start checks the firmware's interface version and hands it the pptable (table 0).
    EXPECT_EQ(sentIds(),
              (std::vector<std::uint32_t>{0x10, 0x11, 0x03, 0x0E, 0x0F, 0x13, 0x04, 0x05, 0x06, 0x0C, 0x0D}));
    EXPECT_GE(m_mailbox->log()[6].time - m_mailbox->log()[5].time, 1000000u);
    EXPECT_GT(m_mailbox->log()[0].time, before);
    EXPECT_EQ(item(5), 1u);
    EXPECT_EQ(item(1), 1u);
    EXPECT_EQ(item(2), 1u) << "microcode loaded";
    EXPECT_EQ(m_gpu.reg(0x21B6) & 0x15000000u, 0u) << "engines unhalted";

    // Back to boot: DPM off, the hardware manager down; a second request finds boot already.
    m_mailbox->clearLog();
    ASSERT_TRUE(smu->SetGavrelMode(0));
    EXPECT_EQ(sentIds(), (std::vector<std::uint32_t>{0x07}));
    EXPECT_EQ(item(1), 0u);
    EXPECT_EQ(item(5), 0u);
    EXPECT_TRUE(smu->SetGavrelMode(0));
    EXPECT_EQ(m_mailbox->log().size(), 1u);

    // Performance again: the graphics core stays initialised, the microcode stays loaded.
    m_mailbox->clearLog();
    const auto ring = m_engine->ring.size();
    ASSERT_TRUE(smu->SetGavrelMode(1));
    EXPECT_EQ(m_engine->ring.size(), ring);
    EXPECT_EQ(sentIds(), (std::vector<std::uint32_t>{0x03, 0x0E, 0x0F, 0x13, 0x04, 0x05, 0x06, 0x0C, 0x0D}));
}

TEST_F(WinPathTest, ClockGatingFollowsThePrysSettingsInSafeMode)
{
    CRegistryInFile& prys = CRegistryInFile::Instance(CRegistryInFile::REG_TYPE_PRYS);
    prys.SetDword("ClockGatingGfxCgcg", 1);
    prys.SetDword("ClockGatingGfxCgls", 1);
    // The RLC does not run before the autoload: no safe mode, no gating.
    EXPECT_FALSE(m_kmd->ControlGcClockGating(true));
    EXPECT_TRUE(logged("CKMDInterfaceWin ControlGcClockGating: clock gating flags: 0xc clock gating op: 1"));
    EXPECT_TRUE(logged("gc_enable_clock_gating return 0"));
    EXPECT_TRUE(m_rlc->commands.empty());

    m_gpu.setReg(kSeg1 + 0x4C00, 1);
    EXPECT_TRUE(m_kmd->ControlGcClockGating(true));
    EXPECT_EQ(m_rlc->commands, (std::vector<std::uint32_t>{3, 1})) << "the 10.3 safe-mode register";
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4C49), 0x363Fu);
    EXPECT_EQ(m_gpu.reg(kSeg0 + 0xF62), 0x900100u);
    EXPECT_TRUE(logged("gc_enable_clock_gating return 1"));
    EXPECT_TRUE(m_kmd->ControlGcClockGating(false));
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4C49) & 3u, 0u);
    EXPECT_EQ(m_gpu.reg(kSeg0 + 0x1E0A) & 0x3C0000u, 0u);

    // A virtual function neither initialises nor gates.
    m_device->SetVirtualFunction(true);
    const auto commands = m_rlc->commands.size();
    EXPECT_TRUE(m_kmd->ControlGcClockGating(true));
    EXPECT_TRUE(m_kmd->PrysInit());
    EXPECT_TRUE(logged("VF Device, Init hardware is not supported"));
    EXPECT_EQ(m_rlc->commands.size(), commands);
    m_device->SetVirtualFunction(false);
}

TEST_F(WinPathTest, PrysInitRunsOncePerDeviceStateCycle)
{
    ASSERT_TRUE(m_kmd->PrysInit());
    EXPECT_EQ(item(0), 1u);
    m_gpu.setReg(kSeg1 + 0x100, 0);
    EXPECT_TRUE(m_kmd->PrysInit());
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x100), 0u) << "no hardware work the second time";
    EXPECT_TRUE(m_kmd->PrysInit(true));
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x100), 0x00C0FFEEu) << "forced";

    // Without a golden list for the board the graphics core does not come up, and item 0 stays clear.
    ResetCgsStateForTests();
    SetDeviceCapabilityLookup(nullptr);
    ASSERT_TRUE(m_device->GetDevState()->SetItem(0, 0));
    EXPECT_FALSE(m_kmd->PrysInit());
    EXPECT_EQ(item(0), 0u);
    EXPECT_TRUE(logged(" Couldn't find capability table for this device: DevId: 73af"));
}

} // namespace
} // namespace hvx::test
