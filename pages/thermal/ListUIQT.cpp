// The sensor table adapter over a Qt item model.
#include "thermal/ListUIQT.h"

#include <QAbstractItemModel>
#include <QString>
#include <QVariant>

int CListUIQT::GetRowCount()
{
    return m_pModel->rowCount(QModelIndex());
}

int CListUIQT::InsertRow(int row, const std::string& text)
{
    if (m_pModel->insertRows(row, 1, QModelIndex()))
        SetCell(row, 0, text, Qt::EditRole);
    return 1;
}

int CListUIQT::RemoveRow(int row)
{
    if (row >= 0 && row < GetRowCount())
        m_pModel->removeRows(row, 1, QModelIndex());
    return 1;
}

int CListUIQT::SetItemText(int row, int column, const std::string& text)
{
    return SetCell(row, column, text, Qt::EditRole);
}

int CListUIQT::SetItemToolTip(int row, int column, const std::string& text)
{
    return SetCell(row, column, text, Qt::ToolTipRole);
}

int CListUIQT::RemoveAllRows()
{
    for (int row = GetRowCount(); row >= 0; --row)
        RemoveRow(row);
    return 1;
}

int CListUIQT::SetCell(int row, int column, const std::string& text, int role)
{
    const QModelIndex index = m_pModel->index(row, column, QModelIndex());
    if (index.isValid())
        m_pModel->setData(index, QVariant(QString::fromLatin1(text.c_str())), role);
    return 1;
}
