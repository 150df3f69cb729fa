// Video decoder and codec status, and the display-controller counters, of the second-generation interface.
#include "ApiFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace hvx::test {
namespace {

class VideoStatusTest : public FeatureApiTest {};

TEST_F(VideoStatusTest, InstanceCountAndIdsOfTheDecoderStatus)
{
    joq().script.answer("InstanceCount", {3});
    std::uint32_t value = kMarker;
    EXPECT_EQ(MQ2_JOQ_GetJOQStatus(m_gpu, 5, 0, &value), 1);
    EXPECT_EQ(value, 3u);
    value = kMarker;
    EXPECT_EQ(MQ2_JOQ_GetJOQStatus(m_gpu, 5, 3, &value), 1);
    EXPECT_EQ(value, kMarker);
    joq().script.answer("InstanceCount", {2});
    EXPECT_EQ(MQ2_JOQ_GetJOQStatus(m_gpu, 5, 1, &value), 0);
    EXPECT_EQ(value, 2u);

    struct Row {
        std::uint32_t id;
        const char* op;
        std::int64_t answer;
        std::uint32_t value;
    };
    const Row rows[] = {{1, "Supported", 1, 1},
                        {3, "DecodeError", 1, 2},
                        {3, "DecodeError", 0, 0},
                        {4, "SWEnabled", 1, 1},
                        {4, "SWEnabled", 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.op);
        joq().script.answer(row.op, {row.answer});
        value = kMarker;
        EXPECT_EQ(MQ2_JOQ_GetJOQStatus(m_gpu, row.id, 1, &value), 0);
        EXPECT_EQ(value, row.value);
    }
    for (std::uint32_t id : {0u, 6u}) {
        value = kMarker;
        EXPECT_EQ(MQ2_JOQ_GetJOQStatus(m_gpu, id, 1, &value), 1);
        EXPECT_EQ(value, kMarker);
        EXPECT_EQ(countLogged("MQ2_JOQ_GetJOQStatus( 1), unknown id = " + std::to_string(id) + "\n"), 1u);
    }
}

TEST_F(VideoStatusTest, ActivityConsultsPowerGatingFirst)
{
    struct Row {
        const char* name;
        bool joqStatusFails;
        std::int64_t status; // power-gating status of the consulted id
        std::int64_t powered;
        std::int64_t decoderOff, decoderActive;
        std::uint32_t value;
        const char* statusCall; // the status call that decided
    };
    const Row rows[] = {
        {"JOQ gated", false, 1, 0, 0, 1, 2, "PGStatus(2)"},
        {"JOQ powered, decoder active", false, 1, 1, 0, 1, 1, "PGStatus(2)"},
        {"JOQ disabled, decoder idle", false, 0, 0, 0, 0, 0, "PGStatus(2)"},
        {"JOQ disabled, decoder off", false, 0, 0, 1, 1, 2, "PGStatus(2)"},
        {"JOQ status fails, JIR gated", true, 1, 0, 0, 1, 2, "PGStatus(32)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        pm().script = Script{};
        joq().script = Script{};
        if (row.joqStatusFails)
            pm().script.raises["PGInstanceCount(2)"] = Raise::Runtime;
        pm().script.answer("PGStatus", {row.status});
        pm().script.answer("PGPowered", {row.powered});
        joq().script.answer("PoweredOff", {row.decoderOff});
        joq().script.answer("Active", {row.decoderActive});
        std::uint32_t value = kMarker;
        EXPECT_EQ(MQ2_JOQ_GetJOQStatus(m_gpu, 2, 0, &value), 0);
        EXPECT_EQ(value, row.value);
        EXPECT_EQ(pm().script.callsOf("PGStatus").back(), row.statusCall);
        if (row.status == 1) {
            // The state is asked with the id whose status answered.
            EXPECT_EQ(pm().script.callsOf("PGPowered").back(), std::string(row.statusCall).replace(0, 8, "PGPowered"));
        }
    }
}

TEST_F(VideoStatusTest, ControlCommandsAndTheCounter)
{
    struct Row {
        std::uint32_t command;
        const char* call;
    };
    const Row rows[] = {{1, "SetSWEnabled(1,1)"},
                        {2, "SetSWEnabled(0,1)"},
                        {3, "Refresh(1)"},
                        {4, "Reset(1)"},
                        {5, "ClearDecodeError(1)"}};
    joq().script.answer("InstanceCount", {2});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(MQ2_JOQ_SetJOQControl(m_gpu, row.command, 1), 0);
        EXPECT_EQ(joq().script.calls.back(), row.call);
    }
    joq().script.calls.clear();
    EXPECT_EQ(MQ2_JOQ_SetJOQControl(m_gpu, 6, 1), 1);
    EXPECT_EQ(MQ2_JOQ_SetJOQControl(m_gpu, 1, 2), 1);
    EXPECT_EQ(joq().script.calls, (std::vector<std::string>{"InstanceCount()", "InstanceCount()"}));
    joq().script.answer("Reset", {0});
    EXPECT_EQ(MQ2_JOQ_SetJOQControl(m_gpu, 4, 0), 1);

    joq().script.answer("SWCounter", {41});
    std::uint32_t value = kMarker;
    EXPECT_EQ(MQ2_JOQ_GetCounter(m_gpu, 2, 0, &value), 1);
    EXPECT_EQ(MQ2_JOQ_GetCounter(m_gpu, 1, 2, &value), 1);
    EXPECT_EQ(value, kMarker);
    EXPECT_EQ(MQ2_JOQ_GetCounter(m_gpu, 1, 1, &value), 0);
    EXPECT_EQ(value, 41u);
    EXPECT_EQ(joq().script.calls.back(), "SWCounter(1,2)");
}

TEST_F(VideoStatusTest, CodecActivityIdsAndTheValueCell)
{
    // The cell receives 32 bits; the bytes after it stay.
    std::uint32_t cells[2] = {kMarker, kMarker};
    EXPECT_EQ(MQ2_JIR_GetActivity(m_gpu, 6, cells), 3);
    EXPECT_EQ(MQ2_JIR_GetActivity(m_gpu, -1, cells), 3);
    EXPECT_EQ(MQ2_JIR_GetActivity(m_gpu, 0, cells), 1);
    EXPECT_EQ(cells[0], kMarker);
    jir().script.answer("Activity", {7});
    EXPECT_EQ(MQ2_JIR_GetActivity(m_gpu, 2, cells), 0);
    EXPECT_EQ(cells[0], 7u);
    EXPECT_EQ(cells[1], kMarker);
    EXPECT_EQ(MQ2_JIR_GetInstanceActivity(m_gpu, 5, 1, cells), 0);
    EXPECT_EQ(MQ2_JIR_GetInstanceActivity(m_gpu, 5, 1, nullptr), 1);
    EXPECT_EQ(jir().script.callsOf("Activity"),
              (std::vector<std::string>{"Activity(0,0)", "Activity(2,0)", "Activity(5,1)"}));

    std::uint32_t supported = kMarker;
    EXPECT_EQ(MQ2_JIR_QueryActivitySupport(m_gpu, 6, &supported), 3);
    EXPECT_EQ(supported, kMarker);
    jir().script.answer("Supported", {1});
    EXPECT_EQ(MQ2_JIR_QueryActivitySupport(m_gpu, 0, &supported), 0);
    EXPECT_EQ(supported, 1u);

    EXPECT_EQ(MQ2_JIR_EnableActivityMonitor(m_gpu, 1), 0);
    EXPECT_EQ(MQ2_JIR_EnableActivityMonitor(m_gpu, 2), 0);
    jir().script.answer("Stop", {0});
    EXPECT_EQ(MQ2_JIR_EnableActivityMonitor(m_gpu, 0), 1);
    EXPECT_EQ(MQ2_JIR_EnableActivityMonitor(m_die, 1), 3);
    EXPECT_EQ(jir().script.callsOf("Start").size(), 1u);
    EXPECT_EQ(jir().script.callsOf("Stop").size(), 2u);
}

class DCCounterTest : public FeatureApiTest {};

TEST_F(DCCounterTest, CountsNamesAndYesNoAnswers)
{
    dc().m_nControllerCount = 6;
    dc().m_nCounterCount = 4;
    dc().m_nCommonCounterCount = 2;
    std::uint32_t value = 0;
    EXPECT_EQ(MQ2_DC_GetNoOfControllers(m_gpu, &value), 0);
    EXPECT_EQ(value, 6u);
    EXPECT_EQ(MQ2_DC_GetNoOfCounters(m_gpu, &value), 0);
    EXPECT_EQ(value, 4u);
    EXPECT_EQ(MQ2_DC_GetNoOfCommonCounters(m_gpu, &value), 0);
    EXPECT_EQ(value, 2u);

    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(MQ2_DC_GetCounterName(m_gpu, 0, buffer, 1), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');
    EXPECT_EQ(MQ2_DC_GetCommonCounterName(m_gpu, 1, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "counter");
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(MQ2_DC_GetCounterName(m_gpu, 0, buffer, 0), 1);
    EXPECT_EQ(MQ2_DC_GetCommonCounterName(m_gpu, 0, nullptr, 8), 1);
    EXPECT_EQ(buffer[0], 'x');

    struct Row {
        const char* op;
        std::function<std::int32_t(std::uint32_t*)> call;
    };
    const std::vector<Row> rows = {
        {"Status", [&](std::uint32_t* v) { return MQ2_DC_GetCounterStatus(m_gpu, 3, v); }},
        {"CommonStatus", [&](std::uint32_t* v) { return MQ2_DC_GetCommonCounterStatus(m_gpu, v); }},
        {"SWStatus", [&](std::uint32_t* v) { return MQ2_DC_GetSWCounterStatus(m_gpu, v); }},
        {"SourceSupport", [&](std::uint32_t* v) { return MQ2_DC_GetCommonCounterSourceSelSupport(m_gpu, v); }},
        {"Urgent", [&](std::uint32_t* v) { return MQ2_DC_GetCommonCounterUrgentOnly(m_gpu, v); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.op);
        for (std::int64_t answer : {1, 0}) {
            dc().script.answer(row.op, {answer});
            value = kMarker;
            EXPECT_EQ(row.call(&value), 0);
            EXPECT_EQ(value, answer ? 1u : 2u);
        }
    }
}

TEST_F(DCCounterTest, OperationsPassTheirArgumentsAndReportRefusals)
{
    std::uint32_t value = kMarker;
    dc().script.answer("Read", {11});
    dc().script.answer("CommonRead", {12});
    EXPECT_EQ(MQ2_DC_RefreshCounters(m_gpu, 1), 0);
    EXPECT_EQ(MQ2_DC_ReadCounter(m_gpu, 1, 2, &value), 0);
    EXPECT_EQ(value, 11u);
    EXPECT_EQ(MQ2_DC_ResetCounter(m_gpu, 1), 0);
    EXPECT_EQ(MQ2_DC_EnableCounter(m_gpu, 1, 1), 0);
    EXPECT_EQ(MQ2_DC_EnableCounter(m_gpu, 1, 2), 0);
    EXPECT_EQ(MQ2_DC_RefreshCommonCounters(m_gpu), 0);
    EXPECT_EQ(MQ2_DC_ReadCommonCounter(m_gpu, 1, &value), 0);
    EXPECT_EQ(value, 12u);
    EXPECT_EQ(MQ2_DC_ResetCommonCounter(m_gpu), 0);
    EXPECT_EQ(MQ2_DC_EnableCommonCounter(m_gpu, 2), 0);
    EXPECT_EQ(MQ2_DC_SetSWCounterStatus(m_gpu, 1), 0);
    EXPECT_EQ(MQ2_DC_SetCommonCounterSource(m_gpu, 3), 0);
    EXPECT_EQ(MQ2_DC_SetCommonCounterUrgentOnly(m_gpu, 1), 0);
    EXPECT_EQ(dc().script.calls,
              (std::vector<std::string>{"Refresh(1)", "Read(1,2)", "Reset(1)", "Enable(1,1)", "Enable(1,0)",
                                        "CommonRefresh()", "CommonRead(1)", "CommonReset()", "CommonEnable(0)",
                                        "SetSW(1)", "SetSource(3)", "SetUrgent(1)"}));

    for (const char* op : {"SetSW", "SetSource", "SetUrgent"})
        dc().script.answer(op, {0});
    EXPECT_EQ(MQ2_DC_SetSWCounterStatus(m_gpu, 0), 1);
    EXPECT_EQ(MQ2_DC_SetCommonCounterSource(m_gpu, 0), 1);
    EXPECT_EQ(MQ2_DC_SetCommonCounterUrgentOnly(m_gpu, 0), 1);
    // Every function answers 3 for a CPU die.
    EXPECT_EQ(MQ2_DC_RefreshCommonCounters(m_die), 3);
    EXPECT_EQ(MQ2_DC_GetNoOfControllers(m_die, &value), 3);
    EXPECT_EQ(MQ2_DC_SetCommonCounterSource(m_die, 1), 3);
}

TEST_F(DCCounterTest, AThrowingStatusQueryIsLoggedOnlyByTheLoggedForm)
{
    dc().script.text = "x";
    dc().script.raises["Status"] = Raise::Runtime;
    dc().script.raises["CommonStatus"] = Raise::Runtime;
    std::uint32_t value = kMarker;
    const std::size_t before = countLogged("x\n");
    EXPECT_EQ(MQ2_DC_GetCounterStatus(m_gpu, 0, &value), 1);
    EXPECT_EQ(countLogged("x\n"), before);
    EXPECT_EQ(MQ2_DC_GetCommonCounterStatus(m_gpu, &value), 1);
    EXPECT_EQ(countLogged("x\n"), before + 1);
    EXPECT_EQ(value, kMarker);
}

} // namespace
} // namespace hvx::test
