// Cost of a 4-byte configuration read from sysfs: through the Linux backend's File and as a bare pread.
#include "platform/Platform.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace {

using hvx::platform::linuxPlatform;

// The first PCI function's config file, or empty when the machine shows none.
std::string firstConfigPath()
{
    std::vector<std::string> functions;
    if (linuxPlatform()->fileSystem().listDirectory("/sys/bus/pci/devices", functions) != 0 || functions.empty())
        return {};
    return "/sys/bus/pci/devices/" + functions.front() + "/config";
}

void BM_LinuxConfigRead4ThroughFile(benchmark::State& state)
{
    const std::string path = firstConfigPath();
    std::unique_ptr<hvx::platform::File> file;
    if (path.empty() || linuxPlatform()->fileSystem().open(path, O_RDONLY, file) != 0) {
        state.SkipWithError("no PCI configuration file on this machine");
        return;
    }
    std::uint32_t value = 0;
    for (auto _ : state) {
        if (file->pread(&value, sizeof value, 0) != sizeof value) {
            state.SkipWithError("configuration read failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_LinuxConfigRead4ThroughFile);

void BM_LinuxConfigRead4BarePread(benchmark::State& state)
{
    const std::string path = firstConfigPath();
    const int descriptor = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        state.SkipWithError("no PCI configuration file on this machine");
        return;
    }
    std::uint32_t value = 0;
    for (auto _ : state) {
        if (::pread(descriptor, &value, sizeof value, 0) != sizeof value) {
            state.SkipWithError("configuration read failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    ::close(descriptor);
}
BENCHMARK(BM_LinuxConfigRead4BarePread);

} // namespace
