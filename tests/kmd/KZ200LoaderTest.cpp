// The KZ200 loader and the accelerators' load helper on a simulated KZ200: the boot images, the SMU image
// first with the driver-buffer messages, the load order of the native, VF and SR-IOV sets, the unhalts,
// the MEC release through the VF register window, the force rules and the alternate boot images.
#include "OskTestFixture.h"
#include "kmd/FirmwareConfig.h"
#include "kmd/SmuInterface.h"
#include "kmd/loaders/KZ200FirmwareLists.h"
#include "kmd/loaders/KZ200MicrocodeLoader.h"

#include <sys/stat.h>

namespace hvx::test {
namespace {

using hvx::platform::sim::TraceFilter;

class CountingSmu : public CSmuInterface {
public:
    bool SetGavrelMode(std::uint16_t) override { return true; }
    bool GetGavrelMode(std::uint32_t*) override { return true; }
    void LoadGavrelTable(const void*, std::uint32_t) override {}
    bool InitializeDpm() override { return true; }
    bool ReinitializeSmuContext() override { return true; }
    bool GetGavrelTable(void**, std::uint32_t*, std::uint32_t) override { return false; }
    bool SendSmuMessage(std::uint32_t message, std::uint32_t argument) override
    {
        messages.emplace_back(message, argument);
        return true;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> messages;
};

class KZ200LoaderTest : public KmdTest {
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
    CKZ200MicrocodeLoader* loader(std::uint16_t deviceId = 0x7400,
                                  std::vector<std::pair<std::uint32_t, std::uint32_t>> registers = {})
    {
        BringupGpuSpec spec;
        spec.deviceId = deviceId;
        spec.revision = 0;
        m_gpu = addGpu(spec);
        auto engine = sim::OskEngineSpec::kz200();
        engine.miniPmfwSignature = 0x48;
        m_engine = sim::addOskEngine(m_gpu, spec, engine);
        for (auto [reg, value] : registers)
            m_gpu.regs->reg(std::uint64_t{reg} * 4).value(value);
        install();
        CToolLog::Instance().SetLevel(4);
        m_device = createDevice(context());
        return m_device ? dynamic_cast<CKZ200MicrocodeLoader*>(m_device->GetMicrocodeLoader()) : nullptr;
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

TEST_F(KZ200LoaderTest, BootsTheSecureOsLoadsTheSmuFirstThenTheSetAndStartsIt)
{
    CKZ200MicrocodeLoader* l = loader();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(logged(" KZ200: Initializing A0 microcodes "));
    CountingSmu smu;
    l->SetSmuInterface(new void*(&smu));
    EXPECT_FALSE(l->IsSmuActive());
    EXPECT_TRUE(logged("CTarsa21MicrocodeLoader::IsSmuActive() - Mini PMFW is running"));

    m_machine->trace().enable();
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_EQ(m_engine->bootCommands(), (std::vector<std::uint32_t>{0x80000, 0x10000, 0x20000}));
    EXPECT_EQ(m_engine->boot[0].bytes.size(), 3632u) << "production key database";
    EXPECT_EQ(m_engine->boot[2].bytes.size(), 87168u);
    EXPECT_NE(m_stdout.str().find("SMC FW load success."), std::string::npos);
    // SMU alone, then one frame-buffer load; shared images show the id of their first descriptor.
    EXPECT_EQ(loadedImageIds(), (std::vector<std::uint32_t>{1, 9, 21, 22, 23, 10, 10, 10, 10, 10, 7, 5, 7, 12, 12}));
    EXPECT_FALSE(m_engine->autoLoadStarted) << "no autoload on this chip";
    // The SMU learns its driver buffer once it runs the full firmware.
    ASSERT_EQ(smu.messages.size(), 2u);
    EXPECT_EQ(smu.messages[0].first, 17u);
    EXPECT_EQ(smu.messages[1].first, 18u);
    EXPECT_EQ((std::uint64_t{smu.messages[0].second} << 32 | smu.messages[1].second) & 0xFFF, 0u);
    for (std::uint32_t reg : {0x128A, 0x188A, 0x1E02A, 0x1E42A, 0x1E82A, 0x208D})
        EXPECT_EQ(writes(reg), std::vector<std::uint64_t>{0}) << std::hex << reg;
    EXPECT_EQ(m_gpu.reg(0xEC00) & 1u, 1u);
    EXPECT_EQ(m_gpu.reg(0xEC80) & 1u, 1u);
    EXPECT_TRUE(writes(0x21B6).empty()) << "no CP CE, PFP or ME image on this chip";
    EXPECT_EQ(item(2), 1u);
    EXPECT_TRUE(l->AreAllMicroEnginesRunning());
    // An SMU load while the SMU runs sends nothing.
    const auto sent = m_engine->ring.size();
    EXPECT_TRUE(l->LoadFirmwareBuffer(0x100000, nullptr, 0));
    EXPECT_TRUE(logged("CKZ200MicrocodeLoader::LoadFirmwareBuffer. SMU Firmware is running already "));
    EXPECT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_TRUE(logged("CKZ200MicrocodeLoader::LoadMicroEngineUcodes() - Ucodes are already loaded. Skip."));
    EXPECT_EQ(m_engine->ring.size(), sent);
    l->SetSmuInterface(nullptr);
}

TEST_F(KZ200LoaderTest, AFailedSmuLoadStopsTheLoad)
{
    CKZ200MicrocodeLoader* l = loader();
    ASSERT_NE(l, nullptr);
    m_engine->faults.failCommandId = 6;
    m_engine->faults.failStatus = 0xA;
    EXPECT_FALSE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_NE(m_stdout.str().find("SMC FW load failed."), std::string::npos);
    EXPECT_TRUE(logged("CKZ200MicrocodeLoader::LoadMicroEngineUcodes() - SMC firmware load  failed: bResult: 0x0"));
    EXPECT_EQ(loadedImageIds(), std::vector<std::uint32_t>{1}) << "the refused SMU image only";
    EXPECT_EQ(item(2), 0u);
}

TEST_F(KZ200LoaderTest, AlternateBootImagesByTheirRegisters)
{
    struct Case {
        std::uint32_t reg160A4, reg1ACBB;
        std::uint32_t sos, sysDrv;
    };
    for (const Case& c : {Case{0x00A00000, 0, 83024, 125072}, Case{0x00A10000, 1, 83024, 125072},
                          Case{0x00A10000, 0, 87168, 137360}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.reg160A4 << " " << c.reg1ACBB);
        CKZ200MicrocodeLoader* l = loader(0x7400, {{0x160A4, c.reg160A4}, {0x1ACBB, c.reg1ACBB}});
        ASSERT_NE(l, nullptr);
        ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
        ASSERT_EQ(m_engine->boot.size(), 3u);
        EXPECT_EQ(m_engine->boot[1].bytes.size(), c.sysDrv);
        EXPECT_EQ(m_engine->boot[2].bytes.size(), c.sos);
        restart();
    }
}

TEST_F(KZ200LoaderTest, HelperImagesPerAcceleratorFamily)
{
    ASSERT_NE(loader(), nullptr);
    struct Case {
        int family;
        bool production;
        std::uint32_t keyDb, soc, had;
        int socAnswer;
    };
    for (const Case& c : {Case{8, false, 2960, 0, 0, -2}, Case{15, true, 9136, 102912, 33280, 0},
                          Case{16, false, 7952, 102912, 25088, 0}, Case{17, false, 6176, 111104, 45568, 0}}) {
        m_device->SetFamilyCode(c.family);
        CKZ200MicrocodeLoadHelper helper(m_device);
        helper.m_bProductionKeys = c.production;
        const std::uint8_t* image = nullptr;
        std::uint32_t size = 0;
        ASSERT_TRUE(helper.GetKeyDatabaseImage(&image, &size));
        EXPECT_EQ(size, c.keyDb) << c.family;
        size = 0;
        EXPECT_EQ(helper.GetSocDrvImage(&image, &size), c.socAnswer) << c.family;
        EXPECT_EQ(size, c.soc);
        size = 0;
        EXPECT_EQ(helper.GetHadDrvImage(&image, &size), c.socAnswer);
        EXPECT_EQ(size, c.had);
        EXPECT_FALSE(helper.GetTocImage(&image, &size));
    }
    m_device->SetFamilyCode(8);
}

TEST_F(KZ200LoaderTest, ForceRules)
{
    struct Case {
        std::uint16_t deviceId;
        std::uint64_t mask;
        std::uint32_t item4;
        bool allowed;
    };
    const Case cases[] = {
        {0x7400, 0x1, 1, true},     {0x7400, 0x1, 0, false},    {0x7400, 0x2000, 1, true},
        {0x7400, 0x40, 1, true},    {0x7400, 0x100000, 1, false}, {0x7400, 0x8000000000ull, 1, true},
        {0x7410, 0x1, 1, false},    {0x7410, 0x2000, 0, true},  {0x7410, 0x40, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.deviceId << " " << c.mask << " " << c.item4);
        CKZ200MicrocodeLoader* l = loader(c.deviceId);
        ASSERT_NE(l, nullptr);
        m_device->GetDevState()->SetItem(4, c.item4);
        EXPECT_EQ(l->IsForceLoadAllowed(c.mask), c.allowed);
        restart();
    }
    // A forced JIR on a virtual function passes the force test but the VF set does not flag it.
    CKZ200MicrocodeLoader* l = loader(0x7410);
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->LoadMicroEngineUcodes(0x2000, 8));
    EXPECT_TRUE(logged("LoadVFUcodes CKZ200MicrocodeLoader Ucodes not supported.2000"));
    EXPECT_TRUE(m_engine->ring.empty());
}

TEST_F(KZ200LoaderTest, AVirtualFunctionReleasesMecThroughItsRegisterWindow)
{
    CKZ200MicrocodeLoader* l = loader(0x7410);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(m_device->IsVirtualFunction());
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_EQ(loadedImageIds(), (std::vector<std::uint32_t>{7, 5, 7}));
    for (const auto& c : m_engine->ring)
        EXPECT_TRUE(c.viaVfRing);
    EXPECT_EQ(m_engine->vfMailboxWrites, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x208D, 0}}));
    EXPECT_EQ(m_gpu.reg(0x208D), 0u);
    EXPECT_EQ(item(2), 0u) << "the VF path records nothing";
}

TEST_F(KZ200LoaderTest, AStuckRegisterMailboxTimesOutAfterASecond)
{
    CKZ200MicrocodeLoader* l = loader(0x7410);
    ASSERT_NE(l, nullptr);
    m_engine->faults.vfMailboxStuck = true;
    const std::uint64_t start = now();
    EXPECT_FALSE(l->WriteVfRegister(0x208D, 0));
    EXPECT_GE(now() - start, 1'000'000'000ull);
    EXPECT_LT(now() - start, 2'000'000'000ull);
    EXPECT_TRUE(logged("WriteMMRegister1374CKZ100MicrocodeLoader::WriteMMRegister() - Timeout writing to VF register"));
    EXPECT_EQ(m_gpu.reg(0x208D), 0x50000000u);
    EXPECT_FALSE(l->UnHaltMicroEngines(RequestSet{{7, 1}}));
}

TEST_F(KZ200LoaderTest, SriovHostSetAndStartByMask)
{
    CKZ200MicrocodeLoader* l = loader();
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->LoadSRIOVUcodes(0));
    EXPECT_EQ(loadedImageIds(), (std::vector<std::uint32_t>{1, 9, 21, 22, 23, 19, 10, 10, 10, 10, 10, 7, 5, 20}));
    EXPECT_EQ(l->KZ200Helper()->m_loadState, 4u);
    EXPECT_TRUE(logged("CKZ200MicrocodeLoader::AreSriovMicroEnginesRunning: Exit. Status:  1"));
    EXPECT_EQ(item(2), 1u);
    EXPECT_TRUE(l->LoadSRIOVUcodes(0));
    EXPECT_TRUE(logged("CKZ200MicrocodeLoader::LoadSRIOVUcodes() - Ucodes are already loaded. Skip."));

    // A start by mask stops at an unsupported bit after taking the ones before it.
    m_gpu.setReg(0x128A, 1);
    m_machine->trace().enable();
    EXPECT_TRUE(l->StartMicroEngines(0x2 | 0x100, 0));
    EXPECT_TRUE(logged("CKZ200MicrocodeLoader Ucodes not supported.100"));
    EXPECT_EQ(writes(0x128A), std::vector<std::uint64_t>{0});
}

TEST_F(KZ200LoaderTest, ListsMapsAndStagingBlocks)
{
    ASSERT_NE(loader(), nullptr);
    const auto chip = kz200::BuildChipFirmware(8);
    ASSERT_EQ(chip.list.size(), 18u);
    EXPECT_EQ(chip.native.size(), 27u);
    EXPECT_EQ(chip.vf.size(), 27u);
    EXPECT_EQ(chip.sriov.size(), 22u);
    EXPECT_EQ(chip.list[9].firmwareId, 5);
    EXPECT_EQ(chip.list[9].jumpTableImageFlag, 1u);
    EXPECT_EQ(chip.list[10].image, chip.list[8].image) << "MEC1 shares the MEC image";
    FbBlockRecord firmware, bootLoader;
    ASSERT_TRUE(m_device->GetMemManager()->GetAllocationInfo(2, firmware));
    ASSERT_TRUE(m_device->GetMemManager()->GetAllocationInfo(1, bootLoader));
    for (const auto& d : chip.list)
        EXPECT_LE(d.sizeDwords * 4ull, firmware.size) << d.engineName;
    for (int family : {8, 15, 16, 17}) {
        const auto* s = kz200::BootImages(family);
        for (std::uint32_t bytes : {s->sos, s->sosAlternate, s->sysDrv, s->sysDrvAlternate, s->keyDbProduction,
                                    s->keyDbNonProduction, s->socDrv, s->intfDrv, s->rasDrv, s->hadDrv})
            EXPECT_LE(bytes, bootLoader.size) << family;
    }
}

TEST_F(KZ200LoaderTest, ALoaderOnAnotherFamilyRefusesEverything)
{
    ASSERT_NE(loader(), nullptr);
    m_device->SetFamilyCode(9);
    CKZ200MicrocodeLoader l(m_device);
    EXPECT_FALSE(l.Initialize());
    EXPECT_TRUE(logged("Unsupported family 9"));
    m_device->SetFamilyCode(8);
    EXPECT_FALSE(l.LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_TRUE(logged("CKZ200MicrocodeLoader::LoadMicroEngineUcodes - the loader was not initialised; nothing is done."));
    EXPECT_FALSE(l.LoadSRIOVUcodes(0));
    EXPECT_FALSE(l.StartMicroEngines(0x3FFFFFFF, 0));
    EXPECT_TRUE(m_engine->ring.empty());
    EXPECT_TRUE(m_engine->boot.empty());
}

} // namespace
} // namespace hvx::test
