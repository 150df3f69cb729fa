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

#include "FeatureDoubles.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"

namespace hvx::test {

// The scripted feature controls the test GPU answers with; null members answer "no control".
struct ScriptedControls {
    std::unique_ptr<ScriptedPowerManagement> pm = std::make_unique<ScriptedPowerManagement>();
    std::unique_ptr<ScriptedJOQ> joq = std::make_unique<ScriptedJOQ>();
    std::unique_ptr<ScriptedJIR> jir = std::make_unique<ScriptedJIR>();
    std::unique_ptr<ScriptedDC> dc = std::make_unique<ScriptedDC>();
    std::unique_ptr<ScriptedRAS> ras = std::make_unique<ScriptedRAS>();
    std::unique_ptr<ScriptedDPTC> dptc = std::make_unique<ScriptedDPTC>();
    // The margin controls of the graphics device and of the die.
    std::unique_ptr<ScriptedMargin> margin = std::make_unique<ScriptedMargin>();
    std::unique_ptr<ScriptedMargin> dieMargin = std::make_unique<ScriptedMargin>();
    // The serial-id and PCIe controls of the graphics device and of the die, the GPU's USR control.
    std::unique_ptr<ScriptedSID> sid = std::make_unique<ScriptedSID>();
    std::unique_ptr<ScriptedSID> dieSid = std::make_unique<ScriptedSID>();
    std::unique_ptr<ScriptedPCIE> pcie = std::make_unique<ScriptedPCIE>();
    std::unique_ptr<ScriptedPCIE> diePcie = std::make_unique<ScriptedPCIE>();
    std::unique_ptr<ScriptedUSR> usr = std::make_unique<ScriptedUSR>();
    // The security-processor controls of the graphics device and of the die.
    std::unique_ptr<ScriptedOSK> osk = std::make_unique<ScriptedOSK>();
    std::unique_ptr<ScriptedOSK> dieOsk = std::make_unique<ScriptedOSK>();
    // The memory-controller controls of the graphics device and of the die.
    std::unique_ptr<ScriptedMc> mc = std::make_unique<ScriptedMc>();
    std::unique_ptr<ScriptedMc> dieMc = std::make_unique<ScriptedMc>();
};

// The controls of the current test; set by the fixture for the life of one test.
inline ScriptedControls* g_scriptedControls = nullptr;

// The scripted control of a member, null without the test's controls.
template <class T> T* pick(std::unique_ptr<T> ScriptedControls::*member)
{
    return g_scriptedControls ? (g_scriptedControls->*member).get() : nullptr;
}

// A Tarsa21 whose feature getters answer the scripted controls (not owned by the device).
class ScriptedTarsa21 : public CTarsa21GraphicsDevice {
public:
    using CTarsa21GraphicsDevice::CTarsa21GraphicsDevice;
    CPowerManagementControl* GetPowerManagementControl() override { return pick(&ScriptedControls::pm); }
    CJOQControl* GetJOQControl() override { return pick(&ScriptedControls::joq); }
    CJIRControl* GetJIRControl() override { return pick(&ScriptedControls::jir); }
    CDCCounterControl* GetDCCounterControl() override { return pick(&ScriptedControls::dc); }
    CRASControl* GetRASControl() override { return pick(&ScriptedControls::ras); }
    CPCIEMarginControl* GetPCIEMarginControl() override { return pick(&ScriptedControls::margin); }
    CSIDControl* GetSIDControl() override { return pick(&ScriptedControls::sid); }
    CPCIEControl* GetPCIEControl() override { return pick(&ScriptedControls::pcie); }
    CUSRControl* GetUSRControl() override { return pick(&ScriptedControls::usr); }
    COSKControl* GetOskControl() override { return pick(&ScriptedControls::osk); }
    CMcControl* GetMcControl() override { return pick(&ScriptedControls::mc); }
};

// A CPU die whose feature getters answer the scripted controls.
class ScriptedDie : public CCPUDevice {
public:
    ScriptedDie() : CCPUDevice(CDEVICE_TYPE_DIE, 0, nullptr) {}
    CDPTCControl* GetDPTCControl() override { return pick(&ScriptedControls::dptc); }
    CPCIEMarginControl* GetPCIEMarginControl() override { return pick(&ScriptedControls::dieMargin); }
    CSIDControl* GetSIDControl() override { return pick(&ScriptedControls::dieSid); }
    CPCIEControl* GetPCIEControl() override { return pick(&ScriptedControls::diePcie); }
    COSKControl* GetOskControl() override { return pick(&ScriptedControls::dieOsk); }
    CMcControl* GetMcControl() override { return pick(&ScriptedControls::dieMc); }
};

inline std::unique_ptr<CGraphicsDevice> makeScriptedTarsa21(vestrel::CPCIDevice* function, std::uint64_t registers,
                                                            std::uint64_t memory, std::uint16_t io)
{
    return std::make_unique<ScriptedTarsa21>(function, registers, memory, io);
}

// An inline machine with one graphics device, whose feature controls are scripted, and one CPU die.
class FeatureApiTest : public ApiTest {
protected:
    static constexpr std::uint32_t kMarker = 0xA5A5A5A5u;

    void SetUp() override
    {
        ApiTest::SetUp();
        g_scriptedControls = &m_controls;
        addTarsa21(m_builder, 3, 0xF0000000);
        install();
        RegisterChipDeviceClasses();
        CTool::RegisterDeviceClass(DeviceFamily::Tarsa2x, makeScriptedTarsa21);
        CTool& tool = CTool::Instance();
        tool.EnumerateDevices();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        m_gpu = tool.GetGraphicsDevice(0)->GetHandle();
        m_die = tool.AddDevice(std::make_unique<ScriptedDie>())->GetHandle();
    }
    void TearDown() override
    {
        RegisterChipDeviceClasses();
        ApiTest::TearDown();
        g_scriptedControls = nullptr;
    }
    ScriptedPowerManagement& pm() { return *m_controls.pm; }
    ScriptedJOQ& joq() { return *m_controls.joq; }
    ScriptedJIR& jir() { return *m_controls.jir; }
    ScriptedDC& dc() { return *m_controls.dc; }
    ScriptedRAS& ras() { return *m_controls.ras; }
    ScriptedDPTC& dptc() { return *m_controls.dptc; }
    ScriptedMargin& margin() { return *m_controls.margin; }
    ScriptedMargin& dieMargin() { return *m_controls.dieMargin; }
    ScriptedSID& sid() { return *m_controls.sid; }
    ScriptedSID& dieSid() { return *m_controls.dieSid; }
    ScriptedPCIE& pcie() { return *m_controls.pcie; }
    ScriptedPCIE& diePcie() { return *m_controls.diePcie; }
    ScriptedUSR& usr() { return *m_controls.usr; }
    ScriptedOSK& osk() { return *m_controls.osk; }
    ScriptedOSK& dieOsk() { return *m_controls.dieOsk; }
    ScriptedMc& mc() { return *m_controls.mc; }
    ScriptedMc& dieMc() { return *m_controls.dieMc; }
    // A handle that names no device.
    std::uint32_t unknownHandle() const { return m_die + 1000; }

    ScriptedControls m_controls;
    std::uint32_t m_gpu = 0;
    std::uint32_t m_die = 0;
};

} // namespace hvx::test
