// The Vessar and Wyndral PCIe controls on the simulated SoCs: status table, power-state check, USB port
// selection, endpoint lookup, lane selections and parameters, equalisation read-outs, dumps and poll, the
// eye start, the plotter and the E16 eye collection on a PHY lane model.
#include "TolmiraSim.h"

#include "chips/CsvRows.h"

#include "chips/tolmira/TolmiraDieDevice.h"
#include "chips/tolmira/VSRLaneTables.h"
#include "chips/tolmira/VSRPCIEControl.h"
#include "chips/tolmira/VSRPCIMarginControl.h"
#include "platform/sim/models/PhyLaneModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hvx::test {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class TolmiraPCIEControlTest : public TolmiraSimTest {
protected:
    void SetUp() override
    {
        TolmiraSimTest::SetUp();
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(m_work.path());
    }
    void TearDown() override
    {
        m_die.reset();
        std::filesystem::current_path(m_oldCwd);
        TolmiraSimTest::TearDown();
    }
    // The die of the loaded machine (host bridge 00:00.0) and its PCIe control.
    template <class Control = CVSRPCIEControl> Control* control(std::uint32_t kind)
    {
        std::vector<vestrel::CPCIDevice*> list{vestrel::CPCIDeviceManager::Instance().GetDevice(0, 0, 0, 0)};
        m_die = std::make_unique<CTolmiraDieDevice>(0, kind, list);
        return dynamic_cast<Control*>(m_die->GetPCIEControl());
    }
    // A 16-bit E16 register (r at base | 2r) or C20 byte register (b at base | b).
    void setHalf(std::uint32_t byteAddress, std::uint32_t value)
    {
        const std::uint32_t word = byteAddress & ~3u;
        std::uint32_t w = smnValue(word);
        w = (byteAddress & 2) ? (w & 0xFFFF) | (value << 16) : (w & 0xFFFF0000) | (value & 0xFFFF);
        smn().write32(word, w);
    }
    void setE16(std::uint32_t base, std::uint32_t r, std::uint32_t value) { setHalf(base | (r * 2), value); }
    std::size_t count(const std::string& text)
    {
        const std::string log = Log();
        std::size_t n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
    static std::uint32_t select(CPCIEControl* c, std::vector<std::int32_t> lanes)
    {
        lanes.insert(lanes.begin(), static_cast<std::int32_t>(lanes.size()));
        return c->PCIESetParameter(3, lanes.data(), nullptr);
    }

    TempDir m_work;
    std::filesystem::path m_oldCwd;
    std::unique_ptr<CTolmiraDieDevice> m_die;
};

TEST_F(TolmiraPCIEControlTest, TheDieMakesTheControlOfItsChipKindOnly)
{
    load("vessar.json");
    EXPECT_NE(control<CVSRPCIEControl>(17), nullptr);
    EXPECT_EQ(dynamic_cast<CWDLPCIEControl*>(m_die->GetPCIEControl()), nullptr);
    EXPECT_NE(control<CWDLPCIEControl>(23), nullptr);
    EXPECT_EQ(m_die->GetPCIEControl(), m_die->GetPCIEControl());
    EXPECT_EQ(control<CPCIEControl>(5), nullptr);
}

TEST_F(TolmiraPCIEControlTest, StatusTableOfBothSoCs)
{
    load("vessar.json");
    struct Case {
        std::uint32_t kind, id, lane, result;
        std::vector<std::uint32_t> words;
    };
    const std::vector<Case> cases = {
        {17, 19, 0, 1, {84}},      {17, 20, 0, 1, {256}},    {17, 21, 0, 1, {1}},         {17, 30, 0, 1, {36}},
        {17, 31, 0, 1, {0, 19}},   {17, 33, 0, 1, {20, 21}}, {17, 34, 0, 1, {24, 34}},    {17, 40, 0, 1, {0xE16}},
        {17, 40, 24, 1, {0xC10}},  {17, 40, 31, 1, {0xC20}}, {17, 40, 36, 0, {0xEEEE}},   {17, 99, 0, 0, {0xEEEE}},
        {23, 30, 0, 1, {14}},      {23, 31, 0, 1, {0, 5}},   {23, 34, 0, 1, {6, 12}},     {23, 33, 0, 0, {0xEEEE}},
        {23, 51, 0, 0, {0xEEEE}},  {23, 40, 5, 1, {0xE16}},  {23, 40, 6, 1, {0xC10}},     {23, 40, 14, 0, {0xEEEE}},
    };
    for (const Case& c : cases) {
        CPCIEControl* pcie = control<CPCIEControl>(c.kind);
        ASSERT_NE(pcie, nullptr);
        std::uint32_t out[2] = {0xEEEE, 0xEEEE};
        EXPECT_EQ(pcie->PCIEGetStatus(c.id, out, c.lane), c.result) << c.kind << " id " << c.id << " lane " << c.lane;
        for (std::size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(out[i], c.words[i]) << c.kind << " id " << c.id << " lane " << c.lane << " word " << i;
    }
    CPCIEControl* v = control<CPCIEControl>(17);
    EXPECT_EQ(v->PCIEGetStatus(19, nullptr, 0), 1u);
    EXPECT_EQ(v->PCIEGetStatus(30, nullptr, 0), 0u);

    for (auto [kind, lines, last] : {std::tuple{17u, 36, " Virtual Lane : 35 : LAST"},
                                     std::tuple{23u, 14, " Virtual Lane : 13 : LAST"}}) {
        CPCIEControl* c = control<CPCIEControl>(kind);
        CaptureStdout();
        EXPECT_EQ(c->PCIEGetStatus(46, nullptr, 0), 1u);
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), lines);
        EXPECT_NE(out.find(std::string(last) + "\n"), std::string::npos);
    }
}

TEST_F(TolmiraPCIEControlTest, PowerStateCheckByStatusRegister)
{
    load("vessar.json");
    CVSRPCIEControl* c = control(17);
    ASSERT_NE(c, nullptr);
    struct Case {
        std::uint32_t value;
        bool valid;
    };
    for (const Case& k : {Case{0x8004, true}, Case{0xFF9E, true}, Case{0x8005, false}, Case{0x8024, false},
                          Case{0x0004, false}, Case{0x8000, false}}) {
        // Row 20 (SATA, E16, lane 0) and row 31 (C20, lane 0).
        setE16(0x11C00000, 0x1019, k.value);
        setHalf(0x19900000 | 0x4234, k.value);
        for (std::uint32_t lane : {20u, 31u}) {
            CaptureStdout();
            EXPECT_EQ(c->PCIEGetStatus(24, nullptr, lane) != 0, k.valid) << std::hex << k.value << " lane " << lane;
            EXPECT_EQ(GetCapturedStdout(),
                      k.valid ? "" : " Not in valid power state. Lane : " + std::to_string(lane) + "\n");
        }
    }
    // Id 29 is the same check; lanes outside the table are refused.
    EXPECT_EQ(c->PCIEGetStatus(29, nullptr, 20), 0u);
    EXPECT_EQ(c->PCIEGetStatus(24, nullptr, 36), 0u);

    // The Wyndral reads every lane that is not C10 as E16 and stays silent on an invalid one.
    CPCIEControl* w = control<CPCIEControl>(23);
    setE16(0x11B00000, 0x300 + 0x1019, 0x8005);
    CaptureStdout();
    EXPECT_EQ(w->PCIEGetStatus(24, nullptr, 3), 0u);
    EXPECT_EQ(GetCapturedStdout(), "");
    setE16(0x11B00000, 0x300 + 0x1019, 0x8004);
    EXPECT_EQ(w->PCIEGetStatus(24, nullptr, 3), 1u);
}

TEST_F(TolmiraPCIEControlTest, UsbControllerZeroLanesSelectTheirPortFirst)
{
    load("vessar.json");
    constexpr std::uint32_t kPort = CVSRPCIEControl::PORT_CONTROL_CNTR0_DATA;
    struct Case {
        std::uint32_t kind, lane;
        std::uint32_t expected; // the register afterwards
    };
    for (const Case& k : {Case{17, 26, 0xFFFF1FFF}, Case{17, 25, 0xFFFF0FFF}, Case{17, 29, 0xFFFF1FFF},
                          Case{17, 24, 0xFFFFFFFF}, Case{17, 27, 0xFFFFFFFF}, Case{17, 30, 0xFFFFFFFF},
                          Case{23, 8, 0xFFFF1FFF}, Case{23, 10, 0xFFFF0FFF}, Case{23, 9, 0xFFFFFFFF}}) {
        CPCIEControl* c = control<CPCIEControl>(k.kind);
        smn().write32(kPort, 0xFFFFFFFF);
        c->PCIEGetStatus(24, nullptr, k.lane);
        EXPECT_EQ(smnValue(kPort), k.expected) << k.kind << " lane " << k.lane;
    }
    // The C10 control judges the lane by its status register (doubled register number on the USB PHYs).
    CVSRPCIEControl* c = control(17);
    const std::uint32_t reg = (0x100 + 0x1015) * 2; // lane 1
    for (auto [value, valid] : {std::pair{0x4004u, true}, std::pair{0x4005u, false}, std::pair{0x0004u, false}}) {
        setHalf(0x16D20000 | (reg * 2), value);
        CaptureStdout();
        EXPECT_EQ(c->PCIEGetStatus(24, nullptr, 25) != 0, valid) << std::hex << value;
        EXPECT_EQ(GetCapturedStdout(), valid ? "" : " Not in valid power state. Lane : 25\n");
    }
}

TEST_F(TolmiraPCIEControlTest, ValidPcieLanesLookUpTheirEndpoint)
{
    load("vessar.json");
    CVSRPCIEControl* c = control(17);
    ASSERT_NE(c, nullptr);
    auto* margin = dynamic_cast<CVSRPCIMarginControl*>(m_die->GetPCIEMarginControl());
    ASSERT_NE(margin, nullptr);
    for (auto [lane, link, index] : {std::tuple{0u, 0u, 0u}, std::tuple{19u, 1u, 7u}, std::tuple{12u, 1u, 0u}}) {
        const VirtLinkDef& row = c->Row(lane);
        setE16(row.phy_base_addr, row.lane * 0x100 + 0x1019, 0x8004);
        ASSERT_EQ(c->PCIEGetStatus(24, nullptr, lane), 1u);
        std::uint32_t portBdf = 0, portIds = 0, epBdf = 0, epIds = 0;
        std::string text;
        const bool found = margin->GetPciePortBDF(link, index, &portBdf, &portIds, &epBdf, &epIds, text);
        const EndpointRecord& e = c->GetEndpoint(lane);
        EXPECT_EQ(e.epVendorId, found ? static_cast<std::int32_t>(epIds >> 16) : 0) << lane;
        EXPECT_EQ(e.epDeviceId, found ? static_cast<std::int32_t>(epIds & 0xFFFF) : 0) << lane;
        EXPECT_EQ(e.portDevice, found ? static_cast<std::int32_t>((portBdf >> 8) & 0xF) : 0) << lane;
        EXPECT_EQ(e.epBus, found ? static_cast<std::int32_t>((epBdf >> 16) & 0xF) : 0) << lane;
        EXPECT_EQ(std::string(e.vendorClass), found ? text.substr(0, 255) : "") << lane;
    }
    EXPECT_GE(count("GetPCIePortBDF, lane_num:0,"), 1u);
    // A valid SATA lane has no endpoint lookup.
    setE16(0x11C00000, 0x1019, 0x8004);
    const std::size_t before = count("GetPCIePortBDF, lane_num:");
    EXPECT_EQ(c->PCIEGetStatus(24, nullptr, 20), 1u);
    EXPECT_EQ(count("GetPCIePortBDF, lane_num:"), before);
}

TEST_F(TolmiraPCIEControlTest, LaneSelectionsAreCheckedAndHandedOn)
{
    load("vessar.json");
    CVSRPCIEControl* c = control(17);
    ASSERT_NE(c, nullptr);
    CVSRC10PHYControl* c10 = c->GetC10PhyControl();
    EXPECT_EQ(select(c, {24}), 1u);
    EXPECT_EQ(c10->GetSelection(), (std::vector<std::uint32_t>{24}));
    // E16 with C10: refused with the Error line, not handed on.
    EXPECT_EQ(select(c, {0, 24}), 0u);
    EXPECT_EQ(count("PCIESetParameter  E16 and C10 lane are not supported in one single command"), 1u);
    EXPECT_EQ(c10->GetSelection(), (std::vector<std::uint32_t>{24}));
    EXPECT_EQ(select(c, {24}), 1u);
    EXPECT_EQ(select(c, {0, 31}), 1u); // E16 with C20 is fine
    EXPECT_TRUE(c->IsE16LaneSelected());
    EXPECT_FALSE(c->IsC10LaneSelected());
    // 37 lanes, or a lane outside the table: refused, the selection before stays.
    std::vector<std::int32_t> many(37, 1);
    EXPECT_EQ(select(c, many), 0u);
    EXPECT_EQ(select(c, {0, 36}), 0u);
    EXPECT_EQ(count("lane 36 is not in the lane table of 36 rows"), 1u);
    EXPECT_EQ(c->GetSelectionSize(), 2);
    EXPECT_EQ(c->GetSelectedLane(1), 31u);
    EXPECT_EQ(c->PCIESetParameter(3, nullptr, nullptr), 0u);

    // The Wyndral says which ranges go together; 33 lanes are too many.
    CWDLPCIEControl* w = control<CWDLPCIEControl>(23);
    CaptureStdout();
    EXPECT_EQ(select(w, {2, 8}), 0u);
    EXPECT_EQ(GetCapturedStdout(),
              "E16 and C10 PHY lane eyediagram are not supported in one single command. Valid range are 0-5 and "
              "6-12.\n");
    EXPECT_EQ(select(w, std::vector<std::int32_t>(33, 0)), 0u);
    EXPECT_EQ(select(w, std::vector<std::int32_t>(32, 0)), 1u);
}

TEST_F(TolmiraPCIEControlTest, ControlParametersAndFileNames)
{
    load("vessar.json");
    CVSRPCIEControl* c = control(17);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->PCIESetControl(15, 0, 0), 0u);
    EXPECT_EQ(c->GetLoopCount(), 1);
    EXPECT_EQ(c->PCIESetControl(15, 3, 0), 1u);
    EXPECT_EQ(c->GetLoopCount(), 3);
    EXPECT_EQ(c->PCIESetControl(14, 3, 0), 0u);

    EXPECT_EQ(c->PCIESetParameter(0, nullptr, nullptr), 1u);
    EXPECT_EQ(c->PCIESetParameter(1, nullptr, "A"), 1u);
    EXPECT_EQ(c->PCIESetParameter(2, nullptr, "z"), 1u);
    EXPECT_EQ(c->PCIESetParameter(1, nullptr, nullptr), 0u);
    EXPECT_EQ(c->PCIESetParameter(9, nullptr, nullptr), 0u);
    EXPECT_EQ(c->GetFilePrefix(), "A_");
    EXPECT_EQ(c->GetFileSuffix(), "_z");
    EXPECT_TRUE(c->GetDumpFiles());
    EXPECT_EQ(c->GetC10PhyControl()->GetFilePrefix(), "A_");
    EXPECT_EQ(c->GetC10PhyControl()->GetFileSuffix(), "_z");
    EXPECT_TRUE(c->GetC10PhyControl()->GetDumpFiles());
    // Affixes above 63 characters are refused, so the names always fit their 256-byte answers.
    EXPECT_EQ(c->PCIESetParameter(1, nullptr, std::string(64, 'p').c_str()), 0u);
    EXPECT_EQ(c->GetFilePrefix(), "A_");
    EXPECT_EQ(c->GetC10PhyControl()->GetFilePrefix(), "A_");
    ASSERT_EQ(c->PCIESetParameter(1, nullptr, std::string(63, 'p').c_str()), 1u);
    char text[256];
    EXPECT_EQ(c->PCIEGetStatus(18, reinterpret_cast<std::uint32_t*>(text), 22), 1u);
    EXPECT_EQ(std::string(text), std::string(63, 'p') + "_XGBE_PCS3_PA2_PHY0_LN0_z");
    EXPECT_EQ(c->PCIEGetStatus(25, reinterpret_cast<std::uint32_t*>(text), 31), 1u);
    EXPECT_EQ(std::string(text), "USB4_PHY0_PORT3_LN0");
    EXPECT_EQ(c->PCIEGetStatus(26, reinterpret_cast<std::uint32_t*>(text), 0), 1u);
    EXPECT_EQ(std::string(text), std::string(63, 'p') + "_phyeyereport_z.txt");
    EXPECT_EQ(c->PCIEGetStatus(18, reinterpret_cast<std::uint32_t*>(text), 36), 0u);
    // Noise floor and filter go to the parser and are not handed on.
    const std::int32_t floor = 5;
    EXPECT_EQ(c->PCIESetParameter(4, &floor, nullptr), 1u);
    EXPECT_EQ(c->PCIESetParameter(5, nullptr, nullptr), 1u);
}

TEST_F(TolmiraPCIEControlTest, ReceiverEqualisationFieldsTextAndSideFile)
{
    load("vessar.json");
    CVSRPCIEControl* c = control(17);
    ASSERT_NE(c, nullptr);
    const std::uint32_t base = 0x11A00000;
    setE16(base, 0x1019, 0x8004);
    setE16(base, 0x105F, 5u << 5);          // att 5
    setE16(base, 0x1060, 9u << 5);          // vga 9
    setE16(base, 0x1061, (2u << 10) | (17u << 5)); // pole 2, boost 17
    setE16(base, 0x1062, 0x80u << 5);       // tap1 -128
    setE16(base, 0x1063, 0);                // tap2 -64
    setE16(base, 0x1064, 70u << 5);         // tap3 6
    setE16(base, 0x1065, 127u << 5);        // tap4 63
    setE16(base, 0x1066, 64u << 5);         // tap5 0
    setE16(base, 0x301B, 0xFF33);           // fom 0x33
    std::int32_t record[20] = {};
    EXPECT_EQ(c->E16rxeq_read(base, 0, "lane0", record), 20);
    EXPECT_EQ(std::vector<std::int32_t>(record, record + 10),
              (std::vector<std::int32_t>{5, 9, 17, 2, -128, -64, 6, 63, 0, 0x33}));
    EXPECT_EQ(record[19], 0xE16);
    EXPECT_FALSE(std::filesystem::exists("lane0.RXEQ")); // side files only when dumps are on
    setE16(base, 0x1062, 0x7Fu << 5);
    EXPECT_EQ(c->E16rxeq_read(base, 0, nullptr, nullptr), 20);
    c->PCIESetParameter(0, nullptr, nullptr);
    EXPECT_EQ(c->E16rxeq_read(base, 0, "lane0", record), 20);
    EXPECT_EQ(record[4], 127);
    EXPECT_EQ(readFile(m_work.file("lane0.RXEQ")), "5\n9\n17\n2\n127\n-64\n6\n63\n0\n51\n");
    // A side file that cannot be opened: one Error line, the record still filled.
    EXPECT_EQ(c->E16rxeq_read(base, 0, "no/such/dir/lane0", record), 20);
    EXPECT_EQ(count("rxeq_read - cannot open no/such/dir/lane0.RXEQ: No such file or directory"), 1u);

    char text[256];
    ASSERT_EQ(c->PCIEGetStatus(16, reinterpret_cast<std::uint32_t*>(text), 0), 1u);
    const std::string s(text);
    EXPECT_EQ(s.substr(0, s.find("\n\nEP DEVICE : ")),
              "att 5\nvga 9\nboost 17\npole 2\ntap1 127\ntap2 -64\ntap3 6\ntap4 63\ntap5 0\nfom 51");
    EXPECT_NE(s.find("\n\nEP DEVICE : "), std::string::npos);
    // Not in a valid power state: false, text untouched.
    setE16(base, 0x1019, 0x8005);
    std::strcpy(text, "keep");
    EXPECT_EQ(c->PCIEGetStatus(16, reinterpret_cast<std::uint32_t*>(text), 0), 0u);
    EXPECT_STREQ(text, "keep");

    // The Wyndral text ends with the fom line.
    CPCIEControl* w = control<CPCIEControl>(23);
    setE16(0x11B00000, 0x1019, 0x8004);
    ASSERT_EQ(w->PCIEGetStatus(16, reinterpret_cast<std::uint32_t*>(text), 0), 1u);
    EXPECT_EQ(std::string(text), "att 0\nvga 0\nboost 0\npole 0\ntap1 0\ntap2 -64\ntap3 -64\ntap4 -64\ntap5 -64\nfom 0\n");
}

TEST(TolmiraDecibels, DeEmphasisAndPreShoot)
{
    struct Case {
        float c, a, b, de, pre;
    };
    for (const Case& k : {Case{40, 0, 10, -4.43697f, 0}, Case{0, 0, 0, 0, 0}, Case{10, 0, 10, 0, 0},
                          Case{40, 5, 0, 0, 20.0f * std::log10(45.0f / 35.0f)}}) {
        float de = 1, pre = 1;
        CVSRPCIEControl::Decibels(k.c, k.a, k.b, de, pre);
        EXPECT_NEAR(de, k.de, 1e-4) << k.c << " " << k.a << " " << k.b;
        EXPECT_NEAR(pre, k.pre, 1e-4) << k.c << " " << k.a << " " << k.b;
    }
}

TEST(TolmiraTransposition, RowsBecomeColumns)
{
    std::vector<std::vector<double>> rows = {{1, 2, 3}, {4, 5, 6}};
    CVSRPCIEControl::TransposeEyeData(rows);
    EXPECT_EQ(rows, (std::vector<std::vector<double>>{{1, 4}, {2, 5}, {3, 6}}));
    std::vector<std::vector<double>> none;
    CVSRPCIEControl::TransposeEyeData(none);
    EXPECT_TRUE(none.empty());
    std::vector<std::vector<double>> ragged = {{1, 2, 3}, {4}};
    CVSRPCIEControl::TransposeEyeData(ragged);
    EXPECT_EQ(ragged, (std::vector<std::vector<double>>{{1, 4}, {2}, {3}}));
}

// Local time in UTC for the time texts, restored afterwards.
class UtcZone {
public:
    UtcZone()
    {
        if (const char* tz = std::getenv("TZ")) {
            m_old = tz;
            m_had = true;
        }
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    ~UtcZone()
    {
        if (m_had)
            ::setenv("TZ", m_old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string m_old;
    bool m_had = false;
};

TEST_F(TolmiraPCIEControlTest, TimeTextsDumpsAndTheirFiles)
{
    load("vessar.json");
    CVSRPCIEControl* c = control(17);
    ASSERT_NE(c, nullptr);
    UtcZone utc;
    constexpr std::uint64_t kEpoch = hvx::platform::sim::VirtualClock::kEpochSeconds;
    m_machine->virtualClock().set((1796547903ull - kEpoch) * 1000000000ull); // Sun 6 Dec 2026 09:05:03
    EXPECT_EQ(c->getFileNamewithTime("tx_eq_dump_", ".csv"), "tx_eq_dump_Sun_Dec__6_09_05_03_2026.csv");
    m_machine->virtualClock().set((1772701622ull - kEpoch) * 1000000000ull); // 2026-03-05 09:07:02
    EXPECT_EQ(c->GetTimeStamp(), "2026_3_5-9_7_2");

    // Lane 0 (E16): cursor 40, side B = 10; lane 31 (C20): cursor 40 in bits 8..14, A = 2, B = 10.
    setE16(0x11A00000, 0x1019, 0x8004);
    setE16(0x11A00000, 0x1016, 40u << 8);
    setE16(0x11A00000, 0x1017, 40u << 6);
    setHalf(0x19900000 | 0x4234, 0x8004);
    setHalf(0x19900000 | 0x4028, 40u << 8);
    setHalf(0x19900000 | 0x402C, (40u << 7) | 8u);
    CaptureStdout();
    EXPECT_EQ(c->PCIEGetStatus(51, nullptr, 0), 1u);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find(" Not in valid power state. Lane : 1\n"), std::string::npos);
    EXPECT_NE(out.find("RxEq and TxEq dumped successfully !\n"), std::string::npos);
    const std::string tx = readFile(m_work.file("tx_eq_dump_Thu_Mar__5_09_07_02_2026.csv"));
    EXPECT_EQ(tx.substr(0, tx.find('\n')),
              "Virtual lane number,Protocol & chiplet,Lane Number,Phy Name,De-Emphasis(db),Pre-Shoot(db),");
    EXPECT_NE(tx.find("\n0,PCIE_PCS0_PA0_PHY0_LN0,0,E16,-4.43697,0\n"), std::string::npos);
    float de = 0, pre = 0;
    CVSRPCIEControl::Decibels(40, 2, 10, de, pre);
    std::ostringstream c20;
    c20 << "\n31,USB4_PHY0_PORT3_LN0,0,C20," << de << "," << pre << "\n";
    EXPECT_NE(tx.find(c20.str()), std::string::npos);
    EXPECT_EQ(std::count(tx.begin(), tx.end(), '\n'), 3); // header and the two valid lanes
    const std::string rx = readFile(m_work.file("rx_eq_dump_Thu_Mar__5_09_07_02_2026.csv"));
    EXPECT_EQ(rx.substr(0, rx.find('\n')), "Virtual lane number,Protocol & chiplet,Lane Number,Phy Name,att,vga,boost,"
                                           "pole,tap1,tap2,tap3,tap4,tap5,");
    EXPECT_NE(rx.find("\n0,PCIE_PCS0_PA0_PHY0_LN0,0,E16,0,0,0,0,0,-64,-64,-64,-64\n"), std::string::npos);
    // Read back as a CSV reader sees them: the header's trailing comma makes one empty cell.
    TempDir scratch;
    const std::vector<std::string> txRows = csvRows(m_work.file("tx_eq_dump_Thu_Mar__5_09_07_02_2026.csv"), scratch);
    ASSERT_EQ(txRows.size(), 3u);
    EXPECT_EQ(txRows[0], "Virtual lane number|Protocol & chiplet|Lane Number|Phy Name|De-Emphasis(db)|Pre-Shoot(db)|");
    EXPECT_EQ(txRows[1], "0|PCIE_PCS0_PA0_PHY0_LN0|0|E16|-4.43697|0");
    const std::vector<std::string> rxRows = csvRows(m_work.file("rx_eq_dump_Thu_Mar__5_09_07_02_2026.csv"), scratch);
    ASSERT_EQ(rxRows.size(), 3u);
    EXPECT_EQ(rxRows[2].substr(0, rxRows[2].find('|', 3)), "31|USB4_PHY0_PORT3_LN0");

    // A dump file that cannot be opened: one Error line naming it; still true.
    std::filesystem::create_directory(m_work.file("blocked"));
    std::filesystem::current_path(m_work.file("blocked"));
    std::filesystem::permissions(".", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool rootCanWrite = std::ofstream("probe").good();
    EXPECT_TRUE(c->DumpTxEq());
    std::filesystem::current_path(m_work.path());
    std::filesystem::permissions(m_work.file("blocked"), std::filesystem::perms::owner_all);
    if (!rootCanWrite) {
        EXPECT_EQ(count("cannot open tx_eq_dump_Thu_Mar__5_09_07_02_2026.csv: Permission denied"), 1u);
    }
}

TEST_F(TolmiraPCIEControlTest, PollEndsOnEscOrOnTheClock)
{
    load("vessar.json");
    CVSRPCIEControl* c = control(17);
    ASSERT_NE(c, nullptr);
    UtcZone utc;
    setE16(0x11A00000, 0x1019, 0x8004);
    setE16(0x11A00000, 0x1016, 40u << 6);
    setE16(0x11A00000, 0x1017, 40u << 6);
    // Esc after two empty polls: three passes over lane 0 (bit 40 selects nothing).
    m_machine->simConsole().scriptKey(27, 2);
    CaptureStdout();
    EXPECT_EQ(c->PollEqualization(100, 1ull | (1ull << 40)), 1);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(out.find("press esc key to stop!!\n"), 0u);
    EXPECT_NE(out.find("Virtual lane number : 0\n"), std::string::npos);
    EXPECT_FALSE(m_machine->simConsole().raw()); // the input mode is back
    std::string poll;
    for (const auto& entry : std::filesystem::directory_iterator(m_work.path()))
        if (entry.path().filename().string().rfind("poll_eq_dump_", 0) == 0)
            poll = readFile(entry.path().string());
    EXPECT_EQ(std::count(poll.begin(), poll.end(), '\n'), 4);
    EXPECT_NE(poll.find(",0,0,0,0,0,-64,-64,-64,-64,-4.43697,0\n"), std::string::npos);

    // No Esc ever: the poll ends on the clock with an Error line instead of running forever.
    c->SetPollTimeLimit(5000);
    const std::uint64_t before = m_machine->virtualClock().now();
    CaptureStdout();
    EXPECT_EQ(c->AuxOperationG(1000, 0), 0u);
    GetCapturedStdout();
    EXPECT_GE(m_machine->virtualClock().now() - before, 5000000000ull);
    EXPECT_EQ(count("CVSRPCIEControl::PollEqualization - no Esc within 5000 ms; the poll timed out"), 1u);
    // The Wyndral has no poll.
    EXPECT_EQ(control<CPCIEControl>(23)->PollEqualization(1, 1), 0u);
}

TEST_F(TolmiraPCIEControlTest, EyeStartFillsTheLaneArraysAndEndsWithLast)
{
    load("vessar.json");
    CVSRPCIEControl* c = control(17);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(select(c, {0, 5, 12}), 1u);
    ASSERT_EQ(c->PCIEGetStatus(27, nullptr, 0), 1u);
    EXPECT_EQ(c->GetNameCount(), 3);
    const char* names[4] = {"PCIE_PCS0_PA0_PHY0_LN0", "PCIE_PCS0_PA1_PHY1_LN1", "PCIE_PCS1_PB0_PHY0_LN0", "LAST"};
    const std::uint32_t bases[3] = {0x11A00000, 0x11A20000, 0x11B00000};
    const std::uint32_t lanes[3] = {0, 1, 0};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_STREQ(c->GetSelectedName(i), names[i]);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(c->GetSelectedBase(i), bases[i]);
        EXPECT_EQ(c->GetSelectedPhyLane(i), lanes[i]);
        EXPECT_FALSE(c->IsSelectedLaneValid(i));
    }
    ASSERT_EQ(select(c, {}), 1u);
    ASSERT_EQ(c->PCIEGetStatus(27, nullptr, 0), 1u);
    EXPECT_STREQ(c->GetSelectedName(0), "LAST");
    EXPECT_EQ(c->GetNameCount(), 0);
    // A full selection still has its "LAST" entry behind the 36th lane.
    std::vector<std::int32_t> all(36);
    for (int i = 0; i < 36; ++i)
        all[static_cast<std::size_t>(i)] = i % 24;
    ASSERT_EQ(select(c, all), 1u);
    CaptureStdout();
    ASSERT_EQ(c->PCIEGetStatus(27, nullptr, 0), 1u);
    GetCapturedStdout();
    EXPECT_EQ(c->GetNameCount(), 36);
    EXPECT_STREQ(c->GetSelectedName(36), "LAST");
    // Row 35 is itself "LAST": it cuts the list.
    ASSERT_EQ(select(c, {3, 35, 4}), 1u);
    CaptureStdout();
    c->PCIEGetStatus(27, nullptr, 0);
    GetCapturedStdout();
    EXPECT_EQ(c->GetNameCount(), 1);
}

TEST_F(TolmiraPCIEControlTest, PlotterRunsWithItsArgumentVectorAndKeepsTheFileOnFailure)
{
    std::vector<std::string> seen;
    int exitStatus = 0;
    load("vessar.json", [&](MachineBuilder& b) {
        b.program("./plotter", [&](const std::vector<std::string>& argv) {
            seen = argv;
            return exitStatus;
        });
    });
    CVSRPCIEControl* c = control(17);
    ASSERT_NE(c, nullptr);
    std::ofstream("raw.csv") << "1,\n";
    EXPECT_TRUE(c->PlotEyeDiagram("raw.csv", 100000, 0, 71, 1, 3.25f, -128, 128, 1, 1, 35));
    EXPECT_EQ(seen, (std::vector<std::string>{"./plotter", "--filename_raw=raw.csv", "--ber_target=100000",
                                              "--x_start=0", "--x_stop=71", "--x_step=1", "--y_start=-128",
                                              "--y_stop=128", "--y_step=1", "--y_stepmV=3.250000", "--phs_step=1",
                                              "--phs_steps_pmix=35"}));
    EXPECT_FALSE(std::filesystem::exists("raw.csv"));
    // A name with blanks and shell characters stays one argument.
    std::ofstream("a b;rm x.csv") << "1,\n";
    exitStatus = 1;
    CaptureStdout();
    EXPECT_FALSE(c->PlotEyeDiagram("a b;rm x.csv", 1, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0));
    EXPECT_EQ(GetCapturedStdout(), "Coudn't launch the plotter binary, eye diagram is not created \n");
    EXPECT_EQ(seen[1], "--filename_raw=a b;rm x.csv");
    EXPECT_TRUE(std::filesystem::exists("a b;rm x.csv"));
}

TEST_F(TolmiraPCIEControlTest, PlotterMissingIsAFailure)
{
    load("vessar.json");
    CVSRPCIEControl* c = control(17);
    ASSERT_NE(c, nullptr);
    std::ofstream("raw.csv") << "1,\n";
    CaptureStdout();
    EXPECT_FALSE(c->PlotEyeDiagram("raw.csv", 1, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0));
    EXPECT_EQ(GetCapturedStdout(), "Coudn't launch the plotter binary, eye diagram is not created \n");
    EXPECT_TRUE(std::filesystem::exists("raw.csv"));
}

TEST_F(TolmiraPCIEControlTest, E16EyeFlowOnAPhyLaneModel)
{
    std::unique_ptr<hvx::platform::sim::PhyLaneModel> model;
    load("vessar.json");
    hvx::platform::sim::PhyLaneSpec spec;
    spec.base = 0x11A20000;
    spec.lane = 1;
    spec.centrePhase = 76;
    spec.doneNs = 10000;
    model = std::make_unique<hvx::platform::sim::PhyLaneModel>(smn(), spec);
    CToolLog::Instance().SetLevel(1);
    CVSRPCIEControl* c = control(17);
    ASSERT_NE(c, nullptr);
    setE16(0x11A20000, 0x100 + 0x1019, 0x8004);
    ASSERT_EQ(c->PCIESetParameter(0, nullptr, nullptr), 1u);
    ASSERT_EQ(select(c, {5, 6}), 1u); // lane 6 is not in a valid power state
    CaptureStdout();
    ASSERT_EQ(c->PCIEGetStatus(27, nullptr, 0), 1u);
    std::vector<std::int32_t> buffer(2 * CPhyEyeScan::kE16RecordWords, -7);
    ASSERT_EQ(c->PCIEGetStatus(28, reinterpret_cast<std::uint32_t*>(buffer.data()), 2), 1u);
    GetCapturedStdout();
    EXPECT_EQ(c->GetEyeColumns(), 71);
    EXPECT_EQ((std::vector<std::int32_t>{buffer[0], buffer[1], buffer[2]}), (std::vector<std::int32_t>{256, 71, 1}));
    const std::int32_t* rec1 = buffer.data() + CPhyEyeScan::kE16RecordWords;
    EXPECT_EQ(rec1[2], 0);
    EXPECT_EQ(buffer[3 + 2 * CPhyEyeScan::kE16SetWords + 19], 0xE16); // the lane's RX EQ record
    EXPECT_TRUE(std::filesystem::exists("PCIE_PCS0_PA1_PHY1_LN1.RXEQ"));
    EXPECT_TRUE(std::filesystem::exists("PCIE_PCS0_PA1_PHY1_LN1.DFE0"));

    // Parse and image: the E16 path for lane 5, nothing for a C20 lane.
    EyeParseArgs args;
    args.pbuffer1 = buffer.data();
    args.pbuffer2 = buffer.data() + 3 + CPhyEyeScan::kE16SetWords;
    args.lane = 5;
    EyeMeasurement result{};
    args.result = &result;
    EXPECT_NE(c->parse_phy_eye_image_from_buffer(args), 0u);
    std::uint32_t size[10] = {};
    std::vector<EyePixel> pixels(kEyeImageMaxPixels);
    char top[kEyeLabelCapacity] = {}, bottom[kEyeLabelCapacity] = {};
    EyeImageOut out{pixels.data(), pixels.size(), size, top, sizeof top, bottom, sizeof bottom};
    EXPECT_EQ(c->GetPhyEyeImage(out), 1u);
    EXPECT_GT(size[0], 0u);
    // The E16 labels: the lane's equalisation on top, the measured eye below.
    EXPECT_EQ(std::string(bottom).rfind("eh=", 0), 0u) << bottom;
    EXPECT_NE(std::string(bottom).find("UI"), std::string::npos) << bottom;
    args.lane = 31;
    EXPECT_EQ(c->parse_phy_eye_image_from_buffer(args), 1u);
    args.lane = 36;
    EXPECT_EQ(c->parse_phy_eye_image_from_buffer(args), 0u);
}

// A C20 lane whose measurements finish at once without samples: no pattern class is taken, so both sets
// are zero, the CSV holds zeros over the rows the first DFE tap leaves, and the plotter gets it.
TEST_F(TolmiraPCIEControlTest, C20CollectionWithoutAcceptedClassesPlotsAZeroEye)
{
    std::vector<std::vector<std::string>> plots;
    load("vessar.json", [&](MachineBuilder& b) {
        b.program("./plotter", [&](const std::vector<std::string>& argv) {
            plots.push_back(argv);
            return 1; // keeps the CSV for the test
        });
    });
    CToolLog::Instance().SetLevel(1);
    CVSRPCIEControl* c = control(17);
    ASSERT_NE(c, nullptr);
    const std::uint32_t base = 0x19900000;
    setHalf(base | 0x4234, 0x8004);
    setHalf(base | 0x43D8, 0x8000);     // done, no samples
    setHalf(base | 0x4338, 5u << 5);    // first DFE tap 5
    ASSERT_EQ(c->PCIESetParameter(0, nullptr, nullptr), 1u);
    ASSERT_EQ(select(c, {31, 33}), 1u); // lane 33 is not in a valid power state
    CaptureStdout();
    ASSERT_EQ(c->PCIEGetStatus(27, nullptr, 0), 1u);
    std::vector<std::int32_t> buffer(2 * CPhyEyeScan::kC20RecordWords, -7);
    EXPECT_EQ(c->PCIEGetStatus(28, reinterpret_cast<std::uint32_t*>(buffer.data()), 2), 1u);
    const std::string out = GetCapturedStdout();
    // No class swept, so no progress dots; the plotter's failure is reported.
    EXPECT_EQ(out, " Not in valid power state. Lane : 33\n"
                   "Coudn't launch the plotter binary, eye diagram is not created \n");
    EXPECT_EQ((std::vector<std::int32_t>{buffer[0], buffer[1], buffer[2]}), (std::vector<std::int32_t>{256, 72, 1}));
    const std::int32_t* sets = buffer.data() + 3;
    EXPECT_TRUE(std::all_of(sets, sets + 2 * CPhyEyeScan::kC20SetWords, [](std::int32_t v) { return v == 0; }));
    EXPECT_EQ(sets[2 * CPhyEyeScan::kC20SetWords + 4], 5);      // tap1 of the RX EQ record
    EXPECT_EQ(sets[2 * CPhyEyeScan::kC20SetWords + 19], 0xE16);
    const std::int32_t* rec1 = buffer.data() + CPhyEyeScan::kC20RecordWords;
    EXPECT_EQ((std::vector<std::int32_t>{rec1[0], rec1[1], rec1[2], rec1[3]}),
              (std::vector<std::int32_t>{256, 72, 0, -7}));
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_EQ(plots[0][1], "--filename_raw=USB4_PHY0_PORT3_LN0.csv");
    EXPECT_EQ(plots[0][9], "--y_stepmV=3.250000");
    EXPECT_EQ(plots[0][11], "--phs_steps_pmix=35");
    const std::string csv = readFile(m_work.file("USB4_PHY0_PORT3_LN0.csv"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 244); // rows 1 to 244 for tap 5
    std::string row;
    for (int j = 0; j < 72; ++j)
        row += "0.000000,";
    EXPECT_EQ(csv.substr(0, csv.find('\n')), row);
    const std::string dfe0 = readFile(m_work.file("USB4_PHY0_PORT3_LN0.DFE0"));
    EXPECT_EQ(std::count(dfe0.begin(), dfe0.end(), '\n'), 72 * 256);
    EXPECT_TRUE(std::filesystem::exists("USB4_PHY0_PORT3_LN0.RXEQ"));
    // Parsing a C20 lane leaves the image to the plotter.
    EyeParseArgs args;
    args.lane = 31;
    EXPECT_EQ(c->parse_phy_eye_image_from_buffer(args), 1u);

    // A lane whose done bit never comes ends with scan mode 0 and one Error line naming it.
    setHalf(base | 0x43D8, 0);
    ASSERT_EQ(select(c, {31}), 1u);
    CaptureStdout();
    c->PCIEGetStatus(27, nullptr, 0);
    EXPECT_EQ(c->PCIEGetStatus(28, reinterpret_cast<std::uint32_t*>(buffer.data()), 1), 0u);
    GetCapturedStdout();
    EXPECT_EQ(buffer[2], 0);
    EXPECT_EQ(count("CPhyEyeScan::C20Collect - lane USB4_PHY0_PORT3_LN0: eye-scan measurement timed out"), 1u);
}

} // namespace
} // namespace hvx::test
