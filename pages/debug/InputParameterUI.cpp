#include "InputParameterUI.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

QString unitText(std::uint32_t type)
{
    switch (type) {
    case 1: return QStringLiteral("ms");
    case 2: return QStringLiteral("MHz");
    case 3: return QStringLiteral("PSM Count");
    case 4: return QStringLiteral("% * 2.55");
    case 5: return QStringLiteral("VID");
    case 6: return QStringLiteral("%");
    case 7: return QStringLiteral("Watts");
    case 8: return QStringLiteral("A");
    case 9: return QStringLiteral("C");
    case 10: return QStringLiteral("mW");
    case 11: return QStringLiteral("seconds");
    case 12: return QStringLiteral("mA");
    case 19: return QStringLiteral("DPM cycles");
    default: return QString();
    }
}

QString nameText(std::uint32_t type)
{
    switch (type) {
    case 13: case 14: case 15: case 21: case 22: case 24: case 25: return QStringLiteral("Instance:");
    case 16: return QStringLiteral("Level:");
    case 18: return QStringLiteral("Mode:");
    case 20: return QStringLiteral("TE Index:");
    default: return QString();
    }
}

QStringList listItems(std::uint32_t type)
{
    switch (type) {
    case 13: return {"Core 0", "Core 1", "Core 2", "Core 3", "GFX"};
    case 14: return {"VDDCR_VDD", "VDDCR_SOC"};
    case 15:
        return {"CCLK_0", "CCLK_1", "CCLK_2", "CCLK_3",   "GFX_CLK",  "JIR_CLK", "LCLK",
                "MP0_CLK", "FCLK",  "SOC_CLK", "DCEF_CLK", "SHUB_CLK", "ACLK",    "ISP_CLK"};
    case 20:
        return {"CCX0_CORE0", "CCX0_CORE1", "CCX0_CORE2", "CCX0_CORE3", "CCX0_L3", "CCX1_CORE0",
                "CCX1_CORE1", "CCX1_CORE2", "CCX1_CORE3", "CCX1_L3",    "SOC"};
    case 21: return {"FCLK", "JIR", "LCLK", "MP0CLK", "SOCCLK", "DCFCLK", "SHUBCLK"};
    case 22:
        return {"FCLK",    "LCLK",    "SOCCLK", "SHUBCLK",   "JIR",   "MP0CLK", "DCFCLK",
                "ISPICLK", "ISPXCLK", "A55CLK", "A55TWOCLK", "C5CLK", "Q6CLK",  "NICCLK"};
    case 23: return {"FCLK", "JIR", "LCLK", "MP0CLK", "SOCCLK", "DCFCLK", "SHUBCLK", "MPMCLK", "ACLK"};
    case 24:
        return {"FCLK",   "JIR",    "LCLK",    "MP0CLK",  "SOCCLK",  "DCFCLK",
                "SHUBCLK", "MPMCLK", "ISPICLK", "ISPXCLK", "IPUHCLK", "MPIPUCLK"};
    case 25:
        return {"FCLK",   "JIR",     "LCLK",    "SOCCLK",  "DCFCLK", "SHUBCLK",
                "MPMCLK", "ISPICLK", "ISPXCLK", "IPUHCLK", "MPIPUCLK"};
    default: return {};
    }
}

bool readHex(const QString& text, std::uint32_t& value)
{
    QString digits = text;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    bool ok = false;
    const uint read = digits.toUInt(&ok, 16);
    value = ok ? read : 0;
    return ok && !digits.isEmpty();
}

template <class T> void drop(T*& widget)
{
    if (widget) {
        widget->hide();
        delete widget;
        widget = nullptr;
    }
}

} // namespace

QValidator::State HexaDecimalSpinBox::validate(QString& text, int& position) const
{
    const QString trimmed = text.trimmed();
    const int leading = text.indexOf(trimmed.isEmpty() ? text : trimmed);
    position = std::max(0, position - std::max(0, leading));
    QString copy = trimmed;
    copy.remove(QLatin1String("0x"));
    if (copy.isEmpty())
        return QValidator::Acceptable;
    text = QLatin1String("0x") + copy.toUpper();
    std::uint32_t value = 0;
    return readHex(copy, value) ? QValidator::Acceptable : QValidator::Invalid;
}

double HexaDecimalSpinBox::valueFromText(const QString& text) const
{
    std::uint32_t value = 0;
    readHex(text, value);
    return value;
}

QString HexaDecimalSpinBox::textFromValue(double value) const
{
    const auto word = static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::trunc(value < 0 ? 0 : value)));
    return QString::number(word, 16).toUpper();
}

CInputParameterUI::CInputParameterUI(QHBoxLayout* layout, int index, std::uint32_t inputKind, std::uint32_t valueType,
                                     std::uint32_t minimum, std::uint32_t maximum, std::uint32_t hexadecimal,
                                     std::uint32_t shift)
    : m_nIndex(index), m_nInputKind(inputKind), m_nValueType(valueType), m_nMinimum(minimum), m_nMaximum(maximum),
      m_bHexadecimal(hexadecimal != 0), m_nShift(shift), m_pLayout(layout)
{
}

CInputParameterUI::~CInputParameterUI()
{
    ClearInputWidgets();
}

void CInputParameterUI::BuildInputWidgets()
{
    ClearInputWidgets();
    QWidget* parent = m_pLayout ? m_pLayout->parentWidget() : nullptr;
    auto front = [this](QWidget* widget) {
        if (m_pLayout)
            m_pLayout->insertWidget(0, widget);
    };
    const QString unit = unitText(m_nValueType);
    if (!unit.isEmpty()) {
        m_pUnitLabel = new QLabel(unit, parent);
        front(m_pUnitLabel);
    }
    if (m_nInputKind == 1) {
        m_pChoiceBox = new QComboBox(parent);
        if (m_nValueType == 18)
            m_pChoiceBox->addItems({"Select Value", "Randomised", "Sequential"});
        else
            m_pChoiceBox->addItems({"Select Value", "Enable", "Disable"});
        m_pChoiceBox->setCurrentIndex(0);
        front(m_pChoiceBox);
        m_pChoiceBox->show();
        m_pChoiceBox->setEnabled(true);
    } else if (m_nInputKind == 2 && m_bHexadecimal) {
        m_pHexBox = new HexaDecimalSpinBox(parent);
        m_pHexBox->setDecimals(0);
        m_pHexBox->setPrefix(QStringLiteral("0x"));
        m_pHexBox->setRange(m_nMinimum, m_nMaximum);
        m_pHexBox->setValue(m_nMinimum);
        front(m_pHexBox);
    } else if (m_nInputKind == 2) {
        m_pDecimalBox = new QSpinBox(parent);
        m_pDecimalBox->setRange(static_cast<std::int32_t>(m_nMinimum), static_cast<std::int32_t>(m_nMaximum));
        m_pDecimalBox->setValue(static_cast<std::int32_t>(m_nMinimum));
        front(m_pDecimalBox);
    } else if (m_nInputKind == 3) {
        const QStringList items = listItems(m_nValueType);
        if (!items.isEmpty()) {
            m_pListBox = new QComboBox(parent);
            m_pListBox->addItems(items);
            m_pListBox->setCurrentIndex(0);
            front(m_pListBox);
            m_pListBox->show();
            m_pListBox->setEnabled(true);
        }
    }
    const QString name = nameText(m_nValueType);
    if (!name.isEmpty()) {
        m_pNameLabel = new QLabel(name, parent);
        front(m_pNameLabel);
    }
    if (m_nIndex != 0) {
        if (m_pNameLabel) {
            m_pNameLabel->setText(QStringLiteral("    ") + m_pNameLabel->text());
        } else {
            m_pNameLabel = new QLabel(QStringLiteral("    "), parent);
            front(m_pNameLabel);
        }
    }
}

void CInputParameterUI::ClearInputWidgets()
{
    if (m_pLayout)
        while (QLayoutItem* item = m_pLayout->takeAt(0)) {
            // Widgets of this argument are deleted below; anything else the layout held goes with its item.
            QWidget* w = item->widget();
            const bool mine = w && (w == m_pNameLabel || w == m_pHexBox || w == m_pDecimalBox || w == m_pChoiceBox ||
                                    w == m_pListBox || w == m_pUnitLabel);
            if (w && !mine)
                w->hide();
            delete item;
        }
    drop(m_pNameLabel);
    drop(m_pHexBox);
    drop(m_pDecimalBox);
    drop(m_pChoiceBox);
    drop(m_pListBox);
    drop(m_pUnitLabel);
}

bool CInputParameterUI::IsInputValid() const
{
    return !(m_pChoiceBox && m_pChoiceBox->currentIndex() == 0);
}

std::uint32_t CInputParameterUI::GetArgumentBits() const
{
    const std::uint32_t s = m_nShift % 32;
    if (m_nInputKind == 1 && m_pChoiceBox)
        return m_pChoiceBox->currentIndex() == 1 ? (1u << s) : 0u;
    if (m_nInputKind == 3 && m_pListBox)
        return static_cast<std::uint32_t>(m_pListBox->currentIndex()) << s;
    if (m_nInputKind == 2 && m_pHexBox)
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_pHexBox->value())) << s;
    if (m_nInputKind == 2 && m_pDecimalBox)
        return static_cast<std::uint32_t>(m_pDecimalBox->value()) << s;
    return 0;
}
