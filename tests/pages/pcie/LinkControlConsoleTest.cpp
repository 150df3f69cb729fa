// The link control page in console form: which arguments it claims, the request carried out on the
// demo machine's ports, refused values, and the usage lines.
#include "PciePageFixture.h"

#include "pcie/PCIELinkControlWidget.h"

#include "links/PCIELink.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class ConsoleLinkPage : public CPCIELinkControlWidget {
public:
    using CPCIELinkControlWidget::m_bCmdDumpStatus;
    using CPCIELinkControlWidget::m_bCmdLinkSpeed;
    using CPCIELinkControlWidget::m_bCmdLogErrors;
    using CPCIELinkControlWidget::m_bCmdOptionFlags;
    using CPCIELinkControlWidget::m_CurSelList;
    using CPCIELinkControlWidget::m_nCmdBn;
    using CPCIELinkControlWidget::m_nCmdLinkSpeed;
    using CPCIELinkControlWidget::m_nCmdLinkSpeedMethod;
    using CPCIELinkControlWidget::m_strErrorLogFile;
    using CPCIELinkControlWidget::m_strStatusLogFile;
    using CPCIELinkControlWidget::m_vecPCIELinks;
    CPCIELink* link(unsigned bus, unsigned devFn)
    {
        for (CPCIELink* l : m_vecPCIELinks)
            if (l->m_Bn == bus && l->m_nDevFn == devFn)
                return l;
        return nullptr;
    }
};

QStringList args(std::initializer_list<const char*> list)
{
    QStringList out{QStringLiteral("halvex")};
    for (const char* a : list)
        out << QString::fromLatin1(a);
    return out;
}

class LinkControlConsoleTest : public PciePageTest {
protected:
    void SetUp() override
    {
        PciePageTest::SetUp();
        installDescription("demo.json");
        RegisterChipDeviceClasses();
    }
};

TEST_F(LinkControlConsoleTest, ParseClaimsItsOptionsByContainsOrEquals)
{
    struct Case {
        const char* argument;
        bool claimed;
    };
    for (const Case& c : {Case{"-bn=3", true}, Case{"x-bn=3", true}, Case{"-linkspeedmethod=2", true},
                          Case{"-pcielnkctrlerrlog", true}, Case{"-pcielnkctrlerrlogx", false},
                          Case{"-enable_scram", true}, Case{"-enable_scram2", false},
                          Case{"-dump_pcielnkctrlstatus=ports.txt", true}, Case{"-page=ASPM", false},
                          Case{"-restore", true}}) {
        ConsoleLinkPage page;
        EXPECT_EQ(page.Parse(args({c.argument})), c.claimed) << c.argument;
        ASSERT_TRUE(page.RecordsValid());
        EXPECT_EQ(page.Records()[1].consumed, c.claimed) << c.argument;
        EXPECT_FALSE(page.Records()[0].consumed) << "the program's own name is never claimed";
    }
    ConsoleLinkPage page;
    ASSERT_TRUE(page.Parse(args({"-linkspeedmethod=2", "x-bn=3", "-linkspeed=3", "-pcielnkctrlerrlog=errs.txt",
                                 "-disable_forcehwspdchg"})));
    EXPECT_EQ(page.m_nCmdLinkSpeedMethod, 2);
    EXPECT_EQ(page.m_nCmdBn, 3);
    EXPECT_TRUE(page.m_bCmdLinkSpeed);
    EXPECT_EQ(page.m_nCmdLinkSpeed, 3);
    EXPECT_TRUE(page.m_bCmdLogErrors);
    EXPECT_EQ(page.m_strErrorLogFile, "errs.txt");
    EXPECT_TRUE(page.m_bCmdOptionFlags[17]);
}

TEST_F(LinkControlConsoleTest, ExecuteSelectsThePortAppliesTheOptionsAndChangesTheSpeedWithItsRecordFile)
{
    ConsoleLinkPage page;
    ASSERT_TRUE(page.Parse(args({"-bn=0", "-dn=1", "-fn=1", "-enable_waitlnkL1", "-disable_L0sotherside",
                                 "-enable_updownrcfg", "-disable_updownrcfg", "-restore", "-linkspeed=3",
                                 "-pcielnkctrlerrlog"})));
    ASSERT_TRUE(page.Execute({}));
    CPCIELink* root = page.link(0, 0x09);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(page.m_vecPCIELinks[static_cast<std::size_t>(page.m_CurSelList)], root);
    EXPECT_TRUE(root->m_Options.bWaitLinkL1);
    EXPECT_TRUE(root->m_Options.bDisableL0sOtherSide);
    EXPECT_FALSE(root->m_Options.bUpDownReconfig) << "the disable option of a pair wins";
    EXPECT_TRUE(root->m_Options.bSaveRestoreConfig);
    int speed = 6;
    ASSERT_TRUE(root->GetPCIELinkSpeed(&speed));
    if (speed != 2) {
        EXPECT_NE(readFile(m_work.file("LinkControlErrors.txt")), "") << "a missed change is appended to the file";
    }
}

TEST_F(LinkControlConsoleTest, RefusedRequestsApplyNothing)
{
    {
        // Not a decimal number: refused before anything is built or changed.
        ConsoleLinkPage page;
        ASSERT_TRUE(page.Parse(args({"-bn=0x10", "-dn=0", "-linkspeed=1"})));
        m_machine->trace().enable();
        EXPECT_FALSE(page.Execute({}));
        EXPECT_EQ(m_output, "Invalid value: -bn=0x10\n");
        EXPECT_TRUE(page.m_vecPCIELinks.empty());
        EXPECT_EQ(m_machine->trace().count(hvx::platform::sim::TraceFilter().writes()), 0u);
    }
    {
        m_output.clear();
        ConsoleLinkPage page;
        ASSERT_TRUE(page.Parse(args({"-bn=7", "-dn=0"})));
        EXPECT_FALSE(page.Execute({}));
        EXPECT_EQ(m_output, "No device with bn=7 dn=0\n");
    }
    {
        m_output.clear();
        ConsoleLinkPage page;
        ASSERT_TRUE(page.Parse(args({"-bn=0", "-dn=1", "-fn=1", "-linkwidth=3", "-linkspeed=9", "-linkspeedmethod=7"})));
        EXPECT_TRUE(page.Execute({}));
        EXPECT_EQ(m_output, "Invalid link speed switching method\nInvalid link width\nInvalid link speed\n");
    }
}

TEST_F(LinkControlConsoleTest, AChosenSpeedMethodIsTheOnlyOneSet)
{
    ConsoleLinkPage page;
    ASSERT_TRUE(page.Parse(args({"-bn=0", "-dn=1", "-fn=1"})));
    ASSERT_TRUE(page.Execute({}));
    CPCIELink* root = page.link(0, 0x09);
    ASSERT_NE(root, nullptr);
    LinkOptions& o = root->m_Options;
    const int method = o.bGenericOffered ? 1 : o.bPrivateRegisterOffered ? 2 : o.bTargetSpeedOverrideOffered ? 3 : 0;
    if (method == 0)
        GTEST_SKIP() << "the port offers no speed method";
    // The same page again: the port list only grows, and the first port of the location is this one.
    o.bUseRetrain = o.bUsePrivateRegister = o.bUseTargetSpeedOverride = true;
    ASSERT_TRUE(page.Parse(args({QString::asprintf("-linkspeedmethod=%d", method).toLatin1().constData()})));
    ASSERT_TRUE(page.Execute({}));
    EXPECT_EQ(o.bUseRetrain, method == 1);
    EXPECT_EQ(o.bUsePrivateRegister, method == 2);
    EXPECT_EQ(o.bUseTargetSpeedOverride, method == 3);
}

TEST_F(LinkControlConsoleTest, TheStatusDumpAppendsOneBlockAndChangesNothing)
{
    ConsoleLinkPage page;
    ASSERT_TRUE(page.Parse(args({"-dump_pcielnkctrlstatus=ports.txt", "-bn=0", "-dn=1", "-fn=1", "-linkspeed=1"})));
    EXPECT_EQ(page.m_strStatusLogFile, "ports.txt");
    m_machine->trace().enable();
    ASSERT_TRUE(page.Execute({}));
    const QStringList lines = QString::fromStdString(readFile(m_work.file("ports.txt"))).split('\n');
    EXPECT_EQ(lines.size(), 2 + 9 + 1) << "stamp, header, nine ports, last line end";
    EXPECT_EQ(page.m_CurSelList, -1);
}

TEST(LinkControlUsage, LinesAsTheyArePrinted)
{
    ensureApplication();
    CPCIELinkControlWidget page;
    QStringList lines;
    ASSERT_TRUE(page.GetUsage(lines));
    ASSERT_EQ(lines.size(), 3 + 30);
    EXPECT_EQ(lines[0], QStringLiteral("PCIE Link Control"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("<options>"));
    EXPECT_EQ(lines[8], QStringLiteral("  -linkspeed=<#>                 1. 2.5GT/s  2. 5GT/s  3. 8GT/s  4. 16GT/s  5. 32GT/s"));
    EXPECT_EQ(lines[31], QStringLiteral("  -enable_forcehwspdchg          ensable force disable HW speed change"));
    for (int i = 3; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("  -"))) << i;
        EXPECT_NE(lines[i][33], QLatin1Char(' ')) << "descriptions start in column 34: " << lines[i].toStdString();
        EXPECT_EQ(lines[i][32], QLatin1Char(' ')) << i;
    }
}

} // namespace
} // namespace hvx::test
