// The PCIe pages' test fixture: the device model's fresh process state around each test, an offscreen
// application with a private HOME, a temporary working directory, recorded dialogs and captured console
// output, and the simulated machines the pages run on.
#pragma once

#include "chips/Tarsa21SimMachine.h"
#include "pages/clock/ClockPageFixture.h"

#include "platform/sim/MachineBuilder.h"

#include <string>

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

} // namespace hvx::test
