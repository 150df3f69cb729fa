// The video BIOS service, the interpreter's callbacks and the OS-services entry points.
#include "KmdTestFixture.h"
#include "access/SettingsRegistry.h"
#include "kmd/KMDInterface.h"
#include "kmd/OsServices.h"
#include "kmd/VbiosService.h"
#include "kmd/loaders/BranoxParserService.h"

#include <cstring>

namespace hvx::test {
namespace {

class VbiosServiceTest : public KmdTest {
protected:
    CVbiosService* make(FakeVbiosSpec vbios = FakeVbiosSpec(), std::uint16_t deviceId = 0x73C2)
    {
        BringupGpuSpec spec;
        spec.deviceId = deviceId;
        spec.vbiosImage = buildFakeVbiosImage(vbios);
        addGpu(spec);
        install();
        m_device = createDevice();
        return m_device ? m_device->GetVbiosService() : nullptr;
    }
    CKMDDev* m_device = nullptr;
};

TEST_F(VbiosServiceTest, DataTablesComeFromTheMasterListAndStopAtTheImageEnd)
{
    CVbiosService* vbios = make();
    ASSERT_NE(vbios, nullptr);
    std::uint8_t table[8] = {};
    ASSERT_TRUE(vbios->ReadDataTable(17, table, sizeof table));
    EXPECT_EQ(table[3], 17);
    EXPECT_FALSE(vbios->ReadDataTable(1, table, sizeof table));
    EXPECT_FALSE(vbios->ReadDataTable(3, table, sizeof table)) << "entry 6 is empty";
    EXPECT_FALSE(vbios->ReadDataTable(17, nullptr, 8));
    EXPECT_FALSE(vbios->ReadDataTable(17, table, 0));
    // A table 0x10 bytes before the image end read with 0x100 copies 0x10 bytes.
    m_image[kFakeMasterData + 4 + 2 * 2] = 0xF0;
    m_image[kFakeMasterData + 4 + 2 * 2 + 1] = 0xFF;
    std::memset(m_image.data() + 0xFFF0, 0x5C, 0x10);
    std::vector<std::uint8_t> out(0x100, 0);
    ASSERT_TRUE(vbios->ReadDataTable(17, out.data(), 0x100));
    EXPECT_EQ(out[0xF], 0x5C);
    EXPECT_EQ(out[0x10], 0);
    // A Gavrel override stands in for the image's table.
    std::uint8_t override[100];
    std::memset(override, 0x77, sizeof override);
    vbios->SetGavrelTableOverride(override, sizeof override);
    std::vector<std::uint8_t> gavrel(200, 0);
    ASSERT_TRUE(vbios->ReadDataTable(8, gavrel.data(), 200));
    EXPECT_EQ(gavrel[99], 0x77);
    EXPECT_EQ(gavrel[100], 0);
}

TEST_F(VbiosServiceTest, FirmwareInformationAnswers)
{
    FakeVbiosSpec spec;
    spec.capabilities = 1u << 10;
    spec.firmwareInfoContent = 3;
    CVbiosService* vbios = make(spec);
    ASSERT_NE(vbios, nullptr);
    std::uint32_t bytes = 9;
    EXPECT_FALSE(vbios->GetReservedSize(bytes));
    EXPECT_EQ(bytes, 0u);
    EXPECT_TRUE(vbios->TestFirmwareCapabilityBit10());
    std::uint32_t id = 0;
    ASSERT_TRUE(vbios->GetGavrelTableId(id));
    EXPECT_EQ(id, 0x5Au);
}

TEST_F(VbiosServiceTest, AcceleratorFamiliesHaveNoGavrelTable)
{
    CVbiosService* vbios = make(FakeVbiosSpec(), 0x74A0);
    ASSERT_NE(vbios, nullptr);
    std::uint32_t id = 5;
    ASSERT_TRUE(vbios->GetGavrelTableId(id));
    EXPECT_EQ(id, 0u);
    std::uint32_t bytes = 0;
    ASSERT_TRUE(vbios->GetReservedSize(bytes));
    EXPECT_EQ(bytes, 0x300000u);
}

TEST_F(VbiosServiceTest, CommandTablesRunThroughTheInterpreterUnderTheLock)
{
    CVbiosService* vbios = make();
    ASSERT_NE(vbios, nullptr);
    EXPECT_FALSE(vbios->ExecuteCmdTable(3, nullptr)) << "no interpreter registered";
    EXPECT_TRUE(logged("no video BIOS interpreter is available"));
    FakeBranox::install();
    std::vector<std::int32_t> locks;
    kmd::SetLockHookForTests([&](std::int32_t id, bool lock) {
        if (lock)
            locks.push_back(id);
        return true;
    });
    ASSERT_TRUE(vbios->ExecuteCmdTable(23, nullptr));
    EXPECT_EQ(FakeBranox::lastIndex, 78u);
    EXPECT_EQ(FakeBranox::lastTag, 0xBEADCAFEu);
    EXPECT_TRUE(FakeBranox::sawParser);
    EXPECT_EQ(locks, std::vector<std::int32_t>{256});
    FakeBranox::answer = 5;
    EXPECT_FALSE(vbios->ExecuteCmdTable(0, nullptr));
    EXPECT_TRUE(logged("CCVbiosService::ExecuteBranoxCommand(), tblIndex = 0, result = 0x5"));
    const std::uint32_t calls = FakeBranox::calls;
    EXPECT_FALSE(vbios->ExecuteCmdTable(25, nullptr));
    EXPECT_EQ(FakeBranox::calls, calls);
    EXPECT_TRUE(logged(" Execute VBIOS CmdTable - Table Id: 25"));
}

TEST_F(VbiosServiceTest, ParserServiceCallbacks)
{
    CVbiosService* vbios = make();
    ASSERT_NE(vbios, nullptr);
    CKmdBranoxParserService* parser = vbios->GetParserService();
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->ReadIOReg32(0x10), 0xFFFFFFFFu);
    EXPECT_TRUE(logged(" KMD Branox Parser Service: ReadIOReg32 not supported"));
    EXPECT_EQ(parser->ReadMMReg32(0xDE3), 8192u);
    EXPECT_EQ(parser->ReadMMReg32(0x10000000), 0xFFFFFFFFu);
    const std::uint64_t before = m_machine->virtualClock().now();
    parser->Delay(250);
    EXPECT_EQ(m_machine->virtualClock().now() - before, 250000u);
    const std::uint32_t word = 0x600DF00D;
    ASSERT_TRUE(parser->WriteFrameBuffer(0x1000, &word, 4, 4));
    std::uint32_t back = 0;
    ASSERT_TRUE(parser->ReadFrameBuffer(0x1000, &back, 4, 4));
    EXPECT_EQ(back, word);
    EXPECT_EQ(parser->GetBiosImage(), m_image.data());
}

class OsServicesTest : public KmdTest {
protected:
    void SetUp() override
    {
        KmdTest::SetUp();
        BringupGpuSpec spec;
        spec.deviceId = 0x73C2;
        addGpu(spec);
        install();
        std::uint64_t handle = 0;
        ASSERT_NE(createDevice(context(), &handle), nullptr);
        ASSERT_TRUE(CBRUNDLE::GetInstance().GetDeviceInterface(handle, m_kmd));
        m_handle = m_kmd->GetOsServices();
    }
    void TearDown() override
    {
        CRegistryInFile::ResetForTests();
        KmdTest::TearDown();
    }
    CKMDInterface* m_kmd = nullptr;
    void* m_handle = nullptr;
};

TEST_F(OsServicesTest, TableHoldsTheEntryPoints)
{
    KmdCosTable* table = m_kmd->GetCosTable();
    int filled = 0;
    for (int i = 2; i < 40; ++i)
        filled += table->slots[i] != 0;
    EXPECT_EQ(filled, 19);
    EXPECT_EQ(table->slots[19], reinterpret_cast<std::uint64_t>(&kmd_cos_wait_for));
    EXPECT_FALSE(KmdCosFillTable(nullptr));
}

TEST_F(OsServicesTest, ArgumentChecks)
{
    std::uint32_t out = 0;
    KmdCosSysMemRequest mem{0, 0, 0, 16};
    KmdCosSysMemResult memResult{};
    KmdCosSysMemRequest badKind{2, 0, 0, 16};
    KmdCosSysMemRequest zero{0, 0, 0, 0};
    KmdCosRelease nullRelease{nullptr};
    KmdCosFillRequest fillFF{&out, 4, 0xFF};
    KmdCosVbiosRequest vbios2{&out, 4, 2};
    KmdCosVbiosRequest vbios7{&out, 4, 7};
    KmdCosMemHandleRequest memHandleBad{&out, 1, 0, 0, 1};
    KmdCosConfigRequest configType1{"key", 1, 4, &out};
    KmdCosConfigRequest configHuge{"key", 0, 300, &out};
    KmdCosWaitRequest waitNull{nullptr, 0, 5};
    KmdCosFirmwareRequest fwNull{"x", nullptr, 4};
    KmdCosContiguousRequest contiguous{0, 4096, {}};
    KmdCosContiguousResult contiguousResult{};
    struct Case {
        const char* name;
        std::uint32_t result, expected;
    } cases[] = {
        {"allocate without handle", kmd_cos_allocate_sys_memory(nullptr, &mem, &memResult), 1},
        {"allocate bad kind", kmd_cos_allocate_sys_memory(m_handle, &badKind, &memResult), 2},
        {"allocate size 0", kmd_cos_allocate_sys_memory(m_handle, &zero, &memResult), 2},
        {"release null pointer", kmd_cos_release_sys_memory(m_handle, &nullRelease), 2},
        {"contiguous", kmd_cos_allocate_contiguous_sys_memory(m_handle, &contiguous, &contiguousResult), 1},
        {"mem handle checks", kmd_cos_allocate_mem_handle(m_handle, &memHandleBad, nullptr), 1},
        {"release mem handle 0", kmd_cos_release_mem_handle(m_handle, 0), 1},
        {"acpi", kmd_cos_acpi_method_eval(m_handle, nullptr, nullptr), 3},
        {"fill non-zero", kmd_cos_fill_memory_with_value(m_handle, &fillFF), 1},
        {"vbios source 2", kmd_cos_get_vbios_rom_img(m_handle, &vbios2, &out), 1},
        {"vbios source 7", kmd_cos_get_vbios_rom_img(m_handle, &vbios7, &out), 3},
        {"delay", kmd_cos_delay_in_us(m_handle, 10), 0},
        {"pci stub", kmd_cos_read_pci_config(m_handle, nullptr, &out), 1},
        {"wait without callback", kmd_cos_wait_for(m_handle, &waitNull), 2},
        {"read fw without buffer", kmd_cos_read_fw(m_handle, &fwNull, &out), 2},
        {"config type 1", kmd_cos_read_config_setting(m_handle, &configType1, &out), 2},
        {"config buffer 300", kmd_cos_read_config_setting(m_handle, &configHuge, &out), 2},
        {"event without request", kmd_cos_write_event_log_impl(m_handle, nullptr), 2},
        {"kyv log", kmd_cos_write_kyv_log(m_handle, nullptr, nullptr, "value %d", 7), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
    EXPECT_EQ(out, 0xFFFFFFFFu & out) << "untouched by the refused fill";
    EXPECT_TRUE(logged(" Brundle COS Debug Print : value 7"));
    ASSERT_EQ(kmd_cos_allocate_sys_memory(m_handle, &mem, &memResult), 0u);
    KmdCosRelease release{memResult.pointer};
    EXPECT_EQ(kmd_cos_release_sys_memory(m_handle, &release), 0u);
    char foreign[64] = "not a service";
    EXPECT_EQ(kmd_cos_release_sys_memory(foreign, &release), 1u);
    EXPECT_TRUE(logged("Invalid instance of Kmd service handle, pContext does not point to OSSv."));
}

TEST_F(OsServicesTest, DelaysAndWaitsRunOnTheVirtualClock)
{
    const std::uint64_t start = m_machine->virtualClock().now();
    EXPECT_EQ(kmd_cos_delay_in_us(m_handle, 14999), 0u);
    EXPECT_EQ(m_machine->virtualClock().now() - start, 14999000u);
    EXPECT_EQ(kmd_cos_delay_in_us(m_handle, 15500), 0u);
    EXPECT_EQ(m_machine->virtualClock().now() - start, 14999000u + 15000000u);
    KmdCosWaitRequest never{[](std::uint64_t) -> std::uint8_t { return 0; }, 0, 5};
    const std::uint64_t before = m_machine->virtualClock().now();
    EXPECT_EQ(kmd_cos_wait_for(m_handle, &never), 4u);
    EXPECT_GE(m_machine->virtualClock().now() - before, 6000000u);
    KmdCosWaitRequest noTimeout{[](std::uint64_t) -> std::uint8_t { return 1; }, 0, 0};
    EXPECT_EQ(kmd_cos_wait_for(m_handle, &noTimeout), 1u);
    EXPECT_TRUE(logged("OsServices::Wait- Timeout value not specified "));
    static int polls;
    polls = 0;
    KmdCosWaitRequest third{[](std::uint64_t) -> std::uint8_t { return ++polls == 3; }, 0, 100};
    EXPECT_EQ(kmd_cos_wait_for(m_handle, &third), 0u);
}

TEST_F(OsServicesTest, FirmwareFilesAndSettings)
{
    writeFile(m_firmware.file("small.bin"), std::string(100, 'a'));
    writeFile(m_firmware.file("large.bin"), std::string(5000, 'b'));
    std::vector<std::uint8_t> buffer(4096);
    std::uint32_t out = 0;
    KmdCosFirmwareRequest small{"small.bin", buffer.data(), 4096};
    EXPECT_EQ(kmd_cos_read_fw(m_handle, &small, &out), 0u);
    EXPECT_EQ(out, 100u);
    EXPECT_TRUE(logged("The number of bytes read from the file, 100 is not equal to the buffer size, 4096"));
    KmdCosFirmwareRequest large{"large.bin", buffer.data(), 4096};
    EXPECT_EQ(kmd_cos_read_fw(m_handle, &large, &out), 1u);
    const std::string longPath(300, 'p');
    KmdCosFirmwareRequest tooLong{longPath.c_str(), buffer.data(), 4096};
    EXPECT_EQ(kmd_cos_read_fw(m_handle, &tooLong, &out), 2u);
    EXPECT_EQ(out, 0u);

    CRegistryInFile::Instance(CRegistryInFile::REG_TYPE_PRYS).SetDword("GcCgEnable", 7);
    std::uint64_t value = 0;
    KmdCosConfigRequest four{"GcCgEnable", 0, 4, &value};
    EXPECT_EQ(kmd_cos_read_config_setting(m_handle, &four, &out), 0u);
    EXPECT_EQ(out, 4u);
    EXPECT_EQ(value, 7u);
    KmdCosConfigRequest eight{"GcCgEnable", 0, 8, &value};
    EXPECT_EQ(kmd_cos_read_config_setting(m_handle, &eight, &out), 0u);
    EXPECT_EQ(out, 8u);
    KmdCosConfigRequest two{"GcCgEnable", 0, 2, &value};
    EXPECT_EQ(kmd_cos_read_config_setting(m_handle, &two, &out), 2u);
    KmdCosConfigRequest missing{"NoSuchKey", 0, 4, &value};
    EXPECT_EQ(kmd_cos_read_config_setting(m_handle, &missing, &out), 0u);
    EXPECT_EQ(out, 0u);
}

TEST_F(OsServicesTest, ShadowAreaCopiesTheDevicesImage)
{
    std::vector<std::uint8_t> buffer(0x10000, 0);
    std::uint32_t out = 0;
    KmdCosVbiosRequest shadow{buffer.data(), 0x10000, 1};
    ASSERT_EQ(kmd_cos_get_vbios_rom_img(m_handle, &shadow, &out), 0u);
    EXPECT_EQ(out, 0x10000u);
    EXPECT_EQ(buffer, m_image);
    KmdCosVbiosRequest shortBuffer{buffer.data(), 0x8000, 1};
    EXPECT_EQ(kmd_cos_get_vbios_rom_img(m_handle, &shortBuffer, &out), 1u);
}

} // namespace
} // namespace hvx::test
