// The SMU 13.0.0, 13.0.10 and 13.0.7 back ends on the simulated SMU: installed operations, the software and
// hardware starts per version, the firmware checks, the pptable sources and the offsets written into the
// copy, the refusal of a short pptable, SCPM against the plain start, the built-in soft pptables and the
// table transfers.
#include "Smu13TestFixture.h"
#include "kmd/src/smu_fw_consts.h"

#include <functional>
#include <tuple>

namespace hvx::test {
namespace {

constexpr std::uint32_t k13_0_0 = 14, k13_0_10 = 21, k13_0_7 = 19;

const std::uint8_t* image(std::uint32_t id, std::uint32_t size)
{
    return static_cast<const std::uint8_t*>(kmd_builtin_smu_image(0, id, size));
}

class Smu13BackendTest : public Smu13Test {
protected:
    std::uint32_t swInit()
    {
        return m_context->ops[0] ? reinterpret_cast<std::uint32_t (*)(smu_service_context*, const void*, void*)>(
                                       reinterpret_cast<void*>(m_context->ops[0]))(ctx(), nullptr, nullptr)
                                 : 99u;
    }
    std::uint32_t hwInit() { return m_context->ops[1](ctx(), nullptr); }
    std::uint32_t softTable(std::uint32_t command, const void* in, void* out, std::uint32_t kind)
    {
        using Op = std::uint32_t (*)(smu_service_context*, std::uint32_t, const void*, void*, std::uint32_t);
        return reinterpret_cast<Op>(reinterpret_cast<void*>(m_context->ops[8]))(ctx(), command, in, out, kind);
    }
    std::uint32_t features(std::uint8_t enable)
    {
        std::uint8_t request[24] = {enable};
        return m_context->ops[20](ctx(), request);
    }
};

TEST_F(Smu13BackendTest, InstallersFillExactlyTheSevenSlotsOfTheirVersion)
{
    struct Case {
        std::uint32_t ipIndex;
        void* sw;
        void* consts;
    } cases[] = {
        {k13_0_0, reinterpret_cast<void*>(&smu_13_0_0_core_sw_init), reinterpret_cast<void*>(&smu_13_0_0_get_ucode_consts)},
        {k13_0_10, reinterpret_cast<void*>(&smu_13_0_0_core_sw_init), reinterpret_cast<void*>(&smu_13_0_10_get_ucode_consts)},
        {k13_0_7, reinterpret_cast<void*>(&smu_13_0_7_core_sw_init), reinterpret_cast<void*>(&smu_13_0_7_get_ucode_consts)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ipIndex);
        useVersion(c.ipIndex);
        std::vector<int> filled;
        for (int slot = 0; slot < SMU_BACKEND_OPS; ++slot)
            if (m_context->ops[slot])
                filled.push_back(slot);
        EXPECT_EQ(filled, (std::vector<int>{0, 1, 2, 3, 8, 20, 30}));
        EXPECT_EQ(reinterpret_cast<void*>(m_context->ops[0]), c.sw);
        EXPECT_EQ(reinterpret_cast<void*>(m_context->ops[30]), c.consts);
    }
    // The library's selection installs them by SMU version; 13.0.4 keeps its empty table.
    for (auto [revision, slots] : {std::pair{0u, 7}, {10u, 7}, {7u, 7}, {4u, 0}}) {
        SCOPED_TRACE(revision);
        ASSERT_EQ(smu_init_function_pointer_list(ctx(), 13, 0, revision), 0u);
        int filled = 0;
        for (int slot = 0; slot < SMU_BACKEND_OPS; ++slot)
            filled += m_context->ops[slot] != nullptr;
        EXPECT_EQ(filled, slots);
    }
}

TEST_F(Smu13BackendTest, StartsCheckTheFirmwareUploadThePptableAndEnableEveryFeature)
{
    struct Case {
        std::uint32_t ipIndex, source;
        Ids sent;
        std::uint64_t pptableId; // after the software start
    } cases[] = {
        {k13_0_0, 0, {3, 14, 15, 19, 4, 5, 6, 12, 13}, 3715},
        {k13_0_0, 1, {3, 14, 15, 19, 4, 5, 6, 12, 13}, 37151}, // source 1: the driver look-up table
        {k13_0_10, 0, {3, 14, 15, 19, 4, 5, 6, 12, 13}, 9999},
        {k13_0_7, 1, {3, 14, 15, 19, 4, 5, 6, 12, 13}, 3715},
        {k13_0_7, 0, {3, 4, 5, 6, 12, 13}, 3715}, // 13.0.7 source 0: no pptable upload
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ipIndex << " source " << c.source);
        useVersion(c.ipIndex);
        givePptable(SMU13_PPTABLE_BYTES, 3715);
        m_context->pptable_source = c.source;
        m_context->enable_features_low_mask = 0x11223344;
        m_context->enable_features_high_mask = 0x55667788;
        m_context->disallowed_features = 0x0000000F000000F0ull;
        m_context->ucode_info.present = 1;
        firmwareLoaded(true);
        ASSERT_EQ(swInit(), 0u) << m_host.assertions;
        EXPECT_EQ(m_context->status & (SMU13_STATUS_CORE_SW_INIT | SMU13_STATUS_TABLE_SW_INIT), 0);
        EXPECT_EQ(tables()->pptable_id, c.pptableId);
        EXPECT_EQ(tables()->smc_pptable.size, 3972u);
        EXPECT_EQ(tables()->smc_full_gavrel_table.size, 4804u);
        smu_clock_entry* entry = nullptr;
        EXPECT_EQ(smu_dpm_svc_get_clock_entry(ctx(), 5, &entry), 4u) << "clock type 5 is not supported";
        EXPECT_EQ(smu_dpm_svc_get_clock_entry(ctx(), 17, &entry), 0u);

        const std::size_t from = mark();
        ASSERT_EQ(hwInit(), 0u) << m_host.assertions;
        EXPECT_EQ(idsSince(from), c.sent);
        const Sent sent = sentSince(from);
        EXPECT_EQ(sent[sent.size() - 5], (std::pair<std::uint32_t, std::uint32_t>{4, ~0xF0u})) << "allowed: complement";
        EXPECT_EQ(sent[sent.size() - 4], (std::pair<std::uint32_t, std::uint32_t>{5, ~0xFu}));
        EXPECT_EQ(m_context->enabled_features, 0x0123456789ABCDEFull);

        // The copy: the VBIOS pptable with the feature masks of the SMC part and table 17's bytes 4 on.
        const std::uint8_t* p = tables()->pptable;
        std::uint32_t low = 0, high = 0;
        std::memcpy(&low, p + 836, 4);
        std::memcpy(&high, p + 840, 4);
        EXPECT_EQ(low, 0x11223344u);
        EXPECT_EQ(high, 0x55667788u);
        EXPECT_EQ(std::memcmp(p + 4316, m_host.dataTables[17].data() + 4, 488), 0);
        EXPECT_EQ(p[100], m_host.dataTables[8][100]);
        if (c.sent.size() > 6) {
            EXPECT_EQ(sent[3].second, 0u) << "table 0";
            const auto& uploaded = m_host.flushed[tables()->smc_pptable.gpu_address];
            ASSERT_EQ(uploaded.size(), 3972u);
            EXPECT_EQ(std::memcmp(uploaded.data(), p + 832, 3972), 0) << "table 0 is the copy from byte 832";
            EXPECT_EQ(sent[1].second, static_cast<std::uint32_t>(tables()->smc_pptable.gpu_address >> 32));
            EXPECT_EQ(sent[2].second, static_cast<std::uint32_t>(tables()->smc_pptable.gpu_address));
        }
        smu_svc_release_fb_allocations(ctx());
        EXPECT_EQ(smu_13_0_0_core_sw_exit(ctx(), nullptr), 0u);
        EXPECT_EQ(m_context->smc_tables, nullptr);
        EXPECT_EQ(m_context->dpm_context, nullptr);
    }
}

TEST_F(Smu13BackendTest, FirmwareChecksFailWithTheirEventAndTexts)
{
    struct Case {
        std::uint32_t ipIndex;
        bool loaded;
        std::uint32_t version, ignore, hostOwns;
        std::uint32_t result;
        Ids sent;
        std::uint64_t eventValue; // 0xC0140201's value; ~0: no event
        const char* text;
    } cases[] = {
        {k13_0_0, true, 64, 0, 0, 0, {3}, ~0ull, ""},
        {k13_0_0, true, 63, 0, 0, 2, {3}, 63, "smu_13_0_0_check_fw_version mismatch"},
        {k13_0_7, true, 63, 0, 0, 2, {3}, 63, "smu_13_0_7_check_fw_version mismatch"},
        {k13_0_0, true, 63, 1, 0, 0, {}, ~0ull, ""},
        {k13_0_0, true, 63, 0, 1, 0, {}, ~0ull, ""},
        {k13_0_0, false, 64, 0, 0, 3, {}, 3, "smu_13_0_0_wait_for_fw_loaded timed out"},
        {k13_0_7, false, 64, 0, 0, 3, {}, 3, "smu_13_0_7_wait_for_fw_loaded timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ipIndex << " version " << c.version << " loaded " << c.loaded);
        useVersion(c.ipIndex);
        m_host.events.clear();
        m_host.assertions.clear();
        m_host.printed.clear();
        SMU_FW_HUNG(ctx()) = 0;
        m_context->ucode_info.present = 1;
        m_context->ignore_smu_if_version = c.ignore;
        m_context->flags = c.hostOwns ? SMU_FLAG_HOST_OWNS_FEATURES : 0;
        firmwareLoaded(c.loaded);
        m_mailbox->reply(SMU13_MSG_GET_INTERFACE_VERSION, 1, {c.version});
        const std::size_t from = mark();
        EXPECT_EQ(c.ipIndex == k13_0_7 ? smu_13_0_7_check_fw_status(ctx()) : smu_13_0_0_check_fw_status(ctx()),
                  c.result);
        EXPECT_EQ(idsSince(from), c.sent);
        bool found = false;
        for (const auto& e : m_host.events)
            if (e.code == 0xC0140201u) {
                found = true;
                EXPECT_EQ(e.value, c.eventValue);
                EXPECT_NE(m_host.printed.find(c.text), std::string::npos) << m_host.printed;
            }
        EXPECT_EQ(found, c.eventValue != ~0ull);
        const std::string prefix = variant()->prefix;
        if (c.result == 2) {
            EXPECT_TRUE(asserted(prefix + "_check_fw_status src/tarsa3x/" +
                                 (c.ipIndex == k13_0_7 ? "13_0_7_tarsa33_common/share_13_0_7_fw 228 "
                                                       : "13_0_0_tarsa31_common/share_13_0_0_fw 241 ") +
                                 prefix + "_check_fw_version has failed \n"))
                << m_host.assertions;
        }
        if (c.result == 3) {
            EXPECT_TRUE(asserted(prefix + "_wait_for_fw_loaded has failed \n")) << m_host.assertions;
        }
    }

    // The hardware start stops at the check.
    useVersion(k13_0_0);
    SMU_FW_HUNG(ctx()) = 0;
    m_context->flags = 0;
    m_context->ignore_smu_if_version = 0;
    firmwareLoaded(true);
    m_mailbox->reply(SMU13_MSG_GET_INTERFACE_VERSION, 1, {63});
    givePptable(SMU13_PPTABLE_BYTES);
    ASSERT_EQ(swInit(), 0u);
    const std::size_t from = mark();
    EXPECT_EQ(hwInit(), 2u);
    EXPECT_EQ(idsSince(from), Ids{3});
    EXPECT_TRUE(asserted("smu_13_0_0_core_hw_init src/tarsa3x/13_0_0_tarsa31_common/share_13_0_0_core 252 "
                         "smu_13_0_0_core_hw_init has failed smu_13_0_0_check_fw_status\n"));
}

// A pptable shorter than the 4804-byte layout is refused before any fixed offset is written or read.
TEST_F(Smu13BackendTest, ShortPptableIsRefusedBeforeItsOffsetsAreTouched)
{
    for (std::uint32_t ipIndex : {k13_0_0, k13_0_7}) {
        SCOPED_TRACE(ipIndex);
        useVersion(ipIndex);
        const std::string prefix = variant()->prefix;
        m_context->pptable_source = 1;
        givePptable(4000);
        m_context->enable_features_low_mask = 1;
        ASSERT_EQ(swInit(), 0u);
        ASSERT_EQ(tables()->pptable_size, 4000u);
        ASSERT_EQ(smu_svc_init_fb_allocations(ctx()), 0u);
        ASSERT_EQ(smu_svc_read_pptable_from_vbios(ctx()), 0u);
        const std::vector<std::uint8_t> before(tables()->pptable, tables()->pptable + 4000);

        struct Step {
            const char* routine;
            std::function<std::uint32_t()> run;
        } steps[] = {
            {"apply_feature_masks", [&] { return smu13_apply_feature_masks(ctx(), variant()); }},
            {"copy_vbios_data_table", [&] { return smu13_copy_vbios_data_table(ctx(), variant()); }},
            {"write_smc_table", [&] { return smu13_write_smc_table(ctx(), variant(), 0); }},
            {"read_smc_table", [&] { return smu13_read_smc_table(ctx(), variant(), 1); }},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.routine);
            m_host.assertions.clear();
            const std::size_t from = mark();
            EXPECT_EQ(step.run(), 2u);
            EXPECT_TRUE(idsSince(from).empty());
            EXPECT_TRUE(asserted(prefix + "_" + step.routine + " src/smu_common_svc"));
            EXPECT_TRUE(asserted(" " + prefix + "_" + step.routine + " pptable of 4000 bytes is shorter than its layout"))
                << m_host.assertions;
        }
        EXPECT_EQ(std::vector<std::uint8_t>(tables()->pptable, tables()->pptable + 4000), before);

        // The plain start keeps going after the refusal, as it does after any table failure: features on,
        // nothing uploaded.
        firmwareLoaded(true);
        m_context->ucode_info.present = 1;
        const std::size_t from = mark();
        EXPECT_EQ(smu13_core_smc_table_hw_init(ctx(), variant()), 0u);
        EXPECT_EQ(idsSince(from), (Ids{4, 5, 6, 12, 13}));
        smu_svc_release_fb_allocations(ctx());
        smu13_core_sw_exit(ctx());
    }
}

TEST_F(Smu13BackendTest, ScpmTakesThePptableFromTheFirmwareSideAndSendsNoAllowedMask)
{
    struct Case {
        std::uint32_t ipIndex;
        bool refusedUpload;
        bool scpm;
        std::uint32_t result;
        Ids sent;
    } cases[] = {
        {k13_0_0, false, true, 0, {6, 12, 13}},   // pptable from the firmware side, no VBIOS read, no upload
        {k13_0_7, false, true, 0, {6, 12, 13}},   // 13.0.7: no firmware read either; allowed answers 0
        {k13_0_0, true, false, 0, {14, 15, 19, 4, 5, 6, 12, 13}}, // a refused upload does not stop the plain start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ipIndex << " scpm " << c.scpm);
        useVersion(c.ipIndex);
        givePptable(SMU13_PPTABLE_BYTES);
        m_context->flags2 = c.scpm ? SMU_FLAG2_SCPM_ALLOWED : 0;
        m_context->pptable_source = 0;
        ASSERT_EQ(swInit(), 0u);
        m_mailbox->reply(SMU13_MSG_TABLE_TO_SMU, c.refusedUpload ? 0xFF : 1);
        const std::size_t from = mark();
        EXPECT_EQ(smu13_core_smc_table_hw_init(ctx(), variant()), c.result) << m_host.assertions;
        EXPECT_EQ(idsSince(from), c.sent);
        smu_svc_release_fb_allocations(ctx());
        smu13_core_sw_exit(ctx());
    }
    // Under SCPM the 13.0.0 pptable get of the firmware side (kind 4) hands out the copy untouched.
    useVersion(k13_0_0);
    givePptable(SMU13_PPTABLE_BYTES);
    ASSERT_EQ(swInit(), 0u);
    smu_soft_table_result out{};
    std::uint32_t in[4] = {};
    EXPECT_EQ(softTable(1, in, &out, 4), 0u);
    EXPECT_EQ(out.table, tables()->pptable);
    EXPECT_EQ(out.table_size, SMU13_PPTABLE_BYTES);
    EXPECT_EQ(softTable(2, in, &out, 1), 1u);
    EXPECT_TRUE(asserted("smu_13_0_0_soft_table_control src/tarsa3x/13_0_0_tarsa31_common/share_13_0_0_dispatcher 760 "
                         "[smu_set_pp_table] invalid command! \n"));
}

TEST_F(Smu13BackendTest, SignedPptableLoadAtTheSoftwareStart)
{
    struct Case {
        std::uint32_t ipIndex, source, vbiosId;
        std::uint32_t keyBytes; // a settings blob of this size, 0: none
        std::uint8_t valid;
        std::uint32_t copySize;
        std::uint32_t imageId; // the copy is this built-in image; 0: not an image
        const char* refusal;
        bool sizeWarning;
    } cases[] = {
        {k13_0_0, 1, 3715, 0, 1, 5360, 37151, nullptr, false},
        {k13_0_0, 1, 3664, 0, 1, 5360, 36641, nullptr, false},
        {k13_0_0, 1, 3700, 0, 0, 4804, 0, "smu_13_0_0_set_soft_table does not have an invalid pptable_id to override!\n", false},
        {k13_0_10, 1, 3715, 0, 0, 4804, 0, "smu_13_0_0_set_soft_table does not have an invalid pptable_id to override!\n", false},
        {k13_0_0, 0, 3715, 0, 0, 4804, 0, nullptr, false}, // no source: nothing loaded
        {k13_0_0, 0, 0, 4000, 1, 4000, 0, nullptr, true},  // the settings blob is the signed table at once
        {k13_0_7, 1, 3667, 0, 0, 4804, 0, nullptr, false}, // 13.0.7's start does not load it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ipIndex << " id " << c.vbiosId << " key " << c.keyBytes);
        useVersion(c.ipIndex);
        m_host.assertions.clear();
        m_out.str("");
        givePptable(SMU13_PPTABLE_BYTES, c.vbiosId);
        m_host.keys.erase("PP_PhmSoftGavrelTable");
        if (c.keyBytes)
            m_host.keys["PP_PhmSoftGavrelTable"] = std::vector<std::uint8_t>(c.keyBytes, 0x3C);
        m_context->pptable_source = c.source;
        m_context->flags2 = SMU_FLAG2_SCPM_ALLOWED;
        m_context->log_level = 5;
        ASSERT_EQ(swInit(), 0u) << m_host.assertions;
        EXPECT_EQ(tables()->signed_pptable_valid, c.valid);
        EXPECT_EQ(tables()->pptable_size, c.copySize);
        if (c.imageId) {
            EXPECT_EQ(std::memcmp(tables()->pptable, image(c.imageId, 5360), 5360), 0);
        }
        EXPECT_EQ(c.refusal != nullptr, asserted(c.refusal ? c.refusal : "set_soft_table")) << m_host.assertions;
        EXPECT_EQ(m_out.str().find("Registry key size 4000 does not match expected signed pptable size!\n") !=
                      std::string::npos,
                  c.sizeWarning)
            << m_out.str();
        smu13_core_sw_exit(ctx());
    }
    m_host.keys.clear();

    // The 13.0.7 load its start leaves out: source 1 only, the set's answer as it is.
    for (auto [id, result, valid] : {std::tuple{3667u, 0u, 1}, {3700u, 4u, 0}}) {
        SCOPED_TRACE(id);
        useVersion(k13_0_7);
        givePptable(SMU13_PPTABLE_BYTES, id);
        m_context->pptable_source = 1;
        ASSERT_EQ(swInit(), 0u);
        EXPECT_EQ(smu_13_0_7_load_signed_pptable(ctx()), result);
        EXPECT_EQ(tables()->signed_pptable_valid, valid);
        if (result) {
            EXPECT_TRUE(asserted("smu_13_0_7_set_soft_table src/tarsa3x/13_0_7_tarsa33_common/share_13_0_7_dispatcher "
                                 "471 SMU soft gavrel table pptable_Id is not supported!\n"));
        }
        smu13_core_sw_exit(ctx());
    }
}

TEST_F(Smu13BackendTest, GetByIdChoosesTheBuiltInSoftPptable)
{
    struct Case {
        std::uint32_t ipIndex, source;
        std::uint64_t revision, code;
        bool scpm;
        std::uint32_t requested;
        std::uint32_t result, id, imageId, imageSize;
    } cases[] = {
        {k13_0_0, 1, 0xD4, 0x60, false, 1, 0, 37942, 37942, 5360},
        {k13_0_0, 1, 0xD4, 0x60, true, 1, 0, 37942, 37942, 5360},
        {k13_0_0, 1, 0xCE, 0, true, 1, 0, 40131, 40131, 5968},
        {k13_0_0, 1, 0x01, 0, false, 36831, 0, 36831, 36831, 5360}, // no rule: the requested id
        {k13_0_0, 1, 0x01, 0, false, 3715, 1, 3715, 0, 0},          // source 1 does not use the look-up table
        {k13_0_0, 3715, 0, 0, false, 1, 0, 37151, 37151, 5360},     // source above 4: the look-up key
        {k13_0_0, 2, 0, 0, false, 36641, 1, 36641, 0, 0},
        {k13_0_10, 1, 0xBF, 0x60, true, 1, 0, 40232, 40232, 5968},
        {k13_0_10, 1, 0x12, 0, false, 3852, 0, 38521, 38521, 5360},  // no rule: the 13.0.10 look-up table
        {k13_0_10, 1, 0xC8, 0x10, false, 3852, 1, 3852, 0, 0},       // a rule's revision keeps the request
        {k13_0_10, 1, 0xFF, 0, true, 1, 0, 40231, 38511, 5968},      // 40231 is 38511's image
        {k13_0_10, 3851, 0, 0, true, 1, 0, 38511, 38511, 5968},
        {k13_0_7, 1, 0xF6, 0, false, 1, 0, 38001, 38001, 5360},
        {k13_0_7, 1, 0xC0, 0x60, false, 3688, 0, 3688, 3688, 5360}, // no rule for 0x60 on 0xC0
        {k13_0_7, 3715, 0, 0, false, 3667, 1, 3667, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ipIndex << " source " << c.source << " revision " << c.revision
                                        << " code " << c.code << " scpm " << c.scpm);
        useVersion(c.ipIndex);
        givePptable(SMU13_PPTABLE_BYTES);
        ASSERT_EQ(swInit(), 0u);
        m_context->pptable_source = c.source;
        m_context->device_info.pci_revision_id = c.revision;
        m_context->device_info.board_control_code = c.code;
        m_context->flags2 = c.scpm ? SMU_FLAG2_SCPM_ALLOWED : 0;
        std::uint32_t in[4] = {16, c.requested, 0, 0};
        smu_soft_table_result out{};
        EXPECT_EQ(softTable(1, in, &out, 1), c.result);
        EXPECT_EQ(in[1], c.id);
        if (c.result == 0) {
            const std::uint8_t* bytes = image(c.imageId, c.imageSize);
            EXPECT_EQ(out.table, c.scpm ? bytes : bytes + 288);
            EXPECT_EQ(out.table_size, c.scpm ? c.imageSize : 4804u);
        }
        smu13_core_sw_exit(ctx());
    }

    // Through the library's device-interface adapter.
    useVersion(k13_0_0);
    givePptable(SMU13_PPTABLE_BYTES);
    ASSERT_EQ(swInit(), 0u);
    m_context->pptable_source = 3683;
    void* table = nullptr;
    std::uint32_t size = 0;
    ASSERT_TRUE(smu_if_get_pptable(ctx(), &table, &size, 1));
    EXPECT_EQ(table, image(36831, 5360) + 288);
    EXPECT_EQ(size, 4804u);
}

TEST_F(Smu13BackendTest, TableTransfersByIdWithTheirRefusals)
{
    useVersion(k13_0_0);
    givePptable(SMU13_PPTABLE_BYTES);
    ASSERT_EQ(swInit(), 0u);
    ASSERT_EQ(smu13_initialize_smc_tables(ctx(), variant()), 0u);
    tables()->smc_trace_buffer.size = 0; // this host gives no GART memory; the trace buffer is not moved here
    ASSERT_EQ(smu_svc_init_fb_allocations(ctx()), 0u);
    const std::string file = "src/tarsa3x/13_0_0_tarsa31_common/share_13_0_0_table_svc ";

    struct Case {
        bool write;
        std::uint32_t id;
        std::uint32_t result;
        Ids sent;
        std::string text;
    } cases[] = {
        {false, 5, 0, {14, 15, 18}, ""},
        {false, 10, 0, {14, 15, 18}, ""},
        {true, 6, 0, {14, 15, 19}, ""},
        {true, 9, 0, {14, 15, 19}, ""},
        {false, 6, 2, {}, "smu_13_0_0_read_smc_table " + file + "366  SMU 13.0.0 has received an unsupported table ID\n"},
        {false, 2, 2, {}, "366  SMU 13.0.0 has received an unsupported table ID\n"},
        {false, 4, 2, {}, "370  SMU 13.0.0 has received an invalid table ID\n"},
        {false, 11, 2, {}, "370  SMU 13.0.0 has received an invalid table ID\n"},
        {true, 5, 2, {}, "461  SMU 13.0.0 has received an unsupported table ID\n"},
        {true, 10, 2, {}, "smu_13_0_0_write_smc_table " + file + "455  SMU 13.0.0 table ID TABLE_DRIVER_INFO is read-only!\n"},
        {true, 4, 2, {}, "465  SMU 13.0.0 has received an invalid table ID\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.write ? "write " : "read ") << c.id);
        m_host.assertions.clear();
        // The firmware's side of a read: the GPU copy the table descriptor carries.
        smu_table_descriptor& metrics = tables()->smc_metrics_table;
        if (metrics.cpu_address)
            std::memset(reinterpret_cast<void*>(metrics.cpu_address), 0x6D, metrics.size);
        const std::size_t from = mark();
        EXPECT_EQ(c.write ? smu_13_0_0_write_smc_table(ctx(), c.id) : smu_13_0_0_read_smc_table(ctx(), c.id), c.result);
        EXPECT_EQ(idsSince(from), c.sent);
        if (!c.sent.empty()) {
            EXPECT_EQ(sentSince(from).back().second, c.id);
        }
        if (c.result) {
            EXPECT_TRUE(asserted(c.text)) << m_host.assertions;
            const std::string copy = c.write ? "copy_table_to_smc " : "copy_table_from_smc ";
            const int first = c.write ? 386 : 287;
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(asserted("smu_13_0_0_" + copy + file + std::to_string(first + i) + " SMU 13.0.0 hasn't allocated"))
                    << i << m_host.assertions;
        }
        if (!c.write && c.id == 5) {
            EXPECT_EQ(static_cast<std::uint8_t*>(tables()->metrics_table)[391], 0x6D) << "copied from the GPU side";
        }
    }

    // 13.0.7 names its texts and lines its own way.
    useVersion(k13_0_7);
    m_host.assertions.clear();
    EXPECT_EQ(smu_13_0_7_read_smc_table(ctx(), 4), 2u);
    EXPECT_TRUE(asserted("smu_13_0_7_read_smc_table src/tarsa3x/13_0_7_tarsa33_common/share_13_0_7_table_svc 359 "
                         " SMU 13.0.7 has received an invalid table ID\n"))
        << m_host.assertions;
    EXPECT_TRUE(asserted("share_13_0_7_table_svc 279 SMU 13.0.7 hasn't allocated system memory for driver table\n"));
}

TEST_F(Smu13BackendTest, FeatureSwitchEnablesReadsBackAndDisables)
{
    struct Case {
        std::uint32_t ipIndex;
        bool enable, scpm, hostOwns;
        Ids sent;
        std::uint64_t features;
        std::vector<std::string> texts;
    } cases[] = {
        {k13_0_0, true, false, false, {4, 5, 6, 12, 13}, 0x0123456789ABCDEFull, {}},
        {k13_0_0, true, true, false, {6, 12, 13}, 0x0123456789ABCDEFull, {}},
        {k13_0_7, true, true, false, {6, 12, 13}, 0x0123456789ABCDEFull, {}},
        {k13_0_0, true, false, true, {12, 13}, 0x0123456789ABCDEFull, {}},
        {k13_0_0, false, false, false, {7}, 0, {"smu_13_0_0_system_features_control src/tarsa3x/13_0_0_tarsa31_common/share_13_0_0_dispatcher 243 SMU 13.0.0 is trying to disable all smu features\n"}},
        {k13_0_0, false, false, true, {}, 0, {"SMU 13.0.0 is trying to disable all smu features\n"}},
        {k13_0_0, false, true, false, {}, 0, {"243 SMU 13.0.0 is trying to disable all smu features\n", "248 SMU 13.0.0 is trying to disable all smu features when SCPM is enabled\n"}},
        {k13_0_7, false, true, false, {7}, 0, {"share_13_0_7_dispatcher 237 SMU 13.0.7 is trying to disable all smu features\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ipIndex << " enable " << c.enable << " scpm " << c.scpm << " host "
                                        << c.hostOwns);
        useVersion(c.ipIndex);
        m_host.assertions.clear();
        m_context->flags2 = c.scpm ? SMU_FLAG2_SCPM_ALLOWED : 0;
        m_context->flags = c.hostOwns ? SMU_FLAG_HOST_OWNS_FEATURES : 0;
        m_context->enabled_features = 0x55;
        const std::size_t from = mark();
        EXPECT_EQ(features(c.enable), 0u);
        EXPECT_EQ(idsSince(from), c.sent);
        EXPECT_EQ(m_context->enabled_features, c.features);
        for (const std::string& text : c.texts)
            EXPECT_TRUE(asserted(text)) << m_host.assertions;
        if (c.texts.size() < 2) {
            EXPECT_FALSE(asserted("when SCPM is enabled"));
        }
    }

    // A refused message is answered; the enabled mask stays what it was.
    useVersion(k13_0_0);
    m_context->flags = 0;
    m_context->flags2 = 0;
    m_context->enabled_features = 0x55;
    m_mailbox->reply(SMU13_MSG_ENABLE_ALL, 0xFF);
    EXPECT_EQ(features(1), 2u);
    EXPECT_EQ(m_context->enabled_features, 0x55u);
    m_mailbox->reply(SMU13_MSG_DISABLE_ALL, 0xFF);
    EXPECT_EQ(features(0), 2u);
    EXPECT_EQ(m_context->enabled_features, 0x55u);
    EXPECT_TRUE(smu_13_0_0_if_disable_features(ctx()) == false);
}

TEST_F(Smu13BackendTest, SetPutsTheBuiltInImageIntoTheCopy)
{
    struct Case {
        std::uint32_t ipIndex, pptableId, flag, kind;
        bool scpm;
        std::uint32_t result, copySize;
        std::uint32_t offset; // into the 5360-byte image
    } cases[] = {
        {k13_0_0, 36641, 0, 1, false, 0, 4804, 288},
        {k13_0_0, 36831, 0, 1, true, 0, 5360, 0},
        {k13_0_10, 37151, 0, 1, false, 0, 4804, 288}, // 13.0.10 sets from the 13.0.0 images
        {k13_0_7, 3688, 0, 1, false, 0, 4804, 288},
        {k13_0_0, 36641, 1, 1, false, 4, 4804, 0},   // the request's flag must be 0
        {k13_0_0, 36641, 0, 2, false, 4, 4804, 0},   // only the start's caller kind
        {k13_0_0, 0, 0, 1, false, 4, 4804, 0},       // no pptable id
        {k13_0_0, 3667, 0, 1, false, 4, 4804, 0},    // 13.0.7's id
        {k13_0_7, 36641, 0, 1, false, 4, 4804, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ipIndex << " id " << c.pptableId << " flag " << c.flag << " kind " << c.kind);
        useVersion(c.ipIndex);
        givePptable(SMU13_PPTABLE_BYTES);
        ASSERT_EQ(swInit(), 0u);
        tables()->pptable_id = c.pptableId;
        m_context->flags2 = c.scpm ? SMU_FLAG2_SCPM_ALLOWED : 0;
        std::memset(tables()->pptable, 0x42, tables()->pptable_size);
        const smu_soft_table_request request = {0x1234, 77, c.flag};
        smu_soft_table_result out{};
        EXPECT_EQ(softTable(0, &request, &out, c.kind), c.result);
        ASSERT_EQ(tables()->pptable_size, c.copySize);
        if (c.result == 0)
            EXPECT_EQ(std::memcmp(tables()->pptable, image(c.pptableId, 5360) + c.offset, c.copySize), 0);
        else
            EXPECT_EQ(tables()->pptable[100], 0x42) << "the copy is left alone";
        EXPECT_EQ(softTable(0, nullptr, &out, 1), 1u);
        EXPECT_EQ(softTable(1, &request, nullptr, 1), 1u);
        smu13_core_sw_exit(ctx());
    }
}

// The library's own entry points start a 13.0.x context end to end on the device's host tables.
TEST_F(Smu13BackendTest, LibraryStartsAndStopsA13ContextPerVersion)
{
    struct Case {
        std::uint32_t revision;
        std::uint32_t imageVersion;
        Ids sent;
    } cases[] = {
        {0, 0x004E8000, {3, 14, 15, 19, 4, 5, 6, 12, 13}},
        {10, 0x00505300, {3, 14, 15, 19, 4, 5, 6, 12, 13}},
        {7, 0x00525C00, {3, 4, 5, 6, 12, 13}}, // the default pptable source 0: no upload on 13.0.7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision);
        givePptable(SMU13_PPTABLE_BYTES, 3715);
        m_gpu.smn[0]->poke(smn(c.revision == 7 ? 0xBEE00Au : 0xBEE009u, SMU13_APERTURE_MP1), 1);
        smu_init_input in;
        std::memset(&in, 0, sizeof in);
        in.size = SMU_INIT_INPUT_SIZE;
        in.ip_block = m_context->adapter_info;
        in.ip_block.words[1] = 1;
        in.ip_block.words[2] = 13;
        in.ip_block.words[3] = 0;
        in.ip_block.words[4] = c.revision;
        in.cgs = &m_cgs;
        in.cos = &m_cos;
        smu_init_output out;
        std::memset(&out, 0, sizeof out);
        out.size = SMU_INIT_OUTPUT_SIZE;
        ASSERT_TRUE(smu_if_sw_init(&in, &out)) << m_host.assertions;
        ASSERT_NE(out.context, nullptr);
        EXPECT_EQ(out.ucode.present, 1);
        EXPECT_EQ(out.ucode.version, c.imageVersion);
        const std::size_t from = mark();
        smu_entry_table table{};
        std::uint32_t opaque = 0;
        ASSERT_TRUE(smu_if_hw_init(out.context, &opaque, &table)) << m_host.assertions;
        EXPECT_EQ(idsSince(from), c.sent);
        EXPECT_EQ(out.context->enabled_features, 0x0123456789ABCDEFull);
        // The controls reach the bound operations: the pptable copy, then every feature off.
        smu_soft_table_result got{};
        std::uint32_t request[4] = {16, 0, 0, 0};
        EXPECT_EQ(smu_pp_table_control(out.context, 1, request, &got), 0u);
        EXPECT_EQ(got.table_size, SMU13_PPTABLE_BYTES);
        EXPECT_TRUE(smu_if_enable_features(out.context, 0));
        EXPECT_EQ(out.context->enabled_features, 0u);
        smu_svc_release_fb_allocations(out.context);
        EXPECT_TRUE(smu_if_sw_exit(out.context));
    }
}

TEST_F(Smu13BackendTest, FailedSoftwareStartSetsItsStatusBitsAndSaysWhere)
{
    struct Case {
        std::uint32_t ipIndex;
        const char* text;
    } cases[] = {
        {k13_0_0, "smu_13_0_0_core_sw_init src/tarsa3x/13_0_0_tarsa31_common/share_13_0_0_core 144 "
                  "smu_13_0_0_core_smc_table_sw_init has failed smu_13_0_0_core_sw_init\n"},
        {k13_0_7, "smu_13_0_7_core_sw_init src/tarsa3x/13_0_7_tarsa33_common/share_13_0_7_core 142 "
                  "smu_13_0_7_core_smc_table_sw_init has failed smu_13_0_7_core_sw_init\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ipIndex);
        useVersion(c.ipIndex);
        m_host.assertions.clear();
        givePptable(SMU13_PPTABLE_BYTES);
        m_host.dataTables.erase(2); // no firmware information
        EXPECT_NE(swInit(), 0u);
        EXPECT_EQ(m_context->status & (SMU13_STATUS_CORE_SW_INIT | SMU13_STATUS_TABLE_SW_INIT),
                  SMU13_STATUS_CORE_SW_INIT | SMU13_STATUS_TABLE_SW_INIT);
        EXPECT_TRUE(asserted(c.text)) << m_host.assertions;
        EXPECT_EQ(m_context->dpm_context, nullptr) << "the start stopped before the DPM context";
        smu13_core_sw_exit(ctx());
        givePptable(SMU13_PPTABLE_BYTES);
        EXPECT_EQ(swInit(), 0u);
        EXPECT_EQ(m_context->status & (SMU13_STATUS_CORE_SW_INIT | SMU13_STATUS_TABLE_SW_INIT), 0);
        smu13_core_sw_exit(ctx());
    }
}

} // namespace
} // namespace hvx::test
