// The GPU PCIe control's link capabilities and the data accumulators, on a simulated PCI tree: a root
// port above the GPU, device-status error bits raised by a script at chosen virtual times, and activity
// registers that read busy k of every 1000 reads.
#include "controls/DataAccumulator.h"
#include "controls/PCIEControl.h"

#include "ControlsTestSupport.h"
#include "access/RegAccessSeq.h"
#include "pci/PCIDevice.h"
#include "pci/PciSim.h"

#include <gtest/gtest.h>

#include <memory>

namespace hvx::test {
namespace {

using hvx::platform::sim::MachineBuilder;
using pci::PciSimTest;

constexpr unsigned kCap = 0x50;

// A PCI Express capability at 0x50 with the given link capabilities.
void AddPcieCap(hvx::platform::sim::PciFunction& fn, std::uint8_t type, std::uint8_t speed, std::uint8_t width)
{
    fn.set16(0x06, 0x0010).set8(0x34, kCap).set8(kCap, 0x10).set8(kCap + 1, 0);
    fn.set16(kCap + 2, static_cast<std::uint16_t>(0x2 | (type << 4)));
    fn.set32(kCap + 0x0C, static_cast<std::uint32_t>(speed & 0xF) | (static_cast<std::uint32_t>(width & 0x3F) << 4));
    fn.writable(kCap + 0x08, 2);
    fn.w1c(kCap + 0x0A, 1, 0x0F);
}

// A graphics device at a chosen location whose PCI function comes from the process-wide tree.
class LocatedDevice : public TestGraphicsDevice {
public:
    LocatedDevice(std::map<std::uint32_t, std::uint32_t>& regs, std::uint32_t bus, std::uint32_t devfn)
        : TestGraphicsDevice(regs), m_bus(bus), m_devfn(devfn)
    {
    }
    std::uint32_t GetSegment() const override { return 0; }
    std::uint32_t GetBusNumber() const override { return m_bus; }
    std::uint32_t GetDevFn() const override { return m_devfn; }
    vestrel::CPCIDevice* GetPCIDevice() const override
    {
        return vestrel::CPCIDeviceManager::Instance().GetDevice(0, static_cast<std::uint8_t>(m_bus),
                                                                static_cast<std::uint8_t>(m_devfn >> 3),
                                                                static_cast<std::uint8_t>(m_devfn & 7));
    }

private:
    std::uint32_t m_bus, m_devfn;
};

class PCIEControlTest : public PciSimTest {
protected:
    // Root port 0:1.1 above bus 1 (without a capability when rootSpeed is negative); GPU at 1:0.0.
    void Build(int gpuSpeed, int gpuWidth, int rootSpeed, int rootWidth, bool withRoot = true)
    {
        Fn(0, 0, 0).ids(0x1022, 0x1480).classCode(0x060000);
        if (withRoot) {
            auto& root = Fn(0, 1, 1).ids(0x1022, 0x1483).classCode(0x060400).bridge(0, 1, 1);
            if (rootSpeed >= 0)
                AddPcieCap(root, 4, static_cast<std::uint8_t>(rootSpeed), static_cast<std::uint8_t>(rootWidth));
        }
        auto& gpu = Fn(1, 0, 0).ids(0x1002, 0x73AF).classCode(0x030000);
        if (gpuSpeed >= 0)
            AddPcieCap(gpu, 0, static_cast<std::uint8_t>(gpuSpeed), static_cast<std::uint8_t>(gpuWidth));
        m_gpu = &gpu;
        Install();
    }
    std::map<std::uint32_t, std::uint32_t> m_regs;
    hvx::platform::sim::PciFunction* m_gpu = nullptr;
};

TEST_F(PCIEControlTest, LinkSpeedAndWidthTables)
{
    const std::pair<int, std::uint32_t> speeds[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 0}, {15, 0}};
    const std::pair<int, std::uint32_t> widths[] = {{1, 1},   {2, 2}, {4, 4}, {8, 8},  {12, 12}, {16, 16},
                                                    {32, 32}, {3, 0}, {6, 0}, {63, 0}, {0, 0}};
    for (const auto& [speed, expectedSpeed] : speeds) {
        for (const auto& [width, expectedWidth] : widths) {
            TearDown();
            m_builder = MachineBuilder();
            SetUp();
            Build(speed, width, speed, width);
            LocatedDevice device(m_regs, 1, 0);
            CGraphicsPCIEControl control(&device);
            EXPECT_EQ(control.GetMaxLinkSpeed(), expectedSpeed) << speed;
            EXPECT_EQ(control.GetMaxLinkWidth(), expectedWidth) << width;
            EXPECT_EQ(control.GetMaxLinkSpeedRC(), expectedSpeed) << speed;
            EXPECT_EQ(control.GetMaxLinkWidthRC(), expectedWidth) << width;
            std::uint32_t word = 99;
            EXPECT_EQ(control.PCIEGetStatus(13, &word, 0), expectedWidth ? 1u : 0u);
            EXPECT_EQ(word, expectedWidth);
            EXPECT_EQ(control.PCIEGetStatus(14, &word, 0), expectedSpeed ? 1u : 0u);
            EXPECT_EQ(word, expectedSpeed);
            EXPECT_EQ(control.PCIEGetStatus(8, &word, 0), 1u);
            EXPECT_EQ(word, 0u);
            word = 5;
            EXPECT_EQ(control.PCIEGetStatus(7, &word, 0), 0u);
            EXPECT_EQ(word, 5u);
        }
    }
}

TEST_F(PCIEControlTest, NoCapabilityNoParentNoFunction)
{
    Build(-1, 0, -1, 0);
    LocatedDevice device(m_regs, 1, 0);
    CGraphicsPCIEControl control(&device);
    EXPECT_EQ(control.GetMaxLinkSpeed(), 0u);
    EXPECT_EQ(Log().find("GetMaxLinkSpeed() :"), std::string::npos);
    EXPECT_EQ(control.GetMaxLinkWidth(), 0u);
    EXPECT_NE(Log().find("CPCIEControl::GetMaxLinkWidth() : cannot determine max link width."), std::string::npos);
    std::uint32_t word = 0;
    EXPECT_EQ(control.PCIEGetStatus(8, &word, 0), 1u);
    EXPECT_EQ(word, 1u);
    EXPECT_EQ(control.PCIEGetStatus(13, &word, 0), 0u);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(control.GetMaxLinkSpeedRC(), 0u);
    EXPECT_NE(Log().find("CPCIEControl::GetMaxLinkSpeedRC() : cannot determine Max RC link speed."), std::string::npos);
    EXPECT_EQ(control.GetMaxLinkWidthRC(), 0u);
    EXPECT_NE(Log().find("CPCIEControl::GetMaxLinkWidthRC() : cannot determine MAX link width."), std::string::npos);

    LocatedDevice nowhere(m_regs, 7, 0);
    CGraphicsPCIEControl lost(&nowhere);
    EXPECT_EQ(lost.GetMaxLinkSpeed(), 0u);
    EXPECT_EQ(lost.GetMaxLinkWidthRC(), 0u);
    EXPECT_NE(Log().find("CPCIEControl::GetMaxLinkSpeed() : can't determine PCI device pointer for target device."),
              std::string::npos);
    EXPECT_NE(Log().find("CPCIEControl::GetMaxLinkWidthRC() : can't determine PCI device pointer for target device."),
              std::string::npos);
}

TEST_F(PCIEControlTest, FunctionAtTheRootHasNoRC)
{
    // The GPU is the tree's first function, its root.
    AddPcieCap(Fn(0, 0, 0).ids(0x1002, 0x73AF).classCode(0x030000), 0, 3, 16);
    Install();
    LocatedDevice device(m_regs, 0, 0);
    CGraphicsPCIEControl control(&device);
    EXPECT_EQ(control.GetMaxLinkSpeed(), 3u);
    EXPECT_EQ(control.GetMaxLinkSpeedRC(), 0u);
    EXPECT_EQ(control.GetMaxLinkWidthRC(), 0u);
    EXPECT_NE(Log().find("CPCIEControl::GetMaxLinkSpeedRC() : can't determine PCI device pointer for RC of target "
                         "device."),
              std::string::npos);
    EXPECT_NE(Log().find("CPCIEControl::GetMaxLinkWidthRC() : can't determine PCI device pointer for RC of target "
                         "device."),
              std::string::npos);
}

class AccumulatorTest : public PCIEControlTest {
protected:
    std::uint16_t DeviceStatus() { return static_cast<std::uint16_t>(m_gpu->raw16(kCap + 0x0A)); }
};

TEST_F(AccumulatorTest, ErrorCountsFollowTheFaultScript)
{
    Build(3, 16, 3, 16);
    LocatedDevice device(m_regs, 1, 0);
    m_gpu->set16(kCap + 0x08, 0x2817); // device control must survive every clear
    CPCIECErrAccumulator correctable(&device);
    CPCIEUCErrAccumulator uncorrectable(&device);
    ASSERT_TRUE(correctable.HasCapability());
    // (virtual millisecond, device status bits raised then)
    const std::vector<std::pair<unsigned, std::uint16_t>> script = {{3, 0x1},  {4, 0x1},  {10, 0x6},
                                                                    {11, 0x2}, {20, 0x7}, {30, 0x8}};
    std::size_t next = 0;
    for (unsigned ms = 0; ms < 40; ++ms) {
        m_machine->virtualClock().advance(1000000);
        while (next < script.size() && script[next].first == ms)
            m_gpu->set16(kCap + 0x0A, static_cast<std::uint16_t>(DeviceStatus() | script[next++].second));
        EXPECT_TRUE(correctable.Sample());
        EXPECT_TRUE(uncorrectable.Sample());
    }
    double value = 0;
    EXPECT_TRUE(correctable.GetValue(&value));
    EXPECT_EQ(value, 3.0);
    EXPECT_TRUE(uncorrectable.GetValue(&value));
    EXPECT_EQ(value, 3.0);
    EXPECT_EQ(DeviceStatus() & 0x7, 0);
    EXPECT_EQ(DeviceStatus() & 0x8, 0x8); // outside both masks
    EXPECT_EQ(m_gpu->raw16(kCap + 0x08), 0x2817u);
    // A bit pending when the value is asked for is counted, not lost.
    m_gpu->set16(kCap + 0x0A, 0x1);
    EXPECT_TRUE(correctable.GetValue(&value));
    EXPECT_EQ(value, 4.0);
    EXPECT_EQ(DeviceStatus() & 0x1, 0);
    // Reset clears pending bits and keeps the count.
    m_gpu->set16(kCap + 0x0A, 0x6);
    EXPECT_TRUE(uncorrectable.Reset());
    EXPECT_EQ(DeviceStatus() & 0x6, 0);
    EXPECT_TRUE(uncorrectable.GetValue(&value));
    EXPECT_EQ(value, 3.0);
}

TEST_F(AccumulatorTest, WithoutCapabilityTheAccumulatorIsInert)
{
    Build(-1, 0, -1, 0);
    LocatedDevice device(m_regs, 1, 0);
    CPCIECErrAccumulator correctable(&device);
    CPCIEUCErrAccumulator uncorrectable(&device);
    EXPECT_NE(Log().find("CPCIECErrAccumulator - PCI cap not found, cannot write DEVICE_STATUS."), std::string::npos);
    EXPECT_NE(Log().find("CPCIEUCErrAccumulator - PCI cap not found, cannot write DEVICE_STATUS."), std::string::npos);
    EXPECT_FALSE(correctable.Reset());
    EXPECT_FALSE(correctable.Sample());
    double value = 5;
    EXPECT_TRUE(correctable.GetValue(&value));
    EXPECT_EQ(value, 0.0);
}

// The graphics registers by dword index, through the aperture's byte-addressed sequence.
class IndexedSeq : public CRegAccessSeq {
public:
    explicit IndexedSeq(CRegAccessSeq& inner) : m_inner(inner) {}
    bool SetupAccess() override { return true; }
    bool CleanupAccess() override { return true; }
    std::int32_t ReadRegister32(std::uint32_t index, std::uint32_t* value, bool setUp) override
    {
        return m_inner.ReadRegister32(index * 4, value, setUp);
    }
    std::int32_t WriteRegister32(std::uint32_t index, std::uint32_t value, bool setUp) override
    {
        return m_inner.WriteRegister32(index * 4, value, setUp);
    }

private:
    CRegAccessSeq& m_inner;
};

TEST_F(AccumulatorTest, ActivityOverIntervalsOfAThousandSamples)
{
    struct Case {
        unsigned cpBusyPerMille, cpcBusyPerMille;
        std::uint32_t level;
    };
    for (const Case& c : {Case{1, 1000, 100}, Case{0, 1000, 0}, Case{500, 250, 25}, Case{1000, 9, 0}}) {
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
        auto& regs = m_builder.mmio(0xE0000000, 0x10000, "gpu");
        auto busy = [](unsigned perMille, std::uint32_t bit) {
            auto reads = std::make_shared<unsigned>(0);
            return [reads, perMille, bit](std::uint64_t, unsigned) -> std::uint64_t {
                return ((*reads)++ % 1000) < perMille ? bit : 0;
            };
        };
        regs.reg(0x21A0 * 4).onRead(busy(c.cpBusyPerMille, 0x80000000u));
        regs.reg(0x2084 * 4).onRead(busy(c.cpcBusyPerMille, 0x20000000u));
        Build(3, 16, 3, 16);
        LocatedDevice device(m_regs, 1, 0);
        CGPUMmioRegAccess mmio(&device, 0xE0000000, 0x10000, 0);
        ASSERT_TRUE(mmio.IsMapped());
        IndexedSeq seq(mmio);
        CGPUActivityAccumulator activity(&device, 0x21A0, 0x2084, &seq);
        double value = 7;
        for (int i = 0; i < 999; ++i)
            activity.Sample();
        EXPECT_TRUE(activity.GetValue(&value));
        EXPECT_EQ(value, 0.0);
        EXPECT_TRUE(activity.GetHistory().empty());
        activity.Sample();
        EXPECT_TRUE(activity.GetValue(&value));
        EXPECT_EQ(value, c.level) << c.cpBusyPerMille << "/" << c.cpcBusyPerMille;
        ASSERT_EQ(activity.GetHistory().size(), 1u);
        EXPECT_EQ(activity.GetHistory()[0].samples, 1000u);
        activity.Dump();
        EXPECT_NE(Log().find("CGPUActivityAccumulator - i = 0, m_nCPBusy = " + std::to_string(c.cpBusyPerMille)),
                  std::string::npos);
    }
}

TEST_F(AccumulatorTest, HistoryKeepsItsLastRecords)
{
    Build(3, 16, 3, 16);
    LocatedDevice device(m_regs, 1, 0);
    CGPUActivityAccumulator activity(&device, 0x21A0, 0x2084, nullptr);
    for (std::size_t i = 0; i < (CGPUActivityAccumulator::HISTORY_LIMIT + 5) * 1000; ++i)
        activity.Sample();
    EXPECT_EQ(activity.GetHistory().size(), CGPUActivityAccumulator::HISTORY_LIMIT);
}

} // namespace
} // namespace hvx::test
