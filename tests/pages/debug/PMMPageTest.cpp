// The SMU status page on the SoC description soc-pmm.json: the tree's texts, every item's write sequence
// as the machine saw it, the editor's preselection, the handshake and north-bridge protocol layouts, the
// time-outs, the checked entries and the firmware upgrade.
#include "debug/PMMWidget.h"
#include "debug/SRecordImage.h"
#include "pages/debug/DPMPageFixture.h"
#include "pages/pcie/PciePageFixture.h"

#include "access/RegFunctions.h"
#include "api/Vestrel.h"
#include "device/Device.h"
#include "device/Tool.h"
#include "pci/PCIDeviceManager.h"
#include "platform/sim/MachineBuilder.h"
#include "ui_PMMWidget.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <functional>

namespace hvx::test {
namespace {

using hvx::platform::sim::AccessKind;

class TestPMM : public CPMMWidget {
public:
    using CPMMWidget::InitializeGUI;
    using CPMMWidget::m_nImageVersion;
    using CPMMWidget::m_pModel;
    Ui::CPMMWidgetClass& form() { return *ui; }
    void click(int row, int child = -1)
    {
        QModelIndex index = m_pModel->index(row, 0);
        if (child >= 0)
            index = m_pModel->index(child, 0, index);
        on_treeView_PMM_clicked(index);
    }
    QString text(int row, int child) { return m_pModel->item(row)->child(child)->text(); }
};

// Dialogs whose question answers may run an action first (a file changed while the box is open).
class UpgradeDialogs : public DPMDialogs {
public:
    std::function<void()> onQuestion;
    bool Question(QWidget* parent, const QString& title, const QString& text) override
    {
        if (onQuestion)
            onQuestion();
        return DPMDialogs::Question(parent, title, text);
    }
};

std::string record(char type, const std::string& address, const std::string& data)
{
    const unsigned count = static_cast<unsigned>((address.size() + data.size()) / 2 + 1);
    unsigned sum = count;
    const std::string fields = address + data;
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2)
        sum += std::stoul(fields.substr(i, 2), nullptr, 16);
    char head[8], tail[4];
    std::snprintf(head, sizeof head, "S%c%02X", type, count);
    std::snprintf(tail, sizeof tail, "%02X", (0xFF - (sum & 0xFF)) & 0xFF);
    return head + fields + tail;
}

std::string image(const std::string& version)
{
    return record('0', "0000", "534D55") + "\n" + record('1', "9000", version) + "\n" +
           record('1', "1000", "0102030405") + "\n" + record('9', "0000", "") + "\n";
}

class PMMPageTest : public PciePageTest {
protected:
    void start(int messagePolls = 2, const char* installed = "0x00110000")
    {
        std::ifstream in(sourceDir() + "/sim/machines/soc-pmm.json");
        nlohmann::json description = nlohmann::json::parse(in);
        description["pmmSoc"]["messagePolls"] = messagePolls;
        description["pmmSoc"]["installedVersion"] = installed;
        writeFile(m_work.file("soc.json"), description.dump());
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(m_work.file("soc.json"), m_builder);
        install();
        vestrel::CPCIDevice* function = vestrel::CPCIDeviceManager::Instance().GetDevice(0, 0, 1, 0);
        ASSERT_NE(function, nullptr);
        CTool::Instance().AdoptForTests(std::make_unique<CGraphicsDevice>(function, 0xFE000000, 0xE0000000, 0));
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        InstallDialogsForUpgrade();
        m_page = std::make_unique<TestPMM>();
        m_machine->trace().enable();
    }
    void InstallDialogsForUpgrade() { hvx::app::InstallDialogs(&m_upgradeDialogs); }
    void TearDown() override
    {
        m_page.reset();
        PciePageTest::TearDown();
    }
    // The writes since the last call, decoded: "SMC a=v", "MMIO a=v", "NBSMU r=d", "misc r=v".
    std::string writes()
    {
        std::string text;
        std::uint64_t smcIndex = 0, miscIndex = 0;
        auto add = [&text](const char* what, std::uint64_t a, std::uint64_t v) {
            char line[64];
            std::snprintf(line, sizeof line, "%s%s %llx=%llx", text.empty() ? "" : ";", what,
                          static_cast<unsigned long long>(a), static_cast<unsigned long long>(v));
            text += line;
        };
        for (const auto& access : m_machine->trace().all()) {
            if (!access.write)
                continue;
            if (access.kind == AccessKind::Mmio && access.space == "pmm-aperture") {
                if (access.address == 0x100)
                    smcIndex = access.value;
                else if (access.address == 0x104)
                    add("SMC", smcIndex, access.value);
                else
                    add("MMIO", access.address, access.value);
            } else if (access.kind == AccessKind::Config && (access.address >> 12) == 0) {
                const std::uint64_t offset = access.address & 0xFFF;
                if (offset == 0x60) {
                    miscIndex = access.value;
                } else if (offset == 0x64 && (miscIndex & 0x80)) {
                    const std::uint64_t reg = miscIndex & 0x7F;
                    if (reg == 0x4D && (access.value & (1u << 25)))
                        add("NBSMU", (access.value >> 16) & 0xFF, access.value & 0xFFFF);
                    else if (reg != 0x4D)
                        add("misc", reg, access.value);
                }
            }
        }
        m_machine->trace().clear();
        return text;
    }

    bool errorLogged(const std::string& text) { return logged("Error") && logged(text); }

    UpgradeDialogs m_upgradeDialogs;
    std::unique_ptr<TestPMM> m_page;
};

TEST_F(PMMPageTest, SupportAndTheTreeTexts)
{
    start();
    EXPECT_TRUE(m_page->IsSupported());
    m_page->WriteMmio(0x60C, 1);
    m_page->WriteMmio(0x6E0, 0x00050000); // SCLK scaling on, throttling 1
    m_page->WriteMmio(0x6B30, 2);
    m_page->WriteMmio(0x6BD8, 1);
    m_page->WriteMmio(0xCA8, 1);
    m_page->WriteMmio(0x6D8, 0xABCD0123);
    m_page->WriteSmcRegister(0x4F8, 0x0304);
    NB_WriteMiscReg(0, 0, 0, 0x6B, 0x4);
    m_page->InitializeGUI();
    QStandardItemModel* model = m_page->m_pModel;
    ASSERT_EQ(model->rowCount(), 16);
    EXPECT_EQ(model->item(0)->text(), QStringLiteral("Clock Status"));
    EXPECT_EQ(m_page->text(0, 0), QStringLiteral("LCLK: Request Done"));
    EXPECT_EQ(m_page->text(0, 1), QStringLiteral("SCLK: Request Pending"));
    EXPECT_EQ(m_page->text(1, 1), QStringLiteral("SCLK: Enable"));
    EXPECT_EQ(m_page->text(6, 1), QStringLiteral("SCLK: Enable"));
    EXPECT_EQ(model->item(2)->rowCount(), 0);
    EXPECT_EQ(m_page->text(3, 1), QStringLiteral("SCLK: Enable")); // inverted: bit 3 clear
    EXPECT_EQ(m_page->text(4, 0), QStringLiteral("2V"));
    EXPECT_EQ(m_page->text(7, 0), QStringLiteral("Disable"));
    EXPECT_EQ(m_page->text(8, 0), QStringLiteral("Disable"));
    EXPECT_EQ(m_page->text(9, 0), QStringLiteral("Pipe0: Enable"));
    EXPECT_EQ(m_page->text(9, 1), QStringLiteral("Pipe1: Disable"));
    EXPECT_EQ(m_page->text(11, 0), QStringLiteral("CG_GFX_IDLE_CLK_STOP_THRESHOLD: 0123"));
    EXPECT_EQ(m_page->text(11, 1), QStringLiteral("CG_GFX_IDLE_PWR_OFF_THRESHOLD: abcd"));
    EXPECT_EQ(m_page->text(13, 1), QStringLiteral("TSIZE: 04"));
    EXPECT_EQ(m_page->text(13, 2), QStringLiteral("W_R: 03"));
    EXPECT_EQ(m_page->text(15, 0), QStringLiteral("0011.0000"));
    EXPECT_EQ(CPMMWidget::LookupStateName(7, nullptr, 0), QString());
}

TEST_F(PMMPageTest, EditorsFollowTheClickedItem)
{
    start();
    ASSERT_TRUE(m_page->IsSupported());
    m_page->WriteMmio(0x6E0, 0x00010000);
    m_page->InitializeGUI();
    auto& form = m_page->form();
    // Top-level items and read-only children leave Apply disabled.
    const std::pair<int, int> quiet[] = {{0, 0}, {4, 0}, {12, 0}, {1, -1}};
    for (auto [row, child] : quiet) {
        m_page->click(row, child);
        EXPECT_FALSE(form.pushButton_APPLY->isEnabled()) << row;
        EXPECT_TRUE(form.comboBox_FIELD_SEL->isHidden()) << row;
    }
    // The last matching entry wins: throttling "Disable" is value 3, stutter "Disable" value 2.
    m_page->click(7, 0);
    EXPECT_EQ(form.comboBox_FIELD_SEL->currentIndex(), 3);
    EXPECT_FALSE(form.comboBox_FIELD_SEL->isHidden());
    EXPECT_TRUE(form.pushButton_APPLY->isEnabled());
    m_page->click(8, 0);
    EXPECT_EQ(form.comboBox_FIELD_SEL->currentIndex(), 2);
    m_page->click(11, 1);
    EXPECT_FALSE(form.lineEdit_FIELD_TEXT->isHidden());
    EXPECT_TRUE(form.lineEdit_FIELD_TEXT1->isHidden());
    EXPECT_EQ(form.lineEdit_FIELD_TEXT->text(), QStringLiteral(" 0000"));
    m_page->click(14, 2);
    EXPECT_FALSE(form.lineEdit_FIELD_TEXT3->isHidden());
    EXPECT_EQ(form.lineEdit_FIELD_TEXT3->text(), QStringLiteral(" 00000000"));
    m_page->click(15, 0);
    EXPECT_EQ(form.pushButton_APPLY->text(), QStringLiteral("Initiate SMU Firmware Upgrade"));
    m_page->click(15, -1);
    EXPECT_EQ(form.pushButton_APPLY->text(), QStringLiteral("Apply"));
}

struct WriteCase {
    int row, child;
    int choice;                  // combo entry, -1 for line edits
    std::vector<const char*> entries; // line edits in order
    std::string writes;
};

class PMMWrites : public PMMPageTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(PMMWrites, ApplyWritesTheNamedBits)
{
    const WriteCase& c = GetParam();
    start();
    m_page->InitializeGUI();
    m_page->click(c.row, c.child);
    auto& form = m_page->form();
    if (c.choice >= 0)
        form.comboBox_FIELD_SEL->setCurrentIndex(c.choice);
    QLineEdit* edits[] = {form.lineEdit_FIELD_TEXT, form.lineEdit_FIELD_TEXT1, form.lineEdit_FIELD_TEXT2,
                          form.lineEdit_FIELD_TEXT3};
    for (std::size_t i = 0; i < c.entries.size(); ++i)
        edits[i]->setText(QString::fromLatin1(c.entries[i]));
    writes();
    form.pushButton_APPLY->click();
    EXPECT_EQ(writes(), c.writes);
    EXPECT_FALSE(form.pushButton_APPLY->isEnabled());
    const bool refused = c.writes.empty();
    EXPECT_EQ(m_dialogs.shown.size() + m_upgradeDialogs.shown.size(), refused ? 1u : 0u);
    if (refused && !m_upgradeDialogs.shown.empty()) {
        EXPECT_EQ(m_upgradeDialogs.shown[0].kind, "critical");
        EXPECT_EQ(m_upgradeDialogs.shown[0].title, "Halvex");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Items, PMMWrites,
    ::testing::Values(WriteCase{1, 0, 1, {}, "SMC 434=1"}, WriteCase{6, 1, 1, {}, "MMIO 6e0=40000"},
                      WriteCase{3, 0, 1, {}, "NBSMU 1b=8;NBSMU 1c=0"}, WriteCase{3, 1, 1, {}, "MMIO 818=8"},
                      WriteCase{3, 2, 1, {}, "MMIO 68c=8000000"}, WriteCase{7, 0, 2, {}, "MMIO 6e0=20000"},
                      WriteCase{8, 0, 3, {}, "MMIO 6b30=3"}, WriteCase{9, 0, 3, {}, "MMIO ca8=1;MMIO 6bd8=1"},
                      WriteCase{9, 1, 2, {}, "MMIO cc8=0;MMIO 77d8=1"}, WriteCase{10, 0, 1, {}, "MMIO 63c=2"},
                      WriteCase{11, 0, -1, {"1234"}, "MMIO 6d8=1234"},
                      WriteCase{11, 1, -1, {"abcd"}, "MMIO 6d8=abcd0000"},
                      WriteCase{13, 0, -1, {"12345678", "4", "1", "deadbeef"},
                                "SMC 4fc=12345678;SMC 4f8=104;SMC 500=deadbeef;MMIO 120=1d;MMIO 120=1c"},
                      WriteCase{14, 3, -1, {"1234", "2", "1", "cafe"},
                                "SMC 4f0=1021234;SMC 4f4=cafe;MMIO 120=1f;MMIO 120=1e"},
                      // Entries that are not hexadecimal or do not fit their field write nothing.
                      WriteCase{11, 0, -1, {"12345"}, ""}, WriteCase{11, 1, -1, {"xyz"}, ""},
                      WriteCase{13, 0, -1, {"12345678", "123", "1", "0"}, ""},
                      WriteCase{14, 0, -1, {"1234", "2", "1ff", "0"}, ""},
                      WriteCase{14, 0, -1, {"10000", "2", "1", "0"}, ""}),
    [](const ::testing::TestParamInfo<WriteCase>& info) {
        return "row" + std::to_string(info.param.row) + "child" + std::to_string(info.param.child) + "_" +
               std::to_string(info.index);
    });

TEST_F(PMMPageTest, NorthBridgeProtocolAndHandshakeLayouts)
{
    start();
    ASSERT_TRUE(m_page->IsSupported());
    NB_WriteMiscReg(0, 0, 0, 0x4D, 0xFC00ABCD);
    writes();
    m_page->WriteNbSmuRegister(0x1B, 0x1234);
    auto control = m_machine->trace().last(
        hvx::platform::sim::TraceFilter().kind(AccessKind::Config).at(0x64).writes());
    ASSERT_TRUE(control.has_value());
    EXPECT_EQ(control->value, 0xFF1B1234u); // bits 31:26 kept, write bit, toggled request, register, data
    EXPECT_EQ(m_page->ReadNbSmuRegister(0x1B), 0x1234u);
    control = m_machine->trace().last(hvx::platform::sim::TraceFilter().kind(AccessKind::Config).at(0x64).writes());
    EXPECT_EQ(control->value, 0xFC1B1234u); // read: write bit clear, toggle back
    m_page->WriteNbSmuRegister32(0x20, 0xBEEF0001);
    EXPECT_EQ(writes(), "NBSMU 1b=1234;NBSMU 20=1;NBSMU 21=beef");
    EXPECT_EQ(m_page->ReadNbSmuRegister(0x20), 0xBEEF0001u);
    EXPECT_TRUE(m_page->SendSmuMessage(0x80));
    EXPECT_EQ(writes(), "MMIO 120=101;MMIO 120=100");
}

TEST_F(PMMPageTest, AnSmuThatNeverAnswersTimesOutOnVirtualTime)
{
    start(-1);
    m_page->InitializeGUI();
    m_page->click(13, 0);
    for (QLineEdit* edit : {m_page->form().lineEdit_FIELD_TEXT, m_page->form().lineEdit_FIELD_TEXT1,
                            m_page->form().lineEdit_FIELD_TEXT2, m_page->form().lineEdit_FIELD_TEXT3})
        edit->setText(QStringLiteral("1"));
    m_page->form().pushButton_APPLY->click();
    ASSERT_EQ(m_upgradeDialogs.shown.size(), 1u);
    EXPECT_EQ(m_upgradeDialogs.shown[0].title, "Halvex");
    EXPECT_EQ(m_upgradeDialogs.shown[0].text, "MBUS/MAPBUS timed out waiting for MMIO 0x124 bit 0.");
    EXPECT_TRUE(errorLogged("timed out waiting for MMIO 0x124 bit 0"));
}

class PMMUpgradeTest : public PMMPageTest {
protected:
    void upgrade(const std::string& file)
    {
        m_upgradeDialogs.openAnswers.push_back(QString::fromStdString(file));
        m_page->InitializeGUI();
        m_page->click(15, 0);
        writes();
        m_page->form().pushButton_APPLY->click();
    }
};

TEST_F(PMMUpgradeTest, TheWholeUpgradeReportsTheImageVersion)
{
    start();
    writeFile(m_work.file("fw.s19"), image("00120A4B"));
    upgrade(m_work.file("fw.s19"));
    const std::string trace = writes();
    EXPECT_EQ(trace.rfind("SMC 4ec=0;MMIO 120=21;MMIO 120=20;NBSMU 1=1;NBSMU 2=4;NBSMU b=9000;NBSMU 5=1200;NBSMU 6=4b0a;"
                          "NBSMU b=1000;NBSMU 5=201;NBSMU 6=403;NBSMU 5=5;NBSMU 1=2;NBSMU 2=4",
                          0),
              0u)
        << trace;
    EXPECT_EQ(m_page->ReadSmcRegister(0x30C), 0x00120A4Bu);
    EXPECT_EQ(m_page->text(15, 0), QStringLiteral("0012.0a4b"));
    EXPECT_EQ(m_page->form().pushButton_APPLY->text(), QStringLiteral("Apply"));
    EXPECT_EQ(m_upgradeDialogs.shown.size(), 1u); // the open-file dialog only
}

TEST_F(PMMUpgradeTest, IdenticalAndNewerInstalledVersionsAsk)
{
    start(2, "0x00120A4B");
    writeFile(m_work.file("fw.s19"), image("00120A4B"));
    upgrade(m_work.file("fw.s19"));
    ASSERT_EQ(m_upgradeDialogs.shown.size(), 2u);
    EXPECT_EQ(m_upgradeDialogs.shown[1].text,
              "Currently installed SMU firmware version is identical.\nDo you still want to continue?");
    EXPECT_EQ(writes(), ""); // answered No
    m_upgradeDialogs.shown.clear();
    writeFile(m_work.file("old.s19"), image("00100000"));
    upgrade(m_work.file("old.s19"));
    ASSERT_EQ(m_upgradeDialogs.shown.size(), 2u);
    EXPECT_EQ(m_upgradeDialogs.shown[1].title, "Dorvex");
    EXPECT_EQ(m_upgradeDialogs.shown[1].text,
              "Currently installed SMU firmware version is newer.\nDo you still want to continue?");
}

TEST_F(PMMUpgradeTest, AFileChangedAfterTheCheckHasNoEffect)
{
    start(2, "0x00120A4B");
    const std::string file = m_work.file("fw.s19");
    writeFile(file, image("00120A4B"));
    m_upgradeDialogs.questionAnswers.push_back(true);
    m_upgradeDialogs.onQuestion = [file] { writeFile(file, image("DEADBEEF")); };
    upgrade(file);
    EXPECT_EQ(m_page->ReadSmcRegister(0x30C), 0x00120A4Bu);
}

TEST_F(PMMUpgradeTest, ACorruptImageIsRefusedAndNothingIsWritten)
{
    start();
    std::string text = image("00120A4B");
    text[text.find("S1081000") + 9] ^= 1; // a data digit changes, its checksum no longer fits
    writeFile(m_work.file("bad.s19"), text);
    upgrade(m_work.file("bad.s19"));
    EXPECT_EQ(writes(), "");
    ASSERT_EQ(m_upgradeDialogs.shown.size(), 2u);
    EXPECT_EQ(m_upgradeDialogs.shown[1].kind, "critical");
    EXPECT_EQ(m_upgradeDialogs.shown[1].title, "Dorvex");
    EXPECT_EQ(m_upgradeDialogs.shown[1].text, "One or more records failed checksum test .");
}

TEST_F(PMMUpgradeTest, AnSmuThatNeverAnswersStopsTheUpgrade)
{
    start(-1);
    writeFile(m_work.file("fw.s19"), image("00120A4B"));
    upgrade(m_work.file("fw.s19"));
    ASSERT_EQ(m_upgradeDialogs.shown.size(), 2u);
    EXPECT_EQ(m_upgradeDialogs.shown[1].text, "SMU Firmware timed out waiting for MMIO 0x124 bit 0.");
    EXPECT_EQ(writes().find("NBSMU"), std::string::npos);
}

} // namespace
} // namespace hvx::test
