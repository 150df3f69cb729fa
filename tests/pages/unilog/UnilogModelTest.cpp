// The unified log's selection model: device discovery on the fake library, path look-ups, the start of
// the data interfaces with their error texts, and the placement of variables into groups, rows and cells.
#include "UnilogTestSupport.h"

namespace hvx::test {

class UnilogModelTest : public UnilogTest {
protected:
    FakeDevice cpu(std::uint32_t handle)
    {
        FakeDevice d = simpleGpu(handle);
        d.kind = 128;
        d.idString = "Vessar package";
        return d;
    }
};

TEST_F(UnilogModelTest, DiscoveryNamesDevicesByKindInKindOrder)
{
    m_fake.devices = {cpu(7), simpleGpu(1), simpleGpu(2)};
    m_fake.devices[2].deviceIdStatus = 1;
    FakeDevice nb = simpleGpu(9);
    nb.kind = 16;
    m_fake.devices.push_back(nb);
    UnilogCore& c = core();
    ASSERT_TRUE(c.FindDevices());
    std::vector<std::string> names, labels;
    for (const auto& d : c.m_devices) {
        names.push_back(d->name.toStdString());
        labels.push_back(d->label.toStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"GPU0", "GPU1", "CPU0", "NB0"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"GPU0 (0x73bf)", "GPU1 (N/A)", "CPU0 (0x73bf)", "NB0 (0x73bf)"}));
    EXPECT_EQ(c.m_devices[2]->kind, kUnilogKindCpu);
    EXPECT_EQ(c.m_devices[3]->kind, kUnilogKindNorthBridge);
    EXPECT_EQ(c.m_setupFileName.toStdString(), "unilogsetup.cfg");

    // A second call asks the library nothing.
    const auto calls = m_fake.calls;
    EXPECT_TRUE(c.FindDevices());
    EXPECT_EQ(m_fake.calls, calls);

    // CPU first: a new discovery with CPU packages in front.
    c.m_cpuFirst = true;
    c.m_discovered = false;
    ASSERT_TRUE(c.FindDevices());
    EXPECT_EQ(c.m_devices[0]->name.toStdString(), "CPU0");
    EXPECT_EQ(c.m_devices[1]->name.toStdString(), "GPU0");
}

TEST_F(UnilogModelTest, TableVersionAndFirmwareTexts)
{
    struct Case {
        std::uint32_t version;
        std::int32_t status;
        bool pm;
        const char* text;
    };
    const Case cases[] = {{0, 0, true, "V0x0"}, {35, 0, true, "V35"}, {4095, 0, true, "V4095"},
                          {4096, 0, true, "V0x1000"}, {1, 1, true, " Unknown"}, {35, 0, false, ""}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        FakeUnilogLibrary fake;
        FakeDevice first = simpleGpu(1), d = simpleGpu(2);
        d.pmTableVersion = k.version;
        d.pmVersionStatus = k.status;
        d.components[kUnilogPM].supported = k.pm;
        d.components[kUnilogTMON] = FakeComponent{};
        fake.devices = {first, d};
        fake.failures["GetSMUFWVersion"] = {2};
        UnilogCore c;
        c.SetLibrary(fake);
        ASSERT_TRUE(c.FindDevices());
        EXPECT_EQ(c.m_devices[1]->tableVersion.toStdString(), k.text);
        EXPECT_EQ(c.m_devices[1]->firmware.toStdString(), "Unknown");
        EXPECT_EQ(c.m_devices[0]->tableVersion.toStdString(), "V35");
    }
}

TEST_F(UnilogModelTest, PmfAloneKeepsNoDeviceButAddsTheSystem)
{
    FakeDevice pmfOnly = simpleGpu(3);
    pmfOnly.components.clear();
    pmfOnly.pmfSupport = true;
    m_fake.devices = {simpleGpu(1), pmfOnly};
    UnilogCore& c = core();
    ASSERT_TRUE(c.FindDevices());
    ASSERT_EQ(c.m_devices.size(), 2u);
    const UnilogDevice& system = *c.m_devices[1];
    EXPECT_EQ(system.name.toStdString(), "SYSTEM");
    EXPECT_EQ(system.kind, kUnilogKindSystem);
    EXPECT_EQ(system.label.toStdString(), "SYSTEM PMF");
    EXPECT_EQ(system.supported, kUnilogPMF);
    EXPECT_EQ(system.description.toStdString(), "SYSTEM:  PMF Library: V7,  PMF Table: V3");

    // No device with a supported component: nothing is cached, the next call asks again.
    FakeUnilogLibrary none;
    UnilogCore empty;
    empty.SetLibrary(none);
    EXPECT_FALSE(empty.FindDevices());
    EXPECT_FALSE(empty.m_discovered);
    EXPECT_FALSE(empty.FindDevices());
    EXPECT_EQ(none.calls["DeviceGetCount"], 6u);
}

TEST_F(UnilogModelTest, RestrictedModeFiltersDevicesAndComponents)
{
    FakeDevice hidden = simpleGpu(1), shown = simpleGpu(2);
    hidden.pmLogAllowed = false;
    shown.components[kUnilogBTC] = FakeComponent{};
    shown.components[kUnilogTMON] = FakeComponent{};
    shown.components[kUnilogTMON].external = false;
    m_fake.devices = {hidden, shown};
    UnilogCore c(true);
    c.SetLibrary(m_fake);
    ASSERT_TRUE(c.FindDevices());
    ASSERT_EQ(c.m_devices.size(), 1u);
    EXPECT_EQ(c.m_devices[0]->handle, 2u);
    EXPECT_EQ(c.m_devices[0]->supported, kUnilogPM);
    EXPECT_EQ(m_fake.calls["QueryInterfaceSupport BTC"], 0u);
}

TEST_F(UnilogModelTest, PathKeysResolveExactly)
{
    m_fake.devices = {simpleGpu()};
    UnilogCore& c = core();
    c.m_console = true;
    ASSERT_TRUE(c.FindDevices());
    ASSERT_TRUE(c.LoadSetup());
    UnilogGroup* g = nullptr;
    UnilogDevice* d = nullptr;
    EXPECT_TRUE(c.FindByPath(QStringLiteral("root/GPU0/TDP"), g, d));
    EXPECT_TRUE(g && d && g->name == QLatin1String("TDP"));
    EXPECT_TRUE(c.FindByPath(QStringLiteral("root/GPU0"), g, d));
    EXPECT_TRUE(d && !g);
    for (const char* miss : {"root/GPU0/", "root/gpu0/TDP", "GPU0/TDP", ""}) {
        EXPECT_FALSE(c.FindByPath(QString::fromLatin1(miss), g, d)) << miss;
        EXPECT_TRUE(!g && !d);
    }
    EXPECT_EQ(UnilogCore::IndexOfName({}, QStringLiteral("x")), -1);
    EXPECT_EQ(UnilogCore::IndexOfName({QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("x")}, QStringLiteral("x")), 1);
    std::int32_t at = 5;
    EXPECT_FALSE(UnilogCore::FindShownGroup({g}, QString(), at));
    EXPECT_EQ(at, -1);
    EXPECT_FALSE(c.FindDeviceInTree(nullptr, QStringLiteral("GPU0"), at));
}

TEST_F(UnilogModelTest, PlacementFillsColumnsWithBlanksAndCaptions)
{
    FakeDevice d = simpleGpu();
    FakeVariable a0, a3, odd;
    a0.group = a3.group = "CORES";
    a0.parameter = a3.parameter = "C0";
    a0.value = "Freq";
    a3.value = "Temp";
    a3.column = 3;
    a3.type = 1;
    a3.precision = 3;
    a3.size = 8;
    odd.tree = "Nowhere";
    odd.group = "ODD";
    d.components[kUnilogPM].variables = {a0, a3, odd};
    m_fake.devices = {d};
    UnilogCore& c = core();
    c.m_console = true;
    ASSERT_TRUE(c.FindDevices());
    ASSERT_TRUE(c.LoadSetup()) << "an odd tree label skips the variable, not the page";
    UnilogDevice& gpu = *c.m_devices[0];
    ASSERT_EQ(gpu.groups.size(), 1u);
    const UnilogGroup& cores = *gpu.groups[0];
    EXPECT_EQ(cores.pathKey.toStdString(), "root/GPU0/CORES");
    ASSERT_EQ(cores.parameters.size(), 2u);
    const UnilogParameter& caption = cores.parameters[0];
    const UnilogParameter& row = cores.parameters[1];
    EXPECT_TRUE(caption.captionRow);
    EXPECT_EQ(caption.columnTexts, (QStringList{"", "Freq", "", "", "Temp"}));
    ASSERT_EQ(row.cells.size(), 5u);
    EXPECT_EQ(row.columnTexts, (QStringList{"C0", "0", "", "", "0.000"}));
    EXPECT_FALSE(row.cells[1].hidden);
    EXPECT_TRUE(row.cells[2].hidden);
    EXPECT_TRUE(row.cells[3].hidden);
    EXPECT_EQ(row.cells[4].variableIndex, 1);
    EXPECT_EQ(row.cells[4].column, 4);
    EXPECT_EQ(c.m_trees[3].columnCount, 5);
    EXPECT_EQ(c.m_selectedKeys, (QStringList{"root/GPU0/CORES"}));
    // The buffer holds the largest variable and 4 bytes more.
    EXPECT_EQ(c.m_valueBuffer.size(), 12u);
}

TEST_F(UnilogModelTest, ComponentStartFailuresGiveTheirTexts)
{
    FakeDevice d = simpleGpu();
    d.components[kUnilogPM].initStatus = 1;
    d.components[kUnilogPM].initText = "table missing";
    d.components[kUnilogPM].diagnosticsStatus = 1;
    d.components[kUnilogPM].diagnosticsFlags = 0x1f;
    d.components[kUnilogPM].diagnosticsText = "firmware not running";
    d.components[kUnilogTMON] = FakeComponent{};
    d.components[kUnilogTMON].initStatus = 2;
    d.components[kUnilogTMON].initText = "no sensors";
    FakeDevice secured = simpleGpu(2);
    secured.components[kUnilogBTC] = FakeComponent{};
    m_fake.devices = {d, secured};
    m_fake.failures["QueryInterfaceSupport BTC"] = {3}; // the second device's start asks again and fails
    UnilogCore& c = core();
    c.m_console = true;
    ASSERT_TRUE(c.FindDevices());
    ASSERT_TRUE(c.LoadSetup());
    EXPECT_EQ(c.m_devices[0]->startError.toStdString(),
              "ERROR [0x1f] detected while trying to start PM data for GPU0\nfirmware not running\n"
              "firmware not running\nno sensors\n");
    EXPECT_FALSE(c.m_devices[0]->Supports(kUnilogPM));
    EXPECT_FALSE(c.m_devices[0]->Supports(kUnilogTMON));
    EXPECT_EQ(c.m_devices[1]->startError.toStdString(),
              "ERROR[0x00010000]: BTC data is not supported on GPU1 device.\n"
              "Make sure SMU PMFW is loaded and running by the drivers or by the tool.\n");
    // The console run prints the PM text instead of waiting for a box.
    EXPECT_TRUE(m_dialogs.shown.empty());
    EXPECT_NE(takeOutput().find("firmware not running"), std::string::npos);
    // No PM variables were read for the device whose PM is down.
    EXPECT_TRUE(c.m_devices[0]->groups.empty());
}

} // namespace hvx::test
