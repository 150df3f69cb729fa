// The built program with the link control page's console options on the demo machine: speed changes of
// one port by location (a change that ends as asked leaves no record, a missed one is recorded in the
// file or on standard output), status blocks appended by -dump_pcielnkctrlstatus, and a value that is
// not a decimal number refused before anything is touched.
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <filesystem>
#include <string>

namespace {

using hvx::test::ProgramRun;

// The console runs ignore the warning about other copies of the program (tests run side by side).
ProgramRun runIn(const hvx::test::TempDir& here, QStringList arguments)
{
    hvx::test::TempDir home;
    arguments << QStringLiteral("-ignorewarnings");
    return hvx::test::runProgram(arguments, hvx::test::programEnvironment(home.path()),
                                 QString::fromStdString(here.path()));
}

const QRegularExpression kStamp(QStringLiteral("^\\d{4}/\\d{2}/\\d{2}:\\d{2}:\\d{2}:\\d{2}"));

TEST(LinkControlProgram, SpeedChangesByLocationAreMadeAndOnlyMissedOnesRecorded)
{
    hvx::test::TempDir here;
    const std::string errors = here.file("LinkControlErrors.txt");
    struct Case {
        QStringList arguments;
        const char* record; // the record after the time stamp; empty: the link ended at the target
    };
    const Case cases[] = {
        // The demo's Gen4 root port 00:01.1 retrains to 2.5 GT/s as asked.
        {{"-bn=0", "-dn=1", "-fn=1", "-linkspeed=1"}, ""},
        // 32 GT/s is beyond the link: it stays at 16 GT/s and the miss is recorded.
        {{"-bn=0", "-dn=1", "-fn=1", "-linkspeed=5"},
         " Speed Reconfig - Initiator ELN RC (0,1)  - from 16 GT/s - to 32 GT/s -> Link reconfigured in 16 GT/s- "
         "link width from x16 - to x16 \n"},
        // The network card's Gen3 x4 link cannot reach 16 GT/s: the miss is recorded.
        {{"-bn=0", "-dn=1", "-fn=3", "-linkspeed=4"},
         " Speed Reconfig - Initiator ELN RC (0,1)  - from 8 GT/s - to 16 GT/s -> Link reconfigured in 8 GT/s- "
         "link width from x4 - to x4 \n"},
        // The Tarsa21's end of its link, asked for 8 GT/s, comes back at 16 GT/s.
        {{"-bn=3", "-dn=0", "-linkspeed=3"},
         " Speed Reconfig - Initiator EP GFX (3,0)  - from 16 GT/s - to 8 GT/s -> Link reconfigured in 16 GT/s- "
         "link width from x16 - to x16 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        std::filesystem::remove(errors);
        const ProgramRun logged = runIn(here, QStringList(c.arguments) << QStringLiteral("-pcielnkctrlerrlog"));
        EXPECT_EQ(logged.status, 0) << logged.err;
        const ProgramRun printed = runIn(here, c.arguments);
        EXPECT_EQ(printed.status, 0) << printed.err;
        if (*c.record == '\0') {
            EXPECT_FALSE(std::filesystem::exists(errors)) << hvx::test::readFile(errors);
            EXPECT_EQ(printed.out, "");
            continue;
        }
        // In the file the record ends with a line end; on standard output it does not.
        const QString file = QString::fromStdString(hvx::test::readFile(errors));
        const QRegularExpressionMatch stamp = kStamp.match(file);
        ASSERT_TRUE(stamp.hasMatch()) << file.toStdString();
        EXPECT_EQ(file.mid(stamp.capturedLength()).toStdString(), c.record);
        EXPECT_EQ(logged.out.find("Speed Reconfig"), std::string::npos) << "the record went to the file";
        const QString out = QString::fromStdString(printed.out);
        const QRegularExpressionMatch outStamp = kStamp.match(out);
        ASSERT_TRUE(outStamp.hasMatch()) << printed.out;
        const std::string record = c.record;
        EXPECT_EQ(out.mid(outStamp.capturedLength()).toStdString(), record.substr(0, record.size() - 1));
    }
    // A location without a port changes nothing and says so.
    std::filesystem::remove(errors);
    const ProgramRun missing = runIn(here, {"-bn=9", "-dn=0", "-linkspeed=3", "-pcielnkctrlerrlog"});
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.out.find("No device with bn=9 dn=0\n"), std::string::npos) << missing.out;
    EXPECT_FALSE(std::filesystem::exists(errors));
}

TEST(LinkControlProgram, EveryStatusDumpAppendsABlockOfTheDemoPorts)
{
    hvx::test::TempDir here;
    for (int run = 0; run < 2; ++run) {
        const ProgramRun dump = runIn(here, {"-dump_pcielnkctrlstatus"});
        EXPECT_EQ(dump.status, 0) << dump.err;
    }
    const QStringList lines =
        QString::fromStdString(hvx::test::readFile(here.file("LinkControlStatus.txt"))).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2 * 11 + 1) << "stamp, header and nine ports, twice; then the last line end";
    const QRegularExpression stampLine(QStringLiteral("^\\d{4}/\\d{2}/\\d{2}:\\d{2}:\\d{2}:\\d{2}$"));
    for (int block = 0; block < 2; ++block) {
        EXPECT_TRUE(stampLine.match(lines[block * 11]).hasMatch()) << lines[block * 11].toStdString();
        EXPECT_TRUE(lines[block * 11 + 1].startsWith(QStringLiteral("Type          Seg   Bn    Dn    Fn    x1")));
        // The root port of the Tarsa21's link, trained at 16 GT/s.
        EXPECT_TRUE(
            lines.mid(block * 11 + 2, 9)
                .contains(QStringLiteral(
                    "ELN RC            0         0     1     1     -     -     -     -     N/A   x     1         "
                    "3             -             -         16 GT/s       ")))
            << lines.join('\n').toStdString();
    }
    EXPECT_EQ(lines[22], QString());

    // A file named on the command line gets the block instead.
    const ProgramRun named = runIn(here, {"-dump_pcielnkctrlstatus=ports.txt"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(QString::fromStdString(hvx::test::readFile(here.file("ports.txt"))).count(QLatin1Char('\n')), 11);
}

TEST(LinkControlProgram, AValueThatIsNotADecimalNumberIsRefusedAndNothingIsChanged)
{
    hvx::test::TempDir here;
    for (const QStringList& arguments : {QStringList{"-bn=0x10", "-dn=0", "-linkspeed=3", "-pcielnkctrlerrlog"},
                                         QStringList{"-bn=3", "-dn=0", "-linkspeed=fast", "-pcielnkctrlerrlog"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ProgramRun run = runIn(here, arguments);
        EXPECT_NE(run.status, 0);
        const QString invalid = arguments[0].startsWith(QStringLiteral("-bn=0x")) ? arguments[0] : arguments[2];
        EXPECT_EQ(run.out.rfind(("Invalid value: " + invalid + "\n").toStdString(), 0), 0u) << run.out;
        EXPECT_EQ(run.out.find("Speed Reconfig"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(here.file("LinkControlErrors.txt")));
    }
}

} // namespace
