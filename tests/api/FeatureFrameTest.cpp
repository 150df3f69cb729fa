// The frame every feature family shares: handles, device kinds, missing controls, null outputs and the
// catch forms at the C boundary.
#include "ApiFixture.h"

#include <gtest/gtest.h>

#include <functional>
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
        {"decoder counter", [](std::uint32_t h, std::uint32_t* v) { return MQ2_JOQ_GetCounter(h, 1, 0, v); }, 1,
         false, [](ScriptedControls& c) { c.joq.reset(); }},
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
        {"codec (boundary)", [](std::uint32_t h, std::uint32_t* v) { return MQ2_JIR_GetActivity(h, 1, v); },
         jirScript, "Activity", "MQ2_JIR_GetActivity() - unexpected error : ", true},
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

class FeatureOnTarsa21Test : public TwoGpuApiTest {};

TEST_F(FeatureOnTarsa21Test, ThePlaceholderDeviceAsksItsGetterAndAnswersNoControl)
{
    // The Tarsa21 device itself: its power-management getter is asked (its title line) and, without
    // the chip's control, the power-management functions answer 3 and write nothing.
    start();
    std::uint32_t bits = 0xA5A5A5A5u;
    EXPECT_EQ(MQ2_PM_QueryPowerGating(m_mq2[0], 0, &bits), 3);
    EXPECT_EQ(MQ2_PM_GetRegCount(m_mq2[0], &bits), 3);
    EXPECT_EQ(bits, 0xA5A5A5A5u);
    EXPECT_EQ(countLogged("Tarsa21/Tarsa22 Power Management Control"), 1u);
    // No chip makes a RAS control: support 0, the other RAS functions 3.
    char supported = 'x';
    char ok = 'x';
    EXPECT_EQ(MQ2_RAS_QueryRASSupport(m_mq2[1], &supported), 0);
    EXPECT_EQ(supported, 0);
    EXPECT_EQ(MQ2_RAS_ClearErrorCount(m_mq2[1], 0, &ok), 3);
    EXPECT_EQ(ok, 0);
}

} // namespace
} // namespace hvx::test
