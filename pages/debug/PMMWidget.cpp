// The SMU status page and its firmware upgrade.
#include "PMMWidget.h"

#include "Dialogs.h"
#include "SRecordImage.h"
#include "access/ASICDetect.h"
#include "access/RegFunctions.h"
#include "access/ToolLog.h"
#include "api/ELNDG_DeviceList.h"
#include "platform/Platform.h"
#include "ui_PMMWidget.h"

#include <QHeaderView>
#include <QStandardItemModel>

#include <cctype>
#include <iterator>

namespace {

const StateName kRequestStates[] = {{0, "Request Pending"}, {1, "Request Done"}};
const StateName kEnable[] = {{0, "Disable"}, {1, "Enable"}};
const StateName kInvertedEnable[] = {{0, "Enable"}, {1, "Disable"}};
const StateName kThrottling[] = {{0, "Enable"}, {1, "Disable"}, {2, "Disable"}, {3, "Disable"}};
const StateName kStutter[] = {{0, "Disable"}, {1, "Disable"}, {2, "Disable"}, {3, "Enable"}};

const char* const kItemNames[16] = {"Clock Status",         "Clock Scaling",     "Clock Gating",
                                    "Clock Gating Ramping", "GNB Core Voltage",  "GNB Power Gating",
                                    "DPM",                  "Thermal Throttling", "Legacy Stutter Mode",
                                    "Enhanced Stutter Mode", "ACPI",              "Delay Timeout",
                                    "Overclock Detection",  "MBUS/MAPBUS",       "MEMBUS",
                                    "SMU Firmware"};

// Registers of the SMC index/data pair and the SMU message pair in the aperture.
constexpr std::uint32_t kSmcIndex = 0x100, kSmcData = 0x104;
constexpr std::uint32_t kMessage = 0x120, kMessageStatus = 0x124;
// North-bridge misc registers of the SMU protocol.
constexpr std::uint32_t kNbSmuControl = 0x4D, kNbSmuData = 0x4E;
// The handshake's polls and the upgrade's waits.
constexpr unsigned kPolls = 1000, kPollMs = 1;
constexpr unsigned kUpgradePolls = 30000;

template <std::size_t N> int countOf(const StateName (&)[N])
{
    return static_cast<int>(N);
}

QString hexField(std::uint32_t value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0'));
}

std::uint32_t bit(std::uint32_t value, unsigned n)
{
    return (value >> n) & 1u;
}

} // namespace

CPMMWidget::CPMMWidget(QWidget* parent) : HVXWidget(QStringLiteral("PMM"), parent), ui(new Ui::CPMMWidgetClass)
{
    ui->setupUi(this);
    m_pModel = new QStandardItemModel(0, 1, this);
    ui->treeView_PMM->header()->hide();
    ui->treeView_PMM->setModel(m_pModel);
    ui->treeView_PMM->header()->setDefaultAlignment(Qt::AlignHCenter);
}

CPMMWidget::~CPMMWidget()
{
    delete ui;
}

QString CPMMWidget::LookupStateName(std::uint32_t value, const StateName* table, int count)
{
    for (int i = 0; i < count; ++i)
        if (table[i].value == value)
            return QString::fromLatin1(table[i].text);
    return QString();
}

std::uint32_t CPMMWidget::ReadMmio(std::uint32_t address)
{
    return m_pAccess ? m_pAccess->MMRegRead32(address) : 0;
}

void CPMMWidget::WriteMmio(std::uint32_t address, std::uint32_t value)
{
    if (m_pAccess)
        m_pAccess->MMRegWrite32(address, value);
}

std::uint32_t CPMMWidget::ReadSmcRegister(std::uint32_t address)
{
    WriteMmio(kSmcIndex, address & 0x1FFF);
    return ReadMmio(kSmcData);
}

void CPMMWidget::WriteSmcRegister(std::uint32_t address, std::uint32_t value)
{
    WriteMmio(kSmcIndex, address & 0x1FFF);
    WriteMmio(kSmcData, value);
}

bool CPMMWidget::WaitForBit(const char* item, bool smc, std::uint32_t address, unsigned bitNumber, unsigned polls,
                            unsigned intervalMs, std::uint32_t mask)
{
    const std::uint32_t wanted = mask != 0 ? mask : 1u << bitNumber;
    hvx::platform::Clock& clock = hvx::platform::Platform::current().clock();
    for (unsigned i = 0; i < polls; ++i) {
        const std::uint32_t value = smc ? ReadSmcRegister(address) : ReadMmio(address);
        if (value & wanted)
            return true;
        clock.sleepMilliseconds(intervalMs);
    }
    const QString where = QStringLiteral("%1 0x%2").arg(QLatin1String(smc ? "SMC" : "MMIO")).arg(address, 0, 16).toUpper()
                              .replace(QLatin1String("0X"), QLatin1String("0x"));
    const QString text =
        QStringLiteral("%1 timed out waiting for %2 bit %3.").arg(QLatin1String(item), where).arg(bitNumber);
    CToolLog::Instance().Error << "CPMMWidget: " << text.toStdString() << std::endl;
    hvx::app::ShowCritical(this, QStringLiteral("Halvex"), text);
    return false;
}

bool CPMMWidget::SendSmuMessage(std::uint32_t id)
{
    if (!WaitForBit(m_pActionItem, false, kMessageStatus, 1, kPolls, kPollMs))
        return false;
    WriteMmio(kMessage, (id & 0xFF) * 2 + 1);
    if (!WaitForBit(m_pActionItem, false, kMessage, 0, kPolls, kPollMs))
        return false;
    if (!WaitForBit(m_pActionItem, false, kMessageStatus, 0, kPolls, kPollMs))
        return false;
    if (id != 16 && !WaitForBit(m_pActionItem, false, kMessageStatus, 1, kPolls, kPollMs))
        return false;
    WriteMmio(kMessage, ReadMmio(kMessage) & ~1u);
    return true;
}

void CPMMWidget::WriteNbSmuRegister(std::uint32_t reg, std::uint16_t data)
{
    const std::uint32_t v = NB_ReadMiscReg(0, 0, 0, kNbSmuControl);
    const std::uint32_t w = (v & 0xFC000000u) | (1u << 25) | ((~v) & (1u << 24)) | ((reg & 0xFF) << 16) | data;
    NB_WriteMiscReg(0, 0, 0, kNbSmuControl, w);
}

std::uint32_t CPMMWidget::ReadNbSmuRegister(std::uint32_t reg)
{
    const std::uint32_t v = NB_ReadMiscReg(0, 0, 0, kNbSmuControl);
    const std::uint32_t w = (v & 0xFC00FFFFu) | ((~v) & (1u << 24)) | ((reg & 0xFF) << 16);
    NB_WriteMiscReg(0, 0, 0, kNbSmuControl, w);
    return NB_ReadMiscReg(0, 0, 0, kNbSmuData);
}

void CPMMWidget::WriteNbSmuRegister32(std::uint32_t reg, std::uint32_t value)
{
    WriteNbSmuRegister(reg, static_cast<std::uint16_t>(value & 0xFFFF));
    WriteNbSmuRegister(reg + 1, static_cast<std::uint16_t>(value >> 16));
}

void CPMMWidget::FindSmuDevice()
{
    CELNDG_DeviceList list;
    m_bType50 = m_bType53 = false;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        m_pAccess.reset();
        DeviceRecord* record = nullptr;
        if (!list.GetDevice(i, &record) || record == nullptr)
            continue;
        CDVASICDetectRecord detect;
        detect.vendorId = record->vendorId;
        detect.deviceId = record->deviceId;
        CDVASICDetect_DetectType(&detect);
        m_pAccess = std::make_unique<CELNDG_ResourceAccess>(*record);
        if (detect.asicType == 50) {
            m_bType50 = true;
            m_bType53 = false;
            break;
        }
        m_bType50 = false;
        if (detect.asicType == 53) {
            m_bType53 = true;
            break;
        }
        m_bType53 = false;
        if (detect.asicType == 70)
            break;
    }
}

bool CPMMWidget::IsSupported()
{
    FindSmuDevice();
    // Without a graphics device there is nothing to reach the SMU through.
    if (!m_pAccess)
        return false;
    if ((IsFerrithHost() && m_bType50) || (IsYorvaneHost() && m_bType53))
        return true;
    return IsHostBridge1520();
}

void CPMMWidget::InitializeGUI()
{
    m_nSelectedRow = m_nSelectedChild = 0;
    m_nImageVersion = 0;
    FindSmuDevice();
    RebuildStatusTree();
}

QStandardItem* CPMMWidget::BuildItem(int row)
{
    auto* item = new QStandardItem(QString::fromLatin1(kItemNames[row]));
    auto child = [item](const QString& text) { item->appendRow(new QStandardItem(text)); };
    auto state = [](std::uint32_t value, const StateName* table, int count) {
        return LookupStateName(value, table, count);
    };
    switch (row) {
    case 0:
        child(QStringLiteral("LCLK: ") + state(bit(ReadMmio(0x60C), 0), kRequestStates, countOf(kRequestStates)));
        child(QStringLiteral("SCLK: ") + state(bit(ReadMmio(0x604), 0), kRequestStates, countOf(kRequestStates)));
        child(QStringLiteral("DCLK: ") + state(bit(ReadMmio(0x614), 0), kRequestStates, countOf(kRequestStates)));
        child(QStringLiteral("VCLK: ") + state(bit(ReadMmio(0x61C), 0), kRequestStates, countOf(kRequestStates)));
        break;
    case 1:
    case 6:
        child(QStringLiteral("LCLK: ") + state(bit(ReadSmcRegister(0x434), 0), kEnable, countOf(kEnable)));
        child(QStringLiteral("SCLK: ") + state(bit(ReadMmio(0x6E0), 18), kEnable, countOf(kEnable)));
        break;
    case 3:
        child(QStringLiteral("LCLK: ") + state(bit(ReadNbSmuRegister(0x1B), 3), kEnable, countOf(kEnable)));
        child(QStringLiteral("SCLK: ") +
              state(bit(ReadMmio(0x818), 3), kInvertedEnable, countOf(kInvertedEnable)));
        child(QStringLiteral("Coarse Grain: ") + state(bit(ReadMmio(0x68C), 27), kEnable, countOf(kEnable)));
        break;
    case 4:
        child(QStringLiteral("%1V").arg((NB_ReadMiscReg(0, 0, 0, 0x6B) >> 1) & 3));
        break;
    case 7:
        child(state((ReadMmio(0x6E0) >> 16) & 3, kThrottling, countOf(kThrottling)));
        break;
    case 8:
        child(state(ReadMmio(0x6B30) & 3, kStutter, countOf(kStutter)));
        break;
    case 9:
        child(QStringLiteral("Pipe0: ") +
              state(bit(ReadMmio(0x6BD8), 0) * 2 + bit(ReadMmio(0xCA8), 0), kStutter, countOf(kStutter)));
        child(QStringLiteral("Pipe1: ") +
              state(bit(ReadMmio(0x77D8), 0) * 2 + bit(ReadMmio(0xCC8), 0), kStutter, countOf(kStutter)));
        break;
    case 10:
        child(state(bit(ReadMmio(0x63C), 1), kEnable, countOf(kEnable)));
        break;
    case 11: {
        const std::uint32_t value = ReadMmio(0x6D8);
        child(QStringLiteral("CG_GFX_IDLE_CLK_STOP_THRESHOLD: ") + hexField(value & 0xFFFF, 4));
        child(QStringLiteral("CG_GFX_IDLE_PWR_OFF_THRESHOLD: ") + hexField(value >> 16, 4));
        break;
    }
    case 12:
        child(QStringLiteral("SCLK: ") + state(bit(ReadMmio(0x604), 2), kEnable, countOf(kEnable)));
        break;
    case 13: {
        child(QStringLiteral("ADDR: ") + hexField(ReadSmcRegister(0x4FC), 8));
        const std::uint32_t control = ReadSmcRegister(0x4F8);
        child(QStringLiteral("TSIZE: ") + hexField(control & 0xFF, 2));
        child(QStringLiteral("W_R: ") + hexField((control >> 8) & 0xFF, 2));
        child(QStringLiteral("DATA: ") + hexField(ReadSmcRegister(0x500), 8));
        break;
    }
    case 14: {
        const std::uint32_t control = ReadSmcRegister(0x4F0);
        child(QStringLiteral("MEM_ADDR: ") + hexField(control & 0xFFFF, 4));
        child(QStringLiteral("TSIZE: ") + hexField((control >> 16) & 0xFF, 2));
        child(QStringLiteral("W_R: ") + hexField(control >> 24, 2));
        child(QStringLiteral("DATA: ") + hexField(ReadSmcRegister(0x4F4), 8));
        break;
    }
    case 15: {
        const std::uint32_t version = ReadSmcRegister(0x30C);
        child(hexField(version >> 16, 4) + QLatin1Char('.') + hexField(version & 0xFFFF, 4));
        break;
    }
    default:
        break;
    }
    return item;
}

void CPMMWidget::RebuildStatusTree()
{
    m_pModel->removeRows(0, m_pModel->rowCount());
    m_Items.clear();
    for (int row = 0; row < 16; ++row)
        m_Items.push_back(BuildItem(row));
    for (QStandardItem* item : m_Items)
        m_pModel->appendRow(item);
    ui->comboBox_FIELD_SEL->hide();
    ui->lineEdit_FIELD_TEXT->hide();
    ui->lineEdit_FIELD_TEXT1->hide();
    ui->lineEdit_FIELD_TEXT2->hide();
    ui->lineEdit_FIELD_TEXT3->hide();
    ui->pushButton_APPLY->setEnabled(false);
}

const StateName* CPMMWidget::ChoicesOf(int row, int child, int& count)
{
    switch (row) {
    case 1:
    case 6:
    case 10:
        count = countOf(kEnable);
        return kEnable;
    case 3:
        if (child == 1) {
            count = countOf(kInvertedEnable);
            return kInvertedEnable;
        }
        count = countOf(kEnable);
        return kEnable;
    case 7:
        count = countOf(kThrottling);
        return kThrottling;
    case 8:
    case 9:
        count = countOf(kStutter);
        return kStutter;
    default:
        count = 0;
        return nullptr;
    }
}

void CPMMWidget::FillFieldChoices(const StateName* table, int count)
{
    for (int i = 0; i < count; ++i) {
        ui->comboBox_FIELD_SEL->addItem(QString::fromLatin1(table[i].text));
        if (m_sClickedText.contains(QString::fromLatin1(table[i].text), Qt::CaseInsensitive))
            ui->comboBox_FIELD_SEL->setCurrentIndex(i);
    }
}

void CPMMWidget::ShowFieldValue()
{
    ui->lineEdit_FIELD_TEXT->setText(m_sClickedText.mid(m_sClickedText.lastIndexOf(QLatin1Char(':')) + 1));
}

void CPMMWidget::ShowFieldValues()
{
    QLineEdit* edits[] = {ui->lineEdit_FIELD_TEXT, ui->lineEdit_FIELD_TEXT1, ui->lineEdit_FIELD_TEXT2,
                          ui->lineEdit_FIELD_TEXT3};
    QStandardItem* parent = m_pModel->item(m_nSelectedRow);
    for (int i = 0; i < 4; ++i) {
        QStandardItem* child = parent ? parent->child(i) : nullptr;
        const QString text = child ? child->text() : QString();
        edits[i]->setText(text.mid(text.lastIndexOf(QLatin1Char(':')) + 1));
    }
}

void CPMMWidget::on_treeView_PMM_clicked(const QModelIndex& index)
{
    ui->pushButton_APPLY->setText(QStringLiteral("Apply"));
    QLineEdit* edits[] = {ui->lineEdit_FIELD_TEXT, ui->lineEdit_FIELD_TEXT1, ui->lineEdit_FIELD_TEXT2,
                          ui->lineEdit_FIELD_TEXT3};
    auto hideAll = [&] {
        ui->comboBox_FIELD_SEL->hide();
        for (QLineEdit* edit : edits)
            edit->hide();
    };
    if (!index.parent().isValid()) {
        hideAll();
        ui->pushButton_APPLY->setEnabled(false);
        return;
    }
    m_nSelectedRow = index.parent().row();
    m_nSelectedChild = index.row();
    m_sClickedText = index.data().toString();
    switch (m_nSelectedRow) {
    case 1:
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: {
        ui->comboBox_FIELD_SEL->clear();
        int count = 0;
        const StateName* table = ChoicesOf(m_nSelectedRow, m_nSelectedChild, count);
        FillFieldChoices(table, count);
        hideAll();
        ui->comboBox_FIELD_SEL->show();
        ui->pushButton_APPLY->setEnabled(true);
        break;
    }
    case 11:
        ShowFieldValue();
        hideAll();
        ui->lineEdit_FIELD_TEXT->show();
        ui->pushButton_APPLY->setEnabled(true);
        break;
    case 13:
    case 14:
        ShowFieldValues();
        hideAll();
        for (QLineEdit* edit : edits)
            edit->show();
        ui->pushButton_APPLY->setEnabled(true);
        break;
    case 15:
        hideAll();
        ui->pushButton_APPLY->setText(QStringLiteral("Initiate SMU Firmware Upgrade"));
        ui->pushButton_APPLY->setEnabled(true);
        break;
    default:
        hideAll();
        ui->pushButton_APPLY->setEnabled(false);
        break;
    }
}

void CPMMWidget::SetMmioBits(std::uint32_t address, unsigned shift, unsigned width, std::uint32_t value)
{
    const std::uint32_t mask = ((width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1)) << shift;
    WriteMmio(address, (ReadMmio(address) & ~mask) | ((value << shift) & mask));
}

bool CPMMWidget::FieldEntry(int editor, const char* field, unsigned bits, std::uint32_t& value)
{
    QLineEdit* edits[] = {ui->lineEdit_FIELD_TEXT, ui->lineEdit_FIELD_TEXT1, ui->lineEdit_FIELD_TEXT2,
                          ui->lineEdit_FIELD_TEXT3};
    const QString text = edits[editor]->text().trimmed();
    bool ok = !text.isEmpty();
    for (QChar c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7F)
            ok = false;
    const qulonglong number = ok ? text.toULongLong(&ok, 16) : 0;
    const qulonglong limit = bits >= 32 ? 0xFFFFFFFFull : (1ull << bits) - 1;
    if (!ok || number > limit) {
        hvx::app::ShowCritical(this, QStringLiteral("Halvex"),
                               QStringLiteral("%1: \"%2\" is not a hexadecimal number of at most %3 bits.")
                                   .arg(QLatin1String(field), edits[editor]->text())
                                   .arg(bits));
        return false;
    }
    value = static_cast<std::uint32_t>(number);
    return true;
}

bool CPMMWidget::WriteItem(int row, int child)
{
    int count = 0;
    const StateName* table = ChoicesOf(row, child, count);
    const int choice = ui->comboBox_FIELD_SEL->currentIndex();
    const std::uint32_t value = table && choice >= 0 && choice < count ? table[choice].value : 0;
    m_pActionItem = kItemNames[row];
    switch (row) {
    case 1:
    case 6:
        if (child == 0) {
            const std::uint32_t old = ReadSmcRegister(0x434);
            WriteSmcRegister(0x434, value ? (old | 1u) : (old & ~1u));
        } else if (child == 1) {
            SetMmioBits(0x6E0, 18, 1, value ? 1 : 0);
        }
        return true;
    case 3:
        if (child == 0) {
            std::uint32_t r = ReadNbSmuRegister(0x1B);
            r = value ? (r | 8u) : (r & ~8u);
            WriteNbSmuRegister32(0x1B, r);
        } else if (child == 1) {
            SetMmioBits(0x818, 3, 1, value ? 1 : 0);
        } else if (child == 2) {
            SetMmioBits(0x68C, 27, 1, value ? 1 : 0);
        }
        return true;
    case 7:
        SetMmioBits(0x6E0, 16, 2, value);
        return true;
    case 8:
        SetMmioBits(0x6B30, 0, 2, value);
        return true;
    case 9:
        if (child == 0) {
            SetMmioBits(0xCA8, 0, 1, value & 1);
            SetMmioBits(0x6BD8, 0, 1, (value >> 1) & 1);
        } else if (child == 1) {
            SetMmioBits(0xCC8, 0, 1, value & 1);
            SetMmioBits(0x77D8, 0, 1, (value >> 1) & 1);
        }
        return true;
    case 10:
        SetMmioBits(0x63C, 1, 1, value ? 1 : 0);
        return true;
    case 11: {
        std::uint32_t entered = 0;
        if (!FieldEntry(0, child == 0 ? "CG_GFX_IDLE_CLK_STOP_THRESHOLD" : "CG_GFX_IDLE_PWR_OFF_THRESHOLD", 16,
                        entered))
            return false;
        const std::uint32_t old = ReadMmio(0x6D8);
        WriteMmio(0x6D8, child == 0 ? ((old & 0xFFFF0000u) | entered) : ((entered << 16) | (old & 0xFFFF)));
        return true;
    }
    case 13: {
        std::uint32_t address = 0, size = 0, direction = 0, data = 0;
        if (!FieldEntry(0, "ADDR", 32, address) || !FieldEntry(1, "TSIZE", 8, size) ||
            !FieldEntry(2, "W_R", 8, direction) || !FieldEntry(3, "DATA", 32, data))
            return false;
        WriteSmcRegister(0x4FC, address);
        WriteSmcRegister(0x4F8, (direction << 8) | size);
        WriteSmcRegister(0x500, data);
        return SendSmuMessage(14);
    }
    case 14: {
        std::uint32_t address = 0, size = 0, direction = 0, data = 0;
        if (!FieldEntry(0, "MEM_ADDR", 16, address) || !FieldEntry(1, "TSIZE", 8, size) ||
            !FieldEntry(2, "W_R", 8, direction) || !FieldEntry(3, "DATA", 32, data))
            return false;
        WriteSmcRegister(0x4F0, (direction << 24) | (size << 16) | address);
        WriteSmcRegister(0x4F4, data);
        return SendSmuMessage(15);
    }
    case 15:
        RunFirmwareUpgrade();
        return true;
    default:
        return false;
    }
}

void CPMMWidget::on_pushButton_APPLY_clicked()
{
    switch (m_nSelectedRow) {
    case 1:
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
    case 14:
    case 15:
        WriteItem(m_nSelectedRow, m_nSelectedChild);
        break;
    default:
        break;
    }
    ui->pushButton_APPLY->setEnabled(false);
    RebuildStatusTree();
}

bool CPMMWidget::CheckFirmwareImage(const QString& path, SRecordImage& image)
{
    const SRecordImage::Result result = image.Load(path);
    if (result == SRecordImage::ChecksumFailed) {
        hvx::app::ShowCritical(this, QStringLiteral("Dorvex"), QStringLiteral("One or more records failed checksum test ."));
        return false;
    }
    if (result != SRecordImage::Valid)
        return false;
    m_nImageVersion = image.Version();
    const std::uint32_t installed = ReadSmcRegister(0x30C);
    if (installed > m_nImageVersion)
        return hvx::app::AskQuestion(
            this, QStringLiteral("Dorvex"),
            QStringLiteral("Currently installed SMU firmware version is newer.\nDo you still want to continue?"));
    if (installed == m_nImageVersion)
        return hvx::app::AskQuestion(
            this, QStringLiteral("Dorvex"),
            QStringLiteral("Currently installed SMU firmware version is identical.\nDo you still want to continue?"));
    return true;
}

void CPMMWidget::DownloadFirmwareImage(const SRecordImage& image)
{
    WriteNbSmuRegister(1, 1);
    WriteNbSmuRegister(2, 4);
    for (const SRecord& record : image.Records())
        for (const auto& [reg, word] : SRecordImage::RecordWrites(record))
            WriteNbSmuRegister(reg, word);
    WriteNbSmuRegister(1, 2);
    WriteNbSmuRegister(2, 4);
}

bool CPMMWidget::UpgradeSmuFirmware(const SRecordImage& image)
{
    m_pActionItem = "SMU Firmware";
    WriteSmcRegister(0x4EC, 0);
    if (!SendSmuMessage(16))
        return false;
    if (!WaitForBit(m_pActionItem, true, 0x4EC, 0, kUpgradePolls, kPollMs, 0xFF))
        return false;
    DownloadFirmwareImage(image);
    if (!WaitForBit(m_pActionItem, true, 0x4EC, 8, kUpgradePolls, kPollMs, 0xFF00))
        return false;
    std::uint32_t reported = 0;
    for (int i = 0; i < 10; ++i)
        reported = ReadSmcRegister(0x30C);
    if (reported != image.Version())
        hvx::app::ShowCritical(this, QStringLiteral("Dorvex"), QStringLiteral("SMU Firmware Upgrade failed.\n"));
    return reported == image.Version();
}

void CPMMWidget::RunFirmwareUpgrade()
{
    const QString path = hvx::app::ChooseOpenFileName(this, tr("New SMU firmware Image"), QStringLiteral("."),
                                                      tr("S19 Files (*.s19 *.srec)"));
    SRecordImage image;
    if (!path.isEmpty() && CheckFirmwareImage(path, image))
        UpgradeSmuFirmware(image);
    ui->pushButton_APPLY->setText(QStringLiteral("Apply"));
}
