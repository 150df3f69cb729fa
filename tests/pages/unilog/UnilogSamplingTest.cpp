// The unified log's sampling pass on the fake library: read-once cells, a value larger than the buffer,
// a failed calibration snapshot that skips the rest of its device, and option values that do not fit.
#include "UnilogTestSupport.h"

namespace hvx::test {

class UnilogSamplingTest : public UnilogTest {
protected:
    // Configures the console core and logs every group of every device.
    UnilogCore& configured()
    {
        UnilogCore& c = core();
        c.m_console = true;
        EXPECT_TRUE(c.FindDevices());
        EXPECT_TRUE(c.LoadSetup());
        for (const auto& d : c.m_devices) {
            for (const auto& g : d->groups) {
                g->enabled = true;
                for (UnilogParameter& p : g->parameters)
                    p.shown = true;
                d->shownGroups.push_back(g.get());
            }
        }
        return c;
    }
    QString cell(UnilogCore& c, std::size_t device, std::size_t row, int column)
    {
        return c.m_devices[device]->groups[0]->parameters[row].columnTexts[column];
    }
};

TEST_F(UnilogSamplingTest, ReadOnceCellsOfEveryDeviceAreReadInTheFirstLoggedTickOnly)
{
    FakeDevice a = simpleGpu(1), b = simpleGpu(2);
    a.components[kUnilogPM].variables[0].readOnce = 1;
    b.components[kUnilogPM].variables[0].readOnce = 1;
    m_fake.devices = {a, b};
    UnilogCore& c = configured();
    c.m_componentMask = kUnilogPM;
    c.LogTick(); // warm-up: tables only
    EXPECT_EQ(cell(c, 0, 1, 1).toStdString(), "0");
    c.LogTick();
    EXPECT_EQ(cell(c, 0, 1, 1).toStdString(), "12");
    EXPECT_EQ(cell(c, 1, 1, 1).toStdString(), "12");
    c.LogTick();
    EXPECT_EQ(cell(c, 0, 1, 1).toStdString(), "12") << "read once";
    EXPECT_EQ(cell(c, 1, 1, 1).toStdString(), "12") << "read once";
    EXPECT_EQ(cell(c, 0, 2, 1).toStdString(), "23");
    EXPECT_EQ(c.m_sampleCount, 2u);
}

TEST_F(UnilogSamplingTest, ValueLargerThanTheBufferCountsAsFailed)
{
    FakeDevice a = simpleGpu(1);
    a.components[kUnilogPM].variables[1].reportedSize = 4096;
    m_fake.devices = {a};
    UnilogCore& c = configured();
    c.m_componentMask = kUnilogPM;
    c.LogTick();
    c.LogTick();
    EXPECT_EQ(cell(c, 0, 1, 1).toStdString(), "12");
    EXPECT_EQ(cell(c, 0, 2, 1).toStdString(), "0") << "the cell keeps its text";
}

TEST_F(UnilogSamplingTest, FailedSnapshotSkipsTheRestOfItsDeviceForThisPass)
{
    FakeDevice a = simpleGpu(1), b = simpleGpu(2);
    a.components[kUnilogBTC] = FakeComponent{};
    m_fake.devices = {a, b};
    UnilogCore& c = configured();
    c.m_componentMask = kUnilogPM | kUnilogBTC;
    m_fake.failures["RequestData BTC"] = {2};
    c.LogTick();
    c.LogTick();
    EXPECT_EQ(cell(c, 0, 1, 1).toStdString(), "0") << "device 0 is not read in the failed pass";
    EXPECT_EQ(cell(c, 1, 1, 1).toStdString(), "12");
    EXPECT_FALSE(c.m_devices[0]->Supports(kUnilogBTC));
    EXPECT_TRUE(c.m_abort);
    const std::string out = takeOutput();
    EXPECT_NE(out.find("Failed to get BTC data update from one of the selected devices!\n"), std::string::npos);
    c.LogTick();
    EXPECT_EQ(cell(c, 0, 1, 1).toStdString(), "13") << "PM of the device is requested in the next pass";
}

TEST_F(UnilogSamplingTest, ExternalDescriptionPathThatDoesNotFitIsRefused)
{
    m_fake.devices = {simpleGpu(1)};
    std::vector<bool> claimed;
    bool valid = false;
    const QString path(1024, QLatin1Char('p'));
    EXPECT_FALSE(core().Parse({"halvex", "-unilogexternpmspec=" + path}, claimed, valid));
    EXPECT_FALSE(core().m_externPm);
    EXPECT_EQ(takeOutput(), "Unilog Error: -unilogexternpmspec= path is longer than 1023 characters.\n");
    EXPECT_FALSE(core().Parse({"halvex", "-unilogexternpmspec=" + path.left(1023)}, claimed, valid));
    EXPECT_TRUE(core().m_externPm);
}

} // namespace hvx::test
