// The memory pages' test fixture: the clock pages' offscreen fixture (temporary HOME and working
// directory, recorded dialogs, captured console output) with the scripted device's memory controller.
#pragma once

#include "pages/clock/ClockPageFixture.h"
#include "platform/Platform.h"
#include "platform/sim/Machine.h"
#include "platform/sim/ProgramCalls.h"
#include "support/ScriptedMemory.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace hvx::test {

class MemoryPageTest : public ClockPageTest {
protected:
    void SetUp() override
    {
        ClockPageTest::SetUp();
        // The reports' start time is local time; the expected texts are written for UTC.
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        m_system.gpu.memory = std::make_unique<ScriptedMemoryController>();
    }
    ScriptedMemoryController& mc() { return *m_system.gpu.memory; }
    hvx::platform::sim::Machine& machine()
    {
        return dynamic_cast<hvx::platform::sim::Machine&>(hvx::platform::Platform::current());
    }
    std::vector<hvx::platform::sim::ProgramCall> programCalls()
    {
        return hvx::platform::sim::ProgramCalls(machine());
    }
    void setProgram(const std::string& path, hvx::platform::sim::ProgramModel model)
    {
        hvx::platform::sim::SetProgram(machine(), path, std::move(model));
    }
    std::uint64_t nowSeconds()
    {
        return hvx::platform::Platform::current().clock().monotonicNanoseconds() / 1000000000ull;
    }
    std::string readFile(const std::string& name) const
    {
        std::ifstream in(workFile(name), std::ios::binary);
        if (!in)
            return "<missing>";
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool exists(const std::string& name) const { return std::ifstream(workFile(name)).good(); }
    // The memory-controller calls of the kinds the margining run makes.
    std::vector<std::string> runCalls() const
    {
        return m_system.gpu.memory->callsOf({"Misc", "UMC", "Shmoo", "IODebugRead", "IODebugWrite"});
    }
};

} // namespace hvx::test
