// The unified log tests' fixture: a simulated machine for virtual time and threads, a temporary base
// directory, recorded dialogs, captured console output, and a core on the fake library.
#pragma once

#include "FakeUnilogLibrary.h"
#include "pages/clock/ClockPageFixture.h"
#include "platform/sim/Machine.h"
#include "support/TestSupport.h"
#include "unilog/UnilogCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace hvx::test {

class UnilogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The core on the fake library, built on first use (discovery runs at the caller's first query).
    UnilogCore& core();
    // Virtual time set to the local date and time given (month 1..12).
    void setLocalTime(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);
    std::string takeOutput();
    std::string baseFile(const std::string& name) const { return m_dir.file(name); }
    // The lines of a file in the base directory.
    std::vector<std::string> fileLines(const std::string& name) const;
    // Standard input for the key-wait thread: a pipe whose write end the test holds (-1 once closed).
    void openInput();
    void closeInput();

    FakeUnilogLibrary m_fake;
    DialogRecorder m_dialogs;
    std::string m_output;
    std::shared_ptr<hvx::platform::sim::Machine> m_machine;
    TempDir m_dir;
    int m_input[2] = {-1, -1};

private:
    std::unique_ptr<UnilogCore> m_core;
    hvx::app::Dialogs* m_previousDialogs = nullptr;
};

// Splits text into lines (without their line ends).
std::vector<std::string> splitLines(const std::string& text);

} // namespace hvx::test
