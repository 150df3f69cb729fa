// The frame every feature family shares: handles, device kinds, missing controls, null outputs and the
// catch forms at the C boundary.
#include "ApiFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/sim/MachineBuilder.h"
#include <string>

namespace hvx::test {
namespace {

class FeatureFrameTest : public FeatureApiTest {};

// One entry point per family with a 32-bit output cell.
struct FamilyRow {
    const char* family;
    std::function<std::int32_t(std::uint32_t, std::uint32_t*)> call;
    std::int32_t noControl;
    // What the cell holds after a "no control" answer: the marker, or the value the family stores.
    bool storesZeroWithoutControl;
    std::function<void(ScriptedControls&)> dropControl;
};

std::vector<FamilyRow> families()
{
    return {
        {"power gating", [](std::uint32_t h, std::uint32_t* v) { return MQ2_PM_GetPowerGatingStatus(h, 1, v); }, 3,
         false, [](ScriptedControls& c) { c.pm.reset(); }},
        {"clock gating", [](std::uint32_t h, std::uint32_t* v) { return MQ2_PM_GetClockGatingState(h, 1, v); }, 3,
         false, [](ScriptedControls& c) { c.pm.reset(); }},
        {"registers", [](std::uint32_t h, std::uint32_t* v) { return MQ2_PM_GetRegCount(h, v); }, 3, false,
         [](ScriptedControls& c) { c.pm.reset(); }},
        {"decoder", [](std::uint32_t h, std::uint32_t* v) { return MQ2_JOQ_GetJOQStatus(h, 1, 0, v); }, 1, true,
         [](ScriptedControls& c) { c.joq.reset(); }},
        {"decoder counter", [](std::uint32_t h, std::uint32_t* v) { return MQ2_JOQ_GetCounter(h, 1, 0, v); }, 1, false,
         [](ScriptedControls& c) { c.joq.reset(); }},
        {"codec", [](std::uint32_t h, std::uint32_t* v) { return MQ2_JIR_QueryActivitySupport(h, 1, v); }, 3, false,
         [](ScriptedControls& c) { c.jir.reset(); }},
        {"display counters", [](std::uint32_t h, std::uint32_t* v) { return MQ2_DC_GetCounterStatus(h, 0, v); }, 3,
         false, [](ScriptedControls& c) { c.dc.reset(); }},
        {"common counters", [](std::uint32_t h, std::uint32_t* v) { return MQ2_DC_GetNoOfCommonCounters(h, v); }, 3,
         false, [](ScriptedControls& c) { c.dc.reset(); }},
    };
}

TEST_F(FeatureFrameTest, BadHandlesMissingControlsAndNullCellsWriteNothing)
{
    for (const FamilyRow& row : families()) {
        SCOPED_TRACE(row.family);
        const std::uint32_t expectedCell = row.storesZeroWithoutControl ? 0 : kMarker;
        for (std::uint32_t handle : {0u, unknownHandle(), m_die}) {
            std::uint32_t cell = kMarker;
            EXPECT_EQ(row.call(handle, &cell), row.noControl) << handle;
            EXPECT_EQ(cell, expectedCell) << handle;
        }
        std::uint32_t cell = kMarker;
        EXPECT_EQ(row.call(m_gpu, &cell), 0);
        EXPECT_NE(cell, kMarker);
        EXPECT_EQ(row.call(m_gpu, nullptr), 1);
    }
    // Without the controls.
    for (const FamilyRow& row : families()) {
        SCOPED_TRACE(row.family);
        ScriptedControls controls;
        row.dropControl(controls);
        g_scriptedControls = &controls;
        std::uint32_t cell = kMarker;
        EXPECT_EQ(row.call(m_gpu, &cell), row.noControl);
        EXPECT_EQ(cell, row.storesZeroWithoutControl ? 0 : kMarker);
        g_scriptedControls = &m_controls;
    }
    EXPECT_EQ(countLogged("unexpected error"), 0u);
}

// One entry point per catch form, with the operation of its control that is made to throw.
struct CatchRow {
    const char* form;
    std::function<std::int32_t(std::uint32_t, std::uint32_t*)> call;
    std::function<Script&(ScriptedControls&)> script;
    const char* op;
    // The line for a standard exception (then followed by its text); null: the text alone; "" : no line.
    const char* prefix;
    // Whether a non-standard exception still writes the prefix.
    bool otherLogged;
    // Whether the function clears the cell before it asks the control.
    bool clearsFirst = false;
};

std::vector<CatchRow> catchForms()
{
    auto pmScript = [](ScriptedControls& c) -> Script& { return c.pm->script; };
    auto joqScript = [](ScriptedControls& c) -> Script& { return c.joq->script; };
    auto jirScript = [](ScriptedControls& c) -> Script& { return c.jir->script; };
    auto dcScript = [](ScriptedControls& c) -> Script& { return c.dc->script; };
    return {
        {"gating, first-generation text",
         [](std::uint32_t h, std::uint32_t* v) { return MQ2_PM_GetPowerGatingState(h, 3, v); }, pmScript, "PGPowered",
         "VESTREL_PM_GetPowerGatingState() - unexpected error : ", true},
        {"clock gating", [](std::uint32_t h, std::uint32_t* v) { return MQ2_PM_QueryClockGating(h, 3, v); }, pmScript,
         "CGStatusSupported", "VESTREL_PM_QueryClockGating() - unexpected error : ", true, true},
        {"register field", [](std::uint32_t h, std::uint32_t* v) { return MQ2_PM_GetRegFieldVal(h, 0, 0, v); },
         pmScript, "GetFieldValue", "MQ2_PM_GetRegFieldVal() - unexpected error : ", true},
        {"power level (boundary)", [](std::uint32_t h, std::uint32_t* v) { return MQ2_PP_GetPowerLevel(h, v, 1); },
         pmScript, "GetPowerLevel1", "MQ2_PP_GetPowerLevel() - unexpected error : ", true},
        {"decoder (boundary)", [](std::uint32_t h, std::uint32_t* v) { return MQ2_JOQ_GetJOQStatus(h, 3, 0, v); },
         joqScript, "DecodeError", "MQ2_JOQ_GetJOQStatus() - unexpected error : ", true},
        {"codec (boundary)", [](std::uint32_t h, std::uint32_t* v) { return MQ2_JIR_GetActivity(h, 1, v); }, jirScript,
         "Activity", "MQ2_JIR_GetActivity() - unexpected error : ", true},
        {"display, silent", [](std::uint32_t h, std::uint32_t* v) { return MQ2_DC_GetCounterStatus(h, 0, v); },
         dcScript, "Status", "", false},
        {"display, logged", [](std::uint32_t h, std::uint32_t* v) { return MQ2_DC_GetCommonCounterStatus(h, v); },
         dcScript, "CommonStatus", nullptr, false},
    };
}

TEST_F(FeatureFrameTest, EveryCatchFormTakesEveryKindOfException)
{
    pm().setRegisters({2});
    const Raise kinds[] = {Raise::Runtime, Raise::Range, Raise::OutOfRange, Raise::Other};
    int n = 0;
    for (const CatchRow& row : catchForms()) {
        for (Raise kind : kinds) {
            SCOPED_TRACE(std::string(row.form) + " / " + std::to_string(static_cast<int>(kind)));
            Script& script = row.script(m_controls);
            script.text = "failure-" + std::to_string(++n);
            script.raises[row.op] = kind;
            const std::size_t linesBefore = countLogged("() - unexpected error : ");
            std::uint32_t cell = kMarker;
            EXPECT_EQ(row.call(m_gpu, &cell), 1);
            EXPECT_EQ(cell, row.clearsFirst ? 0 : kMarker);
            const bool standard = kind != Raise::Other;
            std::string expected;
            if (standard && row.prefix == nullptr)
                expected = script.text;
            else if (standard && *row.prefix)
                expected = row.prefix + script.text;
            if (!expected.empty()) {
                EXPECT_EQ(countLogged(expected), 1u);
            } else {
                EXPECT_EQ(countLogged(script.text), 0u);
            }
            const bool prefixLine = row.prefix && *row.prefix && (standard || row.otherLogged);
            EXPECT_EQ(countLogged("() - unexpected error : "), linesBefore + (prefixLine ? 1 : 0));
            if (!standard && prefixLine) {
                EXPECT_EQ(countLogged(std::string(row.prefix) + "\n"), 1u);
            }
            script.raises.clear();
        }
    }
}

// The families on the demo machine's own Tarsa21: each asks the chip's getter (its title line) and
// answers as the chip's controls allow today; the rows change as the chip's controls land.
TEST_F(ApiTest, FamiliesOnTheDemoMachinesTarsa21)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    MQ2_CONFIG_SetFlags(0x4);
    ASSERT_EQ(MQ2_Initialize(), 0);
    std::uint32_t gpu = 0;
    ASSERT_EQ(MQ2_DEVICE_GetHandle(MQJ_DEVICE_TYPE_GRAPHICS, 0, &gpu), 0);

    struct Row {
        const char* family;
        std::function<std::int32_t(std::uint32_t*)> call;
        std::int32_t status;
        std::uint32_t cell;
        const char* title;
    };
    constexpr std::uint32_t kMarker = 0xA5A5A5A5u;
    const std::vector<Row> rows = {
        // The Tarsa21 power-management control: no capability for id 0, status and control for GFX MGCG with the
        // demo's GFX block on, no registers of its own.
        {"power gating", [&](std::uint32_t* v) { return MQ2_PM_QueryPowerGating(gpu, 0, v); }, 0, 0,
         "Tarsa21/Tarsa22 Power Management Control"},
        {"clock gating", [&](std::uint32_t* v) { return MQ2_PM_QueryClockGating(gpu, 1, v); }, 0, 5, nullptr},
        {"registers", [&](std::uint32_t* v) { return MQ2_PM_GetRegCount(gpu, v); }, 0, 0, nullptr},
        {"decoder", [&](std::uint32_t* v) { return MQ2_JOQ_GetJOQStatus(gpu, 1, 0, v); }, 0, 1, "Tarsa21 JOQ Control"},
        {"codec", [&](std::uint32_t* v) { return MQ2_JIR_QueryActivitySupport(gpu, 1, v); }, 3, kMarker, nullptr},
        {"display counters", [&](std::uint32_t* v) { return MQ2_DC_GetNoOfControllers(gpu, v); }, 0, 2,
         "DC Counter Control"},
        // The Tarsa21 margin control: the package switch's upstream port on the GPU's path.
        {"margining", [&](std::uint32_t* v) { return MQ2_PCIEMARGIN_GetPortCount(gpu, v); }, 0, 1,
         "PCIE Margin Control"},
        {"DPTC (graphics device)", [&](std::uint32_t* v) { return MQ2_DPTC_QueryParameterSupport(gpu, 0, v); }, 1,
         kMarker, nullptr},
        {"RAS",
         [&](std::uint32_t* v) {
             char ok = 'x';
             const std::int32_t status = MQ2_RAS_ClearErrorCount(gpu, 0, &ok);
             *v = static_cast<std::uint32_t>(ok);
             return status;
         },
         3, 0, "Tarsa21 RAS Control"},
        // The Tarsa21's serial-id control answers; the demo GPU's fuses name no fields.
        {"serial id", [&](std::uint32_t* v) { return MQ2_SID_GetNoOfFields(gpu, v); }, 0, 0, "Tarsa21 SID Control"},
        {"USR counters", [&](std::uint32_t*) { return MQ2_USR_StopLogging(gpu); }, 3, kMarker, nullptr},
        {"PHY equalisation", [&](std::uint32_t*) { return MQ2_PCIE_PhyEqQuery(gpu, 0, 0); }, 1, kMarker,
         "PCIE Control"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.family);
        std::uint32_t cell = kMarker;
        EXPECT_EQ(row.call(&cell), row.status);
        EXPECT_EQ(cell, row.cell);
        if (row.title) {
            EXPECT_TRUE(logged(row.title));
        }
    }
    char supported = 'x';
    EXPECT_EQ(MQ2_RAS_QueryRASSupport(gpu, &supported), 0);
    EXPECT_EQ(supported, 0);
    MQ2_DeInitialize();
}

} // namespace
} // namespace hvx::test
