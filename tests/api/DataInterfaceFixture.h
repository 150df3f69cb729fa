// The data-interface tests' machine: a Tarsa21 with its firmware whose data-interface getters answer the
// test doubles, a CPU package and a CPU die.
#pragma once

#include <cstring>
#include <string>

#include "ApiFixture.h"
#include "DataInterfaceDoubles.h"
#include "api/MQ2.h"

namespace hvx::test {

inline std::unique_ptr<CGraphicsDevice> makeDataTarsa21(vestrel::CPCIDevice* function, std::uint64_t registers,
                                                 std::uint64_t memory, std::uint16_t io)
{
    return std::make_unique<data::DataTarsa21>(function, registers, memory, io);
}

class DataInterfaceTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        data::g_dataControls = &m_controls;
        m_sim = addTarsa21(m_builder, 3, 0xF0000000);
        m_firmware = addSmuFirmware(m_builder, m_sim, 3);
        install();
        RegisterChipDeviceClasses();
        CTool::RegisterDeviceClass(DeviceFamily::Tarsa2x, makeDataTarsa21);
        CTool& tool = CTool::Instance();
        tool.EnumerateDevices();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        m_gpu = tool.GetGraphicsDevice(0)->GetHandle();
        m_package = tool.AddDevice(std::make_unique<data::DataPackage>())->GetHandle();
        m_die = tool.AddDevice(std::make_unique<CCPUDevice>(CDevice::CDEVICE_TYPE_DIE, 0, nullptr))->GetHandle();
    }
    void TearDown() override
    {
        RegisterChipDeviceClasses();
        ApiTest::TearDown();
        data::g_dataControls = nullptr;
    }
    std::uint32_t unknown() const { return m_die + 1000; }
    bool line(const char* stream, const std::string& text) { return logged("(" + std::string(stream) + ") " + text + "\n"); }
    // Initialises the test GPU's PM member and selects every group.
    void prepare()
    {
        char text[MQ2_DATA_TEXT_SIZE] = "x";
        ASSERT_EQ(MQ2_SMUDATA_InitializeInterface(m_gpu, 0, nullptr, text), 0) << text;
        ASSERT_EQ(MQ2_SMUDATA_SelectAllGroups(m_gpu, 0, text), 0);
    }
    void put(std::uint64_t offset, const void* bytes, std::size_t size)
    {
        std::memcpy(&m_controls.gpuPort.memory[offset], bytes, size);
    }

    data::DataControls m_controls;
    SimTarsa21 m_sim;
    std::shared_ptr<hvx::platform::sim::SmuFirmwareModel> m_firmware;
    std::uint32_t m_gpu = 0, m_package = 0, m_die = 0;
};

} // namespace hvx::test
