// The Vessar and Wyndral root ports: the lane map of every link configuration, placement by the bridge
// table, the 16-bit register windows, link details and the link-control set and restore.
#include "TolmiraSim.h"

#include "pci/PCIEECaps.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace hvx::test {
namespace {

using hvx::platform::sim::Access;

constexpr std::uint32_t kBridgeTable = 0x13B100B8;

// ---- Lane map.

struct LaneMapCase {
    std::uint32_t config;
    std::vector<std::pair<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>>> lanes; // lane -> port, lane
};

class TolmiraLaneMapTest : public TolmiraSimTest, public ::testing::WithParamInterface<LaneMapCase> {};

TEST_P(TolmiraLaneMapTest, MapsEveryPhysicalLaneToItsPortAndLane)
{
    load("vessar.json");
    CVSRRCPort p(nullptr, bridge(0, 1, 1), 0);
    p.LaneMapLookupTable(GetParam().config);
    const auto map = p.GetLaneMap();
    ASSERT_EQ(map.size(), 16u);
    for (const auto& [lane, entry] : map)
        ASSERT_EQ(entry.size(), 2u) << "lane " << lane;
    for (const auto& [lane, expected] : GetParam().lanes) {
        EXPECT_EQ(map.at(lane)[0], expected.first) << "configuration " << GetParam().config << " lane " << lane;
        EXPECT_EQ(map.at(lane)[1], expected.second) << "configuration " << GetParam().config << " lane " << lane;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, TolmiraLaneMapTest,
    ::testing::Values(LaneMapCase{0, {{0, {0, 0}}, {9, {0, 9}}, {15, {0, 15}}}},
                      LaneMapCase{1, {{11, {0, 11}}, {12, {1, 0}}, {15, {1, 3}}}},
                      LaneMapCase{2, {{12, {1, 0}}, {13, {1, 1}}, {14, {2, 0}}}},
                      LaneMapCase{3, {{13, {1, 1}}, {14, {2, 0}}, {15, {3, 0}}}},
                      LaneMapCase{4, {{11, {0, 11}}, {12, {1, 0}}, {13, {2, 0}}, {14, {3, 0}}, {15, {4, 0}}}},
                      LaneMapCase{5, {{7, {0, 7}}, {8, {1, 0}}, {15, {1, 7}}}},
                      LaneMapCase{6, {{8, {1, 0}}, {12, {2, 0}}, {15, {2, 3}}}},
                      LaneMapCase{7, {{11, {1, 3}}, {12, {2, 0}}, {14, {3, 0}}, {15, {3, 1}}}},
                      LaneMapCase{8, {{7, {0, 7}}, {8, {1, 0}}, {11, {1, 3}}, {12, {2, 0}}, {13, {2, 1}},
                                      {14, {3, 0}}, {15, {4, 0}}}},
                      LaneMapCase{9, {{12, {2, 0}}, {13, {3, 0}}, {14, {4, 0}}, {15, {5, 0}}}},
                      LaneMapCase{10, {{8, {1, 0}}, {10, {2, 0}}, {12, {3, 0}}, {15, {4, 1}}}},
                      LaneMapCase{11, {{9, {1, 1}}, {10, {2, 0}}, {13, {3, 1}}, {14, {4, 0}}, {15, {5, 0}}}},
                      LaneMapCase{12, {{11, {2, 1}}, {12, {3, 0}}, {15, {6, 0}}}},
                      LaneMapCase{13, {{10, {2, 0}}, {15, {7, 0}}}}, LaneMapCase{14, {{10, {2, 0}}, {15, {7, 0}}}},
                      LaneMapCase{15, {{3, {0, 3}}, {4, {1, 0}}, {8, {2, 0}}, {15, {3, 3}}}},
                      LaneMapCase{16, {{12, {3, 0}}, {14, {4, 0}}, {15, {4, 1}}}},
                      LaneMapCase{17, {{13, {3, 1}}, {14, {4, 0}}, {15, {5, 0}}}},
                      LaneMapCase{18, {{12, {3, 0}}, {15, {6, 0}}}},
                      LaneMapCase{19, {{8, {2, 0}}, {10, {3, 0}}, {15, {5, 1}}}},
                      LaneMapCase{20, {{13, {4, 1}}, {14, {5, 0}}, {15, {6, 0}}}},
                      LaneMapCase{21, {{12, {4, 0}}, {15, {7, 0}}}}, LaneMapCase{23, {{12, {4, 0}}, {15, {7, 0}}}},
                      LaneMapCase{24, {{3, {0, 3}}, {4, {1, 0}}, {15, {6, 1}}}},
                      LaneMapCase{25, {{13, {5, 1}}, {14, {6, 0}}, {15, {7, 0}}}},
                      LaneMapCase{30, {{14, {6, 0}}, {15, {7, 0}}}},
                      LaneMapCase{31, {{0, {0, 0}}, {1, {0, 1}}, {2, {1, 0}}, {15, {7, 1}}}},
                      LaneMapCase{39, {{14, {7, 0}}, {15, {7, 1}}}},
                      LaneMapCase{40, {{0, {0, 0}}, {15, {0, 15}}}},
                      LaneMapCase{0xFFFFFFFF, {{4, {0, 4}}, {15, {0, 15}}}}),
    [](const auto& info) { return "Config" + std::to_string(info.param.config); });

TEST_F(TolmiraSimTest, ASecondLaneMapReplacesTheFirst)
{
    load("vessar.json");
    CVSRRCPort p(nullptr, bridge(0, 1, 1), 0);
    p.LaneMapLookupTable(31);
    p.LaneMapLookupTable(0);
    for (const auto& [lane, entry] : p.GetLaneMap())
        EXPECT_EQ(entry, (std::vector<std::uint32_t>{0, lane}));
}

// ---- Placement.

struct PlaceCase {
    unsigned index; // bridge-table entry that names 00:01.1
    std::uint8_t core, port;
    std::uint32_t portBase, coreBase, nbioBase, strapBase;
};

class TolmiraPlacementTest : public TolmiraSimTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(TolmiraPlacementTest, TheBridgeTableEntryPlacesThePort)
{
    const PlaceCase c = GetParam();
    load("vessar.json", [&](MachineBuilder& b) {
        for (unsigned i = 0; i < 14; ++i)
            b.smn(0).reg(kBridgeTable + 4 * i).value(i == c.index ? 0x09u : 0xFFFFFF00u | (0x80 + i));
    });
    bool ok = false;
    CVSRRCPort* p = port(0, 1, 1, &ok);
    EXPECT_TRUE(ok);
    std::uint8_t nbio = 9, core = 9, number = 9;
    p->GetPortDetails(nbio, core, number);
    EXPECT_EQ(nbio, 0);
    EXPECT_EQ(core, c.core);
    EXPECT_EQ(number, c.port);
    EXPECT_EQ(p->GetPortBase(), c.portBase);
    EXPECT_EQ(p->GetCoreBase(), c.coreBase);
    EXPECT_EQ(p->GetNbioBase(), c.nbioBase);
    EXPECT_EQ(p->GetRomStrapBase(), c.strapBase);
}

INSTANTIATE_TEST_SUITE_P(
    BridgeIndexes, TolmiraPlacementTest,
    ::testing::Values(PlaceCase{0, 0, 0, 0x11140000, 0x11180000, 0x11100000, 0x090467AC},
                      PlaceCase{4, 0, 4, 0x11144000, 0x11180000, 0x11104000, 0x090467AC},
                      PlaceCase{5, 1, 0, 0x11240000, 0x11280000, 0x11200000, 0x090477AC},
                      PlaceCase{7, 1, 2, 0x11242000, 0x11280000, 0x11202000, 0x090477AC},
                      // Entries 11 to 13 alias ports 0 to 2 of core 1.
                      PlaceCase{13, 1, 2, 0x11242000, 0x11280000, 0x11202000, 0x090477AC}),
    [](const auto& info) { return "Index" + std::to_string(info.param.index); });

TEST_F(TolmiraSimTest, APortOutsideTheBridgeTableFailsWithoutAnError)
{
    load("vessar.json");
    bool ok = true;
    port(4, 0, 0, &ok); // the switch's downstream port
    EXPECT_FALSE(ok);
    EXPECT_EQ(Log().find("Margin capability not found"), std::string::npos);
}

TEST_F(TolmiraSimTest, InitReadsStrapLanesAndWidthsOfTheVessarPorts)
{
    load("vessar.json", [](MachineBuilder& b) { b.smn(0).reg(0x090467AC).value(0x1234); });
    bool ok = false;
    CVSRRCPort* x4 = port(0, 1, 1, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(x4->GetPortLinkConfig(), 15u);
    EXPECT_EQ(x4->GetLaneMap().at(5), (std::vector<std::uint32_t>{1, 1}));
    EXPECT_EQ(x4->GetPortLinkWidth(), 4u);
    EXPECT_EQ(x4->GetMaxLinkWidth(), 4u);
    EXPECT_EQ(x4->GetLaneReverseStatus(), 0u);
    EXPECT_EQ(x4->GetPhyLinkWidth(), 4u);
    EXPECT_EQ(x4->GetPortPhylaneStart(), 0u);
    EXPECT_EQ(x4->GetCorePhylaneStart(), 0u);
    ASSERT_NE(x4->GetMarginCaps(), nullptr);
    EXPECT_EQ(x4->GetMarginCaps()->m_nOffset, 0x440);
    EXPECT_EQ(g_LaneMappingStatusOffset, 0x520u);
    // The strap was selected and the index the pair held before written back.
    const auto indexWrites = Trace().filter(TraceFilter().kind(AccessKind::Smn).at(0x090467AC).writes());
    ASSERT_EQ(indexWrites.size(), 2u);
    EXPECT_EQ(indexWrites[0].value, 0xFFFE009Cu);
    EXPECT_EQ(indexWrites[1].value, 0x1234u);

    CVSRRCPort* x16 = port(0, 3, 1, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(x16->GetCore(), 1);
    EXPECT_EQ(x16->GetPortLinkConfig(), 0u);
    EXPECT_EQ(x16->GetPortLinkWidth(), 16u);

    // A strap that forces reversal, and a port that is not the first of its core.
    m_machine->smn(0).write(0x11240304, 4, 1);
    m_machine->smn(0).write(0x11280500, 4, 0x00010002); // lane 0 names port 2, lane 1 port 1
    m_machine->smn(0).write(0x11280504, 4, 0x00000000);
    x16 = port(0, 3, 1, &ok);
    EXPECT_EQ(x16->GetLaneReverseStatus(), 2u);
    EXPECT_EQ(x16->GetCorePhylaneStart(), 2u);
    EXPECT_EQ(x16->GetPortPhylaneStart(), 2u);
}

TEST_F(TolmiraSimTest, APortWithoutTheMarginingCapabilityFailsWithOneErrorLine)
{
    load("vessar.json");
    bool ok = true;
    CVSRRCPort* p = port(0, 1, 2, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(p->GetMarginCaps(), nullptr);
    const std::string log = Log();
    EXPECT_NE(log.find(" Margin capability not found for Quadrant: 0 Core:  0 Port: 1"), std::string::npos);
}

TEST_F(TolmiraSimTest, AWyndralPortIsFoundByItsConfigurationWindow)
{
    load("wyndral.json");
    bool ok = false;
    CWDLRCPort* p = port<CWDLRCPort>(0, 2, 4, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(p->GetCore(), 0);
    EXPECT_EQ(p->GetRCPort(), 3);
    EXPECT_EQ(p->GetPortBase(), 0x11243000u);
    EXPECT_EQ(p->GetNbioBase(), 0x11203000u);
    EXPECT_EQ(p->GetRomStrapBase(), 0x090467ACu);
    EXPECT_EQ(p->GetPortLinkWidth(), 4u);
    // Its lane-reversal register sits at (port << 8) + 0x140 of its block.
    EXPECT_EQ(Trace().count(TraceFilter().kind(AccessKind::Smn).at(0x11243000u + 0x440).reads()), 1u);
    EXPECT_NE(Log().find("Identified PhyBridgeNum: 3"), std::string::npos);
}

// ---- Register windows.

TEST_F(TolmiraSimTest, SixteenBitWindowAccessesUseTheirHalfOfTheDword)
{
    load("vessar.json");
    CVSRRCPort* p = port(0, 1, 1);
    struct Case {
        std::uint32_t offset, data, expected;
    };
    for (const Case& c : {Case{0x142, 0x1234, 0x1234BBBB}, Case{0x140, 0x1234, 0xAAAA1234}}) {
        smn().write(0x11140000 + (c.offset & ~3u), 4, 0xAAAABBBB);
        p->WritePortRegister(c.offset, c.data, 2);
        EXPECT_EQ(smnValue(0x11140000 + (c.offset & ~3u)), c.expected) << std::hex << c.offset;
    }
    smn().write(0x11180500, 4, 0xAAAABBBB);
    std::uint32_t value = 0;
    p->ReadCoreRegister(0x502, &value, 2);
    EXPECT_EQ(value, 0xAAAAu);
    p->ReadCoreRegister(0x500, &value, 2);
    EXPECT_EQ(value, 0xBBBBu);
    p->ReadCoreRegister(0x500, &value, 4);
    EXPECT_EQ(value, 0xAAAABBBBu);
    p->WriteCoreRegister(0x502, 0x5555, 2);
    EXPECT_EQ(smnValue(0x11180500), 0x5555BBBBu);
}

TEST_F(TolmiraSimTest, IndirectAccessesAlignAsTheirSizeSays)
{
    load("vessar.json");
    CVSRRCPort* p = port(0, 1, 1);
    m_machine->trace().clear();
    p->SMNIND_RD(0x11140000, 0x303, 4);
    p->SMNIND_RD(0x11140000, 0x303, 2);
    p->SMNIND_WR(0x11140000, 0x303, 1, 7);
    p->SMNIND_WR(0x11140000, 0x303, 4, 7);
    // The addresses as the register control puts them into the SMN index register.
    const auto index = Trace().filter(TraceFilter().kind(AccessKind::Config).at(At(0, 0, 0, 0xE0)).writes());
    ASSERT_EQ(index.size(), 4u);
    EXPECT_EQ(index[0].value, 0x11140300u);
    EXPECT_EQ(index[1].value, 0x11140303u);
    EXPECT_EQ(index[2].value, 0x11140303u);
    EXPECT_EQ(index[3].value, 0x11140300u);
}

TEST_F(TolmiraSimTest, PhyAccessNeedsTheDiesRegisterControl)
{
    load("vessar.json");
    CRegControl plain;
    CVSRRCPort p(&plain, bridge(0, 1, 1), 0);
    EXPECT_EQ(p.PHY_RD(0x12000000, 0x10, 4), 0u);
    p.PHY_WR(0x12000000, 0x10, 4, 5);
    const std::string log = Log();
    EXPECT_NE(log.find("ERROR: CVSRRCPort::PHY_RD() p_lDev is NULL. "), std::string::npos);
    EXPECT_NE(log.find("ERROR: CVSRRCPort::PHY_WR() p_lDev is NULL. "), std::string::npos);
    EXPECT_EQ(p.GetPCSBase(), 0xFFFFFFFFu);

    CVSRRCPort* q = port(0, 1, 1);
    smn().write(0x12000010, 4, 0xAAAABBBB);
    q->PHY_WR(0x12000000, 0x12, 2, 0x1234);
    EXPECT_EQ(smnValue(0x12000010), 0x1234BBBBu);
    EXPECT_EQ(q->PHY_RD(0x12000000, 0x12, 2), 0x1234u);
}

// ---- Link details and link control.

TEST_F(TolmiraSimTest, LinkDetailsFillOnlyTheSelectedEntries)
{
    load("vessar.json");
    CVSRRCPort* p = port(0, 3, 1);
    LinkDetails d;
    d.aspm = d.powerState = d.linkSpeed = d.linkState = d.linkWidth = d.maxLinkWidth = 0xEE;
    p->GetLinkDetails(d, DETAIL_LINK_WIDTH);
    EXPECT_EQ(d.linkSpeed, 4);
    EXPECT_EQ(d.linkWidth, 16);
    EXPECT_EQ(d.aspm, 0xEE);
    EXPECT_EQ(d.powerState, 0xEE);
    EXPECT_EQ(d.linkState, 0xEE);
    EXPECT_EQ(d.maxLinkWidth, 0xEE);
    p->GetLinkDetails(d, DETAIL_ALL);
    EXPECT_EQ(d.aspm, 0);
    EXPECT_EQ(d.powerState, 0);
    EXPECT_EQ(d.linkState, 0x10);
    EXPECT_EQ(d.maxLinkWidth, 16);
}

TEST_F(TolmiraSimTest, LinkControlIsSetAndRestoredOnThePortAndEachFunctionZeroChild)
{
    load("vessar.json", [](MachineBuilder& b) {
        b.pci(0, 0, 1, 1).set16(0x68, 0x0043);
        b.pci(0, 1, 0, 0).set16(0x68, 0x0042).set16(0x88, 0x0003);
        b.pci(0, 1, 0, 1).set16(0x68, 0x0041);
        b.pci(0, 2, 0, 0).set16(0x68, 0x0001);
    });
    CVSRRCPort* p = port(0, 1, 1);
    auto* ep = vestrel::CPCIDeviceManager::Instance().GetDevice(0, 1, 0, 0);
    auto* fn1 = vestrel::CPCIDeviceManager::Instance().GetDevice(0, 1, 0, 1);
    auto* other = vestrel::CPCIDeviceManager::Instance().GetDevice(0, 2, 0, 0);
    ASSERT_TRUE(ep && fn1 && other);
    p->AddChildPort(ep);
    p->AddChildPort(fn1);
    p->AddChildPort(other); // a second function-0 child

    m_machine->trace().clear();
    p->SetRecvMarginTestReqFields();
    const auto portWrites = Trace().filter(TraceFilter().kind(AccessKind::Config).at(At(0, 1, 1, 0x68)).writes());
    ASSERT_EQ(portWrites.size(), 2u);
    EXPECT_EQ(portWrites[0].value, 0x0040u);
    EXPECT_EQ(portWrites[1].value, 0x0240u);
    EXPECT_EQ(m_machine->pciFunction(0, 0, 1, 1)->raw16(0x88), 0x0024);
    EXPECT_EQ(m_machine->pciFunction(0, 1, 0, 0)->raw16(0x68), 0x0240);
    EXPECT_EQ(m_machine->pciFunction(0, 1, 0, 0)->raw16(0x88), 0x0023);
    EXPECT_EQ(m_machine->pciFunction(0, 2, 0, 0)->raw16(0x68), 0x0200);
    EXPECT_EQ(WritesToFunction(1, 0, 1), 0u);

    p->RestoreRecvMarginTestReqFields();
    EXPECT_EQ(m_machine->pciFunction(0, 0, 1, 1)->raw16(0x68), 0x0043);
    EXPECT_EQ(m_machine->pciFunction(0, 0, 1, 1)->raw16(0x88), 0x0004);
    // Each child gets its own values back.
    EXPECT_EQ(m_machine->pciFunction(0, 1, 0, 0)->raw16(0x68), 0x0042);
    EXPECT_EQ(m_machine->pciFunction(0, 1, 0, 0)->raw16(0x88), 0x0003);
    EXPECT_EQ(m_machine->pciFunction(0, 2, 0, 0)->raw16(0x68), 0x0001);
    EXPECT_EQ(m_machine->pciFunction(0, 1, 0, 1)->raw16(0x68), 0x0041);
    EXPECT_EQ(WritesToFunction(1, 0, 1), 0u);
}

} // namespace
} // namespace hvx::test
