// The SMU 11.0 back end from creation to exit on a bring-up GPU whose SMU firmware answers from the 11.0
// reply catalogue: the tables of the software start, the pptable steps and uploads of the hardware start,
// the interface versions of the variants, feature switching with the UCLK cap, the pptable control and
// the mailbox faults.
#include "KmdTestFixture.h"
#include "kmd/CgsServices.h"
#include "kmd/KMDInterface.h"
#include "kmd/src/smu.h"
#include "kmd/src/smu_common_svc.h"
#include "kmd/src/smu_dpm_svc.h"
#include "kmd/src/tarsa1x/11_0_tarsa10_common/smu_11_0_internal.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/SmuFirmwareCatalogue.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hvx::test {
namespace {

using hvx::platform::sim::SmuCatalogueSpec;
using hvx::platform::sim::SmuFirmwareCatalogue;
using hvx::platform::sim::SmuFirmwareFault;
using hvx::platform::sim::SmuFirmwareLine;

constexpr std::uint32_t kSmuBase = 0x16000;
constexpr std::uint16_t kPptableAt = 0x2000;
constexpr std::uint16_t kPptableBytes = 1700;

// Video BIOS command table 8: 700 MHz for clock 1, 400 MHz for the others.
std::uint32_t clockTable(BranoxParamBlock* block, std::uint32_t)
{
    auto* bytes = static_cast<std::uint8_t*>(block->parameterSpace);
    const std::uint32_t hz = bytes[1] == 1 ? 700000000u : 400000000u;
    std::memcpy(bytes, &hz, 4);
    return 0;
}

// A pptable of `size` bytes (format 12) whose clock tables give every type levels: level i of a type at
// 100 (i + 1) MHz plus 10 times the type, and UCLK levels 100, 500, 750 and 875.
std::vector<std::uint8_t> pptableImage(std::uint16_t size)
{
    std::vector<std::uint8_t> t(std::max<std::uint16_t>(size, kPptableBytes), 0);
    auto put16 = [&](std::uint32_t at, std::uint16_t v) { std::memcpy(t.data() + at, &v, 2); };
    auto put32 = [&](std::uint32_t at, std::uint32_t v) { std::memcpy(t.data() + at, &v, 4); };
    put16(0, size);
    t[2] = 12;
    put32(486, 0xFFFFFFFF);
    put16(1142, 300);
    struct Clock {
        std::uint32_t table, levels, count, third;
    } clocks[] = {{814, 16, 600, 1030}, {878, 8, 624, 1032}, {846, 8, 696, 1038}, {862, 8, 672, 1036},
                  {902, 8, 720, 1040},  {918, 8, 744, 1042}, {934, 8, 768, 1044}, {950, 8, 792, 1046}};
    std::uint16_t type = 0;
    for (const Clock& c : clocks) {
        t[c.count] = 2;
        for (std::uint16_t i = 0; i < c.levels; ++i)
            put16(c.table + 2 * i, static_cast<std::uint16_t>(100 * (i + 1) + 10 * type));
        put16(c.third, static_cast<std::uint16_t>(150 + type));
        ++type;
    }
    const std::uint16_t uclk[4] = {100, 500, 750, 875};
    for (std::uint16_t i = 0; i < 4; ++i)
        put16(894 + 2 * i, uclk[i]);
    t[648] = 4;
    put16(1034, 875);
    return t;
}

// The host's configuration read with an activity-monitor blob of g_blob bytes in front of it.
struct ConfigRequest {
    const char* key;
    std::uint32_t binary;
    std::uint32_t size;
    void* buffer;
};
using ConfigFn = std::uint32_t (*)(void*, const ConfigRequest*, std::uint32_t*);
inline ConfigFn g_hostConfig = nullptr;
inline std::vector<std::uint8_t> g_blob;

std::uint32_t configWithBlob(void* handle, const ConfigRequest* request, std::uint32_t* read)
{
    if (request && request->key && std::string(request->key) == "SMU_ActivityMonitorTable") {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(g_blob.size(), request->size));
        std::memcpy(request->buffer, g_blob.data(), n);
        *read = n;
        return 0;
    }
    return g_hostConfig(handle, request, read);
}

// Every line the library writes to the host's log slot, whole (the host's own log keeps 128 bytes).
inline std::string* g_lines = nullptr;
std::uint32_t captureLines(void*, const smu_cos_log_record*, std::uint32_t*, const char* format, ...)
{
    char text[512] = {};
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    if (g_lines)
        *g_lines += std::string(text) + "\n";
    return 0;
}

class Smu11StartTest : public KmdTest {
protected:
    void TearDown() override
    {
        if (m_context) {
            EXPECT_EQ(smu_sw_exit(m_context), 0u);
            m_context = nullptr;
        }
        g_blob.clear();
        g_lines = nullptr;
        kmd::SetStdOutForTests(nullptr);
        ResetCgsStateForTests();
        KmdTest::TearDown();
    }
    void restart()
    {
        TearDown();
        m_builder = MachineBuilder();
        m_out.str("");
        m_lines.clear();
        KmdTest::SetUp();
    }

    // A bring-up GPU whose video BIOS carries a pptable of `bytes` bytes, its SMU
    // firmware answering from the catalogue.
    void make(SmuCatalogueSpec firmware, std::uint16_t device = 0x7310, std::uint8_t revision = 0xC1,
              std::uint16_t bytes = kPptableBytes)
    {
        ResetCgsStateForTests();
        CToolLog::Instance().SetLevel(4);
        // The bring-up device is a family the loader knows; the library sees the ids create() passes.
        (void)device;
        (void)revision;
        BringupGpuSpec spec;
        spec.deviceId = 0x73BF;
        spec.vbiosImage = buildFakeVbiosImage();
        const std::vector<std::uint8_t> pptable = pptableImage(bytes);
        std::memcpy(spec.vbiosImage.data() + kPptableAt, pptable.data(), pptable.size());
        std::memcpy(spec.vbiosImage.data() + kFakeMasterData + 4 + 15 * 2, &kPptableAt, 2);
        m_gpu = addGpu(spec);
        firmware.smuBase = kSmuBase;
        m_firmware = hvx::platform::sim::addSmuFirmwareCatalogue(m_builder, m_gpu, firmware);
        install();
        SetBranoxRunCommandTable(&clockTable);
        kmd::SetStdOutForTests(&m_out);
        std::uint64_t handle = 0;
        ASSERT_NE(createDevice(context(), &handle), nullptr);
        ASSERT_TRUE(CBRUNDLE::GetInstance().GetDeviceInterface(handle, m_kmd));
        m_firmware->mailbox->clearLog();
    }

    // Creates the library's context for SMU 11.0.<revision> with the creation flags A.
    std::uint32_t create(std::uint32_t revision, std::uint8_t flagsA = 0, std::uint16_t device = 0x7310,
                         std::uint8_t deviceRevision = 0xC1)
    {
        smu_init_input in;
        std::memset(&in, 0, sizeof in);
        in.size = SMU_INIT_INPUT_SIZE;
        in.ip_block.words[0] = 4;
        in.ip_block.words[1] = 1;
        in.ip_block.words[2] = 11;
        in.ip_block.words[3] = 0;
        in.ip_block.words[4] = revision;
        in.ip_block.words[11] = kSmuBase;
        in.flags_a = flagsA;
        in.device.pci_device_id = device;
        in.device.pci_revision_id = deviceRevision;
        in.cgs = reinterpret_cast<const cgs_interface*>(m_kmd->GetCgsTable());
        m_cos = *reinterpret_cast<const cos_interface*>(m_kmd->GetCosTable());
        m_cos.slots[SMU_COS_OP(31)] = reinterpret_cast<std::uint64_t>(&captureLines);
        g_lines = &m_lines;
        if (!g_blob.empty()) {
            g_hostConfig = reinterpret_cast<ConfigFn>(m_cos.slots[SMU_COS_OP(19)]);
            m_cos.slots[SMU_COS_OP(19)] = reinterpret_cast<std::uint64_t>(&configWithBlob);
        }
        in.cos = &m_cos;
        smu_init_output out;
        std::memset(&out, 0, sizeof out);
        out.size = SMU_INIT_OUTPUT_SIZE;
        const std::uint32_t result = smu_sw_init(&in, &out);
        m_context = out.context;
        return result;
    }
    std::uint32_t start()
    {
        std::memset(&m_entries, 0, sizeof m_entries);
        std::uint32_t opaque = 0;
        return smu_hw_init(m_context, &opaque, &m_entries);
    }
    std::vector<std::uint32_t> sentIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& m : m_firmware->mailbox->log())
            ids.push_back(m.id);
        return ids;
    }
    std::vector<std::uint32_t> argumentsOf(std::uint32_t id) const
    {
        std::vector<std::uint32_t> arguments;
        for (const auto& m : m_firmware->mailbox->log())
            if (m.id == id)
                arguments.push_back(m.inputs.at(0));
        return arguments;
    }
    bool printed(const std::string& text) const { return m_out.str().find(text) != std::string::npos; }
    bool asserted(const std::string& text) const { return m_lines.find(text) != std::string::npos; }
    smu_table_context* tables() const { return SMU_TABLE_CONTEXT(m_context); }
    smu_clock_entry& clock(std::uint32_t type) const { return SMU_DPM_CONTEXT(m_context)->clocks[type]; }

    BringupGpu m_gpu;
    std::shared_ptr<SmuFirmwareCatalogue> m_firmware;
    CKMDInterface* m_kmd = nullptr;
    smu_service_context* m_context = nullptr;
    smu_entry_table m_entries;
    cos_interface m_cos;
    std::string m_lines;
    std::ostringstream m_out;
};

TEST_F(Smu11StartTest, TheStartsBuildTheTablesAndHandThePptableToTheFirmware)
{
    make(SmuCatalogueSpec());
    ASSERT_EQ(create(0), 0u);
    // The software start: the pptable copy sized from the video BIOS, the system copies of the tables,
    // their frame-buffer sizes, the DPM context and the power record; nothing sent.
    ASSERT_NE(tables(), nullptr);
    EXPECT_EQ(tables()->pptable_size, kPptableBytes);
    EXPECT_EQ(tables()->smc_pptable.size, 1192u);
    EXPECT_EQ(tables()->smc_watermark_table.size, 384u);
    EXPECT_EQ(tables()->smc_metrics_table.size, 104u);
    EXPECT_EQ(tables()->smc_driver_smu_config_table.size, 44u);
    EXPECT_EQ(tables()->smc_pennard_table.size, 64u);
    EXPECT_EQ(tables()->smc_i2c_table.size, 72u);
    EXPECT_EQ(tables()->smc_dummy_read_1_table.size, 0x40000u);
    EXPECT_EQ(tables()->smc_pm_status_log_table.size, 0u) << "no tools-log space";
    EXPECT_NE(tables()->watermark_table, nullptr);
    EXPECT_NE(tables()->i2c_table, nullptr);
    EXPECT_EQ(tables()->activity_monitor_table, nullptr) << "only the second firmware reads the coefficients";
    EXPECT_NE(m_context->dpm_context, nullptr);
    EXPECT_NE(m_context->power_context, nullptr);
    EXPECT_NE(m_context->backend_private, nullptr);
    EXPECT_TRUE(sentIds().empty());

    // The hardware start: version, the pptable (table 0) to the firmware, DC BTC.
    ASSERT_EQ(start(), 0u) << m_out.str();
    EXPECT_EQ(sentIds(), (std::vector<std::uint32_t>{0x03, 0x0E, 0x0F, 0x13, 0x3A}));
    EXPECT_EQ(argumentsOf(0x13), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(tables()->pptable_id, 0x5Au) << "firmware information of format 3.4";
    EXPECT_EQ(tables()->boot_clocks[0], 70000u);
    EXPECT_EQ(tables()->boot_clocks[1], 40000u);
    // The firmware holds the SMC part of the adjusted pptable: bit 28 and the revision's override bits off.
    const std::vector<std::uint8_t>& smc = m_firmware->tables[0];
    ASSERT_EQ(smc.size(), 1192u);
    std::uint32_t features = 0;
    std::memcpy(&features, smc.data() + 486 - 482, 4);
    EXPECT_EQ(features, 0xFFFFFFFFu & ~(1u << 28) & ~0x20004u);
    EXPECT_EQ(std::memcmp(smc.data(), tables()->pptable + 482, 1192), 0);
    const std::uint64_t fbBase = 0x00F40000ull << 8;
    EXPECT_EQ(m_firmware->driverTableAddress, tables()->smc_pptable.gpu_address);
    EXPECT_GT(m_firmware->driverTableAddress, fbBase);
    // The default DPM tables from the pptable's frequency tables.
    EXPECT_EQ(clock(0).minimum, 100u);
    EXPECT_EQ(clock(0).maximum, 200u);
    EXPECT_EQ(clock(0).third_limit, 150u);
    EXPECT_EQ(clock(1).maximum, 875u);
    EXPECT_EQ(clock(6).soft_max, 240u);
    EXPECT_NE(m_entries.entries[16], nullptr);

    // The exits send nothing; the host serves no release of frame-buffer memory (type 0), so the
    // hardware exit reports the tables it could not give back.
    EXPECT_EQ(smu_hw_exit(m_context), 2u);
    EXPECT_TRUE(asserted(" smu_svc_release_fb_allocations can't release watermark FB memory \n"));
    EXPECT_TRUE(asserted("SMU 11.0 Failed to release SMC tables \n"));
    EXPECT_EQ(tables()->smc_watermark_table.cpu_address, 0u);
    EXPECT_EQ(sentIds().size(), 5u);

}

TEST_F(Smu11StartTest, TheSecondFirmwareUploadsActivityMonitorCoefficientsOfExactly136Bytes)
{
    for (std::size_t bytes : {136u, 104u}) {
        SCOPED_TRACE(bytes);
        restart();
        SmuCatalogueSpec firmware;
        firmware.altFirmware = true;
        make(firmware);
        g_blob.resize(bytes);
        for (std::size_t i = 0; i < bytes; ++i)
            g_blob[i] = static_cast<std::uint8_t>(0x40 + i);
        ASSERT_EQ(create(0, 0x01), 0u);
        ASSERT_EQ(start(), 0u) << m_out.str();
        if (bytes == 136) {
            EXPECT_EQ(tables()->smc_activity_monitor_table.size, 136u);
            EXPECT_EQ(sentIds(), (std::vector<std::uint32_t>{0x03, 0x0E, 0x0F, 0x13, 0x0E, 0x0F, 0x13, 0x3A}));
            EXPECT_EQ(argumentsOf(0x13), (std::vector<std::uint32_t>{0, 8}));
            EXPECT_EQ(m_firmware->tables[8], g_blob);
        } else {
            EXPECT_EQ(tables()->activity_monitor_table, nullptr);
            EXPECT_EQ(sentIds(), (std::vector<std::uint32_t>{0x03, 0x0E, 0x0F, 0x13, 0x3A}));
        }
        smu_hw_exit(m_context);
        EXPECT_EQ(smu_sw_exit(m_context), 0u);
        m_context = nullptr;
    }
}

TEST_F(Smu11StartTest, EachVariantExpectsItsInterfaceVersion)
{
    struct Case {
        const char* name;
        std::uint32_t revision;
        std::uint8_t flagsA;
        std::uint16_t device;
        std::uint8_t deviceRevision;
        SmuFirmwareLine line;
        bool alt, secondLine;
        std::uint32_t answer; // 0: the catalogue's own
        std::uint32_t expected;
        const char* text;
    } cases[] = {
        {"11.0.0: 55", 0, 0, 0x7310, 0xC1, SmuFirmwareLine::Smu11_0_0, false, false, 0, 0, nullptr},
        {"11.0.0 second firmware: 54", 0, 0x01, 0x7310, 0xC1, SmuFirmwareLine::Smu11_0_0, true, false, 0, 0, nullptr},
        {"11.0.0 board of the second line: 54", 0, 0, 0x731F, 0xE1, SmuFirmwareLine::Smu11_0_0, false, true, 0, 0,
         nullptr},
        {"11.0.5: 56", 5, 0, 0x7340, 0xC1, SmuFirmwareLine::Smu11_0_5, false, false, 0, 0, nullptr},
        {"11.0.5 second firmware: 53", 5, 0x01, 0x7340, 0xC1, SmuFirmwareLine::Smu11_0_5, true, false, 0, 0, nullptr},
        {"11.0.9: 54, its own table sizes", 9, 0, 0x7310, 0xC1, SmuFirmwareLine::Smu11_0_0, false, false, 54, 0,
         nullptr},
        {"54 on a plain 11.0.0", 0, 0, 0x7310, 0xC1, SmuFirmwareLine::Smu11_0_0, false, false, 54, 2,
         "smu_11_0_check_fw_version has failed \n"},
        {"55 on 11.0.5", 5, 0, 0x7340, 0xC1, SmuFirmwareLine::Smu11_0_5, false, false, 55, 2,
         "smu_11_0_check_fw_version has failed \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        SmuCatalogueSpec firmware;
        firmware.line = c.line;
        firmware.altFirmware = c.alt;
        firmware.secondLine = c.secondLine;
        firmware.interfaceVersion = c.answer;
        make(firmware, c.device, c.deviceRevision);
        ASSERT_EQ(create(c.revision, c.flagsA, c.device, c.deviceRevision), 0u);
        EXPECT_EQ(start(), c.expected) << m_out.str();
        if (c.revision == 9) {
            EXPECT_EQ(tables()->smc_metrics_table.size, 108u);
            EXPECT_EQ(tables()->smc_driver_smu_config_table.size, 48u);
            EXPECT_EQ(sentIds(), (std::vector<std::uint32_t>{0x03, 0x0E, 0x0F, 0x13, 0x3A}));
        }
        if (c.text) {
            EXPECT_TRUE(asserted(c.text));
            EXPECT_EQ(sentIds(), (std::vector<std::uint32_t>{0x03})) << "nothing after the failed check";
            EXPECT_EQ(tables(), nullptr) << "a failed start releases the back end";
        }
        EXPECT_EQ(smu_sw_exit(m_context), 0u);
        m_context = nullptr;
    }
}

TEST_F(Smu11StartTest, AShortPptableStopsTheStartBeforeAnyUpload)
{
    make(SmuCatalogueSpec(), 0x7310, 0xC1, 1000);
    ASSERT_EQ(create(0), 0u);
    EXPECT_EQ(tables()->pptable_size, 1000u);
    EXPECT_EQ(start(), 2u);
    EXPECT_TRUE(asserted("smu_11_0_import_board_params pptable of 1000 bytes is shorter than its layout of 1642 bytes"));
    EXPECT_TRUE(asserted("smu_11_0_internal_hw_init has failed smu_11_0_smc_table_hw_init\n"));
    EXPECT_EQ(sentIds(), (std::vector<std::uint32_t>{0x03}));
    EXPECT_TRUE(m_firmware->tables.empty());
}

TEST_F(Smu11StartTest, FeaturesAreAllowedEnabledAndReadBackWithTheUclkCap)
{
    struct Case {
        const char* name;
        std::uint32_t revision;
        std::uint8_t flagsA;
        std::uint16_t device;
        std::uint8_t deviceRevision;
        std::uint32_t options;
        std::vector<std::uint32_t> sequence;
        std::uint32_t allowedLow;
    } cases[] = {
        {"11.0.0", 0, 0, 0x7310, 0xC1, 0, {0x04, 0x05, 0x06, 0x0C, 0x0D}, 0xFFFFFFFF},
        {"options keep bits 3, 4, 8 and 9 back", 0, 0, 0x7310, 0xC1, 0xF, {0x04, 0x05, 0x06, 0x0C, 0x0D},
         ~((1u << 3) | (1u << 4) | (1u << 8) | (1u << 9))},
        {"11.0.5 second firmware on 0x7340 rev 0x43: the cap and its report", 5, 0x01, 0x7340, 0x43, 0,
         {0x04, 0x05, 0x06, 0x0C, 0x0D, 0x1D, 0x4B}, ~(1u << 12)},
        {"the cap skipped by option bit 0", 5, 0x01, 0x7340, 0x43, 1, {0x04, 0x05, 0x06, 0x0C, 0x0D},
         ~((1u << 12) | (1u << 3))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        SmuCatalogueSpec firmware;
        firmware.line = c.revision == 5 ? SmuFirmwareLine::Smu11_0_5 : SmuFirmwareLine::Smu11_0_0;
        firmware.altFirmware = (c.flagsA & 1) != 0;
        firmware.enabledFeatures = 0x0000000500000FFEull;
        make(firmware, c.device, c.deviceRevision);
        ASSERT_EQ(create(c.revision, c.flagsA, c.device, c.deviceRevision), 0u);
        ASSERT_EQ(start(), 0u) << m_out.str();
        m_firmware->mailbox->clearLog();
        const smu_11_0_feature_request request = {1, c.options};
        EXPECT_EQ(smu_system_features_control(m_context, reinterpret_cast<const std::uint8_t*>(&request)), 0u);
        EXPECT_EQ(sentIds(), c.sequence);
        EXPECT_EQ(argumentsOf(0x04), (std::vector<std::uint32_t>{c.allowedLow}));
        EXPECT_EQ(argumentsOf(0x05), (std::vector<std::uint32_t>{0xFFFFFFFF}));
        EXPECT_EQ(m_context->enabled_features, 0x0000000500000FFEull);
        if (c.sequence.size() > 5) {
            EXPECT_EQ(argumentsOf(0x1D), (std::vector<std::uint32_t>{(2u << 16) | 740u}));
            EXPECT_EQ(argumentsOf(0x4B), (std::vector<std::uint32_t>{1}));
            EXPECT_EQ(clock(1).maximum, 500u) << "UCLK levels 100, 500, 750, 875 capped below 740";
            EXPECT_EQ(clock(1).hard_max, 740u);
        }
        // Disabling all: one message, no features left.
        m_firmware->mailbox->clearLog();
        EXPECT_TRUE(smu_if_enable_features(m_context, 0));
        EXPECT_EQ(sentIds(), (std::vector<std::uint32_t>{0x07}));
        EXPECT_EQ(m_context->enabled_features, 0u);
        smu_hw_exit(m_context);
        EXPECT_EQ(smu_sw_exit(m_context), 0u);
        m_context = nullptr;
    }
}

TEST_F(Smu11StartTest, PptableControlServesBuiltInTablesAndTakesWatermarks)
{
    make(SmuCatalogueSpec());
    ASSERT_EQ(create(0), 0u);
    ASSERT_EQ(start(), 0u) << m_out.str();
    // The built-in pptables by id: 2300 and 2309 share one, unknown ids the last.
    void* a = nullptr;
    void* b = nullptr;
    void* c = nullptr;
    void* d = nullptr;
    std::uint32_t size = 0;
    ASSERT_TRUE(smu_if_get_pptable(m_context, &a, &size, 2300));
    EXPECT_EQ(size, 1674u);
    ASSERT_TRUE(smu_if_get_pptable(m_context, &b, &size, 2309));
    ASSERT_TRUE(smu_if_get_pptable(m_context, &c, &size, 2204));
    ASSERT_TRUE(smu_if_get_pptable(m_context, &d, &size, 12345));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(c, d);
    // The current copy for any other caller.
    smu_11_0_table_output out = {nullptr, 0};
    EXPECT_EQ(smu_pp_table_control(m_context, 1, nullptr, &out), 0u);
    EXPECT_EQ(out.address, tables()->pptable);
    EXPECT_EQ(out.size, kPptableBytes);

    // Watermarks: 383 bytes refused, 384 uploaded as table 1.
    m_firmware->mailbox->clearLog();
    std::vector<std::uint8_t> watermarks(384);
    for (std::size_t i = 0; i < watermarks.size(); ++i)
        watermarks[i] = static_cast<std::uint8_t>(i * 3);
    smu_11_0_table_input in = {watermarks.data(), 383, 1};
    EXPECT_EQ(smu_pp_table_control(m_context, 0, &in, nullptr), 2u);
    EXPECT_TRUE(asserted(" Size of received watermark table doesn't match SMU 11.0 watermark table size\n"));
    EXPECT_TRUE(sentIds().empty());
    in.size = 384;
    EXPECT_EQ(smu_pp_table_control(m_context, 0, &in, nullptr), 0u);
    EXPECT_EQ(sentIds(), (std::vector<std::uint32_t>{0x0E, 0x0F, 0x13}));
    EXPECT_EQ(argumentsOf(0x13), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(m_firmware->tables[1], watermarks);
    EXPECT_NE(m_context->flags & SMU_FLAG_WATERMARKS_LOADED, 0);
    // A new pptable from the caller: board parameters, check, tables and DPM limits made anew from it;
    // the upload is refused because the host took the pptable's CPU buffer with the first upload's flush.
    std::vector<std::uint8_t> faster = pptableImage(kPptableBytes);
    const std::uint16_t top = 900;
    std::memcpy(faster.data() + 814 + 2, &top, 2);
    m_firmware->mailbox->clearLog();
    const smu_11_0_table_input replace = {faster.data(), kPptableBytes, 0};
    EXPECT_EQ(smu_pp_table_control(m_context, 0, &replace, nullptr), 2u);
    EXPECT_EQ(clock(0).maximum, 900u) << "the default DPM tables of the new pptable";
    EXPECT_NE(tables()->watermark_table, nullptr) << "the system copies made anew";
    EXPECT_TRUE(asserted("SMU 11 hasn't allocated FB for SMC table, virtual address is null\n"));
    EXPECT_TRUE(sentIds().empty());
    // Other modes and commands.
    in.mode = 2;
    EXPECT_EQ(smu_pp_table_control(m_context, 0, &in, nullptr), 4u);
    EXPECT_EQ(smu_pp_table_control(m_context, 7, &in, nullptr), 1u);
    EXPECT_TRUE(asserted("[smu_set_pp_table] invalid command! \n"));
}

TEST_F(Smu11StartTest, FirmwareFaultsFailTheStart)
{
    struct Case {
        const char* name;
        SmuFirmwareFault fault;
        bool loaded;
        std::uint32_t expected;
        std::size_t sent;
        const char* text;
    } cases[] = {
        {"never answers", SmuFirmwareFault::NeverAnswers, true, 2, 1, "smu_11_0_check_fw_version has failed \n"},
        {"busy before anything was sent", SmuFirmwareFault::BusyBeforeSend, true, 2, 0,
         "smu_11_0_check_fw_version has failed \n"},
        {"firmware not loaded", SmuFirmwareFault::None, false, 3, 0, "smu_11_0_wait_for_fw_loaded has failed \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        SmuCatalogueSpec firmware;
        firmware.fault = c.fault;
        firmware.firmwareLoaded = c.loaded;
        make(firmware);
        ASSERT_EQ(create(0), 0u);
        m_context->wait_timeout = 20;
        EXPECT_EQ(start(), c.expected);
        EXPECT_EQ(sentIds().size(), c.sent);
        EXPECT_TRUE(asserted(c.text));
        EXPECT_EQ(smu_sw_exit(m_context), 0u);
        m_context = nullptr;
    }
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// The bring-up GPU description selects the catalogue by back end; a name the catalogue lacks is refused.
TEST(SmuFirmwareCatalogueDescription, TheBackEndPicksTheRepliesAndUnknownNamesAreRefused)
{
    TempDir dir;
    auto describe = [&](const std::string& smu) {
        const std::string path = dir.file("machine.json");
        std::ofstream(path) << R"({"bringupGpus": [{"address": "0000:03:00.0", "ids": ["0x1002", "0x7340"],
                                  "smu": )" << smu
                            << "}]}";
        return path;
    };
    // A message through the mailbox at (message, response, argument) dwords of the block: response, value.
    auto ask = [](hvx::platform::sim::RegisterSpace& regs, std::uint32_t message, std::uint32_t response,
                  std::uint32_t argument, std::uint32_t id) {
        std::uint64_t code = 0, value = 0;
        regs.write((kSmuBase + message) * 4, 4, id);
        regs.read((kSmuBase + response) * 4, 4, code);
        regs.read((kSmuBase + response) * 4, 4, code);
        regs.read((kSmuBase + argument) * 4, 4, value);
        return std::make_pair(code, value);
    };
    struct Case {
        const char* smu;
        std::uint32_t version;
        bool loaded, debug;
    } cases[] = {
        {R"({"backEnd": "11.0.5", "altFirmware": true})", 53, true, false},
        {R"({"backEnd": "13.0.0", "debugPort": true, "loaded": false})", 63, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smu);
        hvx::platform::sim::MachineBuilder builder;
        hvx::platform::sim::loadDescription(describe(c.smu), builder);
        hvx::platform::sim::RegisterSpace* regs = builder.machine().space("bringup3-regs");
        ASSERT_NE(builder.machine().mailbox("smu"), nullptr);
        ASSERT_NE(regs, nullptr);
        EXPECT_EQ(ask(*regs, 0x282, 0x29A, 0x292, 0x03), std::make_pair(std::uint64_t{1}, std::uint64_t{c.version}));
        EXPECT_EQ(builder.machine().space("bringup3-smn0")->peek(0x03B10024), c.loaded ? 1u : 0u);
        EXPECT_EQ(builder.machine().mailbox("smu-debug") != nullptr, c.debug);
        if (c.debug) {
            EXPECT_EQ(ask(*regs, 0x28B, 0x276, 0x275, 0x30).first, 1u) << "the debug port answers";
        }
    }
    for (const char* bad : {R"({"backEnd": "12.0.0"})", R"({"backEnd": "11.0.0", "fault": "sometimes"})", "{}"}) {
        SCOPED_TRACE(bad);
        hvx::platform::sim::MachineBuilder builder;
        try {
            hvx::platform::sim::loadDescription(describe(bad), builder);
            ADD_FAILURE() << "loaded";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("smu."), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace hvx::test
