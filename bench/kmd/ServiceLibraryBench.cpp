// The GC and SMU service libraries on a simulated Tarsa21: one SMU message round trip through the
// library, a full SMU start of an 11.0 and a 13.0.0 context, and the graphics-core start of a GC 10.3 device.
#include "access/HWService.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "kmd/Brundle.h"
#include "kmd/CgsServices.h"
#include "kmd/KMDDev.h"
#include "kmd/KMDInterface.h"
#include "kmd/VbiosInterpreterSeam.h"
#include "kmd/loaders/HwIpTable.h"
#include "kmd/src/devcap.h"
#include "kmd/src/gc_internal.h"
#include "kmd/src/smu.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PlatformService.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/Models.h"
#include "platform/sim/models/BringupGpu.h"
#include "platform/sim/models/RlcModel.h"

#include "../../tests/kmd/KmdTestDoubles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace hvx::platform::sim;

constexpr std::uint32_t kSmuBase = 0x16000;
const std::uint32_t kGolden[] = {0x100, 1, 0xFFFFFFFF, 1, 0x104, 0, 0xFF00, 0x5A00, 0, 0xFFFFFFFF, 0, 0};
const devcap_key_pair kKeys[] = {{11, 0, kGolden}, {0, 0, nullptr}};
const devcap_record kRecord = {nullptr, nullptr, kKeys};
const DeviceInfo kEntry = {0x8F, 0x3C, 0x73AF, DEVCAP_WILDCARD, DEVCAP_WILDCARD, {}, nullptr, &kRecord, nullptr};
const DeviceInfo* lookup(std::uint16_t, std::uint8_t, std::uint8_t)
{
    return &kEntry;
}

// Video BIOS command table 8 (clock query): 700 MHz.
std::uint32_t clockTable(BranoxParamBlock* block, std::uint32_t)
{
    const std::uint32_t hz = 700000000u;
    std::memcpy(block->parameterSpace, &hz, 4);
    return 0;
}

// The fake board's video BIOS with a 1700-byte pptable of format 12 (table 8), every clock with two levels.
std::vector<std::uint8_t> boardImage()
{
    std::vector<std::uint8_t> image = hvx::test::buildFakeVbiosImage();
    constexpr std::uint16_t at = 0x2000, bytes = 1700;
    std::memcpy(image.data() + hvx::test::kFakeMasterData + 4 + 15 * 2, &at, 2);
    std::memcpy(image.data() + at, &bytes, 2);
    image[at + 2] = 12;
    for (std::uint32_t count : {600u, 624u, 648u, 672u, 696u, 720u, 744u, 768u, 792u})
        image[at + count] = 2;
    return image;
}

// A Tarsa21 with a graphics core 10.3.0, its RLC and an SMU that answers every message at once.
class Bench {
public:
    Bench()
    {
        char pattern[] = "/tmp/hvx-gcsmubench-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        m_dir = dir ? dir : "/tmp";
        m_home = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", m_dir.c_str(), 1);
        ::setenv("HALVEX_LOCK_PREFIX", ("hvxgcsmubench" + std::to_string(::getpid()) + "_").c_str(), 1);
        CResourceManager::m_bDisableBoostResourceLocker = true;
        CToolLog::SetTargetPath(m_dir + "/");
        CToolLog::Instance().SetLevel(1);
        HwIpTable::InstallTableForTests({{3,
                                          {{1, PackIp(255, 11, 0, 7), {kSmuBase}},
                                           {1, PackIp(1, 11, 0, 7), {kSmuBase}},
                                           {1, PackIp(11, 10, 3, 0), {0x1260, 0xA000}}}}});
        SetDeviceCapabilityLookup(&lookup);
        MachineBuilder b;
        b.platformDevice();
        b.cpus(CpuSpec{});
        b.msrDevice(true);
        b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
        BringupGpuSpec spec;
        spec.deviceId = 0x73AF;
        m_image = boardImage();
        spec.vbiosImage = m_image;
        m_gpu = addBringupGpu(b, spec);
        addRlcModel(*m_gpu.regs);
        MailboxSpec mailbox;
        mailbox.name = "smu";
        mailbox.messageAddress = (kSmuBase + 0x282) * 4;
        mailbox.responseAddress = (kSmuBase + 0x29A) * 4;
        mailbox.argumentAddress = (kSmuBase + 0x292) * 4;
        mailbox.readyAfterPolls = 0;
        MailboxResponder& smu = b.mailbox(*m_gpu.regs, mailbox);
        this->smu = &smu;
        for (std::uint32_t id = 1; id < 0x60; ++id)
            smu.reply(id, 1);
        smu.reply(0x03, 1, {55}); // the interface version of an 11.0.0 firmware
        m_gpu.smn[0]->poke(0x3B10024, 1); // SMU firmware loaded
        m_machine = b.build();
        hvx::platform::Platform::install(m_machine);
        SetBranoxRunCommandTable(&clockTable);
        KmdDeviceContext c;
        c.regApertureSize = static_cast<std::uint32_t>(spec.registerSize);
        c.regBaseAddress = spec.registerBase;
        c.memBaseAddress = spec.fbBase;
        c.memAperSize = spec.fbBarSize;
        c.vbiosImage = m_image.data();
        KmdPciAddress a;
        a.bus = spec.bus;
        std::uint64_t handle = 0;
        if (CBRUNDLE::GetInstance().CreateDeviceAtAddress(a, c, handle))
            CBRUNDLE::GetInstance().GetDeviceInterface(handle, kmd);
    }
    // Lays out the device's frame-buffer pool (done once per device, at its first allocation) so that
    // the timed starts measure the library, not the pool's set-up.
    void preparePool()
    {
        using Alloc = std::uint32_t (*)(void*, const CgsAllocRequest*, CgsAllocResult*);
        using Release = std::uint32_t (*)(void*, const CgsReleaseRequest*);
        const std::uint64_t* slots = reinterpret_cast<const std::uint64_t*>(kmd->GetCgsTable());
        void* handle = reinterpret_cast<void*>(slots[1]);
        const CgsAllocRequest request{1, 4096, 4096, 1};
        CgsAllocResult result{};
        if (reinterpret_cast<Alloc>(slots[2])(handle, &request, &result) == 0) {
            const CgsReleaseRequest release{1, 4096, result.gpuAddress, result.hostMirror, result.gpuAddress2};
            reinterpret_cast<Release>(slots[4])(handle, &release);
        }
    }
    ~Bench()
    {
        SetBranoxRunCommandTable(nullptr);
        CBRUNDLE::ResetForTests();
        HwIpTable::InstallTableForTests({});
        SetDeviceCapabilityLookup(nullptr);
        ResetCgsStateForTests();
        vestrel::CPCIDeviceManager::ResetForTests();
        CPlatformServiceHWService::Instance().ResetForTests();
        CHWService::ResetForTests();
        CToolLog::ResetForTests();
        hvx::platform::Platform::install(nullptr);
        ::setenv("HOME", m_home.c_str(), 1);
        ::unsetenv("HALVEX_LOCK_PREFIX");
        CResourceManager::m_bDisableBoostResourceLocker = false;
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    smu_init_input smuRequest(std::uint32_t major, std::uint32_t minor, std::uint32_t revision)
    {
        smu_init_input in;
        std::memset(&in, 0, sizeof in);
        in.size = SMU_INIT_INPUT_SIZE;
        in.ip_block.words[1] = 1;
        in.ip_block.words[2] = major;
        in.ip_block.words[3] = minor;
        in.ip_block.words[4] = revision;
        in.ip_block.words[11] = kSmuBase;
        in.cgs = reinterpret_cast<const cgs_interface*>(kmd->GetCgsTable());
        in.cos = reinterpret_cast<const cos_interface*>(kmd->GetCosTable());
        return in;
    }

    CKMDInterface* kmd = nullptr;
    MailboxResponder* smu = nullptr;

private:
    std::string m_dir, m_home;
    std::vector<std::uint8_t> m_image;
    BringupGpu m_gpu;
    std::shared_ptr<Machine> m_machine;
};

void SmuMessageRoundTrip(benchmark::State& state)
{
    Bench bench;
    smu_init_input in = bench.smuRequest(11, 0, 7);
    smu_init_output out{};
    out.size = SMU_INIT_OUTPUT_SIZE;
    if (!bench.kmd || !smu_if_sw_init(&in, &out)) {
        state.SkipWithError("no SMU context");
        return;
    }
    for (auto _ : state) {
        const bool ok = smu_if_send_message(out.context, 0x10, 0x1234);
        benchmark::DoNotOptimize(ok);
    }
    smu_if_sw_exit(out.context);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SmuMessageRoundTrip)->Unit(benchmark::kMicrosecond);

// The video BIOS tables a 13.0.x start reads: firmware information (2), a 4804-byte pptable (8) and the
// 492-byte table 17.
std::uint32_t benchDataTable13(void*, std::uint32_t table, void* buffer, std::uint32_t size)
{
    const std::uint16_t bytes = table == 8 ? 4804 : table == 2 ? 64 : table == 17 ? 492 : 0;
    if (!bytes)
        return 1;
    std::memset(buffer, 0x5A, std::min<std::uint32_t>(size, bytes));
    const std::uint8_t head[4] = {static_cast<std::uint8_t>(bytes & 0xFF), static_cast<std::uint8_t>(bytes >> 8), 3, 4};
    std::memcpy(buffer, head, std::min<std::uint32_t>(size, 4));
    return 0;
}

// A full start (creation and hardware start) on a device of its own each time: the host gives no
// frame-buffer memory of the SMU tables back, so a second start on one device would find the pool spent.
// Building and dropping the device and laying out its pool are not timed.
void SmuStart(benchmark::State& state, std::uint32_t major, std::uint32_t revision)
{
    std::int64_t failed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<Bench>();
        if (!bench->kmd) {
            state.SkipWithError("no device");
            break;
        }
        bench->preparePool();
        smu_init_input in = bench->smuRequest(major, 0, revision);
        cgs_interface cgs = *in.cgs;
        if (major == 13) {
            bench->smu->reply(0x03, 1, {64}); // the interface version of a 13.0.x firmware
            cgs.slots[SMU_CGS_OP(23)] = reinterpret_cast<std::uint64_t>(&benchDataTable13);
            in.cgs = &cgs;
        }
        smu_init_output out{};
        out.size = SMU_INIT_OUTPUT_SIZE;
        smu_entry_table table{};
        std::uint32_t zero = 0;
        state.ResumeTiming();
        const bool ok = smu_if_sw_init(&in, &out) && smu_if_hw_init(out.context, &zero, &table);
        state.PauseTiming();
        smu_hw_exit(out.context);
        smu_if_sw_exit(out.context);
        bench.reset();
        state.ResumeTiming();
        failed += ok ? 0 : 1;
    }
    // Starts that did not get through (a firmware the back end refuses stops early).
    state.counters["failed"] = static_cast<double>(failed);
}
void SmuStart11(benchmark::State& state)
{
    SmuStart(state, 11, 0);
}
void SmuStart13(benchmark::State& state)
{
    SmuStart(state, 13, 0);
}
BENCHMARK(SmuStart11)->Unit(benchmark::kMicrosecond);
BENCHMARK(SmuStart13)->Unit(benchmark::kMicrosecond);

void GcHwInit(benchmark::State& state)
{
    Bench bench;
    const HwIpRecord* record = bench.kmd ? FindHwIpRecord(bench.kmd->GetHwIpTable(), 11) : nullptr;
    if (!record) {
        state.SkipWithError("no graphics core");
        return;
    }
    gc_init_input in;
    std::memset(&in, 0, sizeof in);
    in.size = GC_INIT_INPUT_SIZE;
    std::memcpy(&in.ip_block, record->words, sizeof in.ip_block);
    in.cgs = reinterpret_cast<const cgs_interface*>(bench.kmd->GetCgsTable());
    in.cos = reinterpret_cast<const cos_interface*>(bench.kmd->GetCosTable());
    gc_init_output out;
    std::memset(&out, 0, sizeof out);
    out.size = GC_INIT_OUTPUT_SIZE;
    if (!gc_sw_init(&in, &out)) {
        state.SkipWithError("no GC context");
        return;
    }
    for (auto _ : state) {
        const bool ok = gc_hw_init(out.context);
        benchmark::DoNotOptimize(ok);
    }
    gc_sw_fini(out.context);
}
BENCHMARK(GcHwInit)->Unit(benchmark::kMicrosecond);

} // namespace
