// The Tarsa4x factory, device state and microcode loader on simulated Tarsa48 and Tarsa44 chips with the
// family's own IP base table: boot items, the 37-id order, the start behind the autoload hook, program
// counters, doorbells, the power-play table override and the waits.
#include "OskTestFixture.h"
#include "kmd/FirmwareConfig.h"
#include "kmd/loaders/DevFactory.h"
#include "kmd/loaders/DevState.h"
#include "kmd/loaders/RegInfo.h"
#include "kmd/loaders/Tarsa4xFirmwareLists.h"
#include "kmd/loaders/Tarsa4xMicrocodeLoader.h"

#include <sys/stat.h>

namespace hvx::test {
namespace {

using hvx::platform::sim::TraceFilter;

class Tarsa4xLoaderTest : public KmdTest {
protected:
    void SetUp() override
    {
        KmdTest::SetUp();
        kmd::SetStdOutForTests(&m_stdout);
    }
    CTarsa4xMicrocodeLoader* loader(std::uint16_t deviceId, std::uint8_t revision = 0xC1, FakeVbiosSpec vbios = {},
                                    std::uint32_t fbMiB = 8192, bool emulation = false)
    {
        BringupGpuSpec spec;
        spec.deviceId = deviceId;
        spec.revision = revision;
        spec.fbSizeMiB = fbMiB;
        spec.vbiosImage = buildFakeVbiosImage(vbios);
        m_gpu = addGpu(spec);
        m_engine = sim::addOskEngine(m_gpu, spec, sim::OskEngineSpec::tarsa4x());
        install();
        CToolLog::Instance().SetLevel(4);
        KmdDeviceContext c = context();
        c.emulationEnabled = emulation ? 1 : 0;
        m_device = createDevice(c);
        return m_device ? dynamic_cast<CTarsa4xMicrocodeLoader*>(m_device->GetMicrocodeLoader()) : nullptr;
    }
    void config(const std::string& text)
    {
        writeFile(m_firmware.file("firmware.ucfg"), text);
        ::chmod(m_firmware.file("firmware.ucfg").c_str(), 0644);
        ResetFirmwareConfigParserForTests();
    }
    void TearDown() override
    {
        ResetFirmwareConfigParserForTests();
        KmdTest::TearDown();
    }
    void restart()
    {
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
    }
    std::vector<std::uint32_t> loadedImageIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& c : m_engine->ring)
            if (c.cmdId == 6)
                ids.push_back(c.imageId);
        return ids;
    }
    std::vector<std::uint64_t> writes(std::uint32_t reg)
    {
        std::vector<std::uint64_t> values;
        for (const auto& a : m_machine->trace().filter(TraceFilter().space(m_gpu.regs->name()).at(reg * 4ull).writes()))
            values.push_back(a.value);
        return values;
    }
    std::uint32_t smn(std::uint32_t address) { return static_cast<std::uint32_t>(m_gpu.smn[0]->peek(address)); }
    std::uint64_t now() { return m_machine->virtualClock().now(); }

    BringupGpu m_gpu;
    std::shared_ptr<OskEngine> m_engine;
    CKMDDev* m_device = nullptr;
    std::ostringstream m_stdout;
};

TEST_F(Tarsa4xLoaderTest, FactoryStateAndRegisterMap)
{
    CTarsa4xMicrocodeLoader* l = loader(0x7540);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(m_device->GetFamilyCode(), 21);
    EXPECT_FALSE(m_device->IsVirtualFunction());
    CKMDDevRegInfo* info = m_device->GetRegInfo();
    EXPECT_EQ(info->GetRegister(REG_SMN_INDEX_HI), kAbsentRegister);
    EXPECT_EQ(info->GetRegister(REG_ROLE_8), 0x1A554u);
    EXPECT_EQ(info->GetRegister(REG_ROLE_9), 0x1A555u);
    auto* state = dynamic_cast<CTarsa4xDevState*>(m_device->GetDevState());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->Signature(), 0x514E3458u);
    // Items: bits of the state word, refusals, the constant of item 7.
    struct Case {
        std::uint32_t item, value, bit;
    };
    for (const Case& c : {Case{21, 1, 14}, Case{22, 1, 15}, Case{2, 5, 23}, Case{14, 1, 12}}) {
        ASSERT_TRUE(state->SetItem(c.item, c.value)) << c.item;
        EXPECT_EQ((m_gpu.reg(0xE08) >> c.bit) & 1u, 1u) << c.item;
        state->SetItem(c.item, 0);
    }
    const std::uint32_t word = m_gpu.reg(0xE08);
    EXPECT_FALSE(state->SetItem(7, 1));
    EXPECT_FALSE(state->SetItem(9, 1));
    std::uint32_t value = 0;
    EXPECT_FALSE(state->GetItem(16, value));
    EXPECT_EQ(m_gpu.reg(0xE08), word);
    ASSERT_TRUE(state->GetItem(7, value));
    EXPECT_EQ(value, 0x300000u);
}

struct BringUpCase {
    std::uint16_t deviceId;
    int family;
    const char* line;
};

class Tarsa4xBringUp : public Tarsa4xLoaderTest, public ::testing::WithParamInterface<BringUpCase> {};

TEST_P(Tarsa4xBringUp, LoadsInOrderStartsThenASecondRunSkips)
{
    const auto& c = GetParam();
    CTarsa4xMicrocodeLoader* l = loader(c.deviceId);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(m_device->GetFamilyCode(), c.family);
    EXPECT_TRUE(logged(c.line));
    m_gpu.smn[0]->poke(0x3B10050, (c.family == 21 ? 0x69u : 0x67u) << 16);
    m_engine->pmfwRunning = true; // the minimal firmware runs: flags set, the chip's signature in the scratch
    EXPECT_FALSE(l->IsSmuActive());
    EXPECT_TRUE(logged("CTarsa4xMicrocodeLoader::IsSmuActive() - Mini PMFW is running"));
    m_gpu.smn[0]->poke(0x3B10050, 0);
    m_engine->pmfwRunning = false;

    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_EQ(m_engine->bootCommands(),
              (std::vector<std::uint32_t>{0x80000, 0x10000000, 0x10000, 0xB0000, 0xD0000, 0xC0000, 0xF0000, 0x20000}));
    EXPECT_EQ(m_engine->boot[0].bytes.size(), 6816u) << "production key database";
    EXPECT_TRUE(logged("CTarsa4xMicrocodeLoader::LoadMicroEngineUcodes() - LoadFirmwareBuffer(OSK_FIRMWARE_ID__SMU, "
                       "NULL, 0) default SMC firmware loading\n"));
    EXPECT_TRUE(logged("CTarsa4xMicrocodeLoader::LoadFirmwareBuffer. Looking for 0x1"));
    // Shared stacks show the first id of their group.
    const std::vector<std::uint32_t> images = {1,  42, 43, 21, 22, 9,  58, 62, 62, 57, 60, 60, 59,
                                               64, 64, 64, 64, 28, 29, 44, 25, 26, 52, 53};
    EXPECT_EQ(loadedImageIds(), images);
    EXPECT_EQ(m_engine->sdmaLiteStarts, 1u);
    EXPECT_TRUE(logged("CTarsa4xMicrocodeLoader::LoadMicroEngineUcodes() - signed load all ucodes."));
    // No hook: nothing started yet.
    EXPECT_EQ(m_gpu.reg(0xA803) & 0x14000000u, 0x14000000u);
    EXPECT_EQ(smn(0x1403BAC), 0u);

    m_machine->trace().enable();
    ASSERT_TRUE(l->StartMicroEngines(0x3FFFFFFF, 0));
    EXPECT_TRUE(logged("WaitForAutoLoadComplete649 Successful : RLC_Status: 0 RLC_RLCS_BOOTLOAD_STATUS: 80000008"));
    EXPECT_EQ(m_gpu.reg(0xA803) & 0x14000000u, 0u);
    EXPECT_EQ(writes(0x30A4), std::vector<std::uint64_t>{0xC00});
    EXPECT_EQ(writes(0x30D9), std::vector<std::uint64_t>{0x1C000});
    EXPECT_EQ(writes(0xC900), (std::vector<std::uint64_t>{0xC00, 0xC00}));
    EXPECT_EQ(writes(0xA900), (std::vector<std::uint64_t>{0, 0, 0, 0, 4, 5, 0, 0xC, 0xD, 0}));
    EXPECT_EQ(writes(0xC800), (std::vector<std::uint64_t>{0xFC001400, 0xFC001400}));
    EXPECT_EQ(m_gpu.reg(0xC807), 0x0C000000u);
    const std::pair<std::uint32_t, std::uint32_t> doorbells[] = {
        {0x1403BAC, 0x30000007}, {0x1403BB0, 1}, {0x1403BB4, 0x3000001D}, {0x1403BB8, 0x3000000D}, {0x1403BBC, 0x40000009}};
    for (auto [address, value] : doorbells)
        EXPECT_EQ(smn(address), value) << std::hex << address;
    ASSERT_TRUE(l->FinishMicroEngineStart());
    EXPECT_EQ(m_gpu.reg(0x3049), 0x3C0000u);

    const auto sent = m_engine->ring.size();
    CTarsa4xMicrocodeLoader second(m_device);
    ASSERT_TRUE(second.Initialize());
    EXPECT_TRUE(second.LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_TRUE(logged("CTarsa4xMicrocodeLoader::LoadMicroEngineUcodes() - Ucodes are already loaded. Skip."));
    EXPECT_EQ(m_engine->ring.size(), sent);
}

INSTANTIATE_TEST_SUITE_P(Chips, Tarsa4xBringUp,
                         ::testing::Values(BringUpCase{0x7540, 21, " TARSA48: Initializing A0 microcodes "},
                                           BringUpCase{0x7580, 22, " TARSA44: Initializing A0 microcodes "}));

TEST_F(Tarsa4xLoaderTest, TheAutoLoadHookStartsTheEnginesWithTheLoad)
{
    CTarsa4xMicrocodeLoader* l = loader(0x7540);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->EnableAutoLoadHooks(true));
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_EQ(m_gpu.reg(0xE010) & 1u, 1u);
    EXPECT_EQ(countLogged("UnHaltMicroEngines1373  entry."), 1u);
    EXPECT_EQ(smn(0x1403BBC), 0x40000009u);
    ASSERT_TRUE(l->StartMicroEngines(0x3FFFFFFF, 0));
    EXPECT_EQ(countLogged("UnHaltMicroEngines1373  entry."), 1u) << "no second start";
}

TEST_F(Tarsa4xLoaderTest, PowerPlayTableChoiceByIdsFusesMemoryAndVideoBios)
{
    struct Case {
        std::uint16_t device;
        std::uint8_t revision;
        std::uint32_t fuse0, fuse1, fbMiB, bios;
        int table;
    };
    const Case cases[] = {
        {0x748F, 0xF3, 0x7590C7, 0x000000, 8192, 0x1162, 1},
        {0x748F, 0xF3, 0x7590C7, 0x600000, 8192, 0x1162, 2},
        {0x748F, 0xF3, 0x7590C7, 0x600000, 8192, 0x11B7, 4},
        {0x748F, 0xF3, 0x7590C7, 0x300000, 8192, 0x1162, 0}, // R neither 0 nor 0x60
        {0x748F, 0xF0, 0x759000, 0x000000, 16384, 0x5A, 5},
        {0x748F, 0xF0, 0x759000, 0x600000, 8192, 0x5A, 10},
        {0x746F, 0xF6, 0x755100, 0x600000, 16384, 0x5A, 8},
        {0x746F, 0xF6, 0x755100, 0x000000, 8192, 0x5A, 0}, // the small-memory row wants revision 0xF3
        {0x746F, 0xF3, 0x755000, 0x000000, 8192, 0x5A, 11},
        {0x748F, 0xF3, 0x759000, 0x000000, 8192, 0x1162, 0}, // Q differs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.device << " " << int(c.revision) << " " << c.fuse0 << " "
                                        << c.fuse1 << " " << c.fbMiB << " " << c.bios);
        FakeVbiosSpec vbios;
        vbios.firmwareInfoContent = 4;
        vbios.gavrelTableId = c.bios;
        CTarsa4xMicrocodeLoader* l = loader(c.device, c.revision, vbios, c.fbMiB);
        ASSERT_NE(l, nullptr);
        m_gpu.smn[0]->poke(0x3820940, c.fuse0);
        m_gpu.smn[0]->poke(0x3820944, c.fuse1);
        EXPECT_EQ(l->ChoosePpTable(), c.table);
        restart();
    }
}

TEST_F(Tarsa4xLoaderTest, PowerPlayTableOverrideFollowsTheLoad)
{
    config("PPTABLE_OVERRIDE=1\n");
    FakeVbiosSpec vbios;
    vbios.gavrelTableId = 0x11B7;
    CTarsa4xMicrocodeLoader* l = loader(0x748F, 0xF3, vbios);
    ASSERT_NE(l, nullptr);
    m_gpu.smn[0]->poke(0x3820940, 0x7590C7);
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_TRUE(logged("Fuse ID: 0x7590/0xc7/0x0"));
    EXPECT_TRUE(logged("PPTable override success."));
    EXPECT_EQ(loadedImageIds().back(), 0x10003u) << "table 3, after the micro-engine images";
    std::uint32_t loaded = 0;
    m_device->GetDevState()->GetItem(2, loaded);
    EXPECT_EQ(loaded, 1u);
}

TEST_F(Tarsa4xLoaderTest, ForceRulesAndRefusedMasks)
{
    struct Case {
        std::uint64_t mask;
        std::uint32_t item4;
        bool allowed;
    };
    const Case cases[] = {{0x2000, 1, true},   {0x2000, 0, false}, {0x80000000000000ull, 1, true},
                          {0x2000 | 0x8000000000ull, 1, false}, {0x80000, 1, false}};
    CTarsa4xMicrocodeLoader* l = loader(0x7540);
    ASSERT_NE(l, nullptr);
    for (const auto& c : cases) {
        m_device->GetDevState()->SetItem(4, c.item4);
        EXPECT_EQ(l->IsForceLoadAllowed(c.mask), c.allowed) << std::hex << c.mask;
    }
    // JIR is known but not flagged: an allowed forced load still refuses it, sending nothing.
    m_device->GetDevState()->SetItem(4, 1);
    EXPECT_FALSE(l->LoadMicroEngineUcodes(0x2000, 8));
    EXPECT_TRUE(logged("CTarsa4xMicrocodeLoader Ucodes not supported.2000"));
    EXPECT_TRUE(m_engine->ring.empty());
    // Boot-loader buffers need a buffer; the family has no built-in ASD.
    EXPECT_FALSE(l->LoadBootLoaderBuffer(3, nullptr, 0));
    EXPECT_TRUE(logged(" LoadBootLoaderBuffer, Invalid buffer passed for id: 3"));
    EXPECT_FALSE(l->LoadAsd(nullptr, 0));
    EXPECT_TRUE(m_engine->boot.empty());
}

TEST_F(Tarsa4xLoaderTest, F32ConfigurationSwitchesTheMapAndTheStart)
{
    config("CPC_ARCH=1\n");
    CTarsa4xMicrocodeLoader* l = loader(0x7580);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(logged("Using F32 ucodes : 1"));
    for (osk_firmware_id id : {3, 4, 7})
        EXPECT_TRUE(l->m_defaultLoadMap[id]);
    for (osk_firmware_id id = 57; id <= 67; ++id)
        EXPECT_FALSE(l->m_defaultLoadMap[id]);
    m_machine->trace().enable();
    ASSERT_TRUE(l->UnHaltMicroEngines(RequestSet(), false));
    EXPECT_TRUE(writes(0xA900).empty()) << "no program counter and no MES without its image requested";
    EXPECT_EQ(m_gpu.reg(0xA803) & 0x14000000u, 0u);
    EXPECT_EQ(m_gpu.reg(0xA802) & 0x40000000u, 0u);
}

TEST_F(Tarsa4xLoaderTest, WaitsEndAtTheirLimitsOnVirtualTime)
{
    {
        CTarsa4xMicrocodeLoader* l = loader(0x7540);
        ASSERT_NE(l, nullptr);
        m_engine->faults.autoLoadNeverDone = true;
        ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
        const std::uint64_t start = now();
        EXPECT_FALSE(l->StartMicroEngines(0x3FFFFFFF, 0));
        EXPECT_GE(now() - start, 10'000'000'000ull);
        EXPECT_LT(now() - start, 11'000'000'000ull);
        EXPECT_TRUE(logged("WaitForAutoLoadComplete630CTarsa4xMicrocodeLoader::WaitForAutoLoadComplete() - Timeout "
                           "waiting for autoload completion."));
        EXPECT_EQ(smn(0x1403BAC), 0u) << "no doorbells without the autoload";
    }
    restart();
    {
        // An emulated chip waits until the library's one-hour cap.
        CTarsa4xMicrocodeLoader* l = loader(0x7540, 0xC1, FakeVbiosSpec(), 8192, true);
        ASSERT_NE(l, nullptr);
        m_engine->faults.autoLoadNeverDone = true;
        const std::uint64_t start = now();
        EXPECT_FALSE(l->WaitForAutoLoadComplete());
        EXPECT_GE(now() - start, 3600'000'000'000ull);
        EXPECT_LT(now() - start, 3601'000'000'000ull);
    }
    restart();
    {
        CTarsa4xMicrocodeLoader* l = loader(0x7540);
        ASSERT_NE(l, nullptr);
        m_engine->faults.sdmaLiteNeverDone = true;
        const std::uint64_t start = now();
        EXPECT_EQ(l->Tarsa4xHelper()->LoadSdmaLite(), 0u);
        EXPECT_GE(now() - start, 2'000'000'000ull);
        EXPECT_TRUE(logged(" LoadSDMALite() - Timeout waiting for loading SDMA Lite to complete."));
        m_gpu.setReg(0x11429, 1);
    }
}

TEST_F(Tarsa4xLoaderTest, ListsAndStagingSizes)
{
    ASSERT_NE(loader(0x7540), nullptr); // the images come from the simulated machine's provider
    for (int family : {21, 22}) {
        const auto chip = tarsa4x::BuildChipFirmware(family);
        EXPECT_EQ(chip.list.size(), 24u);
        EXPECT_EQ(chip.native.size(), 31u);
        EXPECT_EQ(chip.f32.size(), 14u);
        std::size_t on = 0;
        for (const auto& [id, flag] : chip.native)
            on += flag ? 1 : 0;
        EXPECT_EQ(on, 24u);
        for (const auto& d : chip.list) {
            EXPECT_LE(d.sizeDwords * 4, 0x80000u) << d.engineName;
            EXPECT_NE(d.image, nullptr) << d.engineName;
        }
    }
    for (std::uint32_t bytes : {tarsa4x::kTocBytes, tarsa4x::kSosBytes, tarsa4x::kSysDrvBytes, tarsa4x::kSocDrvBytes})
        EXPECT_LE(bytes, 0x80000u);
    const auto t44 = tarsa4x::BuildChipFirmware(22);
    EXPECT_EQ(t44.list[4].sizeDwords, 11392u);
    EXPECT_STREQ(t44.list[3].versionText, "#12444000");
    EXPECT_EQ(t44.list[9].image, t44.list[8].image) << "the PFP stacks share one image";
}

} // namespace
} // namespace hvx::test
