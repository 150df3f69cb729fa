// The register-capture tests' fixture: the device model on an empty simulated machine, a capture device of
// the base class with scripted controls, our register description, and a temporary directory for files.
#pragma once

#include "chips/Tarsa21SimMachine.h"
#include "device/RegCaptureControl.h"
#include "support/CaptureDevice.h"
#include "support/TestSupport.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace hvx::test {

class RegCaptureTest : public DeviceModelTest {
protected:
    void SetUp() override
    {
        DeviceModelTest::SetUp();
        install();
        m_rai = std::make_unique<CaptureRaiScope>();
    }
    void TearDown() override
    {
        m_control.reset();
        m_device.reset();
        m_rai.reset();
        DeviceModelTest::TearDown();
    }
    // Builds the device and its control (after the test has scripted the controls).
    CRegCaptureControl& control()
    {
        if (!m_device) {
            m_device = std::make_unique<CaptureDevice>(m_controls);
            m_control = std::make_unique<CRegCaptureControl>(m_device.get());
        }
        return *m_control;
    }
    CaptureDevice& device()
    {
        control();
        return *m_device;
    }
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = m_dir.file(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::vector<std::uint8_t> bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static std::uint32_t word(const std::vector<std::uint8_t>& data, std::size_t at)
    {
        return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
    }
    // Three SCLK and two MCLK states; every other domain one state.
    void scriptStates()
    {
        auto& gavrel = *m_controls.gavrel;
        gavrel.counts = {{0, 3}, {1, 2}, {2, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}};
    }

    CaptureControls m_controls;
    std::unique_ptr<CaptureDevice> m_device;
    std::unique_ptr<CRegCaptureControl> m_control;
    std::unique_ptr<CaptureRaiScope> m_rai;
    TempDir m_dir;
};

} // namespace hvx::test
