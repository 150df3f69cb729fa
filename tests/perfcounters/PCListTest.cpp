// The counter-list builder: chipset flags from inline machines, the decision table's order through
// stand-in groups, the mode, the support filter and a group that cannot be built.
#include "perfcounters/PCList.h"
#include "access/ChipsetTestFixture.h"
#include "api/ELNDG_DeviceList.h"
#include "controls/i2c/NBDetect.h"
#include "perfcounters/ChipsetFlags.h"
#include "perfcounters/GroupRegistry.h"
#include "perfcounters/PerformanceCounters.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

// Every class and device factory the builder asks for by name.
const char* const kClassNames[] = {"CPC_PCIERC_KW400",
                                   "CPC_PCIERC_KF410",
                                   "CPC_PCIERC_KT580",
                                   "CPC_PCIERC_KW600",
                                   "CPC_PCIE_JH400",
                                   "CPC_PCIE_JH450",
                                   "CPC_PCIE_JH600",
                                   "CPC_PCIE_JH700",
                                   "CPC_PCIE_JH800",
                                   "CPC_PCIE_JH900",
                                   "CPC_HTLink_KW480",
                                   "CPC_HTLink_KW485",
                                   "CPC_LDTSTOP_KW485",
                                   "CPC_HTLink_KW690",
                                   "CPC_LDTSTOP_efficiency",
                                   "CPC_IOC_CCLK_KT790",
                                   "CPC_NB_RetryCounters",
                                   "CPC_CPU_RetryCounters",
                                   "CPC_HTLink_KW780",
                                   "CPC_HTLink_KT790",
                                   "CPC_LDTSTOP_KW880_HT1",
                                   "CPC_LDTSTOP_KW880_HT3",
                                   "CPC_LDTSTOP_KT790_HT1",
                                   "CPC_LDTSTOP_KT790_HT3",
                                   "CPC_HTLink_KT890",
                                   "CPC_IOC_FERRITH",
                                   "CPC_ORB_FERRITH",
                                   "CPC_GMC_FERRITH",
                                   "CPC_Stutter_FERRITH",
                                   "CPC_JOQ_FERRITH",
                                   "CPC_GMC_YORVANE",
                                   "CPC_IOC_WISTMAR",
                                   "CPC_ORB_WISTMAR",
                                   "CPC_IOC_HASKOR",
                                   "CPC_ORB_HASKOR",
                                   "CPC_GMCON_HASKOR",
                                   "CPC_Stutter_HASKOR",
                                   "CPC_DSM_HASKOR",
                                   "CPC_IOMMU_ORVANTA_L1",
                                   "CPC_IOMMU_ORVANTA_L2",
                                   "CPC_GMC_ORVANTA",
                                   "CPC_ORB_ORVANTA",
                                   "CPC_JEZ_ORVANTA",
                                   "CPC_JOQ_ORVANTA",
                                   "CPC_Stutter_ORVANTA",
                                   "CPC_GMCON_GRELMONT",
                                   "CPC_Stutter_GRELMONT",
                                   "CPC_IOC_GRELMONT",
                                   "CPC_ORB_GRELMONT",
                                   "CPC_IOMMU_GRELMONT_L1",
                                   "CPC_IOMMU_GRELMONT_L2",
                                   "CPC_IOMMU_ATC_GRELMONT",
                                   "CPC_CHUB_GRELMONT",
                                   "CPC_DSM_GRELMONT",
                                   "CPC_GMCON_JELTRA",
                                   "CPC_IOMMU_JELTRA_L1",
                                   "CPC_Stutter_JELTRA",
                                   "CPC_DSM_JELTRA",
                                   "CPC_IOC_LURVANE",
                                   "CPC_ORB_LURVANE",
                                   "CPC_GMCON_LURVANE",
                                   "CPC_Stutter_LURVANE",
                                   "CPC_Stutter_MORREK",
                                   "CPC_IOMMU_LURVANE_L1",
                                   "CPC_IOMMU_LURVANE_L2",
                                   "CPC_IOMMU_ATC_LURVANE",
                                   "CPC_CHUB_LURVANE",
                                   "CPC_DSM_LURVANE",
                                   "CPC_NBIO_MORVANE",
                                   "CPC_IOMMU_MORVANE_L1",
                                   "CPC_IOMMU_MORVANE_L2",
                                   "CPC_NBIO_NESTRIAL",
                                   "CPC_IOMMU_NESTRIAL_L1",
                                   "CPC_IOMMU_NESTRIAL_L2",
                                   "CPC_PCIE_TXCLK_KT790",
                                   "CPC_PCIE_TXCLK_KP790",
                                   "CPC_PCIE_TXCLK_KW780",
                                   "CPC_PCIE_TXCLK_KT890",
                                   "CPC_IOMMU_KT890_L1",
                                   "CPC_IOMMU_KT890_L2",
                                   "CPC_PCIE_TXCLK_FERRITH",
                                   "CPC_PCIE_TXCLK_YORVANE",
                                   "CPC_PCIE_TXCLK_GRELMONT",
                                   "CPC_PCIE_TXCLK_HASKOR",
                                   "CPC_PCIE_TXCLK_GORRIN",
                                   "CPC_PCIE_TXCLK_MORREK",
                                   "CPC_PCIE_TXCLK_LURVANE",
                                   "CPC_PCIE_TXCLK_MORVANE",
                                   "CPC_PCIE_TXCLK_NESTRIAL",
                                   "CPC_PCIE_TXCLK_YENNICK",
                                   "CPC_PCIE_TXCLK_PALLIX",
                                   "CPC_PCIE_TXCLK_SENNETOR",
                                   "CPC_PCIE_TXCLK_WYNDRAL",
                                   "CPC_PCIE_TXCLK_VESSAR",
                                   "CPC_PCIE_TXCLK_CORVEL",
                                   "CPC_PCIE_TXCLK_XERRIN",
                                   "CPC_PCIE_TXCLK_ZORVAT",
                                   "CPC_PCIE_TXCLK_XALVOR",
                                   "CPC_PCIE_TXCLK_VENDRAL",
                                   "CPC_PCIE_TXCLK_WISTMAR",
                                   "CPC_A_Link_SB",
                                   "CPC_B_LinkSB",
                                   "CPC_B_LinkJH700",
                                   "CPC_A_Link_JH800",
                                   "CPC_B_LinkJH800",
                                   "CPC_A_Link_JH900",
                                   "CPC_B_LinkJH900",
                                   "CPC_KYV",
                                   "CPC_PortStatus",
                                   "PC_PCIEEP_factory",
                                   "PC_IOMMU_factory",
                                   "CPC_BIF",
                                   "PC_GpuUsage_Factory",
                                   "PC_PCC_Factory",
                                   "CPC_CLKREQB",
                                   "PC_Stutter_Factory"};

// A stand-in group named after its class and arguments; remembers the mode it was handed.
class StandIn : public CPerformanceCounters {
public:
    StandIn(const std::string& name, const PerfGroupArgs& a, bool supported) : m_supported(supported)
    {
        GroupName = name;
        if (a.bus || a.devfn || a.flag) {
            GroupName += "(" + std::to_string(a.bus) + ":" + std::to_string(a.devfn);
            if (a.flag)
                GroupName += ":" + std::to_string(a.flag);
            GroupName += ")";
        }
        if (name == "PC_PCIEEP_factory")
            GroupName += "/" + std::to_string(a.selector);
    }
    void SetMode(bool mode) override
    {
        CPerformanceCounters::SetMode(mode);
        modeSet = true;
    }
    bool IsSupported() override { return m_supported; }
    bool modeSet = false;

private:
    bool m_supported;
};

class PCListTest : public ChipsetTest {
protected:
    void SetUp() override
    {
        ChipsetTest::SetUp();
        for (const char* n : kClassNames)
            standIn(n);
    }
    void TearDown() override
    {
        hvx::perfcounters::ResetGroupRegistryForTests();
        ChipsetTest::TearDown();
    }
    static void standIn(const std::string& name, bool supported = true)
    {
        RegisterPerfGroupClass(
            name, [name, supported](const PerfGroupArgs& a) { return std::make_unique<StandIn>(name, a, supported); });
    }
    // A machine with a host of the given ids and north-bridge copies of it on the extra buses.
    void machine(std::uint16_t vendor, std::uint16_t device, std::vector<unsigned> nbBuses = {})
    {
        MachineBuilder b;
        b.pci(0, 0, 0, 0).ids(vendor, device).classCode(0x060000).writable(0x40, 0xC0);
        for (unsigned bus : nbBuses)
            b.pci(0, bus, 0, 0).ids(vendor, device).classCode(0x060000);
        install(b);
        CNBDetect::Instance().Detect();
    }
    std::vector<std::string> build(std::initializer_list<int> set, bool mode = false,
                                   std::vector<CELNDG_ResourceAccess*> devices = {})
    {
        m_flags.fill(false);
        for (int n : set)
            m_flags[static_cast<std::size_t>(n)] = true;
        m_list = std::make_unique<CPC_List>();
        m_list->SetMode(mode);
        m_list->SetChipsetFlags(&m_flags);
        m_list->SetDevices(devices);
        m_list->Build();
        std::vector<std::string> names;
        for (int i = 0; i < m_list->GetCount(); ++i) {
            CPerformanceCounters* g = nullptr;
            EXPECT_TRUE(m_list->GetCounters(i, &g));
            names.push_back(g->GroupName);
        }
        return names;
    }
    ChipsetFlags m_flags{};
    std::unique_ptr<CPC_List> m_list;
};

using Names = std::vector<std::string>;

TEST_F(PCListTest, OtherVendorBuildsOnlyTheDeviceGroups)
{
    machine(0x8086, 0x1234);
    CELNDG_ResourceAccess gpu{DeviceRecord{}};
    EXPECT_EQ(build({}, false, {&gpu}),
              (Names{"PC_PCIEEP_factory/0", "PC_PCIEEP_factory/1", "PC_IOMMU_factory", "CPC_BIF", "PC_GpuUsage_Factory",
                     "PC_PCC_Factory", "CPC_CLKREQB", "PC_Stutter_Factory"}));
    // In the mode only the endpoint, usage and PCC groups stay.
    EXPECT_EQ(build({}, true, {&gpu}),
              (Names{"PC_PCIEEP_factory/0", "PC_PCIEEP_factory/1", "PC_GpuUsage_Factory", "PC_PCC_Factory"}));
}

TEST_F(PCListTest, KT890HostListsEveryNorthBridge)
{
    machine(0x1002, 0x5A10, {0x40});
    const Names names = build({0, 2, 23});
    const Names expected{"CPC_CPU_RetryCounters",
                         "CPC_IOC_CCLK_KT790",
                         "CPC_NB_RetryCounters",
                         "CPC_HTLink_KT890",
                         "CPC_LDTSTOP_KT790_HT1",
                         "CPC_LDTSTOP_KT790_HT3",
                         "CPC_IOC_CCLK_KT790(64:0)",
                         "CPC_NB_RetryCounters(64:0)",
                         "CPC_HTLink_KT890(64:0)",
                         "CPC_LDTSTOP_KT790_HT1(64:0)",
                         "CPC_LDTSTOP_KT790_HT3(64:0)",
                         "CPC_PCIE_TXCLK_KT890",
                         "CPC_IOMMU_KT890_L1",
                         "CPC_IOMMU_KT890_L2",
                         "CPC_PCIE_TXCLK_KT890(64:0)",
                         "CPC_IOMMU_KT890_L1(64:0)",
                         "CPC_IOMMU_KT890_L2(64:0)",
                         "CPC_KYV",
                         "CPC_PortStatus"};
    EXPECT_EQ(names, expected);
    const std::string text = log();
    const auto detected = text.find("KT890 compatible chipset detected\n");
    const auto bus0 = text.find("bn = 0x0\n");
    const auto bus40 = text.find("bn = 0x40\n");
    ASSERT_NE(detected, std::string::npos);
    EXPECT_LT(detected, bus0);
    EXPECT_LT(bus0, bus40);
    ASSERT_NE(bus40, std::string::npos);
}

TEST_F(PCListTest, DecisionTableRowsInOrder)
{
    struct Case {
        const char* what;
        std::initializer_list<int> flags;
        Names expected;
    };
    const Case cases[] = {
        {"KW880 with JH800",
         {0, 2, 17, 21, 22},
         {"CPC_PCIE_JH800", "CPC_IOC_CCLK_KT790", "CPC_NB_RetryCounters", "CPC_CPU_RetryCounters", "CPC_HTLink_KW780",
          "CPC_LDTSTOP_KW880_HT1(0:0:1)", "CPC_LDTSTOP_KW880_HT3(0:0:1)", "CPC_PCIE_TXCLK_KW780", "CPC_A_Link_JH800",
          "CPC_B_LinkJH800", "CPC_KYV", "CPC_PortStatus"}},
        {"JH900 behind an SoC host",
         {0, 2, 3, 18},
         {"CPC_A_Link_JH900", "CPC_B_LinkJH900", "CPC_KYV", "CPC_PortStatus"}},
        {"Lurvane with Morrek",
         {0, 35, 36},
         {"CPC_IOC_LURVANE", "CPC_ORB_LURVANE", "CPC_GMCON_LURVANE", "CPC_Stutter_LURVANE", "CPC_Stutter_MORREK",
          "CPC_IOMMU_LURVANE_L1", "CPC_IOMMU_LURVANE_L2", "CPC_IOMMU_ATC_LURVANE", "CPC_CHUB_LURVANE",
          "CPC_DSM_LURVANE", "CPC_PCIE_TXCLK_MORREK", "CPC_PortStatus"}},
        {"Lurvane alone",
         {0, 35},
         {"CPC_IOC_LURVANE", "CPC_ORB_LURVANE", "CPC_GMCON_LURVANE", "CPC_Stutter_LURVANE", "CPC_Stutter_MORREK",
          "CPC_IOMMU_LURVANE_L1", "CPC_IOMMU_LURVANE_L2", "CPC_IOMMU_ATC_LURVANE", "CPC_CHUB_LURVANE",
          "CPC_DSM_LURVANE", "CPC_PCIE_TXCLK_LURVANE", "CPC_PortStatus"}},
        {"Wyndral", {0, 45, 46}, {"CPC_PCIE_TXCLK_WYNDRAL", "CPC_PortStatus"}},
        {"Vessar", {0, 45}, {"CPC_PCIE_TXCLK_VESSAR", "CPC_PortStatus"}},
        {"Yennick", {0, 3, 42}, {"CPC_PCIE_TXCLK_YENNICK", "CPC_PortStatus"}},
        {"KT790 with JH600",
         {0, 2, 12, 15},
         {"CPC_PCIE_JH600", "CPC_IOC_CCLK_KT790", "CPC_NB_RetryCounters", "CPC_CPU_RetryCounters", "CPC_HTLink_KT790",
          "CPC_LDTSTOP_KT790_HT1", "CPC_LDTSTOP_KT790_HT3", "CPC_PCIE_TXCLK_KT790", "CPC_A_Link_SB", "CPC_B_LinkSB",
          "CPC_KYV", "CPC_PortStatus"}},
    };
    machine(0x1022, 0x1480);
    for (const Case& c : cases)
        EXPECT_EQ(build(c.flags), c.expected) << c.what;
}

TEST_F(PCListTest, ModeKeepsOnlyItsRowsAndHandsItsFlagOn)
{
    machine(0x1022, 0x1480);
    std::initializer_list<int> all = {0,  2,  4,  5,  7,  8,  11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 26,
                                      27, 28, 30, 31, 32, 33, 34, 35, 39, 40, 42, 43, 44, 45, 47, 48, 49, 50};
    const Names names = build(all, true);
    for (const char* absent : {"CPC_PCIE_JH400", "CPC_HTLink_KW485", "CPC_CPU_RetryCounters", "CPC_IOC_FERRITH",
                               "CPC_GMC_ORVANTA", "CPC_KYV", "CPC_PortStatus", "CPC_A_Link_SB", "CPC_NBIO_MORVANE"})
        EXPECT_EQ(std::count(names.begin(), names.end(), absent), 0) << absent;
    for (const char* present :
         {"CPC_PCIERC_KW400", "CPC_PCIERC_KF410", "CPC_LDTSTOP_KW485", "CPC_LDTSTOP_efficiency",
          "CPC_LDTSTOP_KW880_HT1(0:0:1)", "CPC_IOC_WISTMAR", "CPC_IOMMU_ORVANTA_L1", "CPC_PCIE_TXCLK_KT790",
          "CPC_PCIE_TXCLK_KT890", "CPC_PCIE_TXCLK_WISTMAR", "CPC_PCIE_TXCLK_XALVOR", "CPC_LDTSTOP_KT790_HT1"})
        EXPECT_EQ(std::count(names.begin(), names.end(), present), 1) << present;
    // The rows marked for the mode get it; the others are left alone.
    for (int i = 0; i < m_list->GetCount(); ++i) {
        CPerformanceCounters* g = nullptr;
        m_list->GetCounters(i, &g);
        const bool handed = static_cast<StandIn*>(g)->modeSet;
        const bool marked = g->GroupName.rfind("CPC_PCIE_TXCLK", 0) == 0 || g->GroupName.rfind("CPC_PCIERC", 0) == 0 ||
                            g->GroupName.rfind("CPC_IOMMU_ORVANTA", 0) == 0;
        EXPECT_EQ(handed, marked) << g->GroupName;
        EXPECT_TRUE(!handed || g->GetMode());
    }
}

TEST_F(PCListTest, UnsupportedThrowingAndMissingGroupsLeaveTheRestInOrder)
{
    machine(0x1002, 0x9601);
    standIn("CPC_NB_RetryCounters", false);
    RegisterPerfGroupClass("CPC_PCIE_JH800", [](const PerfGroupArgs&) -> std::unique_ptr<CPerformanceCounters> {
        throw std::runtime_error("AB window is not valid");
    });
    UnregisterPerfGroupClass("CPC_HTLink_KW780");
    UnregisterPerfGroupClass("CPC_HTLink_KW780"); // twice is harmless
    CELNDG_ResourceAccess gpu{DeviceRecord{}};
    const Names names = build({0, 17, 21}, false, {&gpu});
    EXPECT_EQ(names, (Names{"CPC_IOC_CCLK_KT790", "CPC_CPU_RetryCounters", "CPC_LDTSTOP_KT790_HT1",
                            "CPC_LDTSTOP_KT790_HT3", "CPC_PCIE_TXCLK_KW780", "CPC_A_Link_JH800", "CPC_B_LinkJH800",
                            "CPC_PortStatus", "PC_PCIEEP_factory/0", "PC_PCIEEP_factory/1", "PC_IOMMU_factory",
                            "CPC_BIF", "PC_GpuUsage_Factory", "PC_PCC_Factory", "CPC_CLKREQB", "PC_Stutter_Factory"}));
    EXPECT_TRUE(logged("AB window is not valid\n"));
    CPerformanceCounters* g = nullptr;
    EXPECT_FALSE(m_list->GetCounters(m_list->GetCount(), &g));
    EXPECT_FALSE(m_list->GetCounters(-1, &g));
    EXPECT_EQ(g, nullptr);
}

TEST_F(PCListTest, FlagsComeFromTheHostAndSouthBridge)
{
    struct Case {
        std::uint16_t vendor, device;
        std::uint8_t b9c, revision;
        std::uint16_t sbVendor, sbDevice;
        std::uint8_t sbRevision;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0x8086, 0x1234, 0, 0, 0, 0, 0, {}},
        {0x1002, 0x5A31, 0x00, 0x00, 0, 0, 0, {0, 2, 4}},
        {0x1002, 0x5A31, 0x80, 0x00, 0, 0, 0, {0, 2, 5}},
        {0x1002, 0x5950, 0x00, 0x10, 0, 0, 0, {0, 2, 7}},
        {0x1002, 0x9601, 0, 0, 0x1002, 0x4385, 0x40, {0, 2, 17, 21, 22}},
        {0x1002, 0x9600, 0, 0, 0x1002, 0x4385, 0x39, {0, 2, 16, 21}},
        {0x1002, 0x5956, 0, 0, 0x1002, 0x4372, 0x7F, {0, 2, 12, 13}},
        {0x1022, 0x1480, 0, 0, 0x1022, 0x780B, 0, {0, 2, 3, 18, 42}},
        {0x1022, 0x1576, 0, 0, 0, 0, 0, {0, 2, 3, 35}},
        {0x1022, 0x1507, 0, 0, 0, 0, 0, {0, 2, 50}},
    };
    for (const Case& c : cases) {
        resetAll();
        CToolLog::SetTargetPath(m_logDir.path() + "/");
        MachineBuilder b;
        b.pci(0, 0, 0, 0).ids(c.vendor, c.device).classCode(0x060000, c.revision).set8(0x9C, c.b9c);
        if (c.sbVendor)
            b.pci(0, 0, 0x14, 0).ids(c.sbVendor, c.sbDevice).classCode(0x0C0500, c.sbRevision);
        install(b);
        ChipsetFlags f{};
        FillChipsetFlags(f);
        std::vector<int> set;
        for (int n = 0; n < 51; ++n)
            if (n != 1 && f[static_cast<std::size_t>(n)]) // flag 1 decides nothing here
                set.push_back(n);
        EXPECT_EQ(set, c.expected) << std::hex << c.device;
    }
}

} // namespace
} // namespace hvx::test
