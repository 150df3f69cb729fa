// Graphics endpoint links on a GPU whose PCIe port registers sit behind its 0x38/0x3C pair, with the
// link to the root port above it modelled.
#include "LinksFixture.h"
#include "api/ELNDG_DeviceList.h"
#include "chips/ChipRegistration.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "links/EPLinks.h"

namespace hvx::test {
namespace {

using hvx::platform::sim::LinkControllerModel;
using hvx::platform::sim::LinkControllerSpec;
using hvx::platform::sim::PcieLinkModel;
using hvx::platform::sim::PcieLinkSpec;

// A graphics device of the older kind, whose PCIe port registers (the logged port-register path of
// the register-access object) are served through its 0x38/0x3C index/data pair.
class PortPairGraphicsDevice : public CTarsa21GraphicsDevice {
public:
    using CTarsa21GraphicsDevice::CTarsa21GraphicsDevice;
    std::uint32_t ReadPCIEPortReg32(std::uint32_t index) override
    {
        MMRegWrite32(0x38 / 4, index);
        return MMRegRead32(0x3C / 4);
    }
    void WritePCIEPortReg32(std::uint32_t index, std::uint32_t value) override
    {
        MMRegWrite32(0x38 / 4, index);
        MMRegWrite32(0x3C / 4, value);
    }
};

std::unique_ptr<CGraphicsDevice> makePortPairDevice(vestrel::CPCIDevice* function, std::uint64_t registers,
                                                    std::uint64_t memory, std::uint16_t io)
{
    return std::make_unique<PortPairGraphicsDevice>(function, registers, memory, io);
}

class EndpointLinkTest : public LinksTest {
protected:
    void TearDown() override
    {
        RegisterChipDeviceClasses();
        LinksTest::TearDown();
    }
    // gen3: the Gen3 speed layout, else the Gen2 one. portPair: the GPU serves its port registers
    // through the register-access object as well; linkControl2Target: see LinkControllerSpec.
    void build(bool gen3, bool portPair = false, unsigned linkControl2Target = 0)
    {
        PcieFunctionSpec root;
        root.header = 1;
        root.secondary = 1;
        root.subordinate = 1;
        addPcieFunction(m_builder, 0, 1, 1, root);
        m_gpu = addTarsa21(m_builder, 1, 0xF0000000);
        m_builder.pci(0, 1, 0, 0)
            .set32(0x5C, 0x0D03 | (16u << 4))
            .set16(0x62, 0x0103)
            .set16(0x80, 3)
            .writable(0x60, 2)
            .writable(0x80, 2);
        hvx::platform::sim::SpaceOptions options;
        options.name = "gpu-port";
        options.addressing = hvx::platform::sim::Addressing::Indexed;
        m_port = &m_builder.space(options);
        hvx::platform::sim::WindowSpec window;
        window.indexAddress = 0x38;
        window.dataAddress = 0x3C;
        m_builder.window(*m_gpu.regs, *m_port, window);
        install();
        PcieLinkSpec spec;
        spec.portCapability = 0x58;
        spec.belowCapability = 0x50;
        // The Gen2 sequence polls without waiting and the private-register method reads Link Status at
        // once: their links train at once.
        spec.trainNs = gen3 && !linkControl2Target ? 500000 : 0;
        m_link = std::make_unique<PcieLinkModel>(m_machine->virtualClock(), fn(0, 1, 1), fn(1, 0, 0), spec);
        LinkControllerSpec c;
        c.widthRegister = 0xA2;
        c.speedRegister = c.initiateRegister = 0xA4;
        c.stateRegister = 0xA5;
        if (gen3) {
            c.enableBit = 2;
            c.targetShift = 3;
            c.targetWidth = 2;
            c.initiateBit = 9;
            c.currentShift = 13;
            c.currentWidth = 2;
        } else {
            c.enableBit = 1;
            c.targetShift = 2;
            c.targetWidth = 1;
            c.initiateBit = 7;
            c.currentShift = 11;
            c.currentWidth = 1;
        }
        c.linkControl2Target = linkControl2Target;
        m_controller = std::make_unique<LinkControllerModel>(*m_port, *m_link, c);
        if (portPair) {
            RegisterChipDeviceClasses();
            CTool::RegisterDeviceClass(DeviceFamily::Tarsa2x, makePortPairDevice);
            CTool::Instance().EnumerateDevices();
        }
        m_list = std::make_unique<CELNDG_DeviceList>();
        DeviceRecord* record = nullptr;
        ASSERT_TRUE(m_list->GetDevice(0, &record));
        m_access = std::make_unique<CELNDG_ResourceAccess>(*record);
        m_device = device(1, 0, 0);
    }
    std::uint32_t speedRegister() { return static_cast<std::uint32_t>(m_port->peek(0xA4)); }

    SimTarsa21 m_gpu;
    hvx::platform::sim::RegisterSpace* m_port = nullptr;
    std::unique_ptr<PcieLinkModel> m_link;
    std::unique_ptr<LinkControllerModel> m_controller;
    std::unique_ptr<CELNDG_DeviceList> m_list;
    std::unique_ptr<CELNDG_ResourceAccess> m_access;
    std::unique_ptr<vestrel::CPCIDevice> m_device;
};

TEST_F(EndpointLinkTest, Gen3OverrideChangesSpeedAndLeavesTheOverrideByL1)
{
    build(true);
    CEPGFXTorvik3Gen3 link(m_device.get(), m_access.get());
    EXPECT_TRUE(link.m_Options.bUseTargetSpeedOverride);
    EXPECT_FALSE(link.m_Options.bPrivateRegisterOffered);
    int speed = -1;
    ASSERT_TRUE(link.GetPCIELinkSpeed(&speed));
    EXPECT_EQ(speed, 2);
    // Equal speed: one read, no write.
    const unsigned before = m_controller->speedChanges();
    m_port->poke(0xA4, 0);
    EXPECT_TRUE(link.SetPCIELinkSpeed(2, &link.m_Options));
    EXPECT_EQ(speedRegister(), 0u);
    EXPECT_EQ(m_controller->speedChanges(), before);
    // Without L1 the override enable ends cleared.
    EXPECT_TRUE(link.SetPCIELinkSpeed(1, &link.m_Options));
    EXPECT_EQ(m_link->speed(), 2u);
    EXPECT_EQ(speedRegister() & 0x204, 0u);
    // With L1 enabled on the endpoint it stays set.
    fn(1, 0, 0).set16(0x60, 0x2);
    EXPECT_TRUE(link.SetPCIELinkSpeed(0, &link.m_Options));
    EXPECT_EQ(m_link->speed(), 1u);
    EXPECT_EQ(speedRegister() & 0x204, 0x4u);
}

TEST_F(EndpointLinkTest, Gen3StuckInitiateClearsItAndReports)
{
    build(true);
    m_controller->initiateStuck();
    CEPGFXTorvik3Gen3 link(m_device.get(), m_access.get());
    EXPECT_FALSE(link.SetPCIELinkSpeed(1, &link.m_Options));
    EXPECT_TRUE(logged("CEPGFXTorvik3Gen3::SetPCIELinkSpeed() : LC_INITIATE_LINK_SPEED_CHANGE not clear"));
    EXPECT_EQ(speedRegister() & 0x204, 0u);
    // Neither method selected: false before any register.
    LinkOptions none = link.m_Options;
    none.bUseTargetSpeedOverride = false;
    m_port->poke(0xA4, 0);
    EXPECT_FALSE(link.SetPCIELinkSpeed(0, &none));
    EXPECT_EQ(speedRegister(), 0u);
}

TEST_F(EndpointLinkTest, Gen2SequenceAndItsReadBoundedTimeout)
{
    build(false);
    CEPGFXTorvik3Gen2 link(m_device.get(), m_access.get());
    EXPECT_TRUE(link.m_Options.bUsePrivateRegister);
    LinkOptions options = link.m_Options;
    options.bUsePrivateRegister = false;
    options.bUseTargetSpeedOverride = true;
    EXPECT_TRUE(link.SetPCIELinkSpeed(1, &options));
    EXPECT_EQ(m_link->speed(), 2u);
    EXPECT_EQ(speedRegister() & 0x4A, 0x48u); // bits 3 and 6 prepared, override enable back off
    // Neither method: false after the preparatory writes.
    LinkOptions none = options;
    none.bUseTargetSpeedOverride = false;
    m_port->poke(0xA4, 0x10);
    EXPECT_FALSE(link.SetPCIELinkSpeed(0, &none));
    EXPECT_EQ(speedRegister() & 0x58, 0x48u);
    // A stuck initiate bit: 1000 reads, one Error line, then the sequence goes on.
    m_controller->initiateStuck();
    EXPECT_FALSE(link.SetPCIELinkSpeed(0, &options) && m_link->speed() != 1);
    EXPECT_TRUE(logged("CEPGFXTorvik3Gen2::SetPCIELinkSpeed() : Time out while waiting for INIITATE SPEED CHANGE bit "
                       "to return 0"));
}

TEST_F(EndpointLinkTest, WidthChangeSavesAndRestoresConfiguration)
{
    build(true);
    CEPGFXTorvik3Gen3 link(m_device.get(), m_access.get());
    std::vector<std::uint32_t> before;
    for (unsigned i = 0; i < 64; ++i)
        before.push_back(fn(1, 0, 0).raw32(i * 4));
    LinkOptions options = link.m_Options;
    options.bSaveRestoreConfig = true;
    link.SetLinkWidth(4, &options);
    EXPECT_EQ(m_link->width(), 8u);
    for (unsigned i = 0; i < 64; ++i) {
        if (i != 0x60 / 4) { // Link Status shows the new width
            EXPECT_EQ(fn(1, 0, 0).raw32(i * 4), before[i]) << i;
        }
    }
    EXPECT_TRUE(logged("CEPGFXTorvik3Gen2::SetLinkWidth() : link = 4"));
    // A reconfigure bit that never clears ends within the bound.
    m_controller->reconfigureStuck();
    const std::uint64_t start = m_machine->virtualClock().now();
    link.SetLinkWidth(6, &options);
    EXPECT_LT(m_machine->virtualClock().now() - start, 2000000000ull);
    EXPECT_TRUE(logged("CEPGFXTorvik3Gen2::SetLinkWidth() : PCIE_LC_LINK_WIDTH_CNTL wait timed out"));
}

// Writes to the port registers 0xA1 and 0xA4, in order, as (index, value).
std::vector<std::pair<std::uint64_t, std::uint64_t>> speedWrites(hvx::platform::sim::Machine& m)
{
    using hvx::platform::sim::TraceFilter;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    for (const auto& a : m.trace().filter(TraceFilter().space("gpu-port").writes()))
        if (a.address == 0xA1 || a.address == 0xA4)
            out.emplace_back(a.address, a.value);
    return out;
}

TEST_F(EndpointLinkTest, UlrowSpeedChangeThroughTheLoggedPortAccesses)
{
    build(false, true);
    CEPGFXUlrow09 link(m_device.get(), m_access.get());
    EXPECT_TRUE(link.m_Options.bUsePrivateRegister);
    LinkOptions options = link.m_Options;
    options.bUsePrivateRegister = false;
    options.bUseTargetSpeedOverride = true;
    LinkOptions o = options;
    ASSERT_TRUE(link.SetPCIELinkSpeed(0, &o));
    EXPECT_EQ(m_link->speed(), 1u);
    // 2.5 -> 5 GT/s: the whole write sequence; the override enable (bit 1) is never written.
    m_port->poke(0xA4, 0);
    m_port->poke(0xA1, 0);
    m_machine->trace().enable();
    o = options;
    EXPECT_TRUE(link.SetPCIELinkSpeed(1, &o));
    EXPECT_EQ(m_link->speed(), 2u);
    using W = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    EXPECT_EQ(speedWrites(*m_machine), (W{{0xA4, 0x48}, {0xA1, 0x40}, {0xA4, 0x4C}, {0xA4, 0xCC}, {0xA1, 0x00}}));
    EXPECT_TRUE(logged("CELNDG_ResourceAccess::WXF_PCIEregpw32 : Index = 0xa4, Data = 0xcc"));
    EXPECT_TRUE(logged("CELNDG_ResourceAccess::WXF_PCIEregpr32 : Index = 0xa1, Data = 0x40"));
    // At the asked speed already: no check first, the sequence runs again from the preparatory write.
    m_machine->trace().clear();
    const unsigned changes = m_controller->speedChanges();
    o = options;
    EXPECT_TRUE(link.SetPCIELinkSpeed(1, &o));
    EXPECT_EQ(m_controller->speedChanges(), changes + 1);
    ASSERT_FALSE(speedWrites(*m_machine).empty());
    EXPECT_EQ(speedWrites(*m_machine).front().second & 0x58, 0x48u);
    // Neither method: the preparatory write only.
    m_machine->trace().clear();
    o = options;
    o.bUseTargetSpeedOverride = false;
    EXPECT_FALSE(link.SetPCIELinkSpeed(0, &o));
    EXPECT_EQ(speedWrites(*m_machine).size(), 1u);
    // The link trains only to 2.5 GT/s: the GEN2 failure line.
    m_link->setFault(hvx::platform::sim::LinkFault::LowerSpeed, 1);
    o = options;
    EXPECT_FALSE(link.SetPCIELinkSpeed(1, &o));
    EXPECT_TRUE(logged("CEPGFXUlrow09::SetPCIELinkSpeed() : Link speed switch to GEN2 failed"));
    // A stuck initiate bit: 1000 reads, the time-out line, false with the training bit of 0xA1 still set.
    m_controller->initiateStuck();
    o = options;
    EXPECT_FALSE(link.SetPCIELinkSpeed(0, &o));
    EXPECT_TRUE(logged(
        "CEPGFXUlrow09::SetPCIELinkSpeed() : Time out while waiting for INIITATE SPEED CHANGE bit to return 0"));
    EXPECT_EQ(m_port->peek(0xA1) & 0x40, 0x40u);
}

TEST_F(EndpointLinkTest, Gen2PrivateRegisterTrainsToLinkControl2)
{
    build(false, true, 2);
    CEPGFXUlrow09 ulrow(m_device.get(), m_access.get());
    CEPGFXTorvik3Gen2 gen2(m_device.get(), m_access.get());
    for (CEPGFXTorvik3Gen2* link : {static_cast<CEPGFXTorvik3Gen2*>(&ulrow), &gen2}) {
        for (int target : {1, 0}) { // the Gen2 layout reads 8 GT/s as 2.5
            LinkOptions o = link->m_Options;
            ASSERT_TRUE(o.bUsePrivateRegister);
            m_port->poke(0xA4, 0);
            EXPECT_TRUE(link->SetPCIELinkSpeed(target, &o)) << target;
            EXPECT_EQ(fn(1, 0, 0).raw16(0x80) & 0xF, unsigned(target + 1));
            EXPECT_EQ(m_link->speed(), unsigned(target + 1));
        }
    }
    // The start bit went through the logged port write.
    EXPECT_TRUE(logged("CELNDG_ResourceAccess::WXF_PCIEregpw32 : Index = 0xa4, Data = 0xc8"));
    // Not reached: the Gen2 line with the target.
    m_link->setFault(hvx::platform::sim::LinkFault::LowerSpeed, 1);
    LinkOptions o = gen2.m_Options;
    EXPECT_FALSE(gen2.SetPCIELinkSpeedPrivateRegister(1, &o));
    EXPECT_TRUE(logged("CEPGFXTorvik3Gen2::SetPCIELinkSpeedPrivateRegister() : Target Link speed not reached, "
                       "target = 1"));
    m_link->setFault(hvx::platform::sim::LinkFault::None);
    // Not selected, or no capability: false, Link Control 2 untouched.
    fn(1, 0, 0).set16(0x80, 3);
    o.bUsePrivateRegister = false;
    EXPECT_FALSE(ulrow.SetPCIELinkSpeedPrivateRegister(0, &o));
    o.bUsePrivateRegister = true;
    fn(1, 0, 0).set16(0x06, 0);
    EXPECT_FALSE(ulrow.SetPCIELinkSpeedPrivateRegister(0, &o));
    EXPECT_EQ(fn(1, 0, 0).raw16(0x80), 3u);
}

TEST_F(EndpointLinkTest, Gen3PrivateRegisterWritesItsStartBitDirectly)
{
    build(true, false, 2);
    CEPGFXTorvik3Gen3 link(m_device.get(), m_access.get());
    LinkOptions o = link.m_Options;
    o.bUsePrivateRegister = true;
    m_machine->trace().enable();
    EXPECT_TRUE(link.SetPCIELinkSpeedPrivateRegister(0, &o));
    EXPECT_EQ(m_link->speed(), 1u);
    EXPECT_EQ(speedWrites(*m_machine).size(), 1u);
    EXPECT_EQ(speedWrites(*m_machine).front().second & 0x200, 0x200u);
    EXPECT_FALSE(logged("WXF_PCIEregpw32"));
    m_link->setFault(hvx::platform::sim::LinkFault::LowerSpeed, 1);
    EXPECT_FALSE(link.SetPCIELinkSpeedPrivateRegister(2, &o));
    EXPECT_TRUE(logged("CEPGFXTorvik3Gen3::SetPCIELinkSpeedPrivateRegister() : Target Link speed not reached, "
                       "target = 2"));
}

} // namespace
} // namespace hvx::test
