// CPU-tree nodes: construction, SMN access through the register control, and the base answers.
#include "access/HWService.h"
#include "access/PciTestFixture.h"
#include "access/ToolLog.h"
#include "controls/RegControl.h"
#include "device/Device.h"
#include "device/Tool.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

struct SmnCall {
    bool write;
    std::uint32_t address;
    std::uint32_t value;
    bool locked;
};

// Records what reaches the register control.
class RecordingRegControl : public CRegControl {
public:
    RecordingRegControl(std::vector<SmnCall>& calls, bool ready) : m_calls(calls), m_bReady(ready) {}
    std::uint32_t GetControlInfo() override { return m_bReady ? 1 : 0; }
    std::uint32_t SMNRegRead32(std::uint32_t address, bool useLock) override
    {
        m_calls.push_back({false, address, 0, useLock});
        return address ^ 0xA5A5A5A5u;
    }
    void SMNRegWrite32(std::uint32_t address, std::uint32_t value, bool useLock) override
    {
        m_calls.push_back({true, address, value, useLock});
    }

private:
    std::vector<SmnCall>& m_calls;
    bool m_bReady;
};

// A die that makes its register control on the first request, as the die classes do.
class DieWithRegControl : public CCPUDevice {
public:
    DieWithRegControl(std::uint32_t index, std::vector<SmnCall>& calls, bool ready = true)
        : CCPUDevice(CDEVICE_TYPE_DIE, index, nullptr), m_calls(calls), m_bReady(ready)
    {
    }
    CRegControl* GetRegControl() override
    {
        return KeepControl<CRegControl>(m_RegControl, "Register Control",
                                        [this] { return new RecordingRegControl(m_calls, m_bReady); });
    }

private:
    std::vector<SmnCall>& m_calls;
    bool m_bReady;
};

class CPUDeviceTest : public SimulatedPciTest {
protected:
    void SetUp() override
    {
        SimulatedPciTest::SetUp();
        CTool::ResetForTests();
        MachineBuilder b;
        b.pci(0, 0, 0, 0).ids(0x1022, 0x1480);
        install(b);
    }
    void TearDown() override
    {
        CTool::ResetForTests();
        SimulatedPciTest::TearDown();
    }
};

TEST_F(CPUDeviceTest, ConstructionNumbersTheNodeAndGivesItAnAccessObject)
{
    CCPUDevice package(CDevice::CDEVICE_TYPE_PACKAGE, 1, nullptr);
    CCPUDevice die(CDevice::CDEVICE_TYPE_DIE, 3, nullptr);
    EXPECT_EQ(die.GetHandle(), package.GetHandle() + 1);
    EXPECT_EQ(die.GetIndex(), 3u);
    EXPECT_EQ(die.GetID(), 3u);
    EXPECT_EQ(die.GetNumber(), 3u);
    EXPECT_EQ(die.GetLogicalIndex(), 3u);
    EXPECT_EQ(die.GetName(), "");
    EXPECT_EQ(die.GetParent(), nullptr);
    EXPECT_NO_THROW(die.GetDeviceAccess());
    EXPECT_EQ(package.GetActiveLoggers(), 0u);
    EXPECT_TRUE(CDevice::IsCPUNodeType(die.GetDeviceType()));

    // The base has no controls and no details.
    EXPECT_EQ(die.GetRegControl(), nullptr);
    EXPECT_EQ(die.GetSmcControl(), nullptr);
    EXPECT_EQ(die.GetSMUDebugControl(), nullptr);
    EXPECT_EQ(die.GetClockControl(), nullptr);
    EXPECT_EQ(package.GetSMUPMControl(), nullptr);
    EXPECT_EQ(package.GetMP2Control(), nullptr);
    for (std::int32_t item : {0, 1, 3, 4, -1}) {
        std::uint32_t value = 77;
        EXPECT_FALSE(die.GetCPUDetails(item, value));
        EXPECT_EQ(value, 77u);
    }
}

TEST_F(CPUDeviceTest, ChildrenKeepInsertionOrderAndANullChildChangesNothing)
{
    CCPUDevice package(CDevice::CDEVICE_TYPE_PACKAGE, 0, nullptr);
    CCPUDevice die0(CDevice::CDEVICE_TYPE_DIE, 0, nullptr), die1(CDevice::CDEVICE_TYPE_DIE, 1, nullptr);
    package.AddChild(&die1);
    package.AddChild(nullptr);
    package.AddChild(&die0);
    ASSERT_EQ(package.GetChildren().size(), 2u);
    EXPECT_EQ(package.GetChildren()[0], &die1);
    EXPECT_EQ(package.GetChildren()[1], &die0);
    EXPECT_EQ(die0.GetParent(), &package);
    EXPECT_EQ(package.GetParent(), nullptr);
    EXPECT_NE(log().find("CCPUDevice::AddChild() - target child device pointer invalid!"), std::string::npos);
}

TEST_F(CPUDeviceTest, SmnGoesThroughTheRegisterControlWithTheLockFlag)
{
    std::vector<SmnCall> calls;
    {
        DieWithRegControl die(0, calls);
        EXPECT_TRUE(die.IsSMNAccessAvailable());
        EXPECT_EQ(die.ReadSMNReg32(0x5A000, 1), 0x5A000u ^ 0xA5A5A5A5u);
        EXPECT_EQ(die.SMNRegRead32(0x5A004, 0), 0x5A004u ^ 0xA5A5A5A5u);
        die.WriteSMNReg32(0x5A008, 0x11, 1);
        die.SMNRegWrite32(0x5A00C, 0x22, 0);
    }
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_FALSE(calls[0].write);
    EXPECT_TRUE(calls[0].locked);
    EXPECT_FALSE(calls[1].locked);
    EXPECT_TRUE(calls[2].write);
    EXPECT_EQ(calls[2].address, 0x5A008u);
    EXPECT_EQ(calls[2].value, 0x11u);
    EXPECT_TRUE(calls[2].locked);
    EXPECT_FALSE(calls[3].locked);
    const std::string text = log();
    const auto first = text.find("== Register Control ==");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("== Register Control ==", first + 1), std::string::npos);

    // Without a register control, or with one that is not ready: reads give 0 and writes go nowhere.
    calls.clear();
    CCPUDevice bare(CDevice::CDEVICE_TYPE_DIE, 0, nullptr);
    DieWithRegControl notReady(1, calls, false);
    for (CCPUDevice* die : {static_cast<CCPUDevice*>(&bare), static_cast<CCPUDevice*>(&notReady)}) {
        EXPECT_FALSE(die->IsSMNAccessAvailable());
        EXPECT_EQ(die->ReadSMNReg32(0x5A000, 1), 0u);
        die->WriteSMNReg32(0x5A000, 1, 1);
    }
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // namespace hvx::test
