// The register-field dialog of the configuration-space viewer: one register's fields with their bits,
// access, editors and descriptions; Write composes the register and writes it, Read shows the values again.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class QComboBox;
class QLineEdit;
class QPushButton;
class PCIE_RegBlock;
class cFIELD;
class cREGISTER;

class CRegfield : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxFields = 100;

    // A top-level window that deletes itself when closed; parent: the viewer page.
    CRegfield(const QString& name, QWidget* parent, cREGISTER* reg, PCIE_RegBlock* block);

    // Forgets the block (its function is no longer shown): Write and Read do nothing from then on.
    void Detach();

    QLineEdit* ValueField() const { return m_pValue; }
    QPushButton* WriteButton() const { return m_pWrite; }
    QPushButton* ReadButton() const { return m_pRead; }
    QLineEdit* NumericEditor(int i) const { return m_Numeric[i]; }
    QComboBox* EnumeratedEditor(int i) const { return m_Enumerated[i]; }

public slots:
    void WriteFields();
    void ReadFields();

private:
    void CreateWidgets();
    void ShowRegisterValue();
    std::uint32_t RegisterOffset() const;

    cREGISTER* m_pRegister;
    PCIE_RegBlock* m_pBlock;
    QLineEdit* m_pValue = nullptr;
    QPushButton* m_pWrite = nullptr;
    QPushButton* m_pRead = nullptr;
    QLineEdit* m_Numeric[kMaxFields] = {};
    QComboBox* m_Enumerated[kMaxFields] = {};
    cFIELD* m_Fields[kMaxFields] = {};
    int m_nFields = 0;
    // The user changed the editor since the dialog last showed values.
    bool m_Changed[kMaxFields] = {};
};
