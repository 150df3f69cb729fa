// The unified log page offscreen on the fake library: the form, the first show with and without setup
// files, the GUI run through its button and timer slot, the trees' expand button and tool tips, the setup
// files written and read back, the Setup Log dialog and the help box.
#include "UnilogTestSupport.h"

#include "LogSetup.h"
#include "ui_UnilogWidget.h"
#include "unilog/UnilogWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hvx::test {

class TestUnilogPage : public UnilogWidget {
public:
    using UnilogWidget::UnilogWidget;
    using UnilogWidget::InitializeGUI;
};

class UnilogWidgetTest : public UnilogTest {
protected:
    void SetUp() override
    {
        UnilogTest::SetUp();
        FakeDevice d = simpleGpu(1);
        FakeVariable temp;
        temp.tree = "Thermal Entities";
        temp.group = "TMON0";
        temp.parameter = "TEMP";
        temp.value = "Cur";
        temp.description = "edge temperature";
        d.components[kUnilogPM].variables.push_back(temp);
        m_fake.devices = {d};
        setLocalTime(2024, 3, 15, 14, 2, 0);
    }
    void TearDown() override
    {
        m_page.reset();
        UnilogTest::TearDown();
    }
    TestUnilogPage& page(bool restricted = false)
    {
        if (!m_page) {
            m_page = std::make_unique<TestUnilogPage>(nullptr, Qt::WindowFlags(), restricted);
            m_page->Core().SetLibrary(m_fake);
            m_page->Core().SetBaseDirectory(QString::fromStdString(m_dir.path()));
        }
        return *m_page;
    }
    // Constructs, finds the devices and runs the first show.
    TestUnilogPage& shown()
    {
        TestUnilogPage& p = page();
        EXPECT_TRUE(p.IsSupported());
        p.InitializeGUI();
        return p;
    }
    std::unique_ptr<TestUnilogPage> m_page;
};

TEST_F(UnilogWidgetTest, FormAfterConstruction)
{
    TestUnilogPage& p = page();
    Ui::UnilogWidgetClass* ui = p.Form();
    EXPECT_EQ(p.GetToolId(), 50);
    EXPECT_EQ(p.GetName().toStdString(), "Unilog");
    EXPECT_EQ(p.size(), QSize(882, 613));
    EXPECT_EQ(p.minimumSize(), QSize(750, 600));
    EXPECT_EQ(ui->cmbLogPeriod->count(), 15);
    EXPECT_EQ(ui->cmbLogPeriod->currentText().toStdString(), "1000");
    EXPECT_EQ(p.Core().m_period, 1000u);
    EXPECT_FALSE(p.SettingsChanged());
    EXPECT_EQ(ui->buttExpansion->text().toStdString(), "Collapse");
    EXPECT_EQ(ui->lineLogFile->text().toStdString(), "unilog.csv");
    EXPECT_FALSE(ui->chkboxToolTipsEn->isChecked());
    EXPECT_TRUE(p.Core().m_tipsOn);
    EXPECT_EQ(ui->treeThermal->font().family().toStdString(), "MS Shell Dlg 2");
    EXPECT_EQ(ui->treeChip->indentation(), 10);
    EXPECT_TRUE(ui->treeVolt->isHeaderHidden());
    EXPECT_EQ(p.Timer()->timerType(), Qt::PreciseTimer);
    for (const char* name : {"gridLayout_2", "gridLayout_3", "gridLayout_4", "gridLayout_5", "gridLayout_7",
                             "chkboxLogSysInfoEn", "lblLogPeriod", "lblLogFile", "buttHelp", "buttLogSetup",
                             "buttStart", "treeFreq"})
        EXPECT_NE(p.findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    // Changing the period takes it and marks the settings changed.
    ui->cmbLogPeriod->setCurrentIndex(1);
    EXPECT_EQ(p.Core().m_period, 100u);
    EXPECT_TRUE(p.SettingsChanged());
    // In restricted mode the help button is hidden.
    TestUnilogPage restricted(nullptr, Qt::WindowFlags(), true);
    EXPECT_TRUE(restricted.Form()->buttHelp->isHidden());
    EXPECT_TRUE(Extern_Unilog_Page);
    Extern_Unilog_Page = false;
}

TEST_F(UnilogWidgetTest, FirstShowWithoutSetupSelectsAndExpandsEverything)
{
    TestUnilogPage& p = shown();
    Ui::UnilogWidgetClass* ui = p.Form();
    EXPECT_TRUE(p.isEnabled());
    EXPECT_TRUE(m_dialogs.shown.empty());
    EXPECT_EQ(p.Core().m_selectedKeys, (QStringList{"root/GPU0/TDP", "root/GPU0/TMON0"}));
    ASSERT_EQ(ui->treeChip->topLevelItemCount(), 1);
    ASSERT_EQ(ui->treeThermal->topLevelItemCount(), 1);
    EXPECT_EQ(ui->treeVolt->topLevelItemCount(), 0);
    EXPECT_TRUE(ui->treeVolt->isHidden());
    EXPECT_TRUE(ui->treeFreq->isHidden());
    EXPECT_FALSE(ui->treeThermal->isHidden());
    QTreeWidgetItem* gpu = ui->treeChip->topLevelItem(0);
    EXPECT_EQ(gpu->text(0).toStdString(), "GPU0");
    EXPECT_TRUE(gpu->isExpanded());
    ASSERT_EQ(gpu->childCount(), 1);
    QTreeWidgetItem* tdp = gpu->child(0);
    EXPECT_EQ(tdp->text(0).toStdString(), "TDP");
    ASSERT_EQ(tdp->childCount(), 3); // caption row and rows A, B
    EXPECT_EQ(tdp->child(0)->text(1).toStdString(), "Cur");
    EXPECT_EQ(tdp->child(0)->text(2).toStdString(), "Max");
    EXPECT_EQ(tdp->child(1)->text(0).toStdString(), "A");
    EXPECT_EQ(ui->treeChip->columnCount(), 3);
    EXPECT_EQ(ui->treeChip->headerItem()->text(0).toStdString(), "Chip");
    EXPECT_EQ(ui->treeChip->columnWidth(1), 95);
    // Tool tips: on after the show (tips flag set), then off with the box.
    QTreeWidgetItem* tempRow = ui->treeThermal->topLevelItem(0)->child(0)->child(1);
    EXPECT_EQ(tempRow->toolTip(0).toStdString(), "GPU0 TEMP Parameter");
    EXPECT_EQ(tempRow->toolTip(1).toStdString(), "edge temperature");
    EXPECT_EQ(ui->treeThermal->topLevelItem(0)->child(0)->toolTip(0).toStdString(), "GPU0 TMON0 Group");
    EXPECT_EQ(ui->treeThermal->topLevelItem(0)->child(0)->child(0)->toolTip(0).toStdString(), "");
    ui->chkboxToolTipsEn->setChecked(true);
    ui->chkboxToolTipsEn->setChecked(false);
    EXPECT_EQ(tempRow->toolTip(0).toStdString(), "");
    EXPECT_EQ(gpu->toolTip(0).toStdString(), "");
}

TEST_F(UnilogWidgetTest, GuiRunThroughTheButtonAndTheTimerSlot)
{
    TestUnilogPage& p = shown();
    Ui::UnilogWidgetClass* ui = p.Form();
    p.on_buttStart_clicked();
    EXPECT_TRUE(p.IsRunning());
    EXPECT_EQ(ui->buttStart->text().toStdString(), "Stop");
    EXPECT_TRUE(p.Timer()->isActive());
    EXPECT_EQ(p.Timer()->interval(), 1000);
    EXPECT_EQ(m_fake.devices[0].loggers & 0x4, 0x4u);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->buttLogSetup, ui->lblLogFile, ui->lblLogPeriod,
                                                      ui->cmbLogPeriod, ui->lineLogFile})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    p.Timer()->stop(); // the test drives the ticks
    p.UnilogTimerUpdate();
    m_machine->virtualClock().advance(1000000000ull);
    p.UnilogTimerUpdate();
    m_machine->virtualClock().advance(1000000000ull);
    p.UnilogTimerUpdate();
    EXPECT_EQ(ui->treeChip->topLevelItem(0)->child(0)->child(1)->text(1).toStdString(), "13");
    p.Timer()->start();
    p.on_buttStart_clicked();
    EXPECT_FALSE(p.IsRunning());
    EXPECT_EQ(ui->buttStart->text().toStdString(), "Start");
    EXPECT_EQ(m_fake.devices[0].loggers & 0x4, 0u);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->buttLogSetup, ui->lblLogFile, ui->lblLogPeriod,
                                                      ui->cmbLogPeriod, ui->lineLogFile})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    const std::vector<std::string> lines = fileLines("unilog.csv");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Time Stamp,GPU0 (0x73bf) [FW 85.101.0],GPU0 TDP A Cur,GPU0 TDP B Cur,GPU0 TDP A Max,"
                        "GPU0 TDP B Max,GPU0 TMON0 TEMP Cur,");
    EXPECT_EQ(lines[1], "--[ 15.03.2024 14:02:01.000 ] --,GPU0 (0x73bf),12,22,32,42,2,");
    EXPECT_EQ(lines[2].substr(0, 34), "--[ 15.03.2024 14:02:02.000 ] --,G");
    EXPECT_NE(std::find(m_fake.trace.begin(), m_fake.trace.end(), "Restore PM 1"), m_fake.trace.end());
}

TEST_F(UnilogWidgetTest, StartWithNothingSelectedAndAFailedRequest)
{
    TestUnilogPage& p = shown();
    p.Core().m_selectedKeys.clear();
    p.on_buttStart_clicked();
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].title, "Power Management");
    EXPECT_EQ(m_dialogs.shown[0].text, "ERROR: Nothing selected to log! \n Click Setup Log button and select at "
                                       "least one device and group to log.\n");
    EXPECT_EQ(p.Form()->buttStart->text().toStdString(), "Start");
    EXPECT_FALSE(p.Timer()->isActive());

    p.Core().m_selectedKeys = QStringList{QStringLiteral("root/GPU0/TDP")};
    m_fake.failures["RequestData PM"] = {2};
    p.on_buttStart_clicked();
    p.Timer()->stop();
    p.UnilogTimerUpdate();
    p.UnilogTimerUpdate();
    EXPECT_FALSE(p.IsRunning());
    EXPECT_EQ(m_dialogs.shown.back().title, "Power Management");
    EXPECT_FALSE(p.Core().m_devices[0]->Supports(kUnilogPM));
    EXPECT_EQ(fileLines("unilog.csv").size(), 1u);
}

TEST_F(UnilogWidgetTest, StopThenStartSendsTheHeaderAgain)
{
    TestUnilogPage& p = shown();
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    p.Core().m_serverAddress = QStringLiteral("127.0.0.1");
    p.Core().m_serverPort = QString::number(ntohs(address.sin_port));
    for (int run = 0; run < 2; ++run) {
        p.on_buttStart_clicked();
        p.on_buttStart_clicked();
    }
    std::vector<std::string> got;
    char buffer[20000];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0;)
        got.emplace_back(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_NE(got[0].find("] --,Time Stamp,GPU0"), std::string::npos);
}

TEST_F(UnilogWidgetTest, ExpandButtonCyclesAndRestoresTheUsersRows)
{
    TestUnilogPage& p = shown();
    Ui::UnilogWidgetClass* ui = p.Form();
    QTreeWidgetItem* gpu = ui->treeChip->topLevelItem(0);
    QTreeWidgetItem* tdp = gpu->child(0);
    p.on_buttExpansion_clicked();
    EXPECT_EQ(ui->buttExpansion->text().toStdString(), "Expand");
    EXPECT_FALSE(gpu->isExpanded());
    EXPECT_FALSE(tdp->isExpanded());
    // The user's own expansions are recorded; the button's are not.
    gpu->setExpanded(true);
    EXPECT_TRUE(p.SettingsChanged());
    tdp->setExpanded(true);
    tdp->setExpanded(false);
    p.on_buttExpansion_clicked();
    EXPECT_EQ(ui->buttExpansion->text().toStdString(), "Custom");
    EXPECT_TRUE(tdp->isExpanded());
    p.on_buttExpansion_clicked();
    EXPECT_EQ(ui->buttExpansion->text().toStdString(), "Collapse");
    EXPECT_TRUE(gpu->isExpanded());
    EXPECT_FALSE(tdp->isExpanded());
    tdp->setExpanded(true);
    UnilogGroup* group = nullptr;
    UnilogDevice* device = nullptr;
    ASSERT_TRUE(p.Core().FindByPath(QStringLiteral("root/GPU0/TDP"), group, device));
    EXPECT_TRUE(group->expanded);
    EXPECT_TRUE(group->visible);
}

TEST_F(UnilogWidgetTest, SetupFilesAreWrittenAndReadBack)
{
    {
        TestUnilogPage& p = shown();
        p.Form()->cmbLogPeriod->setCurrentIndex(2);
        p.Form()->lineLogFile->setText(QStringLiteral("mine.csv"));
        p.Form()->buttExpansion->click(); // collapse all
    }
    m_page.reset(); // the destructor saves
    EXPECT_EQ(readFile(baseFile("unilogdlg.dat")), "unilogsetup.cfg");
    EXPECT_EQ(readFile(baseFile("unilogsetup.cfg")),
              "mine.csv\n2\n1\nroot/GPU0/TDP = enable, collapse, hidden\nroot/GPU0/TMON0 = enable, collapse, hidden\n");
    // Read back with odd lines, an index beyond the list, a disabled group and a key that is gone.
    writeFile(baseFile("unilogsetup.cfg"), "  other.csv \n99\n0\nno equals sign here\n= enable\n"
                                           "root/GPU0/TMON0 = disable, expand, visible\nroot/GPU7/TDP = enable\n"
                                           "root/GPU0/TDP=enable,collapse,hidden\n");
    TestUnilogPage& p = shown();
    EXPECT_EQ(p.Form()->lineLogFile->text().toStdString(), "other.csv");
    EXPECT_EQ(p.Form()->cmbLogPeriod->currentText().toStdString(), "1000");
    EXPECT_FALSE(p.Form()->chkboxToolTipsEn->isChecked());
    EXPECT_FALSE(p.Core().m_tipsOn);
    EXPECT_EQ(p.Core().m_selectedKeys, (QStringList{"root/GPU0/TMON0", "root/GPU0/TDP"}));
    UnilogGroup* group = nullptr;
    UnilogDevice* device = nullptr;
    ASSERT_TRUE(p.Core().FindByPath(QStringLiteral("root/GPU0/TMON0"), group, device));
    EXPECT_TRUE(group->expanded);
    EXPECT_TRUE(group->row && group->row->isExpanded());
    EXPECT_TRUE(group->enabled) << "the fill makes a row and enables the group again";
    ASSERT_TRUE(p.Core().FindByPath(QStringLiteral("root/GPU0/TDP"), group, device));
    EXPECT_FALSE(group->expanded);
    EXPECT_FALSE(p.Form()->treeChip->topLevelItem(0)->isExpanded());
}

TEST_F(UnilogWidgetTest, EnableInAGroupNameIsNotAnAnswer)
{
    FakeDevice d = simpleGpu(1);
    for (FakeVariable& v : d.components[kUnilogPM].variables)
        v.group = "enable_expand_visible";
    m_fake.devices = {d};
    writeFile(baseFile("unilogsetup.cfg"), "unilog.csv\n4\n1\nroot/GPU0/enable_expand_visible = disable, collapse, hidden\n");
    TestUnilogPage& p = page();
    ASSERT_TRUE(p.IsSupported());
    ASSERT_TRUE(p.Core().InitializeDataInterfaces(QStringLiteral("unilogsetup.cfg")));
    // Read the file without the fill that enables shown groups again.
    UnilogGroup* group = nullptr;
    UnilogDevice* device = nullptr;
    ASSERT_TRUE(p.Core().FindByPath(QStringLiteral("root/GPU0/enable_expand_visible"), group, device));
    group->enabled = group->expanded = group->visible = true;
    p.LoadSetupGui();
    EXPECT_FALSE(group->expanded);
    EXPECT_FALSE(group->visible);
}

TEST_F(UnilogWidgetTest, SetupLogDialogAndHelpBox)
{
    TestUnilogPage& p = shown();
    QTimer::singleShot(0, [&p] {
        CLogSetup* dialog = p.Core().m_setupDialog.get();
        const QStringList keys{QStringLiteral("root/GPU0/TMON0")};
        dialog->SetSelectedItems(&keys);
        dialog->reject();
    });
    EXPECT_TRUE(p.on_buttLogSetup_clicked());
    EXPECT_EQ(p.Core().m_selectedKeys, (QStringList{"root/GPU0/TMON0"}));
    EXPECT_EQ(p.Form()->treeChip->topLevelItemCount(), 0);
    EXPECT_EQ(p.Form()->treeThermal->topLevelItemCount(), 1);
    EXPECT_NE(readFile(baseFile("unilogsetup.cfg")).find("root/GPU0/TMON0 = enable"), std::string::npos);
    p.on_buttHelp_clicked();
    ASSERT_FALSE(m_dialogs.shown.empty());
    EXPECT_EQ(m_dialogs.shown.back().title, "UNILOG HELP");
    EXPECT_EQ(m_dialogs.shown.back().text, "For details on UNILOG widget and source of data \n refer to HVX User Guide "
                                           "PDF document in HVX installation directory.");
}

TEST_F(UnilogWidgetTest, FirstShowWithoutDevices)
{
    m_fake.devices.clear();
    TestUnilogPage& p = page();
    EXPECT_FALSE(p.IsSupported());
    p.InitializeGUI();
    EXPECT_FALSE(p.isEnabled());
    ASSERT_EQ(m_dialogs.shown.size(), 2u);
    EXPECT_EQ(m_dialogs.shown[0].text, "Can not find supported device(s) for Unilog widget!");
    EXPECT_EQ(m_dialogs.shown[1].text, "Can not initialize Unilog widget!");
}

TEST_F(UnilogWidgetTest, RestrictedModeDropsColumnsThatNoRowFills)
{
    FakeDevice d = simpleGpu(1);
    FakeVariable a0, a3, internal;
    a0.group = a3.group = internal.group = "CORES";
    a0.parameter = a3.parameter = "C0";
    a0.value = "Freq";
    a3.value = "Temp";
    a3.column = 3;
    internal.parameter = "C1";
    internal.external = 0;
    d.components[kUnilogPM].variables = {a0, a3, internal};
    m_fake.devices = {d};
    TestUnilogPage& p = page(true);
    ASSERT_TRUE(p.IsSupported());
    p.InitializeGUI();
    Extern_Unilog_Page = false;
    QTreeWidget* chip = p.Form()->treeChip;
    ASSERT_EQ(chip->topLevelItemCount(), 1);
    QTreeWidgetItem* cores = chip->topLevelItem(0)->child(0);
    ASSERT_EQ(cores->childCount(), 2) << "the variable without the external flag is not offered";
    EXPECT_EQ(chip->columnCount(), 3);
    EXPECT_EQ(chip->columnWidth(1), 115);
    QTreeWidgetItem* row = cores->child(1);
    EXPECT_EQ(row->text(0).toStdString(), "C0");
    EXPECT_EQ(row->text(2).toStdString(), "0");
    EXPECT_EQ(p.Core().m_devices[0]->groups[0]->parameters[1].cells[4].column, 2);
    EXPECT_TRUE(p.Core().m_devices[0]->groups[0]->parameters[1].cells[2].hidden);
}

} // namespace hvx::test
