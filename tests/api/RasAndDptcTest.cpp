// RAS error counts of a GPU and the DPTC limit parameters of a CPU die.
#include "ApiFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace hvx::test {
namespace {

class RasTest : public FeatureApiTest {};

TEST_F(RasTest, SupportClearsTheByteAndTellsHandleFromKind)
{
    struct Row {
        const char* name;
        std::uint32_t handle;
        bool control;
        std::int32_t status;
        char byte;
    };
    const Row rows[] = {
        {"graphics with control", m_gpu, true, 0, 1},
        {"graphics without control", m_gpu, false, 0, 0},
        {"CPU die", m_die, true, 3, 0},
        {"unknown handle", unknownHandle(), true, 1, 0},
        {"handle 0", 0u, true, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedControls controls;
        if (!row.control)
            controls.ras.reset();
        g_scriptedControls = &controls;
        char byte = 'x';
        EXPECT_EQ(MQ2_RAS_QueryRASSupport(row.handle, &byte), row.status);
        EXPECT_EQ(byte, row.byte);
        char ok = 'x';
        std::uint32_t count = kMarker;
        const std::int32_t countStatus = MQ2_RAS_GetErrorCount(row.handle, 1, 0, "t", &count, &ok);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(count, kMarker);
        EXPECT_EQ(countStatus, row.status == 0 ? 3 : row.status);
        g_scriptedControls = &m_controls;
    }
}

TEST_F(RasTest, CountLogAndClearReportTheControlsAnswer)
{
    char ok = 'x';
    std::uint32_t count = kMarker;
    ras().script.answer("Count", {-1, 17});
    EXPECT_EQ(MQ2_RAS_GetErrorCount(m_gpu, 4, 0x102, "gfx", &count, &ok), 3);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(MQ2_RAS_GetErrorCount(m_gpu, 4, 0x102, "gfx", &count, &ok), 0);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(count, 17u);
    EXPECT_EQ(ras().script.calls.back(), "Count(4,2,gfx)");

    int state = 0;
    EXPECT_EQ(MQ2_RAS_LogErrorCounts(m_gpu, 1, 2, "edc.log", &state, &ok), 0);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(ras().script.calls.back(), "Log(1,2,edc.log,0,state)");
    ras().script.answer("Log", {0});
    EXPECT_EQ(MQ2_RAS_LogErrorCounts(m_gpu, 1, 2, "edc.log", nullptr, &ok), 3);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(MQ2_RAS_ClearErrorCount(m_gpu, 9, &ok), 0);
    EXPECT_EQ(ok, 1);
    ras().script.answer("Clear", {0});
    EXPECT_EQ(MQ2_RAS_ClearErrorCount(m_gpu, 9, &ok), 3);
    EXPECT_EQ(MQ2_RAS_ClearErrorCount(m_gpu, 9, nullptr), 1);
    EXPECT_EQ(MQ2_RAS_GetErrorCount(m_gpu, 4, 0, "gfx", nullptr, &ok), 1);

    // An exception of the control ends in 1 and one line, never past the boundary.
    ras().script.raises["Clear"] = Raise::Other;
    EXPECT_EQ(MQ2_RAS_ClearErrorCount(m_gpu, 9, &ok), 1);
    EXPECT_EQ(countLogged("MQ2_RAS_ClearErrorCount() - unexpected error : \n"), 1u);
}

class DptcTest : public FeatureApiTest {};

TEST_F(DptcTest, OnlyADieWithAControlAndIdsUpToThirtyNineReachTheControl)
{
    std::uint32_t bits = kMarker;
    EXPECT_EQ(MQ2_DPTC_QueryParameterSupport(m_gpu, 1, &bits), 1);
    EXPECT_EQ(MQ2_DPTC_QueryParameterSupport(unknownHandle(), 1, &bits), 1);
    EXPECT_EQ(MQ2_DPTC_QueryParameterSupport(m_die, 40, &bits), 1);
    EXPECT_EQ(MQ2_DPTC_QueryDPTCSupport(m_gpu), 1);
    char name[256];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(MQ2_DPTC_GetParameterName(m_die, 40, name), 1);
    EXPECT_EQ(name[0], 'x');
    EXPECT_EQ(bits, kMarker);
    EXPECT_TRUE(dptc().script.calls.empty());

    EXPECT_EQ(MQ2_DPTC_QueryDPTCSupport(m_die), 0);
    EXPECT_EQ(MQ2_DPTC_QueryParameterSupport(m_die, 39, &bits), 0);
    EXPECT_EQ(bits, 3u);
    EXPECT_EQ(MQ2_DPTC_GetParameterName(m_die, 1, name), 0);
    EXPECT_STREQ(name, "Fast PPT Limit (mW)");

    double value = -1;
    EXPECT_EQ(MQ2_DPTC_GetParameterValue(m_die, 0, &value), 1);
    EXPECT_EQ(value, -1);
    dptc().script.answer("Get", {25});
    EXPECT_EQ(MQ2_DPTC_GetParameterValue(m_die, 0, &value), 0);
    EXPECT_EQ(value, 12.5);
    const double limit = 15000.5;
    EXPECT_EQ(MQ2_DPTC_SetParameterValue(m_die, 2, &limit), 0);
    EXPECT_EQ(dptc().script.calls.back(), "Set(2," + std::to_string(limit) + ")");
    EXPECT_EQ(MQ2_DPTC_SetParameterValue(m_die, 2, nullptr), 1);
    dptc().script.answer("Supported", {0});
    EXPECT_EQ(MQ2_DPTC_QueryDPTCSupport(m_die), 1);

    // Without the die's control.
    ScriptedControls controls;
    controls.dptc.reset();
    g_scriptedControls = &controls;
    EXPECT_EQ(MQ2_DPTC_QueryDPTCSupport(m_die), 1);
    g_scriptedControls = &m_controls;
}

TEST_F(DptcTest, ANameLongerThanTheBufferRuleIsCut)
{
    dptc().name = std::string(300, 'n');
    char name[300];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(MQ2_DPTC_GetParameterName(m_die, 5, name), 0);
    EXPECT_EQ(std::strlen(name), 255u);
    EXPECT_EQ(name[256], 'x');
    dptc().script.answer("Name", {0});
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(MQ2_DPTC_GetParameterName(m_die, 5, name), 1);
    EXPECT_EQ(name[0], 'x');
}

} // namespace
} // namespace hvx::test
