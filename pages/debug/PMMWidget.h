// The "PMM" page: the SMU and graphics north-bridge status of older SoCs as a tree of sixteen items,
// single-field changes through a small editor, and the SMU firmware upgrade from an S-record image.
#pragma once

#include "HVXWidget.h"

#include <QModelIndex>

#include <cstdint>
#include <memory>
#include <vector>

class CELNDG_ResourceAccess;
class QStandardItem;
class QStandardItemModel;
class SRecordImage;

namespace Ui {
class CPMMWidgetClass;
}

// One entry of a state-name table.
struct StateName {
    std::uint32_t value;
    const char* text;
};

class CPMMWidget : public HVXWidget {
    Q_OBJECT

public:
    explicit CPMMWidget(QWidget* parent = nullptr);
    ~CPMMWidget() override;

    int GetToolId() const override { return 3; }
    bool IsSupported() override;
    QString GetToolName() const { return GetName(); }
    QWidget* GetWidget() { return this; }

    static QString LookupStateName(std::uint32_t value, const StateName* table, int count);

    // Register access of the chosen graphics device (reads answer 0 without one).
    std::uint32_t ReadMmio(std::uint32_t address);
    void WriteMmio(std::uint32_t address, std::uint32_t value);
    std::uint32_t ReadSmcRegister(std::uint32_t address);
    void WriteSmcRegister(std::uint32_t address, std::uint32_t value);
    // The message handshake; false (after the time-out report) when a poll gave up.
    bool SendSmuMessage(std::uint32_t id);
    std::uint32_t ReadNbSmuRegister(std::uint32_t reg);
    void WriteNbSmuRegister(std::uint32_t reg, std::uint16_t data);
    void WriteNbSmuRegister32(std::uint32_t reg, std::uint32_t value);

    // The firmware upgrade's steps.
    bool CheckFirmwareImage(const QString& path, SRecordImage& image);
    void DownloadFirmwareImage(const SRecordImage& image);
    bool UpgradeSmuFirmware(const SRecordImage& image);

protected:
    void InitializeGUI() override;
    void DeinitializeGUI() override {}

    void FindSmuDevice();
    void RebuildStatusTree();
    void FillFieldChoices(const StateName* table, int count);
    void ShowFieldValue();
    void ShowFieldValues();
    // The item's state table for the editor of a child of row `row`.
    static const StateName* ChoicesOf(int row, int child, int& count);
    // Build mode of one row: the item with its children.
    QStandardItem* BuildItem(int row);
    // Write mode of the selected row; false when nothing was written (bad entry, time-out).
    bool WriteItem(int row, int child);
    void RunFirmwareUpgrade();
    // Reads a line edit as a hexadecimal number of at most `bits` bits; a critical box names the field
    // otherwise.
    bool FieldEntry(int editor, const char* field, unsigned bits, std::uint32_t& value);
    // Sets bits [shift, shift + width) of an MMIO register (one read, one write).
    void SetMmioBits(std::uint32_t address, unsigned shift, unsigned width, std::uint32_t value);
    // Polls until the bit is set: `polls` reads `intervalMs` apart. Reports a time-out and answers false.
    bool WaitForBit(const char* item, bool smc, std::uint32_t address, unsigned bit, unsigned polls,
                    unsigned intervalMs, std::uint32_t mask = 0);

    Ui::CPMMWidgetClass* ui;
    std::unique_ptr<CELNDG_ResourceAccess> m_pAccess;
    bool m_bType50 = false;
    bool m_bType53 = false;
    int m_nSelectedRow = 0;
    int m_nSelectedChild = 0;
    std::uint32_t m_nImageVersion = 0;
    QStandardItemModel* m_pModel = nullptr;
    std::vector<QStandardItem*> m_Items;
    QString m_sClickedText;
    // The item a running action belongs to (for time-out reports).
    const char* m_pActionItem = "PMM";

protected slots:
    void on_treeView_PMM_clicked(const QModelIndex& index);
    void on_pushButton_APPLY_clicked();
};
