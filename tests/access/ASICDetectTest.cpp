// Platform identification as tables: every row of the chip-family table, every host-bridge predicate
// and every south-bridge rule.
#include "ChipsetTestFixture.h"

#include "platform/sim/models/ChipsetModels.h"

#include <functional>

using namespace hvx::platform::sim;

namespace hvx::test {
namespace {

TEST(ASICDetect, EveryTableRowIdentifiesItsChipFamily)
{
    struct Case {
        std::uint32_t device, revision, type;
    };
    // One id of each row, with a revision inside its range (0 where any revision matches). Row 60 is
    // met by row 38 first; rows 8 to 16 come before the wider row 67.
    const Case cases[] = {
        {0x7540, 0x00, 192}, // row 1
        {0x746F, 0xF0, 192}, // row 2
        {0x746F, 0x30, 192}, // row 3
        {0x7580, 0x00, 193}, // row 4
        {0x748F, 0xF0, 193}, // row 5
        {0x748F, 0x30, 193}, // row 6
        {0x7460, 0x00, 191}, // row 7
        {0x73DF, 0x80, 191}, // row 8
        {0x73DF, 0x88, 191}, // row 9
        {0x73DF, 0x98, 191}, // row 10
        {0x73DF, 0x9B, 191}, // row 11
        {0x73DF, 0x9F, 191}, // row 12
        {0x73DF, 0xBF, 191}, // row 13
        {0x73C8, 0x00, 191}, // row 14
        {0x73C8, 0x02, 191}, // row 15
        {0x73C8, 0x03, 191}, // row 16
        {0x74A0, 0x00, 194}, // row 17
        {0x14F8, 0x00, 195}, // row 18
        {0x1528, 0x00, 196}, // row 19
        {0x14E8, 0x00, 178}, // row 20
        {0x14ED, 0x00, 177}, // row 21
        {0x14EE, 0x00, 176}, // row 22
        {0x15BF, 0x00, 175}, // row 23
        {0x15C8, 0x00, 175}, // row 24
        {0x1900, 0x00, 175}, // row 25
        {0x1901, 0x00, 175}, // row 26
        {0x14F4, 0x00, 179}, // row 27
        {0x1507, 0x00, 180}, // row 28
        {0x150E, 0x00, 181}, // row 29
        {0x1586, 0x00, 182}, // row 30
        {0x12BC, 0x00, 183}, // row 31
        {0x1114, 0x00, 184}, // row 32
        {0x1122, 0x00, 185}, // row 33
        {0x124C, 0x00, 186}, // row 34
        {0x1902, 0x00, 187}, // row 35
        {0x1122, 0x00, 185}, // row 36
        {0x114C, 0x00, 188}, // row 37
        {0x14B5, 0x00, 173}, // row 38
        {0x1506, 0x00, 170}, // row 39
        {0x1728, 0x00, 174}, // row 40
        {0x14D8, 0x00, 168}, // row 41
        {0x14DB, 0x00, 167}, // row 42
        {0x14DD, 0x00, 166}, // row 43
        {0x164E, 0x00, 165}, // row 44
        {0x13C0, 0x00, 165}, // row 45
        {0x14E4, 0x00, 169}, // row 46
        {0x7440, 0x00, 189}, // row 47
        {0x73BF, 0x18, 189}, // row 48
        {0x73BF, 0xD2, 189}, // row 49
        {0x73BF, 0xD4, 189}, // row 50
        {0x73BF, 0xD8, 189}, // row 51
        {0x7480, 0x00, 190}, // row 52
        {0x73F0, 0x00, 190}, // row 53
        {0x14A4, 0x00, 160}, // row 54
        {0x14AB, 0x00, 161}, // row 55
        {0x14A5, 0x00, 162}, // row 56
        {0x14AA, 0x00, 163}, // row 57
        {0x14AD, 0x00, 164}, // row 58
        {0x7420, 0x00, 152}, // row 59
        {0x14B5, 0x00, 173}, // row 60
        {0x14B8, 0x00, 157}, // row 61
        {0x14BA, 0x00, 156}, // row 62
        {0x164D, 0x00, 155}, // row 63
        {0x167D, 0x00, 159}, // row 64
        {0x7400, 0x00, 154}, // row 65
        {0x73E0, 0x00, 151}, // row 66
        {0x73C0, 0x00, 150}, // row 67
        {0x1630, 0x00, 139}, // row 68
        {0x1633, 0x00, 137}, // row 69
        {0x1637, 0x00, 138}, // row 70
        {0x1636, 0x00, 136}, // row 71
        {0x144C, 0x00, 140}, // row 72
        {0x164C, 0x00, 153}, // row 73
        {0x1638, 0x00, 141}, // row 74
        {0x166E, 0x00, 142}, // row 75
        {0x15E7, 0x00, 143}, // row 76
        {0x1645, 0x00, 147}, // row 77
        {0x1647, 0x00, 145}, // row 78
        {0x163F, 0x00, 144}, // row 79
        {0x1640, 0x00, 146}, // row 80
        {0x1435, 0x00, 144}, // row 81
        {0x73A0, 0x00, 149}, // row 82
        {0x731F, 0x10, 149}, // row 83
        {0x731F, 0x50, 149}, // row 84
        {0x731F, 0xD0, 149}, // row 85
        {0x731F, 0xD3, 149}, // row 86
        {0x731F, 0xDF, 149}, // row 87
        {0x1480, 0x00, 131}, // row 88
        {0x1483, 0x00, 130}, // row 89
    };
    ASSERT_EQ(std::size(cases), kCDVASICDetectTableSize);
    for (const auto& c : cases) {
        EXPECT_EQ(CDVASICDetect(0x1002, c.device, c.revision).GetType(), c.type) << std::hex << c.device;
        EXPECT_EQ(CDVASICDetect(0x1022, c.device, c.revision).GetType(), c.type) << std::hex << c.device;
    }
    struct Edge {
        std::uint32_t vendor, device, revision, type;
    };
    for (auto e : {Edge{0x1002, 0x73DF, 0x81, 150}, Edge{0x1002, 0x73DF, 0xFFFF, 191}, Edge{0x10DE, 0x73DF, 0, 0},
                   Edge{0x1002, 0x746F, 0x40, 191}, Edge{0x1002, 0x0001, 0xFFFF, 0}})
        EXPECT_EQ(CDVASICDetect(e.vendor, e.device, e.revision).GetType(), e.type) << std::hex << e.device;
    CDVASICDetectRecord record{0x1002, 0x746F, 99};
    CDVASICDetect_DetectType(&record);
    EXPECT_EQ(record.asicType, 192u); // the revision is not looked at
    record = CDVASICDetectRecord{0x8086, 0x746F, 99};
    CDVASICDetect_DetectType(&record);
    EXPECT_EQ(record.asicType, 0u);
}

class PlatformIdentification : public ChipsetTest {};

TEST_F(PlatformIdentification, HostBridgePredicatesFollowTheHostIds)
{
    using Predicate = bool (*)();
    struct Case {
        const char* name;
        Predicate predicate;
        std::uint16_t vendor, device;
        bool expected;
        std::function<void(MachineBuilder&, PciFunction&)> extra;
    };
    auto none = [](MachineBuilder&, PciFunction&) {};
    auto altBit = [](MachineBuilder&, PciFunction& f) { f.set8(0x9C, 0x80); };
    auto gpu = [](std::uint16_t id) {
        return [id](MachineBuilder& b, PciFunction&) { b.pci(0, 0, 1, 0).ids(0x1002, id); };
    };
    const Case cases[] = {
        {"table host bridge", IsASICTableHostBridge, 0x1022, 0x1596, true, none},
        {"table chipset", IsASICTableChipset, 0x1022, 0x1596, true, none},
        {"table chipset row", IsASICTableChipset, 0x1002, 0x5A41, true, none},
        {"table non-host row", IsASICTableHostBridge, 0x1002, 0x5A41, false, none},
        {"table other vendor", IsASICTableChipset, 0x8086, 0x1596, false, none},
        {"14A4", IsHostBridge14A4, 0x1022, 0x14A4, true, none},
        {"Corvel", IsCorvelHost, 0x1022, 0x14D8, true, none},
        {"Vessar", IsVessarHost, 0x1022, 0x14B5, true, none},
        {"Vessar first vendor", IsVessarHost, 0x1002, 0x14B5, false, none},
        {"Xerrin", IsXerrinHost, 0x1022, 0x14E8, true, none},
        {"Zorvat", IsZorvatHost, 0x1022, 0x1122, true, none},
        {"Zorvat 1507", IsZorvatHost, 0x1022, 0x1507, true, none},
        {"Tolmira", IsTolmiraHost, 0x1022, 0x1645, true, none},
        {"Pallix", IsPallixHost, 0x1022, 0x1630, true, none},
        {"1480", IsHostBridge1480, 0x1022, 0x1480, true, none},
        {"15F8", IsHostBridge15F8, 0x1022, 0x15F8, true, none},
        {"15D0", IsHostBridge15D0, 0x1022, 0x15D0, true, none},
        {"1450", IsHostBridge1450, 0x1022, 0x1450, true, none},
        {"Lurvane", IsLurvaneHost, 0x1022, 0x1576, true, gpu(0x9874)},
        {"1576 GPU 98E4", IsHostBridge1576Gpu98E0, 0x1022, 0x1576, true, gpu(0x98E4)},
        {"1576 GPU 9874", IsHostBridge1576Gpu98E0, 0x1022, 0x1576, false, gpu(0x9874)},
        {"1A00", IsHostBridge1A00, 0x1022, 0x1A00, true, none},
        {"Jeltra", IsJeltraHost, 0x1022, 0x1566, true, none},
        {"Wistmar", IsWistmarHost, 0x1022, 0x1436, true, none},
        {"Haskor", IsHaskorHost, 0x1022, 0x1536, true, none},
        {"Grelmont", IsGrelmontHost, 0x1022, 0x1422, true, none},
        {"1520", IsHostBridge1520, 0x1022, 0x1520, true, none},
        {"Orvanta", IsOrvantaHost, 0x1022, 0x1410, true, none},
        {"Yorvane", IsYorvaneHost, 0x1022, 0x1510, true, none},
        {"Ferrith", IsFerrithHost, 0x1022, 0x1705, true, none},
        {"7930", IsHostBridge7930, 0x1002, 0x7931, true, none},
        {"7930 second vendor", IsHostBridge7930, 0x1022, 0x7931, false, none},
        {"7900", IsHostBridge7900, 0x1002, 0x7900, true, none},
        {"KW690", IsKW690Host, 0x1002, 0x7911, true, none},
        {"5A10", IsHostBridge5A10, 0x1002, 0x5A11, true, none},
        {"5A12", IsHostBridge5A12, 0x1002, 0x5A12, true, none},
        {"5A13", IsHostBridge5A13, 0x1002, 0x5A15, true, none},
        {"5956", IsHostBridge5956, 0x1002, 0x5956, true, none},
        {"5957", IsHostBridge5957, 0x1002, 0x5957, true, none},
        {"5958", IsHostBridge5958, 0x1002, 0x5958, true, none},
        {"KW780 9600", IsKW780Host, 0x1022, 0x9600, true, none},
        {"KW880 9600", IsKW880Host, 0x1022, 0x9600, false, none},
        {"KW880 9601", IsKW880Host, 0x1022, 0x9601, true, none},
        {"KW780 9601", IsKW780Host, 0x1002, 0x9601, true, none},
        {"5950", IsHostBridge5950, 0x1002, 0x5951, true, none},
        {"5950 alt bit", IsHostBridge5950, 0x1002, 0x5951, false, altBit},
        {"5950Alt", IsHostBridge5950Alt, 0x1002, 0x5950, true, altBit},
        {"5952", IsHostBridge5952, 0x1002, 0x5953, true, none},
        {"5A30", IsHostBridge5A30, 0x1002, 0x5A32, true, none},
        {"5A30Alt", IsHostBridge5A30Alt, 0x1002, 0x5A33, true, altBit},
        {"known SoC", IsKnownSocHostBridge, 0x1022, 0x1645, true, none},
        {"not a known SoC", IsKnownSocHostBridge, 0x1022, 0x14B5, false, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MachineBuilder b;
        PciFunction& hostBridge = b.pci(0, 0, 0, 0).ids(c.vendor, c.device);
        c.extra(b, hostBridge);
        install(b);
        EXPECT_EQ(c.predicate(), c.expected);
        hvx::platform::Platform::install(nullptr);
        CHWService::ResetForTests();
    }
}

TEST_F(PlatformIdentification, ProcessorSignatureThroughTheSmnPair)
{
    struct Case {
        std::uint32_t hostId, signature;
        bool expected;
    };
    for (auto c : {Case{0x14B51022, 0x00A20F10, false}, Case{0x14B51022, 0x008A0F10, true},
                   Case{0x14B51002, 0x008A0F00, true}, Case{0x14801022, 0x008A0F00, false}}) {
        MachineBuilder b;
        PciFunction& nb = b.pci(0, 0, 0, 0).ids(c.hostId & 0xFFFF, c.hostId >> 16).writable(0x40, 0xC0);
        auto m = install(b);
        HostBridgeSmn smn(*m, nb);
        m->smn(0).reg(0x5A86C).value(c.signature);
        m->trace().enable();
        EXPECT_EQ(IsHostBridge14B5Family17hModelAx(), c.expected) << std::hex << c.signature;
        if ((c.hostId >> 16) != 0x14B5) {
            EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Smn)), 0u);
        }
        hvx::platform::Platform::install(nullptr);
        CHWService::ResetForTests();
    }
}

TEST_F(PlatformIdentification, SouthBridgeRulesAndOneScan)
{
    struct Case {
        std::uint32_t id;
        std::uint8_t revision;
        bool* flag;
    };
    const Case cases[] = {{0x43721002, 0x00, &gbJH400Chipset}, {0x43721002, 0x80, &gbJH450Chipset},
                          {0x43851002, 0x38, &gbJH600Chipset}, {0x43851002, 0x39, &gbJH700Chipset},
                          {0x43851002, 0x40, &gbJH800Chipset}, {0x780B1022, 0x00, &gbJH900Chipset},
                          {0x12341022, 0x00, nullptr}};
    for (const auto& c : cases) {
        MachineBuilder b;
        b.pci(0, 0, 0, 0).ids(0x1022, 0x1480);
        b.pci(0, 0, 0x14, 0).ids(c.id & 0xFFFF, c.id >> 16).classCode(0x0C0500, c.revision);
        auto m = install(b);
        hvx::access::ResetSouthBridgeDetectionForTests();
        const bool answers[6] = {IsJH400Chipset(), IsJH450Chipset(), IsJH600Chipset(),
                                 IsJH700Chipset(), IsJH800Chipset(), IsJH900Chipset()};
        bool* flags[6] = {&gbJH400Chipset, &gbJH450Chipset, &gbJH600Chipset,
                          &gbJH700Chipset, &gbJH800Chipset, &gbJH900Chipset};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(answers[i], flags[i] == c.flag) << std::hex << c.id << " " << i;
        m->trace().enable();
        IsJH700Chipset();
        EXPECT_EQ(m->trace().count(TraceFilter().kind(AccessKind::Config)), 0u); // scanned once
        hvx::platform::Platform::install(nullptr);
        CHWService::ResetForTests();
    }
}

} // namespace
} // namespace hvx::test
