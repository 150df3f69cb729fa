// Register entry points by address space: configuration blocks by name, 64-bit MMIO, data fabric, MSR
// and frame-buffer memory, with their codes for bad handles, wrong device kinds and bad arguments.
#include "ApiFixture.h"

#include "access/RegAccessSeq.h"
#include "controls/RegControl.h"

#include <cstring>

namespace hvx::test {
namespace {

class RegistersTest : public TwoGpuApiTest {
protected:
    void SetUp() override
    {
        TwoGpuApiTest::SetUp();
        // A function with a PCI Express capability at 40h (device control at 48h writable) and an SR-IOV
        // extended capability at 100h.
        auto& fn = m_builder.pci(0, 7, 0, 0);
        fn.ids(0x1234, 0x5678).classCode(0x020000).configLength(4096);
        fn.set16(0x06, 0x0010).set8(0x34, 0x40).set16(0x40, 0x0010).set16(0x42, 0x0002);
        fn.set32(0x48, 0xABCD5600).writable(0x48, 4);
        fn.set32(0x100, 0x00010010).set32(0x104, 0xCAFE0001);
        m_function = &fn;
    }
    hvx::platform::sim::PciFunction* m_function = nullptr;
};

TEST_F(RegistersTest, ConfigurationBlocksByName)
{
    install();
    struct Case {
        const char* name;
        std::uint8_t bus;
        std::uint16_t offset;
        std::int32_t status;
        std::uint32_t value;
    } cases[] = {
        {"PCIE_HEADER", 7, 0, 0, 0x56781234},
        {"PCIE_HEADER_TYPE0", 7, 0, 0, 0x56781234}, // only the first 11 characters count
        {"PCIE_CAP", 7, 0, 0, 0x00020010},
        {"PCIE_CAP", 7, 8, 0, 0xABCD5600},
        {"PCIE_SRIOV_ENH_CAP", 7, 4, 0, 0xCAFE0001},
        {"PMI_CAP", 7, 0, 1, 0}, // a block the function does not have
        {"PCIE_ARI_ENH_CAP", 7, 0, 1, 0},
        {"PCIE_HEADE", 7, 0, 1, 0}, // not in the table
        {"pcie_cap", 7, 0, 1, 0},
        {nullptr, 7, 0, 1, 0},
        {"PCIE_HEADER", 9, 0, 1, 0}, // no function there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        std::uint32_t value = 0x5EED;
        EXPECT_EQ(MQ2_REG_PCICapRead32(c.bus, 0, 0, c.name, c.offset, &value), c.status);
        EXPECT_EQ(value, c.status == 0 ? c.value : 0x5EEDu);
    }
}

TEST_F(RegistersTest, MaskedCapabilityWriteKeepsTheBitsOutsideTheMask)
{
    install();
    ASSERT_EQ(MQ2_REG_PCICapWrite32(7, 0, 0, "PCIE_CAP", 8, 0x12, 0xFF), 0);
    EXPECT_EQ(m_function->raw32(0x48), 0xABCD5612u);
    ASSERT_EQ(MQ2_REG_PCICapWrite32(7, 0, 0, "PCIE_CAP", 8, 0x11223344, 0), 0); // mask 0: as given
    EXPECT_EQ(m_function->raw32(0x48), 0x11223344u);
    EXPECT_EQ(MQ2_REG_PCICapWrite32(7, 0, 0, "PMI_CAP", 8, 0, 0), 1);
    EXPECT_EQ(m_function->raw32(0x48), 0x11223344u); // an absent block touches nothing
}

TEST_F(RegistersTest, DeviceSpacesRefuseBadHandlesAndOtherKinds)
{
    start();
    const std::uint32_t gpu = m_mq2[0];
    const std::uint32_t none = m_mq2[1] + 100;
    std::uint64_t wide = 0x5EED;
    std::uint32_t narrow = 0x5EED;
    // No device: 1 with the entry point's own line.
    EXPECT_EQ(MQ2_REG_MMIORead64(none, 0, &wide), 1);
    EXPECT_TRUE(logged("MQ2_REG_MMIORead64() - valid pDevice not found, device handle = " + std::to_string(none)));
    EXPECT_EQ(MQ2_REG_MMIOWrite64(none, 0, 0), 1);
    EXPECT_EQ(MQ2_REG_DFRead32(none, 0, 7, 0x44, &narrow), 1);
    EXPECT_TRUE(logged("MQ2_REG_DFRead32() - valid pDevice not found, device handle = " + std::to_string(none)));
    EXPECT_EQ(MQ2_REG_DFWrite64(none, 0, 7, 0x44, 0), 1);
    EXPECT_EQ(MQ2_REG_MSRRead64(none, 0x10, &wide), 1);
    EXPECT_TRUE(logged("MQ2_REG_MSRRead64() - Valid pDevice not found, device handle = " + std::to_string(none)));
    // MSRs belong to cores and threads only.
    EXPECT_EQ(MQ2_REG_MSRRead64(gpu, 0x10, &wide), 3);
    EXPECT_TRUE(logged("MQ2_REG_MSRRead64() -Operation not supported on this device " + std::to_string(gpu)));
    EXPECT_EQ(MQ2_REG_MSRWrite64(gpu, 0x10, 1), 3);
    EXPECT_TRUE(logged("MQ2_REG_MSRWrite64() -Operation not supported on this device " + std::to_string(gpu)));
    EXPECT_EQ(wide, 0x5EEDu);
    EXPECT_EQ(narrow, 0x5EEDu);
    VESTREL_DeInitialize();
}

// A sequence that answers every access with a scripted result and records the address it was given.
class ScriptedSequence : public CRegAccessSeq {
public:
    bool SetupAccess() override { return true; }
    bool CleanupAccess() override { return true; }
    std::int32_t ReadRegister32(std::uint32_t address, std::uint32_t* value, bool) override
    {
        lastAddress = address;
        if (result == REG_ACCESS_OK)
            *value = 0x12345678;
        return result;
    }
    std::int32_t WriteRegister32(std::uint32_t address, std::uint32_t value, bool) override
    {
        lastAddress = address;
        lastValue = value;
        return result;
    }
    std::int32_t ReadRegister64(std::uint32_t address, std::uint64_t* value, bool) override
    {
        lastAddress = address;
        if (result == REG_ACCESS_OK)
            *value = 0x1122334455667788ull;
        return result;
    }
    std::int32_t WriteRegister64(std::uint32_t address, std::uint64_t value, bool) override
    {
        lastAddress = address;
        lastValue = value;
        return result;
    }
    std::int32_t result = REG_ACCESS_OK;
    std::uint32_t lastAddress = 0;
    std::uint64_t lastValue = 0;
};

// Hands out the MMIO sequence (type 0) and the fabric sequence (type 4) of instance 1 only.
class ScriptedRegControl : public CRegControl {
public:
    bool GetRegAccessSeq(std::uint32_t type, CRegAccessSeq*& sequence, std::uint8_t instance) override
    {
        if (type == 0 && instance == 0)
            sequence = &mmio;
        else if (type == 4 && instance == 1)
            sequence = &fabric;
        else
            return false;
        return true;
    }
    ScriptedSequence mmio, fabric;
};

class ScriptedGpu : public CGraphicsDevice {
public:
    ScriptedGpu() : CGraphicsDevice(0, 0, nullptr) {}
    CRegControl* GetRegControl() override { return &control; }
    ScriptedRegControl control;
};

TEST_F(RegistersTest, WideAndFabricRegistersMapSequenceResults)
{
    start();
    std::uint32_t tarsa = m_mq2[0];
    std::uint64_t wide = 0;
    std::uint32_t narrow = 0;
    // The Tarsa21's register control reaches its aperture (kind 0) and its fabric (kind 4).
    EXPECT_EQ(MQ2_REG_MMIORead64(tarsa, 0, &wide), 0);
    EXPECT_EQ(MQ2_REG_DFRead32(tarsa, 0, 7, 0x44, &narrow), 0);

    auto owned = std::make_unique<ScriptedGpu>();
    ScriptedGpu* gpu = owned.get();
    CTool::Instance().AddGraphicsDevice(std::move(owned));
    const std::uint32_t handle = gpu->GetHandle();

    ASSERT_EQ(MQ2_REG_MMIORead64(handle, 0x100, &wide), 0);
    EXPECT_EQ(wide, 0x1122334455667788ull);
    EXPECT_EQ(gpu->control.mmio.lastAddress, 0x100u);
    ASSERT_EQ(MQ2_REG_DFRead32(handle, 1, 7, 0x44, &narrow), 0);
    EXPECT_EQ(narrow, 0x12345678u);
    EXPECT_EQ(gpu->control.fabric.lastAddress, 0x3888u); // function 7, offset 44h
    ASSERT_EQ(MQ2_REG_DFWrite64(handle, 1, 1, 0x10, 0xAB), 0);
    EXPECT_EQ(gpu->control.fabric.lastValue, 0xABu);
    EXPECT_EQ(MQ2_REG_DFRead32(handle, 0, 7, 0x44, &narrow), 3); // no fabric sequence for instance 0

    // A failed access: 1, and a read stores the all-ones start value.
    gpu->control.mmio.result = REG_ACCESS_FAILED;
    gpu->control.fabric.result = REG_ACCESS_FAILED;
    EXPECT_EQ(MQ2_REG_MMIORead64(handle, 0x3FFFF8, &wide), 1);
    EXPECT_EQ(wide, ~0ull);
    EXPECT_TRUE(logged("MQ2_REG_MMIORead64() - Error in reading register."));
    EXPECT_EQ(MQ2_REG_MMIOWrite64(handle, 0, 1), 1);
    EXPECT_TRUE(logged("MQ2_REG_MMIOWrite64() - Error in writing register."));
    EXPECT_EQ(MQ2_REG_DFRead64(handle, 1, 0, 0, &wide), 1);
    EXPECT_EQ(wide, ~0ull);
    EXPECT_TRUE(logged("MQ2_REG_DFRead64() - Error in reading register."));
    // A width the sequence lacks is not an error for the MMIO path: all ones with 0.
    gpu->control.mmio.result = REG_ACCESS_UNSUPPORTED;
    wide = 0;
    EXPECT_EQ(MQ2_REG_MMIORead64(handle, 0, &wide), 0);
    EXPECT_EQ(wide, ~0ull);
    VESTREL_DeInitialize();
}

TEST_F(RegistersTest, FrameBufferUnitsAndArguments)
{
    start();
    const std::uint32_t gpu = m_mq2[0];
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(MQ2_GPU_MemRead(gpu, 0, buffer, sizeof buffer, 4), 1); // unit outside 1..3
    EXPECT_EQ(MQ2_GPU_MemRead(gpu, 0, buffer, sizeof buffer, 0), 1);
    EXPECT_EQ(MQ2_GPU_MemWrite(gpu, 0, buffer, sizeof buffer, 4), 1);
    EXPECT_EQ(MQ2_GPU_MemRead(gpu, 0, nullptr, 8, 1), 1); // no buffer to fill
    EXPECT_EQ(MQ2_GPU_MemRead(m_mq2[1] + 100, 0, buffer, sizeof buffer, 1), 1);
    VESTREL_DeInitialize();
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// The configuration-space offset reaches the device as the caller gave it, also when it is not dword aligned.
TEST_F(RegistersTest, ConfigurationOffsetsAreNotRounded)
{
    start();
    std::uint32_t value = 0;
    ASSERT_EQ(MQ2_REG_PCIConfigRegRead32(m_mq2[0], 0x00, &value), 0);
    EXPECT_EQ(value & 0xFFFFu, 0x1002u);
    ASSERT_EQ(MQ2_REG_PCIConfigRegRead32(m_mq2[0], 0x02, &value), 0);
    EXPECT_EQ(value & 0xFFFFu, 0x73AFu);
    VESTREL_DeInitialize();
}

} // namespace
} // namespace hvx::test
