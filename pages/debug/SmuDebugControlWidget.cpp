// The SMU message sender page: device discovery, the device tree, the message list, send and refresh.
#include "SmuDebugControlWidget.h"

#include "Dialogs.h"
#include "api/MQ2.h"
#include "ui_SmuDebugControlWidget.h"

#include <QPalette>
#include <QTimer>

#include <cstring>

namespace {

constexpr std::uint32_t kTextSize = 1024;
constexpr int kRefreshMs = 1000;
const QString kNotAvailable = QStringLiteral("N\\A");

QString prefixOf(std::int32_t kind)
{
    switch (kind) {
    case 1: return QStringLiteral("KYV_GFX_DEVICE ");
    case 64: return QStringLiteral("KYV_CPU_PLATFORM ");
    case 128: return QStringLiteral("KYV_CPU_SOCKET ");
    case 256: return QStringLiteral("KYV_CPU_DIE ");
    case 512: return QStringLiteral("KYV_CPU_CCD ");
    case 1024: return QStringLiteral("KYV_CPU_CCX ");
    case 2048: return QStringLiteral("KYV_CPU_CORE ");
    case 4096: return QStringLiteral("KYV_CPU_THREAD ");
    default: return QStringLiteral("UNKNOWN ");
    }
}

int itemTypeOf(std::int32_t kind)
{
    switch (kind) {
    case 64: return 1000;
    case 128: return 1001;
    case 256: return 1002;
    case 1024: return 1003;
    case 2048: return 1004;
    default: return 0;
    }
}

bool messageCount(std::uint32_t handle, std::uint32_t& count)
{
    count = 0;
    return MQ2_SMUDEBUG_GetMessageCount(handle, &count) == 0 && count > 0;
}

QString graphicsText(std::uint32_t handle)
{
    char text[256];
    std::memset(text, 0, sizeof text);
    MQ2_GetDeviceIDString(handle, text, 255);
    return QString::fromLatin1(text);
}

QString responseText(std::uint32_t handle, std::uint32_t id)
{
    char text[kTextSize];
    std::memset(text, 0, sizeof text);
    if (MQ2_SMUDEBUG_GetMessageResponseText(handle, id, text, kTextSize) != 0)
        return QStringLiteral("Unknown");
    text[kTextSize - 1] = '\0';
    return QString::fromLatin1(text);
}

} // namespace

SmuDeviceNode::SmuDeviceNode(std::uint32_t h, std::int32_t k, std::int32_t i)
    : kind(k), name(prefixOf(k) + QString::number(i)), index(i), handle(h)
{
}

bool SmuDeviceNode::BuildChildren()
{
    MQJ_DEVICE_TYPE childKind = 0;
    std::uint32_t count = 0;
    if (MQ2_DEVICE_GetChildInfo(handle, &childKind, &count) != 0)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t child = 0;
        if (MQ2_DEVICE_GetChildHandle(handle, i, &child) != 0)
            return false;
        SmuDeviceNode node(child, childKind, static_cast<std::int32_t>(i));
        node.BuildChildren();
        children.push_back(std::move(node));
    }
    return true;
}

CDeviceTreeWidgetItem::CDeviceTreeWidgetItem(const QString& text, int type, const SmuDeviceNode& node)
    : QTreeWidgetItem(QStringList{text}, type), m_Node(node)
{
}

CSmuMessageListWidgetItem::CSmuMessageListWidgetItem(std::uint32_t i, const QString& n, const QString& d, bool o)
    : QListWidgetItem(n, nullptr, 2000), id(i), name(n), description(d), hasOutput(o)
{
}

CSmuDebugControlWidget::CSmuDebugControlWidget(QWidget* parent)
    : HVXWidget(QStringLiteral("SMU Debug Control"), parent), ui(new Ui::CSmuDebugControlWidgetClass)
{
    ui->setupUi(this);
    QPalette palette = ui->textEdit_HelpDescription->palette();
    palette.setColor(QPalette::Active, QPalette::Base, QColor(255, 255, 220));
    palette.setColor(QPalette::Inactive, QPalette::Base, QColor(255, 255, 220));
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(240, 240, 240));
    ui->textEdit_HelpDescription->setPalette(palette);
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CSmuDebugControlWidget::AutoRefresh);
}

CSmuDebugControlWidget::~CSmuDebugControlWidget()
{
    if (m_pTimer->isActive())
        m_pTimer->stop();
    // The message items own argument objects whose widgets live in the form: delete them first.
    ui->listWidget_SmuMessage->clear();
    delete ui;
}

bool CSmuDebugControlWidget::IsSupported()
{
    return CollectSmuDevices();
}

bool CSmuDebugControlWidget::CollectSmuDevices()
{
    if (m_bSupported)
        return true;
    std::uint32_t platform = 0;
    if (MQ2_DEVICE_GetHandle(64, 0, &platform) == 0) {
        auto root = std::make_unique<SmuDeviceNode>(platform, 64, 0);
        if (root->BuildChildren()) {
            m_pRoot = std::move(root);
            m_bSupported = true;
        }
    }
    std::uint32_t count = 0;
    if (MQ2_DEVICE_GetCount(1, &count) != 0)
        return m_bSupported;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t handle = 0;
        if (MQ2_DEVICE_GetHandle(1, i, &handle) != 0)
            continue;
        std::uint32_t messages = 0;
        if (messageCount(handle, messages)) {
            m_GraphicsHandles.push_back(handle);
            m_GraphicsNodes.emplace_back(handle, 1, static_cast<std::int32_t>(i));
            m_bSupported = true;
        }
    }
    return m_bSupported;
}

void CSmuDebugControlWidget::AddDeviceItems(const SmuDeviceNode& node, QTreeWidgetItem* parent)
{
    const int type = itemTypeOf(node.kind);
    if (type == 0)
        return;
    auto* item = new CDeviceTreeWidgetItem(node.name, type, node);
    item->setChildIndicatorPolicy(node.children.empty() ? QTreeWidgetItem::DontShowIndicator
                                                        : QTreeWidgetItem::ShowIndicator);
    if (parent)
        parent->addChild(item);
    else
        ui->treeWidget_Devices->addTopLevelItem(item);
    for (const SmuDeviceNode& child : node.children)
        AddDeviceItems(child, item);
}

QHBoxLayout* CSmuDebugControlWidget::GetArgumentLayout(int index) const
{
    QHBoxLayout* layouts[] = {ui->horizontalLayout1, ui->horizontalLayout2, ui->horizontalLayout3,
                              ui->horizontalLayout4, ui->horizontalLayout5};
    return index >= 0 && index < 5 ? layouts[index] : nullptr;
}

void CSmuDebugControlWidget::InitializeGUI()
{
    ui->textEdit_HelpDescription->setText(QString());
    ui->lineEdit_CurrentStatus->setText(kNotAvailable);
    ui->checkBox_AutoRefresh->setEnabled(false);
    ui->pushButton_Refresh->setEnabled(false);
    ui->groupBox_InputArguments->hide();
    ui->pushButton_Apply->setEnabled(false);
    if (!m_bSupported) {
        hvx::app::ShowWarning(this, QStringLiteral("SMU Debug Control"), QStringLiteral("Cannot find supported device"));
        return;
    }
    ui->treeWidget_Devices->setColumnCount(1);
    if (m_pRoot)
        AddDeviceItems(*m_pRoot, nullptr);
    for (const SmuDeviceNode& node : m_GraphicsNodes) {
        auto* item = new CDeviceTreeWidgetItem(graphicsText(node.handle), 2000, node);
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        ui->treeWidget_Devices->addTopLevelItem(item);
    }
    ui->textEdit_HelpDescription->setText(QStringLiteral("Please select device from the tree."));
}

void CSmuDebugControlWidget::DeinitializeGUI()
{
    ui->treeWidget_Devices->clear();
    ui->listWidget_SmuMessage->clear();
}

const SmuDeviceNode* CSmuDebugControlWidget::SelectedDevice() const
{
    const QList<QTreeWidgetItem*> items = ui->treeWidget_Devices->selectedItems();
    if (items.isEmpty())
        return nullptr;
    auto* item = dynamic_cast<CDeviceTreeWidgetItem*>(items.first());
    return item ? &item->Node() : nullptr;
}

CSmuMessageListWidgetItem* CSmuDebugControlWidget::SelectedMessage() const
{
    const QList<QListWidgetItem*> items = ui->listWidget_SmuMessage->selectedItems();
    return items.isEmpty() ? nullptr : dynamic_cast<CSmuMessageListWidgetItem*>(items.first());
}

void CSmuDebugControlWidget::on_treeWidget_Devices_itemSelectionChanged()
{
    ui->listWidget_SmuMessage->clear();
    ui->textEdit_HelpDescription->setText(QStringLiteral("Please select device from the tree."));
    ui->lineEdit_CurrentStatus->setText(kNotAvailable);
    ui->checkBox_AutoRefresh->setChecked(false);
    m_pTimer->stop();
    const SmuDeviceNode* device = SelectedDevice();
    std::uint32_t count = 0;
    if (!device || !messageCount(device->handle, count))
        return;
    const std::uint32_t h = device->handle;
    for (std::uint32_t m = 0; m < count; ++m) {
        std::uint32_t id = 0, hasOutput = 0, arguments = 0;
        char name[kTextSize], description[kTextSize];
        std::memset(name, 0, sizeof name);
        std::memset(description, 0, sizeof description);
        if (MQ2_SMUDEBUG_GetMessageId(h, m, &id) != 0 || MQ2_SMUDEBUG_GetMessageName(h, m, name, kTextSize) != 0 ||
            MQ2_SMUDEBUG_GetMessageDescription(h, m, description, kTextSize) != 0 ||
            MQ2_SMUDEBUG_HasOutput(h, m, &hasOutput) != 0 || MQ2_SMUDEBUG_GetArgumentCount(h, m, &arguments) != 0)
            return;
        name[kTextSize - 1] = description[kTextSize - 1] = '\0';
        auto item = std::make_unique<CSmuMessageListWidgetItem>(id, QString::fromLatin1(name),
                                                                QString::fromLatin1(description), hasOutput != 0);
        for (std::uint32_t a = 0; a < arguments; ++a) {
            std::uint32_t kind = 0, type = 0, minimum = 0, maximum = 0, hex = 0, shift = 0;
            if (MQ2_SMUDEBUG_GetArgumentInfo(h, m, a, &kind, &type, &minimum, &maximum, &hex, &shift) != 0)
                return;
            item->arguments.push_back(std::make_unique<CInputParameterUI>(
                GetArgumentLayout(static_cast<int>(a)), static_cast<int>(a), kind, type, minimum, maximum, hex, shift));
        }
        ui->listWidget_SmuMessage->addItem(item.release());
    }
    ui->textEdit_HelpDescription->setText(QStringLiteral("Please select message from the list."));
}

void CSmuDebugControlWidget::on_listWidget_SmuMessage_currentItemChanged(QListWidgetItem* current,
                                                                          QListWidgetItem* previous)
{
    if (auto* old = dynamic_cast<CSmuMessageListWidgetItem*>(previous))
        for (auto& argument : old->arguments)
            argument->ClearInputWidgets();
    ui->groupBox_InputArguments->hide();
    auto* message = dynamic_cast<CSmuMessageListWidgetItem*>(current);
    if (!message) {
        ui->textEdit_HelpDescription->setText(QStringLiteral("Please select message from the list."));
        ui->checkBox_AutoRefresh->setEnabled(false);
        ui->checkBox_AutoRefresh->setChecked(false);
        m_pTimer->stop();
        ui->pushButton_Refresh->setEnabled(false);
        ui->pushButton_Apply->setEnabled(false);
        ui->lineEdit_CurrentStatus->setText(kNotAvailable);
        return;
    }
    ui->textEdit_HelpDescription->setText(message->description);
    ui->checkBox_AutoRefresh->setEnabled(message->hasOutput);
    ui->checkBox_AutoRefresh->setChecked(false);
    m_pTimer->stop();
    ui->pushButton_Refresh->setEnabled(message->hasOutput);
    for (auto& argument : message->arguments)
        argument->BuildInputWidgets();
    if (!message->arguments.empty())
        ui->groupBox_InputArguments->show();
    ui->pushButton_Apply->setEnabled(true);
    const SmuDeviceNode* device = SelectedDevice();
    if (!message->hasOutput || !device)
        ui->lineEdit_CurrentStatus->setText(kNotAvailable);
    else
        ui->lineEdit_CurrentStatus->setText(responseText(device->handle, message->id));
}

void CSmuDebugControlWidget::on_pushButton_Apply_released()
{
    CSmuMessageListWidgetItem* message = SelectedMessage();
    const SmuDeviceNode* device = SelectedDevice();
    if (!message || !device)
        return;
    std::uint32_t word = 0;
    for (const auto& argument : message->arguments) {
        if (!argument->IsInputValid()) {
            hvx::app::ShowCritical(nullptr, QStringLiteral("Halvex"),
                                   QStringLiteral("Selection is not valid. Please verify input parameters"));
            return;
        }
        word |= argument->GetArgumentBits();
    }
    std::uint32_t response = 0;
    if (MQ2_SMUDEBUG_SendMessage(device->handle, message->id, 1, &word, 1, &response) != 0) {
        hvx::app::ShowCritical(nullptr, QStringLiteral("Halvex"), QStringLiteral("Failed to sent message to SMU."));
        return;
    }
    hvx::app::ShowInformation(nullptr, QStringLiteral("Halvex"),
                              QStringLiteral("Message was sent to SMU successfully. "));
    on_pushButton_Refresh_released();
}

void CSmuDebugControlWidget::on_pushButton_Refresh_released()
{
    CSmuMessageListWidgetItem* message = SelectedMessage();
    const SmuDeviceNode* device = SelectedDevice();
    if (!message || !device || !message->hasOutput)
        return;
    ui->lineEdit_CurrentStatus->setText(responseText(device->handle, message->id));
}

void CSmuDebugControlWidget::on_checkBox_AutoRefresh_clicked(bool checked)
{
    if (checked) {
        m_pTimer->setInterval(kRefreshMs);
        m_pTimer->start();
    } else {
        m_pTimer->stop();
    }
}

void CSmuDebugControlWidget::AutoRefresh()
{
    m_pTimer->stop();
    on_pushButton_Refresh_released();
    m_pTimer->setInterval(kRefreshMs);
    m_pTimer->start();
}
