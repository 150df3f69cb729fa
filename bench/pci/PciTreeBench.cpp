// Building the PCI device tree with every capability: on this machine's sysfs (read-only) against
// `lspci -vvv` in the same run, and on a simulated machine of 256 functions.
#include "../../tests/pci/ReadOnlySysfsPlatform.h"

#include "access/HWService.h"
#include "access/ToolLog.h"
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

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void Reset()
{
    vestrel::CPCIDeviceManager::ResetForTests();
    CHWService::ResetForTests();
    CPlatformServiceHWService::Instance().ResetForTests();
}

// Detects every function, then lays every capability and extended capability over each one and reads
// every described field, plus the PCI Express link. Answers the number of functions. The hardware
// service is built once, as in the program; the tree is built afresh each time.
std::size_t BuildTreeWithCapabilities(cCHIP& chip)
{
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
    hvx::platform::Platform::install(std::make_shared<hvx::test::pci::ReadOnlySysfsPlatform>());
    Reset();
    std::size_t functions = 0;
    for (auto _ : state)
        functions = BuildTreeWithCapabilities(quiet.chip);
    state.counters["functions"] = static_cast<double>(functions);
}
BENCHMARK(BM_TreeThisMachine)->Unit(benchmark::kMillisecond);

void BM_LspciVvvThisMachine(benchmark::State& state)
{
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("lspci", "lspci", "-vvv", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("lspci failed");
            break;
        }
    }
}
BENCHMARK(BM_LspciVvvThisMachine)->Unit(benchmark::kMillisecond);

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
