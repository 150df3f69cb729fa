// The "CS Viewer" page: the configuration space of one PCI function drawn as a register diagram (blocks,
// 32-bit rows of register buttons, field name and value buttons coloured by access), with the field
// dialog for writes.
#pragma once

#include "HVXWidget.h"
#include "pci/ConfigSpace.h"

#include <QPointer>
#include <QPushButton>

#include <memory>
#include <vector>

class QTableWidget;
class cBLOCK;
class cCHIP;
class cFIELD;
class cREGISTER;
class CRegfield;

namespace Ui {
class CSViewerClass;
}
namespace vestrel {
class CPCIDevice;
}

class CRegBlockButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    int m_nFirstRow = 0;
    int m_nLastRow = 0;
};

class CRegisterButton : public QPushButton {
public:
    CRegisterButton(cREGISTER* reg, PCIE_RegBlock* block, QWidget* parent)
        : QPushButton(parent), m_pRegister(reg), m_pBlock(block)
    {
    }
    cREGISTER* m_pRegister;
    PCIE_RegBlock* m_pBlock;
};

class CFieldValButton : public CRegisterButton {
public:
    CFieldValButton(cREGISTER* reg, cFIELD* field, PCIE_RegBlock* block, QWidget* parent)
        : CRegisterButton(reg, block, parent), m_pField(field)
    {
    }
    cFIELD* m_pField;
};

class CSViewer : public HVXWidget {
    Q_OBJECT

public:
    explicit CSViewer(QWidget* parent = nullptr);
    ~CSViewer() override;

    int GetToolId() const override { return 40; }
    bool IsSupported() override { return true; }
    QString GetToolName() const { return GetName(); }
    QWidget* GetWidget() { return this; }

    // Re-reads every field of the shown function and relabels the value and register buttons.
    void UpdateValues();

    // The base class names of the device list.
    static QString GetPCIClassName(unsigned baseClass);
    // The entry text of a function in the device list.
    static QString DeviceEntryText(vestrel::CPCIDevice* device);

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override {}

    void BuildDeviceList();
    void ShowSelectedDevice();
    void BuildView();
    void AddBlockRows(PCIE_RegBlock* block);
    void AddRegisterButtons(PCIE_RegBlock* block, cREGISTER* reg, int bitPosition, int row);
    int AppendRow(int height);
    QWidget* RowContainer(int row);

    Ui::CSViewerClass* ui;
    std::vector<vestrel::CPCIDevice*> m_Devices;
    int m_nSelected = 0;
    int m_nShown = -1;
    bool m_bDefinitionLoaded = false;
    std::vector<int> m_UnsupportedBlockRows;
    std::vector<int> m_FieldLabelRows;
    std::vector<int> m_FieldValueRows;
    std::vector<CFieldValButton*> m_FieldValueButtons;
    std::vector<CRegisterButton*> m_RegisterButtons;
    QTableWidget* m_pTable = nullptr;
    PCIE_ConfigSpace m_ConfigSpace;
    std::unique_ptr<cCHIP> m_pChip;
    // The field dialogs opened on the shown function; closed when another function is shown.
    std::vector<QPointer<CRegfield>> m_Dialogs;

public slots:
    void SelectDevice(int index);

protected slots:
    void on_btn_quickHelp_clicked();
    void on_btn_hideUnsupportedBlock_stateChanged(int state);
    void on_btn_hideFieldValue_stateChanged(int state);
    void on_btn_hideFieldLabel_stateChanged(int state);
    void on_comboBox_currentIndexChanged(int index);
    void OpenRegFieldDlg();
    void ToggleRegBlock();
};
