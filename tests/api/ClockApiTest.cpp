// The clock family of the second-generation interface on the scripted test device: id translation,
// capability words, option bytes, status items, id coverage, checks, instances, dividers, the clock tree,
// core clocks, counters and the message buffer.
#include "ScriptedApiFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "access/ToolLog.h"
#include "api/mq2/ClockIds.h"
#include "device/Tool.h"

namespace hvx::test {
namespace {

using hvx::api::mq2::ClockIdToControlId;
using hvx::api::mq2::ControlIdToClockId;

constexpr std::uint32_t kMarker = 0xA5A5A5A5u;

TEST(ClockIds, EveryPublicIdComesBackAndTheEdgesAreRefused)
{
    std::vector<bool> seen(139, false);
    for (std::uint32_t id = 0; id < 138; ++id) {
        std::uint32_t control = 0;
        std::uint32_t back = 999;
        ASSERT_TRUE(ClockIdToControlId(id, control)) << id;
        ASSERT_GE(control, 1u);
        ASSERT_LE(control, 138u);
        EXPECT_FALSE(seen[control]) << "control id " << control << " taken twice";
        seen[control] = true;
        ASSERT_TRUE(ControlIdToClockId(control, back));
        EXPECT_EQ(back, id);
    }
    std::uint32_t value = 7;
    EXPECT_TRUE(ClockIdToControlId(12, value));
    EXPECT_EQ(value, 94u);
    EXPECT_TRUE(ControlIdToClockId(94, value));
    EXPECT_EQ(value, 12u);
    // Rows of the table: the first and last id of a run.
    const std::pair<std::uint32_t, std::uint32_t> rows[] = {{0, 1},    {11, 12},   {13, 13},  {51, 51},   {52, 55},
                                                            {55, 63},  {56, 57},   {60, 61},  {61, 52},   {63, 54},
                                                            {83, 93},  {84, 83},   {93, 92},  {94, 95},   {100, 102},
                                                            {108, 110}, {109, 119}, {128, 138}, {129, 111}, {137, 101}};
    for (const auto& [id, control] : rows) {
        EXPECT_TRUE(ClockIdToControlId(id, value));
        EXPECT_EQ(value, control) << id;
    }
    value = 7;
    EXPECT_FALSE(ClockIdToControlId(138, value));
    EXPECT_FALSE(ControlIdToClockId(0, value));
    EXPECT_FALSE(ControlIdToClockId(139, value));
    EXPECT_EQ(value, 7u);
}

class ClockApiTest : public ScriptedApiTest {
protected:
    void SetUp() override
    {
        ScriptedApiTest::SetUp();
        clock().domains[0] = ScriptedClock{0x3, 80000, 0x9, 4, 2.0, {}, {}, {}, {}, "SCLK"};
        clock().domains[1] = ScriptedClock{0x3, 100000, 0x9, 0, 0.0, {}, {}, {}, {}, "MCLK"};
        clock().domains[11] = ScriptedClock{0x1, 2700, 0x9, 0, 0.0, {}, {}, {}, {}, "REFCLK"};
        clock().domains[12] = ScriptedClock{0x1, 300000, 0x9, 0, 0.0, {}, {}, {}, {}, "MAINPLL"};
        clock().clocks[30] = ScriptedClock{0x1, 50000, 0x2, 8, 5.5, {}, {}, {}, {}, "C30"};
        clock().plls[95] = ScriptedPll{0x1, 200000, 10000, 0x2 | 0x8, 16, 3.0, "PLLA", {}};
        start();
    }
    std::vector<std::string> calls(const std::string& op) const { return m_system.gpu.clock->script.callsOf(op); }
};

TEST_F(ClockApiTest, CapabilityWordsMapBitByBit)
{
    struct Row {
        std::uint32_t control;
        std::uint32_t exposed;
    };
    const Row rows[] = {
        {0x3, 0x7},           {0x1, 0x5},           {0x2, 0x6},           {0x4, 0x20},          {0x8, 0x40},
        {0x10, 0x0},          {0x20, 0x80},         {0x40, 0x100},        {0x80, 0x200},        {0x100, 0x0},
        {0x200, 0x200000},    {0x400, 0x400000},    {0x800, 0x800000},    {0x1000, 0x1000000},  {0x2000, 0x2000000},
        {0x4000, 0x4000000},  {0x8000, 0x8000000},  {0x10000, 0x10000000}, {0x20000, 0x20000000},
        {0x40000, 0x40000000}, {0x80000, 0x80000000}, {0x100000, 0x1000}, {0x200000, 0x0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        // Through a domain, a by-id clock and a PLL.
        clock().domains[0].capability = row.control;
        clock().clocks[30].capability = row.control;
        clock().plls[95].capability = row.control;
        for (std::uint32_t id : {0u, 30u, 94u}) {
            std::uint32_t word = kMarker;
            EXPECT_EQ(MQ2_CLOCK_QueryClock(gpu(), id, &word), 0) << id;
            EXPECT_EQ(word, row.exposed) << id;
        }
    }
    EXPECT_EQ(calls("QueryClk").back(), "QueryClk(30)");
    EXPECT_EQ(calls("QueryPLL").back(), "QueryPLL(95)");
    // Tree-only ids and ids past the table.
    for (std::uint32_t id : {61u, 62u, 63u, 129u, 130u, 136u, 138u}) {
        std::uint32_t word = kMarker;
        EXPECT_EQ(MQ2_CLOCK_QueryClock(gpu(), id, &word), 3) << id;
        EXPECT_EQ(word, kMarker);
    }
}

TEST_F(ClockApiTest, SetFlagsBecomeOptionBytes)
{
    auto bytes = [](std::initializer_list<int> set) {
        std::string out;
        for (int i = 0; i < 21; ++i) {
            if (i)
                out += ',';
            out += std::find(set.begin(), set.end(), i) != set.end() ? '1' : '0';
        }
        return out;
    };
    struct Row {
        std::uint32_t flag;
        std::string setClocks; // the engine-and-memory set
        std::string setClock;  // the one-clock set
    };
    const Row rows[] = {
        {0x2, bytes({1}), bytes({})},
        {0x10, bytes({7}), bytes({})},
        {0x400000, bytes({4}), bytes({})},
        {0x1000000, bytes({13}), bytes({13})},
        {0x2000000, bytes({2, 14}), bytes({14})},
        {0x4000000, bytes({5}), bytes({15})},
        {0x8000000, bytes({6, 16}), bytes({16})},
        {0x10000000, bytes({0, 17}), bytes({0, 17})},
        {0x20000000, bytes({9, 10, 18}), bytes({9, 10, 18})},
        {0x40000000, bytes({11, 20}), bytes({20})},
        {0x80000000, bytes({}), bytes({12})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flag);
        clock().script.calls.clear();
        std::uint32_t engineWord = 0, memoryWord = 0;
        ASSERT_EQ(MQ2_CLOCK_SetClocks(gpu(), 0, &engineWord, 0, &memoryWord, row.flag), 0);
        EXPECT_EQ(calls("SetClocks").at(0), "SetClocks(0,0,0,0," + row.setClocks + ")");
        ASSERT_EQ(MQ2_CLOCK_SetClock(gpu(), 30, 60000, row.flag), 0);
        EXPECT_EQ(calls("CheckClock").at(0), "CheckClock(30,60000," + row.setClock + ")");
        EXPECT_EQ(calls("SetClk").at(0), "SetClk(30,60000," + row.setClock + ")");
    }
}

TEST_F(ClockApiTest, ReadFlagsBecomeReadOptionBytes)
{
    // Bits 17..24, one a byte; the plain reads take all eight, the instance reads the first four.
    for (std::uint32_t bit = 17; bit <= 25; ++bit) {
        SCOPED_TRACE(bit);
        clock().script.calls.clear();
        std::string all = "1";
        std::string four = "1";
        for (std::uint32_t b = 17; b <= 24; ++b) {
            all += b == bit ? ",1" : ",0";
            four += (b == bit && b <= 20) ? ",1" : ",0";
        }
        std::uint32_t e = 0, m = 0, e1 = 0;
        ASSERT_EQ(MQ2_CLOCK_GetClocks(gpu(), &e, &m, 1u << bit), 0);
        EXPECT_EQ(calls("GetClocks").at(0), "GetClocks(" + all + "," + (bit == 24 ? "1" : "0") + ")");
        ASSERT_EQ(MQ2_CLOCK_GetClock(gpu(), 0, &e, 1u << bit), 0);
        EXPECT_EQ(calls("SetClockReadOptions").at(0), "SetClockReadOptions(" + all + ")");
        ASSERT_EQ(MQ2_CLOCK_GetClocksInstance(gpu(), &e, &e1, &m, 1u << bit), 0);
        EXPECT_EQ(calls("GetClocksInstance").at(0), "GetClocksInstance(" + four + ")");
    }
    // A refused read-option setter ends the read.
    clock().readOptionsAccepted = false;
    clock().script.calls.clear();
    std::uint32_t f = kMarker;
    EXPECT_EQ(MQ2_CLOCK_GetClock(gpu(), 0, &f, 0), 1);
    EXPECT_EQ(f, kMarker);
    EXPECT_TRUE(calls("GetDomain").empty());
}

TEST_F(ClockApiTest, StatusItemsReadTheStatusBits)
{
    struct Row {
        std::uint32_t status;
        std::uint32_t item;
        std::int32_t result;
        std::uint32_t value;
    };
    const Row rows[] = {
        {0x1, 1, 0, 0},    {0x3, 1, 0, 0},    {0x2, 1, 0, 1},    {0x0, 1, 1, 0},    {0x4, 1, 1, 0},
        {0x4, 2, 0, 2},    {0x0, 2, 0, 0},    {0x8, 3, 0, 0},    {0x0, 3, 0, 1},    {0x10, 4, 0, 1},
        {0x40, 5, 0, 1},   {0x20, 5, 0, 0},   {0x80, 6, 0, 1},   {0x400, 7, 0, 1},  {0x800, 8, 0, 1},
        {0x1000, 9, 0, 1}, {0x2000, 10, 0, 1}, {0x2000, 9, 0, 0}, {0xFFFF, 11, 3, 0}, {0xFFFF, 0, 3, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.status) + " item " + std::to_string(row.item));
        clock().domains[0].status = row.status;
        clock().clocks[30].status = row.status;
        for (std::uint32_t id : {0u, 30u}) {
            std::uint32_t value = kMarker;
            EXPECT_EQ(MQ2_CLOCK_GetClockStatus(gpu(), id, row.item, &value), row.result);
            EXPECT_EQ(value, row.value);
        }
    }
    // REFCLK, ids 12..15 and the PLLs have no status; the value is still cleared first.
    for (std::uint32_t id : {11u, 12u, 15u, 94u, 137u}) {
        std::uint32_t value = kMarker;
        EXPECT_EQ(MQ2_CLOCK_GetClockStatus(gpu(), id, 1, &value), 3) << id;
        EXPECT_EQ(value, 0u);
    }
}

// Each entry point with the ids it does not serve and its null-pointer answer.
struct CoverageRow {
    const char* name;
    std::function<std::int32_t(std::uint32_t handle, std::uint32_t id, bool nullOut)> call;
    std::vector<std::uint32_t> unserved;
};

std::vector<CoverageRow> coverage()
{
    auto out = [](bool nullOut, std::uint32_t& cell) { return nullOut ? nullptr : &cell; };
    return {
        {"QueryClock",
         [=](std::uint32_t h, std::uint32_t id, bool n) {
             std::uint32_t c = 0;
             return MQ2_CLOCK_QueryClock(h, id, out(n, c));
         },
         {61, 62, 63, 129, 130, 136, 138}},
        {"GetClock",
         [=](std::uint32_t h, std::uint32_t id, bool n) {
             std::uint32_t c = 0;
             return MQ2_CLOCK_GetClock(h, id, out(n, c), 0);
         },
         {61, 63, 130, 138}},
        {"SetClock", [](std::uint32_t h, std::uint32_t id, bool) { return MQ2_CLOCK_SetClock(h, id, 100, 0); },
         {26, 62, 80, 81, 97, 130, 138}},
        {"GetPLLStatus",
         [=](std::uint32_t h, std::uint32_t id, bool n) {
             std::uint32_t c = 0;
             return MQ2_CLOCK_GetPLLStatus(h, id, out(n, c));
         },
         {0, 11, 13, 93, 129, 136, 138}},
        {"GetClockDivider",
         [=](std::uint32_t h, std::uint32_t id, bool n) {
             std::uint32_t c = 0;
             double d = 0;
             return MQ2_CLOCK_GetClockDivider(h, id, out(n, c), &d);
         },
         {26, 61, 62, 63, 97, 137}},
        {"SetClockDivider",
         [](std::uint32_t h, std::uint32_t id, bool) { return MQ2_CLOCK_SetClockDivider(h, id, 0, 2.0); },
         {26, 61, 63, 97, 137}},
        {"GetClockStatus",
         [=](std::uint32_t h, std::uint32_t id, bool n) {
             std::uint32_t c = 0;
             return MQ2_CLOCK_GetClockStatus(h, id, 1, out(n, c));
         },
         {11, 12, 15, 61, 94, 137}},
        {"EnableDisableClockFeature",
         [](std::uint32_t h, std::uint32_t id, bool n) {
             const std::uint32_t on = 1;
             return MQ2_CLOCK_EnableDisableClockFeature(h, id, 1, n ? nullptr : &on);
         },
         {0, 18, 20}},
        {"GetClockChildCount",
         [=](std::uint32_t h, std::uint32_t id, bool n) {
             std::uint32_t c = 0;
             return MQ2_CLOCK_GetClockChildCount(h, id, out(n, c));
         },
         {138}},
        {"Reserved", [](std::uint32_t h, std::uint32_t, bool) { return MQ2_CLOCK_Reserved(h); }, {}},
    };
}

TEST_F(ClockApiTest, IdsOutsideAnEntryPointsRangeGiveThreeAndNoControlGivesThreeFirst)
{
    clock().clocks[27] = clock().clocks[81] = clock().clocks[30];
    for (const CoverageRow& row : coverage()) {
        SCOPED_TRACE(row.name);
        for (std::uint32_t id : row.unserved)
            EXPECT_EQ(row.call(gpu(), id, false), 3) << id;
        // No device, a package, a core: no clock control, before the arguments are looked at.
        for (std::uint32_t handle : {0u, unknownHandle(), m_system.packageHandle, m_system.coreHandles[0]})
            EXPECT_EQ(row.call(handle, 0, true), 3) << handle;
    }
    // Clock 26 and 80 are checked before they are refused; 97 is refused after the check.
    clock().clocks[26] = clock().clocks[80] = clock().clocks[30];
    clock().script.calls.clear();
    EXPECT_EQ(MQ2_CLOCK_SetClock(gpu(), 26, 100, 0), 3);
    EXPECT_EQ(MQ2_CLOCK_SetClock(gpu(), 80, 100, 0), 3);
    EXPECT_EQ(calls("CheckClock").size(), 2u);
    EXPECT_TRUE(calls("SetClk").empty());
    // The die answers through its own clock control.
    dieClock().domains[0] = clock().domains[0];
    std::uint32_t f = 0;
    EXPECT_EQ(MQ2_CLOCK_GetClock(die(), 0, &f, 0), 0);
    EXPECT_EQ(f, 80000u);
    EXPECT_EQ(dieClock().script.callsOf("GetDomain").size(), 1u);
    EXPECT_EQ(countLogged("unexpected error"), 0u);
}

TEST_F(ClockApiTest, NullPointersGiveOneAndTouchNothing)
{
    std::uint32_t word = 0, value = kMarker;
    double d = 0;
    EXPECT_EQ(MQ2_CLOCK_GetClocks(gpu(), nullptr, &value, 0), 1);
    EXPECT_EQ(MQ2_CLOCK_GetClocks(gpu(), &value, nullptr, 0), 1);
    EXPECT_EQ(MQ2_CLOCK_GetClocksInstance(gpu(), &value, nullptr, &value, 0), 1);
    EXPECT_EQ(MQ2_CLOCK_SetClocks(gpu(), 1, nullptr, 1, &word, 0), 1);
    EXPECT_EQ(MQ2_CLOCK_SetClocks(gpu(), 1, &word, 1, nullptr, 0), 1);
    EXPECT_EQ(MQ2_CLOCK_SetClocksInstance(gpu(), 1, nullptr, 1, &word, 0, 1), 1);
    EXPECT_EQ(MQ2_CLOCK_GetPLLClock(gpu(), 94, nullptr, 0), 1);
    EXPECT_EQ(MQ2_CLOCK_GetRefClock(gpu(), 94, nullptr, 0), 1);
    EXPECT_EQ(MQ2_CLOCK_GetClockDivider(gpu(), 0, &word, nullptr), 1);
    EXPECT_EQ(MQ2_CLOCK_GetJIRInstCount(gpu(), 0, nullptr), 1);
    EXPECT_EQ(MQ2_CLOCK_SetDeepSleepFrequency(gpu(), 0, nullptr), 1);
    EXPECT_EQ(MQ2_CLOCK_GetClockName(gpu(), 94, nullptr, 16), 1);
    EXPECT_EQ(MQ2_CLOCK_GetClockChild(gpu(), 94, 0, nullptr, &word), 1);
    EXPECT_EQ(MQ2_CLOCK_GetClockStretcherStatus(gpu(), 1, nullptr), 1);
    EXPECT_EQ(MQ2_CLOCK_GetNoClockCounters(gpu(), nullptr), 1);
    EXPECT_EQ(MQ2_CLOCK_GetClockDivider(gpu(), 0, nullptr, &d), 1);
    EXPECT_TRUE(calls("SetClocks").empty());
    EXPECT_TRUE(calls("GetClocks").empty());
    EXPECT_TRUE(calls("CheckClock").empty());
    EXPECT_EQ(value, kMarker);
}

TEST_F(ClockApiTest, ARefusedCheckGivesFiveAndSetsNothing)
{
    std::uint32_t engineWord = 0x11, memoryWord = 0x22;
    // Zero clocks are not checked; both zero checks nothing and still sets.
    EXPECT_EQ(MQ2_CLOCK_SetClocks(gpu(), 0, &engineWord, 90000, &memoryWord, 0), 0);
    EXPECT_EQ(calls("CheckClock"), std::vector<std::string>{"CheckClock(2,90000," + optionBytes(ClockOptions{}) + ")"});
    clock().script.calls.clear();
    EXPECT_EQ(MQ2_CLOCK_SetClocks(gpu(), 0, &engineWord, 0, &memoryWord, 0), 0);
    EXPECT_TRUE(calls("CheckClock").empty());
    EXPECT_EQ(calls("SetClocks").size(), 1u);
    // The engine clock refused: 5, nothing set.
    clock().refused = {1};
    clock().script.calls.clear();
    EXPECT_EQ(MQ2_CLOCK_SetClocks(gpu(), 70000, &engineWord, 90000, &memoryWord, 0), 5);
    EXPECT_EQ(MQ2_CLOCK_SetClocksInstance(gpu(), 70000, &engineWord, 90000, &memoryWord, 0, 1), 5);
    EXPECT_TRUE(calls("SetClocks").empty());
    EXPECT_TRUE(calls("SetClocksInstance").empty());
    // One clock refused by its control id.
    clock().refused = {30, 95};
    EXPECT_EQ(MQ2_CLOCK_SetClock(gpu(), 30, 60000, 0), 5);
    EXPECT_EQ(MQ2_CLOCK_SetClock(gpu(), 94, 60000, 0), 5);
    EXPECT_EQ(MQ2_CLOCK_SetClockInstance(gpu(), 30, 0, 60000, 0), 5);
    EXPECT_TRUE(calls("SetClk").empty());
    EXPECT_TRUE(calls("SetPLL").empty());
    EXPECT_EQ(clock().clocks[30].frequency, 50000u);
    // Accepted: the words reach the control, the values are set.
    clock().refused.clear();
    EXPECT_EQ(MQ2_CLOCK_SetClocks(gpu(), 70000, &engineWord, 90000, &memoryWord, 0), 0);
    EXPECT_EQ(calls("SetClocks").back(), "SetClocks(70000,17,90000,34," + optionBytes(ClockOptions{}) + ")");
    EXPECT_EQ(MQ2_CLOCK_SetClock(gpu(), 94, 60000, 0), 0);
    EXPECT_EQ(clock().plls[95].frequency, 60000u);
    // A refusing control: 1.
    clock().script.answer("SetClk", {0});
    EXPECT_EQ(MQ2_CLOCK_SetClock(gpu(), 30, 61000, 0), 1);
}

TEST_F(ClockApiTest, PllAndReferenceReadsAndTheDividerLimit)
{
    std::uint32_t f = 0, status = 0, code = 0;
    double divider = 0;
    // Id 12 is the main PLL's domain operation; other ids the PLL by control id.
    EXPECT_EQ(MQ2_CLOCK_GetPLLClock(gpu(), 12, &f, 0), 0);
    EXPECT_EQ(f, 300000u);
    EXPECT_EQ(MQ2_CLOCK_GetPLLClock(gpu(), 94, &f, 0), 0);
    EXPECT_EQ(f, 200000u);
    EXPECT_EQ(MQ2_CLOCK_GetPLLClock(gpu(), 138, &f, 0), 1);
    EXPECT_EQ(MQ2_CLOCK_GetPLLClock(gpu(), 95, &f, 0), 1);
    EXPECT_EQ(MQ2_CLOCK_GetPLLStatus(gpu(), 94, &status), 0);
    EXPECT_EQ(status, 0xAu);
    EXPECT_EQ(MQ2_CLOCK_GetPLLStatus(gpu(), 12, &status), 1); // control id 94 has no PLL in the table
    EXPECT_EQ(calls("GetPLLStatus").back(), "GetPLLStatus(94)");
    // Ids 11 and 12 read REFCLK.
    for (std::uint32_t id : {11u, 12u}) {
        f = 0;
        EXPECT_EQ(MQ2_CLOCK_GetRefClock(gpu(), id, &f, 0), 0);
        EXPECT_EQ(f, 2700u);
    }
    EXPECT_EQ(MQ2_CLOCK_GetRefClock(gpu(), 94, &f, 0), 0);
    EXPECT_EQ(f, 10000u);
    // Dividers of a domain, a PLL (94..96) and a by-id clock; above 512 is a failure.
    EXPECT_EQ(MQ2_CLOCK_GetClockDivider(gpu(), 0, &code, &divider), 0);
    EXPECT_EQ(code, 4u);
    EXPECT_EQ(divider, 2.0);
    EXPECT_EQ(MQ2_CLOCK_GetClockDivider(gpu(), 94, &code, &divider), 0);
    EXPECT_EQ(code, 16u);
    EXPECT_EQ(MQ2_CLOCK_GetClockDivider(gpu(), 30, &code, &divider), 0);
    EXPECT_EQ(divider, 5.5);
    for (const auto& [value, status512] : {std::pair{512.0, 0}, std::pair{512.5, 1}}) {
        clock().clocks[30].divider = value;
        EXPECT_EQ(MQ2_CLOCK_GetClockDivider(gpu(), 30, &code, &divider), status512) << value;
    }
    // The set receives the use-nearest bit.
    EXPECT_EQ(MQ2_CLOCK_SetClockDivider(gpu(), 0, 0x10000000, 3.25), 0);
    EXPECT_EQ(MQ2_CLOCK_SetClockDivider(gpu(), 94, 0, 6.0), 0);
    EXPECT_EQ(MQ2_CLOCK_SetClockDivider(gpu(), 30, 0x10000000, 7.0), 0);
    EXPECT_EQ(calls("SetDomainDivider").back(), "SetDomainDivider(0,1,3.25)");
    EXPECT_EQ(calls("SetPLLDivider").back(), "SetPLLDivider(95,0,6)");
    EXPECT_EQ(calls("SetClkDivider").back(), "SetClkDivider(30,1,7)");
}

TEST_F(ClockApiTest, InstanceCallsFollowTheInstanceCount)
{
    // Clock 4 (DCLK) with four instances as a domain, clock 44 (control id 44) with one.
    ScriptedClock dclk{0x3, 40000, 0x9, 0, 0.0, {41000, 42000, 43000, 44000}, {0x1, 0x2, 0x1, 0x8}, {}, {}, "DCLK"};
    clock().domains[4] = dclk;
    clock().clocks[44] = ScriptedClock{0x3, 44000, 0x1, 0, 0.0, {}, {}, {}, {}, "C44"};
    std::uint32_t count = 0;
    EXPECT_EQ(MQ2_CLOCK_GetJIRInstCount(gpu(), 4, &count), 0);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(MQ2_CLOCK_GetJIRInstCount(gpu(), 44, &count), 0);
    EXPECT_EQ(count, 1u);
    // Ids without instances are not asked.
    clock().script.calls.clear();
    EXPECT_EQ(MQ2_CLOCK_GetJIRInstCount(gpu(), 1, &count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(calls("GetClkInstanceCount").empty());

    std::uint32_t f = 0, value = 0;
    // Four instances: the instance operations.
    EXPECT_EQ(MQ2_CLOCK_GetClockInstance(gpu(), 4, 2, &f, 0x20000 | 0x200000), 0);
    EXPECT_EQ(f, 43000u);
    EXPECT_EQ(calls("SetClockReadOptions").back(), "SetClockReadOptions(1,1,0,0,0,0,0,0,0)");
    EXPECT_EQ(MQ2_CLOCK_SetClockInstance(gpu(), 4, 1, 45000, 0x10000000), 0);
    ClockOptions nearest;
    nearest.UseNearest = 1;
    nearest.UseDFLL = 1;
    EXPECT_EQ(calls("SetClkInstance").back(), "SetClkInstance(5,45000,1," + optionBytes(nearest) + ")");
    EXPECT_EQ(MQ2_CLOCK_GetClockInstanceStatus(gpu(), 4, 1, 1, &value), 0);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(MQ2_CLOCK_GetClockInstanceStatus(gpu(), 4, 3, 3, &value), 0);
    EXPECT_EQ(value, 0u);
    // The instance number is one byte.
    EXPECT_EQ(MQ2_CLOCK_GetClockInstance(gpu(), 4, 0x102, &f, 0), 0);
    EXPECT_EQ(f, 43000u);
    // One instance: the plain operations, the instance ignored.
    clock().script.calls.clear();
    EXPECT_EQ(MQ2_CLOCK_GetClockInstance(gpu(), 44, 3, &f, 0), 0);
    EXPECT_EQ(f, 44000u);
    EXPECT_EQ(calls("GetClk"), std::vector<std::string>{"GetClk(44)"});
    EXPECT_EQ(MQ2_CLOCK_SetClockInstance(gpu(), 44, 3, 46000, 0), 0);
    EXPECT_EQ(calls("SetClk").size(), 1u);
    EXPECT_EQ(MQ2_CLOCK_GetClockInstanceStatus(gpu(), 44, 3, 1, &value), 0);
    EXPECT_EQ(calls("GetClkStatus"), std::vector<std::string>{"GetClkStatus(44)"});
    EXPECT_TRUE(calls("GetClkInstance").empty());
    // Clock 0 with four instances: instance reads refused (3), status served.
    clock().domains[0].instanceFrequencies = {1, 2, 3, 4};
    clock().domains[0].instanceStatus = {0x1, 0x1, 0x1, 0x1};
    EXPECT_EQ(MQ2_CLOCK_GetClockInstance(gpu(), 0, 1, &f, 0), 3);
    EXPECT_EQ(MQ2_CLOCK_SetClockInstance(gpu(), 0, 1, 5, 0), 3);
    EXPECT_EQ(MQ2_CLOCK_GetClockInstanceStatus(gpu(), 0, 1, 1, &value), 0);
    // The instance counter in MHz.
    clock().domains[4].instanceMeasured = {0, 123456};
    EXPECT_EQ(MQ2_CLOCK_GetClockInstanceCounter(gpu(), 4, 1, &value), 0);
    EXPECT_EQ(value, 1234u);
    EXPECT_EQ(MQ2_CLOCK_GetClockInstanceCounter(gpu(), 4, 2, &value), 1);
    EXPECT_EQ(MQ2_CLOCK_GetClockInstanceCounter(gpu(), 138, 0, &value), 1);
}

TEST_F(ClockApiTest, TheClockTreeOfTwoPlls)
{
    // PLL 94 (public 12... control 94) with three children and PLL 95 (public 94) with two.
    clock().plls[94] = ScriptedPll{0x1, 300000, 10000, 0x2, 0, 0.0, "MAINPLL", {{1, 0}, {2, 0}, {5, 1}}};
    clock().plls[95].children = {{53, 0}, {111, 2}};
    std::uint32_t count = kMarker;
    EXPECT_EQ(MQ2_CLOCK_GetClockChildCount(gpu(), 12, &count), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(MQ2_CLOCK_GetClockChildCount(gpu(), 94, &count), 0);
    EXPECT_EQ(count, 2u);
    // A clock without children: 3 and the count cleared.
    count = kMarker;
    EXPECT_EQ(MQ2_CLOCK_GetClockChildCount(gpu(), 100, &count), 3);
    EXPECT_EQ(count, 0u);
    const std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>> children = {
        {12, 0, 0, 0}, {12, 1, 1, 0}, {12, 2, 4, 1}, {94, 0, 62, 0}, {94, 1, 129, 2}};
    for (const auto& [pll, j, childId, instance] : children) {
        std::uint32_t id = kMarker, inst = kMarker;
        EXPECT_EQ(MQ2_CLOCK_GetClockChild(gpu(), pll, j, &id, &inst), 0);
        EXPECT_EQ(id, childId) << pll << "/" << j;
        EXPECT_EQ(inst, instance);
    }
    std::uint32_t id = 0, inst = 0;
    EXPECT_EQ(MQ2_CLOCK_GetClockChild(gpu(), 94, 2, &id, &inst), 3);
    // A child whose control id has no public id.
    clock().plls[95].children.push_back({139, 0});
    EXPECT_EQ(MQ2_CLOCK_GetClockChild(gpu(), 94, 2, &id, &inst), 3);
    // Names: the PLL's name, an instance's name; cut at the length given.
    char text[16];
    EXPECT_EQ(MQ2_CLOCK_GetClockName(gpu(), 12, text, sizeof text), 0);
    EXPECT_STREQ(text, "MAINPLL");
    EXPECT_EQ(MQ2_CLOCK_GetClockName(gpu(), 12, text, 5), 0);
    EXPECT_STREQ(text, "MAIN");
    EXPECT_EQ(MQ2_CLOCK_GetClockName(gpu(), 12, text, 0), 1);
    EXPECT_EQ(MQ2_CLOCK_GetClockName(gpu(), 13, text, sizeof text), 1);
    clock().domains[4] = ScriptedClock{0x1, 0, 0, 0, 0.0, {1, 2}, {}, {"DCLK0", "DCLK1"}, {}, "DCLK"};
    EXPECT_EQ(MQ2_CLOCK_GetClockInstanceName(gpu(), 4, 1, text, sizeof text), 0);
    EXPECT_STREQ(text, "DCLK1");
    EXPECT_EQ(MQ2_CLOCK_GetClockInstanceName(gpu(), 138, 1, text, sizeof text), 1);
}

TEST_F(ClockApiTest, CoreClocksOfTheDie)
{
    auto& cpu = *m_system.die.cpuClock;
    cpu.cores = {{0, 3000}, {1, 3200}};
    std::uint32_t f = 0;
    EXPECT_EQ(MQ2_CLOCK_GetCoreClock(die(), 1, &f), 0);
    EXPECT_EQ(f, 3200u);
    EXPECT_EQ(MQ2_CLOCK_GetCoreClock(die(), 5, &f), 1);
    EXPECT_EQ(MQ2_CLOCK_GetCoreClock(die(), 1, nullptr), 1);
    // Graphics devices and other CPU nodes have no CPU clock control.
    EXPECT_EQ(MQ2_CLOCK_GetCoreClock(gpu(), 1, &f), 3);
    EXPECT_EQ(MQ2_CLOCK_GetCoreClock(m_system.packageHandle, 1, &f), 3);
    const std::pair<std::uint32_t, std::string> rows[] = {
        {0x0, "0,0,0"},         {0x2, "1,0,0"},         {0x4000000, "0,1,0"},
        {0x8000000, "0,0,1"},   {0xC000002, "1,1,1"},   {0xF3FFFFFD, "0,0,0"},
    };
    for (const auto& [flags, bytes] : rows) {
        cpu.script.calls.clear();
        EXPECT_EQ(MQ2_CLOCK_SetCoreClock(die(), 0, 3500, flags), 0);
        EXPECT_EQ(cpu.script.callsOf("SetCoreClock").at(0), "SetCoreClock(3500,0," + bytes + ")") << flags;
    }
    EXPECT_EQ(cpu.cores[0], 3500u);
}

TEST_F(ClockApiTest, CountersOfTheObservationControl)
{
    observation().counters = {{"GFXCLK", 150000}, {"SOCCLK", 60000, false}};
    std::uint32_t count = 0, value = 0;
    EXPECT_EQ(MQ2_CLOCK_GetNoClockCounters(gpu(), &count), 0);
    EXPECT_EQ(count, 2u);
    char name[32] = {};
    EXPECT_EQ(MQ2_CLOCK_GetClockCounter(gpu(), name, sizeof name, 0, &value), 0);
    EXPECT_STREQ(name, "GFXCLK");
    EXPECT_EQ(value, 150000u);
    // A counter that cannot be read; an index equal to the count.
    EXPECT_EQ(MQ2_CLOCK_GetClockCounter(gpu(), name, sizeof name, 1, &value), 1);
    EXPECT_EQ(MQ2_CLOCK_GetClockCounter(gpu(), name, sizeof name, 2, &value), 1);
    EXPECT_EQ(MQ2_CLOCK_GetClockCounterCount(gpu(), 2, &value), 1);
    EXPECT_EQ(MQ2_CLOCK_GetClockCounterInfo(gpu(), 2, name, sizeof name, &value), 1);
    std::uint32_t word = 0;
    EXPECT_EQ(MQ2_CLOCK_GetClockCounterInfo(gpu(), 1, name, 4, &word), 0);
    EXPECT_STREQ(name, "SOC");
    EXPECT_EQ(word, 1u);
    EXPECT_EQ(MQ2_CLOCK_GetClockCounterCount(gpu(), 0, &value), 0);
    EXPECT_EQ(value, 150000u);
    EXPECT_EQ(MQ2_CLOCK_GetClockCounter(gpu(), name, 0, 0, &value), 1);
    // The die's observation control; a package has none.
    m_system.die.observation->counters = {{"CCLK", 400000}};
    EXPECT_EQ(MQ2_CLOCK_GetNoClockCounters(die(), &count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(MQ2_CLOCK_GetNoClockCounters(m_system.packageHandle, &count), 3);
}

TEST_F(ClockApiTest, StretcherStatusAndTheUnbuiltSwitches)
{
    std::uint32_t value = kMarker;
    EXPECT_EQ(MQ2_CLOCK_GetClockStretcherStatus(gpu(), 1, &value), 1);
    m_system.gpu.stretcherBytes = std::make_unique<std::vector<std::uint8_t>>(
        std::vector<std::uint8_t>{1, 0, 0, 1, 0, 1, 1});
    m_system.gpu.stretcherWord = std::make_unique<std::uint32_t>(0x1234);
    for (std::uint32_t item = 1; item <= 7; ++item) {
        EXPECT_EQ(MQ2_CLOCK_GetClockStretcherStatus(gpu(), item, &value), 0);
        EXPECT_EQ(value, (*m_system.gpu.stretcherBytes)[item - 1]) << item;
    }
    EXPECT_EQ(MQ2_CLOCK_GetClockStretcherStatus(gpu(), 8, &value), 0);
    EXPECT_EQ(value, 0x1234u);
    EXPECT_EQ(MQ2_CLOCK_GetClockStretcherStatus(gpu(), 9, &value), 1);
    EXPECT_EQ(MQ2_CLOCK_GetClockStretcherStatus(gpu(), 0, &value), 1);
    EXPECT_EQ(MQ2_CLOCK_GetClockStretcherStatus(die(), 1, &value), 3);
    // The feature switch and deep-sleep frequency answer as the control does (false in the base).
    const std::uint32_t on = 1;
    EXPECT_EQ(MQ2_CLOCK_EnableDisableClockFeature(gpu(), 19, 1, &on), 1);
    EXPECT_EQ(MQ2_CLOCK_EnableDisableClockFeature(gpu(), 19, 2, &on), 1);
    clock().featureSwitchAccepted = true;
    EXPECT_EQ(MQ2_CLOCK_EnableDisableClockFeature(gpu(), 19, 1, &on), 0);
    EXPECT_EQ(calls("EnableDisableClockFeature").back(), "EnableDisableClockFeature(19,1,1)");
    std::uint32_t deepSleep = 800;
    EXPECT_EQ(MQ2_CLOCK_SetDeepSleepFrequency(gpu(), 0, &deepSleep), 1);
    EXPECT_EQ(calls("SetDeepSleepFrequency").back(), "SetDeepSleepFrequency(1,800)");
}

TEST_F(ClockApiTest, TheSetCallsEmptyTheMessageBufferAndTheFirstGenerationKeepsItsText)
{
    CToolLog::Instance().AppendToMessageBuffer("stale text");
    std::uint32_t engineWord = 0, memoryWord = 0;
    EXPECT_EQ(MQ2_CLOCK_SetClocks(gpu(), 70000, &engineWord, 0, &memoryWord, 0), 0);
    EXPECT_EQ(CToolLog::Instance().GetMessageBuffer(), "");
    clock().message = "MCLK switch refused";
    EXPECT_EQ(VESTREL_CLOCK_SetClocks(m_device, 70000, &engineWord, 0, &memoryWord, 0), 0);
    char text[64] = {};
    EXPECT_EQ(VESTREL_GetLastErrorText(text, sizeof text), 0);
    EXPECT_STREQ(text, "MCLK switch refused");
    // The next set starts from an empty buffer.
    clock().message.clear();
    EXPECT_EQ(MQ2_CLOCK_SetClocksInstance(gpu(), 70000, &engineWord, 0, &memoryWord, 0, 1), 0);
    EXPECT_EQ(CToolLog::Instance().GetMessageBuffer(), "");
    CToolLog::Instance().AppendToMessageBuffer("x");
    EXPECT_EQ(MQ2_CLOCK_SetCoreClock(die(), 0, 1, 0), 1);
    EXPECT_EQ(CToolLog::Instance().GetMessageBuffer(), "");
}

TEST_F(ClockApiTest, ExceptionsFromTheControlsGiveOneAndTheirLine)
{
    struct Row {
        const char* entry;
        Script* script;
        const char* op;
        std::function<std::int32_t()> call;
    };
    std::uint32_t value = 0, word = 0;
    char name[16];
    const std::vector<Row> rows = {
        {"MQ2_CLOCK_GetClock", &clock().script, "GetDomain", [&] { return MQ2_CLOCK_GetClock(gpu(), 0, &value, 0); }},
        {"MQ2_CLOCK_QueryClock", &clock().script, "QueryPLL", [&] { return MQ2_CLOCK_QueryClock(gpu(), 94, &value); }},
        {"MQ2_CLOCK_SetClocks", &clock().script, "CheckClock",
         [&] { return MQ2_CLOCK_SetClocks(gpu(), 1, &word, 1, &word, 0); }},
        {"MQ2_CLOCK_GetCoreClock", &m_system.die.cpuClock->script, "GetCoreClock",
         [&] { return MQ2_CLOCK_GetCoreClock(die(), 0, &value); }},
        {"MQ2_CLOCK_GetClockCounter", &observation().script, "GetClockCounterCount",
         [&] { return MQ2_CLOCK_GetClockCounter(gpu(), name, sizeof name, 0, &value); }},
        {"VESTREL_CLOCK_QueryCapability", &observation().script, "QueryCapability",
         [&] { return VESTREL_CLOCK_QueryCapability(m_device, 2); }},
        {"VESTREL_CLOCK_GetDefaultClocks", &clock().script, "GetDefaultClocks",
         [&] { return VESTREL_CLOCK_GetDefaultClocks(m_device, &value, &word); }},
        {"VESTREL_JOQ_GetJOQCLK", &m_system.gpu.joqPll->script, "GetJOQCLK",
         [&] { return VESTREL_JOQ_GetJOQCLK(m_device, &value, &word); }},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        row.script->text = "broken-" + std::to_string(++n);
        row.script->raises[row.op] = Raise::Runtime;
        EXPECT_EQ(row.call(), 1);
        EXPECT_EQ(countLogged(std::string(row.entry) + "() - unexpected error : " + row.script->text + "\n"), 1u);
        row.script->raises[row.op] = Raise::Other;
        EXPECT_EQ(row.call(), 1);
        EXPECT_EQ(countLogged(std::string(row.entry) + "() - unexpected error\n"), 1u);
        row.script->raises.clear();
    }
}

} // namespace
} // namespace hvx::test
