// The power-state actions of the first-generation interface on the scripted test device: id translation,
// the control's answers turned into statuses, the sweep's switch id and its disable, bad handles.
#include "ScriptedApiFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace hvx::test {
namespace {

class PowerStateApiTest : public ScriptedApiTest {
protected:
    ScriptedGavrel& gavrel() { return *m_system.gpu.gavrel; }
};

TEST_F(PowerStateApiTest, ActionsReachTheControlWithTranslatedIds)
{
    ScriptedGavrel::Index sclk;
    sclk.levels = 4;
    gavrel().indexes[0] = sclk;
    start();
    EXPECT_EQ(VESTREL_PP_ForceDPMState(m_device, 2, 3), 0);
    EXPECT_EQ(VESTREL_PP_UnForceDPMState(m_device, 3), 0);
    EXPECT_EQ(VESTREL_PP_DpmSweepPrepare(m_device, 10, 30, 5), 0);
    EXPECT_EQ(VESTREL_PP_DpmSweepEnable(m_device, 10, 1), 0);
    EXPECT_EQ(VESTREL_PP_DpmSweepEnable(m_device, 100, 1), 0);
    EXPECT_EQ(VESTREL_PP_DpmSweepEnable(m_device, 10, 0), 0);
    EXPECT_EQ(VESTREL_PP_DpmSweepEnable(m_device, 100, 0), 0);
    const std::vector<std::string> expected = {
        "ForceDPMState(0,3)",    "UnForceDPMState(1)", "DpmSweepPrepare(13,30,5)", "DpmSweepEnable(13)",
        "DpmSweepEnable(99)",    "DpmSweepDisable(13)", "DpmSweepDisable(99)",
    };
    EXPECT_EQ(gavrel().script.calls, expected);
    // A force is what the status queries read back.
    std::uint32_t value = 0;
    ASSERT_EQ(VESTREL_CLOCK_GetDPMStatus(m_device, 2, 10, &value), 0);
    EXPECT_EQ(value, 1u);
    ASSERT_EQ(VESTREL_CLOCK_GetDPMStatus(m_device, 2, 2, &value), 0);
    EXPECT_EQ(value, 3u);
}

TEST_F(PowerStateApiTest, StatusesOfTheControlAndOfMissingPieces)
{
    start();
    using Call = std::function<std::int32_t(DeviceData*)>;
    struct Row {
        const char* name;
        Call call;
        std::int32_t failed, unsupported;
    } rows[] = {
        {"ForceDPMState", [](DeviceData* d) { return VESTREL_PP_ForceDPMState(d, 2, 1); }, 1, 1},
        {"UnForceDPMState", [](DeviceData* d) { return VESTREL_PP_UnForceDPMState(d, 2); }, 1, 1},
        {"DpmSweepPrepare", [](DeviceData* d) { return VESTREL_PP_DpmSweepPrepare(d, 2, 30, 0); }, 1, 3},
        {"DpmSweepEnable", [](DeviceData* d) { return VESTREL_PP_DpmSweepEnable(d, 2, 1); }, 1, 3},
        {"DpmSweepDisable", [](DeviceData* d) { return VESTREL_PP_DpmSweepEnable(d, 2, 0); }, 1, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gavrel().script.answers[row.name] = {1};
        EXPECT_EQ(row.call(m_device), row.failed);
        gavrel().script.answers[row.name] = {2};
        EXPECT_EQ(row.call(m_device), row.unsupported);
        gavrel().script.answers[row.name] = {0};
        EXPECT_EQ(row.call(m_device), 0);
        // An id the control has no name for, and a handle that names no device.
        EXPECT_EQ(VESTREL_PP_ForceDPMState(m_device, 18, 0), 1);
        EXPECT_EQ(row.call(nullptr), 1);
    }
    // Without power-state operations every action answers 3.
    m_system.gpu.gavrel.reset();
    for (const Row& row : rows)
        EXPECT_EQ(row.call(m_device), 3) << row.name;
}

} // namespace
} // namespace hvx::test
