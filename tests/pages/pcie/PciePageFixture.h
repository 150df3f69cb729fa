// The PCIe pages' test fixture: the device model's fresh process state around each test, an offscreen
// application with a private HOME, a temporary working directory, recorded dialogs and captured console
// output, and the simulated machines the pages run on.
#pragma once

#include "chips/Tarsa21SimMachine.h"
#include "pages/clock/ClockPageFixture.h"

#include "platform/sim/MachineBuilder.h"

#include <string>
#include <vector>

namespace hvx::test {

class PciePageTest : public DeviceModelTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Replaces the machine being built by a description of sim/machines and installs it.
    void installDescription(const std::string& name);

    TempDir m_work;
    DialogRecorder m_dialogs;
    std::string m_output;

private:
    std::string m_previousDirectory;
    hvx::app::Dialogs* m_previousDialogs = nullptr;
};

// /usr/bin/lspci's standard output for the arguments, started without a shell; empty when it cannot run.
std::string runLspci(std::vector<std::string> arguments);

} // namespace hvx::test
