// The unified log page's setup files: "unilogdlg.dat" names the setup file; the setup file holds the
// output name, the period index, the tips flag and one line per selected key. The Setup Log button.
#include "UnilogWidget.h"

#include "LogSetup.h"
#include "UnilogFormat.h"
#include "ui_UnilogWidget.h"

#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

namespace {

std::int32_t leadingNumber(const QString& text)
{
    bool ok = false;
    int end = 0;
    while (end < text.size() && (text[end].isDigit() || (end == 0 && text[end] == QLatin1Char('-'))))
        ++end;
    const int value = text.left(end).toInt(&ok);
    return ok ? value : 0;
}

} // namespace

void UnilogWidget::SaveSetup()
{
    if (m_core.m_console || !m_settingsChanged)
        return;
    const QString dataPath = m_core.PathOf(QStringLiteral("unilogdlg.dat"));
    if (QFile::exists(dataPath))
        QFile::remove(dataPath);
    QFile data(dataPath);
    if (data.open(QIODevice::WriteOnly)) {
        QString name;
        if (!m_core.m_setupDialog || !m_core.m_setupDialog->GetSetupFileName(&name) || name.isEmpty())
            name = QStringLiteral("unilogsetup.cfg");
        data.write(name.toLocal8Bit());
        data.close();
        m_core.m_setupFileName = unilog::Trim(name);
    }
    const QString setupPath = m_core.PathOf(m_core.m_setupFileName);
    if (QFile::exists(setupPath))
        QFile::remove(setupPath);
    QFile setup(setupPath);
    if (!setup.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    setup.write(m_ui->lineLogFile->text().toLocal8Bit() + '\n');
    setup.write(QByteArray::number(m_ui->cmbLogPeriod->currentIndex()) + '\n');
    setup.write(QByteArray(m_core.m_tipsOn ? "1" : "0") + '\n');
    for (const QString& key : m_core.m_selectedKeys) {
        UnilogGroup* group = nullptr;
        UnilogDevice* device = nullptr;
        QString line = key;
        if (m_core.FindByPath(key, group, device)) {
            if (group) {
                if (group->row) {
                    const QTreeWidgetItem* parent = group->row->parent();
                    line += group->enabled ? QStringLiteral(" = enable, ") : QStringLiteral(" = disable, ");
                    line += group->row->isExpanded() ? QStringLiteral("expand") : QStringLiteral("collapse");
                    line += parent && parent->isExpanded() ? QStringLiteral(", visible") : QStringLiteral(", hidden");
                } else {
                    line += QStringLiteral(" = enable, expand, visible");
                }
            }
            m_settingsChanged = true;
        }
        setup.write(line.toLocal8Bit() + '\n');
    }
    setup.close();
}

bool UnilogWidget::LoadSetupGui()
{
    m_core.m_trees.clear();
    m_core.m_treeNames.clear();
    m_core.CreateTreeRecords();
    QFile data(m_core.PathOf(QStringLiteral("unilogdlg.dat")));
    if (data.exists() && data.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString name = unilog::Trim(QString::fromLocal8Bit(data.readLine(256)));
        if (!name.isEmpty())
            m_core.m_setupFileName = name;
        data.close();
    }
    if (m_core.m_setupFileName.isEmpty())
        m_core.m_setupFileName = QStringLiteral("unilogsetup.cfg");
    bool expandAll = false;
    const QString setupPath = m_core.PathOf(m_core.m_setupFileName);
    QFile setup(setupPath);
    if (setup.exists() && QFileInfo(setupPath).size() > 3) {
        if (setup.open(QIODevice::ReadOnly | QIODevice::Text)) {
            if (!m_core.InitializeDataInterfaces(m_core.m_setupFileName))
                return false;
            m_ui->lineLogFile->setText(unilog::Trim(QString::fromLocal8Bit(setup.readLine(256))));
            int index = leadingNumber(unilog::Trim(QString::fromLocal8Bit(setup.readLine(256))));
            if (index < 0 || index >= m_ui->cmbLogPeriod->count())
                index = m_ui->cmbLogPeriod->findText(QStringLiteral("1000"));
            m_ui->cmbLogPeriod->setCurrentIndex(index);
            on_cmbLogPeriod_currentIndexChanged(m_ui->cmbLogPeriod->currentText());
            const bool tips = leadingNumber(unilog::Trim(QString::fromLocal8Bit(setup.readLine(256)))) != 0;
            m_ui->chkboxToolTipsEn->setChecked(tips);
            m_core.m_tipsOn = tips;
            m_core.m_selectedKeys.clear();
            m_core.m_cpuKeys.clear();
            m_core.m_graphicsKeys.clear();
            m_core.m_northBridgeKeys.clear();
            QStringList systemKeys;
            while (!setup.atEnd()) {
                const QString line = unilog::Trim(QString::fromLocal8Bit(setup.readLine(256)));
                const int eq = line.indexOf(QLatin1Char('='));
                if (eq <= 0)
                    continue;
                const QString words = line.mid(eq + 1);
                const bool enable = words.contains(QLatin1String("enable"));
                const bool expand = words.contains(QLatin1String("expand"));
                const bool visible = words.contains(QLatin1String("visible"));
                const QString key = unilog::Trim(line.left(eq));
                UnilogGroup* group = nullptr;
                UnilogDevice* device = nullptr;
                if (!m_core.FindByPath(key, group, device))
                    continue;
                if (group) {
                    group->enabled = enable;
                    group->expanded = expand;
                    group->visible = visible;
                    switch (device->kind) {
                    case kUnilogKindCpu: m_core.m_cpuKeys.append(key); break;
                    case kUnilogKindGraphics: m_core.m_graphicsKeys.append(key); break;
                    case kUnilogKindNorthBridge: m_core.m_northBridgeKeys.append(key); break;
                    default: m_core.m_selectedKeys.append(key); break;
                    }
                }
                device->selected = enable;
                m_settingsChanged = true;
            }
            if (m_core.m_cpuFirst)
                m_core.m_selectedKeys << m_core.m_cpuKeys << m_core.m_graphicsKeys << m_core.m_northBridgeKeys;
            else
                m_core.m_selectedKeys << m_core.m_graphicsKeys << m_core.m_cpuKeys << m_core.m_northBridgeKeys;
            setup.close();
        }
    } else {
        if (!m_core.InitializeDataInterfaces(QStringLiteral("unilogsetup.cfg")))
            return false;
        expandAll = true;
    }
    if (m_core.m_setupDialog)
        m_core.m_setupDialog->CheckItems(&m_core.m_selectedKeys);
    FillTrees();
    m_core.m_configured = true;
    SetToolTips(m_core.m_tipsOn);
    if (expandAll)
        ExpandAllTrees();
    return true;
}

bool UnilogWidget::on_buttLogSetup_clicked()
{
    if (m_core.m_setupDialog) {
        m_core.m_setupDialog->exec();
        m_core.m_setupDialog->GetSelectedItems(&m_core.m_selectedKeys);
    }
    m_settingsChanged = true;
    SaveSetup();
    return LoadSetup();
}
