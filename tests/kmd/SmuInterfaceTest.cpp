// The SMU service library's creation, start and controls, and the device interface's CSmuInterfaceWin on a
// Tarsa21 whose SMU firmware answers through the model's mailbox: messages, DPM and the Gavrel modes.
#include "KmdTestFixture.h"
#include "kmd/KMDInterface.h"
#include "kmd/MicroEngineInterface.h"
#include "kmd/SmuInterface.h"
#include "kmd/loaders/DevState.h"
#include "kmd/src/smu.h"
#include "kmd/src/tarsa1x/11_0_tarsa10_common/smu_11_0_mailbox.h"
#include "platform/sim/Machine.h"
#include "platform/sim/Models.h"

#include <cstring>

namespace hvx::test {
namespace {

using hvx::platform::sim::MailboxResponder;
using hvx::platform::sim::MailboxSpec;

constexpr std::uint32_t kSmuBase = 0x16000;

class SmuInterfaceTest : public KmdTest {
protected:
    void SetUp() override
    {
        KmdTest::SetUp();
        CToolLog::Instance().SetLevel(4);
        BringupGpuSpec spec;
        spec.deviceId = 0x73BF; // a Tarsa21: SMU 11.0.7
        m_gpu = addGpu(spec);
        MailboxSpec mailbox;
        mailbox.name = "smu";
        mailbox.messageAddress = (kSmuBase + SMU_MAILBOX_MESSAGE) * 4;
        mailbox.responseAddress = (kSmuBase + SMU_MAILBOX_RESPONSE) * 4;
        mailbox.argumentAddress = (kSmuBase + SMU_MAILBOX_ARGUMENT) * 4;
        mailbox.readyAfterPolls = 2;
        m_mailbox = &m_builder.mailbox(*m_gpu.regs, mailbox);
        for (std::uint32_t id : {0x04u, 0x05u, 0x06u, 0x07u, 0x10u, 0x11u})
            m_mailbox->reply(id, 1);
        m_mailbox->reply(0x0C, 1, {0x12345678});
        m_mailbox->reply(0x0D, 1, {0x9});
        install();
        std::uint64_t handle = 0;
        m_device = createDevice(context(), &handle);
        ASSERT_NE(m_device, nullptr);
        ASSERT_TRUE(CBRUNDLE::GetInstance().GetDeviceInterface(handle, m_kmd));
    }

    // A creation request for an SMU of the given version over this device's host tables.
    smu_init_input request(std::uint32_t major, std::uint32_t minor, std::uint32_t revision)
    {
        smu_init_input in;
        std::memset(&in, 0, sizeof in);
        in.size = SMU_INIT_INPUT_SIZE;
        in.ip_block.words[0] = 4;
        in.ip_block.words[1] = 1;
        in.ip_block.words[2] = major;
        in.ip_block.words[3] = minor;
        in.ip_block.words[4] = revision;
        in.ip_block.words[11] = kSmuBase;
        in.cgs = reinterpret_cast<const cgs_interface*>(m_kmd->GetCgsTable());
        in.cos = reinterpret_cast<const cos_interface*>(m_kmd->GetCosTable());
        return in;
    }
    static smu_init_output result()
    {
        smu_init_output out;
        std::memset(&out, 0, sizeof out);
        out.size = SMU_INIT_OUTPUT_SIZE;
        return out;
    }
    CSmuInterfaceWin* smu() { return dynamic_cast<CSmuInterfaceWin*>(m_kmd->GetSmuInterface()); }
    std::vector<std::uint32_t> sentIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& m : m_mailbox->log())
            ids.push_back(m.id);
        return ids;
    }
    std::uint32_t item(std::uint32_t id)
    {
        std::uint32_t value = 0xFFFF;
        EXPECT_TRUE(m_device->GetDevState()->GetItem(id, value));
        return value;
    }

    BringupGpu m_gpu;
    MailboxResponder* m_mailbox = nullptr;
    CKMDDev* m_device = nullptr;
    CKMDInterface* m_kmd = nullptr;
};

TEST_F(SmuInterfaceTest, CreationChecksItsRecordsAndPicksTheBackEndByVersion)
{
    struct Case {
        const char* what;
        std::uint32_t major, minor, revision;
        std::uint32_t inSize, outSize, instances;
        std::uint8_t flagsA;
        std::uint32_t expected;
    } cases[] = {
        {"13.0.4 has no back end", 13, 0, 4, 792, 80, 1, 0, 0},
        {"14.0.0 has no back end", 14, 0, 0, 792, 80, 1, 0, 0},
        {"dummy back end", 10, 1, 0, 792, 80, 1, 0x0C, 0},
        {"unknown version", 10, 1, 0, 792, 80, 1, 0, 2},
        {"input stamp", 11, 0, 7, 791, 80, 1, 0, 1},
        {"output stamp", 11, 0, 7, 792, 81, 1, 0, 1},
        {"two instances", 11, 0, 7, 792, 80, 2, 0, 1},
        {"host owns features alone", 11, 0, 7, 792, 80, 1, 0x08, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        smu_init_input in = request(c.major, c.minor, c.revision);
        in.size = c.inSize;
        in.ip_block.words[1] = c.instances;
        in.flags_a = c.flagsA;
        smu_init_output out = result();
        out.size = c.outSize;
        out.context = reinterpret_cast<smu_service_context*>(0x1);
        EXPECT_EQ(smu_sw_init(&in, &out), c.expected);
        if (c.expected != 0) {
            if (c.expected == 2) {
                EXPECT_EQ(out.context, nullptr);
            }
            continue;
        }
        ASSERT_NE(out.context, nullptr);
        smu_service_context* ctx = out.context;
        EXPECT_EQ(ctx->mmio_limit, 0x80000u);
        EXPECT_EQ(ctx->wait_timeout, 2000u) << "configuration defaults are read";
        EXPECT_NE(ctx->scratch, nullptr);
        smu_entry_table table;
        std::memset(&table, 0, sizeof table);
        std::uint32_t opaque = 0;
        EXPECT_EQ(smu_hw_init(ctx, &opaque, &table), 0u);
        EXPECT_NE(table.entries[16], nullptr);
        EXPECT_EQ(table.entries[0], nullptr);
        EXPECT_EQ(table.entries[15], nullptr);
        EXPECT_EQ(smu_dpm_control(ctx, 1, 0, 0), 4u) << "absent operation";
        EXPECT_EQ(smu_query_ras_status(ctx, nullptr), 0u);
        EXPECT_EQ(smu_aux_control(ctx, 3), 0u);
        EXPECT_EQ(ctx->trace_code, 0x00180213u);
        EXPECT_EQ(ctx->trace_arg, 3u);
        EXPECT_EQ(smu_sw_exit(ctx), 0u);
    }
    EXPECT_TRUE(logged("smu_init_function_pointer_list src/smu_internal 516 Unsupported hw version!"));
    EXPECT_TRUE(logged("smu_sw_init src/smu 157 SMU SW initialization has failed \n"));
    EXPECT_TRUE(m_mailbox->log().empty()) << "creation and an empty start send nothing";
    EXPECT_EQ(smu_sw_exit(nullptr), 1u);
    EXPECT_TRUE(smu_if_sw_exit(nullptr));
    EXPECT_EQ(smu_hw_init(nullptr, nullptr, nullptr), 1u);
}

TEST_F(SmuInterfaceTest, TheElevenSevenStartChecksTheFirmware)
{
    struct Case {
        const char* what;
        std::uint32_t revision, image;
        bool loaded;
        std::uint32_t version;
        std::uint32_t expected;
        const char* text;
    } cases[] = {
        {"running, version 65", 7, 0x003A5800, true, 65, 0, nullptr},
        {"11.0.12, version 19", 12, 0x003B2C00, true, 19, 0, nullptr},
        {"another interface version", 7, 0x003A5800, true, 64, 2, "smu_11_0_7_check_fw_version has failed \n"},
        {"firmware not loaded", 7, 0x003A5800, false, 65, 3, "smu_11_0_7_wait_for_fw_loaded has failed \n"},
    };
    // A started firmware receives the pptable (table 0); the boot clocks come from command table 8.
    for (std::uint32_t id : {0x0Eu, 0x0Fu, 0x13u})
        m_mailbox->reply(id, 1);
    FakeBranox::install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_gpu.smn[0]->poke(0x3B10024, c.loaded ? 1 : 0);
        m_mailbox->reply(0x03, 1, {c.version});
        m_mailbox->clearLog();
        smu_init_input in = request(11, 0, c.revision);
        smu_init_output out = result();
        ASSERT_EQ(smu_sw_init(&in, &out), 0u);
        smu_service_context* ctx = out.context;
        EXPECT_EQ(out.ucode.present, 1u);
        EXPECT_EQ(out.ucode.version, c.image);
        EXPECT_EQ(out.ucode.size, 0x3B200u);
        EXPECT_NE(out.ucode.image, nullptr);
        EXPECT_EQ(ctx->ucode_info.image, out.ucode.image);
        EXPECT_EQ(ctx->absolute_registers, 1u);
        ctx->wait_timeout = 50;
        smu_entry_table table;
        std::memset(&table, 0, sizeof table);
        std::uint32_t opaque = 0;
        EXPECT_EQ(smu_hw_init(ctx, &opaque, &table), c.expected);
        const std::vector<std::uint32_t> ids = !c.loaded  ? std::vector<std::uint32_t>{}
                                               : c.text ? std::vector<std::uint32_t>{0x03}
                                                        : std::vector<std::uint32_t>{0x03, 0x0E, 0x0F, 0x13};
        EXPECT_EQ(sentIds(), ids);
        if (c.text) {
            EXPECT_TRUE(logged(c.text));
            EXPECT_TRUE(logged("smu_internal_hw_init src/smu_internal 753  smu_internal_hw_init has failed \n"));
            EXPECT_EQ(table.entries[16], nullptr) << "no entry points after a failed start";
        }
        EXPECT_EQ(smu_sw_exit(ctx), 0u);
    }
}

TEST_F(SmuInterfaceTest, TheElevenZeroVariantsExpectTheirInterfaceVersions)
{
    struct Case {
        const char* what;
        std::uint32_t revision;
        std::uint8_t flagsA;
        std::uint64_t device, deviceRevision;
        std::uint32_t image, answer, expected;
    } cases[] = {
        {"11.0.0", 0, 0, 0x7310, 0xC1, 0x002A4300, 55, 0},
        {"11.0.0 second firmware", 0, 0x01, 0x7310, 0xC1, 0x042A0700, 54, 0},
        {"11.0.0 board of the second line", 0, 0, 0x731F, 0xE1, 0x052A0100, 54, 0},
        {"11.0.5", 5, 0, 0x7340, 0xC1, 0x00352500, 56, 0},
        {"11.0.5 second firmware", 5, 0x01, 0x7340, 0xC1, 0x04350B00, 53, 0},
        {"11.0.0 answering another version", 0, 0, 0x7310, 0xC1, 0x002A4300, 56, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A device of its own for each start: the host gives no frame-buffer memory of the SMU tables
        // back, and one start takes most of the pool.
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
        m_gpu.smn[0]->poke(0x3B10024, 1);
        // The start goes on to the pptable steps (boot clocks from command table 8) and hands the pptable
        // to the firmware (0x0E, 0x0F, 0x13) before DC BTC (0x3A).
        SetBranoxRunCommandTable([](BranoxParamBlock*, std::uint32_t) -> std::uint32_t { return 0; });
        for (std::uint32_t id : {0x0Eu, 0x0Fu, 0x13u, 0x3Au})
            m_mailbox->reply(id, 1);
        m_mailbox->reply(0x03, 1, {c.answer});
        smu_init_input in = request(11, 0, c.revision);
        in.flags_a = c.flagsA;
        in.device.pci_device_id = c.device;
        in.device.pci_revision_id = c.deviceRevision;
        smu_init_output out = result();
        ASSERT_EQ(smu_sw_init(&in, &out), 0u);
        EXPECT_EQ(out.ucode.version, c.image);
        EXPECT_EQ(out.ucode.size, 0x40200u);
        EXPECT_EQ(out.ucode.present, 1u);
        smu_entry_table table;
        std::memset(&table, 0, sizeof table);
        std::uint32_t opaque = 0;
        EXPECT_EQ(smu_hw_init(out.context, &opaque, &table), c.expected);
        const std::vector<std::uint32_t> started = {0x03, 0x0E, 0x0F, 0x13, 0x3A};
        const std::vector<std::uint32_t> refused = {0x03};
        EXPECT_EQ(sentIds(), c.expected == 0 ? started : refused);
        EXPECT_EQ(smu_sw_exit(out.context), 0u);
    }
    EXPECT_TRUE(logged("smu_11_0_check_fw_version has failed \n"));
}

TEST_F(SmuInterfaceTest, ResetsAndEventsCheckTheirRecords)
{
    smu_init_input in = request(13, 0, 4);
    smu_init_output out = result();
    ASSERT_EQ(smu_sw_init(&in, &out), 0u);
    smu_service_context* ctx = out.context;
    const std::uint32_t wrongSize[4] = {12, 1, 2, 3};
    const std::uint32_t engine[4] = {16, 1, 2, 3};
    const std::uint32_t full[2] = {8, 3};
    EXPECT_EQ(smu_perform_per_engine_reset(ctx, wrongSize), 1u);
    EXPECT_EQ(smu_perform_per_engine_reset(ctx, engine), 0u);
    EXPECT_EQ(ctx->trace_arg, 2u);
    EXPECT_EQ(smu_perform_full_asic_reset(ctx, engine), 1u);
    ctx->hang_dump[0] = 1;
    EXPECT_EQ(smu_perform_full_asic_reset(ctx, full), 0u);
    EXPECT_EQ(SMU_FW_HUNG(ctx), 1u) << "no reset operation, so no reset happened";
    EXPECT_EQ(smu_event_notify(ctx, wrongSize, 0), 1u);
    EXPECT_EQ(smu_event_notify(ctx, engine, 0), 0u);
    EXPECT_EQ(smu_system_features_control(ctx, nullptr), 1u);
    EXPECT_EQ(smu_pennard_control(nullptr, 0, 0, 0), 1u);
    EXPECT_EQ(smu_sw_exit(ctx), 0u);
}

TEST_F(SmuInterfaceTest, MessagesGoOutSixteenBitsWideAndWiderIdsAreRefused)
{
    CSmuInterfaceWin* s = smu();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->GetSmuContext(), nullptr) << "created with the interface";
    EXPECT_TRUE(s->SendSmuMessage(0x10, 0xF4));
    EXPECT_TRUE(logged("CSmuInterfaceWin Sending SMU message: msgid: 16 argument: 244"));
    EXPECT_TRUE(logged("CSmuInterfaceWin SMU message sent: msgid: 16 argument: 244 status : 1"));
    EXPECT_FALSE(s->SendSmuMessage(0x10005, 7)) << "would go out as message 5";
    EXPECT_TRUE(logged("CSmuInterfaceWin SMU message sent: msgid: 65541 argument: 7 status : 0"));
    EXPECT_FALSE(s->SendSmuMessage(0x55, 1)) << "unknown to the firmware";
    ASSERT_EQ(sentIds(), (std::vector<std::uint32_t>{0x10, 0x55}));
    EXPECT_EQ(m_mailbox->log()[0].inputs.at(0), 0xF4u);

    // A new context answers as the old one did.
    EXPECT_TRUE(s->ReinitializeSmuContext());
    EXPECT_TRUE(logged("CSmuInterfaceWin Reinitializing SMU context "));
    EXPECT_TRUE(logged("CSmuInterfaceWin SMU destroy context returned: 1"));
    EXPECT_TRUE(s->SendSmuMessage(0x11, 0));
}

TEST_F(SmuInterfaceTest, GavrelModesSwitchDpmAndTheHardwareManager)
{
    CSmuInterfaceWin* s = smu();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->SetGavrelMode(2));
    EXPECT_TRUE(logged("CSmuInterfaceWin ::SetGavrelMode() - ppmode >= no_of_pp_entries "));
    EXPECT_TRUE(s->SetGavrelMode(0));
    EXPECT_TRUE(logged("is boot state and current Gavrel mode is also boot state. No action taken."));

    // This board's IP table has no graphics core, so the hardware manager cannot start.
    EXPECT_FALSE(s->SetGavrelMode(1));
    EXPECT_TRUE(logged("CSmuInterfaceWin::InitializeHardwareManager() - PrysInit() failed"));
    EXPECT_TRUE(logged("CSmuInterfaceWin ::SetGavrelMode() - failed to initialize HW Manager."));
    EXPECT_TRUE(m_mailbox->log().empty());

    // With the hardware manager up, boot -> performance enables DPM after 1000 us.
    ASSERT_TRUE(m_device->GetDevState()->SetItem(5, 1));
    const std::uint64_t before = m_machine->virtualClock().now();
    EXPECT_TRUE(s->SetGavrelMode(1));
    ASSERT_FALSE(m_mailbox->log().empty());
    EXPECT_GE(m_mailbox->log().front().time - before, 1000000u);
    EXPECT_EQ(sentIds(), (std::vector<std::uint32_t>{0x04, 0x05, 0x06, 0x0C, 0x0D}));
    EXPECT_EQ(m_mailbox->log()[0].inputs.at(0), 0xFFFFFFFFu) << "nothing disallowed";
    EXPECT_EQ(s->GetSmuContext()->enabled_features, 0x912345678ull);
    EXPECT_EQ(item(1), 1u);
    EXPECT_TRUE(logged("CSmuInterfaceWin ::SetGavrelMode - Ttl Enable DPM  : result = 1"));
    EXPECT_TRUE(logged("CSmuInterfaceWin ::SetGavrelMode - from = 0, to = 1"));
    EXPECT_TRUE(logged("CSmuInterfaceWin ::SetGavrelMode() : completed successfully "));
    EXPECT_TRUE(s->SetGavrelMode(1));
    EXPECT_TRUE(logged("is perf state and current Gavrel mode is also perf state. No action taken."));

    // Performance -> boot disables DPM and takes the hardware manager down.
    m_mailbox->clearLog();
    EXPECT_TRUE(s->SetGavrelMode(0));
    EXPECT_EQ(sentIds(), (std::vector<std::uint32_t>{0x07}));
    EXPECT_EQ(s->GetSmuContext()->enabled_features, 0u);
    EXPECT_EQ(item(1), 0u);
    EXPECT_EQ(item(5), 0u);
    EXPECT_TRUE(logged(" CSmuInterfaceWin ::SetGavrelMode - Disable DPM : Ttl Disable DPM: result = 1"));
    EXPECT_FALSE(s->DeinitializeHardwareManager());
    EXPECT_TRUE(logged("deinitialization of hardware manager was not necessary as hardware manager has not been "
                       "initialized."));

    // A firmware refusing the enable leaves the mode as it was.
    ASSERT_TRUE(m_device->GetDevState()->SetItem(5, 1));
    m_mailbox->reply(0x06, 0xFF);
    EXPECT_FALSE(s->SetGavrelMode(1));
    EXPECT_TRUE(logged("CSmuInterfaceWin ::SetGavrelMode - Ttl Enable DPM : result = 0"));
    EXPECT_TRUE(logged("CSmuInterfaceWin ::SetGavrelMode - not ready to set new PP mode!!"));
    EXPECT_EQ(item(1), 0u);
}

// A device state whose items cannot be read.
class UnreadableState : public CKMDDevState {
public:
    UnreadableState() : CKMDDevState(nullptr, nullptr) {}
    bool Initialize() override { return true; }
    bool SetItem(std::uint32_t, std::uint32_t) override { return false; }
    bool GetItem(std::uint32_t, std::uint32_t&) override { return false; }
};

TEST_F(SmuInterfaceTest, AModeThatCannotBeReadIsNoSuccess)
{
    CKMDDevState* kept = m_device->GetDevState();
    UnreadableState unreadable;
    m_device->SetDevState(&unreadable);
    CSmuInterfaceWin* s = smu();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->SetGavrelMode(1)) << "nothing was changed";
    EXPECT_TRUE(logged(" CSmuInterfaceWin ::SetGavrelMode - cannot obtain current PP mode."));
    EXPECT_TRUE(m_mailbox->log().empty());
    m_device->SetDevState(kept);
}

} // namespace
} // namespace hvx::test
