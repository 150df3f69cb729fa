// A simulated machine with two Tarsa21 GPUs for the flat-interface tests, with helpers that start the
// interface and collect the handles of both generations.
#pragma once

#include "chips/Tarsa21SimMachine.h"

#include "api/ApiCore.h"
#include "api/MQ2.h"
#include "api/Vestrel.h"

#include <vector>

namespace hvx::test {

// The device-model fixture with the interfaces' own state reset as well.
class ApiTest : public DeviceModelTest {
protected:
    void resetAll() override
    {
        hvx::api::resetForTests();
        DeviceModelTest::resetAll();
    }
    std::vector<DeviceData*> enumerateAll()
    {
        std::vector<DeviceData*> handles;
        DeviceData* handle = nullptr;
        while (VESTREL_EnumerateDevices(&handle) == 0)
            handles.push_back(handle);
        return handles;
    }
};

class TwoGpuApiTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        m_gpu0 = addTarsa21(m_builder, 3, 0xF0000000);
        m_gpu1 = addTarsa21(m_builder, 4, 0xF1000000);
    }
    // Installs the machine, starts the first-generation interface and walks its devices.
    void start()
    {
        install();
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        m_handles = enumerateAll();
        ASSERT_EQ(m_handles.size(), 2u);
        m_mq2.clear();
        for (DeviceData* handle : m_handles) {
            std::uint32_t mq2 = 0;
            ASSERT_EQ(VESTREL_GetMQ2HandleFromDevice(handle, &mq2), 0);
            m_mq2.push_back(mq2);
        }
    }
    SimTarsa21 m_gpu0, m_gpu1;
    std::vector<DeviceData*> m_handles;
    std::vector<std::uint32_t> m_mq2;
};

} // namespace hvx::test
