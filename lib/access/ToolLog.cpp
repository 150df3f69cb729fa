// The tool log: category buffers collecting lines per thread and writing each finished line whole.
#include "access/ToolLog.h"

#include "platform/Platform.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace {

// All five buffers write to one destination, so one lock keeps finished lines whole and in the order
// their line ends arrived. It also guards every buffer's settings and file stream.
std::mutex g_lineMutex;

std::atomic<std::uint64_t> g_nextBufferId{1};

// Set when the calling thread's lines are destroyed (thread exit; for the main thread, before the
// destructors of static objects, which may still log).
thread_local bool t_linesGone = false;

// The unfinished lines of the calling thread, one per buffer. Buffers are known by an id that is never
// reused, so a line left pending in a destroyed log never leaks into a later one.
struct ThreadLines {
    ~ThreadLines() { t_linesGone = true; }

    std::uint64_t lastId = 0;
    std::string* last = nullptr;
    std::unordered_map<std::uint64_t, std::string> lines;

    std::string& of(std::uint64_t id)
    {
        if (id != lastId) {
            last = &lines[id]; // node addresses stay valid when the map grows
            lastId = id;
        }
        return *last;
    }
};

thread_local ThreadLines t_lines;

void appendThreeDigits(std::string& out, std::uint64_t value)
{
    if (value >= 1000) {
        out += std::to_string(value);
        return;
    }
    out += static_cast<char>('0' + value / 100);
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

} // namespace

// Stream buffer of one category. No put area: text reaches overflow (one character) or xsputn (a run of
// characters) and is collected into the calling thread's line until a line end arrives.
class CToolLogBuf : public std::streambuf {
public:
    CToolLogBuf(const std::string& name, const std::string& path, bool console)
        : m_sName(name), m_sPath(path), m_bConsole(console), m_id(g_nextBufferId.fetch_add(1))
    {
    }

    ~CToolLogBuf() override
    {
        std::lock_guard<std::mutex> lock(g_lineMutex);
        if (m_file.is_open())
            m_file.close();
    }

    void SetEnabled(bool enabled) { m_bEnabled.store(enabled, std::memory_order_relaxed); }

    void SetPrefix(const std::string& prefix)
    {
        std::lock_guard<std::mutex> lock(g_lineMutex);
        m_sPrefix = prefix;
    }

    void SetTimestamp(bool timestamp)
    {
        std::lock_guard<std::mutex> lock(g_lineMutex);
        m_bTimestamp = timestamp;
    }

    void SetFlushEachLine(bool flushEachLine)
    {
        std::lock_guard<std::mutex> lock(g_lineMutex);
        m_bFlushEachLine = flushEachLine;
    }

    // Ends the calling thread's pending line as a line end would, then renames the category.
    void SetName(const std::string& name)
    {
        overflow('\n');
        std::lock_guard<std::mutex> lock(g_lineMutex);
        m_sName = name;
    }

    // Console: flushes standard output. File: flushes, closes and reopens the file in append mode (a file
    // never opened gets opened here).
    void Flush()
    {
        std::lock_guard<std::mutex> lock(g_lineMutex);
        flushLocked();
    }

protected:
    int_type overflow(int_type character) override
    {
        if (traits_type::eq_int_type(character, traits_type::eof()))
            return traits_type::not_eof(character);
        const char c = traits_type::to_char_type(character);
        xsputn(&c, 1);
        return character;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        if (count <= 0 || !m_bEnabled.load(std::memory_order_relaxed))
            return count; // a disabled category drops its text
        reach();
        if (t_linesGone) {
            // Late writers after this thread's lines are gone share one line under the lock.
            std::lock_guard<std::mutex> lock(g_lineMutex);
            collect(text, count, m_sLateLine, [this](std::string& line) { endLineLocked(line); });
        } else {
            collect(text, count, t_lines.of(m_id), [this](std::string& line) { endLine(line); });
        }
        return count;
    }

private:
    // Opens the file at the first character that reaches the enabled buffer, and again at every later
    // one while it cannot be opened.
    void reach()
    {
        if (m_bConsole || m_bFileOpen.load(std::memory_order_acquire))
            return;
        std::lock_guard<std::mutex> lock(g_lineMutex);
        if (!m_file.is_open())
            openLocked();
    }

    void openLocked()
    {
        // A successful open clears the stream's error state; a failed one sets its fail state.
        m_file.open(m_sPath, std::ios::out | std::ios::app);
        m_bFileOpen.store(m_file.is_open(), std::memory_order_release);
    }

    void flushLocked()
    {
        if (m_bConsole) {
            std::cout.flush();
            return;
        }
        m_file.flush();
        m_file.close(); // a failed close sets the fail state; the reopen is tried anyway
        openLocked();
    }

    // Adds text to the pending line, ending it at every line end.
    template <typename EndLine>
    static void collect(const char* text, std::streamsize count, std::string& line, EndLine endLine)
    {
        const char* at = text;
        const char* end = text + count;
        while (at < end) {
            const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', end - at));
            if (lineEnd == nullptr) {
                line.append(at, end);
                break;
            }
            line.append(at, lineEnd);
            endLine(line);
            at = lineEnd + 1;
        }
    }

    // A line end with nothing pending writes nothing.
    void endLine(std::string& line)
    {
        if (line.empty())
            return;
        std::lock_guard<std::mutex> lock(g_lineMutex);
        endLineLocked(line);
    }

    void endLineLocked(std::string& line)
    {
        if (line.empty())
            return;
        std::string& out = m_sOut;
        out.clear();
        if (m_bTimestamp) {
            std::uint64_t seconds = 0;
            std::uint64_t microseconds = 0;
            GetTimeOfDay(seconds, microseconds);
            out += '[';
            appendThreeDigits(out, seconds % 1000);
            out += ':';
            appendThreeDigits(out, microseconds / 1000);
            out += "] ";
        }
        out += '(';
        out += m_sName;
        out += ") ";
        out += m_sPrefix;
        out += line;
        out += '\n';
        std::ostream& destination = m_bConsole ? std::cout : static_cast<std::ostream&>(m_file);
        destination.write(out.data(), static_cast<std::streamsize>(out.size()));
        destination.flush();
        if (m_bFlushEachLine)
            flushLocked();
        line.clear();
    }

    std::string m_sName;
    std::string m_sPrefix;
    const std::string m_sPath;
    std::ofstream m_file;
    std::atomic<bool> m_bEnabled{false};
    bool m_bFlushEachLine = false;
    bool m_bTimestamp = false;
    const bool m_bConsole;

    const std::uint64_t m_id;
    std::atomic<bool> m_bFileOpen{false};
    std::string m_sOut;      // the line being written, kept to reuse its storage
    std::string m_sLateLine; // the pending line of writers whose thread's lines are gone
};

std::string CToolLog::m_sTargetPath;
std::string CToolLog::m_sFileName = "TOOL.LOG";
bool CToolLog::m_bEnableConsoleOutput = false;

namespace {

std::mutex g_instanceMutex; // guards creation and the static settings
std::atomic<CToolLog*> g_log{nullptr};
bool g_exitHandlerSet = false;

void destroyAtExit()
{
    delete g_log.exchange(nullptr);
}

} // namespace

CToolLog& CToolLog::Instance()
{
    CToolLog* log = g_log.load(std::memory_order_acquire);
    if (log != nullptr)
        return *log;
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    log = g_log.load(std::memory_order_relaxed);
    if (log == nullptr) {
        log = new CToolLog();
        // Registered after the log is built, so objects built before it that log in their destructors
        // still find it at exit.
        if (!g_exitHandlerSet) {
            std::atexit(destroyAtExit);
            g_exitHandlerSet = true;
        }
        g_log.store(log, std::memory_order_release);
    }
    return *log;
}

CToolLog::CToolLog()
    : m_pScratch(std::make_unique<std::ostringstream>()),
      m_pBuffers{std::make_unique<CToolLogBuf>("Debug", m_sTargetPath + m_sFileName, m_bEnableConsoleOutput),
                 std::make_unique<CToolLogBuf>("Info", m_sTargetPath + m_sFileName, m_bEnableConsoleOutput),
                 std::make_unique<CToolLogBuf>("Warning", m_sTargetPath + m_sFileName, m_bEnableConsoleOutput),
                 std::make_unique<CToolLogBuf>("Error", m_sTargetPath + m_sFileName, m_bEnableConsoleOutput),
                 std::make_unique<CToolLogBuf>("Register", m_sTargetPath + m_sFileName, m_bEnableConsoleOutput)},
      Debug(m_pBuffers[0].get()), Info(m_pBuffers[1].get()), Warning(m_pBuffers[2].get()), Error(m_pBuffers[3].get()),
      Register(m_pBuffers[4].get())
{
    SetLevel(1);
    SetTimestamp(true);
}

CToolLog::~CToolLog() = default;

void CToolLog::SetLevel(std::int32_t level)
{
    m_nLevel.store(level, std::memory_order_relaxed);
    const bool registerOnly = level == 5;
    m_pBuffers[0]->SetEnabled(level > 2 && !registerOnly);
    m_pBuffers[1]->SetEnabled(level > 1 && !registerOnly);
    m_pBuffers[2]->SetEnabled(level > 1 && !registerOnly);
    m_pBuffers[3]->SetEnabled(level > 0 && !registerOnly);
    m_pBuffers[4]->SetEnabled(level > 3);
}

std::int32_t CToolLog::GetLevel() const
{
    return m_nLevel.load(std::memory_order_relaxed);
}

void CToolLog::SetPrefix(const std::string& prefix)
{
    m_sPrefix = prefix;
    for (auto& buffer : m_pBuffers)
        buffer->SetPrefix(prefix);
}

void CToolLog::SetTimestamp(bool timestamp)
{
    m_bTimestamp = timestamp;
    for (auto& buffer : m_pBuffers)
        buffer->SetTimestamp(timestamp);
}

void CToolLog::SetFlushEachLine(bool flushEachLine)
{
    m_bFlushEachLine = flushEachLine;
    for (auto& buffer : m_pBuffers)
        buffer->SetFlushEachLine(flushEachLine);
}

void CToolLog::PushSettings()
{
    m_settingsStack.push_back({m_sPrefix, m_bTimestamp, m_bFlushEachLine, GetLevel()});
}

void CToolLog::PopSettings()
{
    if (m_settingsStack.empty())
        return;
    const ToolLogSettings top = m_settingsStack.back();
    m_settingsStack.pop_back();
    SetLevel(top.m_nLevel);
    SetPrefix(top.m_sPrefix);
    SetTimestamp(top.m_bTimestamp);
    SetFlushEachLine(top.m_bFlushEachLine);
}

void CToolLog::Flush()
{
    for (auto& buffer : m_pBuffers)
        buffer->Flush();
}

std::ostringstream& CToolLog::Scratch()
{
    return *m_pScratch;
}

void CToolLog::ClearMessageBuffer()
{
    std::lock_guard<std::mutex> lock(m_messageMutex);
    m_sMessageBuffer.clear();
}

void CToolLog::AppendToMessageBuffer(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_messageMutex);
    m_sMessageBuffer += text;
}

std::string CToolLog::GetMessageBuffer() const
{
    std::lock_guard<std::mutex> lock(m_messageMutex);
    return m_sMessageBuffer;
}

void CToolLog::SetTargetPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    m_sTargetPath = path;
}

void CToolLog::SetFileName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    m_sFileName = name;
}

void CToolLog::SetConsoleOutput(bool enable)
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    m_bEnableConsoleOutput = enable;
}

void CToolLog::ResetForTests()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete g_log.exchange(nullptr);
    m_sTargetPath.clear();
    m_sFileName = "TOOL.LOG";
    m_bEnableConsoleOutput = false;
}

void LogDebugLine(const char* text)
{
    std::ostream& debug = CToolLog::Instance().Debug;
    // A null text would put the shared stream into its bad state for every later writer.
    if (text != nullptr)
        debug << text;
    debug << '\n';
    debug.flush();
}

void SleepForMicroseconds(const std::int64_t* microseconds)
{
    if (microseconds && *microseconds > 0)
        hvx::platform::Platform::current().clock().sleepMicroseconds(static_cast<std::uint64_t>(*microseconds));
}

int GetTimeOfDay(std::uint64_t& seconds, std::uint64_t& microseconds)
{
    std::uint64_t s = 0;
    std::uint64_t us = 0;
    if (!hvx::platform::Platform::current().clock().timeOfDay(s, us))
        return 0;
    seconds = s;
    microseconds = us;
    return 1;
}
