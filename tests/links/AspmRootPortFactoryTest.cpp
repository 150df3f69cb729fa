// The root-complex ASPM factory by the bridge's ids and the host bridge, and the names and enable
// side effects of the chipset root-port classes.
#include "LinksFixture.h"
#include "links/ASPMDeviceList.h"
#include "links/ASPMRootPorts.h"

#include <typeinfo>

namespace hvx::test {
namespace {

class AspmRootPortFactoryTest : public LinksTest {
protected:
    std::unique_ptr<vestrel::CPCIDevice> bridge(std::uint16_t hostVendor, std::uint16_t hostId, std::uint16_t vendor,
                                                std::uint16_t id, unsigned dev, unsigned fn)
    {
        m_builder.pci(0, 0, 0, 0).ids(hostVendor, hostId).writable(0x40, 0xC0);
        PcieFunctionSpec spec;
        spec.vendor = vendor;
        spec.device = id;
        spec.header = 1;
        spec.secondary = 1;
        spec.subordinate = 1;
        addPcieFunction(m_builder, 0, dev, fn, spec);
        install();
        return device(0, dev, fn);
    }
    std::string nameOf(CASPMBase& entry)
    {
        char text[256];
        entry.GetName(text, sizeof text);
        return text;
    }
};

TEST_F(AspmRootPortFactoryTest, ClassByIdsAndHostBridge)
{
    const struct {
        const char* name;
        std::uint16_t hostVendor, hostId, vendor, id;
        unsigned dev, fn;
        const std::type_info* type;
    } rows[] = {
        {"other vendor", 0x1022, 0x1480, 0x8086, 0x1234, 2, 0, &typeid(CASPMGeneric)},
        {"south-bridge port", 0x1022, 0x1480, 0x1002, 0x43A1, 21, 1, &typeid(CASPM_ELN_RC_JH800)},
        {"generic-path port", 0x1022, 0x1480, 0x1022, 0x43F4, 2, 0, &typeid(CASPMGeneric)},
        {"switch without a GPU", 0x1022, 0x1480, 0x1002, 0x1478, 0, 0, nullptr},
        {"KT890 host", 0x1002, 0x5A11, 0x1002, 0x5A16, 2, 0, &typeid(CASPM_ELN_RC_KT890)},
        {"KT790 host", 0x1002, 0x5957, 0x1002, 0x5978, 2, 0, &typeid(CASPM_ELN_RC_KT790)},
        {"KW780 host", 0x1022, 0x9600, 0x1022, 0x9603, 4, 0, &typeid(CASPM_ELN_RC_KW780)},
        {"two-core host", 0x1022, 0x1450, 0x1022, 0x1453, 1, 1, &typeid(CASPM_ELN_RC_MORVANE)},
        {"processor host", 0x1022, 0x1480, 0x1022, 0x1483, 1, 1, &typeid(CASPM_ELN_RC_YENNICK)},
        {"server host", 0x1022, 0x14A4, 0x1022, 0x14A5, 1, 1, &typeid(CASPM_ELN_RC_XALVOR)},
        {"other host", 0x1022, 0x1234, 0x1022, 0x1483, 2, 0, &typeid(CASPM_ELN_RC)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        restart();
        auto dev = bridge(row.hostVendor, row.hostId, row.vendor, row.id, row.dev, row.fn);
        CASPMRCFactory factory;
        std::unique_ptr<CASPMBase> entry(factory.CreateASPMRC(dev.get()));
        if (!row.type) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(typeid(*entry), *row.type);
    }
}

TEST_F(AspmRootPortFactoryTest, ChipsetNamesByDeviceAndFunction)
{
    auto dev = bridge(0x1002, 0x5957, 0x1002, 0x5978, 8, 0);
    CASPM_ELN_RC_KT790 kt790(dev.get());
    CASPM_ELN_RC_KT890 kt890(dev.get());
    EXPECT_EQ(nameOf(kt790), "ELN RC (PCI-to-PCI Bridge)");
    EXPECT_EQ(nameOf(kt890), "ELN RC - SB Port A (PCI-to-PCI Bridge)");
    EXPECT_TRUE(logged("L0s size = 15"));
    EXPECT_TRUE(logged("L1 size = 15"));
    restart();
    auto sbPort = bridge(0x1022, 0x1480, 0x1002, 0x43A2, 21, 5);
    CASPM_ELN_RC_JH800 jh800(sbPort.get());
    CASPM_ELN_RC_JH900 jh900(sbPort.get());
    EXPECT_EQ(jh800.m_nPort, 5u);
    EXPECT_EQ(nameOf(jh800), "ELN RC - JH800 GPP2 (PCI-to-PCI Bridge)");
    EXPECT_EQ(nameOf(jh900), "ELN RC - JH900 GPP2 (PCI-to-PCI Bridge)");
    restart();
    auto server = bridge(0x1022, 0x14A4, 0x1022, 0x14A5, 1, 2);
    CASPM_ELN_RC_XALVOR xalvor(server.get());
    EXPECT_EQ(nameOf(xalvor), "ELN RC - GPP Bridge(0:1:2)");
    std::int32_t value = 0;
    EXPECT_TRUE(xalvor.GetASPML1InactivityEntry(1, &value));
    EXPECT_EQ(value, 1000);
}

TEST_F(AspmRootPortFactoryTest, ChipsetPortNameAndTables)
{
    auto dev = bridge(0x1022, 0x1234, 0x1022, 0x1483, 2, 0);
    CASPM_ELN_RC entry(dev.get());
    EXPECT_EQ(nameOf(entry), "ELN RC (PCI-to-PCI Bridge)");
    EXPECT_TRUE(entry.IsInactivityTimerSupported());
    std::int32_t value = 0;
    EXPECT_TRUE(entry.GetASPML0sInactivityEntry(0, &value));
    EXPECT_EQ(value, 25000000); // set B
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// A chipset root port whose index/data pair (0xE0/0xE4) reaches its port registers.
class ChipsetPortRegistersTest : public AspmRootPortFactoryTest {
protected:
    std::unique_ptr<vestrel::CPCIDevice> portWithRegisters(std::uint16_t hostId)
    {
        m_builder.pci(0, 0, 0, 0).ids(0x1022, hostId).writable(0x40, 0xC0);
        PcieFunctionSpec spec;
        spec.device = 0x9603;
        spec.header = 1;
        spec.secondary = 1;
        spec.subordinate = 1;
        auto& port = addPcieFunction(m_builder, 0, 4, 0, spec).writable(0xE0, 8);
        hvx::platform::sim::SpaceOptions options;
        options.name = "port-registers";
        options.addressing = hvx::platform::sim::Addressing::Indexed;
        m_registers = &m_builder.space(options);
        hvx::platform::sim::WindowSpec window;
        window.indexAddress = 0xE0;
        window.dataAddress = 0xE4;
        m_builder.window(port, *m_registers, window);
        install();
        return device(0, 4, 0);
    }
    hvx::platform::sim::RegisterSpace* m_registers = nullptr;
};

TEST_F(ChipsetPortRegistersTest, TimersAndTheKW780CompanionBit)
{
    auto dev = portWithRegisters(0x9600);
    m_registers->poke(0xA0, 0x00003400);
    m_registers->poke(0xA1, 0);
    CASPM_ELN_RC_KW780 port(dev.get());
    int index = -1;
    std::int32_t value = 0;
    ASSERT_TRUE(port.GetASPML1InactivityTimer(&index, &value));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(value, 4000); // set A
    EXPECT_TRUE(port.SetASPML0sInactivityTimer(2));
    EXPECT_EQ(m_registers->peek(0xA0), 0x00003200u);
    port.SetASPML0sEnable(true);
    EXPECT_EQ(m_registers->peek(0xA1) & 0x800, 0x800u);
    port.SetASPML0sEnable(false);
    EXPECT_EQ(m_registers->peek(0xA1) & 0x800, 0x800u); // restored to clear, then set again
    EXPECT_FALSE(port.IsASPML0sEnabled());
    EXPECT_EQ(nameOf(port), "ELN RC - GPP Port A (PCI-to-PCI Bridge)");
}

TEST_F(ChipsetPortRegistersTest, KT790L0sEnableSetsBits19And28)
{
    auto dev = portWithRegisters(0x1234);
    m_registers->poke(0xB1, 0x1);
    CASPM_ELN_RC_KT790 port(dev.get());
    port.SetASPML0sEnable(true);
    EXPECT_EQ(m_registers->peek(0xB1), 0x10080001u);
    EXPECT_TRUE(port.IsASPML0sEnabled());
    port.SetASPML0sEnable(false);
    EXPECT_EQ(m_registers->peek(0xB1), 0x10080001u); // a disable leaves 0xB1 as read
}

} // namespace
} // namespace hvx::test
