// The link factories: the class each function gets, and the port families of the root-port link.
#include "LinksFixture.h"
#include "access/ASICDetect.h"
#include "api/ELNDG_DeviceList.h"
#include "links/EPLinks.h"
#include "links/JHRCLinks.h"
#include "links/LinkFactories.h"
#include "links/RCGFXLink.h"
#include "links/SWGFXLinks.h"

#include <functional>
#include <typeinfo>

namespace hvx::test {
namespace {

class FactoryTest : public LinksTest {
protected:
    std::unique_ptr<CPCIELink> rcLink(std::uint16_t vendor, std::uint16_t id, unsigned bus, unsigned dev, unsigned f)
    {
        PcieFunctionSpec spec;
        spec.vendor = vendor;
        spec.device = id;
        spec.header = 1;
        spec.secondary = bus + 1;
        spec.subordinate = bus + 1;
        addPcieFunction(m_builder, bus, dev, f, spec);
        install();
        m_device = device(bus, dev, f);
        CRCFactory factory;
        return std::unique_ptr<CPCIELink>(factory.CreatePCIELink(m_device.get()));
    }
    std::unique_ptr<vestrel::CPCIDevice> m_device;
};

TEST_F(FactoryTest, RootComplexFactoryChoosesByVendorAndLocation)
{
    const struct {
        const char* name;
        std::uint16_t vendor, id;
        unsigned bus, dev, fn;
        const std::type_info* type; // null: no object
        const char* line;
    } rows[] = {
        {"other vendor", 0x8086, 0x1234, 0, 3, 0, &typeid(CRCGeneric), nullptr},
        {"other vendor at device 0", 0x8086, 0x1234, 1, 0, 0, &typeid(CRCGeneric), nullptr},
        {"chipset port", 0x1022, 0x1483, 0, 2, 0, &typeid(CRCGFXLink), nullptr},
        {"device 20", 0x1002, 0x5A16, 0, 20, 0, &typeid(CRCGFXLink), nullptr},
        {"south-bridge port", 0x1022, 0x43A0, 0, 21, 1, &typeid(CJH800RCLink), nullptr},
        {"device 22", 0x1022, 0x1483, 0, 22, 0,  nullptr,
         "WARNING: unrecognized ELN/KYV RC device. Failed to instantiate CPCIELInk object (BN=0,DN=16)"},
        {"device 0 function 1", 0x1002, 0x1478, 1, 0, 1, nullptr,
         "WARNING: unrecognized ELN/KYV RC device. Failed to instantiate CPCIELInk object (BN=1,DN=0)"},
        {"generic-path port at device 0", 0x1022, 0x43F4, 0, 0, 0, &typeid(CRCGFXLink), nullptr},
        {"switch port without a GPU", 0x1002, 0x14C8, 1, 0, 0, nullptr,
         "Fatal error, exception occurred in ELN RC device constructor"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        restart();
        auto link = rcLink(row.vendor, row.id, row.bus, row.dev, row.fn);
        if (row.type) {
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(typeid(*link), *row.type);
        } else {
            EXPECT_EQ(link, nullptr);
        }
        if (row.line)
            EXPECT_TRUE(logged(row.line));
    }
}

TEST_F(FactoryTest, SwitchFactoryChoosesByDeviceIdAndRevision)
{
    const struct {
        std::uint16_t id;
        std::uint8_t revision;
        const std::type_info& type;
    } rows[] = {
        {0x1478, 0xC1, typeid(CSWGFXPelm20)}, {0x14A1, 0x00, typeid(CSWGFXPelm20)},
        {0x1479, 0x10, typeid(CSWGFXTarsa3x)}, {0x14A0, 0x12, typeid(CSWGFXTarsa3x)},
        {0x14C8, 0xC1, typeid(CSWGFXKZ200)},   {0x14C7, 0x00, typeid(CSWGFXKZ200)},
        {0x1470, 0xC1, typeid(CSWGFXPelm10)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        restart();
        PcieFunctionSpec up;
        up.vendor = 0x1002;
        up.device = row.id;
        up.revision = row.revision;
        up.header = 1;
        up.portType = 5;
        up.secondary = 2;
        up.subordinate = 3;
        addPcieFunction(m_builder, 1, 0, 0, up);
        addTarsa21(m_builder, 3, 0xF0000000);
        install();
        auto dev = device(1, 0, 0);
        CRCFactory factory;
        std::unique_ptr<CPCIELink> link(factory.CreatePCIELink(dev.get()));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(typeid(*link), row.type);
        EXPECT_TRUE(link->IsLinkSupported());
        EXPECT_FALSE(link->IsPCIELinkWidthSupported(5));
        EXPECT_TRUE(link->IsPCIELinkWidthSupported(6));
    }
}

// A device id of the detector's table that yields the type (0: an id no row holds).
std::uint16_t idOfType(std::uint32_t type, std::uint16_t& revision)
{
    for (const auto& row : CDVASICDetectTable) {
        if (row.asicType == type) {
            revision = row.revisionLow == 0xFFFF ? 0 : row.revisionLow;
            return row.deviceLow;
        }
    }
    return 0;
}

TEST_F(FactoryTest, GraphicsFactoryChoosesByChipType)
{
    install();
    const struct {
        std::uint32_t type;
        const std::type_info& cls;
        bool x12;
        bool supported;
    } rows[] = {
        {6, typeid(CEPGFXTorvik3), false, true},      {7, typeid(CEPGFXTorvik3Gen2), false, true},
        {10, typeid(CEPGFXUlrow09), false, true},     {65, typeid(CEPGFXTorvik3Gen3), true, true},
        {73, typeid(CEPGFXDZ), true, true},           {91, typeid(CEPGFXFZ), true, true},
        {136, typeid(CEPGFXInternal), false, false},  {149, typeid(CEPGFXTorvik1), false, true},
        {0, typeid(CEPGFXTorvik1), false, true},
    };
    CEPGFXFactory factory;
    for (const auto& row : rows) {
        std::uint16_t revision = 0;
        DeviceRecord record;
        record.vendorId = 0x1002;
        record.deviceId = row.type ? idOfType(row.type, revision) : 0x0001;
        record.revisionId = revision;
        if (row.type && record.deviceId == 0)
            continue; // the detector never yields this type
        SCOPED_TRACE(row.type);
        ASSERT_EQ(CDVASICDetect(record.vendorId, record.deviceId, record.revisionId).GetType(), row.type);
        std::unique_ptr<CPCIELink> link(factory.CreatePCIELink(nullptr, &record, nullptr));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(typeid(*link), row.cls);
        EXPECT_EQ(link->m_bX12Allowed, row.x12);
        EXPECT_EQ(link->IsLinkSupported(), row.supported);
    }
}

TEST_F(FactoryTest, RootPortFamiliesByDeviceId)
{
    const struct {
        std::uint16_t id;
        bool gen2, excluded, gen3Layout;
        CRCGFXLink::Layout layout;
        const char* name;
    } rows[] = {
        {0x5978, true, false, false, CRCGFXLink::LayoutL, "ELN RC"},
        {0x1412, true, false, true, CRCGFXLink::LayoutD, "ELN RC"},
        {0x1453, true, false, false, CRCGFXLink::LayoutD, "ELN RC"},
        {0x1454, false, true, false, CRCGFXLink::LayoutL, "ELN RC"},
        {0x1A02, false, false, false, CRCGFXLink::LayoutL, "ELN RC"},
        {0x1483, true, false, true, CRCGFXLink::LayoutS, "ELN RC"},
        {0x148D, true, true, false, CRCGFXLink::LayoutS, "Vendral RC"},
        {0x14A5, true, false, false, CRCGFXLink::LayoutM, "ELN RC"},
        {0x14B8, true, false, true, CRCGFXLink::LayoutM, "ELN RC"},
        {0x1633, true, false, false, CRCGFXLink::LayoutS, "ELN RC"},
        {0x150C, false, true, false, CRCGFXLink::LayoutL, "ELN RC"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        restart();
        PcieFunctionSpec spec;
        spec.device = row.id;
        spec.header = 1;
        spec.linkCap = 0x101; // 2.5 GT/s only: the standard capability offers no Gen2
        addPcieFunction(m_builder, 0, 2, 0, spec);
        install();
        auto dev = device(0, 2, 0);
        CRCGFXLink link(dev.get());
        EXPECT_EQ(link.IsGen2Supported(), row.gen2);
        EXPECT_EQ(link.IsExcludedRootPort(), row.excluded);
        EXPECT_EQ(link.IsLinkSupported(), !row.excluded);
        EXPECT_EQ(link.HasGen3SpeedLayout(), row.gen3Layout);
        EXPECT_EQ(link.GetLayout(), row.layout);
        EXPECT_EQ(link.m_Options.bPrivateRegisterOffered, row.gen2);
        EXPECT_FALSE(link.m_Options.bGenericOffered);
        char name[16];
        link.GetLinkTypeName(name, sizeof name);
        EXPECT_STREQ(name, row.name);
    }
}

TEST_F(FactoryTest, SpeedOverrideRefusesAGen1OnlyPortBeforeAnyRegister)
{
    PcieFunctionSpec spec;
    spec.header = 1;
    spec.linkCap = 0x101;
    addPcieFunction(m_builder, 0, 2, 0, spec);
    install();
    auto dev = device(0, 2, 0);
    CRCGFXLink link(dev.get());
    LinkOptions options = link.m_Options;
    options.bUseRetrain = false;
    options.bUseTargetSpeedOverride = true;
    m_machine->trace().enable();
    EXPECT_FALSE(link.SetPCIELinkSpeed(1, &options));
    for (const auto& access : m_machine->trace().all())
        EXPECT_FALSE(access.write);
    EXPECT_FALSE(link.SetPCIELinkSpeed(7, &options));
}

} // namespace
} // namespace hvx::test
