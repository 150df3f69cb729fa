// The KZ300-class loader on simulated accelerators of 2 and 4 AIDs: the load order of the native, VF and
// SR-IOV sets, images that only files give, the die bring-up at the XCD stride with absent XCDs left out,
// KZ308's fixed XCD pattern, the SMU table buffer and the VF register mailbox.
#include "OskTestFixture.h"
#include "kmd/FirmwareConfig.h"
#include "kmd/SmuInterface.h"
#include "kmd/loaders/KZ200MicrocodeLoader.h"
#include "kmd/loaders/KZ300FirmwareLists.h"
#include "kmd/loaders/KZ300MicrocodeLoader.h"

#include <sys/stat.h>

namespace hvx::test {
namespace {

using hvx::platform::sim::TraceFilter;

class MessageLog : public CSmuInterface {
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

class KZ300LoaderTest : public KmdTest {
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
    CKZ300MicrocodeLoader* loader(std::uint16_t deviceId = 0x74A1, unsigned aids = 4, std::uint32_t xcds = 0xFF)
    {
        BringupGpuSpec spec;
        spec.deviceId = deviceId;
        spec.revision = 0;
        spec.dies = aids;
        spec.fbSizeMiB = 16384;
        m_gpu = addGpu(spec);
        const int family = deviceId == 0x74A2 || deviceId == 0x74A3 ? 16 : deviceId >= 0x75A0 ? 17 : 15;
        m_engine = sim::addOskEngine(m_gpu, spec, sim::OskEngineSpec::accelerator(family, aids, xcds));
        install();
        CToolLog::Instance().SetLevel(4);
        m_device = createDevice(context());
        return m_device ? dynamic_cast<CKZ300MicrocodeLoader*>(m_device->GetMicrocodeLoader()) : nullptr;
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
    // Writes to an SMN address of one AID.
    std::vector<std::uint64_t> dieWrites(unsigned aid, std::uint32_t address)
    {
        std::vector<std::uint64_t> values;
        for (const auto& a : m_machine->trace().filter(TraceFilter().space(m_gpu.smn[aid]->name()).at(address).writes()))
            values.push_back(a.value);
        return values;
    }
    std::uint32_t die(unsigned aid, std::uint32_t address) { return static_cast<std::uint32_t>(m_gpu.smn[aid]->peek(address)); }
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

TEST_F(KZ300LoaderTest, LoadsTheNativeSetStartsEveryDieAndHandsTheSmuItsTableBuffer)
{
    CKZ300MicrocodeLoader* l = loader();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(logged(" KZ300: Initializing A0 microcodes "));
    MessageLog smu;
    l->SetSmuInterface(new void*(&smu));
    m_machine->trace().enable();
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    // Secure OS from the helper's images with the accelerator's drivers.
    EXPECT_EQ(m_engine->bootCommands(), (std::vector<std::uint32_t>{0x80000, 0x10000, 0xB0000, 0xD0000, 0xE0000, 0xC0000, 0x20000}));
    // The tables have no built-in image: left out with a Warning each.
    EXPECT_EQ(loadedImageIds(), (std::vector<std::uint32_t>{9, 21, 22, 23, 10, 10, 10, 10, 7, 5}));
    EXPECT_TRUE(logged("CKZ300MicrocodeLoader::LoadMicroEngineUcodesLFB() - no image for firmware id 0x61; left out."));
    EXPECT_TRUE(logged("CKZ300MicrocodeLoader::LoadMicroEngineUcodesLFB() - no image for firmware id 0x62; left out."));
    EXPECT_EQ(item(2), 1u);
    EXPECT_EQ(m_stdout.str().find("SMC FW"), std::string::npos) << "no set holds the SMU";
    for (unsigned a = 0; a < 4; ++a) {
        SCOPED_TRACE(a);
        for (std::uint32_t halt : {0x4988u, 0x6188u, 0x65008u, 0x66008u})
            EXPECT_EQ(dieWrites(a, halt), std::vector<std::uint64_t>{0});
        for (std::uint32_t x = 0; x < 2; ++x) {
            EXPECT_EQ(dieWrites(a, 0x3B000 + x * 0x40000), std::vector<std::uint64_t>{1});
            EXPECT_EQ(dieWrites(a, 0x8234 + x * 0x40000), std::vector<std::uint64_t>{0});
            EXPECT_EQ(dieWrites(a, 0x3B200 + x * 0x40000), std::vector<std::uint64_t>{1});
            EXPECT_EQ(die(a, 0xABE8 + x * 0x40000), 0x0D48BFF0u);
            EXPECT_EQ(die(a, 0x3E81C + x * 0x40000), a == 0 ? 0u : 4u);
        }
        EXPECT_EQ(die(a, 0x4B3C), 0x4000u);
    }
    // Every SDMA release is mirrored to one MMIO register.
    EXPECT_EQ(m_machine->trace().filter(TraceFilter().space(m_gpu.regs->name()).at(0x1262 * 4ull).writes()).size(), 16u);
    EXPECT_TRUE(l->AreAllMicroEnginesRunning());
    ASSERT_EQ(smu.messages.size(), 2u);
    EXPECT_EQ(smu.messages[0].first, 15u);
    EXPECT_EQ(smu.messages[1].first, 16u);
    const auto buffer = l->m_smuTableBuffer;
    EXPECT_NE(buffer, 0u);
    EXPECT_EQ((std::uint64_t{smu.messages[0].second} << 32) | smu.messages[1].second, buffer);

    // Repeated forced loads hand the SMU the same block: the pool does not run dry.
    m_device->GetDevState()->SetItem(4, 1);
    for (int run = 0; run < 40; ++run)
        ASSERT_TRUE(l->LoadMicroEngineUcodes(0x1, 8)) << run;
    EXPECT_EQ(smu.messages.size(), 82u);
    EXPECT_EQ(smu.messages.back().second, static_cast<std::uint32_t>(buffer));
    std::uint32_t session = 0;
    const std::uint8_t* ta = kmd::BuiltInImage(15, kmd::ImageKind::BootItem, 0x7A, 0x1000, "TA");
    EXPECT_TRUE(l->LoadTrustedApplicationWithAlloc(ta, 0x1000, &session)) << "the pool still has room";

    const auto sent = m_engine->ring.size();
    EXPECT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_TRUE(logged("CKZ300MicrocodeLoader::LoadMicroEngineUcodes() - Ucodes are already loaded. Skip."));
    EXPECT_EQ(m_engine->ring.size(), sent);
    l->SetSmuInterface(nullptr);
}

struct DieCase {
    std::uint16_t deviceId;
    unsigned aids;
    std::uint32_t xcds; // presence the fuses report
    std::vector<std::pair<unsigned, unsigned>> started; // (AID, XCD) whose RLC is switched on
};

class KZ300Dies : public KZ300LoaderTest, public ::testing::WithParamInterface<DieCase> {};

TEST_P(KZ300Dies, StartsEveryPresentXcdAtItsStride)
{
    const auto& c = GetParam();
    CKZ300MicrocodeLoader* l = loader(c.deviceId, c.aids, c.xcds);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(m_device->GetAidCount(), c.aids);
    m_machine->trace().enable();
    ASSERT_TRUE(l->StartMicroEngines(0x3FFFFFFF, 0));
    for (unsigned a = 0; a < c.aids; ++a) {
        EXPECT_EQ(dieWrites(a, 0x4988), std::vector<std::uint64_t>{0}) << a;
        for (unsigned x = 0; x < 2; ++x) {
            const bool started =
                std::find(c.started.begin(), c.started.end(), std::make_pair(a, x)) != c.started.end();
            EXPECT_EQ(dieWrites(a, 0x3B000 + x * 0x40000).size(), started ? 1u : 0u) << a << ":" << x;
            EXPECT_EQ(dieWrites(a, 0xA0C0 + x * 0x40000).size(), started ? 1u : 0u) << a << ":" << x;
        }
    }
    l->DisableRlcSmuHandshake();
    for (auto [a, x] : c.started)
        EXPECT_EQ((die(a, 0x3B10C + x * 0x40000) >> 23) & 1u, 1u);
    std::int32_t version = 0;
    ASSERT_TRUE(l->GetRunningUcodeVersion(1, &version));
    EXPECT_EQ(version, 0x42);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KZ300Dies,
    ::testing::Values(DieCase{0x74A1, 4, 0xFF, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}}},
                      DieCase{0x74A1, 2, 0b1101, {{0, 0}, {1, 0}, {1, 1}}},
                      DieCase{0x74A1, 4, 0b01000110, {{0, 1}, {1, 0}, {3, 0}}},
                      // KZ308's layout is fixed whatever its fuses say.
                      DieCase{0x74A2, 4, 0xFF, {{0, 0}, {1, 1}, {2, 0}, {3, 1}}},
                      DieCase{0x75A0, 2, 0b0011, {{0, 0}, {0, 1}}}));

TEST_F(KZ300LoaderTest, ListsAndMapsPerChip)
{
    ASSERT_NE(loader(), nullptr);
    struct Case {
        int family;
        std::size_t descriptors, native;
    };
    for (const Case& c : {Case{15, 16, 12}, Case{16, 14, 12}, Case{17, 15, 13}}) {
        const auto chip = kz300::BuildChipFirmware(c.family);
        EXPECT_EQ(chip.list.size(), c.descriptors) << c.family;
        EXPECT_EQ(chip.native.size(), c.native) << c.family;
        EXPECT_EQ(chip.vf.size(), 2u);
        EXPECT_EQ(chip.sriov.size(), 12u);
    }
    const auto kz308 = kz300::BuildChipFirmware(16);
    EXPECT_EQ(kz308.list[5].sizeDwords, 66832u);
    EXPECT_EQ(kz308.list[6].sizeDwords, 288u);
    EXPECT_EQ(kz308.list[6].jumpTableImageFlag, 1u);
    const auto kz300 = kz300::BuildChipFirmware(15);
    EXPECT_EQ(kz300.list[8].image, kz300.list[7].image) << "the two JIR descriptors share one image";
    EXPECT_EQ(kz300.list[2].image, kz300.list[1].image);
    FbBlockRecord firmware;
    ASSERT_TRUE(m_device->GetMemManager()->GetAllocationInfo(2, firmware));
    for (int family : {15, 16, 17})
        for (const auto& d : kz300::BuildChipFirmware(family).list)
            EXPECT_LE(d.sizeDwords * 4ull, firmware.size) << family << " " << d.engineName;
}

TEST_F(KZ300LoaderTest, TablesFromTheConfigurationGoLast)
{
    ASSERT_NE(loader(), nullptr);
    TempDir files;
    const std::uint8_t* p2s = kmd::BuiltInImage(15, kmd::ImageKind::MicroEngine, 97, 0x800, "P2S_TABLE");
    writeFile(files.file("p2s.bin"), std::string(reinterpret_cast<const char*>(p2s), 0x800));
    config("P2S_TABLE=" + files.file("p2s.bin") + "\n");
    CKZ300MicrocodeLoader l(m_device);
    ASSERT_TRUE(l.Initialize());
    ASSERT_TRUE(l.LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_EQ(loadedImageIds(), (std::vector<std::uint32_t>{97, 9, 21, 22, 23, 10, 10, 10, 10, 7, 5}));
}

TEST_F(KZ300LoaderTest, ForceRulesAndALoadWithoutImages)
{
    struct Case {
        std::uint16_t deviceId;
        std::uint64_t mask;
        std::uint32_t item4;
        bool loads;
        const char* line;
    };
    const Case cases[] = {
        {0x74A1, 0x1, 0, false, " Force load requested for microcodes  1 Allowed: 0"},
        {0x74A1, 0x1, 1, true, " Force load requested for microcodes  1 Allowed: 1"},
        {0x74A1, 0x2000, 1, false, "CKZ300MicrocodeLoader Ucodes not supported.2000"},
        {0x75A0, 0x2000, 1, false, "CKZ300MicrocodeLoader Ucodes not supported.2000"}, // known, not flagged
        {0x74A1, 0x200, 1, false, " Force load requested for microcodes  200 Allowed: 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.deviceId << " " << c.mask << " " << c.item4);
        CKZ300MicrocodeLoader* l = loader(c.deviceId);
        ASSERT_NE(l, nullptr);
        m_device->GetDevState()->SetItem(4, c.item4);
        EXPECT_EQ(l->LoadMicroEngineUcodes(c.mask, 8), c.loads);
        EXPECT_TRUE(logged(c.line));
        EXPECT_EQ(loadedImageIds().size(), c.loads ? 1u : 0u);
        EXPECT_EQ(item(2), 0u);
        restart();
    }
    // A request whose every image is missing sends nothing, fails and records nothing.
    CKZ300MicrocodeLoader* l = loader();
    ASSERT_NE(l, nullptr);
    RequestSet tables{{97, 1}, {98, 1}};
    EXPECT_FALSE(l->LoadMicroEngineUcodesLFB(tables, l->m_defaultLoadMap, false));
    EXPECT_TRUE(logged("CKZ300MicrocodeLoader::LoadMicroEngineUcodesLFB() - no image to load; nothing sent."));
    EXPECT_TRUE(m_engine->ring.empty());
    EXPECT_TRUE(m_engine->boot.empty());
}

TEST_F(KZ300LoaderTest, TheSmuTableBufferIsLeftOutOn74A0)
{
    CKZ300MicrocodeLoader* l = loader(0x74A0);
    ASSERT_NE(l, nullptr);
    MessageLog smu;
    l->SetSmuInterface(new void*(&smu));
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_TRUE(smu.messages.empty());
    EXPECT_EQ(l->m_smuTableBuffer, 0u);
    l->SetSmuInterface(nullptr);
}

TEST_F(KZ300LoaderTest, SriovHostAndVirtualFunctionSets)
{
    {
        CKZ300MicrocodeLoader* l = loader();
        ASSERT_NE(l, nullptr);
        ASSERT_TRUE(l->LoadSRIOVUcodes(0));
        EXPECT_EQ(loadedImageIds(), (std::vector<std::uint32_t>{9, 21, 22, 23, 19, 10, 10, 10, 10, 7, 5, 20}));
        EXPECT_EQ(l->KZ200Helper()->m_loadState, 1u);
        EXPECT_TRUE(logged("CKZ300MicrocodeLoader::AreSriovMicroEnginesRunning: Exit. Status:  1"));
        EXPECT_EQ(item(2), 1u);
    }
    restart();
    {
        CKZ300MicrocodeLoader* l = loader(0x74B4); // a virtual function
        ASSERT_NE(l, nullptr);
        ASSERT_TRUE(m_device->IsVirtualFunction());
        ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
        EXPECT_EQ(loadedImageIds(), (std::vector<std::uint32_t>{7, 5}));
        EXPECT_EQ(item(2), 0u);
        EXPECT_FALSE(l->LoadMicroEngineUcodes(0x2000, 8));
        EXPECT_TRUE(logged("LoadVFUcodes CKZ300MicrocodeLoader Ucodes not supported.2000"));
    }
}

TEST_F(KZ300LoaderTest, TheVfRegisterMailboxWaitsASecondAtMost)
{
    CKZ300MicrocodeLoader* l = loader();
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->WriteMMRegister(0x1234, 0xAB, true));
    EXPECT_EQ(m_engine->vfMailboxWrites, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x1234, 0xAB}}));
    EXPECT_EQ(m_gpu.reg(0x1234), 0xABu);
    m_engine->faults.vfMailboxStuck = true;
    const std::uint64_t start = now();
    EXPECT_FALSE(l->WriteMMRegister(0x1234, 0xCD, true));
    EXPECT_GE(now() - start, 1'000'000'000ull);
    EXPECT_LT(now() - start, 2'000'000'000ull);
    // The line has no library prefix.
    EXPECT_TRUE(logged("(Error) WriteMMRegister1276CKZ300MicrocodeLoader::WriteMMRegister() - Timeout writing to VF register"));
    EXPECT_EQ(m_gpu.reg(0x1234), 0xABu);
}

TEST_F(KZ300LoaderTest, RapTaLoadsFromItsFileAnswersCommandsAndIsFoundLoadedByALaterRun)
{
    CKZ300MicrocodeLoader* l = loader();
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->InvokeRapCmd(2));
    EXPECT_TRUE(logged("CKZ300MicrocodeLoader::InvokeRapCmd - RAP TA not loaded"));
    TempDir files;
    const std::uint8_t* ta = kmd::BuiltInImage(15, kmd::ImageKind::BootItem, 0x7A, 0x2000, "RAP_TA");
    writeFile(files.file("rap.sbin"), std::string(reinterpret_cast<const char*>(ta), 0x2000));
    ::chmod(files.file("rap.sbin").c_str(), 0644);
    ASSERT_TRUE(l->LoadRapTa(files.file("rap.sbin").c_str()));
    EXPECT_TRUE(logged("CKZ300MicrocodeLoader::LoadRapTa - Succesfully loaded TA"));
    EXPECT_TRUE(logged("CKZ300MicrocodeLoader::InvokeRapCmd -  successfully initialized TA "));
    EXPECT_TRUE(logged(files.file("rap.sbin")) && logged("SHA-256")) << "the file's Warning line";
    FbBlockRecord block;
    ASSERT_TRUE(m_device->GetMemManager()->GetAllocationInfo(7, block));
    EXPECT_EQ(item(17), 1u);
    EXPECT_EQ(item(18), m_engine->sessions.back());
    EXPECT_EQ((std::uint64_t{item(20)} << 32) | item(19), block.fbOffset);
    EXPECT_EQ(m_stdout.str().find("Read back"), std::string::npos) << "no dump for the initialisation";

    ASSERT_TRUE(l->InvokeRapCmd(2));
    const std::string dump = "\n     Read back TA command content:\n"
                             "     TaCmd.cmd_id                                  : 0x2\n"
                             "     TaCmd.resp_id                                 : 0x2\n"
                             "     TaCmd.validation_method_id                    : 0x1\n"
                             "     TaCmd.rap_status                              : 0x0\n"
                             "     TaCmd.rap_out_message.last_subsection         : 0x2\n"
                             "     TaCmd.rap_out_message.num_total_reg_rbk       : 0x8\n"
                             "     TaCmd.rap_out_message.num_valid_reg_rbk       : 0x8\n"
                             "     TaCmd.rap_out_message.last_reg_rbk_addr       : 0x3b000\n"
                             "     TaCmd.rap_out_message.last_reg_rbk_val        : 0x1\n"
                             "     TaCmd.rap_out_message.last_reg_rbk_val_exptd  : 0x1\n"
                             "     TaCmd.rap_out_message.tee_status              : 0x0\n";
    EXPECT_EQ(m_stdout.str(), dump);
    EXPECT_TRUE(logged("CKZ300MicrocodeLoader::InvokeRapCmd  TaCmd.rap_out_message.last_reg_rbk_addr       : 0x3b000"));

    // A later run finds the TA through the device state and only initialises it again; the file is not read.
    CKZ300MicrocodeLoader later(m_device);
    ASSERT_TRUE(later.Initialize());
    const auto invokes = m_engine->invokes.size();
    EXPECT_TRUE(later.LoadRapTa("/no/such/file"));
    EXPECT_TRUE(logged("CKZ300MicrocodeLoader::LoadRapTa - RAP TA already loaded"));
    EXPECT_EQ(m_engine->invokes.size(), invokes + 1);
    EXPECT_EQ(m_engine->invokes.back(), std::make_pair(item(18), 1u));
    EXPECT_EQ(countLogged("LoadTrustedApplication() Enter."), 1u);
}

TEST_F(KZ300LoaderTest, RapTaFilesThatAreMissingTooLargeOrOpenToOthersAreRefused)
{
    CKZ300MicrocodeLoader* l = loader();
    ASSERT_NE(l, nullptr);
    TempDir files;
    writeFile(files.file("large.sbin"), std::string(0x80001, 'x'));
    ::chmod(files.file("large.sbin").c_str(), 0644);
    writeFile(files.file("open.sbin"), std::string(0x100, 'x'));
    ::chmod(files.file("open.sbin").c_str(), 0666);
    for (const std::string& path : {files.file("missing.sbin"), files.file("large.sbin"), files.file("open.sbin")}) {
        EXPECT_FALSE(l->LoadRapTa(path.c_str())) << path;
        EXPECT_TRUE(logged("CKZ300MicrocodeLoader::LoadRapTa - the RAP TA file " + path)) << path;
    }
    EXPECT_TRUE(m_engine->ring.empty());
    EXPECT_EQ(item(17), 0u);
}

TEST_F(KZ300LoaderTest, ALoaderOnAnotherFamilyRefusesEverything)
{
    ASSERT_NE(loader(), nullptr);
    m_device->SetFamilyCode(8);
    CKZ300MicrocodeLoader l(m_device);
    EXPECT_FALSE(l.Initialize());
    EXPECT_TRUE(logged("Unsupported family 8"));
    m_device->SetFamilyCode(15);
    EXPECT_FALSE(l.LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_FALSE(l.LoadSRIOVUcodes(0));
    EXPECT_FALSE(l.StartMicroEngines(0x3FFFFFFF, 0));
    EXPECT_TRUE(logged("CKZ300MicrocodeLoader::LoadSRIOVUcodes - the loader was not initialised; nothing is done."));
    EXPECT_TRUE(m_engine->ring.empty());
}

} // namespace
} // namespace hvx::test
