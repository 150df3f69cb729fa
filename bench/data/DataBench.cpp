// The firmware data interfaces: layout parsing (every built-in text, a generated 1,000-line text), the
// version choice over a long list of texts, one sample of a 240-variable table through a mapped window and
// through the graphics path (one frame-buffer read per variable under a lock), and the data agent's tick
// lateness on the real clock.
#include "access/DevicePorts.h"
#include "access/ToolLog.h"
#include "controls/DataAgentControl.h"
#include "controls/SMUPMControl.h"
#include "data/DataLayout.h"
#include "data/PMFDataControl.h"
#include "data/layouts/BuiltInLayouts.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using namespace hvx::data;

namespace {

// A layout text kept as strings with its line array ("" ends it).
struct Text {
    std::vector<std::string> lines;
    std::vector<const char*> pointers;
    void finish()
    {
        pointers.clear();
        for (const auto& l : lines)
            pointers.push_back(l.c_str());
        pointers.push_back("");
    }
};

const char* const kTypes[] = {"float", "uint32", "uint16", "int32"};
const char* const kCTypes[] = {"float", "uint32_t", "uint16_t", "int32_t"};

// A PM-format text of n member lines (one variable each), with the given version.
Text MakeText(int n, unsigned version)
{
    Text t;
    t.lines.push_back("//$$ ASIC = Tarsa21              // chip");
    char line[512];
    std::snprintf(line, sizeof line, "//$$ VERSION = 0x%08X      // table version", version);
    t.lines.push_back(line);
    static const char* const kTrees[] = {"Thermal Entities", "Chip"};
    for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line,
                      "%s Var%d;        //$$ %s | Group %d | Value %d |  | %d | 3 | no | yes | %s | Variable number %d",
                      kCTypes[i % 4], i, kTrees[i % 2], i / 8, i, i % 3, kTypes[i % 4], i);
        t.lines.push_back(line);
    }
    t.finish();
    return t;
}

struct QuietLog {
    QuietLog() { CToolLog::ResetForTests(); }
};
const QuietLog kQuiet;

void BM_ParseBuiltInTexts(benchmark::State& state)
{
    std::vector<std::pair<const char* const*, const LayoutTraits*>> texts;
    for (std::size_t i = 0; pmf_data_struct_list[i]; ++i)
        texts.emplace_back(pmf_data_struct_list[i], &kPMFTraits);
    for (auto list : {tarsa2x_clock_data_struct_list, tarsa3x_clock_data_struct_list, tarsa4x_clock_data_struct_list})
        for (; *list; ++list)
            texts.emplace_back(*list, &kClockTraits);
    std::int64_t lines = 0;
    for (auto _ : state) {
        for (const auto& [text, traits] : texts) {
            LayoutModel model(*traits);
            LineSource source(text);
            char error[256];
            if (!model.Parse(source, error, nullptr))
                state.SkipWithError(error);
            benchmark::DoNotOptimize(model.descriptors.data());
        }
        for (const auto& [text, traits] : texts)
            for (auto l = text; **l; ++l)
                ++lines;
    }
    state.counters["texts"] = static_cast<double>(texts.size());
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseBuiltInTexts)->Unit(benchmark::kMicrosecond);

void BM_Parse1000Lines(benchmark::State& state)
{
    const Text text = [] {
        Text t = MakeText(1000, 0x003A0006);
        t.finish();
        return t;
    }();
    for (auto _ : state) {
        LayoutModel model(kPMTraits);
        LineSource source(text.pointers.data());
        char error[256];
        if (!model.Parse(source, error, nullptr))
            state.SkipWithError(error);
        benchmark::DoNotOptimize(model.descriptors.data());
    }
}
BENCHMARK(BM_Parse1000Lines)->Unit(benchmark::kMicrosecond);

// A PM control over a table in memory: the graphics path (one MemRead per variable under a lock, as the
// device's frame-buffer access takes it) or, for any other device, a mapped window on the table.
class MemoryPort : public hvx::access::GpuDevicePort {
public:
    std::uint32_t MMRegRead32(std::uint32_t) override { return 0; }
    bool MMRegWrite32(std::uint32_t, std::uint32_t) override { return true; }
    std::uint32_t ReadSMNReg32(std::uint32_t) override { return 0; }
    void WriteSMNReg32(std::uint32_t, std::uint32_t) override {}
    bool GetSecureASICState(std::uint32_t& state) override
    {
        state = 1;
        return true;
    }
    std::uint32_t GetGraphicsIndex() const override { return 0; }
    hvx::access::SocClockSource* GetSocClockSource() override { return nullptr; }
    bool MemRead(std::uint64_t offset, void* destination, std::uint32_t length, std::uint32_t) override
    {
        std::lock_guard<std::mutex> frameBufferLock(m_lock);
        if (offset + length > memory.size())
            return false;
        std::memcpy(destination, memory.data() + offset, length);
        return true;
    }
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(8192, 0);

private:
    std::mutex m_lock;
};

class VectorMapping : public hvx::platform::Mapping {
public:
    explicit VectorMapping(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
    std::uint64_t physicalAddress() const override { return 0x80000000u; }
    std::size_t length() const override { return m_bytes.size(); }
    std::uint8_t read8(std::size_t o) override { return m_bytes[o]; }
    std::uint16_t read16(std::size_t o) override { return get<std::uint16_t>(o); }
    std::uint32_t read32(std::size_t o) override { return get<std::uint32_t>(o); }
    std::uint64_t read64(std::size_t o) override { return get<std::uint64_t>(o); }
    void write8(std::size_t o, std::uint8_t v) override { m_bytes[o] = v; }
    void write16(std::size_t o, std::uint16_t v) override { std::memcpy(&m_bytes[o], &v, sizeof v); }
    void write32(std::size_t o, std::uint32_t v) override { std::memcpy(&m_bytes[o], &v, sizeof v); }
    void write64(std::size_t o, std::uint64_t v) override { std::memcpy(&m_bytes[o], &v, sizeof v); }
    void readBlock(std::size_t o, void* d, std::size_t n) override { std::memcpy(d, &m_bytes[o], n); }
    void writeBlock(std::size_t o, const void* s, std::size_t n) override { std::memcpy(&m_bytes[o], s, n); }
    std::uint8_t* raw() override { return m_bytes.data(); }

private:
    template <class T> T get(std::size_t o)
    {
        T v;
        std::memcpy(&v, &m_bytes[o], sizeof v);
        return v;
    }
    std::vector<std::uint8_t>& m_bytes;
};

class BenchPMControl : public CSMUPMControl {
public:
    BenchPMControl(MemoryPort* port, std::int32_t kind, const char* const* const* list)
        : CSMUPMControl(nullptr, port, kind, true), m_list(list)
    {
        if (kind != hvx::access::kDeviceKindGraphics)
            SetDataWindow(std::make_unique<VectorMapping>(port->memory));
        m_bResetDone = false;
        m_bConfigured = false;
    }
    bool PMDataIsSupported() override { return true; }
    // The table at 0x100 in the frame buffer, or 0x100 into the mapped window.
    void Start() { m_nDataStartAddress = m_nDeviceKind == hvx::access::kDeviceKindGraphics ? 0x100 : 0x80000100u; }
    bool RequestDataTable(std::uint32_t) override { return true; }
    bool GetConfigStructure(char* errorBuffer) override
    {
        return ChooseByVersion(m_list, nullptr, nullptr, wanted, errorBuffer);
    }
    std::int32_t wanted = 0x003A0006;

private:
    const char* const* const* m_list;
};

void BM_VersionChoice153(benchmark::State& state)
{
    std::vector<Text> texts;
    for (unsigned i = 0; i < 153; ++i)
        texts.push_back(MakeText(50, 0x00400000u + i));
    std::vector<const char* const*> list;
    for (auto& t : texts) {
        t.finish();
        list.push_back(t.pointers.data());
    }
    list.push_back(nullptr);
    MemoryPort port;
    BenchPMControl control(&port, hvx::access::kDeviceKindGraphics, list.data());
    control.wanted = 0x00400000 + 152; // the last text: the whole list is searched
    char error[256];
    for (auto _ : state) {
        if (!control.GetConfigStructure(error))
            state.SkipWithError(error);
    }
}
BENCHMARK(BM_VersionChoice153)->Unit(benchmark::kMicrosecond);

void BM_GetSample240(benchmark::State& state)
{
    const bool graphics = state.range(0) != 0;
    Text text = MakeText(240, 0x003A0006);
    const char* const* list[] = {text.pointers.data(), nullptr};
    MemoryPort port;
    for (std::size_t i = 0; i < port.memory.size(); ++i)
        port.memory[i] = static_cast<std::uint8_t>(i * 37);
    BenchPMControl control(&port, graphics ? hvx::access::kDeviceKindGraphics : hvx::access::kDeviceKindCpuPackage,
                           list);
    char error[256] = "";
    std::string message, sample;
    control.ResetConfiguration(false, false);
    if (!control.ParseConfigFile(nullptr, error) || !control.InitPMTrees() || !control.SelectAllGroups(&message, false)) {
        state.SkipWithError((std::string("configuration failed: ") + error + message).c_str());
        return;
    }
    control.Start();
    for (auto _ : state) {
        control.GetSample(&sample, false);
        benchmark::DoNotOptimize(sample.data());
    }
    if (sample.find("Error") != std::string::npos)
        state.SkipWithError("a value failed");
    state.counters["variables"] = control.GetVariableCount();
    state.SetLabel(graphics ? "graphics path, MemRead per variable" : "mapped window");
}
BENCHMARK(BM_GetSample240)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The agent's ticks on the real clock: lateness of each tick after its expiry.
class LatenessAgent : public CDataAgentControl {
public:
    LatenessAgent() : CDataAgentControl(nullptr) { AddItem(1); }
    ~LatenessAgent() override { StopTimer(); }
    bool SampleItems() override
    {
        const std::uint64_t now = hvx::platform::Platform::current().clock().monotonicNanoseconds() / 1000;
        const CDataAgentControlTimer* timer = GetTimer();
        if (!timer)
            return true; // the very first tick may run before the agent holds its timer
        const std::uint64_t expiry = timer->GetExpiry();
        lateness.push_back(now > expiry ? now - expiry : 0);
        return true;
    }
    std::vector<std::uint64_t> lateness;
};

void BM_DataAgentTickLateness(benchmark::State& state)
{
    for (auto _ : state) {
        LatenessAgent agent;
        agent.lateness.reserve(20000);
        agent.EnableItem(1, true);
        hvx::platform::Platform::current().clock().sleepMilliseconds(static_cast<std::uint64_t>(state.range(0)));
        agent.StopTimer();
        std::vector<std::uint64_t> l = agent.lateness;
        if (l.empty()) {
            state.SkipWithError("no ticks");
            return;
        }
        std::sort(l.begin(), l.end());
        state.counters["ticks"] = static_cast<double>(l.size());
        state.counters["p50_us"] = static_cast<double>(l[l.size() / 2]);
        state.counters["p99_us"] = static_cast<double>(l[l.size() * 99 / 100]);
        state.counters["worst_us"] = static_cast<double>(l.back());
    }
}
BENCHMARK(BM_DataAgentTickLateness)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
