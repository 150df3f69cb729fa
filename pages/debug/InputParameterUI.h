// One argument of an SMU test message: its input widgets in the argument's own layout, whether the choice
// is acceptable, and its bits of the message's argument word. The hexadecimal number box.
#pragma once

#include <QDoubleSpinBox>

#include <cstdint>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QSpinBox;

class HexaDecimalSpinBox : public QDoubleSpinBox {
    Q_OBJECT

public:
    using QDoubleSpinBox::QDoubleSpinBox;
    QValidator::State validate(QString& text, int& position) const override;
    double valueFromText(const QString& text) const override;
    QString textFromValue(double value) const override;
};

class CInputParameterUI {
public:
    CInputParameterUI(QHBoxLayout* layout, int index, std::uint32_t inputKind, std::uint32_t valueType,
                      std::uint32_t minimum, std::uint32_t maximum, std::uint32_t hexadecimal, std::uint32_t shift);
    virtual ~CInputParameterUI();
    CInputParameterUI(const CInputParameterUI&) = delete;
    CInputParameterUI& operator=(const CInputParameterUI&) = delete;

    void BuildInputWidgets();
    void ClearInputWidgets();
    bool IsInputValid() const;
    // An argument without an input widget contributes no bits.
    std::uint32_t GetArgumentBits() const;

    // The widgets while they exist (null otherwise).
    QLabel* NameLabel() const { return m_pNameLabel; }
    QLabel* UnitLabel() const { return m_pUnitLabel; }
    HexaDecimalSpinBox* HexBox() const { return m_pHexBox; }
    QSpinBox* DecimalBox() const { return m_pDecimalBox; }
    QComboBox* ChoiceBox() const { return m_pChoiceBox; }
    QComboBox* ListBox() const { return m_pListBox; }

private:
    int m_nIndex;
    std::uint32_t m_nInputKind, m_nValueType, m_nMinimum, m_nMaximum;
    bool m_bHexadecimal;
    std::uint32_t m_nShift;
    QHBoxLayout* m_pLayout;
    QLabel* m_pNameLabel = nullptr;
    HexaDecimalSpinBox* m_pHexBox = nullptr;
    QSpinBox* m_pDecimalBox = nullptr;
    QComboBox* m_pChoiceBox = nullptr;
    QComboBox* m_pListBox = nullptr;
    QLabel* m_pUnitLabel = nullptr;
};
