// The flat interfaces over the scripted test device: an empty simulated machine, the scripted graphics
// device and CPU tree adopted by the registry, both interfaces started.
#pragma once

#include "ApiFixture.h"
#include "support/ScriptedDevice.h"

namespace hvx::test {

class ScriptedApiTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        install();
    }
    // Adopts the scripted devices, starts the first-generation interface and takes its handle.
    void start()
    {
        m_system.adopt();
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        const auto handles = enumerateAll();
        ASSERT_EQ(handles.size(), 1u);
        m_device = handles[0];
    }
    ScriptedClockControl& clock() { return *m_system.gpu.clock; }
    ScriptedClockControl& dieClock() { return *m_system.die.clock; }
    ScriptedObservationControl& observation() { return *m_system.gpu.observation; }
    std::uint32_t gpu() const { return m_system.gpuHandle; }
    std::uint32_t die() const { return m_system.dieHandle; }
    // A handle that names no device.
    std::uint32_t unknownHandle() const { return m_system.coreHandles.back() + 1000; }
    // The Error lines of the log that contain text.
    bool errorLogged(const std::string& text) { return logged("Error") && logged(text); }

    ScriptedSystem m_system;
    DeviceData* m_device = nullptr;
};

} // namespace hvx::test
