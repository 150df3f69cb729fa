// The configuration-space viewer page.
#include "CSViewer.h"

#include "Dialogs.h"
#include "Regfield.h"
#include "access/ToolLog.h"
#include "pci/ConfigSpaceDescription.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"
// The register database names a member "slots", which Qt defines as a keyword.
#pragma push_macro("slots")
#undef slots
#include "regdb/Chip.h"
#pragma pop_macro("slots")
#include "ui_CSViewer.h"

#include <QFile>
#include <QHeaderView>
#include <QTableWidget>

#include <stdexcept>

namespace {

const char* const kBlockStyle =
    "* { background-color: rgb(229,226,207); border:1px solid white; font-weight: bold}";
const char* const kRegisterStyle = "* { background-color: rgb(210,210,210); border:1px solid white }";
const char* const kAddressStyle = "* { background-color: rgb(100,250,220); border:1px solid white }";
const char* const kOffsetStyle = "* { background-color: rgb(200,200,200); border:1px solid white }";
const char* const kReadOnlyStyle = "* { background-color: rgb(255,153,102); border:1px solid white }";
const char* const kWritableStyle = "* { background-color: rgb(153,204,153); border:1px solid white }";
const char* const kReservedStyle =
    "* { background-color: rgb(100,100,100); border:1px solid white; color: rgb(255,255,255); }";
const char* const kOtherStyle = "* { background-color: rgb(200,200,200); border:1px solid white }";

constexpr int kBitWidth = 20;

QString hex(std::uint32_t value)
{
    return QString::number(value, 16);
}

std::uint32_t registerOffset(const cREGISTER* reg)
{
    const cOFFSET* at = reg->getFirstOffset();
    return at ? at->getOffset() : 0;
}

QFont monospace(int points)
{
    QFont font(QStringLiteral("monospace"));
    font.setPointSize(points);
    return font;
}

const char* fieldStyle(std::uint32_t access)
{
    switch (access) {
    case CS_ACCESS_RO:
    case CS_ACCESS_HWINIT:
    case CS_ACCESS_ROS:
        return kReadOnlyStyle;
    case CS_ACCESS_RW:
    case CS_ACCESS_RW1C:
    case CS_ACCESS_RWS:
    case CS_ACCESS_RW1CS:
        return kWritableStyle;
    case CS_ACCESS_RSVD:
        return kReservedStyle;
    default:
        return kOtherStyle;
    }
}

// "<name> [<start>:<end>]" and the description wrapped after pieces that bring a line past 70 characters.
QString fieldToolTip(const cFIELD* field)
{
    const QString description = QString::fromLatin1(field->getDescription() ? field->getDescription() : "");
    QString wrapped;
    int counter = 0;
    for (const QString& piece : description.split(QLatin1Char(' '))) {
        wrapped += piece + QLatin1Char(' ');
        counter += piece.size();
        if (counter > 70) {
            wrapped += QLatin1Char('\n');
            counter = 0;
        }
    }
    return QStringLiteral("%1 [%2:%3]\n%4")
        .arg(QString::fromLatin1(field->getName() ? field->getName() : ""))
        .arg(field->getLowBit())
        .arg(field->getHighBit())
        .arg(wrapped);
}

} // namespace

CSViewer::CSViewer(QWidget* parent)
    : HVXWidget(QStringLiteral("CS Viewer"), parent), ui(new Ui::CSViewerClass), m_pChip(std::make_unique<cCHIP>())
{
    Q_INIT_RESOURCE(Halvex);
    ui->setupUi(this);
    connect(ui->comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &CSViewer::SelectDevice);
}

CSViewer::~CSViewer()
{
    // The dialogs are children of the page and hold its blocks: they go first.
    for (const QPointer<CRegfield>& dialog : m_Dialogs)
        delete dialog.data();
    m_ConfigSpace.ClearBlocks();
    delete ui;
}

QString CSViewer::GetPCIClassName(unsigned baseClass)
{
    static const char* const names[] = {"Unknown",
                                        "Mass storage",
                                        "Network",
                                        "Display",
                                        "Multimedia",
                                        "Memory",
                                        "Bridge",
                                        "Simple communication",
                                        "Base system peripherals",
                                        "Input Devices",
                                        "Docking stations",
                                        "Processors",
                                        "Serial bus",
                                        "Wireless",
                                        "Intelligent I/O",
                                        "Satellite communication",
                                        "Encryption/Decryption",
                                        "Data acquisition and signal processing"};
    return QString::fromLatin1(baseClass < sizeof names / sizeof names[0] ? names[baseClass] : names[0]);
}

QString CSViewer::DeviceEntryText(vestrel::CPCIDevice* device)
{
    const unsigned type = device->GetHeaderType();
    return QStringLiteral("[Type %1] Device: ID:0x%2, Bn:0x%3, Dn:0x%4, Fn:0x%5. [%6]")
        .arg(type)
        .arg(device->GetDeviceID(), 4, 16, QLatin1Char('0'))
        .arg(static_cast<unsigned>(device->m_nBus), 2, 16, QLatin1Char('0'))
        .arg(static_cast<unsigned>(device->m_nDevice), 2, 16, QLatin1Char('0'))
        .arg(static_cast<unsigned>(device->m_nFunction), 1, 16, QLatin1Char('0'))
        .arg(GetPCIClassName(device->GetBaseClass()));
}

void CSViewer::InitializeGUI()
{
    BuildDeviceList();
}

void CSViewer::BuildDeviceList()
{
    // A second run starts over: the list, the box, the shown function and the definition.
    for (const QPointer<CRegfield>& dialog : m_Dialogs)
        if (dialog)
            dialog->close();
    m_Dialogs.clear();
    m_bDefinitionLoaded = false;
    m_Devices.clear();
    ui->comboBox->clear();
    if (m_pTable) {
        m_pTable->setAttribute(Qt::WA_DeleteOnClose);
        m_pTable->close();
        m_pTable = nullptr;
    }
    m_ConfigSpace.ClearBlocks();
    m_pChip = std::make_unique<cCHIP>();
    m_ConfigSpace.SetDefinition(nullptr);
    m_nShown = -1;
    m_nSelected = 0;

    int selected = 0;
    vestrel::CPCIDeviceManager& manager = vestrel::CPCIDeviceManager::Instance();
    for (vestrel::CPCIDevice* device = manager.GetFirstDevice(); device; device = manager.GetNextDevice()) {
        const std::uint8_t type = device->GetHeaderType();
        if (type != 0 && type != 1)
            continue;
        m_Devices.push_back(device);
        ui->comboBox->addItem(DeviceEntryText(device));
        if (type == 0 && device->GetBaseClass() == 3)
            selected = static_cast<int>(m_Devices.size()) - 1;
    }
    if (m_Devices.empty()) {
        ui->comboBox->addItem(QStringLiteral("No device detected."));
        return;
    }
    m_bDefinitionLoaded = true;
    QFile resource(QStringLiteral(":/Halvex/Resources/pcie_cs_definition.xml"));
    if (resource.open(QIODevice::ReadOnly)) {
        const QByteArray text = resource.readAll();
        resource.close();
        try {
            PCIE_CSDefinitionReader::Parse(m_pChip.get(), text.constData());
        } catch (const std::exception& error) {
            CToolLog::Instance().Error << "CSViewer: " << error.what() << std::endl;
        }
    }
    m_ConfigSpace.SetDefinition(m_pChip.get());
    m_nSelected = selected;
    ui->comboBox->setCurrentIndex(selected);
    // Entry 0 was current already, so the box did not signal: the view is built here.
    SelectDevice(selected);
}

void CSViewer::on_comboBox_currentIndexChanged(int index)
{
    SelectDevice(index);
}

void CSViewer::SelectDevice(int index)
{
    if (index < 0)
        return;
    m_nSelected = index;
    ShowSelectedDevice();
}

void CSViewer::ShowSelectedDevice()
{
    if (m_Devices.empty() || !m_bDefinitionLoaded || m_nSelected == m_nShown ||
        m_nSelected >= static_cast<int>(m_Devices.size()))
        return;
    // The open dialogs hold blocks of the function shown so far, which go away now.
    for (const QPointer<CRegfield>& dialog : m_Dialogs)
        if (dialog) {
            dialog->Detach();
            dialog->close();
        }
    m_Dialogs.clear();
    if (m_pTable) {
        m_pTable->setAttribute(Qt::WA_DeleteOnClose);
        m_pTable->close();
    }
    m_pTable = new QTableWidget(this);
    ui->verticalLayout->addWidget(m_pTable);
    m_pTable->horizontalHeader()->hide();
    m_pTable->verticalHeader()->hide();
    // Label and value rows are 18 px, below the style's default minimum row height.
    m_pTable->verticalHeader()->setMinimumSectionSize(1);
    m_pTable->setColumnCount(3);
    m_pTable->setColumnWidth(0, 40);
    m_pTable->setColumnWidth(1, 40);
    m_pTable->setColumnWidth(2, 640);
    m_pTable->setShowGrid(false);
    m_pTable->setSelectionMode(QAbstractItemView::NoSelection);

    m_ConfigSpace.SetDevice(m_Devices[static_cast<std::size_t>(m_nSelected)]);
    m_ConfigSpace.ClearBlocks();
    try {
        m_ConfigSpace.LoadBlocks();
    } catch (const std::exception&) {
        // The blocks found before the failure are shown (the header alone without a capability list).
    }
    m_ConfigSpace.LoadValues();
    BuildView();
    m_nShown = m_nSelected;
}

int CSViewer::AppendRow(int height)
{
    const int row = m_pTable->rowCount();
    m_pTable->insertRow(row);
    m_pTable->setRowHeight(row, height);
    return row;
}

QWidget* CSViewer::RowContainer(int row)
{
    auto* container = new QWidget;
    m_pTable->setCellWidget(row, 2, container);
    return container;
}

void CSViewer::BuildView()
{
    m_UnsupportedBlockRows.clear();
    m_FieldLabelRows.clear();
    m_FieldValueRows.clear();
    m_FieldValueButtons.clear();
    m_RegisterButtons.clear();
    m_pTable->setRowCount(0);
    for (PCIE_RegBlock* block : m_ConfigSpace.GetBlocks()) {
        AddBlockRows(block);
        AppendRow(20);
    }
}

void CSViewer::AddBlockRows(PCIE_RegBlock* block)
{
    const int blockRow = AppendRow(30);
    QWidget* container = RowContainer(blockRow);
    auto* button = new CRegBlockButton(container);
    button->setGeometry(0, 0, 640, 30);
    button->setStyleSheet(QLatin1String(kBlockStyle));
    button->setFont(monospace(10));

    cBLOCK* definition = block->m_pDefinition;
    if (definition == nullptr) {
        m_UnsupportedBlockRows.push_back(blockRow);
        QString text = QStringLiteral("UNKNOWN BLOCK");
        const std::vector<std::uint32_t> raw =
            block->m_RawRows.empty() ? std::vector<std::uint32_t>() : block->m_RawRows.back();
        if (block->m_nKind == 1 && raw.size() >= 2)
            text = QStringLiteral("UNKNOW CAP BLOCK - [CAP_ID: 0x %1, NEXT_PTR: 0x %2]").arg(hex(raw[0]), hex(raw[1]));
        else if (block->m_nKind == 2 && raw.size() >= 3)
            text = QStringLiteral("UNKNOW EXTENDED CAP BLOCK - [CAP_ID: 0x %1, VERSION: %2, NEXT_PTR: 0x %3]")
                       .arg(hex(raw[0]))
                       .arg(raw[1])
                       .arg(hex(raw[2]));
        button->setText(text);
        return;
    }

    button->setText(QString::fromLatin1(definition->getName() ? definition->getName() : ""));
    connect(button, &QPushButton::clicked, this, &CSViewer::ToggleRegBlock);
    button->m_nFirstRow = m_pTable->rowCount();
    const std::uint32_t base = block->GetBaseOffset();

    cREGISTER* reg = definition->getFirstRegister();
    while (reg != nullptr) {
        // One 32-bit group: a 32-bit register alone, else registers until their sizes make 32.
        std::vector<cREGISTER*> group{reg};
        std::uint32_t bits = reg->getSize();
        reg = reg->getNext();
        while (bits < 32 && reg != nullptr) {
            group.push_back(reg);
            bits += reg->getSize();
            reg = reg->getNext();
        }
        const int registerRow = AppendRow(25);
        const int labelRow = AppendRow(18);
        const int valueRow = AppendRow(18);
        RowContainer(registerRow);
        RowContainer(labelRow);
        RowContainer(valueRow);
        m_FieldLabelRows.push_back(labelRow);
        m_FieldValueRows.push_back(valueRow);
        int position = 0;
        for (cREGISTER* member : group) {
            AddRegisterButtons(block, member, position, registerRow);
            position += static_cast<int>(member->getSize());
        }
        const std::uint32_t lastOffset = registerOffset(group.back());
        auto* address = new QPushButton(QStringLiteral("0x%1").arg(hex(base + lastOffset)));
        address->setFont(monospace(8));
        address->setStyleSheet(QLatin1String(kAddressStyle));
        address->setToolTip(QStringLiteral("Address offset in PCIE Config Space"));
        m_pTable->setCellWidget(registerRow, 0, address);
        auto* offset = new QPushButton(QStringLiteral("0x%1").arg(hex(lastOffset)));
        offset->setFont(monospace(8));
        offset->setStyleSheet(QLatin1String(kOffsetStyle));
        offset->setToolTip(QStringLiteral("Address offset in capability/header block"));
        m_pTable->setCellWidget(registerRow, 1, offset);
    }
    button->m_nLastRow = m_pTable->rowCount() - 1;
}

void CSViewer::AddRegisterButtons(PCIE_RegBlock* block, cREGISTER* reg, int bitPosition, int row)
{
    const std::uint32_t offset = registerOffset(reg);
    const std::uint32_t size = reg->getSize();
    auto* button = new CRegisterButton(reg, block, m_pTable->cellWidget(row, 2));
    button->setGeometry(kBitWidth * bitPosition, 0, kBitWidth * static_cast<int>(size), 25);
    button->setStyleSheet(QLatin1String(kRegisterStyle));
    button->setFont(monospace(9));
    button->setText(QStringLiteral("%1 (%2)").arg(QString::fromLatin1(reg->getName() ? reg->getName() : ""),
                                                  hex(block->ReadBits(offset, 0, size - 1))));
    button->setToolTip(QStringLiteral("offset=0x%1").arg(hex(block->GetBaseOffset() + offset)));
    connect(button, &QPushButton::clicked, this, &CSViewer::OpenRegFieldDlg);
    m_RegisterButtons.push_back(button);

    int x = kBitWidth * bitPosition;
    for (cFIELD* field = reg->getFirstField(); field; field = field->getNext()) {
        const int width = static_cast<int>(field->getWidth());
        const QString tip = fieldToolTip(field);
        const char* style = fieldStyle(field->getAttributes());
        auto* name = new CFieldValButton(reg, field, block, m_pTable->cellWidget(row + 1, 2));
        auto* value = new CFieldValButton(reg, field, block, m_pTable->cellWidget(row + 2, 2));
        name->setText(QString::fromLatin1(field->getName() ? field->getName() : "").left(2 * width));
        value->setText(hex(field->getValue()));
        for (CFieldValButton* one : {name, value}) {
            one->setGeometry(x, 0, kBitWidth * width, 18);
            one->setFont(monospace(8));
            one->setStyleSheet(QLatin1String(style));
            one->setToolTip(tip);
            connect(one, &QPushButton::clicked, this, &CSViewer::OpenRegFieldDlg);
        }
        if (field->getAttributes() == CS_ACCESS_RSVD)
            value->setText(QString());
        else
            m_FieldValueButtons.push_back(value);
        x += kBitWidth * width;
    }
}

void CSViewer::ToggleRegBlock()
{
    auto* button = dynamic_cast<CRegBlockButton*>(sender());
    if (button == nullptr || button->m_nFirstRow == 0 || button->m_nLastRow == 0 || m_pTable == nullptr)
        return;
    const bool show = m_pTable->isRowHidden(button->m_nFirstRow);
    for (int row = button->m_nFirstRow; row <= button->m_nLastRow; ++row)
        m_pTable->setRowHidden(row, !show);
}

namespace {
void hideRows(QTableWidget* table, const std::vector<int>& rows, int state)
{
    if (table == nullptr)
        return;
    for (int row : rows)
        table->setRowHidden(row, state != 0);
}
} // namespace

void CSViewer::on_btn_hideUnsupportedBlock_stateChanged(int state)
{
    hideRows(m_pTable, m_UnsupportedBlockRows, state);
}

void CSViewer::on_btn_hideFieldValue_stateChanged(int state)
{
    hideRows(m_pTable, m_FieldValueRows, state);
}

void CSViewer::on_btn_hideFieldLabel_stateChanged(int state)
{
    hideRows(m_pTable, m_FieldLabelRows, state);
}

void CSViewer::OpenRegFieldDlg()
{
    auto* button = dynamic_cast<CRegisterButton*>(sender());
    if (button == nullptr)
        return;
    auto* dialog = new CRegfield(QString::fromLatin1(button->m_pRegister->getName() ? button->m_pRegister->getName() : ""),
                                 this, button->m_pRegister, button->m_pBlock);
    m_Dialogs.emplace_back(dialog);
    dialog->show();
}

void CSViewer::UpdateValues()
{
    m_ConfigSpace.RefreshValues();
    for (CFieldValButton* button : m_FieldValueButtons)
        button->setText(hex(button->m_pField->getValue()));
    for (CRegisterButton* button : m_RegisterButtons) {
        const std::uint32_t offset = registerOffset(button->m_pRegister);
        const char* name = button->m_pRegister->getName();
        button->setText(QStringLiteral("%1 (%2)").arg(
            QString::fromLatin1(name ? name : ""),
            hex(button->m_pBlock->ReadBits(offset, 0, button->m_pRegister->getSize() - 1))));
    }
}

void CSViewer::on_btn_quickHelp_clicked()
{
    hvx::app::ShowInformation(
        this, tr("Quick Help"),
        tr("Select Device from the drop down box to show different devices.\nClick on Block rows (beige rows) to "
           "show/hide its registers.\nClick on Register rows (gray rows) to display fields.\nGreen field boxes are "
           "non-writable fields.\nOrange field boxes are writable.\nAll values are displayed in hexadecimal."));
}
