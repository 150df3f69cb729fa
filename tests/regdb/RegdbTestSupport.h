// Helpers of the register-database tests: captured standard output, the tool log and parse shortcuts.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "access/ToolLog.h"
#include "regdb/Chip.h"
#include "regdb/RaiParser.h"
#include "regdb/RaiStream.h"
#include "support/TestSupport.h"

namespace hvx::test {

// Everything printed to standard output between construction and text().
class StdoutCapture {
public:
    StdoutCapture()
    {
        std::fflush(stdout);
        ::testing::internal::CaptureStdout();
    }
    ~StdoutCapture()
    {
        if (!m_done)
            text();
    }
    std::string text()
    {
        if (!m_done) {
            std::fflush(stdout);
            m_text = ::testing::internal::GetCapturedStdout();
            m_done = true;
        }
        return m_text;
    }

private:
    bool m_done = false;
    std::string m_text;
};

inline std::string raiFixture(const std::string& name)
{
    return fixturePath("rai/" + name);
}

// Each test starts with a fresh numbered-error latch and a tool log in its own directory.
class RegdbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hvx::regdb::test::resetErrorLatch();
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(m_logDir.path() + "/");
        CToolLog::Instance().SetLevel(4);
    }
    void TearDown() override { CToolLog::ResetForTests(); }

    std::string log()
    {
        CToolLog::Instance().Flush();
        return readFile(m_logDir.file("TOOL.LOG"));
    }
    bool logged(const std::string& text) { return log().find(text) != std::string::npos; }

    // Parses a text written to a scratch file; out receives what was printed.
    bool parseText(const std::string& text, cCHIP& chip, std::string& out, int mode = kParseAll)
    {
        writeFile(m_scratch.file("t.rai"), text);
        StdoutCapture capture;
        bool ok = parseCHIP(&chip, m_scratch.file("t.rai").c_str(), mode);
        out = capture.text();
        return ok;
    }

    TempDir m_logDir;
    TempDir m_scratch;
};

} // namespace hvx::test
