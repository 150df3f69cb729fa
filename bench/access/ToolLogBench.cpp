// Tool-log throughput: time-stamped lines written to a file, with and without the close/reopen per line.
#include "access/ToolLog.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// A scratch directory for one benchmark run, removed afterwards.
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "halvex-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

void writeLines(benchmark::State& state, CToolLog& log)
{
    std::uint32_t value = 0x1000;
    for (auto _ : state) {
        log.Register << "SMN read 0x" << std::hex << value << " = 0x" << value * 3 << std::dec << std::endl;
        ++value;
    }
    state.SetItemsProcessed(state.iterations());
}

// Level 4 set on its own: time stamps on (the default), the file kept open.
void BM_ToolLogLines_SetLevel4(benchmark::State& state)
{
    ScratchDirectory directory;
    CToolLog::ResetForTests();
    CToolLog::SetTargetPath(directory.path() + "/");
    CToolLog& log = CToolLog::Instance();
    log.SetLevel(4);
    writeLines(state, log);
    CToolLog::ResetForTests();
}
BENCHMARK(BM_ToolLogLines_SetLevel4);

// Level 4 as the flat log-level entry applies it: flush-each-line on, so the file is closed and reopened
// after every line.
void BM_ToolLogLines_FlatLevel4_FlushEachLine(benchmark::State& state)
{
    ScratchDirectory directory;
    CToolLog::ResetForTests();
    CToolLog::SetTargetPath(directory.path() + "/");
    CToolLog& log = CToolLog::Instance();
    log.SetLevel(4);
    log.SetFlushEachLine(true);
    log.SetTimestamp(true);
    writeLines(state, log);
    CToolLog::ResetForTests();
}
BENCHMARK(BM_ToolLogLines_FlatLevel4_FlushEachLine);

// Four threads writing level-4 lines at once: each line is still written whole, one at a time.
std::unique_ptr<ScratchDirectory> g_threadedDirectory;

void setUpThreaded(const benchmark::State&)
{
    g_threadedDirectory = std::make_unique<ScratchDirectory>();
    CToolLog::ResetForTests();
    CToolLog::SetTargetPath(g_threadedDirectory->path() + "/");
    CToolLog::Instance().SetLevel(4);
}

void tearDownThreaded(const benchmark::State&)
{
    CToolLog::ResetForTests();
    g_threadedDirectory.reset();
}

void BM_ToolLogLines_SetLevel4_Threads(benchmark::State& state)
{
    writeLines(state, CToolLog::Instance());
}
BENCHMARK(BM_ToolLogLines_SetLevel4_Threads)
    ->Setup(setUpThreaded)
    ->Teardown(tearDownThreaded)
    ->Threads(4)
    ->UseRealTime();

// Text for a disabled category: formatted, then dropped.
void BM_ToolLogLines_Disabled(benchmark::State& state)
{
    CToolLog::ResetForTests();
    CToolLog& log = CToolLog::Instance();
    log.SetLevel(1);
    writeLines(state, log);
    CToolLog::ResetForTests();
}
BENCHMARK(BM_ToolLogLines_Disabled);

} // namespace
