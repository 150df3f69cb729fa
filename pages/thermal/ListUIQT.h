// The sensor table adapter: the monitored quantities write their rows through CAbstractListUI; this one
// writes them into the page's Qt item model (not owned).
#pragma once

#include "thermal/AbstractListUI.h"

class QAbstractItemModel;

class CListUIQT : public CAbstractListUI {
public:
    explicit CListUIQT(QAbstractItemModel* model) : m_pModel(model) {}
    virtual ~CListUIQT() = default;

    int GetRowCount() override;
    int InsertRow(int row, const std::string& text) override;
    int RemoveRow(int row) override;
    using CAbstractListUI::SetItemText;
    int SetItemText(int row, int column, const std::string& text) override;
    int SetItemToolTip(int row, int column, const std::string& text) override;
    // Removes every row; 1.
    virtual int RemoveAllRows();
    // The quantities' library's name for the same operation.
    int ClearRows() { return RemoveAllRows(); }

private:
    int SetCell(int row, int column, const std::string& text, int role);

    QAbstractItemModel* m_pModel;
};
