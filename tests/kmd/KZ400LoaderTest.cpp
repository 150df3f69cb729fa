// The KZ400 family on a simulated KZ450: its register map without HDP roles (frame buffer addressed from
// 0), the "KZR" device state, a load of the images "firmware.ucfg" gives and nothing else, the dies'
// start without SDMA step and with MEC at 0x2A008 for present XCDs only, the SMU table buffer on every
// chip, the mailbox doorbell 0xA98D and the RAP TA found loaded.
#include "OskTestFixture.h"
#include "kmd/FirmwareConfig.h"
#include "kmd/MemAccess.h"
#include "kmd/SmuInterface.h"
#include "kmd/loaders/DevFactory.h"
#include "kmd/loaders/KZ400MicrocodeLoader.h"
#include "kmd/loaders/RegInfo.h"

#include <sys/stat.h>

namespace hvx::test {
namespace {

using hvx::platform::sim::TraceFilter;

class SmuMessages : public CSmuInterface {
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

class KZ400LoaderTest : public KmdTest {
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
    CKZ400MicrocodeLoader* loader(unsigned aids = 4, std::uint32_t xcds = 0xFF,
                                  const std::vector<std::pair<std::string, osk_firmware_id>>& images = {})
    {
        BringupGpuSpec spec;
        spec.deviceId = 0x75C0;
        spec.revision = 0;
        spec.dies = aids;
        spec.fbSizeMiB = 16384;
        spec.hdpBase = 0;
        m_gpu = addGpu(spec);
        m_engine = sim::addOskEngine(m_gpu, spec, sim::OskEngineSpec::accelerator(26, aids, xcds));
        install();
        configure(images);
        CToolLog::Instance().SetLevel(4);
        m_device = createDevice(context());
        return m_device ? dynamic_cast<CKZ400MicrocodeLoader*>(m_device->GetMicrocodeLoader()) : nullptr;
    }
    // "firmware.ucfg" naming a synthetic image file per configuration key.
    void configure(const std::vector<std::pair<std::string, osk_firmware_id>>& images)
    {
        if (images.empty())
            return;
        std::string text;
        for (const auto& [key, id] : images) {
            const std::uint8_t* image = kmd::BuiltInImage(15, kmd::ImageKind::MicroEngine, id, 0x1000, key.c_str());
            const std::string path = m_files.file(key + ".bin");
            writeFile(path, std::string(reinterpret_cast<const char*>(image), 0x1000));
            ::chmod(path.c_str(), 0644);
            text += key + "=" + path + "\n";
        }
        writeFile(m_firmware.file("firmware.ucfg"), text);
        ::chmod(m_firmware.file("firmware.ucfg").c_str(), 0644);
        ResetFirmwareConfigParserForTests();
    }
    std::vector<std::uint32_t> loadedImageIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& c : m_engine->ring)
            if (c.cmdId == 6)
                ids.push_back(c.imageId);
        return ids;
    }
    std::vector<std::uint64_t> dieWrites(unsigned aid, std::uint32_t address)
    {
        std::vector<std::uint64_t> values;
        for (const auto& a : m_machine->trace().filter(TraceFilter().space(m_gpu.smn[aid]->name()).at(address).writes()))
            values.push_back(a.value);
        return values;
    }
    std::uint32_t item(std::uint32_t n)
    {
        std::uint32_t value = 0;
        m_device->GetDevState()->GetItem(n, value);
        return value;
    }

    BringupGpu m_gpu;
    std::shared_ptr<OskEngine> m_engine;
    CKMDDev* m_device = nullptr;
    std::ostringstream m_stdout;
    TempDir m_files;
};

TEST_F(KZ400LoaderTest, RegisterMapWithoutHdpRolesAddressesTheFrameBufferFromZero)
{
    ASSERT_NE(loader(), nullptr);
    CKMDDevRegInfo* info = m_device->GetRegInfo();
    const std::pair<int, std::uint64_t> roles[] = {{0, 0x0},   {1, 0x6},         {2, 0x1},         {3, 0x14},
                                                   {4, 0x16},  {5, 0x15},        {6, 0xE08},       {7, 0xDE3},
                                                   {8, 0xBADBAD}, {9, 0xBADBAD}, {10, 0xBADBAD}, {11, 0xBADBAD}};
    for (auto [role, number] : roles)
        EXPECT_EQ(info->GetRegister(role), number) << role;
    EXPECT_EQ(m_device->GetMemAccess()->GetFbBase(), 0u);
    // The device state's record sits at its frame-buffer offset, which is also its MC address.
    FbBlockRecord record;
    ASSERT_TRUE(m_device->GetMemManager()->GetAllocationInfo(FB_BLOCK_STATE_RECORD, record));
    EXPECT_EQ(record.mcAddress, record.fbOffset);
    EXPECT_EQ(m_gpu.fb32(record.fbOffset), 0x4B5A5200u) << "\"KZR\"";
}

TEST_F(KZ400LoaderTest, DeviceStateItemsAndTheirRecord)
{
    ASSERT_NE(loader(), nullptr);
    CKMDDevState* state = m_device->GetDevState();
    auto word = [&] { return m_gpu.reg(0xE08); };
    std::uint32_t value = 0;

    m_gpu.setReg(0xE08, 0x12345678);
    EXPECT_FALSE(state->SetItem(21, 1));
    EXPECT_FALSE(state->SetItem(16, 1));
    EXPECT_FALSE(state->GetItem(23, value));
    EXPECT_EQ(word(), 0x12345678u);
    ASSERT_TRUE(state->GetItem(7, value));
    EXPECT_EQ(value, 0x300000u);
    ASSERT_TRUE(state->GetItem(12, value));
    EXPECT_EQ(value, 0u);
    ASSERT_TRUE(state->SetItem(1, 0x1FF));
    EXPECT_EQ(word() & 0xFF, 0xFFu);
    m_gpu.setReg(0xE08, 1u << 24);
    ASSERT_TRUE(state->SetItem(3, 2));
    EXPECT_EQ(word(), 0u) << "item 3 stores bit 0 of the value";
    const std::pair<std::uint32_t, std::uint32_t> flags[] = {{0, 29}, {2, 23}, {4, 8},   {5, 30}, {8, 10},
                                                             {11, 11}, {13, 25}, {14, 12}, {15, 13}, {17, 14}, {22, 15}};
    for (auto [id, bit] : flags) {
        m_gpu.setReg(0xE08, 0);
        ASSERT_TRUE(state->SetItem(id, 1)) << id;
        EXPECT_EQ(word(), 1u << bit) << id;
    }

    // Record-backed items fail on a record without the signature and work once it is written again.
    m_gpu.setReg(0xE08, 0);
    FbBlockRecord record;
    ASSERT_TRUE(m_device->GetMemManager()->GetAllocationInfo(FB_BLOCK_STATE_RECORD, record));
    m_gpu.setFb32(record.fbOffset, 0);
    EXPECT_FALSE(state->SetItem(18, 0x77));
    EXPECT_FALSE(state->IsStateRecordValid());
    value = 0x5555;
    EXPECT_FALSE(state->GetItem(19, value));
    EXPECT_EQ(value, 0x5555u);
    auto* base = dynamic_cast<CKMDDevStateBase*>(state);
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(base->EnsureStateRecord());
    ASSERT_TRUE(state->SetItem(18, 0x77));
    ASSERT_TRUE(state->GetItem(18, value));
    EXPECT_EQ(value, 0x77u);
    EXPECT_EQ(m_gpu.fb32(record.fbOffset + 8), 0x77u);
    ASSERT_TRUE(state->SetItem(6, 0x400000));
    EXPECT_EQ(m_gpu.fb32(record.fbOffset + 4), 0x400000u) << "no substitute for the stored value";
    EXPECT_EQ(word() & (1u << 9), 1u << 9);

    // A record is left alone while the RAP TA is loaded.
    ASSERT_TRUE(state->SetItem(6, 0));
    ASSERT_TRUE(state->SetItem(17, 1));
    ASSERT_TRUE(base->EnsureStateRecord());
    EXPECT_EQ(m_gpu.fb32(record.fbOffset + 8), 0x77u);

    // A virtual function sees its fixed stored value and keeps its state on a reset.
    m_device->SetVirtualFunction(true);
    ASSERT_TRUE(state->GetItem(6, value));
    EXPECT_EQ(value, 0x400000u);
    const std::uint32_t before = word();
    ASSERT_TRUE(state->Reset());
    EXPECT_EQ(word(), before);
}

TEST_F(KZ400LoaderTest, LoadsTheConfiguredImagesAndStartsThePresentXcds)
{
    // XCD 1 of AID 2 fused off.
    CKZ400MicrocodeLoader* l = loader(4, 0xDF, {{"RLCG", 9}, {"SDMA0", 10}, {"CPMEC", 7}});
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(logged(" KZ450: Initializing A0 microcodes "));
    EXPECT_EQ(l->m_defaultLoadMap.size(), 12u);
    EXPECT_EQ(l->m_vfLoadMap.size(), 2u);
    EXPECT_EQ(l->m_sriovLoadMap.size(), 12u);
    SmuMessages smu;
    l->SetSmuInterface(new void*(&smu));
    m_machine->trace().enable();
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_TRUE(m_engine->boot.empty()) << "the secure OS runs from power-on";
    EXPECT_EQ(loadedImageIds(), (std::vector<std::uint32_t>{9, 10, 7}));
    EXPECT_TRUE(logged("CKZ400MicrocodeLoader::LoadMicroEngineUcodesLFB() - no image for firmware id 0x5; left out."));
    EXPECT_TRUE(logged("LoadMicroEngineUcodesOsk400  UnHaltCPMEC ."));
    EXPECT_TRUE(logged("UnHaltMicroEngines1106  entry."));
    EXPECT_TRUE(logged("UnHaltMicroEngines1198  exit."));
    EXPECT_EQ(item(2), 1u);
    for (unsigned a = 0; a < 4; ++a) {
        SCOPED_TRACE(a);
        EXPECT_TRUE(dieWrites(a, 0x4988).empty()) << "no SDMA step";
        EXPECT_TRUE(dieWrites(a, 0x4B3C).empty()) << "no AID settings";
        for (std::uint32_t x = 0; x < 2; ++x) {
            const bool present = !(a == 2 && x == 1);
            const std::uint32_t offset = x * 0x40000;
            EXPECT_EQ(dieWrites(a, 0x3B000 + offset), present ? std::vector<std::uint64_t>{1} : std::vector<std::uint64_t>{});
            EXPECT_EQ(dieWrites(a, 0x2A008 + offset), present ? std::vector<std::uint64_t>{0} : std::vector<std::uint64_t>{});
            EXPECT_EQ(dieWrites(a, 0x3B200 + offset), present ? std::vector<std::uint64_t>{1} : std::vector<std::uint64_t>{});
            EXPECT_TRUE(dieWrites(a, 0x8234 + offset).empty());
            EXPECT_TRUE(dieWrites(a, 0xABE8 + offset).empty()) << "no XCD settings";
        }
    }
    EXPECT_TRUE(m_machine->trace().filter(TraceFilter().space(m_gpu.regs->name()).at(0x1262 * 4ull).writes()).empty());
    EXPECT_TRUE(l->AreAllMicroEnginesRunning());
    // The table buffer on every chip, once per loader.
    ASSERT_EQ(smu.messages.size(), 2u);
    EXPECT_EQ((std::uint64_t{smu.messages[0].second} << 32) | smu.messages[1].second, l->m_smuTableBuffer);
    const auto sent = m_engine->ring.size();
    EXPECT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_TRUE(logged("CKZ400MicrocodeLoader::LoadMicroEngineUcodes() - Ucodes are already loaded. Skip."));
    EXPECT_EQ(m_engine->ring.size(), sent);
    l->SetSmuInterface(nullptr);
}

TEST_F(KZ400LoaderTest, ALoadWithoutAnyFileImageSendsNothingAndRecordsNothing)
{
    CKZ400MicrocodeLoader* l = loader();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->m_imageTable.empty());
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0)) << attempt;
        EXPECT_EQ(countLogged("CKZ400MicrocodeLoader::LoadMicroEngineUcodesLFB() - no image to load; nothing sent."),
                  static_cast<std::size_t>(attempt + 1));
    }
    EXPECT_TRUE(m_engine->ring.empty());
    EXPECT_EQ(item(2), 0u);
    // The helper has no key database to give.
    EXPECT_FALSE(l->LoadBootLoaderBuffer(0, nullptr, 0));
    EXPECT_TRUE(logged(" LoadBootLoaderBuffer, Invalid buffer passed for id: "));
}

TEST_F(KZ400LoaderTest, ForceRulesOfThePhysicalFunction)
{
    struct Case {
        std::uint64_t mask;
        std::uint32_t item4;
        bool loads;
        const char* line;
    };
    const Case cases[] = {
        {0x1, 0, false, " Force load requested for microcodes  1 Allowed: 0"},
        {0x1, 1, true, " Force load requested for microcodes  1 Allowed: 1"},
        {0x40, 1, true, " Force load requested for microcodes  40 Allowed: 1"},
        {0x200, 1, false, " Force load requested for microcodes  200 Allowed: 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask << " " << c.item4);
        CKZ400MicrocodeLoader* l = loader(4, 0xFF, {{"RLCG", 9}, {"CPMEC", 7}});
        ASSERT_NE(l, nullptr);
        m_device->GetDevState()->SetItem(4, c.item4);
        EXPECT_EQ(l->LoadMicroEngineUcodes(c.mask, 8), c.loads);
        EXPECT_TRUE(logged(c.line));
        EXPECT_EQ(loadedImageIds().size(), c.loads ? 1u : 0u);
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
    }
}

TEST_F(KZ400LoaderTest, TheMailboxRingsItsOwnDoorbell)
{
    CKZ400MicrocodeLoader* l = loader();
    ASSERT_NE(l, nullptr);
    m_machine->trace().enable();
    ASSERT_TRUE(l->WriteMMRegister(0x1234, 0xAB, true));
    EXPECT_EQ(m_engine->vfMailboxWrites, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x1234, 0xAB}}));
    EXPECT_TRUE(m_machine->trace().filter(TraceFilter().space(m_gpu.regs->name()).at(0xECCC * 4ull).writes()).empty());
    m_engine->faults.vfMailboxStuck = true;
    EXPECT_FALSE(l->WriteMMRegister(0x1234, 0xCD, true));
    EXPECT_TRUE(logged("(Error) WriteMMRegister1229CKZ400MicrocodeLoader::WriteMMRegister() - Timeout writing to VF register"));
}

TEST_F(KZ400LoaderTest, ARapTaFoundLoadedIsTakenWithoutACommand)
{
    CKZ400MicrocodeLoader* l = loader();
    ASSERT_NE(l, nullptr);
    const std::uint8_t* ta = kmd::BuiltInImage(15, kmd::ImageKind::BootItem, 0x7A, 0x2000, "RAP_TA");
    writeFile(m_files.file("rap.sbin"), std::string(reinterpret_cast<const char*>(ta), 0x2000));
    ::chmod(m_files.file("rap.sbin").c_str(), 0644);
    ASSERT_TRUE(l->LoadRapTa(m_files.file("rap.sbin").c_str())) << log();
    EXPECT_TRUE(logged("CKZ400MicrocodeLoader::LoadRapTa - Succesfully loaded TA"));
    EXPECT_EQ(item(17), 1u);
    EXPECT_EQ(m_engine->invokes.size(), 1u);
    ASSERT_TRUE(l->InvokeRapCmd(2));
    EXPECT_NE(m_stdout.str().find("TaCmd.rap_out_message.last_reg_rbk_addr       : 0x3b000"), std::string::npos);

    CKZ400MicrocodeLoader later(m_device);
    ASSERT_TRUE(later.Initialize());
    EXPECT_TRUE(later.LoadRapTa("/no/such/file"));
    EXPECT_TRUE(logged("CKZ400MicrocodeLoader::LoadRapTa - RAP TA already loaded"));
    EXPECT_EQ(m_engine->invokes.size(), 2u) << "no initialisation command again";
}

TEST_F(KZ400LoaderTest, ALoaderOnAnotherFamilyRefusesEverything)
{
    ASSERT_NE(loader(), nullptr);
    m_device->SetFamilyCode(15);
    CKZ400MicrocodeLoader l(m_device);
    EXPECT_FALSE(l.Initialize());
    EXPECT_TRUE(logged("Unsupported family 15"));
    m_device->SetFamilyCode(26);
    EXPECT_FALSE(l.LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_FALSE(l.StartMicroEngines(0x3FFFFFFF, 0));
    EXPECT_FALSE(l.LoadRapTa("/no/such/file"));
    EXPECT_TRUE(logged("CKZ400MicrocodeLoader::LoadMicroEngineUcodes - the loader was not initialised; nothing is done."));
    EXPECT_TRUE(m_engine->ring.empty());
}

} // namespace
} // namespace hvx::test
