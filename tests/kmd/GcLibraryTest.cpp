// The GC service library against host tables of the test's own: a register file with a small RLC that
// takes safe-mode commands after a few polls, a golden list, GPU memory in host memory and settings.
#include "kmd/src/gc_csb_tables.h"
#include "kmd/src/gc_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace hvx::test {
namespace {

constexpr std::uint32_t kSeg0 = 0x1260;
constexpr std::uint32_t kSeg1 = 0xA000;

struct Access {
    char kind; // 'r' or 'w'
    int form;  // 0 plain, 1 second, 2 third
    std::uint32_t address;
    std::uint32_t value;
    bool operator==(const Access&) const = default;
};

// The host behind both tables.
struct FakeHost {
    cgs_interface cgs{};
    cos_interface cos{};
    std::map<std::uint32_t, std::uint32_t> regs;
    std::vector<Access> trace;
    std::vector<std::uint32_t> golden; // {offset, segment, mask, value}..., 0xFFFFFFFF ended
    bool goldenAvailable = true;
    std::map<std::string, std::uint32_t> settings;
    int rlcPolls = 2;      // polls until the RLC clears a command bit; -1 never
    int pendingPolls = -1; // polls left of the pending command
    std::uint32_t pendingRegister = 0;
    std::vector<std::uint8_t> gpuMemory;
    int allocations = 0, releases = 0, flushes = 0, fills = 0;
    bool fillServed = false;
    int sysBlocks = 0;

    static FakeHost* of(void* handle) { return static_cast<FakeHost*>(handle); }
    std::uint32_t read(std::uint32_t address, int form)
    {
        std::uint32_t value = regs.count(address) ? regs[address] : 0;
        if (address == pendingRegister && pendingPolls >= 0) {
            if (pendingPolls == 0) {
                regs[address] &= ~1u;
                value &= ~1u;
                pendingPolls = -1;
            } else {
                --pendingPolls;
            }
        }
        trace.push_back({'r', form, address, value});
        return value;
    }
    void write(std::uint32_t address, std::uint32_t value, int form)
    {
        trace.push_back({'w', form, address, value});
        regs[address] = value;
        const bool safeMode = address == kSeg1 + 0x4C05 || address == kSeg1 + 0x4CA0 || address == kSeg1 + 0x980;
        if (safeMode && value == 3 && rlcPolls >= 0) {
            pendingRegister = address;
            pendingPolls = rlcPolls;
        }
    }
    std::vector<Access> writes() const
    {
        std::vector<Access> w;
        for (const Access& a : trace)
            if (a.kind == 'w')
                w.push_back(a);
        return w;
    }
    std::uint32_t reg(std::uint32_t segment, std::uint32_t offset) { return regs[(segment ? kSeg1 : kSeg0) + offset]; }
    void setReg(std::uint32_t segment, std::uint32_t offset, std::uint32_t v) { regs[(segment ? kSeg1 : kSeg0) + offset] = v; }

    FakeHost();
};

extern "C" {
static void hostWrite(void* h, std::uint32_t a, std::uint32_t v) { FakeHost::of(h)->write(a, v, 0); }
static std::uint32_t hostRead(void* h, std::uint32_t a) { return FakeHost::of(h)->read(a, 0); }
static void hostWrite2(void* h, std::uint32_t a, std::uint32_t v) { FakeHost::of(h)->write(a, v, 1); }
static std::uint32_t hostRead3(void* h, std::uint32_t a) { return FakeHost::of(h)->read(a, 2); }
static void hostWrite3(void* h, std::uint32_t a, std::uint32_t v) { FakeHost::of(h)->write(a, v, 2); }
static std::uint32_t hostGolden(void* h, const std::uint32_t* query, const void** out)
{
    FakeHost* host = FakeHost::of(h);
    if (!host->goldenAvailable || query[0] != 11)
        return 1;
    *out = host->golden.data();
    return 0;
}
struct AllocRequest {
    std::int32_t type;
    std::uint64_t size;
    std::uint32_t alignment;
    std::uint8_t flags;
};
struct AllocResult {
    std::uint64_t gpu;
    void* cpu;
    std::uint64_t size, unused, handle;
};
struct BufferRequest {
    std::int32_t zero;
    std::uint64_t size, gpu;
    void* cpu;
    std::uint64_t handle;
};
static std::uint32_t hostAlloc(void* h, const AllocRequest* r, AllocResult* out)
{
    FakeHost* host = FakeHost::of(h);
    ++host->allocations;
    if (r->type != 0 || r->alignment != 256 || r->flags != 5)
        return 2;
    host->gpuMemory.assign(r->size, 0xAB);
    *out = {0x8000001000ull, host->gpuMemory.data(), r->size, 0, 77};
    return 0;
}
static std::uint32_t hostFlush(void* h, const BufferRequest* r)
{
    FakeHost* host = FakeHost::of(h);
    ++host->flushes;
    if (r->cpu != host->gpuMemory.data() && r->size <= host->gpuMemory.size())
        std::memcpy(host->gpuMemory.data(), r->cpu, r->size);
    return r->handle == 77 ? 0 : 2;
}
static std::uint32_t hostRelease(void* h, const BufferRequest* r)
{
    ++FakeHost::of(h)->releases;
    return r->handle == 77 ? 0 : 2;
}
static std::uint32_t hostFill(void* h, const void*)
{
    FakeHost* host = FakeHost::of(h);
    ++host->fills;
    if (!host->fillServed)
        return 1;
    std::fill(host->gpuMemory.begin(), host->gpuMemory.end(), 0);
    return 0;
}
struct SysRequest {
    std::uint32_t pool, zero, seven;
    std::uint64_t size;
};
struct SysResult {
    void* block;
    std::uint64_t handle;
};
static std::uint32_t hostSysAlloc(void* h, const SysRequest* r, SysResult* out)
{
    if (r->seven != 7)
        return 2;
    ++FakeHost::of(h)->sysBlocks;
    out->block = std::malloc(r->size);
    out->handle = 5;
    return out->block ? 0 : 1;
}
static std::uint32_t hostSysRelease(void* h, void* const* r)
{
    --FakeHost::of(h)->sysBlocks;
    std::free(*r);
    return 0;
}
struct FillRequest {
    void* address;
    std::uint32_t size, value;
};
static std::uint32_t hostSysFill(void*, const FillRequest* r)
{
    std::memset(r->address, 0, r->size);
    return 0;
}
struct WaitRequest {
    std::uint8_t (*condition)(std::uint64_t);
    std::uint64_t argument;
    std::uint32_t timeout;
};
static std::uint32_t hostWait(void*, const WaitRequest* r)
{
    // One poll per millisecond of the time-out.
    for (std::uint32_t i = 0; i <= r->timeout; ++i)
        if (r->condition(r->argument))
            return 0;
    return 4;
}
struct ConfigRequest {
    const char* name;
    std::uint32_t binary, size;
    void* buffer;
};
static std::uint32_t hostConfig(void* h, const ConfigRequest* r, std::uint32_t* read)
{
    FakeHost* host = FakeHost::of(h);
    *read = 0;
    auto found = host->settings.find(r->name);
    if (found == host->settings.end())
        return 0;
    std::memcpy(r->buffer, &found->second, 4);
    *read = 4;
    return 0;
}
}

template <class F> std::uint64_t fn(F f)
{
    return reinterpret_cast<std::uint64_t>(f);
}

FakeHost::FakeHost()
{
    cgs.slots[0] = 312;
    cgs.slots[1] = reinterpret_cast<std::uint64_t>(this);
    cgs.slots[2 + 0] = fn(&hostAlloc);
    cgs.slots[2 + 1] = fn(&hostFlush);
    cgs.slots[2 + 2] = fn(&hostRelease);
    cgs.slots[2 + 5] = fn(&hostWrite);
    cgs.slots[2 + 6] = fn(&hostRead);
    cgs.slots[2 + 14] = fn(&hostFill);
    cgs.slots[2 + 16] = fn(&hostGolden);
    cgs.slots[2 + 30] = fn(&hostWrite2);
    cgs.slots[2 + 33] = fn(&hostRead3);
    cgs.slots[2 + 34] = fn(&hostWrite3);
    cos.slots[0] = 320 | (9ull << 32);
    cos.slots[1] = reinterpret_cast<std::uint64_t>(this);
    cos.slots[2 + 0] = fn(&hostSysAlloc);
    cos.slots[2 + 1] = fn(&hostSysRelease);
    cos.slots[2 + 7] = fn(&hostSysFill);
    cos.slots[2 + 17] = fn(&hostWait);
    cos.slots[2 + 19] = fn(&hostConfig);
    golden = {0x10, 0, 0xFFFFFFFF, 0x1234, 0x20, 1, 0x0000FF00, 0xAB00, 0x30, 0, 0, 0, 0, 0xFFFFFFFF, 0, 0};
}

class GcLibraryTest : public ::testing::Test {
protected:
    gc_context* create(std::uint32_t major, std::uint32_t minor, std::uint32_t revision, std::uint32_t instances = 1)
    {
        gc_init_input in;
        std::memset(&in, 0, sizeof in);
        in.size = GC_INIT_INPUT_SIZE;
        in.ip_block.words[0] = 11;
        in.ip_block.words[1] = instances;
        in.ip_block.words[2] = major;
        in.ip_block.words[3] = minor;
        in.ip_block.words[4] = revision;
        in.ip_block.words[11] = kSeg0;
        in.ip_block.words[12] = kSeg1;
        in.cgs = &host.cgs;
        in.cos = &host.cos;
        gc_init_output out;
        std::memset(&out, 0, sizeof out);
        out.size = GC_INIT_OUTPUT_SIZE;
        if (!gc_sw_init(&in, &out))
            return nullptr;
        contexts.push_back(out.context);
        return out.context;
    }
    void TearDown() override
    {
        for (gc_context* c : contexts)
            EXPECT_EQ(gc_sw_fini(c), 1u);
        EXPECT_EQ(host.sysBlocks, 0) << "every context released";
    }
    void rlcRunning() { host.setReg(1, 0x4C00, 1); }

    FakeHost host;
    std::vector<gc_context*> contexts;
};

TEST_F(GcLibraryTest, VersionsChooseTheirOperations)
{
    struct Case {
        std::uint32_t major, minor, revision;
        gc_op enter;
        gc_control_op features;
        gc_control_op gating;
        bool extras;
    } cases[] = {
        {9, 3, 0, nullptr, nullptr, nullptr, false},
        {10, 1, 2, gc_enter_rlc_safe_mode_10_1, gc_control_power_features_10_1, nullptr, false},
        {10, 3, 2, gc_enter_rlc_safe_mode_10_3, gc_control_power_features_10_1, nullptr, false},
        {10, 3, 3, gc_enter_rlc_safe_mode_10_3_1, gc_control_power_features_10_3_1, gc_control_power_gating_10_3_1, false},
        {11, 0, 0, gc_enter_rlc_safe_mode_11_0, gc_control_power_features_11_0, nullptr, false},
        {11, 0, 2, gc_enter_rlc_safe_mode_11_0_2, gc_control_power_features_11_0, nullptr, false},
        {11, 5, 3, gc_enter_rlc_safe_mode_11_5, gc_control_power_features_11_5, nullptr, false},
        {12, 0, 1, gc_enter_rlc_safe_mode_11_0, gc_control_power_features_12_0, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << "." << c.revision);
        gc_context* ctx = create(c.major, c.minor, c.revision);
        ASSERT_NE(ctx, nullptr);
        EXPECT_NE(ctx->funcs.init_csb_info, nullptr);
        EXPECT_NE(ctx->funcs.setup_rlc, nullptr);
        EXPECT_EQ(ctx->funcs.enter_rlc_safe_mode, c.enter);
        EXPECT_EQ(ctx->funcs.control_power_features, c.features);
        EXPECT_EQ(ctx->funcs.control_power_gating, c.gating);
        EXPECT_EQ(ctx->funcs.tmz_config != nullptr, c.extras);
        EXPECT_EQ(ctx->funcs.set_clock_gating_feature_flag != nullptr, c.extras);
    }
    // Refused: versions the library does not serve, two instances; nothing stays allocated.
    EXPECT_EQ(create(13, 0, 0), nullptr);
    EXPECT_EQ(create(11, 0, 4), nullptr);
    EXPECT_EQ(create(10, 1, 10), nullptr);
    EXPECT_EQ(create(10, 3, 0, 2), nullptr);
    EXPECT_EQ(host.sysBlocks, static_cast<int>(std::size(cases)));
    EXPECT_FALSE(gc_sw_init(nullptr, nullptr));

    // 9.3.0 has no gating operation: clock gating answers true without a register access.
    host.trace.clear();
    EXPECT_TRUE(gc_enable_clock_gating(contexts[0], 0x1FFFF, 1));
    EXPECT_TRUE(host.trace.empty());
}

TEST_F(GcLibraryTest, GoldenSettingsAreAppliedWithTheirMasks)
{
    gc_context* ctx = create(10, 3, 0);
    ASSERT_NE(ctx, nullptr);
    rlcRunning();
    host.setReg(1, 0x20, 0x12345678);
    host.setReg(0, 0x30, 0xCAFE);
    host.trace.clear();
    EXPECT_TRUE(gc_hw_init(ctx));
    EXPECT_EQ(host.reg(0, 0x10), 0x1234u);
    EXPECT_EQ(host.reg(1, 0x20), 0x1234AB78u);
    EXPECT_EQ(host.reg(0, 0x30), 0xCAFEu) << "mask 0 rewrites the register's own value";
    auto writes = host.writes();
    std::vector<Access> golden(writes.begin(), writes.begin() + 3);
    EXPECT_EQ(golden, (std::vector<Access>{{'w', 0, kSeg0 + 0x10, 0x1234},
                                            {'w', 0, kSeg1 + 0x20, 0x1234AB78},
                                            {'w', 0, kSeg0 + 0x30, 0xCAFE}}));
    EXPECT_EQ(std::count(host.trace.begin(), host.trace.end(), Access{'r', 0, kSeg0 + 0x10, 0}), 0)
        << "a full mask writes without reading";

    // Without a list the start fails; 11.0.x needs none.
    host.goldenAvailable = false;
    EXPECT_FALSE(gc_hw_init(ctx));
    for (std::uint32_t revision : {0u, 2u, 3u}) {
        gc_context* eleven = create(11, 0, revision);
        ASSERT_NE(eleven, nullptr);
        EXPECT_TRUE(gc_hw_init(eleven)) << revision;
    }
    EXPECT_EQ(host.cgs.slots[2 + 16] != 0, true);
}

TEST_F(GcLibraryTest, ClearStateBufferSizesHeadsAndTails)
{
    struct Case {
        std::uint32_t major, minor, revision;
        std::uint32_t bytes;
        std::uint32_t tail; // the last dword written, 0 for none
    } cases[] = {
        {10, 3, 1, 3808, 0},
        {11, 0, 0, 3840, 0},
        {12, 0, 0, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        gc_csb_hc_record record = {gc_csb_hc_code(GC_VERSION(c.major, c.minor, c.revision)), 0};
        std::uint32_t size = 0;
        ASSERT_EQ(gc_csb_get_size(1, &record, 0, &size), 0u);
        EXPECT_EQ(size, c.bytes);
        std::vector<std::uint32_t> buffer(size / 4, 0xDEADBEEF);
        EXPECT_EQ(gc_csb_fill(1, &record, 0, size - 4, buffer.data()), 4u) << "too small";
        ASSERT_EQ(gc_csb_fill(1, &record, 0, size, buffer.data()), 0u);
        if (c.bytes == 300) {
            EXPECT_EQ(buffer[0], 6u);
            EXPECT_EQ(buffer[1], 34u);
            EXPECT_EQ(buffer[2], 0xA03Eu);
            continue;
        }
        EXPECT_EQ(std::vector<std::uint32_t>(buffer.begin(), buffer.begin() + 7),
                  (std::vector<std::uint32_t>{0xC0004A00, 0x20000000, 0xC0012800, 0x80000000, 0x80000000, 0xC0D76900, 0}));
        EXPECT_EQ(buffer[7 + 0xD], 0x40004000u) << "register 0xA00D";
        if (c.bytes == 3808) {
            // 949 dwords: clear state, then a 3-dword filler of which two stay untouched.
            EXPECT_EQ(std::vector<std::uint32_t>(buffer.begin() + 942, buffer.end()),
                      (std::vector<std::uint32_t>{0xC0016900, 0xD7, 0, 0xC0004A00, 0x30000000, 0xC0001200, 0,
                                                  0xC0011000, 0xDEADBEEF, 0xDEADBEEF}));
        } else {
            EXPECT_EQ(buffer[958], 0xC0001200u) << "ends on a multiple of 8 without filler";
            EXPECT_EQ(buffer[959], 0u);
        }
    }
    gc_csb_hc_record none = {141, 0};
    std::uint32_t size = 0;
    EXPECT_EQ(gc_csb_get_size(1, &none, 0, &size), 3u);
    EXPECT_EQ(gc_csb_get_size(2, &none, 0, &size), 1u);
    EXPECT_EQ(gc_csb_get_size(1, nullptr, 0, &size), 2u);
    EXPECT_EQ(gc_csb_get_size(1, &none, 1, &size), 2u);
}

TEST_F(GcLibraryTest, TheStartBuildsTheBufferOnceAndHandsItToTheRlc)
{
    gc_context* ctx = create(10, 3, 1);
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(gc_hw_init(ctx));
    EXPECT_EQ(host.allocations, 1);
    EXPECT_EQ(host.fills, 1);
    EXPECT_EQ(host.flushes, 1);
    ASSERT_EQ(host.gpuMemory.size(), 3808u);
    std::uint32_t last = 0;
    std::memcpy(&last, &host.gpuMemory[3804], 4);
    EXPECT_EQ(last, 0u) << "the CPU zeroed what the host would not";
    EXPECT_EQ(host.reg(1, 0x4CA3), 0x80u);
    EXPECT_EQ(host.reg(1, 0x4CA2), 0x1000u);
    EXPECT_EQ(host.reg(1, 0x4CA4), 3808u / 4);
    EXPECT_EQ(host.reg(1, 0x4C80) & 1u, 1u);
    // A second start rebuilds the same GPU block, staged in the library's own memory: the host took
    // its mirror back with the first flush.
    EXPECT_EQ(ctx->csb.cpu_address, nullptr);
    const std::vector<std::uint8_t> first = host.gpuMemory;
    std::fill(host.gpuMemory.begin(), host.gpuMemory.end(), 0xEE);
    ASSERT_TRUE(gc_hw_init(ctx));
    EXPECT_EQ(host.allocations, 1) << "reused";
    EXPECT_EQ(host.flushes, 2);
    EXPECT_EQ(host.gpuMemory, first);
    EXPECT_EQ(gc_release_csb_buffer(ctx), 0u);
    EXPECT_EQ(host.releases, 1);
    EXPECT_EQ(gc_release_csb_buffer(ctx), 0u);
    EXPECT_EQ(host.releases, 1) << "nothing to release";

    // 9.3.0 has no buffer format: the RLC gets address 0 and length 0 and 1:0x4C80 stays.
    gc_context* nine = create(9, 3, 0);
    ASSERT_NE(nine, nullptr);
    host.setReg(1, 0x4CA4, 55);
    host.setReg(1, 0x4C80, 0);
    ASSERT_TRUE(gc_hw_init(nine));
    EXPECT_EQ(host.reg(1, 0x4CA4), 0u);
    EXPECT_EQ(host.reg(1, 0x4C80), 0u);

    // 12.0 writes its buffer registers with the second form and runs its extra steps.
    gc_context* twelve = create(12, 0, 0);
    ASSERT_NE(twelve, nullptr);
    host.trace.clear();
    ASSERT_TRUE(gc_hw_init(twelve));
    EXPECT_NE(std::find(host.trace.begin(), host.trace.end(), Access{'w', 1, kSeg1 + 0x989, 300 / 4}), host.trace.end());
    EXPECT_NE(std::find(host.trace.begin(), host.trace.end(), Access{'w', 2, kSeg0 + 0x1DF9, 0xC0000080}),
              host.trace.end());
    EXPECT_EQ(host.reg(1, 0x2A00) & 1u, 1u);
}

TEST_F(GcLibraryTest, SafeModeHandshake)
{
    gc_context* ctx = create(10, 1, 0);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(gc_enter_rlc_safe_mode_10_1(ctx), 3u) << "RLC not running";
    rlcRunning();
    EXPECT_EQ(gc_enter_rlc_safe_mode_10_1(ctx), 0u);
    EXPECT_EQ(ctx->state & GC_STATE_IN_SAFE_MODE, 1u);
    EXPECT_EQ(host.reg(1, 0x4C05), 2u) << "command bit cleared by the RLC";
    host.trace.clear();
    EXPECT_EQ(gc_enter_rlc_safe_mode_10_1(ctx), 0u);
    EXPECT_TRUE(host.writes().empty()) << "already in safe mode";
    EXPECT_EQ(gc_exit_rlc_safe_mode_10_1(ctx), 0u);
    EXPECT_EQ(host.reg(1, 0x4C05), 1u);
    EXPECT_EQ(ctx->state & GC_STATE_IN_SAFE_MODE, 0u);
    host.trace.clear();
    EXPECT_EQ(gc_exit_rlc_safe_mode_10_1(ctx), 0u);
    EXPECT_TRUE(host.writes().empty());

    // An RLC that never takes the command: failure, not in safe mode.
    host.rlcPolls = -1;
    EXPECT_EQ(gc_enter_rlc_safe_mode_10_1(ctx), 2u);
    EXPECT_EQ(ctx->state & GC_STATE_IN_SAFE_MODE, 0u);

    // The 10.3 pair uses the third register form throughout.
    host.rlcPolls = 1;
    gc_context* ten3 = create(10, 3, 0);
    ASSERT_NE(ten3, nullptr);
    host.trace.clear();
    EXPECT_EQ(gc_enter_rlc_safe_mode_10_3(ten3), 0u);
    for (const Access& a : host.trace)
        EXPECT_EQ(a.form, 2) << std::hex << a.address;
}

TEST_F(GcLibraryTest, FlagWordBecomesTheFeatureMaskAndGatingSequences)
{
    gc_context* ctx = create(11, 0, 1);
    ASSERT_NE(ctx, nullptr);
    rlcRunning();
    EXPECT_TRUE(gc_enable_clock_gating(ctx, 0x1F8FF, 1));
    EXPECT_EQ(ctx->gc_cg_feature_mask, 0x78FFu) << "bits 12-15 move down, bit 11 dropped";
    EXPECT_TRUE(gc_enable_clock_gating(ctx, 0x0800, 1));
    EXPECT_EQ(ctx->gc_cg_feature_mask, 0u);
    EXPECT_EQ(ctx->power_gating, 0u) << "cleared by a word without bit 16";

    // 11.0.1 enabling CGCG with power gating: safe mode twice for the coarse part, once for power gating.
    host.trace.clear();
    host.setReg(1, 0x4C48, 0xFFFFFFFF);
    EXPECT_TRUE(gc_enable_clock_gating(ctx, 0x10000 | 0x4 | 0x2000 | 0x1, 1));
    auto writes = host.writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), Access{'w', 0, kSeg1 + 0x980, 3}), 3);
    EXPECT_EQ(host.reg(1, 0x4C43) & 1u, 1u);
    EXPECT_EQ(host.reg(1, 0x4C78), 5000u) << "default delay";
    EXPECT_EQ(host.reg(1, 0x4C48), 0xFFFFFFFFu & ~0x26u & ~0x8u & ~0x200u) << "MGCG, repeater and CGCG overrides";
    EXPECT_EQ(host.reg(1, 0x4C49) & 0x07FFFF01u, 0x3601u);
    EXPECT_EQ(host.reg(0, 0xF62), 0x900100u);
    EXPECT_EQ(host.reg(0, 0x1DE9) & 0x3C0000u, 0x3C0000u);
    EXPECT_EQ(host.reg(0, 0x5C) & 2u, 2u);

    // Disabling leaves 0:0x1DE9 set, clears CGCG and power gating; perf clock bit 10 runs the other way.
    host.setReg(1, 0x4C48, 0);
    EXPECT_TRUE(gc_enable_clock_gating(ctx, 0x4000, 1));
    EXPECT_EQ(host.reg(1, 0x4C48), 0x400u) << "enabling perf-clock gating sets bit 10";
    EXPECT_TRUE(gc_enable_clock_gating(ctx, 0x10000 | 0x4 | 0x4000, 0));
    EXPECT_EQ(host.reg(1, 0x4C48) & 0x400u, 0u);
    EXPECT_EQ(host.reg(1, 0x4C49) & 1u, 0u);
    EXPECT_EQ(host.reg(1, 0x4C43) & 1u, 0u);
    EXPECT_EQ(host.reg(0, 0x1DE9) & 0x3C0000u, 0x3C0000u);
    EXPECT_EQ(host.reg(0, 0x5C) & 2u, 0u);

    // The delay setting is read only when the register is 0.
    host.setReg(1, 0x4C78, 0);
    host.settings["SwGcCGPGDelay"] = 700;
    EXPECT_TRUE(gc_enable_clock_gating(ctx, 0x10004, 1));
    EXPECT_EQ(host.reg(1, 0x4C78), 700u);

    // A mask without a CGCG-class bit on 11.x touches only the override register, outside safe mode.
    host.trace.clear();
    EXPECT_TRUE(gc_enable_clock_gating(ctx, 0x1, 1));
    for (const Access& a : host.writes())
        EXPECT_EQ(a.address, kSeg1 + 0x4C48);
}

TEST_F(GcLibraryTest, TenXGatingRunsInSafeModeAndMindsThe3dCondition)
{
    gc_context* ten1 = create(10, 1, 0);
    gc_context* ten31 = create(10, 3, 1);
    ASSERT_NE(ten1, nullptr);
    ASSERT_NE(ten31, nullptr);
    rlcRunning();
    // 3D CGCG without CGCG: 10.1 runs the 3D step, 10.3.1 does not.
    EXPECT_TRUE(gc_enable_clock_gating(ten1, 0x100, 1));
    EXPECT_EQ(host.reg(1, 0x4CC5), 0x3601u);
    host.setReg(1, 0x4CC5, 0);
    EXPECT_TRUE(gc_enable_clock_gating(ten31, 0x100, 1));
    EXPECT_EQ(host.reg(1, 0x4CC5), 0u);
    EXPECT_EQ(host.reg(0, 0x1E0A) & 0x3C0000u, 0x3C0000u);

    // MGLS without MGCG sets the overrides and clears both light-sleep bits.
    host.setReg(1, 0x4C06, 1);
    host.setReg(0, 0x1E19, 1);
    EXPECT_TRUE(gc_enable_clock_gating(ten1, 0x2 | 0x40 | 0x80, 1));
    EXPECT_EQ(host.reg(1, 0x4C48) & 0x10166u, 0x10166u);
    EXPECT_EQ(host.reg(1, 0x4C06), 0u);
    EXPECT_EQ(host.reg(0, 0x1E19), 0u);
    EXPECT_TRUE(gc_enable_clock_gating(ten1, 0x1 | 0x2 | 0x40 | 0x80, 1));
    EXPECT_EQ(host.reg(1, 0x4C48) & 0x10166u, 0u);
    EXPECT_EQ(host.reg(1, 0x4C06), 1u);
    EXPECT_EQ(host.reg(0, 0x1E19), 1u);

    // 10.3.1 power gating enters safe mode even without CGCG; with CGCG and bit 16 it gates (delay 20000).
    host.trace.clear();
    EXPECT_TRUE(gc_enable_clock_gating(ten31, 0x10000, 1));
    auto writes = host.writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), Access{'w', 0, kSeg1 + 0x4CA0, 3}), 2);
    EXPECT_EQ(host.reg(1, 0x4C43), 0u);
    EXPECT_TRUE(gc_enable_clock_gating(ten31, 0x10004, 1));
    EXPECT_EQ(host.reg(1, 0x4C43), 1u);
    EXPECT_EQ(host.reg(1, 0x4C78), 20000u);

    // A stopped RLC fails the request and changes nothing.
    host.setReg(1, 0x4C00, 0);
    host.trace.clear();
    EXPECT_FALSE(gc_enable_clock_gating(ten1, 0x4, 0));
    EXPECT_TRUE(host.writes().empty());
}

TEST_F(GcLibraryTest, OptionalFeaturesFollowTheirFlags)
{
    gc_context* ctx = create(12, 0, 0);
    ASSERT_NE(ctx, nullptr);
    host.trace.clear();
    EXPECT_EQ(gc_enable_qos_measurement_11_0(ctx), 0u);
    EXPECT_EQ(gc_force_enable_spp_11_0(ctx), 0u);
    EXPECT_EQ(gc_enable_spi_wave_throttle_11_0(ctx), 0u);
    EXPECT_TRUE(host.trace.empty());
    gc_set_config_flags(ctx, 1 | (1ull << 32), 1);
    EXPECT_EQ(gc_enable_qos_measurement_11_0(ctx), 0u);
    EXPECT_EQ(gc_force_enable_spp_11_0(ctx), 0u);
    EXPECT_EQ(gc_enable_spi_wave_throttle_11_0(ctx), 0u);
    EXPECT_EQ(host.reg(1, 0x2441), 0x200000u);
    EXPECT_EQ(host.reg(0, 0x1F71), 0xFu);
    EXPECT_EQ(host.reg(1, 0x900), 0u);
    auto writes = host.writes();
    EXPECT_EQ(std::count_if(writes.begin(), writes.end(), [](const Access& a) { return a.address == kSeg1 + 0x900; }),
              16);
    EXPECT_EQ(host.reg(1, 0x4D0C), 1u);
    EXPECT_EQ(host.reg(0, 0x14C3), 1u);
    gc_set_config_flags(ctx, 0, 0);
    EXPECT_EQ(ctx->qos_measurement + ctx->spi_wave_throttle + ctx->force_spp, 0);
}

} // namespace
} // namespace hvx::test
