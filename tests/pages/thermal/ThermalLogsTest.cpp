// The thermal page's logs: the sample line and CSV header for every DPM style, device kind, link speed
// and query failure (read back with Python's csv module), the summary log and the GNB summary log.
#include "FakeSensor.h"
#include "ThermalPageFixture.h"

#include <cctype>
#include <sstream>

namespace hvx::test {
namespace {

// The text after the time-stamp prefix of a sample line.
std::string afterStamp(const std::string& line)
{
    const std::size_t end = line.find("] --");
    return end == std::string::npos ? line : line.substr(end + 4);
}

// Date and time texts replaced by D and T.
std::string masked(const std::string& text)
{
    // Shapes: d digit, other characters literal.
    auto matches = [&](std::size_t at, const char* shape) {
        for (std::size_t k = 0; shape[k]; ++k) {
            if (at + k >= text.size())
                return false;
            const char c = text[at + k];
            if (shape[k] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[k])
                return false;
        }
        return true;
    };
    std::string result;
    for (std::size_t i = 0; i < text.size();) {
        if (matches(i, "dd.dd.dddd")) {
            result += 'D';
            i += 10;
        } else if (matches(i, "dd:dd:dd.ddd")) {
            result += 'T';
            i += 12;
        } else {
            result += text[i++];
        }
    }
    return result;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

class ThermalLogsTest : public ThermalPageTest {
protected:
    // The page over the scripted devices with one enabled sensor of value 45.5 (not owned by the page).
    TestThermalPage& withSensor(int suppressGeneric = 0)
    {
        TestThermalPage& p = page(suppressGeneric);
        p.DetectDevices();
        m_sensor = std::make_unique<FakeSensor>(nullptr, "Edge", "C", 0);
        m_sensor->value = 45.5f;
        m_sensor->SetEnabled(true);
        p.m_Sensors = {m_sensor.get()};
        return p;
    }
    // One sample line (without the time stamp) and its status text.
    std::pair<std::string, std::string> sampleOnce(TestThermalPage& p, bool csv, bool avgMinMax = false)
    {
        m_sensor->SetCsvFormat(csv);
        m_sensor->SetAvgMinMax(avgMinMax);
        std::FILE* file = std::fopen(workFile("line.txt").c_str(), "w");
        std::string status;
        p.WriteSample(file, status, csv);
        std::fclose(file);
        return {afterStamp(read("line.txt")), status};
    }
    std::unique_ptr<FakeSensor> m_sensor;
};

struct SampleCase {
    const char* what;
    std::function<void(FakeThermalDevice&)> script;
    int suppressGeneric;
    std::string csvDevice;    // the CSV line's device fields
    std::string legacyDevice; // the legacy line's device fields
    std::string header;       // the CSV header's device columns
    std::string status;
};

TEST_F(ThermalLogsTest, SampleLineHeaderAndStatusPerDeviceStyle)
{
    const std::string levelHeader =
        ", mclk[0], sclk[0], SCLK DPM current state[0], MCLK DPM current state[0], PCIE DPM current state[0], SCLK "
        "DPM current activity[0], MCLK DPM current activity[0], PCIE DPM current activity[0], PCIE link speed[0], "
        "PCIE link width[0]";
    const std::string registerHeader =
        ", mclk[0], sclk[0], DPM current state[0], DPM target state[0], DPM current SCLK index[0], DPM current MCLK "
        "index[0], DPM current VID[0], DPM current activity[0], PCIE link speed[0], PCIE link width[0]";
    const std::string levelLegacy =
        ", MCLK(MHz)[0] = 1000, SCLK(MHz)[0] = 1500, SCLK DPM state = 3, MCLK DPM state = 2, PCIE DPM state = 1, "
        "CURR_SCLK_ACTIVITY_READING = 40, CURR_MCLK_ACTIVITY_READING = 30, CURR_GIO_ACTIVITY_READING = 20";
    const std::string engine = "Dev[0] Eng: 1500.0 Mhz Mem: 1000.0 Mhz \n";
    const std::string levelStatus = engine + "DPM: sclk[3] mclk[2] pcie[1] sclk act[40] mclk act[30] pcie act[20]";
    const std::uint32_t state = (2u << 28) | (7u << 16) | (1u << 8) | (3u << 4) | 2u;
    auto speed = [](std::uint32_t code) { return [code](FakeThermalDevice& d) { d.speed = code; }; };
    const SampleCase cases[] = {
        {"level style, 16 GT/s", speed(4), 0, ", 1000, 1500, 3, 2, 1, 40, 30, 20, 4, 16",
         levelLegacy + ", PCIE link speed = 16GT/s, PCIE link width = x16", levelHeader,
         levelStatus + " 16GT/s x16\n"},
        {"2.5 GT/s", speed(1), 0, ", 1000, 1500, 3, 2, 1, 40, 30, 20, 1, 16",
         levelLegacy + ", PCIE link speed = 2.5GT/s, PCIE link width = x16", levelHeader,
         levelStatus + " 2.5GT/s x16\n"},
        {"5.0 GT/s", speed(2), 0, ", 1000, 1500, 3, 2, 1, 40, 30, 20, 2, 16",
         levelLegacy + ", PCIE link speed = 5.0GT/s, PCIE link width = x16", levelHeader,
         levelStatus + " 5.0GT/s x16\n"},
        {"8 GT/s", speed(3), 0, ", 1000, 1500, 3, 2, 1, 40, 30, 20, 3, 16",
         levelLegacy + ", PCIE link speed = 8GT/s, PCIE link width = x16", levelHeader, levelStatus + " 8GT/s x16\n"},
        {"32 GT/s", speed(5), 0, ", 1000, 1500, 3, 2, 1, 40, 30, 20, 5, 16",
         levelLegacy + ", PCIE link speed = 32GT/s, PCIE link width = x16", levelHeader,
         levelStatus + " 32GT/s x16\n"},
        {"unknown speed code", speed(9), 0, ", 1000, 1500, 3, 2, 1, 40, 30, 20, 9, 16",
         levelLegacy + ", PCIE link speed = unknownGT/s, PCIE link width = x16", levelHeader,
         levelStatus + " ?GT/s x16\n"},
        {"failed speed and width queries",
         [](FakeThermalDevice& d) {
             d.speedFails = true;
             d.widthFails = true;
         },
         0, ", 1000, 1500, 3, 2, 1, 40, 30, 20, -1, -1",
         levelLegacy + ", PCIE link speed = -1GT/s, PCIE link width = x-1", levelHeader, levelStatus + " ?GT/s x?\n"},
        {"register A",
         [state](FakeThermalDevice& d) {
             d.family = 5;
             d.stateRegister = state;
             d.activityRegister = 0x10000u | 55u;
             d.speed = 3;
             d.width = 8;
         },
         0, ", 1000, 1500, 3, 2, 7, 1, 2, 55, 3, 8",
         ", MCLK(MHz)[0] = 1000, SCLK(MHz)[0] = 1500, DPM current state = 3, DPM target state = 2, DPM current sclk "
         "index = 7, DPM current mclk index = 1, DPM current VID index = 2, CURR_ACTIVITY_READING = 55, PCIE link "
         "speed = 8GT/s, PCIE link width = x8",
         registerHeader, engine + "DPM [3,2] sclk[7] mclk[1] vid[2] act[55] 8GT/s x8\n"},
        {"register B, activity bit 16 clear",
         [state](FakeThermalDevice& d) {
             d.family = 12;
             d.stateRegister = state;
             d.activityRegister = 55u;
         },
         0, ", 1000, 1500, 3, 2, 7, 1, 2, 0, 4, 16",
         ", MCLK(MHz)[0] = 1000, SCLK(MHz)[0] = 1500, DPM current state = 3, DPM target state = 2, DPM current sclk "
         "index = 7, DPM current mclk index = 1, DPM current VID index = 2, CURR_ACTIVITY_READING = 0, PCIE link "
         "speed = 16GT/s, PCIE link width = x16",
         registerHeader, engine + "DPM [3,2] sclk[7] mclk[1] vid[2] act[0] 16GT/s x16\n"},
        {"style none", [](FakeThermalDevice& d) { d.family = 40; }, 0, ", 1000, 1500, -1, -1, -1, -1, -1, -1, 4, 16",
         ", MCLK(MHz)[0] = 1000, SCLK(MHz)[0] = 1500, DPM current state = -1, DPM target state = -1, DPM current "
         "sclk index = -1, DPM current mclk index = -1, DPM current VID index = -1, CURR_ACTIVITY_READING = -1, PCIE "
         "link speed = 16GT/s, PCIE link width = x16",
         registerHeader, engine + " 16GT/s x16\n"},
        {"DPM not active", [](FakeThermalDevice& d) { d.dpmActive = false; }, 0, ", 1000, 1500",
         ", MCLK(MHz)[0] = 1000, SCLK(MHz)[0] = 1500", ", mclk[0], sclk[0]", engine},
        {"real-time clocks without the clock query",
         [](FakeThermalDevice& d) {
             d.realTime = false;
             d.dpmActive = false;
         },
         0, ", 900, 1400", ", MCLK(MHz)[0] = 900, SCLK(MHz)[0] = 1400", ", mclk[0], sclk[0]",
         "Dev[0] Eng: 1400.0 Mhz Mem: 900.0 Mhz \n"},
        {"Generic suppression", [](FakeThermalDevice& d) { d.realTime = false; }, 1, ", 1000, 1500",
         ", MCLK(MHz)[0] = 1000, SCLK(MHz)[0] = 1500", ", mclk[0], sclk[0]", engine},
        {"kind 1", [](FakeThermalDevice& d) { d.kind = 1; }, 0, ", 1000, 1500",
         ", LCLK(MHz)[0] = 1000, SCLK(MHz)[0] = 1500, SCLK DPM state = 3, MCLK DPM state = 2, PCIE DPM state = 1, "
         "CURR_SCLK_ACTIVITY_READING = 40, CURR_MCLK_ACTIVITY_READING = 30, CURR_GIO_ACTIVITY_READING = 20",
         ", lclk[0], sclk[0]",
         "Dev[0] SCLK: 1500.0 Mhz LCLK: 1000.0 Mhz \nDPM: sclk[3] mclk[2] pcie[1] sclk act[40] mclk act[30] pcie "
         "act[20]"},
        {"kind 1, style none, real-time clocks",
         [](FakeThermalDevice& d) {
             d.kind = 1;
             d.family = 40;
             d.realTime = false;
         },
         0, ", 900, 1400", ", LCLK(MHz)[0] = 900, SCLK(MHz)[0] = 1400", ", lclk[0], sclk[0]",
         "Dev[0] SCLK: 1400.0 Mhz LCLK: 900.0 Mhz \n"},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_page.reset();
        m_library.devices = {FakeThermalDevice{}};
        c.script(m_library.devices[0]);
        TestThermalPage& p = withSensor(c.suppressGeneric);
        const auto [csvLine, status] = sampleOnce(p, true);
        EXPECT_EQ(csvLine, std::string(", 45.50000") + c.csvDevice);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(sampleOnce(p, false).first, std::string(", Edge [0] (C) = 45.50000") + c.legacyDevice);

        p.m_sSampleFile = "samples.csv";
        m_sensor->SetCsvFormat(true);
        ASSERT_TRUE(p.WriteSampleHeader());
        EXPECT_EQ(read("samples.csv"), std::string("timestamp, Edge [0] (C)") + c.header + "\n");
        for (int i = 0; i < 2; ++i) {
            std::FILE* file = std::fopen("samples.csv", "a");
            std::string ignored;
            p.WriteSample(file, ignored, true);
            std::fputs("\n", file);
            std::fclose(file);
        }
        const std::string check = checkCsv("samples.csv", 1, {5});
        EXPECT_TRUE(check.empty() || check == "skip") << check << read("samples.csv");
    }
}

TEST_F(ThermalLogsTest, AvgMinMaxFieldsTwoDevicesAndASensorNotReady)
{
    m_library.devices = {FakeThermalDevice{}, FakeThermalDevice{}};
    m_library.devices[1].kind = 1;
    TestThermalPage& p = withSensor();
    m_sensor->SetCsvFormat(true);
    m_sensor->SetAvgMinMax(true);
    p.m_sSampleFile = "avg.csv";
    ASSERT_TRUE(p.WriteSampleHeader());
    EXPECT_EQ(lines(read("avg.csv"))[0].substr(0, 94),
              "timestamp, Edge [0] (C), Edge [0] (Avg) (C), Edge [0] (Min) (C), Edge [0] (Max) (C), mclk[0], ");
    for (int i = 0; i < 3; ++i) {
        std::FILE* file = std::fopen("avg.csv", "a");
        std::string status;
        p.WriteSample(file, status, true);
        std::fputs("\n", file);
        std::fclose(file);
        EXPECT_NE(status.find("Dev[1] SCLK: 1500.0 Mhz LCLK: 1000.0 Mhz"), std::string::npos) << status;
    }
    const std::string check = checkCsv("avg.csv", 4, {5, 3, 5, 3});
    EXPECT_TRUE(check.empty() || check == "skip") << check << read("avg.csv");

    // A sensor that is not ready stops the line after the time stamp, with no status text.
    m_sensor->ready = false;
    const auto [line, status] = sampleOnce(p, true);
    EXPECT_EQ(line, "");
    EXPECT_EQ(status, "");
    // Without devices the header is refused.
    m_page.reset();
    m_library.devices.clear();
    EXPECT_FALSE(page().WriteSampleHeader());
}

class ThermalSummaryTest : public ThermalLogsTest {
protected:
    // Two devices: one with every summary column, one of family 15 (no decoder or video clock columns).
    TestThermalPage& twoDevices()
    {
        m_library.devices = {FakeThermalDevice{}, FakeThermalDevice{}};
        m_library.devices[1].family = 15;
        TestThermalPage& p = withSensor();
        p.ui().checkBoxSummaryLog->setChecked(true);
        return p;
    }
    void tick(TestThermalPage& p, bool append)
    {
        p.m_Console.append = append;
        ++p.m_nSummarySamples;
        if (!(append && !p.m_bFirstSummarySample))
            p.WriteSummaryHeader();
        p.WriteSummarySample();
    }
};

TEST_F(ThermalSummaryTest, HeaderAndLinesWithAndWithoutAppend)
{
    TestThermalPage& p = twoDevices();
    tick(p, true);
    m_library.devices[0].engine = 120000;
    tick(p, true);
    const std::vector<std::string> text = lines(read("summarylog.csv"));
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0],
              "Hours ran, Start date, Start time, No of data samples"
              ", ISR # [0], Max SCLK[0], Min SCLK[0], No. of SCLK switches[0], Max MCLK[0], Min MCLK[0], No. of MCLK "
              "switches[0], vblank D1 [0], unknown D1 [0], vblank D2 [0], unknown D2 [0], NAKR[0], NAKG[0], Max PCIE "
              "linkwidth [0], Min PCIE linkwidth [0], No. of linkwidth switches [0], Max PCIE linkspeed [0], Min PCIE "
              " linkspeed [0], No. of linkspeed switches [0], JOQ status [0], JOQ decode error [0], JOQ decode error "
              "counter[0], current dclk[0], max dclk[0], min dclk[0], current vclk[0], max vclk[0], min vclk[0], "
              "current eclk[0], max eclk[0], min eclk[0], current aclk[0], max aclk[0], min aclk[0]"
              ", ISR # [1], Max SCLK[1], Min SCLK[1], No. of SCLK switches[1], Max MCLK[1], Min MCLK[1], No. of MCLK "
              "switches[1], vblank D1 [1], unknown D1 [1], vblank D2 [1], unknown D2 [1], NAKR[1], NAKG[1], Max PCIE "
              "linkwidth [1], Min PCIE linkwidth [1], No. of linkwidth switches [1], Max PCIE linkspeed [1], Min PCIE "
              " linkspeed [1], No. of linkspeed switches [1]"
              ", max Edge [0] (C), avg Edge [0] (C)");
    const std::string device1 = ", 3-9, 1500.0, 1500.0, 0, 1000.0, 1000.0, 0, 0, 1, 100, 101, 11, 22, 16, 16, 0, 4, 4, 0";
    EXPECT_EQ(masked(text[1]),
              "0.00, D, T, 1, 3-9, 1500.0, 1500.0, 0, 1000.0, 1000.0, 0, 0, 1, 100, 101, 11, 22, 16, 16, 0, 4, 4, 0"
              ", busy, ok,7,456.000000,456.000000,456.000000,123.000000,123.000000,123.000000"
              ",700.000000,700.000000,700.000000,800.000000,800.000000,800.000000" +
                  device1 + ", 0.000, 0.000");
    // With append the statistics run on: the engine clock's change is counted.
    EXPECT_EQ(masked(text[2]).substr(0, 48), "0.00, D, T, 2, 3-9, 1500.0, 1200.0, 1, 1000.0, 1");
    EXPECT_EQ(text[1].substr(0, 30), text[2].substr(0, 30)); // the start date and time stay

    // Without append every tick writes the header again: one line, statistics of this tick only.
    tick(p, false);
    const std::vector<std::string> fresh = lines(read("summarylog.csv"));
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_EQ(masked(fresh[1]).substr(0, 48), "0.00, D, T, 3, 3-9, 1200.0, 1200.0, 0, 1000.0, 1");
}

TEST_F(ThermalSummaryTest, EncoderBranchesAndAFailedDecoderQuery)
{
    TestThermalPage& p = twoDevices();
    m_library.devices[0].jezOk = true;
    m_library.devices[0].clocksOn = {4, 8};
    m_library.devices[0].controllersStatus = 1;
    tick(p, false);
    std::vector<std::string> text = lines(read("summarylog.csv"));
    ASSERT_EQ(text.size(), 2u);
    EXPECT_NE(text[0].find(", FATAL ERROR - could not determine number of Display Controllers, NAKR[0]"),
              std::string::npos);
    EXPECT_NE(text[0].find("min vclk[0], current evclk[0], max evclk[0], min evclk[0], current ecclk[0], max "
                           "ecclk[0], min ecclk[0], current samclk[0], max samclk[0], max samclk[0], ISR # [1]"),
              std::string::npos)
        << text[0];
    // DCLK and VCLK from the clock control (clock 4 reports on), the encoder pair from the PLL.
    EXPECT_NE(text[1].find(", busy, ok,7,500.000000,500.000000,500.000000,600.000000,600.000000,600.000000,"
                           "333.000000,333.000000,333.000000,444.000000,444.000000,444.000000,900.000000"),
              std::string::npos)
        << text[1];

    // A failed decoder status query ends the device part of the line.
    m_library.devices[0].joqFails = true;
    tick(p, false);
    text = lines(read("summarylog.csv"));
    ASSERT_EQ(text.size(), 2u);
    const std::string line = masked(text[1]);
    EXPECT_NE(line.find(", 4, 4, 0, error, 0.000, 0.000"), std::string::npos) << line;
    EXPECT_EQ(line.find(", 3-9", line.find("error")), std::string::npos) << line;
}

TEST_F(ThermalSummaryTest, GnbSummaryReplacedThenAppended)
{
    m_library.devices = {FakeThermalDevice{}, FakeThermalDevice{}};
    m_library.devices[1].joqFails = true;
    m_library.devices[1].activityFails = true;
    m_library.devices[1].controllersStatus = 1;
    m_library.devices[0].joq[2] = 2;
    m_library.devices[0].joq[3] = 2;
    m_library.devices[0].joq[4] = 0;
    TestThermalPage& p = withSensor();
    auto tickGnb = [&](bool append) {
        ++p.m_nGNBSamples;
        p.WriteGNBSummary(append);
    };
    {
        std::FILE* old = std::fopen("gnbsummary.log", "w");
        std::fputs("old line\n", old);
        std::fclose(old);
    }
    tickGnb(true);
    tickGnb(true);
    std::vector<std::string> text = lines(read("gnbsummary.log"));
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0],
              "Sample = 1, common0 [0] = 900, vblankD1 [0] = 0, unknownD1 [0] = 1, vblankD2 [0] = 100, unknownD2 [0] "
              "= 101, JOQ status [0] = off, JOQ decode error [0] = error, JOQ decode error counter [0] = n/a, GPU "
              "Activity Level (%) = 42.5, common0 [1] = 900, FATAL ERROR - could not determine number of Display "
              "Controllers, JOQ status [1] = error, JOQ decode error [1] = error, JOQ decode error counter [1] = "
              "error, GPU Activity Level (%) = unknown");
    EXPECT_EQ(text[1].substr(0, 10), "Sample = 2");
    // The decoder control goes on once, at the first sample.
    EXPECT_EQ(std::count(m_library.calls.begin(), m_library.calls.end(), "JOQ_SetJOQControl(1)@0"), 1);
    tickGnb(false);
    text = lines(read("gnbsummary.log"));
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].substr(0, 10), "Sample = 3");
}

} // namespace
} // namespace hvx::test
