// The Tarsa2x SVI2 voltage controls on inline machines: rail set-up per chip and board, VID codes both ways,
// the SVI2 register paths with their busy bit and telemetry switch-on, the regulator paths, refusals and
// the hardware-voltage shells the device hands out.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/power/Tarsa2xHWVoltageControl.h"
#include "platform/sim/Machine.h"
#include "platform/sim/models/FieldLinkModel.h"
#include "support/TestSupport.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <limits>

namespace hvx::test {
namespace {

using hvx::platform::sim::FieldLinkModel;
using hvx::platform::sim::FieldLinkSpec;
using hvx::platform::sim::TraceFilter;

// SVI2 registers (dword indexes).
constexpr std::uint32_t kStatus0 = 0x16800, kStatus1 = 0x16807;
constexpr std::uint32_t kTelemetryControl0 = 0x16802;
constexpr std::uint32_t kVidCommand0 = 0x1680C, kVidCommand1 = 0x1680D;

// Voltage object types of the video BIOS: 1 VDDC, 2 MVDDC, 3 MVDDQ, 4 VDDCI, 5 VDDGFX.
enum : std::uint8_t { kTypeVDDC = 1, kTypeMVDDC = 2, kTypeVDDCI = 4, kTypeVDDGFX = 5 };

struct Board {
    std::uint16_t deviceId = kTarsa21Id;
    std::string boardName = "P659-HVX";
    std::vector<std::uint8_t> svi2Types;       // voltage objects in SVI2 mode
    std::uint8_t gfxMap = 0, socMap = 1, memMap = 2, vddciMap = 3; // bit 0 loop, bit 1 plane
    std::uint32_t ratio = 0x10000;               // MVDD ratio, 16.16
    std::uint16_t socMax = 257;                  // gain = (max - offset) / 255
    std::uint8_t socOffset = 2;
    std::string parts = "[]";                    // I2C parts on line 8
};

std::vector<std::uint8_t> image(const Board& board)
{
    VbiosImageBuilder b(board.deviceId);
    b.boardId(board.boardName);
    Bytes smc(200 - 4);
    // SMC DPM information, content 9: mapping bytes at 136 (GFX), 137 (SOC), 138 (MEM), 139 (VDDCI).
    smc.put8(136 - 4, board.gfxMap).put8(137 - 4, board.socMap).put8(138 - 4, board.memMap).put8(139 - 4, board.vddciMap);
    smc.put16(148 - 4, board.socMax).put8(150 - 4, board.socOffset);
    smc.put16(144 - 4, 257).put8(146 - 4, 2).put16(152 - 4, 257).put8(154 - 4, 2).put16(156 - 4, 257).put8(158 - 4, 2);
    smc.put32(160 - 4, board.ratio);
    b.dataTable(2, 4, 9, smc);
    Bytes objects;
    for (std::uint8_t type : board.svi2Types)
        objects.u8(type).u8(7).u16(12).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
    b.dataTable(32, 4, 2, objects);
    return b.build();
}

class Tarsa2xSVI2Test : public DeviceModelTest {
protected:
    CTarsa2xSVI2VoltageControl* build(const Board& board, bool stuck = false)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000, board.deviceId);
        addRomWindow(m_gpu, image(board));
        m_regs = m_gpu.regs;
        // The SVI2 block: VID command -> current VID of the plane, busy for 2 status reads after a command.
        for (int loop = 0; loop < 2; ++loop) {
            FieldLinkSpec link;
            link.source = (loop == 0 ? kVidCommand0 : kVidCommand1) * 4ull;
            link.fieldShift = 16, link.fieldWidth = 8, link.selectShift = 0, link.selectWidth = 2;
            link.targets = loop == 0 ? std::vector<std::uint64_t>{0x16814 * 4, 0x16816 * 4}
                                     : std::vector<std::uint64_t>{0x16815 * 4, 0x16817 * 4};
            link.targetShift = 24;
            link.hasStatus = true, link.status = (loop == 0 ? kStatus0 : kStatus1) * 4ull, link.busyReads = 2;
            link.stuck = stuck;
            m_links[loop] = FieldLinkModel::attach(*m_regs, link);
        }
        // Telemetry: loop 0 plane 0 (0x16804) and plane 1 (0x16803); measured VID 0x50, current code 100.
        m_regs->reg(0x16804 * 4).value(0x00500064);
        m_regs->reg(0x16803 * 4).value(0x00480020);
        m_regs->reg(0x16805 * 4).value(0x00600010);
        m_regs->reg(0x16806 * 4).value(0x00700008);
        m_regs->reg(0x16814 * 4).value(0x58000000); // 1.0 V
        m_regs->reg(0x16816 * 4).value(0x50000000); // 1.05 V
        m_regs->reg(0x16815 * 4).value(0x60000000); // 0.95 V
        m_regs->reg(0x16817 * 4).value(0x68000000); // 0.9 V
        m_regs->reg(kTelemetryControl0 * 4).value(0x00000001);
        m_regs->reg(kVidCommand0 * 4).value(0xAB00FFFC);
        install();
        auto* machine = dynamic_cast<hvx::platform::sim::Machine*>(&hvx::platform::Platform::current());
        machine->loadI2CBus("0000:03:00.0", nlohmann::json::parse(R"({"engines": [{"kind": "svi", "space": "gpu3",
            "line": 8, "control": "0x16840", "extra": "0x168CC"}], "parts": )" + board.parts + "}"));
        CTool& tool = enumerate();
        if (tool.GetGraphicsDeviceCount() != 1)
            return nullptr;
        m_device = tool.GetGraphicsDevice(0);
        return dynamic_cast<CTarsa2xSVI2VoltageControl*>(m_device->GetVoltageControl());
    }
    std::uint32_t reg(std::uint32_t index) { return static_cast<std::uint32_t>(m_regs->peek(index * 4ull)); }
    hvx::platform::sim::AccessTrace& trace()
    {
        return dynamic_cast<hvx::platform::sim::Machine&>(hvx::platform::Platform::current()).trace();
    }
    std::size_t writesTo(std::uint32_t index)
    {
        return trace().count(TraceFilter().space("gpu3").at(index * 4ull).writes());
    }
    std::size_t allWrites() { return trace().count(TraceFilter().writes()); }
    // Occurrences in the log since the mark (the log outlives a restart inside one case).
    std::size_t countSinceMark(const std::string& text)
    {
        const std::string all = log().substr(m_mark);
        std::size_t n = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    }
    std::size_t m_mark = 0;

    SimTarsa21 m_gpu;
    RegisterSpace* m_regs = nullptr;
    CGraphicsDevice* m_device = nullptr;
    std::shared_ptr<FieldLinkModel> m_links[2];
};

const char* const kP659Parts = R"([{"line": 8, "address": "0x60", "kind": "IR35217"},
    {"line": 8, "address": "0x64", "kind": "NCP81022"}])";

TEST_F(Tarsa2xSVI2Test, DeviceKeepsTheChipsShellWithItsRailsPerBoard)
{
    struct Case {
        const char* name;
        Board board;
        const char* shellLine;
        std::vector<std::int32_t> rails;
        bool telemetry;
    };
    Board p659;
    p659.svi2Types = {kTypeVDDGFX, kTypeVDDCI};
    p659.parts = kP659Parts;
    Board p655;
    p655.boardName = "P655";
    p655.parts = R"([{"line": 8, "address": "0xD4", "kind": "ISL68301"}])";
    Board unknown;
    unknown.boardName = "P6";
    unknown.svi2Types = {kTypeMVDDC};
    Board p781;
    p781.deviceId = kTarsa24Id;
    p781.boardName = "P781-XT";
    p781.svi2Types = {kTypeVDDCI};
    p781.parts = R"([{"line": 8, "address": "0xA2", "kind": "XDPE14286"}])";
    Board p705;
    p705.deviceId = kTarsa23Id;
    p705.boardName = "P705";
    p705.svi2Types = {kTypeVDDC};
    p705.parts = R"([{"line": 8, "address": "0x60", "kind": "IR35217"}, {"line": 8, "address": "0x44", "kind": "NCP81022"}])";
    const Case cases[] = {
        // VDDGfx and VDDCI on SVI2; VDDC's IR35217 loop 2 and MVDDC's NCP81022 answer; VDDCI gets no regulator.
        {"P659", p659, "=== Tarsa21 Voltage Control ===", {0, 1, 4, 13, 18, 27, 28}, true},
        // Only the ISL68301 at 0xD4 is fitted: rail 8 alone.
        {"P655", p655, "=== Tarsa21 Voltage Control ===", {8}, false},
        // A short board name selects no part; an SVI2 MVDDC brings MVDDQ along.
        {"short", unknown, "=== Tarsa21 Voltage Control ===", {3, 18, 37}, true},
        // The shared VDDGfx/VDDC loop of the XDPE14286 serves both rails.
        {"P781", p781, "=== Tarsa24 Voltage Control ===", {0, 1, 4, 13, 27}, true},
        {"P705", p705, "=== Tarsa23 Voltage Control ===", {1, 4, 13, 18, 30}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        m_mark = log().size();
        CTarsa2xSVI2VoltageControl* control = build(c.board);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(countSinceMark(c.shellLine), 1u);
        EXPECT_EQ(countSinceMark("using SVI2VoltageControl "), 1u);
        std::vector<std::int32_t> rails;
        for (const auto& [rail, on] : control->GetRailMap())
            if (on)
                rails.push_back(rail);
        EXPECT_EQ(rails, c.rails);
        EXPECT_EQ(control->GetBoardId(), c.board.boardName.substr(0, 4));
        EXPECT_EQ(countSinceMark("BoardID = " + c.board.boardName), 1u);
        for (std::int32_t rail : c.rails)
            EXPECT_EQ(control->GetRailRatios().count(rail), 1u) << rail;
        EXPECT_EQ(countSinceMark("m_bVDDC_SVI2Supported = "), 1u);
        EXPECT_EQ(countSinceMark("VDDGfxSupported = 0"), 1u);
        EXPECT_EQ(control->IsSVI2ControlUsable(), true);
        EXPECT_EQ(countSinceMark("::InitializeVoltageControl()"), 1u) << "a second call does nothing";
    }
}

TEST_F(Tarsa2xSVI2Test, VidCodesBothWays)
{
    Board board;
    board.svi2Types = {kTypeVDDC};
    CTarsa2xSVI2VoltageControl* control = build(board);
    ASSERT_NE(control, nullptr);
    struct Row {
        double volts;
        std::uint32_t plane;   // SetVoltagePlane's VID
        std::uint32_t firmware; // Volt2SVID
    };
    for (const Row& r : {Row{1.0, 0x58, 0x58}, Row{1.546875, 0, 1}, Row{0.5, 0xA8, 0xA8}, Row{0.45, 176, 176},
                         Row{1.55, 0, 0}}) {
        SCOPED_TRACE(r.volts);
        EXPECT_EQ(control->Volt2SVID(r.volts), r.firmware);
        ASSERT_TRUE(control->SetVoltagePlane(CTarsa2xSVI2VoltageControl::SVI2_VDDC, r.volts));
        // SOC mapping 1: loop 1, plane 0.
        EXPECT_EQ((reg(kVidCommand1) >> 16) & 0xFF, r.plane);
        EXPECT_EQ(reg(0x16815) >> 24, r.plane) << "the VID in force follows once busy clears";
    }
    EXPECT_TRUE(countLogged("::Volt2SVID() - volt = 1, svid = 0x58") > 0);
    // Decoding the VID in force.
    for (auto [vid, volts] : {std::pair<std::uint32_t, double>{0x00, 1.55}, {0xF8, 0.0}, {0xFF, -0.04375}}) {
        m_regs->poke(0x16815 * 4, vid << 24);
        EXPECT_NEAR(control->GetVDDC(), volts, 1e-12) << vid;
    }
    // Out of the SVI2 window: refused without a register access.
    trace().enable();
    EXPECT_FALSE(control->SetVoltagePlane(CTarsa2xSVI2VoltageControl::SVI2_VDDC, 0.44));
    EXPECT_FALSE(control->SetVoltagePlane(CTarsa2xSVI2VoltageControl::SVI2_VDDC, 1.56));
    EXPECT_EQ(allWrites(), 0u);
}

TEST_F(Tarsa2xSVI2Test, PlaneWriteKeepsTheOtherBitsAndTheBusyBitTimesOut)
{
    Board board;
    board.svi2Types = {kTypeVDDGFX};
    CTarsa2xSVI2VoltageControl* control = build(board);
    ASSERT_NE(control, nullptr);
    // GFX: mapping 0 is loop 0, plane 0. The command register's bits 31:24 and 15:2 keep their values.
    ASSERT_TRUE(control->SetVoltagePlane(CTarsa2xSVI2VoltageControl::SVI2_VDDGFX, 1.0));
    EXPECT_EQ(reg(kVidCommand0), 0xAB58FFFCu);
    EXPECT_EQ(reg(0x16814) >> 24, 0x58u);
    // A plane that never leaves busy: 1001 reads and the time-out line, from the reading and the setting.
    m_links[0]->setStuck(true);
    const std::uint32_t before = m_links[0]->statusReads();
    EXPECT_EQ(control->GetVDDGfx(), 0.0);
    EXPECT_EQ(m_links[0]->statusReads() - before, 1001u);
    EXPECT_EQ(countLogged("CTarsa21SVI2VoltageControl::GetVDDC() - timeout while polling pwr_svi2 status "), 1u);
    EXPECT_FALSE(control->SetVoltagePlane(CTarsa2xSVI2VoltageControl::SVI2_VDDGFX, 1.0));
    EXPECT_EQ(countLogged("CTarsa21SVI2VoltageControl::SetVoltagePlane() - timeout while polling pwr_svi2 status "), 1u);
}

TEST_F(Tarsa2xSVI2Test, TelemetryIsSwitchedOnOnceAndReadingsScale)
{
    Board board;
    board.svi2Types = {kTypeVDDGFX, kTypeMVDDC};
    board.gfxMap = 0;     // loop 0 plane 0: telemetry 0x16804
    board.memMap = 2;     // loop 0 plane 1: telemetry 0x16803
    board.ratio = 0x8000; // 0.5
    CTarsa2xSVI2VoltageControl* control = build(board);
    ASSERT_NE(control, nullptr);
    trace().enable();
    EXPECT_DOUBLE_EQ(control->GetVDDGfx(), 1.0);
    EXPECT_EQ(reg(kTelemetryControl0), 2u);
    EXPECT_DOUBLE_EQ(control->GetVDDGfx(), 1.0);
    EXPECT_EQ(writesTo(kTelemetryControl0), 1u) << "switched on once";
    // Telemetry: VID 0x50 is 1.05 V; code 100 with gain (257 - 2) / 255 = 1 and offset 2 gives 102 A.
    EXPECT_DOUBLE_EQ(control->GetVDDGfxMeasured(), 1.05);
    EXPECT_DOUBLE_EQ(control->GetVDDGfxCurrent(), 102.0);
    // MVDDC: VID 0x50 in force times the ratio 0.5; MVDDQ follows MVDDC.
    EXPECT_DOUBLE_EQ(control->GetMVDDC(), 0.525);
    EXPECT_DOUBLE_EQ(control->GetMVDDQ(), 0.525);
    EXPECT_DOUBLE_EQ(control->GetMVDDCMeasured(), (1.55 - 0x48 * 0.00625) * 0.5);
    EXPECT_DOUBLE_EQ(control->GetMVDDQMeasured(), control->GetMVDDCMeasured());
    EXPECT_EQ(countLogged("MVDD New ratio: 0.5"), 1u);
    // VDDC is not SVI2 and has no regulator: 0.0, no fallback.
    EXPECT_EQ(control->GetVDDC(), 0.0);
    EXPECT_EQ(control->GetVDDCCurrent(), 0.0);
    // Settings divide by the ratio: 0.6 V on MVDDC writes 1.2 V (VID 56) to loop 0 plane 1.
    ASSERT_TRUE(control->SetMVDDC(0.6));
    EXPECT_EQ(reg(kVidCommand0) & 0x00FF0003u, (56u << 16) | 1u);
    // Above 1.55 V after the ratio: refused with an Error line, no write.
    trace().clear();
    EXPECT_FALSE(control->SetMVDDC(0.8));
    EXPECT_EQ(allWrites(), 0u);
    EXPECT_EQ(countLogged("CTarsa21SVI2VoltageControl::SetMVDDC() - voltage out of range : 1.6"), 1u);
}

TEST_F(Tarsa2xSVI2Test, SetterPathsAndRefusals)
{
    Board board;
    board.svi2Types = {kTypeVDDC};
    board.parts = kP659Parts;
    CTarsa2xSVI2VoltageControl* control = build(board);
    ASSERT_NE(control, nullptr);
    trace().enable();
    // Main rails refuse NaN, values at or below 0 and above 1.55 V before any path.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), 0.0, -1.0, 1.6, 3.0}) {
        trace().clear();
        EXPECT_FALSE(control->SetVDDC(bad)) << bad;
        EXPECT_FALSE(control->SetVDDGfx(bad)) << bad;
        EXPECT_FALSE(control->SetVDDCI(bad)) << bad;
        EXPECT_FALSE(control->SetMVDDQ(bad)) << bad;
        EXPECT_EQ(allWrites(), 0u) << bad;
    }
    EXPECT_EQ(countLogged("CTarsa21SVI2VoltageControl::SetVDDC() - voltage out of range : 3"), 1u);
    // VDDC on SVI2 (mapping 1: loop 1, plane 0): 0.5 V writes VID 0xA8; no firmware forcing here.
    ASSERT_TRUE(control->SetVDDC(0.5));
    EXPECT_EQ((reg(kVidCommand1) >> 16) & 0xFF, 0xA8u);
    // VDDGfx is not SVI2 and its IR35217 runs in SVI2 mode (read only): every path fails.
    EXPECT_FALSE(control->SetVDDGfx(0.9));
    EXPECT_EQ(countLogged("CTarsa21SVI2VoltageControl::SetVDDGfx() - failed to set vddGfx voltage "), 1u);
    // VDDCI's NCP81022 (loop 2 at 0x64) reads back what it is given.
    EXPECT_TRUE(control->SetVDDCI(0.9));
    EXPECT_NEAR(control->GetVDDCI(), 0.9, 0.007);
    // VDDCI below its window: false, nothing written.
    trace().clear();
    EXPECT_FALSE(control->SetVDDCI(0.5));
    EXPECT_EQ(allWrites(), 0u);
    // Auxiliary rails without parts: false; rail 49 keeps its window.
    EXPECT_FALSE(control->SetRail49(0.9));
    EXPECT_FALSE(control->SetVDD18(2.5));
    EXPECT_EQ(control->GetVPP(), 0.0);
    // EVV and the voltage list.
    EXPECT_EQ(control->GetLeakageVDDC(), 0.0);
    EXPECT_EQ(countLogged("CTarsa21SVI2VoltageControl::GetLeakageVDDC() - EVV not supported in QN21."), 1u);
    std::vector<std::int32_t> list(161);
    std::int32_t count = 0;
    EXPECT_TRUE(control->GetVoltagelist(list.data(), 161, &count, 13 - 13));
    EXPECT_EQ(count, 161);
    EXPECT_EQ(list[0], 550);
    EXPECT_EQ(list[1], 556);
    EXPECT_EQ(list[3], 568);
    EXPECT_EQ(list[160], 1550);
    EXPECT_FALSE(control->GetVoltagelist(list.data(), 161, &count, 2));
    count = 0;
    EXPECT_FALSE(control->GetVoltagelist(list.data(), 160, &count, 0));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(control->Clone(), nullptr);
}

TEST_F(Tarsa2xSVI2Test, ShellRoutesSocAndLookupFiles)
{
    Board board;
    board.svi2Types = {kTypeVDDC};
    CTarsa2xSVI2VoltageControl* control = build(board);
    ASSERT_NE(control, nullptr);
    CVoltageControl* voltage = control;
    EXPECT_NE(dynamic_cast<CTarsa21HWVoltageControl*>(voltage), nullptr);
    EXPECT_DOUBLE_EQ(voltage->GetVDDCR_SOC(), 0.95);
    double volts = 0.0;
    ASSERT_TRUE(voltage->GetVoltage(13, &volts));
    EXPECT_DOUBLE_EQ(volts, 0.95);
    EXPECT_EQ(voltage->CheckRailDefault(13), 3u);
    EXPECT_EQ(voltage->CheckRailDefault(1), 0x20u);
    EXPECT_EQ(voltage->CheckRailDefault(5), 0u);
    EXPECT_FALSE(voltage->LoadVoltageLookupTable(3, "/nonexistent"));
    EXPECT_FALSE(voltage->LoadVoltageLookupTable(2, (m_home.path() + "/missing.txt").c_str()));
    const std::string path = m_home.path() + "/lookup.txt";
    std::ofstream(path) << "512 0.9\n";
    EXPECT_TRUE(voltage->LoadVoltageLookupTable(2, path.c_str()));
    EXPECT_TRUE(voltage->LoadVoltageLookupTable(1, path.c_str()));
    EXPECT_TRUE(voltage->LoadMVDDCLookupFile(path.c_str()));
}

} // namespace
} // namespace hvx::test
