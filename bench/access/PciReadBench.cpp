// A 4-byte configuration read: through the hardware service on the simulated machine, and through the
// sysfs access object on this machine against a bare pread of the same file.
#include "access/HWService.h"
#include "access/PciAccess.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using hvx::platform::Platform;

void installSimulatedMachine(bool mcfg)
{
    hvx::platform::sim::MachineBuilder b;
    b.pci(0, 0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
    b.pci(0, 3, 0, 0).ids(0x1002, 0x73BF).classCode(0x030000);
    if (mcfg)
        b.acpiMcfg(0, 0xF0000000, 0, 255);
    CHWService::ResetForTests();
    Platform::install(b.build());
}

void serviceRead(benchmark::State& state, bool mcfg)
{
    installSimulatedMachine(mcfg);
    PCI* pci = CHWService::GetInstance().m_pPCI;
    std::uint32_t value = 0;
    for (auto _ : state) {
        pci->readDWordEx(0, 3, 0, 0, 0, &value);
        benchmark::DoNotOptimize(value);
    }
    CHWService::ResetForTests();
    Platform::install(nullptr);
}

void BM_ServiceRead_SimMappedConfig(benchmark::State& state)
{
    serviceRead(state, true);
}
BENCHMARK(BM_ServiceRead_SimMappedConfig);

void BM_ServiceRead_SimSysfs(benchmark::State& state)
{
    serviceRead(state, false);
}
BENCHMARK(BM_ServiceRead_SimSysfs);

// The first function sysfs lists on this machine; empty when there is none.
std::string firstRealFunction()
{
    std::vector<std::string> names;
    hvx::platform::linuxPlatform()->fileSystem().listDirectory("/sys/bus/pci/devices", names);
    return names.empty() ? std::string() : names.front();
}

void BM_RealSysfs_PCI_lin(benchmark::State& state)
{
    Platform::install(hvx::platform::linuxPlatform());
    std::string name = firstRealFunction();
    unsigned segment = 0, bus = 0, device = 0, function = 0;
    if (name.empty() || std::sscanf(name.c_str(), "%x:%x:%x.%x", &segment, &bus, &device, &function) != 4) {
        state.SkipWithError("no PCI function in sysfs");
        Platform::install(nullptr);
        return;
    }
    PCI_lin pci;
    std::uint32_t value = 0;
    for (auto _ : state) {
        pci.readDWordEx(static_cast<std::uint16_t>(segment), static_cast<std::uint8_t>(bus),
                        static_cast<std::uint8_t>(device), static_cast<std::uint8_t>(function), 0, &value);
        benchmark::DoNotOptimize(value);
    }
    Platform::install(nullptr);
}
BENCHMARK(BM_RealSysfs_PCI_lin);

void BM_RealSysfs_BarePread(benchmark::State& state)
{
    std::string name = firstRealFunction();
    int fd = name.empty() ? -1 : ::open(("/sys/bus/pci/devices/" + name + "/config").c_str(), O_RDWR);
    if (fd < 0) {
        state.SkipWithError("no PCI configuration file to read");
        return;
    }
    std::uint32_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(::pread(fd, &value, 4, 0));
        benchmark::DoNotOptimize(value);
    }
    ::close(fd);
}
BENCHMARK(BM_RealSysfs_BarePread);

} // namespace
