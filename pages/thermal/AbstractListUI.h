// The thermal page's sensor table as the monitored quantities see it: rows and columns of plain texts,
// so that the quantities need no Qt.
#pragma once

#include <string>

class CAbstractListUI {
public:
    virtual int GetRowCount() = 0;
    // Inserts a row before `row` (at the end when it equals the row count) with `text` in column 0.
    virtual int InsertRow(int row, const std::string& text) = 0;
    virtual int RemoveRow(int row) = 0;
    virtual int SetItemText(int row, int column, const std::string& text) = 0;
    virtual int SetItemText(int row, int column, const char* text)
    {
        return SetItemText(row, column, std::string(text));
    }
    // 0 and nothing done unless an adapter shows tool tips.
    virtual int SetItemToolTip(int, int, const std::string&) { return 0; }

protected:
    // Adapters are owned and deleted through their own type.
    ~CAbstractListUI() = default;
};
