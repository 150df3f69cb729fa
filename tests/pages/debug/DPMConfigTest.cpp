// The DPM configuration file: the writer against a committed file, save and load round trips, the choice of
// section, the reader's edge cases, and the console command.
#include "DPMPageFixture.h"

#include "debug/DPMConfig.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

#include "RemoteChannels.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const std::string& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class DPMConfigTest : public DPMPageTest {
protected:
    // VDDC (a rail, never written), GFX Clk of 3 levels with level 1 off and level 2 forced, MCLK of 2 levels.
    TestDPMPage& configPage()
    {
        gavrel().indexes[2] = dpmIndex(2);
        gavrel().indexes[0] = dpmIndex(3, 2);
        gavrel().indexes[0].activeLevels.erase(1);
        gavrel().indexes[0].unforced = 0;
        gavrel().indexes[1] = dpmIndex(2);
        TestDPMPage& page = openPage();
        page.m_Components[1].sweepEnabled = true;
        page.ApplyTestMode(true);
        page.form().plainTextEdit_Script->setPlainText(QStringLiteral("Time=100,   GFX=1\nRepeat=2"));
        return page;
    }
    QString deviceText()
    {
        char text[256] = {};
        VESTREL_GetDeviceIDString(m_device, text, 255);
        return QString::fromLatin1(text);
    }
    std::uint32_t family()
    {
        std::uint32_t value = 0;
        VESTREL_GetDeviceInfo(m_device, 11, &value);
        return value;
    }
};

TEST_F(DPMConfigTest, SaveWritesTheCommittedFileByteForByte)
{
    TestDPMPage& page = configPage();
    const QString path = QString::fromStdString(workFile("saved.dcf"));
    m_dpmDialogs.saveAnswers = {path};
    page.form().pushButton_Save->click();
    ASSERT_FALSE(m_dpmDialogs.shown.empty());
    EXPECT_EQ(m_dpmDialogs.shown.back().title, "Select file to save Componental DPM configuration");
    EXPECT_EQ(m_dpmDialogs.shown.back().text, "DPM_Config.dcf");
    QByteArray expected = readAll(QStringLiteral(HALVEX_SOURCE_DIR "/tests/pages/debug/data/Scripted.dcf"));
    ASSERT_FALSE(expected.isEmpty());
    expected.replace("@DEVICE@", deviceText().toLatin1()).replace("@FAMILY@", QByteArray::number(family()));
    EXPECT_EQ(readAll(path).toStdString(), expected.toStdString());
}

TEST_F(DPMConfigTest, LoadRestoresWhatSaveWroteAndWritesItToTheDevice)
{
    TestDPMPage& page = configPage();
    page.form().radioButton_Nest1->setChecked(true);
    page.m_Components[1].sweepBase = 40; // the first sweeping component's base survives the round trip
    const QString path = QString::fromStdString(workFile("round.dcf"));
    page.WriteConfigFile(path);
    // Everything changed on the device and the page.
    gavrel().indexes[0].activeLevels = {0, 1, 2};
    gavrel().indexes[0].unforced = 1;
    gavrel().indexes[0].enabled = false;
    page.form().radioButton_Random->setChecked(true);
    page.form().plainTextEdit_Script->setPlainText(QString());
    page.BuildComponentList(true);
    gavrel().script.calls.clear();
    m_dpmDialogs.openAnswers = {path};
    page.form().pushButton_Load->click();
    EXPECT_TRUE(page.form().radioButton_Nest1->isChecked());
    EXPECT_EQ(page.form().plainTextEdit_Script->toPlainText(), QStringLiteral("Time=100, GFX=1\nRepeat=2"));
    const DPMComponent& gfx = page.m_Components[1];
    EXPECT_EQ(gfx.levelEnabled, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(gfx.dpmEnabled);
    EXPECT_TRUE(gfx.forced);
    EXPECT_EQ(gfx.currentLevel, 2);
    EXPECT_TRUE(gfx.sweepEnabled);
    EXPECT_EQ(gfx.sweepBase, 40);
    EXPECT_TRUE(page.m_bIntervalsEdited);
    EXPECT_TRUE(page.m_pRefreshTimer->isActive());
    // Written to the device component by component: level switches, DPM switch, force or release.
    const std::vector<std::string> expected = {
        "SetDPMStateEnable(0,0,1)", "SetDPMStateEnable(0,1,0)", "SetDPMStateEnable(0,2,1)", "IsDPMControlAvailable()",
        "EnableDPM(0,1)",           "ForceDPMState(0,2)",       "SetDPMStateEnable(1,0,1)", "SetDPMStateEnable(1,1,1)",
        "IsDPMControlAvailable()",  "EnableDPM(1,1)",           "UnForceDPMState(1)",
    };
    std::vector<std::string> writes;
    for (const std::string& call : gavrel().script.calls)
        if (call.rfind("Set", 0) == 0 || call.rfind("Enable", 0) == 0 || call.rfind("Force", 0) == 0 ||
            call.rfind("UnForce", 0) == 0 || call.rfind("IsDPMControl", 0) == 0)
            writes.push_back(call);
    EXPECT_EQ(writes, expected);
}

TEST_F(DPMConfigTest, SectionBodiesMasksForcedLevelsUnknownIdsAndScriptCharacters)
{
    TestDPMPage& page = configPage();
    const QString head = QStringLiteral("=======<<%1>><<(ASIC Family ID: %2)>>=======\r\n\r\n").arg(deviceText()).arg(family());
    const QString body = QStringLiteral(
        "<Test Mode>,< Script >\r\n"
        "<Script>,< Time=100, GFX=1 # a<b>c|d~Repeat=3 >\r\n"
        "<ID>,< GFX Clk  >\r\n"
        "<Masks>,< 0,0,0,1,1 >\r\n"
        "<Forced Level>,< 7 >\r\n"
        "<ID>,< JIR VCLK >\r\n"
        "<DPM Status>,< Disabled >\r\n"
        "<ID>,< MCLK >\r\n"
        "<Masks>,< 0 >\r\n"
        "<Forced Level>,< 1 >\r\n"
        "<DPM Sweep>,< enabled >\r\n");
    page.ApplyConfigSection(m_device, head + body);
    EXPECT_TRUE(page.form().radioButton_Script->isChecked());
    EXPECT_EQ(page.form().plainTextEdit_Script->toPlainText(),
              QStringLiteral("Time=100, GFX=1 # a<b>c|d\nRepeat=3"));
    EXPECT_EQ(page.m_nRepeat, 3);
    const DPMComponent& gfx = page.m_Components[1];
    EXPECT_EQ(gfx.levelEnabled, (std::vector<bool>{false, false, false}));
    // Level 7 of a three-level component is never sent: the state stays as read, with a Warning line.
    EXPECT_TRUE(gfx.forced);
    EXPECT_EQ(gfx.currentLevel, 2);
    EXPECT_TRUE(logged("Warning"));
    EXPECT_TRUE(logged("forced level 7 of GFX Clk is beyond its levels; left as read"));
    EXPECT_TRUE(gfx.dpmEnabled); // the status line after the unknown ID changed nothing
    const DPMComponent& mclk = page.m_Components[2];
    EXPECT_EQ(mclk.levelEnabled, (std::vector<bool>{false, true}));
    EXPECT_TRUE(mclk.forced);
    EXPECT_EQ(mclk.currentLevel, 1);
    EXPECT_TRUE(mclk.sweepEnabled);
    // 999 releases.
    page.ApplyConfigSection(m_device, head + QStringLiteral("<ID>,< MCLK >\r\n<Forced Level>,< 999 >\r\n"));
    EXPECT_FALSE(page.m_Components[2].forced);
}

TEST(DPMConfigChoice, SectionsAreChosenByQuality)
{
    auto section = [](const char* text, std::uint32_t family) {
        DPMConfigSection s;
        s.deviceText = QString::fromLatin1(text);
        s.familyId = family;
        return s;
    };
    using Devices = std::vector<std::pair<QString, std::uint32_t>>;
    struct Row {
        const char* name;
        Devices devices;
        std::vector<DPMConfigSection> sections;
        int device, index;
    } rows[] = {
        {"Exact", {{"A (X) 1", 47}}, {section("B (Y) 1", 47), section("A (X) 1", 47)}, 0, 1},
        {"FamilyOnly", {{"A (X) 1", 47}}, {section("B (Y) 2", 47)}, 0, 0},
        {"SecondPieceBeatsFamily", {{"A (X) 1", 47}}, {section("B (Y) 2", 47), section("C (X) 3", 47)}, 0, 1},
        {"NoFamily", {{"A (X) 1", 47}}, {section("A (X) 1", 50)}, -1, -1},
        {"ExactOnALaterDeviceWins", {{"A", 47}, {"B", 47}}, {section("B", 47)}, 1, 0},
        {"ExactOnTheFirstDeviceStays", {{"A", 47}, {"B", 50}}, {section("A", 47), section("C", 50)}, 0, 0},
    };
    for (const Row& row : rows) {
        const DPMConfigChoice choice = ChooseDPMConfigSection(row.devices, row.sections);
        EXPECT_EQ(choice.device, row.device) << row.name;
        EXPECT_EQ(choice.section, row.index) << row.name;
    }
    const auto sections = ReadDPMConfigSections(
        "=======<<A (X)>><<(ASIC Family ID: 47)>>=======\r\n\r\nbody\r\n=======<<B>>=======\r\n");
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].deviceText, QStringLiteral("A (X)"));
    EXPECT_EQ(sections[0].familyId, 47u);
    EXPECT_EQ(sections[1].deviceText, QStringLiteral("B"));
    EXPECT_EQ(sections[1].familyId, 0u);
}

TEST_F(DPMConfigTest, ConsoleUsageParseAndRuns)
{
    TestDPMPage& page = configPage();
    QStringList usage;
    EXPECT_TRUE(page.GetUsage(usage));
    EXPECT_EQ(usage, (QStringList{"Componental DPM", "", "<commands>",
                                  "  -loadAndRunCfg=filename    Import configuration settings from a file and start "
                                  "dpm sweep test"}));
    // Not asked: the line and true.
    EXPECT_TRUE(page.Execute({}));
    EXPECT_EQ(takeOutput(), "    Error: specified command was not processed.\n");
    const std::string script = workFile("run.dcf");
    writeAll(script, QStringLiteral("=======<<%1>><<(ASIC Family ID: %2)>>=======\r\n\r\n"
                                    "<Test Mode>,< Script >\r\n<Script>,< Time=1000, GFX=1~Time=100, GFX=X~Repeat=2 >\r\n")
                         .arg(deviceText())
                         .arg(family())
                         .toLatin1());
    // Case does not matter; the last argument wins, and the name is what follows its first "=".
    EXPECT_TRUE(page.Parse({"halvex", "-LOADANDRUNCFG=nothing.dcf", "-other", "-loadAndRunCfg=" +
                                                                            QString::fromStdString(script)}));
    EXPECT_TRUE(page.Records()[1].recognised);
    EXPECT_FALSE(page.Records()[2].recognised);
    takeCalls();
    auto& clock = hvx::platform::Platform::current().clock();
    const std::uint64_t before = clock.monotonicNanoseconds();
    EXPECT_TRUE(page.Execute({}));
    // The loaded settings are written first (GFX Clk forced at 2, MCLK released), then the script's passes.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"ForceDPMState(0,2)", "UnForceDPMState(1)", "ForceDPMState(0,1)",
                                                     "UnForceDPMState(0)", "ForceDPMState(0,1)", "UnForceDPMState(0)"}));
    EXPECT_GE(clock.monotonicNanoseconds() - before, 2200000000u);
    EXPECT_FALSE(page.m_bTestRunning);
    EXPECT_EQ(takeOutput(), "");
}

TEST_F(DPMConfigTest, ConsoleRunsRefuseFilesThatDoNotFitAndScriptsWithErrors)
{
    TestDPMPage& page = configPage();
    const std::string other = workFile("other.dcf");
    writeAll(other, "=======<<Elsewhere>><<(ASIC Family ID: 9999)>>=======\r\n\r\n<Test Mode>,< Script >\r\n");
    const std::string wrong = workFile("wrong.dcf");
    writeAll(wrong, QStringLiteral("=======<<%1>><<(ASIC Family ID: %2)>>=======\r\n\r\n"
                                   "<Test Mode>,< Script >\r\n<Script>,< Time=100, GFX=zz >\r\n")
                        .arg(deviceText())
                        .arg(family())
                        .toLatin1());
    struct Row {
        std::string file, output;
    } rows[] = {
        {workFile("missing.dcf"), "    Error: cannot load configuration file " + workFile("missing.dcf") + ".\n"},
        {other, "    Error: configuration file " + other + " has no section for this machine.\n"},
        {wrong, "    Error: Line 1: level \"zz\" of GFX is neither X nor a level number\n"},
    };
    for (const Row& row : rows) {
        takeCalls();
        ASSERT_TRUE(page.Parse({"halvex", QString::fromStdString("-loadAndRunCfg=" + row.file)}));
        EXPECT_FALSE(page.Execute({}));
        EXPECT_EQ(takeOutput(), row.output);
        EXPECT_FALSE(page.m_bTestRunning);
        for (const std::string& call : takeCalls())
            EXPECT_EQ(call.find("Sweep"), std::string::npos) << call; // no sweep was started
    }
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// A free port of this machine for the stop listener (the program's own is 7997).
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

TEST_F(DPMPageTest, SweepConsoleRunEndsWhenAClientOfTheListenerConnects)
{
    gavrel().indexes[0] = dpmIndex(2);
    start();
    const quint16 port = freePort();
    TestDPMPage page(nullptr, port);
    char text[256] = {};
    VESTREL_GetDeviceIDString(m_device, text, 255);
    std::uint32_t family = 0;
    VESTREL_GetDeviceInfo(m_device, 11, &family);
    const std::string path = workFile("sweep.dcf");
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("=======<<%1>><<(ASIC Family ID: %2)>>=======\r\n\r\n<Test Mode>,< Random >\r\n"
                              "<ID>,< GFX Clk >\r\n<DPM Sweep>,< Enabled >\r\n")
                   .arg(QString::fromLatin1(text))
                   .arg(family)
                   .toLatin1());
    file.close();
    ASSERT_TRUE(page.Parse({"halvex", QString::fromStdString("-loadAndRunCfg=" + path)}));
    auto& platform = hvx::platform::Platform::current();
    hvx::platform::Thread client = platform.threads().start([&platform, port] {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (hvx::app::SendStopSignal(port))
                return;
            platform.clock().sleepMilliseconds(100);
        }
    });
    EXPECT_TRUE(page.Execute({}));
    client.join();
    std::vector<std::string> sweep;
    for (const std::string& call : takeCalls())
        if (call.find("Sweep") != std::string::npos)
            sweep.push_back(call);
    EXPECT_EQ(sweep, (std::vector<std::string>{"DpmSweepPrepare(0,30,0)", "DpmSweepEnable(0)", "DpmSweepEnable(99)",
                                               "DpmSweepDisable(0)", "DpmSweepDisable(99)"}));
    ASSERT_NE(page.StopServer(), nullptr);
    EXPECT_EQ(page.StopServer()->Port(), port);
}

} // namespace
} // namespace hvx::test
