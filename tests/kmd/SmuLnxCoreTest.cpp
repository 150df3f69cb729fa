// The Lin-path SMU core behind CSmuInterfaceLin on a simulated accelerator: context creation by SMU
// version, the start-up sequence of each asic type on the mailbox, the PCIe override, the Gavrel table
// reaching the frame buffer, DPM control and tables, built-in Gavrel tables, single messages and the
// Gavrel modes.
#include "KmdTestFixture.h"
#include "SmuLnxSimFixture.h"
#include "kmd/CgsServices.h"
#include "kmd/KMDInterface.h"
#include "kmd/MemAccess.h"
#include "kmd/SmuInterface.h"
#include "kmd/loaders/DevState.h"
#include "kmd/src/lnx/smu11_mailbox.h"
#include "kmd/src/lnx/smu_chip_backends.h"
#include "kmd/src/lnx/smu_core.h"
#include "platform/sim/Models.h"
#include "platform/sim/models/SmuFirmwareCatalogue.h"

#include <cstring>
#include <optional>
#include <sstream>

namespace hvx::test {
namespace {

using hvx::platform::sim::MailboxReply;
using hvx::platform::sim::MailboxResponder;
using hvx::platform::sim::MailboxSpec;

constexpr std::uint32_t kSmuBase = 0x16000;
constexpr std::uint16_t kGavrelAt = 0x2000;
constexpr std::uint16_t kGavrelBytes = 1800;

// Video BIOS command table 8 (clock query): {0, clock id, 0} in, the frequency in Hz out.
std::uint32_t clockTable(BranoxParamBlock* block, std::uint32_t)
{
    auto* bytes = static_cast<std::uint8_t*>(block->parameterSpace);
    static const std::uint32_t kMHz[] = {100, 600, 0, 300, 200, 500};
    const std::uint32_t hz = (bytes[1] < 6 ? kMHz[bytes[1]] : 0) * 1000000u;
    std::memcpy(bytes, &hz, 4);
    return 0;
}

// The board's video BIOS: firmware information (boot clocks), a Gavrel table of kGavrelBytes with a byte
// pattern, and board data (table 17) of the given revision.
std::vector<std::uint8_t> boardImage(std::uint8_t boardFormat, std::uint8_t boardContent)
{
    FakeVbiosSpec spec;
    std::vector<std::uint8_t> image = buildFakeVbiosImage(spec);
    auto put16 = [&](std::uint32_t at, std::uint16_t v) { std::memcpy(image.data() + at, &v, 2); };
    auto put32 = [&](std::uint32_t at, std::uint32_t v) { std::memcpy(image.data() + at, &v, 4); };
    put32(kFakeFirmwareInfo + 8, 150000); // graphics clock 1500 MHz
    put32(kFakeFirmwareInfo + 12, 100000); // memory clock 1000 MHz
    put16(kFakeMasterData + 4 + 15 * 2, kGavrelAt);
    for (std::uint32_t i = 0; i < kGavrelBytes; ++i)
        image[kGavrelAt + i] = static_cast<std::uint8_t>(i * 7 + 3);
    put16(kGavrelAt, kGavrelBytes);
    put16(kFakeTable17, 240);
    image[kFakeTable17 + 2] = boardFormat;
    image[kFakeTable17 + 3] = boardContent;
    for (std::uint32_t i = 4; i < 240; ++i)
        image[kFakeTable17 + i] = static_cast<std::uint8_t>(0xB0 ^ i);
    return image;
}

struct Version {
    std::uint32_t major, minor, revision;
};

class SmuLnxCoreTest : public KmdTest {
protected:
    void TearDown() override
    {
        kmd::SetStdOutForTests(nullptr);
        ResetCgsStateForTests();
        KmdTest::TearDown();
    }
    void restart()
    {
        TearDown();
        m_builder = MachineBuilder();
        m_out.str("");
        KmdTest::SetUp();
    }

    // A KZ200-family device whose SMU block has the given version, its firmware running and answering
    // every message with success.
    // With a catalogue spec, the firmware answers from the catalogue of its line instead.
    void start(Version v, std::uint8_t boardFormat = 4, std::uint8_t boardContent = 10,
               const platform::sim::SmuCatalogueSpec* firmware = nullptr)
    {
        ResetCgsStateForTests();
        CToolLog::Instance().SetLevel(4);
        HwIpRow row = {{1, PackIp(255, v.major, v.minor, v.revision), {kSmuBase}},
                       {1, PackIp(1, v.major, v.minor, v.revision), {kSmuBase}}};
        HwIpTable::InstallTableForTests({{8, row}});
        BringupGpuSpec spec;
        spec.deviceId = 0x7400;
        spec.revision = 0;
        spec.vbiosImage = boardImage(boardFormat, boardContent);
        m_gpu = addGpu(spec);
        if (firmware) {
            m_catalogue = platform::sim::addSmuFirmwareCatalogue(m_builder, m_gpu, *firmware);
            m_mailbox = m_catalogue->mailbox;
        } else {
            m_mailbox = &addLinSmuFirmware(m_builder, m_gpu, 0);
        }
        install();
        setLinSmuRunning(m_gpu);
        SetBranoxRunCommandTable(&clockTable);
        kmd::SetStdOutForTests(&m_out);
        std::uint64_t handle = 0;
        m_device = createDevice(context(), &handle);
        ASSERT_NE(m_device, nullptr);
        ASSERT_TRUE(CBRUNDLE::GetInstance().GetDeviceInterface(handle, m_kmd));
        ASSERT_NE(dynamic_cast<CKMDInterfaceLin*>(m_kmd), nullptr);
        m_smu = dynamic_cast<CSmuInterfaceLin*>(m_kmd->GetSmuInterface());
        ASSERT_NE(m_smu, nullptr);
        m_mailbox->clearLog();
    }

    std::vector<std::uint32_t> sentIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& m : m_mailbox->log())
            ids.push_back(m.id);
        return ids;
    }
    // The first message of a chip number.
    std::optional<platform::sim::MailboxMessage> sent(std::uint32_t id) const
    {
        for (const auto& m : m_mailbox->log())
            if (m.id == id)
                return m;
        return std::nullopt;
    }
    bool printed(const std::string& text) const { return m_out.str().find(text) != std::string::npos; }

    BringupGpu m_gpu;
    MailboxResponder* m_mailbox = nullptr;
    std::shared_ptr<platform::sim::SmuFirmwareCatalogue> m_catalogue;
    CKMDDev* m_device = nullptr;
    CKMDInterface* m_kmd = nullptr;
    CSmuInterfaceLin* m_smu = nullptr;
    std::ostringstream m_out;
};

TEST_F(SmuLnxCoreTest, EachAsicTypeStartsWithItsOwnMessageSequence)
{
    struct Case {
        Version version;
        std::uint32_t asicType;
        std::uint32_t ifVersionMessage, ifVersion;
        std::vector<std::uint32_t> sequence; // chip message numbers
    };
    const Case cases[] = {
        // display count, interface version, Gavrel table to the SMU (15, 16, 20), PCIe override,
        // DCEFCLK, power limit, tool table address (17, 18)
        {{11, 0, 0}, 24, 0x3, 51, {0x40, 0x3, 0xE, 0xF, 0x13, 0x21, 0x22, 0x36, 0x10, 0x11}},
        // no display steps, no tool table: interface version, Gavrel table, power limit
        {{11, 0, 2}, 23, 0x3, 23, {0x3, 0xE, 0xF, 0x13, 0x27}},
        // the SMU13 table asks for no power limit
        {{13, 0, 2}, 25, 0x4, 8, {0x4, 0xF, 0x10, 0x14}},
        // nothing in hardware
        {{13, 0, 6}, 26, 0x4, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asicType);
        restart();
        start(c.version, 4, 6);
        m_mailbox->reply(c.ifVersionMessage, 1, {c.ifVersion});
        smu_ctx* context = m_smu->GetSmuContext();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->device->asic_type, c.asicType);
        EXPECT_EQ(context->expected_if_version, c.ifVersion);
        EXPECT_TRUE(m_smu->InitializeDpm()) << m_out.str();
        EXPECT_EQ(sentIds(), c.sequence);
        EXPECT_FALSE(printed("WARN:SMU driver if version not matched")) << m_out.str();
        EXPECT_EQ(context->device->initialised, c.asicType == 26 ? 0 : 1);
        if (c.asicType == 24) {
            ASSERT_TRUE(sent(0x21));
            EXPECT_EQ(sent(0x21)->inputs.at(0), 0x10206u) << "PCIe gen 4 x16 from the created masks";
            EXPECT_EQ(sent(0x22)->inputs.at(0), 500u) << "the boot DCEFCLK in MHz";
            EXPECT_EQ(context->boot_socclk, 60000u);
            EXPECT_EQ(context->boot_gfxclk, 150000u);
            EXPECT_EQ(context->allowed_features, 0x31333CDAFFBull);
        }
    }
}

TEST_F(SmuLnxCoreTest, TheDriverGavrelTableReachesTheFrameBufferWithTheBoardData)
{
    start({13, 0, 2});
    ASSERT_TRUE(m_smu->InitializeDpm());
    const auto high = sent(0xF);
    const auto low = sent(0x10);
    ASSERT_TRUE(high && low);
    EXPECT_EQ(sent(0x14)->inputs.at(0), 0u) << "chip table 0";
    const std::uint64_t address = (std::uint64_t{high->inputs.at(0)} << 32) | low->inputs.at(0);
    std::uint64_t offset = 0;
    EXPECT_EQ(address, m_smu->GetSmuContext()->tables[0].gpu_address);
    ASSERT_TRUE(m_device->GetMemAccess()->McToFbOffset(address, offset));
    // The chip part starts at byte 482 of the video BIOS table; board data of revision 4.10 covers bytes
    // 592..759 of it, from byte 4 of table 17.
    std::vector<std::uint8_t> expected(SMU_QUESSAL_GAVREL_BYTES);
    for (std::uint32_t i = 0; i < expected.size(); ++i)
        expected[i] = i >= 592 ? static_cast<std::uint8_t>(0xB0 ^ (i - 592 + 4))
                               : static_cast<std::uint8_t>((482 + i) * 7 + 3);
    std::vector<std::uint8_t> inFb(expected.size());
    for (std::uint32_t i = 0; i < inFb.size(); i += 4) {
        const std::uint32_t word = m_gpu.fb32(offset + i);
        std::memcpy(inFb.data() + i, &word, 4);
    }
    EXPECT_EQ(inFb, expected);
}

TEST_F(SmuLnxCoreTest, TheCatalogueFirmwareServesTheStartFeaturesAndDpmLevels)
{
    platform::sim::SmuCatalogueSpec firmware;
    firmware.line = platform::sim::SmuFirmwareLine::Lin25;
    firmware.defaultResponse = 1;
    firmware.enabledFeatures = 0x0F; // SOCCLK, GFXCLK and UCLK DPM; FCLK off
    firmware.dpmLevels = {{0, {500, 1000, 1500}}, {3, {800}}, {4, {1000, 1200}}};
    start({13, 0, 2}, 4, 10, &firmware);
    ASSERT_TRUE(m_smu->InitializeDpm()) << m_out.str();
    smu_ctx* context = m_smu->GetSmuContext();
    EXPECT_EQ(context->expected_if_version, 8u);
    // The Gavrel table's chip part with the board data, moved from the frame buffer into the firmware.
    std::vector<std::uint8_t> expected(SMU_QUESSAL_GAVREL_BYTES);
    for (std::uint32_t i = 0; i < expected.size(); ++i)
        expected[i] = i >= 592 ? static_cast<std::uint8_t>(0xB0 ^ (i - 592 + 4))
                               : static_cast<std::uint8_t>((482 + i) * 7 + 3);
    EXPECT_EQ(m_catalogue->tables[0], expected);
    EXPECT_EQ(m_catalogue->driverTableAddress, context->tables[0].gpu_address);

    // DPM on: the features the firmware reports, then the levels of each clock through message 37.
    ASSERT_TRUE(m_smu->ControlDpm(true));
    ASSERT_EQ(context->chip_ops->set_default_dpm_table(context), 0) << m_out.str();
    const smu_single_dpm_table* tables = smu_single_dpm_tables(context);
    EXPECT_EQ(tables[SMU_DPM_GFXCLK].level_count, 3u);
    EXPECT_EQ(tables[SMU_DPM_GFXCLK].levels[2].frequency, 1500u);
    EXPECT_EQ(tables[SMU_DPM_UCLK].level_count, 2u);
    EXPECT_EQ(tables[SMU_DPM_UCLK].levels[1].frequency, 1200u);
    EXPECT_EQ(tables[SMU_DPM_SOCCLK].levels[0].frequency, 800u);
    EXPECT_EQ(tables[SMU_DPM_FCLK].level_count, 0u);
    EXPECT_TRUE(sent(0x1E));
    EXPECT_EQ(sent(0x1E)->inputs.at(0), 0xFFu | (3u << 16)) << "the count query first";

    // Asic type 24: interface version 51, the PCIe override, DCEFCLK and the power limit of the catalogue.
    restart();
    firmware.line = platform::sim::SmuFirmwareLine::Lin24;
    firmware.powerLimit = 180;
    start({11, 0, 0}, 4, 10, &firmware);
    ASSERT_TRUE(m_smu->InitializeDpm()) << m_out.str();
    context = m_smu->GetSmuContext();
    EXPECT_EQ(context->expected_if_version, 51u);
    EXPECT_EQ(m_catalogue->pcieOverride, 0x10206u);
    EXPECT_EQ(m_catalogue->dcefclk, 500u);
    EXPECT_EQ(context->default_power_limit, 180u);
    EXPECT_EQ(m_catalogue->tables[0].size(), 1192u) << "the chip part of the Gavrel table";
}

TEST_F(SmuLnxCoreTest, StartFailuresStopWithTheirLines)
{
    struct Case {
        const char* name;
        std::function<void()> fault;
        const char* line;
    };
    const Case cases[] = {
        {"firmware not running", [this] { m_gpu.smn[0]->poke(SMU11_FIRMWARE_FLAGS, 0); },
         "ERR:SMC firmware status is not correct\n"},
        {"firmware information of format 2",
         [this] { m_image[kFakeFirmwareInfo + 2] = 2; },
         "ERR:unknown branox_firmware_info version! for smu13\n"},
        {"Gavrel table shorter than the chip part",
         [this] {
             const std::uint16_t bytes = 1000;
             std::memcpy(m_image.data() + kGavrelAt, &bytes, 2);
         },
         "ERR:Gavrel table of 1000 bytes is shorter than its chip part (760 bytes at 482)!\n"},
        {"interface version query refused", [this] { m_mailbox->reply(0x4, 0xFF); },
         "ERR:Failed to send message 0x4, response 0xfffffffb\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        start({13, 0, 2});
        c.fault();
        EXPECT_FALSE(m_smu->InitializeDpm());
        EXPECT_TRUE(printed(c.line)) << m_out.str();
        EXPECT_FALSE(printed("INFO:SMU is initialized successfully!"));
    }
}

TEST_F(SmuLnxCoreTest, VersionsOutsideTheTableGiveNoContext)
{
    for (Version v : {Version{10, 0, 0}, Version{9, 0, 1}, Version{11, 0, 7}}) {
        restart();
        start(v);
        EXPECT_EQ(m_smu->GetSmuContext(), nullptr);
        EXPECT_FALSE(m_smu->InitializeDpm());
        EXPECT_FALSE(m_smu->SendSmuMessage(5, 0));
        void* table = nullptr;
        std::uint32_t size = 7;
        EXPECT_FALSE(m_smu->GetGavrelTable(&table, &size, 2299));
        EXPECT_TRUE(sentIds().empty());
    }
}

TEST_F(SmuLnxCoreTest, DpmControlAndTheDefaultDpmTablesFollowTheFirmware)
{
    start({13, 0, 2});
    ASSERT_TRUE(m_smu->InitializeDpm());
    m_mailbox->clearLog();
    m_mailbox->reply(0xE, 1, {0});       // enabled features, high word
    m_mailbox->reply(0xD, 1, {0x0000000F}); // GFXCLK, UCLK, SOCCLK DPM on; FCLK off
    ASSERT_TRUE(m_smu->ControlDpm(true));
    // enable all, the two mask queries, then the calibration
    EXPECT_EQ(sentIds(), (std::vector<std::uint32_t>{0x7, 0xE, 0xD, 0x27}));

    // Levels through message 37 (chip 0x1E): GFXCLK has 500, 1000 and 1500 MHz, the others one level.
    MailboxReply levels;
    levels.handler = [](const std::vector<std::uint32_t>& in, MailboxReply& r) {
        const std::uint32_t clock = in.at(0) >> 16, index = in.at(0) & 0xFFFF;
        if (index == 0xFF)
            r.outputs = {clock == 0 ? 3u : 1u};
        else
            r.outputs = {clock == 0 ? 500u * (index + 1) : 800u};
    };
    m_mailbox->reply(0x1E, levels);
    smu_ctx* context = m_smu->GetSmuContext();
    ASSERT_EQ(context->chip_ops->set_default_dpm_table(context), 0);
    const smu_single_dpm_table* tables = smu_single_dpm_tables(context);
    const smu_single_dpm_table& gfx = tables[SMU_DPM_GFXCLK];
    EXPECT_EQ(gfx.level_count, 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(gfx.levels[i].frequency, 500u * (i + 1));
        EXPECT_EQ(gfx.levels[i].enabled, 1);
    }
    EXPECT_EQ(gfx.levels[3].enabled, 0);
    EXPECT_EQ(tables[SMU_DPM_SOCCLK].levels[0].frequency, 800u);
    const smu_single_dpm_table& fclk = tables[SMU_DPM_FCLK];
    EXPECT_EQ(fclk.level_count, 0u);
    EXPECT_EQ(fclk.soft_max, 0xFFFFu);
    EXPECT_EQ(fclk.hard_max, 0xFFFFu);
    EXPECT_EQ(std::memcmp(context->dpm_context, context->dpm_context_copy, SMU_SINGLE_DPM_CONTEXT_BYTES), 0);

    // A clock that reports no levels stops the tables with its line.
    levels.handler = [](const std::vector<std::uint32_t>&, MailboxReply& r) { r.outputs = {0}; };
    m_mailbox->reply(0x1E, levels);
    EXPECT_EQ(context->chip_ops->set_default_dpm_table(context), SMU_LNX_EINVAL);
    EXPECT_TRUE(printed("ERR:[quessal_set_single_dpm_table] number of clk levels is invalid!\n"));

    m_mailbox->clearLog();
    ASSERT_TRUE(m_smu->ControlDpm(false));
    EXPECT_EQ(sentIds(), (std::vector<std::uint32_t>{0x8, 0xE, 0xD, 0x27}));
}

TEST_F(SmuLnxCoreTest, BuiltInGavrelTablesByTableId)
{
    start({11, 0, 0});
    void* first = nullptr;
    void* second = nullptr;
    std::uint32_t size = 0;
    ASSERT_TRUE(m_smu->GetGavrelTable(&first, &size, 2288));
    EXPECT_EQ(size, 1494u);
    ASSERT_TRUE(m_smu->GetGavrelTable(&second, &size, 2299));
    EXPECT_EQ(size, 1494u);
    EXPECT_NE(std::memcmp(first, second, 1494), 0) << "2299 has an image of its own";
    void* other = nullptr;
    ASSERT_TRUE(m_smu->GetGavrelTable(&other, &size, 12345));
    EXPECT_EQ(std::memcmp(other, first, 1494), 0);
    void* none = nullptr;
    EXPECT_TRUE(m_smu->GetGavrelTable(&none, &size, 0));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(none, nullptr);

    restart();
    start({13, 0, 2});
    for (std::uint32_t id : {3000u, 7u}) {
        ASSERT_TRUE(m_smu->GetGavrelTable(&other, &size, id));
        EXPECT_EQ(size, 1142u);
    }
}

TEST_F(SmuLnxCoreTest, SingleMessagesGoThroughTheChipMap)
{
    start({13, 0, 2});
    EXPECT_TRUE(m_smu->SendSmuMessage(5, 7));
    ASSERT_EQ(sentIds(), (std::vector<std::uint32_t>{0x7}));
    EXPECT_EQ(m_mailbox->log()[0].inputs.at(0), 7u);
    // A generic number the chip lacks, or an id wider than the mailbox's 16 bits, sends nothing.
    EXPECT_FALSE(m_smu->SendSmuMessage(3, 0));
    EXPECT_FALSE(m_smu->SendSmuMessage(0x10005, 7));
    EXPECT_EQ(m_mailbox->log().size(), 1u);
    // A firmware answering failure.
    m_mailbox->reply(0x7, 0xFF);
    EXPECT_FALSE(m_smu->SendSmuMessage(5, 1));
}

TEST_F(SmuLnxCoreTest, ReinitialisedContextsGiveTheirTableMemoryBack)
{
    start({11, 0, 0});
    m_mailbox->reply(0x3, 1, {51});
    ASSERT_TRUE(m_smu->InitializeDpm());
    const std::uint32_t tool = sent(0x11)->inputs.at(0);
    // Many re-created and re-started contexts get the same table memory again.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(m_smu->ReinitializeSmuContext());
        m_mailbox->clearLog();
        ASSERT_TRUE(m_smu->InitializeDpm()) << i;
    }
    ASSERT_TRUE(sent(0x11));
    EXPECT_EQ(sent(0x11)->inputs.at(0), tool);
}

TEST_F(SmuLnxCoreTest, GavrelModesSwitchThroughDpmWithoutTheHardwareManagerGoingAway)
{
    start({13, 0, 2});
    CKMDDevState* state = m_device->GetDevState();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(state->SetItem(1, 0));
    ASSERT_TRUE(state->SetItem(5, 1)); // hardware manager already up
    EXPECT_FALSE(m_smu->SetGavrelMode(2));
    EXPECT_TRUE(m_smu->SetGavrelMode(0)) << "boot to boot: nothing to do";
    EXPECT_TRUE(sentIds().empty());

    EXPECT_TRUE(m_smu->SetGavrelMode(1));
    EXPECT_EQ(sentIds(), (std::vector<std::uint32_t>{0x7, 0xE, 0xD, 0x27}));
    std::uint32_t mode = 0;
    ASSERT_TRUE(m_smu->GetGavrelMode(&mode));
    EXPECT_EQ(mode, 1u);

    // Performance to boot with item 10 clear keeps DPM on and the hardware manager initialised.
    m_mailbox->clearLog();
    EXPECT_TRUE(m_smu->SetGavrelMode(0));
    EXPECT_TRUE(sentIds().empty());
    ASSERT_TRUE(m_smu->GetGavrelMode(&mode));
    EXPECT_EQ(mode, 0u);
    std::uint32_t manager = 0;
    ASSERT_TRUE(state->GetItem(5, manager));
    EXPECT_EQ(manager, 1u);

    // A DPM enable that fails leaves the mode alone.
    m_mailbox->reply(0x7, 0xFF);
    EXPECT_FALSE(m_smu->SetGavrelMode(1));
    ASSERT_TRUE(m_smu->GetGavrelMode(&mode));
    EXPECT_EQ(mode, 0u);
}

} // namespace
} // namespace hvx::test
