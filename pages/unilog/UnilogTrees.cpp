// The unified log page's four selection trees: filling them from the selected keys, the expand button,
// remembering expanded rows and the tool tips.
#include "UnilogWidget.h"

#include "ui_UnilogWidget.h"

#include <QFont>
#include <QHeaderView>
#include <QTreeWidget>

namespace {

QTreeWidgetItem* makeRow(const QStringList& texts, const QFont& base, int weight)
{
    auto* item = new QTreeWidgetItem(texts);
    QFont font = base;
    font.setWeight(weight);
    for (int c = 0; c < texts.size(); ++c)
        item->setFont(c, font);
    return item;
}

} // namespace

void UnilogWidget::SetTreeHeader(UnilogTree& tree)
{
    if (!tree.widget)
        return;
    QTreeWidget* w = tree.widget;
    w->setColumnCount(std::max(1, tree.columnCount));
    QStringList labels{tree.name};
    w->setColumnWidth(0, tree.firstWidth);
    for (int c = 1; c < w->columnCount(); ++c) {
        labels.append(QStringLiteral(" "));
        w->setColumnWidth(c, tree.otherWidth);
    }
    w->setHeaderLabels(labels);
}

void UnilogWidget::ResetTreeItems()
{
    for (const auto& device : m_core.m_devices) {
        device->row = nullptr;
        for (const auto& group : device->groups) {
            group->row = nullptr;
            for (UnilogParameter& p : group->parameters)
                p.row = nullptr;
        }
    }
}

bool UnilogWidget::FillTrees()
{
    const bool tracking = m_tracking;
    m_tracking = false;
    for (UnilogTree& tree : m_core.m_trees) {
        tree.devices.clear();
        // The widths follow what this fill shows (in restricted mode fewer columns than the records hold).
        tree.columnCount = 0;
        if (tree.widget)
            tree.widget->clear();
    }
    ResetTreeItems();
    for (const auto& device : m_core.m_devices)
        device->shownGroups.clear();
    const QFont base = m_ui->treeThermal->font();
    for (const QString& key : m_core.m_selectedKeys) {
        UnilogGroup* group = nullptr;
        UnilogDevice* device = nullptr;
        if (!m_core.FindByPath(key, group, device) || !group || !device)
            continue;
        const std::int32_t t = UnilogCore::IndexOfName(m_core.m_treeNames, group->treeName);
        if (t < 0)
            continue;
        UnilogTree& tree = m_core.m_trees[static_cast<std::size_t>(t)];
        if (!tree.widget)
            continue;
        SetTreeHeader(tree);
        std::int32_t at = -1;
        QTreeWidgetItem* deviceRow = nullptr;
        if (!m_core.FindDeviceInTree(&tree, device->name, at)) {
            device->shown = 0;
            deviceRow = makeRow({device->name}, base, QFont::Bold);
            tree.widget->addTopLevelItem(deviceRow);
            tree.devices.push_back(device);
            device->row = deviceRow;
        } else {
            for (int r = 0; r < tree.widget->topLevelItemCount(); ++r)
                if (tree.widget->topLevelItem(r)->text(0) == device->name)
                    deviceRow = tree.widget->topLevelItem(r);
            device->row = deviceRow;
        }
        std::int32_t shownAt = -1;
        if (!(group->row && UnilogCore::FindShownGroup(device->shownGroups, group->name, shownAt))) {
            group->row = makeRow({group->name}, base, QFont::Bold);
            group->enabled = true;
            device->selected = true;
            deviceRow->addChild(group->row);
            device->shownGroups.push_back(group);
        }
        if (m_core.m_restricted && !group->parameters.empty()) {
            const int e = group->parameters.front().columnTexts.size();
            if (e >= 2) {
                for (int k = 0; k < e; ++k) {
                    bool filled = false;
                    for (const UnilogParameter& p : group->parameters)
                        if (k < static_cast<int>(p.cells.size()) && !p.cells[static_cast<std::size_t>(k)].secondText.isEmpty())
                            filled = true;
                    if (!filled)
                        for (UnilogParameter& p : group->parameters)
                            if (k < static_cast<int>(p.cells.size()))
                                p.cells[static_cast<std::size_t>(k)].hidden = true;
                }
            }
        }
        for (UnilogParameter& p : group->parameters) {
            p.shown = true;
            device->shown |= p.component;
            QStringList texts;
            int kept = 0;
            for (int c = 0; c < p.columnTexts.size(); ++c) {
                UnilogVariable* cell = c < static_cast<int>(p.cells.size()) ? &p.cells[static_cast<std::size_t>(c)] : nullptr;
                if (m_core.m_restricted) {
                    if (cell && cell->hidden)
                        continue;
                    if (cell)
                        cell->column = kept;
                } else if (cell) {
                    cell->column = c;
                }
                texts.append(p.columnTexts[c]);
                ++kept;
            }
            p.row = makeRow(texts, base, QFont::Normal);
            group->row->addChild(p.row);
            const int count = m_core.m_restricted ? kept : static_cast<int>(p.cells.size());
            tree.columnCount = std::max(tree.columnCount, count);
        }
        deviceRow->setExpanded(group->visible);
        group->row->setExpanded(group->expanded);
    }
    for (std::size_t i = 0; i < m_core.m_trees.size(); ++i) {
        UnilogTree& tree = m_core.m_trees[i];
        SetTreeHeader(tree);
        if (!tree.widget)
            continue;
        if (i == 1 || i == 2)
            tree.widget->setVisible(tree.widget->topLevelItemCount() > 0);
        else
            tree.widget->setVisible(true);
    }
    m_tracking = tracking;
    return true;
}

void UnilogWidget::on_buttExpansion_clicked()
{
    m_tracking = false;
    const QString caption = m_ui->buttExpansion->text();
    if (caption == QLatin1String("Collapse")) {
        m_ui->buttExpansion->setText(QStringLiteral("Expand"));
        for (UnilogTree& tree : m_core.m_trees)
            if (tree.widget)
                tree.widget->collapseAll();
    } else if (caption == QLatin1String("Expand")) {
        m_ui->buttExpansion->setText(QStringLiteral("Custom"));
        for (UnilogTree& tree : m_core.m_trees)
            if (tree.widget)
                tree.widget->expandAll();
    } else {
        m_ui->buttExpansion->setText(QStringLiteral("Collapse"));
        for (const QString& key : m_core.m_selectedKeys) {
            UnilogGroup* group = nullptr;
            UnilogDevice* device = nullptr;
            if (!m_core.FindByPath(key, group, device) || !group || !group->row)
                continue;
            group->row->setExpanded(group->row->data(0, Qt::UserRole).toBool());
            if (QTreeWidgetItem* parent = group->row->parent())
                parent->setExpanded(parent->data(0, Qt::UserRole).toBool());
        }
    }
    m_tracking = true;
}

void UnilogWidget::OnTreeItemExpandedChanged(QTreeWidgetItem* item, int state)
{
    if (!m_tracking || !item)
        return;
    item->setData(0, Qt::UserRole, item->treeWidget() ? item->isExpanded() : false);
    UnilogGroup* group = nullptr;
    UnilogDevice* device = nullptr;
    if (QTreeWidgetItem* parent = item->parent()) {
        const QString key = QStringLiteral("root/") + parent->text(0) + QLatin1Char('/') + item->text(0);
        if (m_core.FindByPath(key, group, device)) {
            if (group) {
                group->expanded = state != 0;
                if (!item->isHidden())
                    group->visible = true;
            }
            m_settingsChanged = true;
        }
    } else {
        m_settingsChanged = true;
    }
}

void UnilogWidget::on_treeChip_itemCollapsed(QTreeWidgetItem* item) { OnTreeItemExpandedChanged(item, 0); }
void UnilogWidget::on_treeChip_itemExpanded(QTreeWidgetItem* item) { OnTreeItemExpandedChanged(item, 1); }
void UnilogWidget::on_treeFreq_itemCollapsed(QTreeWidgetItem* item) { OnTreeItemExpandedChanged(item, 0); }
void UnilogWidget::on_treeFreq_itemExpanded(QTreeWidgetItem* item) { OnTreeItemExpandedChanged(item, 1); }
void UnilogWidget::on_treeThermal_itemCollapsed(QTreeWidgetItem* item) { OnTreeItemExpandedChanged(item, 0); }
void UnilogWidget::on_treeThermal_itemExpanded(QTreeWidgetItem* item) { OnTreeItemExpandedChanged(item, 1); }
void UnilogWidget::on_treeVolt_itemCollapsed(QTreeWidgetItem* item) { OnTreeItemExpandedChanged(item, 0); }
void UnilogWidget::on_treeVolt_itemExpanded(QTreeWidgetItem* item) { OnTreeItemExpandedChanged(item, 1); }

void UnilogWidget::SetToolTips(bool on)
{
    const QString none;
    for (const auto& device : m_core.m_devices) {
        if (device->row)
            device->row->setToolTip(0, on ? device->description : none);
        for (UnilogGroup* group : device->shownGroups) {
            if (!group->row)
                continue;
            group->row->setToolTip(0, on ? device->name + QLatin1Char(' ') + group->name + QStringLiteral(" Group")
                                         : none);
            for (int n = 0; n < group->row->childCount(); ++n) {
                if (static_cast<std::size_t>(n) >= group->parameters.size())
                    break;
                const UnilogParameter& p = group->parameters[static_cast<std::size_t>(n)];
                QTreeWidgetItem* row = group->row->child(n);
                const bool caption = p.captionRow;
                row->setToolTip(0, on && !caption ? device->name + QLatin1Char(' ') + p.name + QStringLiteral(" Parameter")
                                                  : none);
                for (int c = 1; c < row->columnCount(); ++c) {
                    const QString tip = c < static_cast<int>(p.cells.size()) ? p.cells[static_cast<std::size_t>(c)].toolTip : none;
                    row->setToolTip(c, on && !caption ? tip : none);
                }
            }
        }
    }
}

void UnilogWidget::ExpandAllTrees()
{
    for (UnilogTree& tree : m_core.m_trees)
        if (tree.widget)
            tree.widget->expandAll();
}
