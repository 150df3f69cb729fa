// Margining commands on a port whose configuration space is a scripted register file: what each command
// writes, where, and which status samples it accepts.
#include "controls/margin/PCIEGen4MarginCommand.h"
#include "controls/margin/PCIERCPort.h"
#include "pci/PciSim.h"

#include <deque>
#include <map>

namespace hvx::test {
namespace {

// Writes are recorded; each 16-bit read of an offset takes the next scripted sample (0 when none is left).
class ScriptedPort : public CPCIERCPort {
public:
    ScriptedPort() : CPCIERCPort(nullptr, vestrel::CPCIDeviceType1(), 0) {}
    bool WritePCIReg32(std::uint16_t offset, std::uint32_t value) override
    {
        writes.emplace_back(offset, value);
        return true;
    }
    std::uint16_t ReadPCIReg16(std::uint16_t offset) override
    {
        auto& queue = samples[offset];
        if (queue.empty())
            return 0;
        const std::uint16_t value = queue.front();
        queue.pop_front();
        return value;
    }
    bool Init() override { return true; }
    void GetLinkDetails(LinkDetails&, std::uint8_t) override {}
    void GetPortDetails(std::uint8_t&, std::uint8_t&, std::uint8_t&) override {}
    std::uint32_t GetPCSBase() override { return 0; }

    std::vector<std::pair<std::uint16_t, std::uint32_t>> writes;
    std::map<std::uint16_t, std::deque<std::uint16_t>> samples;
};

using Cmd = CPCIEGen4MarginCommand;

std::unique_ptr<Cmd> makeCommand(Cmd::Command id, CPCIERCPort* port, std::uint8_t reverse, std::uint8_t count)
{
    Cmd::MarginConfig row;
    EXPECT_EQ(Cmd::GetMarginConfig(id, row), 1);
    switch (id) {
    case Cmd::SET_ERROR_COUNT_LIMIT: return std::make_unique<CPCIEGen4SetErrLimitCommand>(id, port, row, reverse, count);
    case Cmd::GO_TO_NORMAL: return std::make_unique<CPCIEGen4NormalSettingCommand>(id, port, row, reverse, count);
    case Cmd::CLEAR_ERROR_LOG: return std::make_unique<CPCIEGen4ClearErrLogCommand>(id, port, row, reverse, count);
    default: return std::make_unique<Cmd>(id, port, row, reverse, count);
    }
}

struct CommandCase {
    const char* name;
    Cmd::Command id;
    std::uint8_t receiver, payload, lane, reverse, laneCount;
    std::vector<std::uint16_t> samples; // status samples of the register lane the command went to
    int writtenAt;                      // -1: nothing written
    std::uint32_t dword;
    std::int32_t result;
    std::uint8_t response;
    const char* logLine;
};

std::uint16_t status(unsigned receiver, unsigned type, unsigned payload)
{
    return std::uint16_t(receiver | type << 3 | payload << 8);
}

class MarginCommandTest : public pci::PciSimTest {
protected:
    void SetUp() override
    {
        PciSimTest::SetUp();
        Install(); // the 10 us wait runs on virtual time
        Cmd::s_marginCapOffset = Cmd::kDefaultMarginCapOffset;
    }
};

TEST_F(MarginCommandTest, WritesAndAnswersByTheTable)
{
    const std::vector<CommandCase> cases = {
        {"no command to receiver 0", Cmd::NO_COMMAND, 0, 0, 0, 0, 16, {status(0, 7, 0x9C)}, 0x448, 0x9C38, 0, 0x9C,
         " Write command No Command Lane: 0"},
        {"no command to receiver 1 refused", Cmd::NO_COMMAND, 1, 0, 0, 0, 16, {}, -1, 0, -1, 0,
         "Margin Command = No Command with Receiver Number = 1 combination not valid."},
        {"retimer 2", Cmd::ACCESS_RETIMER, 2, 0x11, 1, 0, 16, {status(2, 1, 0x11)}, 0x44C, 0x110A, 0, 0x11, ""},
        {"retimer 4", Cmd::ACCESS_RETIMER, 4, 0x11, 1, 0, 16, {status(4, 1, 0x11)}, 0x44C, 0x110C, 0, 0x11, ""},
        {"retimer 3 refused", Cmd::ACCESS_RETIMER, 3, 0x11, 1, 0, 16, {}, -1, 0, -1, 0,
         "Access Retimer with Receiver Number = 3 combination not valid."},
        {"error limit 5 sent as C5 and masked", Cmd::SET_ERROR_COUNT_LIMIT, 1, 5, 0, 0, 16, {status(1, 2, 0xC5)},
         0x448, 0xC511, 0, 0x05, ""},
        {"error limit answer 45 refused", Cmd::SET_ERROR_COUNT_LIMIT, 1, 5, 0, 0, 16,
         {status(1, 2, 0x45), status(1, 2, 0x45)}, 0x448, 0xC511, -1, 0x45,
         "Response check failed for Set Error Count Limit"},
        {"go to normal echoed", Cmd::GO_TO_NORMAL, 1, 0, 2, 0, 16, {status(1, 2, 0x0F)}, 0x450, 0x0F11, 0, 0x0F, ""},
        {"go to normal wrong payload", Cmd::GO_TO_NORMAL, 1, 0, 2, 0, 16, {status(1, 2, 0x55), status(1, 2, 0x55)},
         0x450, 0x0F11, -1, 0x55, "Response check failed for Go To Normal"},
        {"clear error log echoed", Cmd::CLEAR_ERROR_LOG, 1, 0, 2, 0, 16, {status(1, 2, 0x55)}, 0x450, 0x5511, 0,
         0x55, ""},
        {"clear error log wrong type", Cmd::CLEAR_ERROR_LOG, 1, 0, 2, 0, 16, {status(1, 1, 0x55), status(1, 1, 0x55)},
         0x450, 0x5511, -1, 0, ""},
        {"step timing lane 3", Cmd::STEP_TIMING, 1, 0x05, 3, 0, 16, {status(1, 3, 0x80)}, 0x454, 0x00000519, 0, 0x80,
         " Margin Status: Margin Payload 128"},
        {"reversed lane 0 goes to register lane 15", Cmd::STEP_TIMING, 1, 0x05, 0, 1, 16, {status(1, 3, 0x81)},
         0x484, 0x0519, 0, 0x81, ""},
        {"reversed lane 15 goes to register lane 0", Cmd::STEP_TIMING, 1, 0x05, 15, 1, 16, {status(1, 3, 0x81)},
         0x448, 0x0519, 0, 0x81, ""},
        {"receiver 1 takes the second sample", Cmd::MARGIN_CAP, 1, 0, 0, 0, 16, {0, status(1, 1, 0x1F)}, 0x448,
         0x8809, 0, 0x1F, ""},
        {"receiver 6 looks at the first sample only", Cmd::MARGIN_CAP, 6, 0, 0, 0, 16, {0, status(6, 1, 0x1F)},
         0x448, 0x880E, -1, 0, " Lane Status Resp Payload [ 1 ] :1f0e"},
        {"answer from another receiver refused", Cmd::NUM_TIMING_STEPS, 1, 0, 0, 0, 16, {status(6, 1, 0x14)}, 0x448,
         0x8A09, -1, 0, ""},
        {"lane 32 has no register", Cmd::STEP_TIMING, 1, 1, 32, 0, 40, {}, -1, 0, -1, 0,
         "Lane: 32 has no margining register"},
        {"reversed lane beyond the lane count", Cmd::STEP_TIMING, 1, 1, 4, 1, 4, {}, -1, 0, -1, 0,
         "Lane: 4 has no margining register"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPort port;
        if (c.writtenAt >= 0) {
            auto& queue = port.samples[std::uint16_t(c.writtenAt + 2)];
            queue.assign(c.samples.begin(), c.samples.end());
        }
        auto command = makeCommand(c.id, &port, c.reverse, c.laneCount);
        std::uint8_t response = 0;
        EXPECT_EQ(command->Execute(c.receiver, c.payload, c.lane, response), c.result);
        if (c.writtenAt < 0) {
            EXPECT_TRUE(port.writes.empty());
        } else {
            ASSERT_EQ(port.writes.size(), 1u);
            EXPECT_EQ(port.writes[0].first, c.writtenAt);
            EXPECT_EQ(port.writes[0].second, c.dword);
            EXPECT_EQ(response, c.response);
        }
        if (*c.logLine) {
            EXPECT_NE(Log().find(c.logLine), std::string::npos) << c.logLine;
        }
    }
}

TEST_F(MarginCommandTest, TableHasEighteenRows)
{
    Cmd::MarginConfig row;
    row.name = "kept";
    EXPECT_EQ(Cmd::GetMarginConfig(18, row), 0);
    EXPECT_EQ(row.name, "kept");
    EXPECT_EQ(Cmd::GetMarginConfig(-1, row), 0);
    ASSERT_EQ(Cmd::GetMarginConfig(17, row), 1);
    EXPECT_EQ(row.name, "Vendor");
    EXPECT_EQ(row.marginType, 5);
    ASSERT_EQ(Cmd::GetMarginConfig(4, row), 1);
    EXPECT_EQ(row.payload, 0x8A);
    EXPECT_EQ(row.responseMask, 0x3F);
}

} // namespace
} // namespace hvx::test

#include "controls/RegControl.h"

namespace hvx::test {
namespace {

class MapRegControl : public CRegControl {
public:
    std::uint32_t SMNRegRead32(std::uint32_t address, bool) override { return regs[address]; }
    void SMNRegWrite32(std::uint32_t address, std::uint32_t value, bool) override { regs[address] = value; }
    std::map<std::uint32_t, std::uint32_t> regs;
};

class BlockPort : public ScriptedPort {
public:
    explicit BlockPort(CRegControl* control)
    {
        m_pRegControl = control;
        m_NbioBase = 0x11100000;
        m_PortBase = m_NbioBase + 0x40000;
        m_CoreBase = m_NbioBase + 0x80000;
    }
    std::uint32_t GetPCSBase() override { return 0x12000000; }
};

TEST_F(MarginCommandTest, PortBlocksAreReachedThroughTheRegisterControl)
{
    MapRegControl control;
    BlockPort port(&control);
    std::uint32_t value = 0;
    EXPECT_EQ(port.WritePortRegister(0x10, 0xAB), 1);
    EXPECT_EQ(control.regs[0x11140010], 0xABu);
    EXPECT_EQ(port.WriteCoreRegister(0x20, 0xCD), 1);
    EXPECT_EQ(control.regs[0x11180020], 0xCDu);
    EXPECT_EQ(port.WriteNbioRegister(0x30, 0xEF), 1);
    EXPECT_EQ(control.regs[0x11100030], 0xEFu);
    EXPECT_EQ(port.WritePCSRegister(0x4, 0x12), 1);
    EXPECT_EQ(control.regs[0x12000004], 0x12u);
    EXPECT_EQ(port.ReadCoreRegister(0x20, &value), 1);
    EXPECT_EQ(value, 0xCDu);
    EXPECT_EQ(port.ReadPortRegister(0x10, &value), 1);
    EXPECT_EQ(value, 0xABu);
    EXPECT_NE(Log().find("CPCIERCPort::ReadPortRegister , data:ab , offset:10 , m_PortBase:11140000 , "
                         "m_PortBase + offset:11140010"),
              std::string::npos);
    EXPECT_NE(Log().find("CPCIERCPort::WriteCoreRegister , data:cd , offset:20 , m_CoreBase:11180000 , "
                         "m_CoreBase + offset:11180020"),
              std::string::npos);
    EXPECT_EQ(port.SMNIND_RD(0), -1);
    EXPECT_EQ(port.PHY_RD(0), -1);
    EXPECT_EQ(port.GetReportDevice(), nullptr);
}

} // namespace
} // namespace hvx::test
