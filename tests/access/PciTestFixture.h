// A fresh simulated machine per test, with the hardware service and the tool log reset around it.
#pragma once

#include "access/HWService.h"
#include "access/ToolLog.h"
#include "access/VFOverrides.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace hvx::test {

class SimulatedPciTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CHWService::ResetForTests();
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(m_logDir.path() + "/");
        CToolLog::Instance().SetLevel(4);
    }
    void TearDown() override
    {
        CHWService::ResetForTests();
        CToolLog::ResetForTests();
        hvx::platform::Platform::install(nullptr);
    }
    std::shared_ptr<hvx::platform::sim::Machine> install(hvx::platform::sim::MachineBuilder& builder)
    {
        m_machine = builder.build();
        hvx::platform::Platform::install(m_machine);
        return m_machine;
    }
    std::string log()
    {
        CToolLog::Instance().Flush();
        return readFile(m_logDir.file("TOOL.LOG"));
    }
    bool logged(const std::string& text) { return log().find(text) != std::string::npos; }

    TempDir m_logDir;
    std::shared_ptr<hvx::platform::sim::Machine> m_machine;
};

} // namespace hvx::test
