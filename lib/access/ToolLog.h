// The process-wide tool log: five category streams writing whole lines to one file or standard output.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

class CToolLogBuf;

// One entry of the settings stack.
struct ToolLogSettings {
    std::string m_sPrefix;
    bool m_bTimestamp = false;
    bool m_bFlushEachLine = false;
    std::int32_t m_nLevel = -1;
};

// Write a line as  CToolLog::Instance().Error << "text " << value << std::endl;
// A line is written when its line end arrives. Each thread collects its own lines, so lines written by
// different threads at the same time never mix.
class CToolLog {
public:
    // The process-wide log, built on the first call.
    static CToolLog& Instance();

    ~CToolLog();
    CToolLog(const CToolLog&) = delete;
    CToolLog& operator=(const CToolLog&) = delete;

    // Level 0 writes nothing, 1 Error, 2 also Info and Warning, 3 also Debug, 4 (and above) all five,
    // 5 Register only; a negative level writes nothing.
    void SetLevel(std::int32_t level);
    std::int32_t GetLevel() const;
    void SetPrefix(const std::string& prefix);
    void SetTimestamp(bool timestamp);
    // Closes and reopens the file after every line.
    void SetFlushEachLine(bool flushEachLine);
    // Saves prefix, time-stamp flag, flush-each-line flag and level; PopSettings restores the last saved
    // set (and does nothing when none is saved).
    void PushSettings();
    void PopSettings();
    void Flush();

    // A text stream callers clear or put message text into; the log never writes it out.
    std::ostringstream& Scratch();

    // The message buffer: diagnostic text the clock controls collect for the caller of a clock change;
    // the log never writes it out. The first-generation interface hands it out as its last error. Safe to
    // use from any thread.
    void ClearMessageBuffer();
    void AppendToMessageBuffer(const std::string& text);
    std::string GetMessageBuffer() const;

    // Read only when the log is built: calls after its first use change nothing for the running log.
    // The file path is the target path followed by the file name, with no separator added.
    static void SetTargetPath(const std::string& path);
    static void SetFileName(const std::string& name);
    static void SetConsoleOutput(bool enable);

    static std::string m_sTargetPath;
    static std::string m_sFileName;
    static bool m_bEnableConsoleOutput;

    // Tests only: destroys the log and puts the static settings back to their defaults, so the next
    // Instance() builds a fresh log. No other thread may use the log meanwhile.
    static void ResetForTests();

private:
    CToolLog();

    std::string m_sPrefix;
    bool m_bTimestamp = false;
    bool m_bFlushEachLine = false;
    std::atomic<std::int32_t> m_nLevel{-1};
    std::vector<ToolLogSettings> m_settingsStack;
    std::unique_ptr<std::ostringstream> m_pScratch;
    mutable std::mutex m_messageMutex;
    std::string m_sMessageBuffer;
    // One buffer per category, in the order Debug, Info, Warning, Error, Register. Declared before the
    // streams, which are attached to them.
    std::unique_ptr<CToolLogBuf> m_pBuffers[5];

public:
    std::ostream Debug;
    std::ostream Info;
    std::ostream Warning;
    std::ostream Error;
    std::ostream Register;
};

// Writes text and a line end to the Debug stream and flushes it.
void LogDebugLine(const char* text);

// Wall-clock time through the platform clock. 1 with both filled, or 0 with both untouched when the
// clock cannot be read.
int GetTimeOfDay(std::uint64_t& seconds, std::uint64_t& microseconds);
// Blocks the calling thread for that many microseconds on the platform clock; null, 0 or less return at once.
void SleepForMicroseconds(const std::int64_t* microseconds);
