// Log-item setup dialog: item keys, tri-state categories, setup files and the confirmed choice.
#include "LogSetup.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QStandardItem>
#include <QStandardItemModel>

namespace {

class Dialog : public CLogSetup {
public:
    using CLogSetup::CLogSetup;
    QStringList errors;
    void ReportFileError(const QString& text) override { errors << text; }
    void press(const char* slot) { ASSERT_TRUE(QMetaObject::invokeMethod(this, slot)); }
    void click(QStandardItem* item)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(this, "on_treeLogSetup_clicked", Q_ARG(QModelIndex, item->index())));
    }
    QStandardItem* item(const QString& key) const
    {
        for (const LogItemRecord& r : Records())
            if (r.key == key)
                return r.item;
        return nullptr;
    }
    Qt::CheckState state(const char* key) const { return item(QString::fromLatin1(key))->checkState(); }
};

struct LogSetupFixture : testing::Test {
    hvx::test::TempDir dir;
    QString path(const char* name) const { return QString::fromStdString(dir.file(name)); }
    std::unique_ptr<Dialog> make(const char* setup = "tsens.cfg")
    {
        auto d = std::make_unique<Dialog>(nullptr, Qt::WindowFlags(), QStringLiteral("Setup"), path("tspage.cfg"),
                                          path(setup));
        d->AddLogItem("Edge", {"GFX0", "Temperature"});
        d->AddLogItem("Hotspot", {"GFX0", "Temperature"});
        d->AddLogItem("Power", {"GFX0"});
        return d;
    }
};

} // namespace

TEST_F(LogSetupFixture, ItemsGetKeysFromTheirPath)
{
    auto d = make();
    QStringList keys;
    for (const LogItemRecord& r : d->Records())
        keys << r.key + (r.leaf ? "*" : "");
    EXPECT_EQ(keys, QStringList({"root/GFX0", "root/GFX0/Temperature", "root/GFX0/Temperature/Edge*",
                                 "root/GFX0/Temperature/Hotspot*", "root/GFX0/Power*"}));
    EXPECT_FALSE(d->AddLogItem("Edge", {"GFX0", "Temperature"}));
    EXPECT_TRUE(d->AddLogItem("Fan"));
    EXPECT_EQ(d->Records().last().key, "root/Fan");
    EXPECT_EQ(d->Records().size(), 6);
}

TEST_F(LogSetupFixture, SaveWritesCheckedLogItemsInOrder)
{
    auto d = make();
    QStringList keys{"root/GFX0/Power", "root/GFX0/Temperature/Edge"};
    ASSERT_TRUE(d->SetSelectedItems(&keys));
    EXPECT_EQ(d->state("root/GFX0/Temperature"), Qt::PartiallyChecked);
    EXPECT_EQ(d->state("root/GFX0"), Qt::PartiallyChecked);
    d->press("on_buttonSaveSetup_clicked");
    EXPECT_EQ(hvx::test::readFile(dir.file("tsens.cfg")), "root/GFX0/Temperature/Edge\nroot/GFX0/Power\n");
    EXPECT_TRUE(d->errors.isEmpty());
}

TEST_F(LogSetupFixture, LoadChecksItemsAndTheirCategories)
{
    struct Case {
        std::string text;
        bool result;
        Qt::CheckState edge, temperature, gfx;
    };
    const std::vector<Case> cases = {
        {"root/GFX0/Temperature/Edge = 1\n", true, Qt::Checked, Qt::PartiallyChecked, Qt::PartiallyChecked},
        {"x\nroot/GFX0/Temperature/Edge\nroot/GFX0/Temperature/Hotspot\nroot/GFX0/Power\n", true, Qt::Checked,
         Qt::Checked, Qt::Checked},
        {"root/GFX0/Temperature/Edge\nroot/GFX0/Nothing\nroot/GFX0/Power\n", false, Qt::Checked, Qt::PartiallyChecked,
         Qt::PartiallyChecked},
        {"root/GFX0\n", false, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked}, // a category is no log item
        {"", false, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto d = make();
        d->SetAllCheckState(Qt::Checked);
        hvx::test::writeFile(dir.file("tsens.cfg"), c.text);
        EXPECT_EQ(d->LoadSetup(false), c.result);
        EXPECT_EQ(d->state("root/GFX0/Temperature/Edge"), c.edge);
        EXPECT_EQ(d->state("root/GFX0/Temperature"), c.temperature);
        EXPECT_EQ(d->state("root/GFX0"), c.gfx);
    }
}

TEST_F(LogSetupFixture, DataFileNamesTheSetupToLoad)
{
    hvx::test::writeFile(dir.file("other.cfg"), "root/GFX0/Power\n");
    hvx::test::writeFile(dir.file("tspage.cfg"), "  " + dir.file("other.cfg") + "  \n");
    auto d = make();
    EXPECT_TRUE(d->LoadSetup(true));
    EXPECT_EQ(d->state("root/GFX0/Power"), Qt::Checked);
    QString name;
    ASSERT_TRUE(d->GetSetupFileName(&name));
    EXPECT_EQ(name, path("other.cfg"));
    EXPECT_EQ(d->CurrentSetupName(), path("other.cfg"));
}

TEST_F(LogSetupFixture, OkRemembersTheConfirmedSetupAndCancelReturnsToIt)
{
    auto d = make();
    // OK right after construction: nothing loaded or saved, so the name written is empty.
    d->press("on_buttonOKSetup_clicked");
    EXPECT_EQ(hvx::test::readFile(dir.file("tspage.cfg")), "");
    QString name;
    EXPECT_FALSE(d->GetSetupFileName(&name));

    auto e = make();
    hvx::test::writeFile(dir.file("tsens.cfg"), "root/GFX0/Power\n");
    EXPECT_TRUE(e->LoadSetup(false));
    e->press("on_buttonOKSetup_clicked");
    EXPECT_EQ(hvx::test::readFile(dir.file("tspage.cfg")), dir.file("tsens.cfg"));
    // Save under another name, then Cancel: back to the confirmed file and its selection.
    e->SetAllCheckState(Qt::Checked);
    e->findChild<QLineEdit*>("lineSetupFile")->setText(path("all.cfg"));
    e->press("on_buttonSaveSetup_clicked");
    e->press("on_buttonCancelSetup_clicked");
    EXPECT_EQ(e->CurrentSetupName(), path("tsens.cfg"));
    EXPECT_EQ(e->state("root/GFX0/Power"), Qt::Checked);
    EXPECT_EQ(e->state("root/GFX0/Temperature/Edge"), Qt::Unchecked);
}

TEST_F(LogSetupFixture, WriteFailuresNameTheFileAndTheError)
{
    auto d = make("missing/dir/tsens.cfg");
    d->press("on_buttonSaveSetup_clicked");
    ASSERT_EQ(d->errors.size(), 1);
    EXPECT_TRUE(
        d->errors[0].startsWith("Can not create/open Log setup file " + path("missing/dir/tsens.cfg") + " !\n"));
    EXPECT_FALSE(d->errors[0].contains("Administrator"));

    // A device that takes no bytes: every write fails.
    auto full = std::make_unique<Dialog>(nullptr, Qt::WindowFlags(), "Setup", path("tspage.cfg"), "/dev/full");
    full->AddLogItem("Edge");
    full->SetAllCheckState(Qt::Checked);
    full->press("on_buttonSaveSetup_clicked");
    ASSERT_EQ(full->errors.size(), 1);
    EXPECT_TRUE(full->errors[0].startsWith("Can not write to the Log setup file /dev/full !\n"));
}

TEST_F(LogSetupFixture, ClickSetsTwoLevelsAndUpdatesAncestors)
{
    auto d = make();
    d->AddLogItem("Deep", {"GFX0", "Temperature", "Inner"});
    QStandardItem* gfx = d->item("root/GFX0");
    gfx->setCheckState(Qt::Checked);
    d->click(gfx);
    EXPECT_EQ(d->state("root/GFX0/Temperature"), Qt::Checked);
    EXPECT_EQ(d->state("root/GFX0/Temperature/Edge"), Qt::Checked);
    EXPECT_EQ(d->state("root/GFX0/Temperature/Inner/Deep"), Qt::Unchecked); // three levels down: untouched

    QStandardItem* power = d->item("root/GFX0/Power");
    power->setCheckState(Qt::Unchecked);
    d->click(power);
    EXPECT_EQ(d->state("root/GFX0"), Qt::PartiallyChecked);
}

TEST_F(LogSetupFixture, ReadSetupFileTakesKeysWithoutTheTree)
{
    auto d = make();
    hvx::test::writeFile(dir.file("u.cfg"), "header\n root/A/B = 3 \nroot/C\n");
    QStringList keys;
    EXPECT_TRUE(d->ReadSetupFile(path("u.cfg"), &keys));
    EXPECT_EQ(keys, QStringList({"root/A/B", "root/C"}));
    EXPECT_FALSE(d->ReadSetupFile(path("none.cfg"), &keys));
    EXPECT_FALSE(d->ReadSetupFile(path("u.cfg"), nullptr));
}
