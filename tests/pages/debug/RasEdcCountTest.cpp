// The RAS error-counter page on the scripted GPU, whose RAS control writes one log line per block: the
// table refresh, the warnings, clearing, the logging state and the log file choice.
#include "api/ApiFixture.h"
#include "debug/RasEdcCountControlWidget.h"
#include "pages/clock/ClockPageFixture.h"
#include "ui_RasEdcCountControlWidget.h"

#include <QStandardItemModel>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace hvx::test {
namespace {

// Appends one line per block of the mask ("<block>,<sram mask>"), after a header line when the caller's
// first-log flag is clear.
class LoggingRAS : public ScriptedRAS {
public:
    bool LogErrorCounts(std::uint32_t blocks, std::uint32_t sram, const char* file, std::uint32_t reserved,
                        void* state) override
    {
        ScriptedRAS::LogErrorCounts(blocks, sram, file, reserved, state);
        std::ofstream out(file, std::ios::app);
        if (!*static_cast<bool*>(state))
            out << "Block,Sram\n";
        for (std::uint32_t block = 0; block < 32; ++block)
            if (blocks & (1u << block))
                out << block << "," << sram << "\n";
        return true;
    }
};

class TestRasPage : public CRasEdcCountControlWidget {
public:
    using CRasEdcCountControlWidget::m_bLogStarted;
    using CRasEdcCountControlWidget::m_Devices;
    using CRasEdcCountControlWidget::m_pModel;
    using CRasEdcCountControlWidget::m_pTimer;
    using CRasEdcCountControlWidget::m_sLogFile;
    using CRasEdcCountControlWidget::TimerUpdate;
    Ui::CRasEdcCountControlWidgetClass& form() { return *ui; }
    void tick(int row) { m_pModel->item(row, 0)->setCheckState(Qt::Checked); }
    QString cell(int row, int column)
    {
        QStandardItem* item = m_pModel->item(row, column);
        return item ? item->text() : QString();
    }
};

class RasEdcCountTest : public FeatureApiTest {
protected:
    void SetUp() override
    {
        FeatureApiTest::SetUp();
        m_controls.ras = std::make_unique<LoggingRAS>();
        ensureApplication();
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        m_previousDialogs = hvx::app::InstallDialogs(&m_dialogs);
        m_page = std::make_unique<TestRasPage>();
    }
    void TearDown() override
    {
        m_page.reset();
        hvx::app::InstallDialogs(m_previousDialogs);
        FeatureApiTest::TearDown();
    }

    TempDir m_dir;
    DialogRecorder m_dialogs;
    hvx::app::Dialogs* m_previousDialogs = nullptr;
    std::unique_ptr<TestRasPage> m_page;
};

TEST_F(RasEdcCountTest, RefreshRewritesTheTickedRowsOnly)
{
    ASSERT_TRUE(m_page->IsSupported());
    EXPECT_EQ(m_page->form().comboBox_DeviceSelect->count(), 1);
    EXPECT_EQ(m_page->m_pModel->rowCount(), 15);
    EXPECT_EQ(m_page->m_pModel->columnCount(), 11);
    EXPECT_EQ(m_page->m_pModel->headerData(10, Qt::Horizontal).toString(),
              QStringLiteral("Multiple_Deferred_Errorsdetected"));
    EXPECT_EQ(m_page->cell(14, 0), QStringLiteral("GFXHUB_UTC"));
    // Nothing ticked: the warning, no cell changes.
    m_page->form().pushButton_refreshTable->click();
    ASSERT_EQ(m_dialogs.shown.size(), 1u);
    EXPECT_EQ(m_dialogs.shown[0].title, "Ras Edc");
    EXPECT_EQ(m_dialogs.shown[0].text, "Warning!\n No GPU IP selected \"");
    m_page->tick(0);
    m_page->tick(5);
    ras().script.answer("Count", {0x5, 0x201});
    m_page->form().pushButton_refreshTable->click();
    EXPECT_EQ(m_page->cell(0, 1), QStringLiteral("True"));
    EXPECT_EQ(m_page->cell(0, 2), QStringLiteral("False"));
    EXPECT_EQ(m_page->cell(0, 3), QStringLiteral("True"));
    EXPECT_EQ(m_page->cell(5, 1), QStringLiteral("True"));
    EXPECT_EQ(m_page->cell(5, 10), QStringLiteral("True"));
    EXPECT_EQ(m_page->cell(5, 9), QStringLiteral("False"));
    EXPECT_EQ(m_page->cell(1, 1), QString());
    EXPECT_EQ(ras().script.calls.at(0), "Count(0,0,RAS_EDC_COUNT_LOG.csv)");
    EXPECT_EQ(ras().script.calls.at(1), "Count(5,0,RAS_EDC_COUNT_LOG.csv)");
    EXPECT_EQ(m_page->GetSelectedIpNames(), (QStringList{QStringLiteral("DF_CS"), QStringLiteral("UMC")}));
    // Clear sends the block mask.
    m_page->form().pushButton_clearEdc->click();
    EXPECT_EQ(ras().script.calls.back(), "Clear(33)");
    EXPECT_EQ(RasIpBlockName(15), QString());
    EXPECT_EQ(RasErrorKindName(-1), QString());
}

TEST_F(RasEdcCountTest, LoggingLocksTheSelectionAndANewFileStartsOver)
{
    ASSERT_TRUE(m_page->IsSupported());
    m_page->form().pushButton_StartLog->click();
    EXPECT_FALSE(m_page->m_pTimer->isActive());
    ASSERT_EQ(m_dialogs.shown.size(), 1u);

    const std::string first = m_dir.file("first.csv");
    m_dialogs.saveAnswers.push_back(QString::fromStdString(first));
    m_page->form().pushButton_selectLogFile->click();
    EXPECT_EQ(m_page->form().label_logfilename->text(), QStringLiteral("Log file : first.csv"));
    m_page->tick(2);
    m_page->tick(12);
    m_page->form().checkBox_sramEn->setChecked(true);
    m_page->form().spinBox_pollduration->setValue(7);
    m_page->form().pushButton_StartLog->click();
    EXPECT_TRUE(m_page->m_pTimer->isActive());
    EXPECT_EQ(m_page->m_pTimer->interval(), 7000);
    EXPECT_EQ(m_page->form().pushButton_StartLog->text(), QStringLiteral("Stop"));
    for (QWidget* w : std::initializer_list<QWidget*>{m_page->form().pushButton_selectLogFile, m_page->form().checkBox_sramEn,
                                                     m_page->form().pushButton_clearEdc,
                                                     m_page->form().pushButton_refreshTable,
                                                     m_page->form().spinBox_pollduration})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(m_page->m_pModel->item(2, 0)->isEnabled());
    m_page->TimerUpdate();
    m_page->TimerUpdate();
    EXPECT_EQ(readFile(first), "Block,Sram\n2,4294967295\n12,4294967295\n2,4294967295\n12,4294967295\n");
    m_page->form().pushButton_StartLog->click();
    EXPECT_FALSE(m_page->m_pTimer->isActive());
    EXPECT_TRUE(m_page->form().pushButton_refreshTable->isEnabled());
    EXPECT_TRUE(m_page->m_pModel->item(2, 0)->isEnabled());
    EXPECT_EQ(m_page->form().pushButton_StartLog->text(), QStringLiteral("Start Logging Edc"));

    // A newly chosen file gets its header too.
    const std::string second = m_dir.file("second.csv");
    m_dialogs.saveAnswers.push_back(QString::fromStdString(second));
    m_page->form().pushButton_selectLogFile->click();
    EXPECT_FALSE(m_page->m_bLogStarted);
    m_page->form().checkBox_sramEn->setChecked(false);
    m_page->form().pushButton_StartLog->click();
    m_page->TimerUpdate();
    EXPECT_EQ(readFile(second), "Block,Sram\n2,0\n12,0\n");

    // A file that cannot be opened warns and keeps the chosen path.
    const QString missing = QString::fromStdString(m_dir.file("no/such/dir/log.csv"));
    m_page->form().pushButton_StartLog->click();
    m_dialogs.saveAnswers.push_back(missing);
    m_dialogs.shown.clear();
    m_page->form().pushButton_selectLogFile->click();
    ASSERT_EQ(m_dialogs.shown.size(), 2u);
    EXPECT_EQ(m_dialogs.shown[1].text, "Warning!\n Failed to open the log file \"" + missing.toStdString() + "\"");
    EXPECT_EQ(QString::fromLocal8Bit(m_page->m_sLogFile), missing);
}

} // namespace
} // namespace hvx::test
