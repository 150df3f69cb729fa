// Building the PCI device tree with every capability: on this machine's sysfs (read-only) against
// `lspci -vvv` in the same run, in process and as a whole process (pci_tree_dump), and on a simulated
// machine of 256 functions.
#include "../../tests/pci/ReadOnlySysfsPlatform.h"

#include "access/HWService.h"
#include "access/ToolLog.h"
#include "pci/ConfigSnapshot.h"
#include "pci/ConfigSpace.h"
#include "pci/ConfigSpaceDescription.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PCIEECaps.h"
#include "pci/PlatformService.h"
#include "platform/sim/MachineBuilder.h"
#include "regdb/Chip.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

void Reset()
{
    vestrel::CPCIDeviceManager::ResetForTests();
    CHWService::ResetForTests();
    CPlatformServiceHWService::Instance().ResetForTests();
}

// Detects every function, then lays every capability and extended capability over each one and reads
// every described field, plus the PCI Express link, all in one enumeration pass. Answers the number of
// functions. The hardware service is built once, as in the program; the tree is built afresh each time.
std::size_t BuildTreeWithCapabilities(cCHIP& chip)
{
    vestrel::CConfigSnapshotPass pass;
    vestrel::CPCIDeviceManager::ResetForTests();
    auto& manager = vestrel::CPCIDeviceManager::Instance();
    std::size_t count = 0;
    for (vestrel::CPCIDevice* device : manager.GetDeviceList()) {
        ++count;
        PCIE_ConfigSpace space;
        space.SetDefinition(&chip);
        space.SetDevice(device);
        try {
            space.LoadBlocks();
        } catch (const std::exception&) {
        }
        space.ReadBlocks();
        vestrel::CPCIECaps pcie(device);
        if (pcie.m_bFound)
            benchmark::DoNotOptimize(pcie.GetLinkStatus());
    }
    return count;
}

struct Quiet {
    Quiet()
    {
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath("/tmp/halvex-bench-pci-");
        CToolLog::Instance().SetLevel(0);
        LoadConfigSpaceDescription(&chip, BuiltInConfigSpaceDescription());
    }
    ~Quiet()
    {
        Reset();
        hvx::platform::Platform::install(nullptr);
        CToolLog::ResetForTests();
    }
    cCHIP chip;
};

void BM_TreeThisMachine(benchmark::State& state)
{
    Quiet quiet;
    auto platform = std::make_shared<hvx::test::pci::ReadOnlySysfsPlatform>();
    hvx::platform::Platform::install(platform);
    Reset();
    std::size_t functions = 0;
    long reads = 0;
    for (auto _ : state) {
        const long before = platform->reads;
        functions = BuildTreeWithCapabilities(quiet.chip);
        reads = platform->reads - before;
    }
    state.counters["functions"] = static_cast<double>(functions);
    state.counters["preads_per_function"] = functions ? static_cast<double>(reads) / functions : 0;
}
BENCHMARK(BM_TreeThisMachine)->Unit(benchmark::kMillisecond);

// Runs a program with its output to /dev/null; true when it ended with status 0.
bool RunQuietly(const char* program, const char* argument)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp(program, program, argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_LspciVvvThisMachine(benchmark::State& state)
{
    for (auto _ : state) {
        if (!RunQuietly("lspci", "-vvv")) {
            state.SkipWithError("lspci failed");
            break;
        }
    }
}
BENCHMARK(BM_LspciVvvThisMachine)->Unit(benchmark::kMillisecond);

void BM_TreeDumpProcessThisMachine(benchmark::State& state)
{
    for (auto _ : state) {
        if (!RunQuietly(HALVEX_PROGRAM_pci_tree_dump, nullptr)) {
            state.SkipWithError("pci_tree_dump failed");
            break;
        }
    }
}
BENCHMARK(BM_TreeDumpProcessThisMachine)->Unit(benchmark::kMillisecond);

// Whole processes in pairs, in alternating order: pci_tree_dump and `lspci -vvv`. The counters are the
// median of each and the ratio of the medians (ours / lspci; the target is at most 1.0).
void BM_TreeDumpAgainstLspciVvv(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> ours, theirs;
    auto timed = [](const char* program, const char* argument, std::vector<double>& into) {
        const auto start = Clock::now();
        const bool ok = RunQuietly(program, argument);
        into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        return ok;
    };
    for (auto _ : state) {
        const bool oursFirst = ours.size() % 2 == 0;
        bool ok = true;
        if (oursFirst)
            ok = timed(HALVEX_PROGRAM_pci_tree_dump, nullptr, ours) && timed("lspci", "-vvv", theirs);
        else
            ok = timed("lspci", "-vvv", theirs) && timed(HALVEX_PROGRAM_pci_tree_dump, nullptr, ours);
        if (!ok) {
            state.SkipWithError("a program failed");
            return;
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double a = median(ours), b = median(theirs);
    state.counters["ours_ms"] = a;
    state.counters["lspci_ms"] = b;
    state.counters["ratio"] = b > 0 ? a / b : 0;
}
BENCHMARK(BM_TreeDumpAgainstLspciVvv)->Iterations(30)->Unit(benchmark::kMillisecond);

// 1 host bridge, 15 root ports, and behind each port two multi-function endpoints of 8 functions:
// 256 functions, each with PM, MSI, PCI Express, AER and L1 PM substates.
std::shared_ptr<hvx::platform::sim::Machine> Machine256()
{
    hvx::platform::sim::MachineBuilder b;
    b.platformDevice();
    b.cpus(hvx::platform::sim::CpuSpec{});
    b.msrDevice(true);
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    auto capabilities = [](hvx::platform::sim::PciFunction& f, unsigned portType) {
        f.set16(0x06, 0x0010).set8(0x34, 0x40);
        f.set16(0x40, 0x5001).set16(0x42, 0x0003);
        f.set16(0x50, 0x6005);
        f.set16(0x60, 0x0010).set16(0x62, static_cast<std::uint16_t>(2 | portType << 4));
        f.set32(0x6C, 0x00473C43).set16(0x72, 0x1043);
        f.set32(0x100, 0x1A010001).set32(0x1A0, 0x0001001E);
    };
    for (unsigned port = 1; port <= 15; ++port) {
        auto& rp = b.pci(0, 0, port, 0).ids(0x1022, 0x1483).classCode(0x060400).bridge(0, port, port);
        capabilities(rp, 4);
        for (unsigned device = 0; device < 2; ++device) {
            for (unsigned function = 0; function < 8; ++function) {
                auto& ep = b.pci(0, port, device, function).ids(0x1234, 0x0100).classCode(0x020000);
                ep.set8(0x0E, 0x80)
                    .bar(0, 0xE0000000 + (port << 20) + (device << 16) + (function << 12), 0x1000,
                         hvx::platform::sim::BarKind::Mem32);
                capabilities(ep, 0);
            }
        }
    }
    return b.build();
}

void BM_TreeSimulated256(benchmark::State& state)
{
    Quiet quiet;
    hvx::platform::Platform::install(Machine256());
    Reset();
    std::size_t functions = 0;
    for (auto _ : state)
        functions = BuildTreeWithCapabilities(quiet.chip);
    if (functions != 256)
        state.SkipWithError("the machine does not hold 256 functions");
    state.counters["functions"] = static_cast<double>(functions);
}
BENCHMARK(BM_TreeSimulated256)->Unit(benchmark::kMillisecond);

} // namespace
