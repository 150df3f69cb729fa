// The Tolmira and Xerrin microcode loaders on simulated SoCs whose security processor runs from power-on:
// the TOC per chip, the load order of every chip, the force rules, the autoload wait, the unhalt traces of
// the F32 and RS64 command processors, the SMU message before the wait and the staging blocks.
#include "OskTestFixture.h"
#include "kmd/FirmwareConfig.h"
#include "kmd/SmuInterface.h"
#include "kmd/loaders/SocFirmwareLists.h"
#include "kmd/loaders/TolmiraMicrocodeLoader.h"
#include "kmd/loaders/XerrinMicrocodeLoader.h"

#include <sys/stat.h>

namespace hvx::test {
namespace {

using hvx::platform::sim::TraceFilter;

// Records the messages the loader sends and how far the autoload had got at each.
class RecordingSmu : public CSmuInterface {
public:
    explicit RecordingSmu(std::function<unsigned()> progress) : m_progress(std::move(progress)) {}
    bool SetGavrelMode(std::uint16_t) override { return true; }
    bool GetGavrelMode(std::uint32_t*) override { return true; }
    void LoadGavrelTable(const void*, std::uint32_t) override {}
    bool InitializeDpm() override { return true; }
    bool ReinitializeSmuContext() override { return true; }
    bool GetGavrelTable(void**, std::uint32_t*, std::uint32_t) override { return false; }
    bool SendSmuMessage(std::uint32_t message, std::uint32_t argument) override
    {
        messages.push_back({message, argument, m_progress()});
        return true;
    }
    struct Sent {
        std::uint32_t message, argument;
        unsigned autoLoadReads;
        bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> messages;

private:
    std::function<unsigned()> m_progress;
};

class SocLoaderTest : public KmdTest {
protected:
    void SetUp() override
    {
        KmdTest::SetUp();
        kmd::SetStdOutForTests(&m_stdout);
    }
    void TearDown() override
    {
        ResetFirmwareConfigParserForTests();
        KmdTest::TearDown();
    }
    CSocMicrocodeLoader* loader(std::uint16_t deviceId, std::uint8_t internalRev = 0)
    {
        BringupGpuSpec spec;
        spec.deviceId = deviceId;
        spec.fbSizeMiB = 512;
        m_gpu = addGpu(spec);
        m_engine = sim::addOskEngine(m_gpu, spec, sim::OskEngineSpec::soc(familyOf(deviceId)));
        install();
        CToolLog::Instance().SetLevel(4);
        KmdDeviceContext c = context();
        c.internalRev = internalRev;
        m_device = createDevice(c);
        return m_device ? dynamic_cast<CSocMicrocodeLoader*>(m_device->GetMicrocodeLoader()) : nullptr;
    }
    static int familyOf(std::uint16_t deviceId)
    {
        switch (deviceId) {
        case 0x163F:
            return 7;
        case 0x164D:
            return 9;
        case 0x164E:
            return 10;
        case 0x1506:
            return 13;
        case 0x15BF:
            return 14;
        case 0x15C8:
            return 19;
        case 0x150E:
            return 20;
        case 0x1586:
            return 23;
        case 0x1114:
            return 24;
        default:
            return 25;
        }
    }
    void config(const std::string& text)
    {
        writeFile(m_firmware.file("firmware.ucfg"), text);
        ::chmod(m_firmware.file("firmware.ucfg").c_str(), 0644);
        ResetFirmwareConfigParserForTests();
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
    std::vector<std::uint32_t> tocSizes() const
    {
        std::vector<std::uint32_t> sizes;
        for (const auto& c : m_engine->ring)
            if (c.cmdId == 32)
                sizes.push_back(c.payload[2]);
        return sizes;
    }
    std::vector<std::uint64_t> writes(std::uint32_t reg)
    {
        std::vector<std::uint64_t> values;
        for (const auto& a : m_machine->trace().filter(TraceFilter().space(m_gpu.regs->name()).at(reg * 4ull).writes()))
            values.push_back(a.value);
        return values;
    }
    std::uint32_t item(std::uint32_t n)
    {
        std::uint32_t value = 0;
        m_device->GetDevState()->GetItem(n, value);
        return value;
    }
    std::uint64_t now() { return m_machine->virtualClock().now(); }

    BringupGpu m_gpu;
    std::shared_ptr<OskEngine> m_engine;
    CKMDDev* m_device = nullptr;
    std::ostringstream m_stdout;
};

// The F32 sets of the chips in the order the security processor receives them.
const std::vector<std::uint32_t> kVessarSet = {9, 21, 22, 23, 28, 29, 10, 4, 3, 2, 7};
const std::vector<std::uint32_t> kXerrinSet = {42, 43, 9, 21, 22, 28, 29, 25, 26, 52, 53, 27, 4, 3, 7, 44, 45};

struct ChipCase {
    std::uint16_t deviceId;
    std::uint8_t internalRev;
    int family;
    bool xerrinClass;
    const char* line;
    std::uint32_t tocBytes;
    std::vector<std::uint32_t> images; // image ids the engine saw, in order
};

class SocBringUp : public SocLoaderTest, public ::testing::WithParamInterface<ChipCase> {};

TEST_P(SocBringUp, LoadsTheChipsSetInOrderStartsItThenASecondRunSkips)
{
    const auto& c = GetParam();
    CSocMicrocodeLoader* l = loader(c.deviceId, c.internalRev);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(m_device->GetFamilyCode(), c.family);
    EXPECT_EQ(dynamic_cast<CXerrinMicrocodeLoader*>(l) != nullptr, c.xerrinClass);
    EXPECT_TRUE(logged(c.line)) << c.line;
    EXPECT_FALSE(l->AreAllMicroEnginesRunning());

    m_machine->trace().enable();
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_TRUE(m_engine->boot.empty()) << "the secure OS runs already: no boot-loader step";
    EXPECT_EQ(tocSizes(), std::vector<std::uint32_t>{c.tocBytes});
    EXPECT_EQ(loadedImageIds(), c.images);
    EXPECT_TRUE(m_engine->autoLoadStarted);
    EXPECT_EQ(item(2), 1u);
    EXPECT_TRUE(l->AreAllMicroEnginesRunning());
    EXPECT_EQ(m_gpu.reg(0xEC80) & 1u, 1u) << "restore list switched on";
    if (c.xerrinClass) {
        EXPECT_EQ(writes(0xF89A), std::vector<std::uint64_t>{0});
        EXPECT_EQ(writes(0xA803), std::vector<std::uint64_t>{0x01000000}) << "the CE halt stays";
        EXPECT_EQ(writes(0xA802), std::vector<std::uint64_t>{0});
        // MES scheduler and KIQ from their start addresses.
        EXPECT_EQ(writes(0xC800), (std::vector<std::uint64_t>{0xFC001400, 0xFC001400}));
        EXPECT_EQ(writes(0xC89D), (std::vector<std::uint64_t>{0x3FFFFFFF, 0x3FFFFFFF}));
        EXPECT_EQ(m_gpu.reg(0xC807), 0x0C000000u);
    } else {
        EXPECT_EQ(writes(0x128A), std::vector<std::uint64_t>{0});
        EXPECT_EQ(writes(0x21B6), (std::vector<std::uint64_t>{0x14000000, 0x10000000, 0}));
        EXPECT_EQ(writes(0x21B5), std::vector<std::uint64_t>{0});
    }

    const auto sent = m_engine->ring.size();
    std::unique_ptr<CMicrocodeLoader> second(c.xerrinClass ? MakeXerrinMicrocodeLoader(m_device)
                                                            : MakeTolmiraMicrocodeLoader(m_device));
    ASSERT_TRUE(second->Initialize());
    EXPECT_TRUE(second->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_EQ(countLogged("LoadMicroEngineUcodes() - Ucodes are already loaded. Skip."), 1u);
    EXPECT_EQ(m_engine->ring.size(), sent);
}

INSTANTIATE_TEST_SUITE_P(
    Chips, SocBringUp,
    ::testing::Values(
        ChipCase{0x163F, 0, 7, false, " Tolmira: Initializing A0 microcodes ", 1536, {9, 21, 22, 23, 28, 29, 10, 27, 4, 3, 2, 7}},
        ChipCase{0x164D, 0, 9, false, " Vessar: Initializing A0 microcodes ", 1536, kVessarSet},
        ChipCase{0x164E, 0, 10, false, " Corvel: Initializing A0 microcodes ", 1536,
                 {9, 21, 22, 23, 28, 29, 10, 4, 3, 2, 7, 12}},
        ChipCase{0x1506, 0, 13, false, " Wyndral: Initializing A0 microcodes ", 1536, kVessarSet},
        ChipCase{0x15BF, 0, 14, true, " Xerrin: Initializing A0 microcodes ", 2304, kXerrinSet},
        ChipCase{0x15C8, 0, 19, true, " Xerrin2: Initializing A0 microcodes ", 2304, kXerrinSet},
        ChipCase{0x150E, 3, 20, true, " Zorvat1: Initializing A0 microcodes ", 2304, kXerrinSet},
        // The B0 RLC images are the chip's second set.
        ChipCase{0x150E, 2, 20, true, " Zorvat1: Initializing B0 microcodes ", 2304,
                 {42, 43, 0x10009, 0x10015, 0x10016, 0x1001C, 0x1001D, 25, 26, 52, 53, 0x1001B, 4, 3, 7, 44, 45}},
        ChipCase{0x1586, 0, 23, true, " Cendril: Initializing A0 microcodes ", 2304, kXerrinSet},
        ChipCase{0x1114, 0, 24, true, " Fraskel: Initializing A0 microcodes ", 2304, kXerrinSet},
        ChipCase{0x1902, 0, 25, true, " Fraskel2e: Initializing A0 microcodes ", 2304, kXerrinSet}));

TEST_F(SocLoaderTest, ListsCarryEveryDescriptorField)
{
    ASSERT_NE(loader(0x164D), nullptr); // images come from the simulated machine's provider
    struct Count {
        int family;
        std::uint8_t internalRev;
        std::size_t entries;
    };
    for (const Count& c : {Count{7, 0, 14}, Count{9, 0, 13}, Count{10, 0, 12}, Count{13, 0, 12}, Count{14, 0, 32},
                           Count{19, 0, 32}, Count{20, 0, 22}, Count{20, 1, 22}, Count{23, 0, 22}, Count{24, 0, 17},
                           Count{25, 0, 17}})
        EXPECT_EQ(soc::BuildChipFirmware(c.family, c.internalRev).list.size(), c.entries) << c.family;
    const auto vessar = soc::BuildChipFirmware(9, 0);
    ASSERT_EQ(vessar.list.size(), 13u);
    EXPECT_STREQ(vessar.list[7].engineName, "ISP");
    EXPECT_EQ(vessar.list[7].sizeDwords * 4, 1247308u);
    EXPECT_EQ(vessar.native.size(), 21u);
    const FirmwareDescriptor& mec = vessar.list[5];
    EXPECT_EQ(mec.secondaryVersion, 43u);
    EXPECT_EQ(mec.jumpTableOffset, 65536u);
    EXPECT_EQ(mec.jumpTableSize, 224u);
    EXPECT_EQ(mec.extraWord, kmd::Crc32(mec.image, mec.sizeDwords * 4)) << "the image's check value";
    // Zorvat1's revisions: the restore list and the RLC versions differ.
    const auto a0 = soc::BuildChipFirmware(20, 0), b0 = soc::BuildChipFirmware(20, 1);
    EXPECT_EQ(a0.list[2].sizeDwords * 4, 30592u);
    EXPECT_EQ(b0.list[2].sizeDwords * 4, 30720u);
    EXPECT_STREQ(b0.list[0].versionText, "#290522436");
    // The VPE_ entry has no image; RS64 and MES entries carry their start addresses.
    EXPECT_EQ(a0.list.back().firmwareId, 72);
    EXPECT_EQ(a0.list.back().image, nullptr);
    const auto xerrin = soc::BuildChipFirmware(14, 0);
    EXPECT_EQ(xerrin.list[6].firmwareId, 57);
    EXPECT_EQ(xerrin.list[6].startAddressHi, 0x70000u);
    EXPECT_EQ(xerrin.list[10].image, xerrin.list[9].image) << "PFP stacks share one image";
    EXPECT_EQ(soc::BuildChipFirmware(8, 0).list.size(), 0u);
}

// Every image of these lists and every TOC fits the block the security processor takes it from.
TEST_F(SocLoaderTest, StagingBlocksHoldEveryImage)
{
    for (std::uint16_t id : {0x163F, 0x164D, 0x164E, 0x1506, 0x15BF, 0x15C8, 0x150E, 0x1586, 0x1114, 0x1902}) {
        SCOPED_TRACE(testing::Message() << std::hex << id);
        ASSERT_NE(loader(id), nullptr);
        FbBlockRecord firmware, toc;
        ASSERT_TRUE(m_device->GetMemManager()->GetAllocationInfo(2, firmware));
        ASSERT_TRUE(m_device->GetMemManager()->GetAllocationInfo(7, toc));
        const int family = m_device->GetFamilyCode();
        for (std::uint8_t rev : {0, 1})
            for (const auto& d : soc::BuildChipFirmware(family, rev).list)
                EXPECT_LE(d.sizeDwords * 4ull, firmware.size) << d.engineName;
        EXPECT_LE(soc::TocBytes(family), toc.size);
        restart();
    }
}

TEST_F(SocLoaderTest, TocPerChipAndZorvat1sRevisionChoice)
{
    struct Case {
        std::uint16_t deviceId;
        std::uint8_t internalRev;
        std::uint32_t item;
    };
    for (const Case& c : {Case{0x164D, 0, 80010}, Case{0x150E, 0, 80010}, Case{0x150E, 1, 0x10000 | 80010},
                          Case{0x150E, 2, 0x10000 | 80010}, Case{0x150E, 3, 80010}}) {
        ASSERT_NE(loader(c.deviceId, c.internalRev), nullptr);
        CTolmiraMicrocodeLoadHelper helper(m_device);
        const std::uint8_t* image = nullptr;
        std::uint32_t size = 0;
        ASSERT_TRUE(helper.GetTocImage(&image, &size));
        const int family = m_device->GetFamilyCode();
        EXPECT_EQ(image, kmd::BuiltInImage(family, kmd::ImageKind::BootItem, c.item, size, "TOC")) << int(c.internalRev);
        EXPECT_FALSE(helper.GetKeyDatabaseImage(&image, &size));
        restart();
    }
}

TEST_F(SocLoaderTest, ForceRulesPerFamily)
{
    struct Case {
        std::uint16_t deviceId;
        std::uint64_t mask;
        std::uint32_t item4;
        const char* ucfg;
        bool loads;
        const char* line;
        std::vector<std::uint32_t> images;
    };
    const Case cases[] = {
        {0x163F, 0x2000, 0, "", false, " Force load requested for microcodes  2000 Allowed: 0", {}},
        {0x163F, 0x1, 1, "", false, " Force load requested for microcodes  1 Allowed: 0", {}},
        {0x163F, 0x2000, 1, "", false, "CTolmiraMicrocodeLoader Ucodes not supported.2000", {}},
        {0x164E, 0x2000, 1, "", true, " Force load requested for microcodes  2000 Allowed: 1", {12}},
        // Vessar's ISP: only forced, and only once the configuration switches it on.
        {0x164D, 0x80000, 1, "", false, "CTolmiraMicrocodeLoader Ucodes not supported.80000", {}},
        {0x164D, 0x80000, 1, "ISP=true\n", true, " Allowed: 1", {15}},
        {0x15BF, 0x80000, 0, "", false, " Force load requested for microcodes  80000 Allowed: 0", {}},
        {0x15BF, 0x80000, 1, "", false, "CXerrinMicrocodeLoader Ucodes not supported.80000", {}},
        {0x15BF, 0x2000, 1, "JIR=true\n", true, " Allowed: 1", {12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.deviceId << " " << c.mask << " " << c.ucfg);
        config(c.ucfg);
        CSocMicrocodeLoader* l = loader(c.deviceId);
        ASSERT_NE(l, nullptr);
        m_device->GetDevState()->SetItem(4, c.item4);
        // A forced load goes on after a complete one, whose autoload the RLC still reports.
        m_device->GetDevState()->SetItem(2, 1);
        m_engine->autoLoadStarted = true;
        EXPECT_EQ(l->LoadMicroEngineUcodes(c.mask, 8), c.loads);
        EXPECT_TRUE(logged(c.line));
        if (!c.loads) {
            EXPECT_TRUE(m_engine->ring.empty());
        } else if (!c.images.empty()) {
            EXPECT_EQ(loadedImageIds(), c.images);
        }
        restart();
    }
}

TEST_F(SocLoaderTest, Vessar5IspGoesWithAnUnforcedLoadWhenTheConfigurationSwitchesItOn)
{
    config("ISP=true\n");
    CSocMicrocodeLoader* l = loader(0x164D);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    std::vector<std::uint32_t> expected = kVessarSet;
    expected.push_back(15);
    EXPECT_EQ(loadedImageIds(), expected);
}

TEST_F(SocLoaderTest, XerrinSendsItsSmuMessageBeforeTheAutoLoadWaitAndLogsItsCommandProcessor)
{
    CSocMicrocodeLoader* l = loader(0x15BF);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(logged("Using F32 ucodes"));
    RecordingSmu smu([this] { return m_engine->autoLoadReads; });
    l->SetSmuInterface(new void*(&smu)); // the loader keeps the cell
    m_gpu.setReg(0xE068, 0x1234);
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_EQ(smu.messages, (std::vector<RecordingSmu::Sent>{{0x16, 1, 0}}));
    EXPECT_TRUE(logged("CXerrinMicrocodeLoader::LoadMicroEngineUcodes() - IMU may be already loaded, Version : 0x1234"));
    EXPECT_TRUE(logged("WaitForAutoLoadComplete573 Successful : RLC_Status: 0 RLC_RLCS_BOOTLOAD_STATUS: 80000008"));
    l->SetSmuInterface(nullptr);
}

TEST_F(SocLoaderTest, Rs64StartsEveryPipeFromItsStartAddress)
{
    config("CPC_ARCH=1\n");
    CSocMicrocodeLoader* l = loader(0x15BF);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(logged("Using RS64 ucodes"));
    m_machine->trace().enable();
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    // Shared stacks show the first id of their group.
    EXPECT_EQ(loadedImageIds(), (std::vector<std::uint32_t>{42, 43, 9, 21, 22, 28, 29, 25, 26, 52, 53, 27, 58, 62, 62,
                                                            57, 60, 60, 59, 64, 64, 64, 64, 44, 45}));
    EXPECT_EQ(writes(0x30A4), (std::vector<std::uint64_t>{0xC00, 0xC00}));
    EXPECT_EQ(writes(0x30B9), (std::vector<std::uint64_t>{0x1C000, 0x1C000}));
    EXPECT_EQ(writes(0x30D9), (std::vector<std::uint64_t>{0x1C000, 0x1C000}));
    EXPECT_EQ(writes(0xC900), (std::vector<std::uint64_t>{0xC00, 0xC00, 0xC00, 0xC00}));
    EXPECT_EQ(writes(0xA900), (std::vector<std::uint64_t>{0, 1, 0, 0, 1, 0, 4, 5, 6, 7, 0, 0xC, 0xD, 0}));
    EXPECT_TRUE(writes(0xA802).empty()) << "no F32 MEC release";
    EXPECT_EQ(m_gpu.reg(0xC904) & 0x3C000000u, 0x3C000000u);
}

TEST_F(SocLoaderTest, AutoLoadTimeOutLeavesEnginesHaltedAndTheStateClear)
{
    CSocMicrocodeLoader* l = loader(0x163F);
    ASSERT_NE(l, nullptr);
    m_engine->faults.autoLoadNeverDone = true;
    m_machine->trace().enable();
    const std::uint64_t start = now();
    EXPECT_FALSE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_GE(now() - start, 10'000'000'000ull);
    EXPECT_LT(now() - start, 11'000'000'000ull);
    EXPECT_TRUE(logged("WaitForAutoLoadComplete440CTolmiraMicrocodeLoader::WaitForAutoLoadComplete() - Timeout waiting "
                       "for autoload completion."));
    EXPECT_TRUE(logged("WaitForAutoLoadComplete441 RLC_Status: 0 RLC_RLCS_BOOTLOAD_STATUS: 0"));
    EXPECT_TRUE(writes(0x21B6).empty());
    EXPECT_EQ(item(2), 0u);
}

TEST_F(SocLoaderTest, SingleImagesBootLoaderBuffersAndAsd)
{
    CSocMicrocodeLoader* l = loader(0x15BF);
    ASSERT_NE(l, nullptr);
    // The VPE_ mask goes out without an image (and the security processor loader refuses it); a mask
    // without a firmware id sends an empty list.
    EXPECT_FALSE(l->LoadFirmwareBuffer(CMicrocodeLoader::kExtendedBase + 0x10, nullptr, 0));
    EXPECT_TRUE(logged("image does not fit the ucode buffer; not sent."));
    // One table image, no wait and no start.
    ASSERT_TRUE(l->LoadFirmwareBuffer(0x1, nullptr, 0));
    EXPECT_EQ(loadedImageIds(), std::vector<std::uint32_t>{9});
    std::uint64_t address = 0;
    EXPECT_TRUE(l->GetFirmwareLoadAddress(0x1, address));
    EXPECT_NE(address, 0u);
    EXPECT_EQ(m_engine->autoLoadReads, 0u);
    // The helper has no key database: the buffer is reported missing, and id 3 records non-production keys.
    l->LoadBootLoaderBuffer(0, nullptr, 0);
    EXPECT_TRUE(logged(" LoadBootLoaderBuffer, Invalid buffer passed for id: 0"));
    const std::uint8_t* keys = kmd::BuiltInImage(14, kmd::ImageKind::BootItem, 40000, 0x400, "KEY_DB");
    l->LoadBootLoaderBuffer(3, keys, 0x400);
    EXPECT_FALSE(l->m_bProductionKeys);
    EXPECT_EQ(item(14), 1u);
    std::int32_t value = 0;
    EXPECT_FALSE(l->GetSpecialUcodeVersion(0x400000, &value));
    EXPECT_EQ(value, -1);
    // ASD: a caller's image only; the second load finds it loaded.
    EXPECT_FALSE(l->UnloadAsd());
    EXPECT_TRUE(logged(" Asd not loaded "));
    EXPECT_FALSE(l->LoadAsd(nullptr, 0));
    EXPECT_TRUE(logged(" Invalid ASD buffer "));
    const std::uint8_t* asd = kmd::BuiltInImage(14, kmd::ImageKind::BootItem, 0xA5D, 0x1000, "ASD");
    ASSERT_TRUE(l->LoadAsd(asd, 0x1000));
    const auto sent = m_engine->ring.size();
    EXPECT_TRUE(l->LoadAsd(asd, 0x1000));
    EXPECT_EQ(m_engine->ring.size(), sent);
    EXPECT_TRUE(l->UnloadAsd());
    EXPECT_EQ(item(8), 0u);
}

TEST_F(SocLoaderTest, ALoaderWithoutItsObjectsRefusesEveryOperation)
{
    ASSERT_NE(loader(0x15BF), nullptr);
    // A Tolmira loader on a Xerrin device: Initialize refuses the family and takes nothing.
    CTolmiraMicrocodeLoader l(m_device);
    EXPECT_FALSE(l.Initialize());
    EXPECT_TRUE(logged("Unsupported family 14"));
    EXPECT_FALSE(l.LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_TRUE(logged("CTolmiraMicrocodeLoader::LoadMicroEngineUcodes - the loader was not initialised; nothing is "
                       "done."));
    EXPECT_FALSE(l.LoadFirmwareBuffer(0x1, nullptr, 0));
    EXPECT_FALSE(l.LoadBootLoaderBuffer(0, nullptr, 0));
    EXPECT_TRUE(m_engine->ring.empty());
}

} // namespace
} // namespace hvx::test
