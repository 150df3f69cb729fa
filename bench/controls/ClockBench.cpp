// Cost of reprogramming a PLL with four slices (IP 11 on MMIO, 13.1 on the SMN route) and of reading one
// slice, on the simulated clock block: host time per operation and the virtual time each set advances.
#include "access/DevicePorts.h"
#include "access/ToolLog.h"
#include "controls/clock/Clock11.h"
#include "controls/clock/Clock13_1.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/ClockBlockModel.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace hvx::platform;
using namespace hvx::platform::sim;

namespace {

// A graphics device reduced to two register spaces (no registry, no locks): the cost measured is the clock
// code and the model.
class Port : public hvx::access::GpuDevicePort {
public:
    Port(RegisterSpace& mmio, RegisterSpace& smn) : m_mmio(mmio), m_smn(smn) {}
    std::uint32_t MMRegRead32(std::uint32_t index) override { return m_mmio.read32(std::uint64_t(index) * 4); }
    bool MMRegWrite32(std::uint32_t index, std::uint32_t value) override
    {
        m_mmio.write32(std::uint64_t(index) * 4, value);
        return true;
    }
    std::uint32_t ReadSMNReg32(std::uint32_t address) override { return m_smn.read32(address); }
    void WriteSMNReg32(std::uint32_t address, std::uint32_t value) override { m_smn.write32(address, value); }
    bool GetSecureASICState(std::uint32_t& state) override
    {
        state = 1;
        return true;
    }
    std::uint32_t GetGraphicsIndex() const override { return 0; }
    hvx::access::SocClockSource* GetSocClockSource() override { return nullptr; }

private:
    RegisterSpace& m_mmio;
    RegisterSpace& m_smn;
};

// The tool log: silent, or every Debug line into a file in a scratch directory.
struct LogSetting {
    explicit LogSetting(bool debugToFile)
    {
        CToolLog::ResetForTests();
        if (debugToFile) {
            char pattern[] = "/tmp/halvex-clock-bench-XXXXXX";
            if (const char* made = mkdtemp(pattern))
                m_dir = made;
            CToolLog::SetTargetPath(m_dir + "/");
            CToolLog::Instance().SetLevel(4);
        } else {
            CToolLog::Instance().SetLevel(0);
        }
    }
    ~LogSetting()
    {
        CToolLog::ResetForTests();
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }
    std::string m_dir;
};

ClockPllSpec spec(ClockIpVersion version)
{
    ClockPllSpec s;
    s.version = version;
    s.req = 0x20;
    for (unsigned i = 0; i < 15; ++i) {
        s.regs[i] = 0x100 + i;
        s.present[i] = true;
    }
    for (unsigned n = 0; n < 4; ++n) {
        ClockSliceSpec slice;
        slice.code = 8;
        slice.counter = 0x2F0 + n;
        slice.hasCounter = true;
        if (version == ClockIpVersion::V13_1) {
            slice.regs[0] = 0x400 + 0x20 * n;
            slice.present[0] = true;
            slice.gate = slice.regs[0] + 1;
            slice.separateGate = true;
            slice.divStatus = slice.regs[0] + 2;
            slice.separateDivStatus = true;
            for (unsigned r = 1; r < 10; ++r) {
                slice.regs[r] = 0x200 + 0x20 * n + r - 1;
                slice.present[r] = true;
            }
        } else {
            for (unsigned r = 0; r < 10; ++r) {
                slice.regs[r] = 0x200 + 0x20 * n + r;
                slice.present[r] = true;
            }
        }
        s.slices.push_back(slice);
    }
    return s;
}

struct Bench {
    std::shared_ptr<Machine> machine;
    RegisterSpace* mmio = nullptr;
    RegisterSpace* smn = nullptr;
    std::unique_ptr<Port> port;

    explicit Bench(ClockIpVersion version)
    {
        MachineBuilder b;
        SpaceOptions mm;
        mm.name = "clk";
        mmio = &b.space(mm);
        SpaceOptions sm;
        sm.name = "clk-smn";
        sm.kind = AccessKind::Smn;
        smn = &b.space(sm);
        machine = b.build();
        Platform::install(machine);
        port = std::make_unique<Port>(*mmio, *smn);
        ClockBlockModel::attach(version == ClockIpVersion::V13_1 ? *smn : *mmio, spec(version));
    }
    ~Bench() { Platform::install(nullptr); }
    std::uint64_t nowNs() const { return machine->virtualClock().now(); }
};

void SetPllDfsClk11(benchmark::State& state)
{
    LogSetting log(state.range(0) != 0);
    Bench bench(ClockIpVersion::V11);
    Clock11Pll::Registers regs{};
    for (unsigned i = 0; i < 14; ++i)
        regs[i] = 0x100 + i;
    Clock11Pll pll(bench.port.get(), 1, regs, 10000, false);
    std::vector<std::unique_ptr<CClock11Control>> slices;
    for (std::uint32_t n = 0; n < 4; ++n) {
        slices.push_back(std::make_unique<CClock11Control>(
            bench.port.get(), &pll, ClockSliceRegisters{0x200 + 0x20 * n, 0x2F0 + n}, n, "", false));
        pll.AddDFS(slices.back().get());
    }
    const std::uint32_t targets[2] = {100000, 80000};
    std::uint64_t sets = 0;
    const std::uint64_t start = bench.nowNs();
    for (auto _ : state) {
        if (!pll.SetPLLDFSClk(0, targets[sets & 1]))
            state.SkipWithError("SetPLLDFSClk failed");
        ++sets;
    }
    state.counters["virtual_us_per_set"] = double(bench.nowNs() - start) / 1000.0 / double(sets);
}
BENCHMARK(SetPllDfsClk11)->Arg(0)->Arg(1)->ArgName("debug_to_file");

void SetPllDfsClk13_1Smn(benchmark::State& state)
{
    LogSetting log(state.range(0) != 0);
    Bench bench(ClockIpVersion::V13_1);
    CLOCK_13_1::Clock13_1_Pll::Registers regs{};
    for (unsigned i = 0; i < 15; ++i)
        regs[i] = 0x100 + i;
    CLOCK_13_1::Clock13_1_Pll pll(bench.port.get(), 1, regs, 10000, true, false);
    std::vector<std::unique_ptr<CLOCK_13_1::CClock13_1_Control>> slices;
    for (std::uint32_t n = 0; n < 4; ++n) {
        slices.push_back(std::make_unique<CLOCK_13_1::CClock13_1_Control>(
            bench.port.get(), &pll, CLOCK_13_1::SliceRegisters{0x400 + 0x20 * n, 0x200 + 0x20 * n, 0x500, 0x2F0 + n}, n,
            "", true, false, std::vector<std::uint32_t>{}));
        pll.AddDFS(slices.back().get());
    }
    const std::uint32_t targets[2] = {100000, 80000};
    std::uint64_t sets = 0;
    const std::uint64_t start = bench.nowNs();
    for (auto _ : state) {
        if (!pll.SetPLLDFSClk(0, targets[sets & 1]))
            state.SkipWithError("SetPLLDFSClk failed");
        ++sets;
    }
    state.counters["virtual_us_per_set"] = double(bench.nowNs() - start) / 1000.0 / double(sets);
}
BENCHMARK(SetPllDfsClk13_1Smn)->Arg(0)->Arg(1)->ArgName("debug_to_file");

void GetOutputClk11(benchmark::State& state)
{
    LogSetting log(state.range(0) != 0);
    Bench bench(ClockIpVersion::V11);
    Clock11Pll::Registers regs{};
    for (unsigned i = 0; i < 14; ++i)
        regs[i] = 0x100 + i;
    Clock11Pll pll(bench.port.get(), 1, regs, 10000, false);
    CClock11Control slice(bench.port.get(), &pll, ClockSliceRegisters{0x200, 0x2F0}, 0, "", false);
    pll.AddDFS(&slice);
    for (auto _ : state) {
        std::uint32_t f = 0;
        benchmark::DoNotOptimize(slice.GetOutputClk(f));
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(GetOutputClk11)->Arg(0)->Arg(1)->ArgName("debug_to_file");

} // namespace
