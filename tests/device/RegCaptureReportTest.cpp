// Golden features and expressions, the replay of a capture against them, the log dump and the CSV report.
#include "RegCaptureFixture.h"

#include <cstdio>

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

struct ExpressionCase {
    const char* line;
    bool ok;
    std::uint32_t op, refValue;
    const char* logText;
};

TEST_F(RegCaptureTest, ExpressionLinesOfAnEnabledFeature)
{
    scriptStates();
    const ExpressionCase cases[] = {
        {"CAP_CNTL.ENABLE == 1", true, EXPRESSION_EQUAL, 1, nullptr},
        {"CAP_CNTL.ENABLE = 1", true, EXPRESSION_EQUAL, 1, nullptr},
        {"CAP_CNTL.ENABLE=1", true, EXPRESSION_EQUAL, 1, nullptr},
        {"CAP_CNTL.LEVEL != 0x10", true, EXPRESSION_NOT_EQUAL, 16, nullptr},
        {"GPUINFO : SCLK == 0x1F4", true, EXPRESSION_EQUAL, 500, nullptr},
        {"GPUINFO : SCLK == 5A", false, 0, 0,
         "CRegCaptureControl::AddExpression() - value specified is neither hex nor decimal : 5A"},
        {"GPUINFO : SCLK == 0xZZ", false, 0, 0,
         "CRegCaptureControl::AddExpression() - value specified is neither hex nor decimal : 0xZZ"},
        {"GPUINFO : SCLK ==", false, 0, 0,
         "CRegCaptureControl::AddExpression() - expression appears to be missing reference value : GPUINFO : SCLK =="},
        {"GPUINFO : SCLK", false, 0, 0, nullptr},
        {"GPUINFO : FOO == 1", false, 0, 0, nullptr},
        {"REGISTRY : Unknown == 1", false, 0, 0, "cannot find registry entry for : Unknown"},
        {"NO_SUCH_REG == 1", false, 0, 0,
         "CRegCaptureControl::AddExpression - failed to add register expression : NO_SUCH_REG == 1"},
    };
    CRegCaptureFeature* feature = control().AddFeature("Feature : ENABLED", CAPTURE_SCLK);
    ASSERT_NE(feature, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::size_t before = feature->expressions.size();
        EXPECT_EQ(control().AddExpression(feature, c.line), c.ok);
        if (c.ok) {
            ASSERT_EQ(feature->expressions.size(), before + 1);
            EXPECT_EQ(feature->expressions.back().op, c.op);
            EXPECT_EQ(feature->expressions.back().refValue, c.refValue);
        } else {
            EXPECT_EQ(feature->expressions.size(), before);
        }
        if (c.logText) {
            EXPECT_TRUE(logged(c.logText));
        }
    }
    // A VALUE feature ignores the comparison.
    CRegCaptureFeature* value = control().AddFeature("'Named value' : VALUE", CAPTURE_MCLK);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->name, "Named value");
    EXPECT_EQ(value->states, 2);
    ASSERT_TRUE(control().AddExpression(value, "GPUINFO : DPM_STATE = 3"));
    EXPECT_EQ(value->expressions.back().op, EXPRESSION_NONE);
    EXPECT_EQ(value->expressions.back().refValue, 0u);
}

TEST_F(RegCaptureTest, FeatureLinesThatAreRefused)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Name ENABLED", "CRegCaptureControl::AddFeature() - unexpected token \"ENABLED\" instead of \":\""},
        {"Name :", "CRegCaptureControl::AddFeature() - not enough tokens detected = 2"},
        {"Name: ENABLED", "CRegCaptureControl::AddFeature() - unexpected token \"ENABLED\" instead of \":\""},
        {"Name : SOMETIMES", "CRegCaptureControl::AddFeature() - feature type not recognized : SOMETIMES"},
    };
    for (const auto& [line, text] : cases) {
        EXPECT_EQ(control().AddFeature(line, CAPTURE_SCLK), nullptr) << line;
        EXPECT_TRUE(logged(text)) << line;
    }
}

TEST_F(RegCaptureTest, ApplyingSamplesToFeatures)
{
    CaptureItemRef ref;
    ref.valid = true;
    auto feature = [&](std::int32_t type, std::uint32_t op) {
        auto f = std::make_unique<CRegCaptureFeature>("f", type, 3, CAPTURE_SCLK);
        FeatureExpression e;
        e.ref = &ref;
        e.op = op;
        e.refValue = 1;
        f->expressions.push_back(e);
        return f;
    };
    auto enabled = feature(FEATURE_ENABLED, EXPRESSION_EQUAL);
    const std::pair<std::uint32_t, std::uint32_t> atState1[] = {{1, 0}, {0, 2}, {1, 2}};
    for (const auto& [value, status] : atState1) {
        ref.value = value;
        ASSERT_TRUE(enabled->ApplyVals(1, CAPTURE_SCLK));
        EXPECT_EQ(enabled->GetStateResult(CAPTURE_SCLK, 1).status, status);
    }
    for (int i = 0; i < 2; ++i) {
        ref.value = 0;
        ASSERT_TRUE(enabled->ApplyVals(0, CAPTURE_SCLK));
        EXPECT_EQ(enabled->GetStateResult(CAPTURE_SCLK, 0).status, 1u);
    }
    ref.valid = false;
    ASSERT_TRUE(enabled->ApplyVals(0, CAPTURE_SCLK));
    EXPECT_EQ(enabled->GetStateResult(CAPTURE_SCLK, 0).status, 3u);
    ref.valid = true;

    auto average = feature(FEATURE_AVERAGE, EXPRESSION_NONE);
    for (std::uint32_t sum : {10u, 20u, 30u}) {
        ref.value = sum;
        average->ApplyVals(2, CAPTURE_SCLK);
    }
    EXPECT_EQ(average->GetStateResult(CAPTURE_SCLK, 2).value, 60u);
    EXPECT_EQ(average->GetStateResult(CAPTURE_SCLK, 2).samples, 3u);
    EXPECT_TRUE(average->GetStateResult(CAPTURE_SCLK, 2).allValid);

    auto value = feature(FEATURE_VALUE, EXPRESSION_NONE);
    const std::pair<std::uint32_t, std::uint32_t> values[] = {{7, 0}, {7, 0}, {8, 1}, {7, 1}};
    for (const auto& [sum, changes] : values) {
        ref.value = sum;
        value->ApplyVals(0, CAPTURE_SCLK);
        EXPECT_EQ(value->GetStateResult(CAPTURE_SCLK, 0).value, 7u);
        EXPECT_EQ(value->GetStateResult(CAPTURE_SCLK, 0).changes, changes);
    }
    EXPECT_FALSE(value->ApplyVals(static_cast<std::int32_t>(0xFFFFFFFF), CAPTURE_SCLK));
    EXPECT_FALSE(value->ApplyVals(3, CAPTURE_SCLK));
    EXPECT_TRUE(logged("CRegCaptureFeature::ApplyVals() : dpm_state invalid!! dpm_state = -1"));
    EXPECT_EQ(value->sampleCount, 4u);
}

struct GoldenCase {
    const char* name;
    std::string text;
    bool ok;
    std::size_t features;
    std::string error;
};

TEST_F(RegCaptureTest, GoldenFilesAndTheirErrors)
{
    scriptStates();
    const std::string longLine(300, 'x');
    const std::vector<GoldenCase> cases = {
        {"comment inside a feature", "A : ENABLED\n; note\nCAP_CNTL.ENABLE == 1\n", true, 1, ""},
        {"section tag after an expression", "A : ENABLED\nCAP_CNTL.ENABLE == 1\n[MCLK_CAPTURE]\nB : VALUE\nCAP_CNTL\n",
         false, 1, "Error at line : 4, \"B : VALUE\"\nError at line : 5, \"CAP_CNTL\"\n"},
        {"rejected feature line", "A ENABLED\nB : AVERAGE\nCAP_CNTL\n", false, 1, "Error at line : 1, \"A ENABLED\"\n"},
        {"long line", "A : ENABLED\nCAP_CNTL.ENABLE == 1\n\n" + longLine + "\nB : VALUE\n", false, 1,
         "Error at line : 4, line longer than 255 characters \"" + longLine.substr(0, 64) + "...\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_control.reset();
        m_device.reset();
        std::string error;
        EXPECT_EQ(control().RegCaptureOpenGoldenFile(write("g.qgf", c.text), error), c.ok);
        EXPECT_EQ(control().IsGoldenFileLoaded(), c.ok);
        EXPECT_EQ(control().Features().size(), c.features);
        EXPECT_EQ(error, c.error);
    }
    // A second load adds the features again; a missing file changes nothing.
    std::string error;
    ASSERT_TRUE(control().RegCaptureOpenGoldenFile(write("g.qgf", cases[0].text), error));
    EXPECT_EQ(control().Features().size(), 2u);
    EXPECT_FALSE(control().RegCaptureOpenGoldenFile(m_dir.file("none.qgf"), error));
    EXPECT_EQ(error, "Cannot open file : " + m_dir.file("none.qgf"));
    EXPECT_TRUE(control().IsGoldenFileLoaded());
}

// A capture of four samples over three SCLK and two MCLK states, replayed against four features.
class RegCaptureReplayTest : public RegCaptureTest {
protected:
    void capture()
    {
        scriptStates();
        auto& gavrel = *m_controls.gavrel;
        gavrel.levelTexts = {{0, {"500", "850", "1200"}}, {1, {"100", "1000"}}, {2, {"0.9"}}, {4, {"8"}}};
        std::string error;
        m_input = write("capture.qif", "[ONETIME]\nGPUINFO : NUM_SIMD_ENABLED\n[PERIODIC]\nGPUINFO : DPM_STATE\n"
                                       "CAP_CNTL\n[PERIODIC_MCLK]\nGPUINFO : DPM_STATE\n");
        ASSERT_TRUE(control().RegCaptureOpenInputFile(m_input, 0, error)) << error;
        m_golden = write("capture.qgf", "[SCLK_CAPTURE]\nCap_Enabled : ENABLED\nCAP_CNTL.ENABLE == 1\n\n"
                                        "\"Mode, value\" : VALUE\nCAP_CNTL.MODE\n\n[MCLK_CAPTURE]\n"
                                        "Mcap_Level : AVERAGE\nCAP_CNTL.MODE\n\n[SCLK_CAPTURE]\nStatus : ENABLED\n"
                                        "GPUINFO : NUM_SIMD_ENABLED != 0\n");
        ASSERT_TRUE(control().RegCaptureOpenGoldenFile(m_golden, error)) << error;
        control().RegCaptureConfigAppVersion("0.1.2");
        control().RegCaptureSetMemoryInfo(1, 5, 4096);
        m_log = m_dir.file("capture.bin");
        control().RegCaptureSetLogFileName(m_log);
        ASSERT_TRUE(control().RegCaptureReset());
        const struct {
            std::uint32_t sclk, mclk, cntl;
        } samples[] = {{0, 0, 0x11}, {1, 1, 0x21}, {1, 1, 0x30}, {2, 1, 0x31}};
        for (const auto& s : samples) {
            gavrel.states = {{0, {s.sclk}}, {1, {s.mclk}}};
            device().registers().mm[0x10] = s.cntl;
            ASSERT_TRUE(control().RegCaptureTakeSample());
        }
        ASSERT_TRUE(control().RegCaptureCloseLog());
    }
    std::string m_input, m_golden, m_log;
};

TEST_F(RegCaptureReplayTest, ReportOfACapture)
{
    capture();
    std::string error;
    ASSERT_TRUE(control().RegCaptureGenerateReport(m_log, error)) << error;
    EXPECT_EQ(control().Histogram(0), (std::vector<std::uint32_t>{1, 2, 1}));
    EXPECT_EQ(control().Histogram(1), (std::vector<std::uint32_t>{1, 3}));
    // A second replay gives the same histograms.
    ASSERT_TRUE(control().RegCaptureGenerateReport(m_log, error));
    EXPECT_EQ(control().Histogram(0), (std::vector<std::uint32_t>{1, 2, 1}));
    ASSERT_TRUE(control().RegCaptureSaveReport(m_dir.file("report.csv"), error));

    std::string expected = "Setup Information,Values\nUtility Version,0.1.2\nGPU,undefined\n"
                           "GPU Memory,SAMSUNG GDDR5 4096 mb\nLot Code,undefined\nISR #,undefined\n"
                           "CPU,Not implemented.\nSystem Memory,N/A\nMotherboard,Not implemented.\n"
                           "OS,Not implemented.\nDisplay,Not implemented.\nTmon Calibrated,No\n"
                           "SQ Throttler Enabled,No\nGFX Power Gating Enabled,No\nScrambling Enabled,No\n"
                           "LPT Enabled,No\nLPT Mode,N/A\nStutter Mode Enabled,No\n"
                           "TDP Clamping (Ostric) Enabled,No\nYClk Gating Enabled,N/A\nYClk Gating Mode,N/A\n"
                           "Dynamic CKE Enabled,N/A\nDRAM SelfRefresh Enabled,N/A\nFBC Enabled,N/A\n";
    expected += "QIF Filename," + m_input + "\n";
    expected += "QGF Filename," + m_golden + "\n";
    expected += "BIOS Version,Not Available\nDriver Version,Not Available\nASIC SID,N/A\nMC uCODE version,\n"
                "SMC uCODE version,N/A\nASIC Leakage Fusing,0\nMAX # CUs available,36\n"
                ",DPM0,DPM1,DPM2\n"
                "VDDC Table \n,0.9, State 0 Enabled \n\n"
                "SCLK Table\n,500, State 0 Enabled \n,850, State 1 Disable \n,1200, State 2 Enabled \n\n"
                "MCLK Table\n,100, State 0 Enabled \n,1000, State 1 Disable \n\n"
                "PCIE Table\n,8, State 0 Enabled \n\n\n"
                "Periodic Captures\n,DPM0,DPM1,DPM2\nNo of samples,1,2,1\n, SCLK DPM Capture \n"
                "Cap_Enabled,YES,SOMETIMES,YES\n"
                "\"Mode, value\",SLOW,FAST (*1),TURBO\n"
                "\nNo of samples in MCLK\n,1,3\n, MCLK DPM Capture \n"
                "Mcap_Level,1,2\n"
                "Status,YES,YES,YES\n"
                "\nProcessed sample count,4\n";
    EXPECT_EQ(readFile(m_dir.file("report.csv")), expected);
}

TEST_F(RegCaptureReplayTest, DumpOfACapture)
{
    capture();
    std::string error;
    ASSERT_TRUE(control().RegCaptureGenerateReport(m_log, error)) << error;
    ASSERT_TRUE(control().RegCaptureDumpLogFile(m_log, m_dir.file("dump.txt")));
    char location[64];
    std::snprintf(location, sizeof location, "BN = 0x%02x\nDN = 0x%02x\n", control().GetDeviceInfo().busNumber,
                  control().GetDeviceInfo().devFn);
    std::string expected = "[Device Details]\nDevice ID = 0xffff\nVendor ID = 0xffff\n";
    expected += location;
    expected += "Board Name = undefined\n";
    expected += "QIF filename = " + m_input + "\n";
    expected += "QGF filename = " + m_golden + "\n";
    expected += "Gavrel mode = 1\n";
    for (int i = 0; i < 3; ++i) {
        expected += "Gavrel DPM state = " + std::to_string(i) + "\n";
        expected += "Engine Clock = 0\nMemory Clock = 0\n        VDDC = 0\n       VDDCI = 0\n";
    }
    expected += "[Registry ID map]\n[One Time Capture Definition]\nindex,GPU ID : id = 11\n"
                "[One Time Capture Data]\n0,0x00000024\n[Periodic Capture Definition]\n"
                "index,GPU ID : id = 4, Register : register space id = 1 offset = 0x00000010, GPU ID : id = 4\n"
                "[Periodic Capture Data]\n0,0,0x00000011,0\n1,1,0x00000021,1\n2,1,0x00000030,1\n3,2,0x00000031,1\n"
                "===--- feature definitions ---===\n"
                "Name = Cap_Enabled, Type = 0, Full Count = 4, DPM levels = 3, Val(0) = 0, Val(1) = 2, Val(2) = 0\n"
                "item name = CAP_CNTL.ENABLE , op = 0, ref_val = 1, result = 1\n"
                "Name = Mode, value, Type = 2, Full Count = 4, DPM levels = 3, Val(0) = 3, Val(1) = 3, Val(2) = 3\n"
                "item name = CAP_CNTL.MODE, op = 2, ref_val = 0, result = 1\n"
                "Name = Mcap_Level, Type = 1, Full Count = 4, DPM levels = 2, Val(0) = 3, Val(1) = 3\n"
                "item name = CAP_CNTL.MODE, op = 2, ref_val = 0, result = 1\n"
                "Name = Status, Type = 0, Full Count = 4, DPM levels = 3, Val(0) = 0, Val(1) = 0, Val(2) = 0\n"
                "item name = NUM_SIMD_ENABLED, op = 1, ref_val = 0, result = 1\n";
    EXPECT_EQ(readFile(m_dir.file("dump.txt")), expected);
    // An output that cannot be created fails.
    EXPECT_FALSE(control().RegCaptureDumpLogFile(m_log, m_dir.file("missing/dump.txt")));
}

TEST_F(RegCaptureReplayTest, ReplayFailures)
{
    capture();
    std::string error;
    // A sample whose DPM state no domain has.
    {
        auto data = bytes(m_log);
        data[data.size() - 12] = 7; // the SCLK state word of the last sample, beyond its three
        data[data.size() - 4] = 5;  // and its MCLK state, beyond its two
        const std::string path = write("state.bin", std::string(data.begin(), data.end()));
        EXPECT_FALSE(control().RegCaptureGenerateReport(path, error));
        EXPECT_EQ(error, "Failure occurred while processing captured data samples, DPM state could not be identified "
                         "at sample no = 3");
    }
    // A log whose periodic items are more than the loaded input file's: every record still reads.
    ASSERT_TRUE(control().RegCaptureOpenInputFile(write("small.qif", "GPUINFO : DPM_STATE\n"), 0, error));
    ASSERT_TRUE(control().RegCaptureGenerateReport(m_log, error)) << error;
    EXPECT_EQ(control().GetProcessedSampleCount(), 4u);
    // A damaged record is a read error, not the end of the log.
    {
        auto data = bytes(m_log);
        data.resize(data.size() - 3);
        EXPECT_FALSE(control().RegCaptureGenerateReport(write("short.bin", std::string(data.begin(), data.end())),
                                                        error));
        EXPECT_EQ(error, "Failure occurred while reading captured data sample no = 3");
    }
    // Without a clean input file or golden file the log is not touched.
    EXPECT_FALSE(control().RegCaptureOpenInputFile(m_dir.file("none.qif"), 0, error));
    EXPECT_FALSE(control().RegCaptureGenerateReport(m_log, error));
    EXPECT_EQ(error, "Capture item definition file has not been loaded successfully.");
    ASSERT_TRUE(control().RegCaptureOpenInputFile(m_input, 0, error));
    EXPECT_FALSE(control().RegCaptureOpenGoldenFile(write("bad.qgf", "bad line\n"), error));
    EXPECT_FALSE(control().RegCaptureGenerateReport(m_log, error));
    EXPECT_EQ(error, "Feature definition file has not been loaded successfully.");
}

} // namespace
} // namespace hvx::test
