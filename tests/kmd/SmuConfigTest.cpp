// SMU library configuration keys, the hang notification and the IP version index, on a host table of the
// test's own.
#include "kmd/src/smu_cos.h"
#include "kmd/src/smu_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace hvx::test {
namespace {

struct ConfigRequest {
    const char* key;
    std::uint32_t binary;
    std::uint32_t size;
    void* buffer;
};

// A host with configuration keys, a wait that always times out and a hang notification.
struct FakeCos {
    std::map<std::string, std::uint64_t> keys;
    std::map<std::string, int> reads;
    int notifications = 0;
    std::uint32_t notifyAnswer = 1;
    int waits = 0;

    static std::uint32_t config(void* h, const ConfigRequest* request, std::uint32_t* out)
    {
        auto* self = static_cast<FakeCos*>(h);
        ++self->reads[request->key];
        auto found = self->keys.find(request->key);
        *out = 0;
        if (found == self->keys.end())
            return 0;
        std::memcpy(request->buffer, &found->second, request->size);
        *out = request->size;
        return 0;
    }
    static std::uint32_t wait(void* h, const void*)
    {
        ++static_cast<FakeCos*>(h)->waits;
        return 4;
    }
    static std::uint32_t notify(void* h, const smu_cos_hang_notice* notice)
    {
        auto* self = static_cast<FakeCos*>(h);
        EXPECT_EQ(notice->words[0], 1u);
        ++self->notifications;
        return self->notifyAnswer;
    }
    cos_interface table() const
    {
        cos_interface t{};
        t.slots[0] = 320ull | (9ull << 32);
        t.slots[1] = reinterpret_cast<std::uint64_t>(this);
        t.slots[SMU_COS_OP(19)] = reinterpret_cast<std::uint64_t>(&FakeCos::config);
        t.slots[SMU_COS_OP(17)] = reinterpret_cast<std::uint64_t>(&FakeCos::wait);
        t.slots[SMU_COS_OP(36)] = reinterpret_cast<std::uint64_t>(&FakeCos::notify);
        return t;
    }
};

std::unique_ptr<smu_service_context> newContext(const cos_interface* cos)
{
    auto context = std::make_unique<smu_service_context>();
    std::memset(context.get(), 0, sizeof(smu_service_context));
    context->cos = cos;
    return context;
}

TEST(SmuConfigTest, KeysDefaultsAndThePowerGatingGroup)
{
    FakeCos host;
    const cos_interface cos = host.table();
    auto context = newContext(&cos);
    smu_read_registry_settings(context.get());
    EXPECT_EQ(context->wait_timeout, 2000u);
    EXPECT_EQ(context->log_level, 0u);
    EXPECT_EQ(context->log_source, 0xFF7FFFFFu);
    EXPECT_EQ(context->pmlog_gfxclk_source, 3u);
    EXPECT_EQ(context->enable_dummy_pstate_table, 1u);
    EXPECT_EQ(context->run_dc_btc, 1u);
    EXPECT_EQ(context->disallowed_features, 0u);
    EXPECT_EQ(context->enable_jir_pg, 0u) << "power-gating keys need read_pg_settings";
    EXPECT_EQ(host.reads.count("SMU_EnableJIRPG"), 0u);
    EXPECT_EQ(host.reads.size(), 13u);

    host.keys = {{"PP_WaitOnRegisterTimeout", 0},     {"PP_LogLevel", 5},       {"SMU_DisallowedFeatures", 0x1'0000'1000},
                 {"SMU_PPtableSource", 1},            {"SMU_EnableJPEGPG", 0},  {"EnableswGCBDFWloading", 1}};
    context->flags = 0x40;
    smu_read_registry_settings(context.get());
    EXPECT_EQ(context->wait_timeout, SMU_WAIT_UNBOUNDED) << "0 waits as long as the host allows";
    EXPECT_EQ(context->log_level, 5u);
    EXPECT_EQ(context->disallowed_features, 0x1'0000'1000u);
    EXPECT_EQ(context->pptable_source, 1u);
    EXPECT_EQ(context->enable_jir_pg, 1u);
    EXPECT_EQ(context->enable_jpeg_pg, 0u);
    EXPECT_EQ(context->enable_mmhub_pg, 1u);
    EXPECT_EQ(context->enable_stb_logging, 1u);
    EXPECT_EQ(context->enable_sw_gc_bdfw_loading, 1u);
    EXPECT_EQ(host.reads.size(), 19u);

    std::uint32_t value = 7, read = 9;
    EXPECT_EQ(smu_cos_read_config_setting(context.get(), "X", nullptr, 4, 1, &read), 1u);
    EXPECT_EQ(smu_cos_read_config_setting(context.get(), "PP_LogLevel", &value, 4, 1, &read), 0u);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(smu_cos_read_config_setting(context.get(), "Absent", &value, 4, 42, &read), 0u);
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(read, 0u);
}

TEST(SmuConfigTest, TimeOutsRecordTheHangAndNotifyUntilTheHostTakesNote)
{
    FakeCos host;
    const cos_interface cos = host.table();
    auto context = newContext(&cos);
    auto predicate = [](std::uint64_t) -> std::uint8_t { return 0; };
    EXPECT_EQ(smu_wait_for(context.get(), predicate, 5), 3u);
    EXPECT_EQ(SMU_FW_HUNG(context.get()), 1u);
    EXPECT_EQ(host.notifications, 1);
    EXPECT_EQ(context->hang_reported, 0u) << "the host did not take note";
    host.notifyAnswer = 0;
    EXPECT_EQ(smu_wait_for(context.get(), predicate, 5), 3u);
    EXPECT_EQ(host.notifications, 2);
    EXPECT_EQ(context->hang_reported, 1u);
    EXPECT_EQ(smu_wait_for(context.get(), predicate, 5), 3u);
    EXPECT_EQ(host.notifications, 2) << "once taken note of, never again";
    EXPECT_EQ(smu_wait_for(context.get(), nullptr, 5), 1u);
    EXPECT_EQ(smu_wait_for(nullptr, predicate, 5), 1u);
}

TEST(SmuConfigTest, IpVersionIndex)
{
    struct Case {
        std::uint32_t major, minor, revision, index;
    } cases[] = {
        {9, 0, 0, 0},    {10, 0, 0, 2},  {11, 0, 0, 3},   {11, 0, 7, 6},   {11, 0, 13, 10}, {11, 5, 0, 11},
        {13, 0, 0, 14},  {13, 0, 4, 17}, {13, 0, 11, 22}, {14, 0, 0, 23},  {14, 0, 4, 27},  {14, 0, 5, 29},
        {11, 0, 1, 29},  {0x10D, 0, 0, 14} /* only the low bytes count */,
    };
    for (const Case& c : cases)
        EXPECT_EQ(smu_ip_version_index(c.major, c.minor, c.revision), c.index) << c.major << "." << c.minor << "." << c.revision;
}

} // namespace
} // namespace hvx::test
