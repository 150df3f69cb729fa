// The register-field dialog.
#include "Regfield.h"

#include "CSViewer.h"
#include "access/ToolLog.h"
#include "pci/ConfigSpace.h"
#include "pci/ConfigSpaceDescription.h"
// The register database names a member "slots", which Qt defines as a keyword.
#pragma push_macro("slots")
#undef slots
#include "regdb/Chip.h"
#pragma pop_macro("slots")

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

#include <algorithm>
#include <cctype>

namespace {

// Hexadecimal digits for a value from 0 to a maximum; an empty text is allowed while typing (it writes 0).
class HexRangeValidator : public QValidator {
public:
    HexRangeValidator(std::uint32_t maximum, QObject* parent) : QValidator(parent), m_maximum(maximum) {}
    State validate(QString& input, int&) const override
    {
        if (input.isEmpty())
            return Intermediate;
        for (QChar c : input)
            if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7F)
                return Invalid;
        bool ok = false;
        const qulonglong value = input.toULongLong(&ok, 16);
        return ok && value <= m_maximum ? Acceptable : Invalid;
    }

private:
    std::uint32_t m_maximum;
};

const char* attributeText(std::uint32_t access, bool& editable)
{
    editable = true;
    switch (access) {
    case CS_ACCESS_RO:
        editable = false;
        return "RO";
    case CS_ACCESS_RW:
        return "RW";
    case CS_ACCESS_HWINIT:
        editable = false;
        return "HWINIT";
    case CS_ACCESS_RW1C:
        return "RW1C";
    case CS_ACCESS_ROS:
        editable = false;
        return "ROS";
    case CS_ACCESS_RWS:
        return "RWS";
    case CS_ACCESS_RW1CS:
        return "RW1CS";
    case CS_ACCESS_RSVD:
        editable = false;
        return "RSVD";
    default:
        return "ERR";
    }
}

bool writeOneToClear(const cFIELD* field)
{
    return field->getAttributes() == CS_ACCESS_RW1C || field->getAttributes() == CS_ACCESS_RW1CS;
}

std::uint32_t widthMask(const cFIELD* field)
{
    const std::uint32_t width = field->getWidth();
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

QLabel* boxLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFrameShape(QFrame::Box);
    return label;
}

} // namespace

CRegfield::CRegfield(const QString& name, QWidget* parent, cREGISTER* reg, PCIE_RegBlock* block)
    : QWidget(parent), m_pRegister(reg), m_pBlock(block)
{
    setWindowFlags(windowFlags() | Qt::Window);
    setWindowIcon(QIcon(QStringLiteral(":/KYV_register_32x32.png")));
    setWindowTitle(QStringLiteral("%1 [0x%2]").arg(name).arg(block->GetBaseOffset() + RegisterOffset(), 0, 16));
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                    Qt::WindowMinimizeButtonHint) &
                   ~Qt::WindowMaximizeButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    CreateWidgets();
}

std::uint32_t CRegfield::RegisterOffset() const
{
    const cOFFSET* at = m_pRegister->getFirstOffset();
    return at ? at->getOffset() : 0;
}

void CRegfield::ShowRegisterValue()
{
    if (m_pBlock == nullptr)
        return;
    m_pValue->setText(
        QStringLiteral("0x%1").arg(m_pBlock->ReadBits(RegisterOffset(), 0, m_pRegister->getSize() - 1), 0, 16));
}

void CRegfield::CreateWidgets()
{
    auto* layout = new QGridLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* top = new QGridLayout;
    m_pWrite = new QPushButton(QStringLiteral("&Write"), this);
    m_pRead = new QPushButton(QStringLiteral("&Read"), this);
    m_pValue = new QLineEdit(this);
    m_pValue->setEnabled(false);
    top->addWidget(m_pWrite, 0, 0);
    top->addWidget(m_pRead, 0, 1);
    top->addWidget(m_pValue, 0, 2);
    layout->addLayout(top, 0, 0);
    ShowRegisterValue();
    connect(m_pWrite, &QPushButton::clicked, this, &CRegfield::WriteFields);
    connect(m_pRead, &QPushButton::clicked, this, &CRegfield::ReadFields);

    auto* group = new QGroupBox(QStringLiteral("Fields Information For Register"), this);
    auto* grid = new QGridLayout(group);
    grid->setColumnMinimumWidth(4, 400);
    const char* headings[] = {"Field Name", "Bits", "Attr", "Value (Hex)", "Description"};
    for (int column = 0; column < 5; ++column)
        grid->addWidget(new QLabel(tr(headings[column])), 0, column);
    layout->addWidget(group, 1, 0);

    int i = 0;
    for (cFIELD* field = m_pRegister->getFirstField(); field; field = field->getNext(), ++i) {
        if (i == kMaxFields) {
            CToolLog::Instance().Warning << "CRegfield: register " << (m_pRegister->getName() ? m_pRegister->getName() : "")
                                         << " has more than " << kMaxFields << " fields; the first " << kMaxFields
                                         << " are shown" << std::endl;
            break;
        }
        m_Fields[i] = field;
        bool editable = true;
        const char* attribute = attributeText(field->getAttributes(), editable);
        grid->addWidget(boxLabel(QString::fromLatin1(field->getName() ? field->getName() : "")), i + 1, 0);
        grid->addWidget(boxLabel(QStringLiteral("%1:%2").arg(field->getHighBit()).arg(field->getLowBit())), i + 1, 1);
        grid->addWidget(boxLabel(QString::fromLatin1(attribute)), i + 1, 2);
        auto* description = boxLabel(QString::fromLatin1(field->getDescription() ? field->getDescription() : ""));
        description->setWordWrap(true);
        description->setFixedWidth(400);
        grid->addWidget(description, i + 1, 4);

        QWidget* editor = nullptr;
        if (field->getType() == 2) {
            auto* box = new QComboBox(group);
            const cALPHA* alpha = field->getAlphaTable();
            const std::uint32_t width = std::min<std::uint32_t>(field->getWidth(), 10);
            const std::uint32_t count = std::min<std::uint32_t>(1u << width, alpha->slotCount());
            for (std::uint32_t v = 0; v < count; ++v) {
                const char* valueName = alpha->isReserved(v) ? nullptr : alpha->getAlpha(v);
                if (valueName != nullptr)
                    box->addItem(QStringLiteral("%1 = %2").arg(v, 0, 16).arg(QString::fromLatin1(valueName)), v);
            }
            const int match = box->findData(field->getValue());
            box->setCurrentIndex(match >= 0 ? match : 0);
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            connect(box, qOverload<int>(&QComboBox::activated), this, [this, i](int) { m_Changed[i] = true; });
            m_Enumerated[i] = box;
            editor = box;
        } else {
            auto* edit = new QLineEdit(QString::number(field->getValue(), 16), group);
            edit->setValidator(new HexRangeValidator(widthMask(field), edit));
            connect(edit, &QLineEdit::textEdited, this, [this, i](const QString&) { m_Changed[i] = true; });
            m_Numeric[i] = edit;
            editor = edit;
        }
        editor->setEnabled(editable);
        grid->addWidget(editor, i + 1, 3);
    }
    m_nFields = i;
}

void CRegfield::Detach()
{
    m_pBlock = nullptr;
    m_pWrite->setEnabled(false);
    m_pRead->setEnabled(false);
}

void CRegfield::WriteFields()
{
    if (m_pBlock == nullptr)
        return;
    std::uint32_t value = 0;
    int i = 0;
    for (cFIELD* field = m_pRegister->getFirstField(); field; field = field->getNext(), ++i) {
        std::uint32_t part = 0;
        if (i >= m_nFields) {
            // Fields beyond the dialog's tables keep what they hold.
            part = writeOneToClear(field) ? 0 : field->getValue();
        } else if (writeOneToClear(field) && !m_Changed[i]) {
            // A write-1-to-clear field goes out as 0 unless the user asked for its value: writing back
            // the 1 it shows would clear the bit.
            part = 0;
        } else if (m_Enumerated[i] != nullptr) {
            part = m_Enumerated[i]->count() > 0 ? m_Enumerated[i]->currentData().toUInt() : 0;
        } else if (m_Numeric[i] != nullptr) {
            part = m_Numeric[i]->text().toUInt(nullptr, 16);
        }
        value |= (part & widthMask(field)) << (field->getLowBit() % 32);
    }
    m_pBlock->WriteBits(RegisterOffset(), 0, m_pRegister->getSize() - 1, value);
    if (auto* page = qobject_cast<CSViewer*>(parentWidget()))
        page->UpdateValues();
    ShowRegisterValue();
}

void CRegfield::ReadFields()
{
    if (m_pBlock == nullptr)
        return;
    for (int i = 0; i < m_nFields; ++i) {
        const std::uint32_t stored = m_Fields[i]->getValue();
        if (m_Enumerated[i] != nullptr) {
            const int match = m_Enumerated[i]->findData(stored);
            if (match >= 0)
                m_Enumerated[i]->setCurrentIndex(match);
        } else if (m_Numeric[i] != nullptr) {
            m_Numeric[i]->setText(QString::number(stored, 16));
        }
        m_Changed[i] = false;
    }
    ShowRegisterValue();
}
