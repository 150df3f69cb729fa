// The "PCIE Link Control" page: speed and width changes of the selected port, the records of changes
// that did not end as asked (error table, error file or standard output), the speed and width controls,
// the speed-method list, and Clear Errors.
#include "PCIELinkControlWidget.h"

#include "ui_PCIELinkControlWidget.h"

#include "Version.h"
#include "links/PCIELink.h"

#include <QDateTime>
#include <QStandardItemModel>

#include <cstring>

namespace {

QString speedText(int speed)
{
    switch (speed) {
    case 1:
        return QStringLiteral("5 GT/s");
    case 2:
        return QStringLiteral("8 GT/s");
    case 3:
        return QStringLiteral("16 GT/s");
    case 4:
        return QStringLiteral("32 GT/s");
    case 6:
        // An unknown speed is not shown as one the link may never have run at.
        return QStringLiteral("N/A");
    default:
        return QStringLiteral("2.5 GT/s");
    }
}

QString widthText(int width)
{
    char buffer[8] = {};
    CPCIELinkControlWidget::LinkWidthText(width, buffer);
    return QString::fromLatin1(buffer);
}

// The speed of a link, 6 when it cannot be read.
int readSpeed(CPCIELink* link)
{
    int speed = 6;
    if (!link->GetPCIELinkSpeed(&speed))
        speed = 6;
    return speed;
}

} // namespace

int CPCIELinkControlWidget::LinkWidthText(int width, char* buffer)
{
    static const char* const kTexts[7] = {"N/A", "x1", "x2", "x4", "x8", "x12", "x16"};
    std::strcpy(buffer, (width >= 1 && width <= 6) ? kTexts[width] : kTexts[0]);
    return 1;
}

void CPCIELinkControlWidget::ChangeLinkSpeed(CPCIELink* link, unsigned speed)
{
    const int oldWidth = link->GetPCIELinkWidth();
    const int oldSpeed = readSpeed(link);
    link->SetPCIELinkSpeed(static_cast<int>(speed), &link->m_Options);
    RefreshPortList();
    RefreshLinkControls();
    RefreshPortHeader();
    const int newSpeed = readSpeed(link);
    const int newWidth = link->GetPCIELinkWidth();
    LogSpeedReconfig(oldSpeed, static_cast<int>(speed), newSpeed, oldWidth, newWidth, m_CurSelList);
}

int CPCIELinkControlWidget::ChangeLinkWidth(unsigned width)
{
    if (m_CurSelList < 0)
        return m_CurSelList;
    CPCIELink* link = m_vecPCIELinks[static_cast<std::size_t>(m_CurSelList)];
    LinkOptions& o = link->m_Options;
    const int target = static_cast<int>(width);
    const int oldSpeed = readSpeed(link);
    const int oldWidth = link->GetPCIELinkWidth();
    if (!link->IsLinkWidthChangeSupported() || !link->IsRenegotiationSupported()) {
        LogWidthReconfig(oldWidth, target, oldWidth, m_CurSelList);
        RefreshLinkControls();
        return 0;
    }
    if (o.bShortReconfig)
        link->SetShortLinkWidth(target, &o);
    else if (!o.bLongReconfig)
        link->SetUpDownLinkWidth(target, &o);
    else if (target != 5 || link->IsPCIELinkWidthSupported(5))
        link->SetLinkWidth(target, &o);
    const int newWidth = link->GetPCIELinkWidth();
    const int newSpeed = readSpeed(link);
    if (o.bShortReconfig || o.bLongReconfig)
        LogWidthSpeedReconfig(oldWidth, target, newWidth, oldSpeed, newSpeed, m_CurSelList);
    else
        LogWidthReconfig(oldWidth, target, newWidth, m_CurSelList);
    RefreshPortList();
    RefreshLinkControls();
    return 0;
}

QString CPCIELinkControlWidget::Initiator(int port, bool hexadecimal)
{
    CPCIELink* link = m_vecPCIELinks[static_cast<std::size_t>(port)];
    char name[256] = {};
    link->GetLinkTypeName(name, sizeof name);
    const int base = hexadecimal ? 16 : 10;
    QString text = QStringLiteral("%1 (%2,%3)").arg(QString::fromLatin1(name));
    text = text.arg(link->m_Bn, 0, base);
    if (hexadecimal)
        text = text.toUpper();
    text = text.arg(link->m_nDevFn / 8, 0, base);
    if (hexadecimal)
        text = text.toUpper();
    return text;
}

void CPCIELinkControlWidget::WriteRecordPiece(std::FILE* file, const QString& text)
{
    if (file) {
        const QByteArray bytes = text.toLatin1();
        std::fputs(bytes.constData(), file);
    } else {
        hvx::app::Print(text);
    }
}

std::FILE* CPCIELinkControlWidget::BeginRecord(int port)
{
    if (port >= 0 && static_cast<std::size_t>(port) < m_vecPCIELinks.size())
        m_vecPCIELinks[static_cast<std::size_t>(port)]->m_Options.bErrorRecorded = true;
    std::FILE* file = nullptr;
    if (ui->checkBoxLogErrors->isChecked())
        file = std::fopen(m_strErrorLogFile.c_str(), "a+");
    m_pErrorLogModel->insertRow(0);
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = now.toString(QStringLiteral("yyyy/MM/dd:")) + now.toString(QStringLiteral("hh:mm:ss"));
    SetRecordCell(0, stamp);
    WriteRecordPiece(file, stamp + QLatin1Char(' '));
    return file;
}

void CPCIELinkControlWidget::SetRecordCell(int column, const QString& text)
{
    m_pErrorLogModel->setData(m_pErrorLogModel->index(0, column), text, Qt::EditRole);
}

int CPCIELinkControlWidget::LogSpeedReconfig(int oldSpeed, int targetSpeed, int newSpeed, int oldWidth, int newWidth,
                                             int port)
{
    if (newWidth == oldWidth && newSpeed == targetSpeed)
        return 1;
    std::FILE* file = BeginRecord(port);
    const QString pieces[7][2] = {
        {QStringLiteral("Speed Reconfig"), QStringLiteral("%1 ")},
        {Initiator(port, false), QStringLiteral("- Initiator %1 ")},
        {speedText(oldSpeed), QStringLiteral(" - from %1")},
        {speedText(targetSpeed), QStringLiteral(" - to %1")},
        {speedText(newSpeed), QStringLiteral(" -> Link reconfigured in %1")},
        {widthText(oldWidth), QStringLiteral("- link width from %1 ")},
        {widthText(newWidth), file ? QStringLiteral("- to %1 \n") : QStringLiteral("- to %1 ")},
    };
    for (int c = 0; c < 7; ++c) {
        SetRecordCell(c + 1, pieces[c][0]);
        WriteRecordPiece(file, pieces[c][1].arg(pieces[c][0]));
    }
    if (file)
        std::fclose(file);
    return 0;
}

int CPCIELinkControlWidget::LogWidthSpeedReconfig(int oldWidth, int targetWidth, int newWidth, int oldSpeed,
                                                  int newSpeed, int port)
{
    if (newSpeed == oldSpeed && newWidth == targetWidth)
        return 1;
    const LinkOptions& o = m_vecPCIELinks[static_cast<std::size_t>(port)]->m_Options;
    std::FILE* file = BeginRecord(port);
    const QString kind = o.bShortReconfig  ? QStringLiteral("Short Reconfig")
                         : o.bLongReconfig ? QStringLiteral("longReconfig Reconfig")
                                           : QStringLiteral("Up/Down Reconfig");
    const QString pieces[7][2] = {
        {kind, QStringLiteral("%1 ")},
        {Initiator(port, true), QStringLiteral("- Initiator %1 ")},
        {widthText(oldWidth), QStringLiteral("- from %1 ")},
        {widthText(targetWidth), QStringLiteral("- to %1 ")},
        {widthText(newWidth), QStringLiteral("-> link reconfigured in %1 ")},
        {speedText(oldSpeed), QStringLiteral(" - from link speed %1")},
        {speedText(newSpeed), file ? QStringLiteral(" - to %1\n") : QStringLiteral(" - to %1")},
    };
    for (int c = 0; c < 7; ++c) {
        SetRecordCell(c + 1, pieces[c][0]);
        WriteRecordPiece(file, pieces[c][1].arg(pieces[c][0]));
    }
    if (file)
        std::fclose(file);
    return 0;
}

int CPCIELinkControlWidget::LogWidthReconfig(int oldWidth, int targetWidth, int newWidth, int port)
{
    if (newWidth == targetWidth)
        return 1;
    const LinkOptions& o = m_vecPCIELinks[static_cast<std::size_t>(port)]->m_Options;
    std::FILE* file = BeginRecord(port);
    const QString kind = o.bShortReconfig  ? QStringLiteral("Short Reconfig")
                         : o.bLongReconfig ? QStringLiteral("Long Reconfig")
                                           : QStringLiteral("Up/Down Reconfig");
    const QString pieces[5][2] = {
        {kind, QStringLiteral("%1 ")},
        {Initiator(port, true), QStringLiteral("- Initiator %1 ")},
        {widthText(oldWidth), QStringLiteral("- from %1 ")},
        {widthText(targetWidth), QStringLiteral("- to %1 ")},
        {widthText(newWidth),
         file ? QStringLiteral("-> link reconfigured in %1 \n") : QStringLiteral("-> link reconfigured in %1 ")},
    };
    for (int c = 0; c < 5; ++c) {
        SetRecordCell(c + 1, pieces[c][0]);
        WriteRecordPiece(file, pieces[c][1].arg(pieces[c][0]));
    }
    if (file)
        std::fclose(file);
    return 0;
}

void CPCIELinkControlWidget::RefreshLinkControls()
{
    if (m_CurSelList < 0)
        return;
    CPCIELink* link = m_vecPCIELinks[static_cast<std::size_t>(m_CurSelList)];
    ui->checkBoxContinuousRun->setEnabled(true);
    ui->pushButtonClearErrors->setEnabled(true);
    QRadioButton* const radios[7] = {nullptr,           ui->radioButtonX1, ui->radioButtonX2,  ui->radioButtonX4,
                                     ui->radioButtonX8, ui->radioButtonX12, ui->radioButtonX16};
    const int width = link->GetPCIELinkWidth();
    if (width >= 1 && width <= 6) {
        radios[width]->setChecked(true);
    } else {
        // No radio button stands for the width: none is checked.
        for (int code = 1; code <= 6; ++code) {
            radios[code]->setAutoExclusive(false);
            radios[code]->setChecked(false);
            radios[code]->setAutoExclusive(true);
        }
    }
    RefreshPortHeader();
    ui->comboBoxLinkSpeedControlMethod->clear();
    m_mapIndexToLinkSpeedMethod.clear();
    m_mapLinkSpeedMethodToIndex.clear();
    QCheckBox* const gens[5] = {ui->checkBoxLinkSpeedGen1, ui->checkBoxLinkSpeedGen2, ui->checkBoxLinkSpeedGen3,
                                ui->checkBoxLinkSpeedGen4, ui->checkBoxLinkSpeedGen5};
    for (QCheckBox* box : gens) {
        box->setEnabled(false);
        box->setChecked(false);
    }
    ui->comboBoxLinkSpeedControlMethod->setEnabled(false);
    ui->labelLinkSpeedControlMethod->setEnabled(false);

    int maxSpeed = link->GetMaxLinkSpeed();
    int current = 6;
    const bool readOk = link->GetPCIELinkSpeed(&current);
    if (maxSpeed == 6) {
        if (!readOk)
            return;
        if (link->IsGen2Supported())
            FillLinkSpeedMethods(link);
    } else {
        if (link->m_bUpstreamKnownVendor) {
            const int upstream = link->GetUpstreamTargetLinkSpeed();
            if (upstream < maxSpeed)
                maxSpeed = upstream;
        }
        if (!readOk)
            return;
        if (current != 6 && maxSpeed >= 0 && maxSpeed <= 4) {
            for (int i = 0; i <= maxSpeed; ++i)
                gens[i]->setEnabled(true);
            if (maxSpeed >= 1)
                FillLinkSpeedMethods(link);
        }
    }
    if (current >= 0 && current <= 4)
        gens[current]->setChecked(true);
}

void CPCIELinkControlWidget::FillLinkSpeedMethods(CPCIELink* link)
{
    ui->comboBoxLinkSpeedControlMethod->setEnabled(true);
    ui->labelLinkSpeedControlMethod->setEnabled(true);
    m_bFillingSpeedMethods = true;
    const LinkOptions& o = link->m_Options;
    int index = 0;
    const std::pair<bool, std::pair<int, const char*>> methods[3] = {
        {o.bGenericOffered, {1, "GENERIC"}},
        {o.bPrivateRegisterOffered, {2, "KYV PRIVATE REG"}},
        {o.bTargetSpeedOverrideOffered, {3, "TARGET LINK SPEED OVERRIDE"}}};
    for (const auto& method : methods) {
        if (!method.first)
            continue;
        ui->comboBoxLinkSpeedControlMethod->addItem(QString::fromLatin1(method.second.second));
        m_mapIndexToLinkSpeedMethod[index] = method.second.first;
        m_mapLinkSpeedMethodToIndex[method.second.first] = index;
        ++index;
    }
    m_bFillingSpeedMethods = false;
    int method = 0;
    if (o.bUseRetrain)
        method = 1;
    else if (o.bUsePrivateRegister)
        method = 2;
    else if (o.bUseTargetSpeedOverride)
        method = 3;
    if (method != 0) {
        auto found = m_mapLinkSpeedMethodToIndex.find(method);
        if (found == m_mapLinkSpeedMethodToIndex.end())
            found = m_mapLinkSpeedMethodToIndex.emplace(method, 0).first;
        ui->comboBoxLinkSpeedControlMethod->setCurrentIndex(found->second);
    } else if (index > 0) {
        ui->comboBoxLinkSpeedControlMethod->setCurrentIndex(0);
    }
}

void CPCIELinkControlWidget::on_pushButtonClearErrors_clicked()
{
    m_pErrorLogModel->removeRows(0, m_pErrorLogModel->rowCount());
    // The table held the records of every port: every port's flag goes with them, or a port with
    // "Stop on error" would end every later run.
    for (CPCIELink* link : m_vecPCIELinks)
        link->m_Options.bErrorRecorded = false;
}

void CPCIELinkControlWidget::on_checkBoxLinkSpeedGen5_clicked(bool)
{
    ChangeLinkSpeed(m_vecPCIELinks[static_cast<std::size_t>(m_CurSelList)], 4);
}
void CPCIELinkControlWidget::on_checkBoxLinkSpeedGen4_clicked(bool)
{
    ChangeLinkSpeed(m_vecPCIELinks[static_cast<std::size_t>(m_CurSelList)], 3);
}
void CPCIELinkControlWidget::on_checkBoxLinkSpeedGen3_clicked(bool)
{
    ChangeLinkSpeed(m_vecPCIELinks[static_cast<std::size_t>(m_CurSelList)], 2);
}
void CPCIELinkControlWidget::on_checkBoxLinkSpeedGen2_clicked(bool)
{
    ChangeLinkSpeed(m_vecPCIELinks[static_cast<std::size_t>(m_CurSelList)], 1);
}
void CPCIELinkControlWidget::on_checkBoxLinkSpeedGen1_clicked(bool)
{
    ChangeLinkSpeed(m_vecPCIELinks[static_cast<std::size_t>(m_CurSelList)], 0);
}

void CPCIELinkControlWidget::on_radioButtonX16_clicked(bool checked)
{
    if (checked)
        ChangeLinkWidth(6);
}
void CPCIELinkControlWidget::on_radioButtonX12_clicked(bool checked)
{
    if (checked)
        ChangeLinkWidth(5);
}
void CPCIELinkControlWidget::on_radioButtonX8_clicked(bool checked)
{
    if (checked)
        ChangeLinkWidth(4);
}
void CPCIELinkControlWidget::on_radioButtonX4_clicked(bool checked)
{
    if (checked)
        ChangeLinkWidth(3);
}
void CPCIELinkControlWidget::on_radioButtonX2_clicked(bool checked)
{
    if (checked)
        ChangeLinkWidth(2);
}
void CPCIELinkControlWidget::on_radioButtonX1_clicked(bool checked)
{
    if (checked)
        ChangeLinkWidth(1);
}
