// Register capture figures: one periodic sample of 256 register items over the ten register spaces, and
// the report generation and the dump of a capture log of 100,000 samples of 64 items with 50 features.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "access/DeviceAccess.h"
#include "access/HWService.h"
#include "access/ToolLog.h"
#include "controls/GavrelControl.h"
#include "device/Device.h"
#include "device/RegCaptureControl.h"
#include "device/Tool.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "regdb/RAIWrapper.h"

namespace {

using hvx::platform::Platform;
using hvx::platform::sim::MachineBuilder;

const char* const kSpaces[10] = {"GPUF0REG",      "PCIEIND",       "PCIEIND_P", "RCUIND",   "MCIODEBUGIND",
                                 "GPUF0PCIE",     "PIF_PHY_0_IND", "PIF_PHY_1_IND", "CGIND", "JOQCTXIND"};

// Registers in memory; every index/data pair reads back the index it was given.
class BenchAccess : public CDeviceAccess {
public:
    std::vector<std::uint32_t> mm = std::vector<std::uint32_t>(0x10000, 0);
    bool ReadMMIO32(std::uint32_t offset, std::uint32_t* value) override
    {
        *value = mm[(offset / 4) & 0xFFFF];
        return true;
    }
    bool WriteMMIO32(std::uint32_t offset, std::uint32_t value) override
    {
        const std::uint32_t index = (offset / 4) & 0xFFFF;
        mm[index] = value;
        mm[(index + 1) & 0xFFFF] = value ^ 0x5A5A;
        return true;
    }
    bool ReadIO32(std::uint32_t, std::uint32_t* value) override { return *value = 0, true; }
    bool ReadIO16(std::uint32_t, std::uint16_t*) override { return false; }
    bool ReadIO8(std::uint32_t, std::uint8_t*) override { return false; }
    bool WriteIO32(std::uint32_t, std::uint32_t) override { return true; }
    bool WriteIO16(std::uint32_t, std::uint32_t) override { return false; }
    bool WriteIO8(std::uint32_t, std::uint32_t) override { return false; }
    bool ReadPCI32(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t*) override { return false; }
    bool ReadPCI16(std::uint32_t, std::uint32_t, std::uint32_t, std::uint16_t*) override { return false; }
    bool ReadPCI8(std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t*) override { return false; }
    bool WritePCI32(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool WritePCI16(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool WritePCI8(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool ReadPCIEx32(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t*) override { return false; }
    bool WritePCIEx32(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool ReadPCIEx16(std::uint32_t, std::uint32_t, std::uint32_t, std::uint16_t*) override { return false; }
    bool WritePCIEx16(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool ReadPCIEx8(std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t*) override { return false; }
    bool WritePCIEx8(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool ReadPhysicalMemory(std::uint64_t, std::uint32_t, void*) override { return false; }
    bool WritePhysicalMemory(std::uint64_t, std::uint32_t, const void*) override { return false; }
    std::int32_t MapPhysicalMemory(std::uint64_t, std::uint32_t, hvx::platform::Mapping** mapping) override
    {
        *mapping = nullptr;
        return -1;
    }
    bool UnmapPhysicalMemory(std::int32_t) override { return false; }
};

// DPM state 0 of 4 in every domain, stepping through the SCLK states once per call of the report setup.
class BenchGavrel : public CGavrelControl {
public:
    BenchGavrel() : CGavrelControl(nullptr) {}
    std::uint32_t sclk = 0;
    bool GetPPMode(std::uint32_t& mode) override { return mode = 1, true; }
    std::uint8_t SetPPMode(std::uint32_t) override { return STATUS_FAILED; }
    bool QueryGavrelMode(char*, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool QueryDPMStatus(char*, std::uint32_t*, bool) override { return false; }
    std::uint8_t ForceDPMState(std::uint32_t, std::uint32_t) override { return STATUS_FAILED; }
    std::uint8_t UnForceDPMState(std::uint32_t) override { return STATUS_FAILED; }
    std::uint8_t QueryDPMForced(std::uint32_t) override { return 1; }
    std::uint8_t QueryDPMEnabled(std::uint32_t) override { return 0; }
    bool IsDPMSupported(std::uint32_t) override { return true; }
    bool IsDPMEnabled(std::uint32_t) override { return true; }
    bool EnableDPM(std::uint32_t, bool) override { return false; }
    std::uint32_t GetCurrentDPMState(std::uint32_t domain) override { return domain == 0 ? sclk : 0; }
    std::uint32_t GetNumDPMStates(std::uint32_t) override { return 4; }
    bool GetDPMStateInfo(std::uint32_t, std::uint32_t level, char* buffer, std::uint32_t length) override
    {
        std::snprintf(buffer, length, "%u", 100 * (level + 1));
        return true;
    }
    bool IsFeatureBit18Running() override { return false; }
};

class BenchDevice : public CGraphicsDevice {
public:
    BenchDevice() : CGraphicsDevice(0, 0, std::make_unique<BenchAccess>()) {}
    CGavrelControl* GetGavrelControl() override { return &gavrel; }
    BenchGavrel gavrel;
};

// The machine, a description with 26 registers in each of the ten spaces, and a device with its control.
struct Capture {
    std::string dir;
    std::unique_ptr<BenchDevice> device;
    std::unique_ptr<CRegCaptureControl> control;

    Capture()
    {
        CHWService::ResetForTests();
        CToolLog::ResetForTests();
        CToolLog::Instance().SetLevel(0);
        MachineBuilder builder;
        builder.platformDevice();
        Platform::install(builder.build());
        char pattern[] = "/tmp/halvex-capture-bench-XXXXXX";
        dir = ::mkdtemp(pattern);
        std::FILE* f = std::fopen((dir + "/tarsa21.rai").c_str(), "w");
        std::fputs("SECTION_START CHIP_INFO CHIP_NAME = \"BENCH\" ; DESCRIPTION = \"bench\" ; RELEASE = \"1\" ; "
                   "SECTION_END\nSECTION_START CHIP_SPACES\n",
                   f);
        for (const char* space : kSpaces) {
            if (std::string(space) == "GPUF0PCIE")
                std::fprintf(f, "CHIP_SPACE %s { TYPE = CFG ; DESCRIPTION = \"s\" ; BASE = SPARSE ; IRQ = REQUIRED ; "
                                "IRQ_DEFAULT = ENABLE ; } ;\n",
                             space);
            else
                std::fprintf(f, "CHIP_SPACE %s { TYPE = MM ; DESCRIPTION = \"s\" ; BASE = FIXED 0 ; SIZE = 1 MB ; } ;\n",
                             space);
        }
        std::fputs("SECTION_END\nSECTION_START BLOCK_INFO BLOCK_NAME = \"B\" ; DESCRIPTION = \"b\" ; SECTION_END\n"
                   "SECTION_START BLOCK_REGISTERS\n",
                   f);
        for (int s = 0; s < 10; ++s)
            for (int r = 0; r < 26; ++r)
                std::fprintf(f, "R%d_%d < %s : 0x%x > 32 R W { F 31 : 0 NUM R W ; } ;\n", s, r, kSpaces[s],
                             s == 5 ? r * 4 : 0x100 + r * 4);
        std::fputs("SECTION_END\n", f);
        std::fclose(f);
        setenv("RAIPATH", dir.c_str(), 1);
        CRAIWrapper::SetChipTypeDetector([](std::uint16_t, std::uint16_t, std::uint16_t) -> std::uint32_t { return 149; });
        CRAIManager::ResetForTests();
        device = std::make_unique<BenchDevice>();
        control = std::make_unique<CRegCaptureControl>(device.get());
    }
    ~Capture()
    {
        control.reset();
        device.reset();
        CRAIManager::ResetForTests();
        CRAIWrapper::SetChipTypeDetector(nullptr);
        for (const char* name : {"/tarsa21.rai", "/in.qif", "/g.qgf", "/log.bin", "/dump.txt"})
            std::remove((dir + name).c_str());
        ::rmdir(dir.c_str());
        CToolLog::ResetForTests();
        Platform::install(nullptr);
    }
    std::string write(const char* name, const std::string& text)
    {
        const std::string path = dir + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        return path;
    }
};

void BM_PeriodicSampleOf256RegistersOverTenSpaces(benchmark::State& state)
{
    Capture capture;
    std::string input;
    int items = 0;
    for (int r = 0; r < 26 && items < 256; ++r)
        for (int s = 0; s < 10 && items < 256; ++s, ++items)
            input += std::string(kSpaces[s]) + ":R" + std::to_string(s) + "_" + std::to_string(r) + "\n";
    std::string error;
    if (!capture.control->RegCaptureOpenInputFile(capture.write("in.qif", input), 0, error) ||
        capture.control->PeriodicItems().size() != 256) {
        state.SkipWithError("input file refused");
        return;
    }
    capture.control->RegCaptureSetLogFileName(capture.dir + "/log.bin");
    if (!capture.control->RegCaptureReset()) {
        state.SkipWithError("reset failed");
        return;
    }
    for (auto _ : state)
        if (!capture.control->RegCaptureTakeSample())
            state.SkipWithError("sample failed");
    capture.control->RegCaptureCloseLog();
}
BENCHMARK(BM_PeriodicSampleOf256RegistersOverTenSpaces)->Unit(benchmark::kMicrosecond);

// A log of 100,000 samples of 64 items (63 registers and the SCLK DPM state) and 50 features.
struct LargeLog {
    Capture capture;
    bool ready = false;
    LargeLog()
    {
        // 63 distinct registers: 26 of GPUF0REG and the rest from two other spaces.
        std::string input = "GPUINFO : DPM_STATE\n";
        for (int r = 0; r < 63; ++r)
            input += std::string(kSpaces[r / 26]) + ":R" + std::to_string(r / 26) + "_" + std::to_string(r % 26) + "\n";
        std::string golden;
        for (int f = 0; f < 50; ++f) {
            const std::string reg = std::string(kSpaces[f / 26]) + ":R" + std::to_string(f / 26) + "_" +
                                    std::to_string(f % 26);
            static const char* const types[3] = {"ENABLED", "AVERAGE", "VALUE"};
            golden += "F" + std::to_string(f) + " : " + types[f % 3] + "\n" + reg + (f % 3 == 0 ? " == 0" : "") +
                      "\n\n";
        }
        std::string error;
        CRegCaptureControl& control = *capture.control;
        if (!control.RegCaptureOpenInputFile(capture.write("in.qif", input), 0, error) ||
            !control.RegCaptureOpenGoldenFile(capture.write("g.qgf", golden), error))
            return;
        control.RegCaptureSetLogFileName(capture.dir + "/log.bin");
        if (!control.RegCaptureReset())
            return;
        for (int n = 0; n < 100000; ++n) {
            capture.device->gavrel.sclk = static_cast<std::uint32_t>(n % 4);
            if (!control.RegCaptureTakeSample())
                return;
        }
        ready = control.RegCaptureCloseLog();
    }
};

LargeLog& largeLog()
{
    static LargeLog log;
    return log;
}

void BM_ReportOf100kSamplesWith50Features(benchmark::State& state)
{
    LargeLog& log = largeLog();
    if (!log.ready) {
        state.SkipWithError("log not made");
        return;
    }
    std::string error;
    for (auto _ : state)
        if (!log.capture.control->RegCaptureGenerateReport(log.capture.dir + "/log.bin", error))
            state.SkipWithError(error.c_str());
}
BENCHMARK(BM_ReportOf100kSamplesWith50Features)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DumpOf100kSamples(benchmark::State& state)
{
    LargeLog& log = largeLog();
    if (!log.ready) {
        state.SkipWithError("log not made");
        return;
    }
    for (auto _ : state)
        if (!log.capture.control->RegCaptureDumpLogFile(log.capture.dir + "/log.bin", log.capture.dir + "/dump.txt"))
            state.SkipWithError("dump failed");
}
BENCHMARK(BM_DumpOf100kSamples)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
