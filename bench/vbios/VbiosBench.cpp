// Video BIOS interpreter figures on the simulated machine, every check on: a work-space loop, register
// moves through the services, and one BRANOXBIOS_ExecCMD of a 50-instruction table.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "access/DevicePorts.h"
#include "access/HWService.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "vbios/Interpreter.h"
#include "vbios/VbiosExec.h"
#include "vbios/VbiosServices.h"

namespace {

// A 4 KiB image: ROM header at 0x100, master command table at 0x140, master data table at 0x344, one
// command table at 0x400.
std::vector<std::uint8_t> imageWithTable(std::uint8_t index, std::uint8_t work, std::uint8_t param,
                                         const std::vector<std::uint8_t>& code)
{
    std::vector<std::uint8_t> image(0x1000, 0);
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        image[at] = static_cast<std::uint8_t>(v);
        image[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    image[0] = 0x55;
    image[1] = 0xAA;
    put16(0x48, 0x100);
    put16(0x100 + 0x1E, 0x140);
    put16(0x100 + 0x20, 0x344);
    put16(0x140 + 4 + 2 * index, 0x400);
    put16(0x400, static_cast<std::uint32_t>(6 + code.size()));
    image[0x402] = image[0x403] = 1;
    image[0x404] = work;
    image[0x405] = param;
    std::memcpy(&image[0x406], code.data(), code.size());
    return image;
}

// Operands of the byte code: attribute = source kind | source alignment << 3.
constexpr std::uint8_t kParamKind = 1, kWorkKind = 2, kImmKind = 5, kRegKind = 0;

struct SimGpu {
    hvx::platform::sim::RegisterSpace* regs = nullptr;
    std::shared_ptr<hvx::platform::sim::Machine> machine;
    SimGpu()
    {
        hvx::platform::sim::MachineBuilder b;
        regs = &b.mmio(0xE0000000, 0x100000, "gpu");
        machine = b.build();
        hvx::platform::Platform::install(machine);
    }
    ~SimGpu() { hvx::platform::Platform::install(nullptr); }
};

// The provider: registers of the simulated GPU's register space.
struct SimProvider {
    BranoxServiceProvider table{};
    hvx::platform::sim::RegisterSpace* regs;
    explicit SimProvider(hvx::platform::sim::RegisterSpace* space) : regs(space)
    {
        table.context = this;
        table.ReadRegister = [](BranoxServiceProvider* p, std::uint32_t index) -> std::uint32_t {
            std::uint64_t v = 0;
            static_cast<SimProvider*>(p->context)->regs->read(0xE0000000ull + index * 4ull, 4, v);
            return static_cast<std::uint32_t>(v);
        };
        table.WriteRegister = [](BranoxServiceProvider* p, std::uint32_t index, std::uint32_t value) {
            static_cast<SimProvider*>(p->context)->regs->write(0xE0000000ull + index * 4ull, 4, value);
        };
    }
    ~SimProvider() { CBranoxVbiosServFactory::Instance().Forget(&table); }
};

std::int32_t runProvider(SimProvider& provider, const std::vector<std::uint8_t>& image, std::uint32_t* params,
                         std::uint32_t bytes)
{
    BranoxExecParams exec{};
    exec.parameterSpace = params;
    exec.parameterBytes = bytes;
    exec.device = &provider.table;
    exec.marker = BRANOX_PROVIDER_MARKER;
    exec.image = image.data();
    exec.imageSize = static_cast<std::uint32_t>(image.size());
    return RunCommandTable(&exec, 1);
}

// 1,000 iterations of: ADD work0 += 1; COMPARE work0, 1000; JUMP_BELOW to the ADD.
void WorkSpaceLoop(benchmark::State& state)
{
    SimGpu gpu;
    SimProvider provider(gpu.regs);
    std::vector<std::uint8_t> code = {
        45, static_cast<std::uint8_t>(kImmKind | 4 << 3), 0, 1,       // ADD_WORK w0, imm8 1 (offset 6)
        62, static_cast<std::uint8_t>(kImmKind | 1 << 3), 0, 0xE8, 3, // COMPARE_WORK w0, imm16 1000
        69, 6, 0,                                                     // JUMP_BELOW 6
        91};
    const auto image = imageWithTable(1, 4, 0, code);
    for (auto _ : state)
        benchmark::DoNotOptimize(runProvider(provider, image, nullptr, 0));
    state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(WorkSpaceLoop)->Unit(benchmark::kMicrosecond);

// 1,000 register moves: MOVE_REG (0x10 + i) from a parameter word.
void RegisterMoves(benchmark::State& state)
{
    SimGpu gpu;
    SimProvider provider(gpu.regs);
    std::vector<std::uint8_t> code;
    for (int i = 0; i < 1000; ++i) {
        const std::uint16_t reg = static_cast<std::uint16_t>(0x10 + i);
        code.insert(code.end(), {1, kParamKind, static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(reg >> 8), 0});
    }
    code.push_back(91);
    std::vector<std::uint8_t> image(0x2000, 0);
    const auto small = imageWithTable(1, 0, 4, {});
    std::memcpy(image.data(), small.data(), 0x400);
    image[0x400] = static_cast<std::uint8_t>(6 + code.size());
    image[0x401] = static_cast<std::uint8_t>((6 + code.size()) >> 8);
    image[0x402] = image[0x403] = 1;
    image[0x405] = 4;
    std::memcpy(&image[0x406], code.data(), code.size());
    std::uint32_t param = 0x1234;
    for (auto _ : state)
        benchmark::DoNotOptimize(runProvider(provider, image, &param, 4));
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(RegisterMoves)->Unit(benchmark::kMicrosecond);

// A device port over the simulated GPU's registers, for BRANOXBIOS_ExecCMD.
class BenchGpu : public hvx::access::VbiosDevicePort {
public:
    BenchGpu(hvx::platform::sim::RegisterSpace* regs, std::vector<std::uint8_t> image)
        : m_regs(regs), m_image(std::move(image))
    {
    }
    ~BenchGpu() override { CBranoxVbiosServFactory::Instance().Forget(static_cast<VbiosDevicePort*>(this)); }
    const std::uint8_t* GetVBIOSImage() override { return m_image.data(); }
    std::uint32_t GetVBIOSImageSize() const override { return static_cast<std::uint32_t>(m_image.size()); }
    std::uint32_t GetGraphicsIndex() const override { return 0; }
    std::uint32_t MMRegRead32(std::uint32_t index) override
    {
        std::uint64_t v = 0;
        m_regs->read(0xE0000000ull + index * 4ull, 4, v);
        return static_cast<std::uint32_t>(v);
    }
    bool MMRegWrite32(std::uint32_t index, std::uint32_t value) override
    {
        m_regs->write(0xE0000000ull + index * 4ull, 4, value);
        return true;
    }
    std::uint32_t ReadIOReg32(std::uint16_t) override { return 0; }
    bool WriteIOReg32(std::uint16_t, std::uint32_t) override { return true; }
    void MicroSecondDelay(std::uint32_t) override {}
    bool MemRead(std::uint64_t, void*, std::uint32_t, std::uint32_t) override { return false; }
    bool MemWrite(std::uint64_t, const void*, std::uint32_t, std::uint32_t) override { return false; }

private:
    hvx::platform::sim::RegisterSpace* m_regs;
    std::vector<std::uint8_t> m_image;
};

// One BRANOXBIOS_ExecCMD of a 50-instruction table (register, parameter and work moves), lock included.
void ExecCmd50(benchmark::State& state)
{
    char pattern[] = "/tmp/hvx-vbiosbench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("HALVEX_LOCK_PREFIX", ("hvxvbiosbench" + std::to_string(::getpid()) + "_").c_str(), 1);
    CResourceManager::m_bDisableBoostResourceLocker = true;
    {
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(dir + "/");
        CToolLog::Instance().SetLevel(1);
        SimGpu gpu;
        const BranoxDeviceCheck registryCheck = GetBranoxDeviceCheck();
        SetBranoxDeviceCheck([](hvx::access::VbiosDevicePort* d) { return d != nullptr; });
        std::vector<std::uint8_t> code;
        for (int i = 0; i < 49; ++i) {
            switch (i % 3) {
            case 0:
                code.insert(code.end(), {1, kParamKind, static_cast<std::uint8_t>(0x20 + i), 0, 0});
                break;
            case 1:
                code.insert(code.end(), {3, kRegKind, 0, static_cast<std::uint8_t>(0x20 + i - 1), 0});
                break;
            default:
                code.insert(code.end(), {2, kWorkKind, 1, 0});
                break;
            }
        }
        code.push_back(91);
        BenchGpu device(gpu.regs, imageWithTable(10, 4, 16, code));
        std::uint32_t params[4] = {7, 0, 0, 0};
        for (auto _ : state) {
            BranoxExecParams exec{};
            exec.parameterSpace = params;
            exec.parameterBytes = sizeof params;
            benchmark::DoNotOptimize(BRANOXBIOS_ExecCMD(&device, &exec, 10));
        }
        SetBranoxDeviceCheck(registryCheck);
        CHWService::ResetForTests();
        CToolLog::ResetForTests();
    }
    CResourceManager::m_bDisableBoostResourceLocker = false;
    ::setenv("HOME", oldHome.c_str(), 1);
    ::unsetenv("HALVEX_LOCK_PREFIX");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(ExecCmd50)->Unit(benchmark::kMicrosecond);

} // namespace
