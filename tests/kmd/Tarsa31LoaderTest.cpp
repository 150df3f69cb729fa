// The Tarsa3x microcode loader bringing up simulated Tarsa31, Tarsa33 and Tarsa32 chips: boot items per
// chip, the 38-id order, the start deferred to StartMicroEngines unless the autoload is marked, RS64 and
// MES program counters per pipe, SDMA threads, doorbells, SDMA lite and the waits.
#include "OskTestFixture.h"
#include "kmd/FirmwareConfig.h"
#include "kmd/loaders/Tarsa31MicrocodeLoader.h"
#include "kmd/loaders/Tarsa3xFirmwareLists.h"

#include <algorithm>

#include <sys/stat.h>

namespace hvx::test {
namespace {

using hvx::platform::sim::TraceFilter;

struct Chip {
    std::uint16_t deviceId;
    int family;
};
constexpr Chip kTarsa31{0x7448, 11}, kTarsa33{0x7480, 12}, kTarsa32{0x7470, 18};

class Tarsa31LoaderTest : public OskLoaderTest {
protected:
    CTarsa31MicrocodeLoader* loader(Chip chip, std::uint8_t revision = 0xC1,
                                    sim::OskEngineSpec spec = sim::OskEngineSpec())
    {
        sim::OskEngineSpec engine = sim::OskEngineSpec::tarsa3x(chip.family);
        engine.miniPmfwSignature = spec.miniPmfwSignature;
        engine.secureOsRunning = spec.secureOsRunning;
        BringupGpuSpec gpu;
        gpu.deviceId = chip.deviceId;
        gpu.revision = revision;
        KmdDeviceContext c = contextOf(gpu);
        make(engine, chip.deviceId, &c, revision);
        return dynamic_cast<CTarsa31MicrocodeLoader*>(m_device->GetMicrocodeLoader());
    }
    // The header ids of the images command 6 took, in order (images shared by several ids show the
    // first id).
    std::vector<std::uint32_t> loadedImageIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& c : m_engine->ring)
            if (c.cmdId == 6)
                ids.push_back(c.imageId);
        return ids;
    }
    std::uint32_t smn(std::uint32_t address) { return static_cast<std::uint32_t>(m_gpu.smn[0]->peek(address)); }
    std::vector<std::uint64_t> writes(std::uint32_t reg)
    {
        std::vector<std::uint64_t> values;
        for (const auto& a : m_machine->trace().filter(TraceFilter().space(m_gpu.regs->name()).at(reg * 4ull).writes()))
            values.push_back(a.value);
        return values;
    }
    void restart()
    {
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
    }
};

struct BringUpCase {
    Chip chip;
    std::vector<std::uint32_t> bootCommands;
    std::vector<std::uint32_t> images; // after the SMU
    bool lastDoorbell;                 // 0x141E914 written
    bool tarsa32Doorbells;             // 0x3880 and 0x1410008 written
};

class Tarsa3xBringUp : public Tarsa31LoaderTest, public ::testing::WithParamInterface<BringUpCase> {};

TEST_P(Tarsa3xBringUp, LoadsInOrderStartsLaterThenASecondRunSkips)
{
    const auto& c = GetParam();
    CTarsa31MicrocodeLoader* l = loader(c.chip);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_EQ(m_engine->bootCommands(), c.bootCommands);
    std::vector<std::uint32_t> images = {1};
    images.insert(images.end(), c.images.begin(), c.images.end());
    EXPECT_EQ(loadedImageIds(), images);
    EXPECT_EQ(m_engine->commandIds().back(), 33u) << "autoload last";
    EXPECT_EQ(m_engine->sdmaLiteStarts, 1u);
    EXPECT_TRUE(logged("LSDMA load complete!"));
    EXPECT_NE(m_stdout.str().find("SMC FW load success."), std::string::npos);
    EXPECT_TRUE(logged("CTarsa31MicrocodeLoader::LoadMicroEngineUcodes() - signed load all ucodes."));
    // No autoload marker: the engines stay halted and no doorbell is written until StartMicroEngines.
    EXPECT_EQ(m_gpu.reg(0xF89A) & 1u, 1u);
    EXPECT_EQ(smn(0x141E900), 0u);
    EXPECT_FALSE(logged("UnHaltMicroEngines1484  entry."));

    ASSERT_TRUE(l->StartMicroEngines(0x3FFFFFFF, 0));
    EXPECT_TRUE(logged("WaitForAutoLoadComplete578 Successful : RLC_Status: 0 RLC_RLCS_BOOTLOAD_STATUS: 80000008"));
    EXPECT_EQ(m_gpu.reg(0xF89A) & 1u, 0u);
    EXPECT_EQ(m_gpu.reg(0xF8BA) & 1u, 0u);
    EXPECT_EQ(m_gpu.reg(0xA803) & 0x14000000u, 0u) << "PFP and ME unhalted";
    EXPECT_EQ(m_gpu.reg(0xC807), 0x0C000000u) << "MES started";
    EXPECT_TRUE(l->AreAllMicroEnginesRunning());
    EXPECT_EQ(smn(0x141E900), 0x30000007u);
    EXPECT_EQ(smn(0x141E910), 0x40000009u);
    EXPECT_EQ(smn(0x141E914), c.lastDoorbell ? 0x7000000Fu : 0u);
    EXPECT_EQ(smn(0x3880), c.tarsa32Doorbells ? 3u : 0u);
    EXPECT_EQ(smn(0x1410008), c.tarsa32Doorbells ? 0x2713u : 0u);
    ASSERT_TRUE(l->FinishMicroEngineStart());
    EXPECT_EQ(m_gpu.reg(0x3049), 0x3C0000u);

    const auto sent = m_engine->ring.size();
    CTarsa31MicrocodeLoader second(m_device);
    ASSERT_TRUE(second.Initialize());
    EXPECT_TRUE(second.LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_TRUE(logged("CTarsa31MicrocodeLoader::LoadMicroEngineUcodes() - Ucodes are already loaded. Skip."));
    EXPECT_EQ(m_engine->ring.size(), sent);
}

// Ids of shared images show the first id of their group (61 -> 60, 63 -> 62, 65..67 -> 64).
const std::vector<std::uint32_t> kRs64Order = {58, 62, 62, 57, 60, 60, 59, 64, 64, 64, 64};
std::vector<std::uint32_t> order(bool umsch)
{
    std::vector<std::uint32_t> ids = {42, 43, 21, 22, 9};
    ids.insert(ids.end(), kRs64Order.begin(), kRs64Order.end());
    for (std::uint32_t id : {19, 27, 28, 29, 44, 45, 25, 26, 52, 53})
        ids.push_back(id);
    if (umsch) {
        ids.push_back(55);
        ids.push_back(54);
    }
    return ids;
}

INSTANTIATE_TEST_SUITE_P(
    Chips, Tarsa3xBringUp,
    ::testing::Values(BringUpCase{kTarsa31, {0x80000, 0x10000000, 0x10000, 0x20000}, order(true), true, false},
                      BringUpCase{kTarsa33, {0x80000, 0x10000000, 0x10000, 0x20000}, order(true), false, false},
                      BringUpCase{kTarsa32,
                                  {0x80000, 0x10000, 0xB0000, 0xD0000, 0xE0000, 0xC0000, 0x20000},
                                  order(false),
                                  true,
                                  true}));

TEST_F(Tarsa31LoaderTest, TheAutoLoadMarkerStartsTheEnginesWithTheLoad)
{
    CTarsa31MicrocodeLoader* l = loader(kTarsa31);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->EnableAutoLoadHooks(true));
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_EQ(m_gpu.reg(0xE010) & 1u, 1u) << "marked before the autoload command";
    EXPECT_EQ(countLogged("UnHaltMicroEngines1484  entry."), 1u);
    EXPECT_EQ(m_gpu.reg(0xF89A) & 1u, 0u);
    EXPECT_EQ(smn(0x141E914), 0x7000000Fu);
    // StartMicroEngines finds the marker: no second wait or start.
    ASSERT_TRUE(l->StartMicroEngines(0x3FFFFFFF, 0));
    EXPECT_EQ(countLogged("UnHaltMicroEngines1484  entry."), 1u);
    EXPECT_EQ(countLogged("WaitForAutoLoadComplete578"), 1u);
}

TEST_F(Tarsa31LoaderTest, Rs64AndMesProgramCountersPerPipe)
{
    CTarsa31MicrocodeLoader* l = loader(kTarsa33);
    ASSERT_NE(l, nullptr);
    m_machine->trace().enable();
    RequestSet request = {{25, 1}, {44, 1}};
    ASSERT_TRUE(l->UnHaltMicroEngines(request, false));
    // Start address 0x7000000003000: 0xC00 and 0x1C000 for each pipe the select register names.
    EXPECT_EQ(writes(0x30A4), (std::vector<std::uint64_t>{0xC00, 0xC00}));
    EXPECT_EQ(writes(0x30B9), (std::vector<std::uint64_t>{0x1C000, 0x1C000}));
    EXPECT_EQ(writes(0x30A5), (std::vector<std::uint64_t>{0xC00, 0xC00}));
    EXPECT_EQ(writes(0xC900).size(), 4u);
    EXPECT_EQ(writes(0xC938), (std::vector<std::uint64_t>{0x1C000, 0x1C000, 0x1C000, 0x1C000}));
    // Select: PFP pipes 0, 1, back to 0; ME likewise; MEC 4..7 and 0; MES pipe 0 (0xC), pipe 1 (0xD), 0.
    EXPECT_EQ(writes(0xA900),
              (std::vector<std::uint64_t>{0, 1, 0, 0, 1, 0, 4, 5, 6, 7, 0, 0xC, 0xD, 0}));
    // CP_ME_CNTL: the PFP pulse of bits 18-19, the ME pulse of 20-21, then PFP and ME unhalted.
    const auto me = writes(0xA803);
    ASSERT_EQ(me.size(), 5u);
    EXPECT_EQ(me[0] & 0xC0000u, 0xC0000u);
    EXPECT_EQ(me[1] & 0xC0000u, 0u);
    EXPECT_EQ(me[2] & 0x300000u, 0x300000u);
    EXPECT_EQ(me[4] & 0x14000000u, 0u);
    EXPECT_EQ(writes(0xC904), (std::vector<std::uint64_t>{0x3C000000}));
    // MES start address 0xFFFFFFFFF0005000 for the scheduler and the KIQ pipe.
    EXPECT_EQ(writes(0xC800), (std::vector<std::uint64_t>{0xFC001400, 0xFC001400}));
    EXPECT_EQ(writes(0xC89D), (std::vector<std::uint64_t>{0x3FFFFFFF, 0x3FFFFFFF}));
    EXPECT_EQ(writes(0xC807), (std::vector<std::uint64_t>{0x40030010, 0, 0x0C000000}));
    EXPECT_TRUE(logged("CTarsa31MicrocodeLoader::UnHaltMicroEngines: CP_PFP_PRGRM_CNTR_START_HI : 0x1c000"));
    EXPECT_TRUE(logged("CTarsa31MicrocodeLoader::UnHaltMicroEngines: CP_MES_CNTL: 0xc000000"));
    // SDMA threads: halt bit and bit 13 cleared.
    EXPECT_EQ(writes(0xF89A), (std::vector<std::uint64_t>{0}));
}

TEST_F(Tarsa31LoaderTest, F32ConfigurationLoadsAndUnhaltsTheF32CommandProcessor)
{
    writeFile(m_firmware.file("firmware.ucfg"), "CPC_ARCH=1\n");
    ::chmod(m_firmware.file("firmware.ucfg").c_str(), 0644);
    ResetFirmwareConfigParserForTests();
    CTarsa31MicrocodeLoader* l = loader(kTarsa32);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(logged("Using F32 ucodes : 1"));
    for (osk_firmware_id id : {3, 4, 7})
        EXPECT_TRUE(l->m_defaultLoadMap[id]) << id;
    for (osk_firmware_id id = 57; id <= 67; ++id) {
        EXPECT_FALSE(l->m_defaultLoadMap[id]) << id;
        EXPECT_TRUE(l->m_sriovLoadMap[id]) << "the SR-IOV map keeps its RS64 entries";
    }
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    const auto ids = loadedImageIds();
    EXPECT_EQ(std::vector<std::uint32_t>(ids.begin() + 6, ids.begin() + 9), (std::vector<std::uint32_t>{4, 3, 7}));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 57u), 0);
    m_machine->trace().enable();
    ASSERT_TRUE(l->StartMicroEngines(0x3FFFFFFF, 0));
    EXPECT_TRUE(writes(0xA900).size() == 3u) << "only the MES selects";
    EXPECT_EQ(m_gpu.reg(0xA803) & 0x14000000u, 0u);
    EXPECT_EQ(m_gpu.reg(0xA802) & 0x40000000u, 0u);
    ResetFirmwareConfigParserForTests();
}

TEST_F(Tarsa31LoaderTest, VirtualFunctionLoadsItsSetAndStartsAtOnce)
{
    CTarsa31MicrocodeLoader* l = loader(Chip{0x73C4, 18}, 0x00);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(m_device->IsVirtualFunction());
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    // RS64 and MES images only, through the VF ring, no SMU and no boot items.
    std::vector<std::uint32_t> expected = kRs64Order;
    for (std::uint32_t id : {25, 26, 52, 53})
        expected.push_back(id);
    EXPECT_EQ(loadedImageIds(), expected);
    EXPECT_TRUE(m_engine->bootCommands().empty());
    EXPECT_TRUE(std::all_of(m_engine->ring.begin(), m_engine->ring.end(), [](const auto& c) { return c.viaVfRing; }));
    EXPECT_TRUE(logged("CTarsa31MicrocodeLoader::LoadVFUcodes() - Signed/Unsigned UCODE firmware loading: bResult: 0x1"));
    // A virtual function starts without the marker and programs no doorbells.
    EXPECT_EQ(countLogged("UnHaltMicroEngines1484  entry."), 1u);
    EXPECT_EQ(smn(0x141E900), 0u);
    std::uint32_t loaded = 1;
    m_device->GetDevState()->GetItem(2, loaded);
    EXPECT_EQ(loaded, 0u) << "a VF load leaves the device state alone";
}

TEST_F(Tarsa31LoaderTest, SriovHostLoadsItsSetThenStartsTheRlcvAndLoadsTheScheduler)
{
    writeFile(m_firmware.file("firmware.ucfg"), "SRIOV_PF=1\n");
    ::chmod(m_firmware.file("firmware.ucfg").c_str(), 0644);
    ResetFirmwareConfigParserForTests();
    CTarsa31MicrocodeLoader* l = loader(kTarsa32);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0)) << "an SR-IOV host loads its own set";
    EXPECT_TRUE(logged("LoadSRIOVUcodes :Entry."));
    EXPECT_TRUE(l->Tarsa31Helper()->m_bTocSwitch);
    std::vector<std::uint32_t> expected = {1, 42, 43, 21, 22, 9};
    expected.insert(expected.end(), kRs64Order.begin(), kRs64Order.end());
    for (std::uint32_t id : {19, 27, 28, 29, 68, 69, 44, 45, 25, 26, 52, 53})
        expected.push_back(id);
    EXPECT_EQ(loadedImageIds(), expected);
    const auto before = m_engine->ring.size();
    ASSERT_TRUE(l->StartMicroEngines(0x3FFFFFFF, 0));
    EXPECT_TRUE(logged("UnHaltMicroEnginesUnhalting RLCV "));
    EXPECT_EQ(m_gpu.reg(0xFB46), 1u);
    EXPECT_EQ(m_gpu.reg(0xEC45), 0xFu);
    // The scheduler image goes last, on its own.
    ASSERT_GT(m_engine->ring.size(), before);
    EXPECT_EQ(loadedImageIds().back(), 20u);
    ResetFirmwareConfigParserForTests();
}

TEST_F(Tarsa31LoaderTest, MiniFirmwareCountsAsInactiveAndIsReplaced)
{
    struct Case {
        Chip chip;
        std::uint32_t signature, other;
    };
    for (const Case& c : {Case{kTarsa31, 0x4F, 0x51}, Case{kTarsa33, 0x53, 0x4F}, Case{kTarsa32, 0x51, 0x53}}) {
        SCOPED_TRACE(c.chip.family);
        sim::OskEngineSpec spec;
        spec.miniPmfwSignature = c.signature;
        CTarsa31MicrocodeLoader* l = loader(c.chip, 0xC1, spec);
        ASSERT_NE(l, nullptr);
        EXPECT_FALSE(l->IsSmuActive());
        EXPECT_TRUE(logged("CTarsa31MicrocodeLoader::IsSmuActive() - Mini PMFW is running"));
        ASSERT_TRUE(l->LoadFirmwareBuffer(0x100000, nullptr, 0));
        EXPECT_EQ(loadedImageIds(), std::vector<std::uint32_t>{1});
        EXPECT_TRUE(l->IsSmuActive()) << "the full firmware replaced the mini one";
        // The running firmware is left alone.
        ASSERT_TRUE(l->LoadFirmwareBuffer(0x100000, nullptr, 0));
        EXPECT_TRUE(logged("CTarsa31MicrocodeLoader::LoadFirmwareBuffer. SMU Firmware is running already "));
        EXPECT_EQ(loadedImageIds().size(), 1u);
        // Another chip's signature is the full firmware.
        m_engine->pmfwRunning = false;
        m_gpu.smn[0]->poke(c.chip.family == 12 ? 0x3B10090 : 0x3B10088, c.other << 16);
        EXPECT_TRUE(l->IsSmuActive());
        restart();
    }
}

TEST_F(Tarsa31LoaderTest, WaitsEndAtTheirLimitsOnVirtualTime)
{
    struct Case {
        const char* name;
        void (*fault)(sim::OskFaults&);
        const char* error;
        std::uint64_t seconds;
    };
    const Case cases[] = {
        {"autoload", [](sim::OskFaults& f) { f.autoLoadNeverDone = true; },
         "WaitForAutoLoadComplete560CTarsa31MicrocodeLoader::WaitForAutoLoadComplete() - Timeout waiting for autoload "
         "completion.",
         10},
        {"sdma lite", [](sim::OskFaults& f) { f.sdmaLiteNeverDone = true; },
         " LoadSDMALite() - Timeout waiting for loading SDMA Lite to complete.", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTarsa31MicrocodeLoader* l = loader(kTarsa31);
        ASSERT_NE(l, nullptr);
        c.fault(m_engine->faults);
        const std::uint64_t start = now();
        if (std::string(c.name) == "autoload") {
            ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0)) << "the start is deferred";
            const std::uint64_t before = now();
            EXPECT_FALSE(l->StartMicroEngines(0x3FFFFFFF, 0));
            EXPECT_GE(now() - before, c.seconds * 1000000000ull);
            EXPECT_LT(now() - before, (c.seconds + 1) * 1000000000ull);
            EXPECT_TRUE(logged("WaitForAutoLoadComplete561 RLC_Status: 0 RLC_RLCS_BOOTLOAD_STATUS: 0"));
            EXPECT_EQ(m_gpu.reg(0xF89A) & 1u, 1u) << "nothing unhalted";
        } else {
            EXPECT_EQ(l->Tarsa31Helper()->LoadSdmaLite(), 0u);
            EXPECT_GE(now() - start, c.seconds * 1000000000ull);
            EXPECT_LT(now() - start, (c.seconds + 1) * 1000000000ull);
        }
        EXPECT_TRUE(logged(c.error));
        restart();
    }
}

TEST_F(Tarsa31LoaderTest, ListsRevisionVariantAndStagingSizes)
{
    ASSERT_NE(loader(kTarsa31), nullptr); // the images come from the simulated machine's provider
    struct Case {
        int family;
        std::size_t entries, native, vf, sriov;
    };
    for (const Case& c : {Case{11, 34, 32, 19, 18}, Case{12, 33, 32, 19, 18}, Case{18, 37, 35, 15, 35}}) {
        SCOPED_TRACE(c.family);
        const auto chip = tarsa3x::BuildChipFirmware(c.family, 0xC1);
        EXPECT_EQ(chip.list.size(), c.entries);
        EXPECT_EQ(chip.native.size(), c.native);
        EXPECT_EQ(chip.vf.size(), c.vf);
        EXPECT_EQ(chip.sriov.size(), c.sriov);
        EXPECT_EQ(chip.f32.size(), 14u);
        // Every image and boot item fits the normal 512 KiB staging and boot-loader blocks.
        for (const auto& d : chip.list) {
            EXPECT_LE(d.sizeDwords * 4, 0x80000u) << d.engineName;
            EXPECT_NE(d.image, nullptr) << d.engineName;
        }
        const auto* boot = tarsa3x::BootImages(c.family);
        ASSERT_NE(boot, nullptr);
        for (std::uint32_t bytes : {boot->toc, boot->sos, boot->sysDrv, boot->keyDbProduction, boot->socDrv})
            EXPECT_LE(bytes, 0x80000u);
    }
    const auto t33 = tarsa3x::BuildChipFirmware(12, 0xC1);
    auto rs64Pfp = std::find_if(t33.list.begin(), t33.list.end(), [](const auto& d) { return d.firmwareId == 57; });
    ASSERT_NE(rs64Pfp, t33.list.end());
    EXPECT_EQ(rs64Pfp->sizeDwords * 4, 90960u);
    EXPECT_EQ(rs64Pfp->startAddressLo, 0x3000u);
    EXPECT_EQ(rs64Pfp->startAddressHi, 0x70000u);
    const auto t32 = tarsa3x::BuildChipFirmware(18, 0xC1);
    auto jir = std::find_if(t32.list.begin(), t32.list.end(), [](const auto& d) { return d.firmwareId == 12; });
    auto jir1 = std::find_if(t32.list.begin(), t32.list.end(), [](const auto& d) { return d.firmwareId == 38; });
    ASSERT_TRUE(jir != t32.list.end() && jir1 != t32.list.end());
    EXPECT_EQ(jir->image, jir1->image);
    EXPECT_EQ(jir1->sizeDwords * 4, 396032u);
    // The Tarsa31 RLC_G image by revision.
    for (auto [revision, version] : {std::pair<std::uint8_t, const char*>{0xD6, "#13"}, {0xD7, "#128"}, {0xCE, "#13"}}) {
        const auto t31 = tarsa3x::BuildChipFirmware(11, revision);
        auto rlc = std::find_if(t31.list.begin(), t31.list.end(), [](const auto& d) { return d.firmwareId == 9; });
        ASSERT_NE(rlc, t31.list.end());
        EXPECT_STREQ(rlc->versionText, version) << int(revision);
        EXPECT_EQ(std::count_if(t31.list.begin(), t31.list.end(), [](const auto& d) { return d.firmwareId == 9; }), 1);
    }
}

TEST_F(Tarsa31LoaderTest, ForcedMasksRefusalsAndTrustedApplications)
{
    CTarsa31MicrocodeLoader* l = loader(kTarsa31, 0xD6);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(logged(" TARSA31: Initializing A0 microcodes "));
    EXPECT_STREQ(l->m_imageTable[9].versionText, "#13");
    m_device->GetDevState()->SetItem(4, 1);
    EXPECT_FALSE(l->LoadMicroEngineUcodes(0x80000, 8)) << "ISP is never forced on this family";
    EXPECT_TRUE(logged(" Force load requested for microcodes  80000 Allowed: 0"));
    EXPECT_FALSE(l->LoadMicroEngineUcodes(0x2000, 8)) << "JIR is known but not flagged";
    EXPECT_TRUE(logged("CTarsa31MicrocodeLoader Ucodes not supported.2000"));
    EXPECT_TRUE(m_engine->ring.empty());

    // A trusted application in memory the loader allocated: released once, on the successful unload.
    const std::uint8_t* ta = kmd::BuiltInImage(11, kmd::ImageKind::MicroEngine, 500, 0x2000, "ta");
    std::uint64_t address = 0;
    std::uint32_t session = 0;
    ASSERT_TRUE(l->LoadTrustedApplicationWithAlloc(ta, 0x2000, &address, 0x4000, &session));
    CBlockAllocator* pool = m_device->GetMemManager()->GetBlockAllocator();
    const auto held = pool->AllocatedPages().size();
    EXPECT_TRUE(l->UnloadTrustedApplication(session));
    EXPECT_EQ(pool->AllocatedPages().size(), held - 4);
    EXPECT_FALSE(l->UnloadTrustedApplication(session));
    EXPECT_EQ(pool->AllocatedPages().size(), held - 4);

    // The version and status registers.
    std::int32_t version = 0;
    m_gpu.setReg(0xEC03, 0x12345);
    EXPECT_TRUE(l->GetRunningUcodeVersion(0x1, &version));
    EXPECT_EQ(version, 0x345);
    EXPECT_FALSE(l->GetRunningUcodeVersion(CMicrocodeLoader::kExtendedBase + 12, &version)) << "not an SR-IOV host";
    EXPECT_EQ(version, -1);
    m_gpu.setReg(0x1607B, 0x210006);
    EXPECT_TRUE(l->GetSpecialUcodeVersion(0x800000, &version));
    EXPECT_EQ(version, 0x210006);
}

TEST_F(Tarsa31LoaderTest, UnsupportedFamilyAndHelperItems)
{
    CTarsa31MicrocodeLoader* l = loader(kTarsa33);
    ASSERT_NE(l, nullptr);
    CTarsa31MicrocodeLoadHelper* h = l->Tarsa31Helper();
    ASSERT_NE(h, nullptr);
    h->m_bProductionKeys = false;
    const std::uint8_t* image = nullptr;
    std::uint32_t size = 0;
    ASSERT_TRUE(h->GetKeyDatabaseImage(&image, &size));
    EXPECT_EQ(size, 4208u);
    EXPECT_TRUE(logged("Tarsa33 OskKeyDb...Loading NonProduction keyDB..."));
    image = nullptr;
    size = 0;
    EXPECT_EQ(h->GetDbgDrvImage(&image, &size), -2);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(h->GetSplTableImage(&image, &size), 0);
    EXPECT_EQ(size, 672u);
    // Display restore writes only when the saved status had bit 0.
    m_machine->trace().enable();
    h->SaveDisplayState();
    h->RestoreDisplayState();
    EXPECT_TRUE(writes(0x5001).empty());
    // The loader refuses a device of another family.
    m_device->SetFamilyCode(13);
    CTarsa31MicrocodeLoader other(m_device);
    EXPECT_FALSE(other.Initialize());
    EXPECT_TRUE(logged("Unsupported family 13"));
    m_device->SetFamilyCode(12);
}

} // namespace
} // namespace hvx::test
