// Power- and clock-gating families: id maps, instance choice, result shaping and their catch form.
#include "ApiFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace hvx::test {
namespace {

class PowerGatingTest : public FeatureApiTest {};

TEST_F(PowerGatingTest, PublicIdsReachTheControlAsTheirInternalIds)
{
    struct Row {
        std::int32_t publicId;
        std::uint32_t internal;
    };
    const Row rows[] = {{0, 1},   {2, 4},   {3, 3},   {13, 25}, {18, 30}, {19, 23}, {21, 15},
                        {28, 22}, {30, 33}, {31, 32}, {34, 36}, {-1, 0},  {35, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.publicId);
        pm().script.calls.clear();
        std::uint32_t status = kMarker;
        EXPECT_EQ(MQ2_PM_GetPowerGatingStatus(m_gpu, row.publicId, &status), 0);
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(pm().script.callsOf("PGStatus"), std::vector<std::string>{"PGStatus(" + args(row.internal) + ")"});
    }
}

TEST_F(PowerGatingTest, NamesArePaddedToThirtyEightCharactersAndNeedNoDevice)
{
    const char* name = nullptr;
    ASSERT_EQ(MQ2_PM_QueryPowerGatingIpBlockName(m_gpu, 0, &name), 0);
    EXPECT_EQ(std::string(name), "JEZ Power Gating" + std::string(22, ' '));
    ASSERT_EQ(MQ2_PM_QueryPowerGatingIpBlockName(m_die, 10, &name), 0);
    EXPECT_EQ(std::string(name), "GFX Coarse Grain Pipeline Power Gating");
    ASSERT_EQ(MQ2_PM_QueryPowerGatingIpBlockName(unknownHandle(), 33, &name), 0);
    EXPECT_EQ(std::string(name), "PgKo GFX CGPG (P1)" + std::string(20, ' '));

    const char* const before = name;
    EXPECT_EQ(MQ2_PM_QueryPowerGatingIpBlockName(m_gpu, 35, &name), 1);
    EXPECT_EQ(MQ2_PM_QueryPowerGatingIpBlockName(m_gpu, -1, &name), 1);
    EXPECT_EQ(name, before);
    EXPECT_EQ(MQ2_PM_QueryPowerGatingIpBlockName(m_gpu, 0, nullptr), 1);
    EXPECT_TRUE(pm().script.calls.empty());
}

TEST_F(PowerGatingTest, CapabilityBitsFollowTheFourQueries)
{
    struct Row {
        const char* yes;
        std::uint32_t bits;
    };
    const Row rows[] = {{"PGStatusSupported", 0x1}, {"PGFlag8", 0x8}, {"PGStateSupported", 0x4}, {"PGFlag10", 0x10}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.yes);
        pm().script.answers.clear();
        pm().script.answer(row.yes, {1});
        std::uint32_t bits = kMarker;
        EXPECT_EQ(MQ2_PM_QueryPowerGating(m_gpu, 4, &bits), 0);
        EXPECT_EQ(bits, row.bits);
    }
    // A throw keeps the bits ORed before it.
    pm().script.answers.clear();
    pm().script.answer("PGStatusSupported", {1});
    pm().script.raises["PGStateSupported"] = Raise::Runtime;
    std::uint32_t bits = kMarker;
    EXPECT_EQ(MQ2_PM_QueryPowerGating(m_gpu, 4, &bits), 1);
    EXPECT_EQ(bits, 0x1u);
    EXPECT_EQ(countLogged("MQ2_PM_QueryPowerGating() - unexpected error : scripted failure"), 1u);
}

TEST_F(PowerGatingTest, InstanceFunctionsUseInstancesOnlyAboveOne)
{
    struct Row {
        std::int64_t count; // negative: the count query refuses
        const char* expected;
    };
    const Row rows[] = {{1, "PGStatus(1)"}, {-1, "PGStatus(1)"}, {0, "PGStatus(1)"}, {3, "PGInstanceStatus(1,7)"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        pm().script.calls.clear();
        pm().script.answer("PGInstanceCount", {row.count});
        std::uint32_t status = kMarker;
        EXPECT_EQ(MQ2_PM_GetPowerGatingInstanceStatus(m_gpu, 0, 7, &status), 0);
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(pm().script.calls.back(), row.expected);
    }
    std::uint32_t count = kMarker;
    pm().script.answer("PGInstanceCount", {-1});
    EXPECT_EQ(MQ2_PM_QueryPowerGatingInstanceCount(m_gpu, 0, &count), 1);
    pm().script.answer("PGInstanceCount", {4});
    EXPECT_EQ(MQ2_PM_QueryPowerGatingInstanceCount(m_gpu, 0, &count), 0);
    EXPECT_EQ(count, 4u);
}

TEST_F(PowerGatingTest, TypeAsksUpToThreeTimesAndKeepsTheCellForOtherAnswers)
{
    struct Row {
        std::vector<std::int64_t> answers;
        std::int32_t type;
        std::size_t asked;
    };
    const Row rows[] = {{{1}, 1, 1}, {{0}, 0, 2}, {{-1}, -1, 3}, {{2}, 12345, 3}, {{5, 5, -1}, -1, 3}};
    for (const Row& row : rows) {
        pm().script.calls.clear();
        pm().script.answer("PGType", row.answers);
        std::int32_t type = 12345;
        EXPECT_EQ(MQ2_PM_GetPowerGatingType(m_gpu, 1, &type), 0);
        EXPECT_EQ(type, row.type);
        EXPECT_EQ(pm().script.callsOf("PGType").size(), row.asked);
    }
    // The instance variant asks once.
    pm().script.answer("PGInstanceCount", {2});
    for (std::int64_t answer : {1, 0, -1, 2}) {
        SCOPED_TRACE(answer);
        pm().script.calls.clear();
        pm().script.answer("PGInstanceType", {answer});
        std::int32_t type = 12345;
        EXPECT_EQ(MQ2_PM_GetPowerGatingInstanceType(m_gpu, 1, 1, &type), 0);
        EXPECT_EQ(type, answer == 2 ? 12345 : answer);
        EXPECT_EQ(pm().script.callsOf("PGInstanceType"), std::vector<std::string>{"PGInstanceType(2,1)"});
    }
}

TEST_F(PowerGatingTest, StateIsInvertedAndTilesOfAGatedBlockStayUntouched)
{
    std::uint32_t state = kMarker;
    pm().script.answer("PGPowered", {1});
    EXPECT_EQ(MQ2_PM_GetPowerGatingState(m_gpu, 4, &state), 0);
    EXPECT_EQ(state, 0u);
    pm().script.answer("PGPowered", {0});
    EXPECT_EQ(MQ2_PM_GetPowerGatingState(m_gpu, 4, &state), 0);
    EXPECT_EQ(state, 1u);

    // Gated: count and buffer keep what they had.
    std::uint32_t count = kMarker;
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(MQ2_PM_GetPowerGatingPoweredOnTiles(m_gpu, 4, &count, buffer, sizeof buffer), 0);
    EXPECT_EQ(count, kMarker);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_TRUE(pm().script.callsOf("PGTiles").empty());

    pm().script.answer("PGPowered", {1});
    EXPECT_EQ(MQ2_PM_GetPowerGatingPoweredOnTiles(m_gpu, 4, &count, nullptr, 16), 1);
    EXPECT_EQ(MQ2_PM_GetPowerGatingInstancePoweredOnTiles(m_gpu, 4, 0, &count, nullptr, 16), 1);
    EXPECT_EQ(MQ2_PM_GetPowerGatingPoweredOnTiles(m_gpu, 4, nullptr, buffer, sizeof buffer), 1);
    EXPECT_EQ(count, kMarker);
    EXPECT_TRUE(pm().script.callsOf("PGTiles").empty());
    EXPECT_EQ(MQ2_PM_GetPowerGatingPoweredOnTiles(m_gpu, 4, &count, buffer, sizeof buffer), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(buffer, "T0,T1");

    // With several instances the instance queries take the index (buffer, length, then index).
    pm().script.calls.clear();
    pm().script.answer("PGInstanceCount", {2});
    pm().script.answer("PGInstancePowered", {1});
    pm().script.answer("PGInstanceTiles", {5});
    EXPECT_EQ(MQ2_PM_GetPowerGatingInstancePoweredOnTiles(m_gpu, 4, 1, &count, buffer, sizeof buffer), 0);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(pm().script.callsOf("PGInstanceTiles"), std::vector<std::string>{"PGInstanceTiles(6,16,1)"});
    pm().script.answer("PGInstancePowered", {0});
    count = kMarker;
    EXPECT_EQ(MQ2_PM_GetPowerGatingInstancePoweredOnTiles(m_gpu, 4, 1, &count, buffer, sizeof buffer), 0);
    EXPECT_EQ(count, kMarker);
    pm().script.answer("PGInstancePowered", {0});
    EXPECT_EQ(VESTREL_PM_GetPowerGatingInstanceState(m_gpu, 4, 1, &state), 0);
    EXPECT_EQ(state, 1u);
}

TEST_F(PowerGatingTest, SetAndCountPassTheInternalId)
{
    EXPECT_EQ(MQ2_PM_SetPowerGatingControl(m_gpu, 13, 1), 0);
    EXPECT_EQ(MQ2_PM_SetPowerGatingControl(m_gpu, 13, 2), 0);
    EXPECT_EQ(pm().script.callsOf("PGSet"), (std::vector<std::string>{"PGSet(25,1)", "PGSet(25,0)"}));
    pm().script.answer("PGCount", {9});
    std::uint32_t count = 0;
    EXPECT_EQ(MQ2_PM_GetPowerGatingCount(m_gpu, 19, &count), 0);
    EXPECT_EQ(count, 9u);
    EXPECT_EQ(pm().script.calls.back(), "PGCount(23)");
}

class ClockGatingTest : public FeatureApiTest {};

TEST_F(ClockGatingTest, PublicIdsReachTheControlAsTheirInternalIds)
{
    struct Row {
        std::int32_t publicId;
        std::uint32_t internal;
    };
    const Row rows[] = {{2, 0},   {12, 23}, {18, 20}, {25, 30}, {26, 31}, {27, 32},
                        {28, 33}, {1, 1},   {0, 0},   {29, 0},  {-5, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.publicId);
        pm().script.calls.clear();
        std::uint32_t status = kMarker;
        EXPECT_EQ(MQ2_PM_GetClockGatingStatus(m_gpu, row.publicId, &status), 0);
        EXPECT_EQ(pm().script.callsOf("CGStatus"), std::vector<std::string>{"CGStatus(" + args(row.internal) + ")"});
    }
}

TEST_F(ClockGatingTest, CapabilitiesNamesAndNotInvertedState)
{
    std::uint32_t bits = kMarker;
    EXPECT_EQ(MQ2_PM_QueryClockGating(m_gpu, 2, &bits), 0);
    EXPECT_EQ(bits, 0u);
    pm().script.answer("CGStateSupported", {1});
    pm().script.answer("CGControlSupported", {1});
    EXPECT_EQ(MQ2_PM_QueryClockGating(m_gpu, 1, &bits), 0);
    EXPECT_EQ(bits, 0x6u);

    const char* name = nullptr;
    EXPECT_EQ(MQ2_PM_QueryClockGatingIpBlockName(m_gpu, 2, &name), 1);
    EXPECT_EQ(MQ2_PM_QueryClockGatingIpBlockName(m_die, 1, &name), 1);
    EXPECT_EQ(MQ2_PM_QueryClockGatingIpBlockName(unknownHandle(), 1, &name), 1);
    EXPECT_EQ(name, nullptr);
    ASSERT_EQ(MQ2_PM_QueryClockGatingIpBlockName(m_gpu, 10, &name), 0);
    EXPECT_EQ(std::string(name), "DRMDMA Medium Grain Clock Gating");
    ASSERT_EQ(MQ2_PM_QueryClockGatingIpBlockName(m_gpu, 27, &name), 0);
    EXPECT_EQ(std::string(name), "ROM Clock Gating" + std::string(16, ' '));

    std::uint32_t state = kMarker;
    pm().script.answer("CGState", {1});
    EXPECT_EQ(MQ2_PM_GetClockGatingState(m_gpu, 3, &state), 0);
    EXPECT_EQ(state, 1u);

    pm().script.calls.clear();
    pm().script.answer("CGInstanceCount", {2});
    pm().script.answer("CGInstanceState", {0});
    EXPECT_EQ(MQ2_PM_GetClockGatingInstanceState(m_gpu, 3, 1, &state), 0);
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(pm().script.calls.back(), "CGInstanceState(3,1)");
    pm().script.answer("CGInstanceCount", {1});
    EXPECT_EQ(MQ2_PM_GetClockGatingInstanceStatus(m_gpu, 3, 1, &state), 0);
    EXPECT_EQ(pm().script.calls.back(), "CGStatus(3)");
    std::uint32_t count = 0;
    pm().script.answer("CGInstanceCount", {-1});
    EXPECT_EQ(MQ2_PM_QueryClockGatingInstanceCount(m_gpu, 3, &count), 1);

    EXPECT_EQ(MQ2_PM_SetClockGatingControl(m_gpu, 28, 2), 0);
    EXPECT_EQ(pm().script.calls.back(), "CGSet(33,0)");
}

} // namespace
} // namespace hvx::test
