// Log-item setup dialog: form, item tree with tri-state categories, setup and data files.
#include "LogSetup.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

CLogSetup::CLogSetup(QWidget*, Qt::WindowFlags, const QString& title, const QString& dataFileName,
                     const QString& setupFileName)
    : QDialog(nullptr, Qt::Window | Qt::SubWindow)
{
    setWindowModality(Qt::ApplicationModal);
    SetupForm();
    m_dataFile.setFileName(dataFileName.isEmpty() ? QStringLiteral("logsetup.dat") : dataFileName);
    lineSetupFile->setText(setupFileName.isEmpty() ? dataFileName : setupFileName);
    m_confirmedSetup = lineSetupFile->text();
    setWindowTitle(title);
    CreateModel();
    m_autoExpand = true;
    m_autoExpandLimit = 30;
}

void CLogSetup::SetupForm()
{
    setObjectName(QStringLiteral("SetupWidgetClass"));
    resize(504, 600);
    setMinimumSize(400, 500);
    setWindowTitle(QStringLiteral("Log Setup"));
    auto* outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));

    auto* left = new QVBoxLayout;
    left->setObjectName(QStringLiteral("verticalLayout"));
    treeLogSetup = new QTreeView(this);
    treeLogSetup->setObjectName(QStringLiteral("treeLogSetup"));
    left->addWidget(treeLogSetup);
    auto* fileGrid = new QGridLayout;
    fileGrid->setObjectName(QStringLiteral("gridLayout"));
    auto* label = new QLabel(QStringLiteral("Setup File :"), this);
    label->setObjectName(QStringLiteral("laeblSetupFile"));
    label->setFixedSize(50, 25);
    fileGrid->addWidget(label, 0, 0);
    auto* fileRow = new QHBoxLayout;
    fileRow->setObjectName(QStringLiteral("horizontalLayout"));
    lineSetupFile = new QLineEdit(QStringLiteral("logsetup.cfg"), this);
    lineSetupFile->setObjectName(QStringLiteral("lineSetupFile"));
    fileRow->addWidget(lineSetupFile);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("buttonBrowseSetup"));
    browse->setFixedSize(30, 25);
    fileRow->addWidget(browse);
    fileGrid->addLayout(fileRow, 0, 1);
    left->addLayout(fileGrid);
    outer->addLayout(left, 0, 0);

    auto* right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("verticalLayout_2"));
    auto button = [this, right](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        right->addWidget(b);
    };
    right->addItem(new QSpacerItem(80, 10, QSizePolicy::Fixed, QSizePolicy::Minimum));
    right->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    button("buttonExpandAll", "Expand All");
    button("buttonCollapseAll", "Collapse All");
    right->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    button("buttonSelectAll", "Select All");
    button("buttonClearAll", "Clear All");
    right->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    button("buttonLoadSetup", "Load Setup");
    button("buttonSaveSetup", "Save Setup");
    button("buttonCancelSetup", "Cancel");
    button("buttonOKSetup", "OK");
    outer->addLayout(right, 0, 1);
    QMetaObject::connectSlotsByName(this);
}

void CLogSetup::CreateModel()
{
    m_model = new QStandardItemModel(0, 1, this);
    treeLogSetup->setModel(m_model);
    treeLogSetup->header()->hide();
    m_records.clear();
}

void CLogSetup::Record(QStandardItem* item, bool leaf)
{
    QString key;
    for (QStandardItem* a = item->parent(); a; a = a->parent())
        if (!a->text().isEmpty())
            key = a->text() + QLatin1Char('/') + key;
    m_records.append({item->text(), item, leaf, QStringLiteral("root/") + key + item->text()});
}

bool CLogSetup::AddLogItem(const QString& name, const QStringList& path)
{
    if (!m_model)
        return false;
    QStandardItem* node = m_model->invisibleRootItem();
    for (const QString& element : path) {
        QStandardItem* found = nullptr;
        for (int r = 0; r < node->rowCount() && !found; ++r)
            if (node->child(r)->text() == element)
                found = node->child(r);
        if (!found) {
            found = new QStandardItem(element);
            found->setCheckable(true);
            node->appendRow(found);
            Record(found, false);
        }
        node = found;
    }
    for (int r = 0; r < node->rowCount(); ++r)
        if (node->child(r)->text() == name)
            return false;
    auto* item = new QStandardItem(name);
    item->setCheckable(true);
    node->appendRow(item);
    Record(item, true);
    return true;
}

bool CLogSetup::GetSelectedItems(QStringList* keys) const
{
    if (!keys)
        return false;
    keys->clear();
    for (const LogItemRecord& record : m_records)
        if (record.leaf && record.item->checkState() == Qt::Checked)
            keys->append(record.key);
    return true;
}

bool CLogSetup::SetSelectedItems(const QStringList* keys)
{
    if (!keys)
        return false;
    SetAllCheckState(Qt::Unchecked);
    for (const QString& key : *keys) {
        for (const LogItemRecord& record : m_records) {
            if (record.leaf && record.key == key) {
                record.item->setCheckState(Qt::Checked);
                UpdateAncestors(record.item);
            }
        }
    }
    return true;
}

void CLogSetup::SetAllCheckState(int state)
{
    for (const LogItemRecord& record : m_records)
        record.item->setCheckState(static_cast<Qt::CheckState>(state));
}

void CLogSetup::ExpandAll()
{
    treeLogSetup->expandAll();
}

void CLogSetup::CollapseAll()
{
    treeLogSetup->collapseAll();
}

void CLogSetup::UpdateAncestors(QStandardItem* item)
{
    for (QStandardItem* a = item->parent(); a; a = a->parent()) {
        bool all = true, any = false;
        for (int r = 0; r < a->rowCount(); ++r) {
            const Qt::CheckState s = a->child(r)->checkState();
            all = all && s == Qt::Checked;
            any = any || s != Qt::Unchecked;
        }
        a->setCheckState(all ? Qt::Checked : any ? Qt::PartiallyChecked : Qt::Unchecked);
    }
}

QString CLogSetup::KeyOfLine(const QString& line)
{
    const QString trimmed = line.trimmed();
    return trimmed.left(trimmed.indexOf(QLatin1Char('=')) < 0 ? trimmed.size() : trimmed.indexOf(QLatin1Char('=')))
        .trimmed();
}

bool CLogSetup::LoadSetup(bool useDataFile)
{
    auto nameSetupFromLine = [this] { m_setupFile.setFileName(lineSetupFile->text()); };
    if (useDataFile) {
        if (m_dataFile.exists()) {
            if (!m_dataFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
                CollapseAll();
                return false;
            }
            const QByteArray line = m_dataFile.readLine(512);
            if (!line.isEmpty()) {
                lineSetupFile->setText(QString::fromLocal8Bit(line).trimmed());
                nameSetupFromLine();
            } else {
                nameSetupFromLine();
                m_currentSetup = lineSetupFile->text();
            }
            m_dataFile.close();
        } else {
            nameSetupFromLine();
            m_currentSetup = lineSetupFile->text();
            if (!m_setupFile.exists())
                return false;
        }
    } else {
        nameSetupFromLine();
        m_currentSetup = lineSetupFile->text();
    }

    bool result = false;
    int checked = 0;
    if (!m_setupFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        CollapseAll();
    } else {
        SetAllCheckState(Qt::Unchecked);
        for (;;) {
            const QByteArray piece = m_setupFile.readLine(512);
            if (piece.isEmpty()) {
                result = false;
                break;
            }
            const QString line = QString::fromLocal8Bit(piece);
            if (line.contains(QLatin1String("root/"))) {
                const QString key = KeyOfLine(line);
                const LogItemRecord* found = nullptr;
                for (const LogItemRecord& record : m_records)
                    if (record.key == key) {
                        found = &record;
                        break;
                    }
                if (!found || !found->leaf) {
                    result = false;
                    break;
                }
                found->item->setCheckState(Qt::Checked);
                UpdateAncestors(found->item);
                ++checked;
            }
            if (m_setupFile.atEnd()) {
                result = true;
                break;
            }
        }
        m_setupFile.close();
    }
    if (m_autoExpand && checked < m_autoExpandLimit)
        ExpandAll();
    m_currentSetup = m_setupFile.fileName();
    return result;
}

bool CLogSetup::GetSetupFileName(QString* name) const
{
    if (!name || lineSetupFile->text().isEmpty())
        return false;
    *name = lineSetupFile->text();
    return true;
}

bool CLogSetup::ReadSetupFile(const QString& fileName, QStringList* keys) const
{
    if (fileName.isEmpty() || !keys)
        return false;
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    keys->clear();
    while (!file.atEnd()) {
        const QString line = QString::fromLocal8Bit(file.readLine(512));
        if (line.contains(QLatin1String("root/")))
            keys->append(KeyOfLine(line));
    }
    file.close();
    return !keys->isEmpty();
}

void CLogSetup::ReportFileError(const QString& text)
{
    QMessageBox::warning(this, windowTitle(), text);
}

void CLogSetup::on_treeLogSetup_clicked(const QModelIndex& index)
{
    QStandardItem* item = m_model ? m_model->itemFromIndex(index) : nullptr;
    if (!item)
        return;
    const Qt::CheckState state = item->checkState();
    auto setTwoLevels = [state](QStandardItem* node) {
        for (int r = 0; r < node->rowCount(); ++r) {
            QStandardItem* child = node->child(r);
            child->setCheckState(state);
            for (int g = 0; g < child->rowCount(); ++g)
                child->child(g)->setCheckState(state);
        }
    };
    if (!item->parent()) {
        setTwoLevels(item);
    } else if (item->hasChildren()) {
        setTwoLevels(item);
        UpdateAncestors(item);
    } else {
        UpdateAncestors(item);
    }
}

void CLogSetup::on_buttonClearAll_clicked()
{
    SetAllCheckState(Qt::Unchecked);
}

void CLogSetup::on_buttonSelectAll_clicked()
{
    SetAllCheckState(Qt::Checked);
}

void CLogSetup::on_buttonBrowseSetup_clicked()
{
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Configuration files (*.cfg)"), QStringLiteral("Text files (*.txt)"),
                           QStringLiteral("All files (*)")});
    dialog.setViewMode(QFileDialog::Detail);
    if (dialog.exec() && !dialog.selectedFiles().isEmpty())
        lineSetupFile->setText(dialog.selectedFiles().first());
}

void CLogSetup::on_buttonExpandAll_clicked()
{
    ExpandAll();
}

void CLogSetup::on_buttonCollapseAll_clicked()
{
    CollapseAll();
}

void CLogSetup::on_buttonLoadSetup_clicked()
{
    LoadSetup(false);
    m_currentSetup = lineSetupFile->text();
}

void CLogSetup::on_buttonSaveSetup_clicked()
{
    m_confirmedSetup = m_currentSetup;
    m_currentSetup = lineSetupFile->text();
    m_setupFile.setFileName(m_currentSetup);
    if (!m_setupFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        ReportFileError(QStringLiteral("Can not create/open Log setup file ") + m_setupFile.fileName() +
                        QStringLiteral(" !\n") + m_setupFile.errorString() + QStringLiteral("\n"));
        return;
    }
    for (const LogItemRecord& record : m_records) {
        if (!record.leaf || record.item->checkState() != Qt::Checked)
            continue;
        const QByteArray line = (record.key + QStringLiteral("\n")).toLocal8Bit();
        // A write must put out the whole line; anything less is a failure.
        if (m_setupFile.write(line) != line.size() || !m_setupFile.flush()) {
            ReportFileError(QStringLiteral("Can not write to the Log setup file ") + m_setupFile.fileName() +
                            QStringLiteral(" !\n") + m_setupFile.errorString() + QStringLiteral("\n"));
            break;
        }
    }
    m_setupFile.close();
}

void CLogSetup::on_buttonCancelSetup_clicked()
{
    lineSetupFile->setText(m_confirmedSetup);
    m_currentSetup = m_confirmedSetup;
    m_setupFile.setFileName(m_confirmedSetup);
    LoadSetup(false);
    close();
}

void CLogSetup::on_buttonOKSetup_clicked()
{
    m_confirmedSetup = m_currentSetup;
    lineSetupFile->setText(m_confirmedSetup);
    if (m_dataFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        const QByteArray text = lineSetupFile->text().toLocal8Bit();
        if (m_dataFile.write(text) < text.size() || !m_dataFile.flush())
            ReportFileError(QStringLiteral("Can not write to the setup configuration file ") + m_dataFile.fileName() +
                            QStringLiteral(" !\n") + m_dataFile.errorString() + QStringLiteral("\n"));
        m_dataFile.close();
    }
    close();
}
