// The unified log's console options: argument vectors to run state, claims and result; the listings and
// fatal errors that end the program; the remote requests; both usage variants.
#include "UnilogTestSupport.h"

namespace hvx::test {

class UnilogOptionsTest : public UnilogTest {
protected:
    void SetUp() override
    {
        UnilogTest::SetUp();
        m_fake.devices = {simpleGpu(1), simpleGpu(2), simpleGpu(3)};
    }
    bool parse(const QStringList& args)
    {
        QStringList all{QStringLiteral("halvex")};
        all << args;
        return core().Parse(all, m_claimed, m_valid);
    }
    std::vector<bool> m_claimed;
    bool m_valid = false;
};

TEST_F(UnilogOptionsTest, ArgumentsFillTheRunState)
{
    struct Case {
        QStringList args;
        bool result;
        std::uint32_t mask;
        std::uint32_t period;
        std::uint32_t count;
    };
    const Case cases[] = {
        {{"-unilog=PM", "-unilogallgroups"}, true, 0x1, 1000, 0},
        {{"-unilog=PMF"}, true, 0x8, 1000, 0},
        {{"-unilog=all"}, true, 0x1f, 1000, 0},
        {{"-unilog=*"}, true, 0x1f, 1000, 0},
        {{"-unilog=pm,mp2"}, true, 0x21, 1000, 0},
        {{"-unilog=TSEN"}, true, 0x4, 1000, 0},
        {{"-unilog=pm,bogus"}, false, 0x1, 1000, 0},
        {{"x-UNILOG=btc,clk,tmon"}, true, 0x16, 1000, 0},
        {{"-unilogperiod=10"}, true, 0, 50, 0},
        {{"-unilogperiod=60000"}, true, 0, 4000, 0},
        {{"-unilogperiod=abc"}, true, 0, 50, 0},
        {{"-unilogperiod=-5"}, true, 0, 4000, 0},
        {{"-unilogperiod=99999999999999999999"}, true, 0, 4000, 0},
        {{"-unilogcount=-3"}, true, 0, 1000, 0},
        {{"-UnilogCount=25"}, true, 0, 1000, 25},
        {{"-unilogallgroups", "-unilogcpudevicesfirst"}, false, 0, 1000, 0},
        {{"-unilogcpudevicesfirst", "-unilogallgroups"}, true, 0, 1000, 0},
        {{"-unilogserverip=192.0.2.1"}, false, 0, 1000, 0},
        {{"-unilogserverip=a:b:c"}, false, 0, 1000, 0},
        {{"-unilogserverip=127.0.0.1:5000"}, true, 0, 1000, 0},
        {{"-unilognoesckey", "-unilogexitonerror"}, false, 0, 1000, 0},
        {{"-gui:foo"}, false, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        UnilogCore fresh;
        fresh.SetLibrary(m_fake);
        std::vector<bool> claimed;
        bool valid = false;
        QStringList all{QStringLiteral("halvex")};
        all << c.args;
        EXPECT_EQ(fresh.Parse(all, claimed, valid), c.result);
        EXPECT_TRUE(valid);
        EXPECT_FALSE(claimed[0]);
        for (std::size_t a = 1; a < claimed.size(); ++a)
            EXPECT_TRUE(claimed[a]) << a;
        EXPECT_EQ(fresh.m_componentMask, c.mask);
        EXPECT_EQ(fresh.m_period, c.period);
        EXPECT_EQ(fresh.m_sampleLimit, c.count);
        EXPECT_FALSE(fresh.EndRequested());
    }
}

TEST_F(UnilogOptionsTest, FlagsPathsAndUnclaimedArguments)
{
    EXPECT_TRUE(parse({"-foo", "-uniloggroups=root/GPU0/TDP,,root/GPU1/TDP", "-unilogstopcheck",
                       "-unilogoutput=out.csv", "-unilogsetup=my.cfg", "-unilogserverip=127.0.0.1:9"}));
    EXPECT_EQ(m_claimed, (std::vector<bool>{false, false, true, true, true, true, true}));
    UnilogCore& c = core();
    EXPECT_EQ(c.m_groupPaths, (QStringList{"root/GPU0/TDP", "", "root/GPU1/TDP"}));
    EXPECT_TRUE(c.m_stopCheck);
    EXPECT_TRUE(c.m_console);
    EXPECT_EQ(c.m_outputFileName.toStdString(), "out.csv");
    EXPECT_EQ(c.m_consoleSetupFile.toStdString(), "my.cfg");
    EXPECT_EQ(c.m_serverAddress.toStdString(), "127.0.0.1");
    EXPECT_EQ(c.m_serverPort.toStdString(), "9");
    EXPECT_FALSE(parse({}));
}

TEST_F(UnilogOptionsTest, ListingsAndFatalErrorsEndTheProgramAfterTeardown)
{
    EXPECT_FALSE(parse({"-uniloglistdevices", "-unilogallgroups"}));
    EXPECT_TRUE(core().EndRequested());
    EXPECT_EQ(takeOutput(), "Device#0 GPU0: Tarsa21 graphics, DID: 0x73bf,  FW: 85.101.0,  PM Table: V35\n"
                            "Device#1 GPU1: Tarsa21 graphics, DID: 0x73bf,  FW: 85.101.0,  PM Table: V35\n"
                            "Device#2 GPU2: Tarsa21 graphics, DID: 0x73bf,  FW: 85.101.0,  PM Table: V35\n");
    EXPECT_FALSE(parse({"-uniloglistgroups"}));
    EXPECT_TRUE(core().EndRequested());
    EXPECT_EQ(takeOutput(), "---------GPU0---------\nroot/GPU0/TDP\n---------GPU1---------\nroot/GPU1/TDP\n"
                            "---------GPU2---------\nroot/GPU2/TDP\n");
    for (const char* bad : {"-unilogdevice=3", "-unilogdevice=-1", "-gui:unilogdevice=7"}) {
        EXPECT_FALSE(parse({QString::fromLatin1(bad)})) << bad;
        EXPECT_TRUE(core().EndRequested()) << bad;
        EXPECT_EQ(takeOutput(), "Unilog Error: Unsupported device index - must be 0 - 2.\n") << bad;
    }
    EXPECT_FALSE(parse({"-uniloggroups=,"}));
    EXPECT_TRUE(core().EndRequested());
    EXPECT_EQ(takeOutput(), "Unilog Error: No group paths to log specified!\n");
    EXPECT_TRUE(parse({"-unilogdevice=1", "-unilog=pm"}));
    EXPECT_FALSE(core().EndRequested());
    EXPECT_EQ(core().m_deviceIndex, 1);

    // No device: the parse stops there and its claims do not count.
    FakeUnilogLibrary none;
    UnilogCore empty;
    empty.SetLibrary(none);
    std::vector<bool> claimed;
    bool valid = true;
    EXPECT_FALSE(empty.Parse({"halvex", "-unilogcpudevicesfirst", "-unilog=pm"}, claimed, valid));
    EXPECT_FALSE(valid);
    EXPECT_EQ(takeOutput(), "Unilog Error: No supported devices found.\n");
}

TEST_F(UnilogOptionsTest, RemoteRequestsSendOneMessage)
{
    std::vector<QByteArray> sent;
    auto record = [&sent](const QByteArray& m) {
        sent.push_back(m);
        return true;
    };
    struct Case {
        QStringList args;
        bool parsed;
        bool executed;
        QByteArray message; // empty: nothing sent
    };
    const QByteArray name = "setup.cfg";
    const Case cases[] = {
        {{"-gui:unilogperiod=100", "-gui:unilogstart"}, true, true, QByteArray("\x04\x32\x00\x01", 4)},
        {{"-gui:unilogperiod=60000"}, true, true, QByteArray("\x04\x32\x00\x0e", 4)},
        {{"-gui:unilogsetup=setup.cfg"}, true, true, QByteArray("\x0c\x32\x01", 3) + name},
        {{"-gui:unilogstop"}, true, true, QByteArray("\x03\x32\x03", 3)},
        {{"-gui:unilogstop", "-gui:unilogstart"}, true, true, QByteArray("\x03\x32\x02", 3)},
        {{"-GUI:UNILOGSTART"}, true, true, QByteArray("\x03\x32\x02", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        sent.clear();
        UnilogCore fresh;
        fresh.SetLibrary(m_fake);
        fresh.SetRemoteSender(record);
        std::vector<bool> claimed;
        bool valid = false;
        QStringList all{QStringLiteral("halvex")};
        all << c.args;
        ASSERT_EQ(fresh.Parse(all, claimed, valid), c.parsed);
        EXPECT_EQ(fresh.Execute(), c.executed);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].toHex().toStdString(), c.message.toHex().toStdString());
    }
    // An unlisted period is not requested; the period flag alone answers false and sends nothing.
    UnilogCore unlisted;
    unlisted.SetLibrary(m_fake);
    unlisted.SetRemoteSender(record);
    sent.clear();
    std::vector<bool> claimed;
    bool valid = false;
    EXPECT_FALSE(unlisted.Parse({"halvex", "-gui:unilogperiod=123"}, claimed, valid));
    unlisted.m_remotePeriod = true;
    EXPECT_FALSE(unlisted.Execute());
    EXPECT_TRUE(sent.empty());
    // A setup name that does not fit the message is refused at parse.
    UnilogCore longName;
    longName.SetLibrary(m_fake);
    longName.SetRemoteSender(record);
    EXPECT_FALSE(longName.Parse({"halvex", "-gui:unilogsetup=" + QString(253, QLatin1Char('x'))}, claimed, valid));
    EXPECT_NE(takeOutput().find("Unilog Error: -gui:unilogsetup="), std::string::npos);
    EXPECT_FALSE(longName.m_remoteSetup);
}

TEST_F(UnilogOptionsTest, UsageVariants)
{
    QStringList normal;
    EXPECT_TRUE(core().GetUsage(normal));
    ASSERT_EQ(normal.size(), 29);
    EXPECT_EQ(normal[0].toStdString(), "Unified log (Unilog)");
    EXPECT_EQ(normal[7].toStdString(), "                             TSEN - Thermal data from  sensors + DPTC data from SMU");
    EXPECT_EQ(normal[17].toStdString(), " ex: -uniloggroups=\"root/CPU0/CORES,root/GPU0/TDP,root/GPU1/TMON0\"");
    EXPECT_EQ(normal[24].toStdString(), " -unilogperiod=<#>           Sampling interval (50-60,000 ms, default is 1000)");
    EXPECT_EQ(normal[28].toStdString(),
              " -unilogexitonerror          Exit if unilog can't proceed for some device/component/group");
    Extern_Unilog_Page = true;
    QStringList restricted;
    EXPECT_TRUE(core().GetUsage(restricted));
    Extern_Unilog_Page = false;
    ASSERT_EQ(restricted.size(), 26);
    EXPECT_EQ(restricted[3].toStdString(), "  NOTE: Not every device supports all data components");
    EXPECT_EQ(restricted[7].toStdString(),
              "                             PMF  - System Power Management Framework prameters from OS/drivers");
    EXPECT_EQ(restricted[17].toStdString(), " ex: -uniloggroups=\"root/CPU0/CORES,root/GPU0/PPT,root/SYSTEM/Battery\"");
    EXPECT_EQ(restricted[18].toStdString(),
              " -unilogsetup=<file>         Log only groups listed in setup text file (one group per line)");
    EXPECT_EQ(restricted[19].toStdString(), "");
    EXPECT_EQ(restricted[25].toStdString(),
              "  -unilogexitonerror         Exit if unilog can't proceed for some device/component/group");
    EXPECT_EQ(restricted[22].toStdString(),
              "  -unilogstopcheck           Check and stop if dummy terminate.txt file exists in run directory");
}

} // namespace hvx::test
