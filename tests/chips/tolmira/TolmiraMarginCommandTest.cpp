// Lane Margining commands on the Vessar and Wyndral root ports, against the receiver model of the
// simulated Vessar: receiver rules, payloads, lane mirroring, status matching and lanes outside the link.
#include "TolmiraSim.h"

#include "chips/tolmira/VSRMarginCommand.h"
#include "platform/sim/models/LaneMarginingModel.h"

#include <gtest/gtest.h>

#include <memory>

namespace hvx::test {
namespace {

template <class Command>
std::unique_ptr<Command> make(CPCIEGen4MarginCommand::Command id, CVSRRCPort* port)
{
    CPCIEGen4MarginCommand::MarginConfig row;
    CPCIEGen4MarginCommand::GetMarginConfig(id, row);
    return std::make_unique<Command>(id, port, row, 0, std::uint8_t(port->GetPortLinkWidth()));
}

class TolmiraCommandTest : public TolmiraSimTest {
protected:
    // Control-register writes into the capability of the port at 00:dd.f.
    std::vector<hvx::platform::sim::Access> controlWrites(unsigned device, unsigned function)
    {
        return Trace().filter(
            TraceFilter().kind(AccessKind::Config).range(At(0, device, function, 0x440), At(0, device, function, 0x4C8)).writes());
    }
};

struct CommandCase {
    const char* name;
    CPCIEGen4MarginCommand::Command id;
    std::uint8_t receiver, payload, lane;
    std::int32_t write;         // WriteCommand's result
    std::uint16_t control;      // the control word written (when written)
    std::int32_t execute;       // Execute's result
    std::uint8_t response;      // the payload Execute hands back (when accepted)
};

class TolmiraCommandCases : public TolmiraCommandTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(TolmiraCommandCases, WritesChecksAndMasks)
{
    const CommandCase c = GetParam();
    load("vessar.json");
    CVSRRCPort* port = this->port(0, 1, 1);
    std::unique_ptr<CPCIEGen4MarginCommand> command;
    switch (c.id) {
    case CPCIEGen4MarginCommand::SET_ERROR_COUNT_LIMIT: command = make<CVSRSetErrLimitCommand>(c.id, port); break;
    case CPCIEGen4MarginCommand::GO_TO_NORMAL: command = make<CVSRNormalSettingCommand>(c.id, port); break;
    case CPCIEGen4MarginCommand::CLEAR_ERROR_LOG: command = make<CVSRClearErrLogCommand>(c.id, port); break;
    default: command = make<CVSRMarginCommand>(c.id, port); break;
    }
    m_machine->trace().clear();
    EXPECT_EQ(command->WriteCommand(c.receiver, c.payload, c.lane), c.write);
    const auto writes = controlWrites(1, 1);
    if (c.write == 0) {
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].address, At(0, 1, 1, 0x448 + 4 * c.lane));
        EXPECT_EQ(writes[0].width, 2u);
        EXPECT_EQ(writes[0].value, c.control);
    } else {
        EXPECT_TRUE(writes.empty());
    }
    std::uint8_t response = 0xEE;
    EXPECT_EQ(command->Execute(c.receiver, c.payload, c.lane, response), c.execute);
    if (c.execute == 0) {
        EXPECT_EQ(response, c.response);
    }
}

using C = CPCIEGen4MarginCommand;
INSTANTIATE_TEST_SUITE_P(
    Commands, TolmiraCommandCases,
    ::testing::Values(
        CommandCase{"NoCommandToReceiverOneIsRefused", C::NO_COMMAND, 1, 0, 0, -2, 0, -1, 0},
        CommandCase{"NoCommandBroadcast", C::NO_COMMAND, 0, 0, 1, 0, 0x9C38, 0, 0x9C},
        CommandCase{"RetimerAccessToReceiverTwo", C::ACCESS_RETIMER, 2, 0x20, 0, 0, 0x200A, -1, 0},
        CommandCase{"RetimerAccessToReceiverOneIsRefused", C::ACCESS_RETIMER, 1, 0x20, 0, -2, 0, -1, 0},
        CommandCase{"RetimerAccessToReceiverSixIsRefused", C::ACCESS_RETIMER, 6, 0x20, 0, -2, 0, -1, 0},
        // The receiver reports capabilities 7; the answer is masked with 0x1F.
        CommandCase{"MarginCapIsMasked", C::MARGIN_CAP, 1, 0, 2, 0, 0x8809, 0, 0x07},
        CommandCase{"NumTimingSteps", C::NUM_TIMING_STEPS, 1, 0, 3, 0, 0x8A09, 0, 16},
        CommandCase{"ErrorLimitFiveIsPayloadC5", C::SET_ERROR_COUNT_LIMIT, 1, 5, 0, 0, 0xC511, 0, 0x05},
        CommandCase{"GoToNormal", C::GO_TO_NORMAL, 1, 0, 1, 0, 0x0F11, 0, 0x0F},
        CommandCase{"GoToNormalBroadcast", C::GO_TO_NORMAL, 0, 0, 1, 0, 0x0F10, 0, 0x0F},
        CommandCase{"ClearErrorLog", C::CLEAR_ERROR_LOG, 1, 0, 0, 0, 0x5511, 0, 0x55},
        // Lanes outside the x4 link are refused before anything is written.
        CommandCase{"LaneFourOfAByFourLink", C::MARGIN_CAP, 1, 0, 4, -1, 0, -1, 0},
        CommandCase{"LaneBeyondTheRegisters", C::MARGIN_CAP, 1, 0, 40, -1, 0, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TolmiraCommandTest, ResponseChecksOfTheSettingCommands)
{
    load("vessar.json");
    CVSRRCPort* port = this->port(0, 1, 1);
    auto limit = make<CVSRSetErrLimitCommand>(C::SET_ERROR_COUNT_LIMIT, port);
    auto normal = make<CVSRNormalSettingCommand>(C::GO_TO_NORMAL, port);
    auto clear = make<CVSRClearErrLogCommand>(C::CLEAR_ERROR_LOG, port);
    EXPECT_FALSE(limit->CheckResponse(2, 0xBF));
    EXPECT_TRUE(limit->CheckResponse(2, 0xC0));
    EXPECT_TRUE(limit->CheckResponse(2, 0xFF));
    EXPECT_FALSE(limit->CheckResponse(3, 0xC5));
    EXPECT_TRUE(normal->CheckResponse(2, 0x0F));
    EXPECT_FALSE(normal->CheckResponse(2, 0x55));
    EXPECT_TRUE(clear->CheckResponse(2, 0x55));
    EXPECT_FALSE(clear->CheckResponse(2, 0x0F));
    EXPECT_NE(Log().find("Response check failed for Go To Normal"), std::string::npos);
}

TEST_F(TolmiraCommandTest, AnswersOfAnotherTypeOrReceiverFail)
{
    load("vessar.json");
    CVSRRCPort* port = this->port(0, 1, 1);
    auto cap = make<CVSRMarginCommand>(C::MARGIN_CAP, port);
    std::uint8_t rx = 0, type = 0, payload = 0xEE;
    // A lane that was never sent a command answers nothing of the report's type.
    EXPECT_FALSE(cap->ReadStatus(3, 1, rx, type, payload));
    EXPECT_EQ(payload, 0xEE);
    EXPECT_NE(Log().find(" Lane Status Resp Payload [ 0 ] :0"), std::string::npos);
    // Receiver 1's answer does not count for receiver 6.
    EXPECT_EQ(cap->WriteCommand(1, 0, 3), 0);
    hvx::platform::Platform::current().clock().sleepMicroseconds(10);
    EXPECT_FALSE(cap->ReadStatus(3, 6, rx, type, payload));
    EXPECT_EQ(cap->ReadResponse(3, 1, rx, type, payload), 0);
    // Another command's answer is not this command's.
    EXPECT_EQ(make<CVSRNormalSettingCommand>(C::GO_TO_NORMAL, port)->ReadResponse(3, 1, rx, type, payload), -1);
}

TEST_F(TolmiraCommandTest, AReversedPortWritesAndReadsTheMirroredLane)
{
    load("vessar.json", [](MachineBuilder& b) { b.smn(0).reg(0x11240140).value(0x21); });
    CVSRRCPort* port = this->port(0, 3, 1);
    ASSERT_EQ(port->GetLaneReverseStatus(), 1u);
    auto cap = make<CVSRMarginCommand>(C::MARGIN_CAP, port);
    m_machine->trace().clear();
    std::uint8_t response = 0;
    EXPECT_EQ(cap->Execute(1, 0, 0, response), 0);
    EXPECT_EQ(response, 0x07);
    const auto writes = controlWrites(3, 1);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].address, At(0, 3, 1, 0x440 + 0x44)); // lane 15
    // The status of lane 15 answered, lane 0's was never read.
    EXPECT_EQ(Trace().count(TraceFilter().kind(AccessKind::Config).at(At(0, 3, 1, 0x440 + 0x0A)).reads()), 0u);
    EXPECT_EQ(Trace().count(TraceFilter().kind(AccessKind::Config).at(At(0, 3, 1, 0x440 + 0x46)).reads()), 2u);
    // Lane 16 of the x16 link is refused.
    m_machine->trace().clear();
    EXPECT_EQ(cap->WriteCommand(1, 0, 16), -1);
    EXPECT_TRUE(controlWrites(3, 1).empty());
    EXPECT_NE(Log().find("CVSRMarginCommand::WriteRegister Margin Command = Margin Cap Lane: 16 outside the link"),
              std::string::npos);
}

TEST_F(TolmiraCommandTest, AForcedReversalStrapKeepsTheLane)
{
    load("vessar.json", [](MachineBuilder& b) { b.smn(0).reg(0x11240304).value(1); });
    CVSRRCPort* port = this->port(0, 3, 1);
    ASSERT_EQ(port->GetLaneReverseStatus(), 2u);
    auto cap = make<CVSRMarginCommand>(C::MARGIN_CAP, port);
    m_machine->trace().clear();
    EXPECT_EQ(cap->WriteCommand(1, 0, 0), 0);
    const auto writes = controlWrites(3, 1);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].address, At(0, 3, 1, 0x448));
}

TEST_F(TolmiraCommandTest, WyndralCommandsNameTheirClass)
{
    load("wyndral.json");
    CWDLRCPort* port = this->port<CWDLRCPort>(0, 2, 1);
    auto none = make<CWDLMarginCommand>(C::NO_COMMAND, port);
    EXPECT_EQ(none->WriteCommand(3, 0, 0), -2);
    EXPECT_NE(Log().find("CWDLMarginCommand::WriteRegister  Margin Command = No Command with Receiver Number = 3 "
                         "combination not valid."),
              std::string::npos);
    auto normal = make<CWDLNormalSettingCommand>(C::GO_TO_NORMAL, port);
    std::uint8_t response = 0;
    EXPECT_EQ(normal->Execute(1, 0, 3, response), 0);
    EXPECT_EQ(normal->GetPort(), port);
}

} // namespace
} // namespace hvx::test
