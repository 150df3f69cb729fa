// The "ASPM" page: one row per entry of the ASPM device list, read through the entries only; the
// controls load the selected entry's state without writing, and each control writes that entry alone.
#include "ASPMPage.h"

#include "GfxDetection.h"
#include "ui_ASPMPage.h"

#include "access/ToolLog.h"
#include "api/ELNDG_DeviceList.h"
#include "links/ASPMDeviceList.h"
#include "pci/PCIDevice.h"

#include <QStandardItemModel>

#include <exception>
#include <ostream>

namespace {

struct Column {
    const char* header;
    int width;
};
constexpr Column kColumns[16] = {{"Name", 80},     {"Seg", 30},      {"Bn", 30},        {"Dn", 30},
                                 {"Fn", 30},       {"Sec Bn", 50},   {"L0s Cap", 50},   {"L1 Cap", 50},
                                 {"L1.1 Cap", 60}, {"L1.2 Cap", 60}, {"L0s En", 50},    {"L1 En", 50},
                                 {"L1.1 En", 50},  {"L1.2 En", 50},  {"L0s Timer", 60}, {"L1 Timer", 60}};

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

QString hexOrNA(unsigned value, bool absent)
{
    return absent ? QStringLiteral("N/A") : QString::number(value, 16).toUpper();
}

} // namespace

CASPMPage::CASPMPage(QWidget* parent, bool flag)
    : HVXWidget(QStringLiteral("ASPM"), parent), m_pUi(new Ui::CASPMPageClass), m_bFlag(flag)
{
    m_pUi->setupUi(this);
    m_pModel = new QStandardItemModel(0, 16, this);
    for (int i = 0; i < 16; ++i)
        m_pModel->setHeaderData(i, Qt::Horizontal, QString::fromLatin1(kColumns[i].header), Qt::EditRole);
    m_pUi->treeView->setRootIsDecorated(false);
    m_pUi->treeView->setAlternatingRowColors(true);
    m_pUi->treeView->setModel(m_pModel);
    for (int i = 0; i < 16; ++i)
        m_pUi->treeView->setColumnWidth(i, kColumns[i].width);
}

CASPMPage::~CASPMPage()
{
    m_pUi->treeView->setModel(nullptr);
    delete m_pModel;
    delete m_pASPMDeviceList;
    for (CELNDG_ResourceAccess* device : m_vGfxDevices)
        delete device;
    delete m_pUi;
}

QString CASPMPage::TimerText(std::uint32_t t)
{
    if (t == 0xFFFFFFFFu)
        return QStringLiteral("Disabled");
    if (t <= 999)
        return QString::asprintf("%u ns", t);
    if (t <= 999999)
        return QString::asprintf("%u us", t / 1000);
    return QString::asprintf("%u ms", t / 1000000);
}

void CASPMPage::DetectELNGfx()
{
    hvx::pages::DetectELNGfx(m_vGfxDevices, {"CASPMPage", true});
}

CASPMDeviceList* CASPMPage::CreateDeviceList()
{
    return new CASPMDeviceList();
}

void CASPMPage::InitializeGUI()
{
    std::ostream& debug = CToolLog::Instance().Debug;
    if (!m_bListBuilt) {
        DetectELNGfx();
        for (CELNDG_ResourceAccess* device : m_vGfxDevices) {
            const DeviceRecord& r = device->GetRecord();
            debug << "showEvent - dev dump(),  Seg = " << std::dec << r.segment << ", bn = " << unsigned(r.bus)
                  << ", dn = " << unsigned(r.devFn) << ", vendor ID = 0x" << std::hex << r.vendorId
                  << ", device ID = 0x" << r.deviceId << std::dec << std::endl;
        }
        try {
            m_pASPMDeviceList = CreateDeviceList();
            for (CELNDG_ResourceAccess* device : m_vGfxDevices) {
                debug << "CASPMPage::showEvent() - adding gfx to pASPMDeviceList : " << std::endl;
                m_pASPMDeviceList->AddGfxDevice(device);
            }
            m_pASPMDeviceList->DetectASPMDevices();
            for (std::size_t i = 0; i < m_pASPMDeviceList->GetCount(); ++i) {
                CASPMBase* entry = nullptr;
                char name[256] = {};
                if (m_pASPMDeviceList->GetDevice(static_cast<int>(i), &entry) && entry)
                    entry->GetName(name, sizeof name);
                m_pModel->insertRow(static_cast<int>(i));
                SetCell(static_cast<int>(i), 0, QString::fromLatin1(name));
            }
        } catch (const std::exception& e) {
            // The rows built so far stay; the reason is kept on the log instead of being lost.
            CToolLog::Instance().Error << "CASPMPage::showEvent() - building the ASPM device list failed: " << e.what()
                                       << std::endl;
        } catch (...) {
            CToolLog::Instance().Error << "CASPMPage::showEvent() - building the ASPM device list failed" << std::endl;
        }
        m_bListBuilt = true;
    }
    FillSelectionMarkData(m_nSelectedRow);
    m_pUi->treeView->setCurrentIndex(m_pModel->index(0, 0));
}

void CASPMPage::SetCell(int row, int column, const QString& text)
{
    m_pModel->setData(m_pModel->index(row, column), text, Qt::EditRole);
}

void CASPMPage::RefreshData()
{
    if (!m_pASPMDeviceList) {
        CToolLog::Instance().Error << "CASPMPage::RefreshData(): m_pASPMDeviceList is NULL" << std::endl;
        return;
    }
    std::ostream& debug = CToolLog::Instance().Debug;
    for (std::size_t n = 0; n < m_pASPMDeviceList->GetCount(); ++n) {
        const int i = static_cast<int>(n);
        debug << "CASPM::RefreshData() - entry = " << std::dec << i << std::endl;
        CASPMBase* entry = nullptr;
        if (!m_pASPMDeviceList->GetDevice(i, &entry) || !entry) {
            CToolLog::Instance().Error << "CASPM::RefreshData() - BasePtr NULL for entry = " << std::dec << i
                                       << std::endl;
            continue;
        }
        SetCell(i, 6, yesNo(entry->IsASPML0sSupported()));
        SetCell(i, 7, yesNo(entry->IsASPML1Supported()));
        SetCell(i, 8, yesNo(entry->IsASPML11Supported()));
        SetCell(i, 9, yesNo(entry->IsASPML12Supported()));
        SetCell(i, 10, yesNo(entry->IsASPML0sEnabled()));
        SetCell(i, 11, yesNo(entry->IsASPML1Enabled()));
        SetCell(i, 12, yesNo(entry->IsASPML11Enabled()));
        SetCell(i, 13, yesNo(entry->IsASPML12Enabled()));
        SetCell(i, 1, QString::number(entry->m_nSegment));
        SetCell(i, 2, hexOrNA(entry->m_nBus, entry->m_nBus == 0xFF));
        SetCell(i, 3, hexOrNA(entry->m_nDevFn >> 3, entry->m_nDevFn == 0xFF));
        SetCell(i, 4, hexOrNA(entry->m_nDevFn & 7, entry->m_nDevFn == 0xFF));
        std::uint8_t secondary = 0xFF;
        const bool hasSecondary = entry->GetSecondaryBusNumber(&secondary);
        SetCell(i, 5, hexOrNA(secondary, !hasSecondary || secondary == 0xFF));
        debug << "CASPM::RefreshData() - working on inactivity timer settings " << std::endl;
        QString l0s = QStringLiteral("N/A"), l1 = QStringLiteral("N/A");
        if (entry->IsInactivityTimerSupported()) {
            // An entry that cannot name its current setting shows "N/A" for that timer.
            int code = 0;
            std::int32_t time = 0;
            if (entry->GetASPML0sInactivityTimer(&code, &time))
                l0s = TimerText(static_cast<std::uint32_t>(time));
            if (entry->GetASPML1InactivityTimer(&code, &time))
                l1 = TimerText(static_cast<std::uint32_t>(time));
        }
        SetCell(i, 14, l0s);
        SetCell(i, 15, l1);
    }
}

void CASPMPage::FillSelectionMarkData(int row)
{
    if (row >= 0 && m_pASPMDeviceList && m_pASPMDeviceList->GetCount() > 0) {
        CASPMBase* entry = nullptr;
        if (!m_pASPMDeviceList->GetDevice(row, &entry) || !entry) {
            CToolLog::Instance().Error << "CASPMPage::FillSelectionMarkData(): m_pASPMDeviceList is NULL" << std::endl;
            return;
        }
        m_bFilling = true;
        m_pUi->checkBoxL0sEnabled->setEnabled(entry->IsASPML0sSupported());
        m_pUi->checkBoxL1Enabled->setEnabled(entry->IsASPML1Supported());
        m_pUi->checkBoxL1_1Enabled->setEnabled(entry->IsASPML11Supported());
        m_pUi->checkBoxL1_2Enabled->setEnabled(entry->IsASPML12Supported());

        struct TimerList {
            QComboBox* box;
            std::size_t count;
            bool (CASPMBase::*lookUp)(int, std::int32_t*);
            bool (CASPMBase::*current)(int*, std::int32_t*);
        };
        for (const TimerList& list :
             {TimerList{m_pUi->comboBoxL0sInactivityTimer, entry->GetASPML0sInactivityEntryCount(),
                        &CASPMBase::GetASPML0sInactivityEntry, &CASPMBase::GetASPML0sInactivityTimer},
              TimerList{m_pUi->comboBoxL1InactivityTimer, entry->GetASPML1InactivityEntryCount(),
                        &CASPMBase::GetASPML1InactivityEntry, &CASPMBase::GetASPML1InactivityTimer}}) {
            list.box->clear();
            list.box->setEnabled(list.count > 0);
            for (std::size_t code = 0; code < list.count; ++code) {
                std::int32_t time = -1;
                (entry->*list.lookUp)(static_cast<int>(code), &time);
                list.box->insertItem(static_cast<int>(code), TimerText(static_cast<std::uint32_t>(time)));
            }
            int code = -1;
            std::int32_t time = 0;
            if (!(entry->*list.current)(&code, &time))
                code = -1;
            list.box->setCurrentIndex(code >= 0 && code < list.box->count() ? code : -1);
        }

        m_pUi->checkBoxL0sEnabled->setChecked(entry->IsASPML0sEnabled());
        m_pUi->checkBoxL1Enabled->setChecked(entry->IsASPML1Enabled());
        m_pUi->checkBoxL1_1Enabled->setChecked(entry->IsASPML11Enabled());
        m_pUi->checkBoxL1_2Enabled->setChecked(entry->IsASPML12Enabled());
    }
    RefreshData();
    m_bFilling = false;
}

CASPMBase* CASPMPage::SelectedEntry()
{
    CASPMBase* entry = nullptr;
    if (!m_pASPMDeviceList || !m_pASPMDeviceList->GetDevice(m_nSelectedRow, &entry))
        return nullptr;
    return entry;
}

void CASPMPage::on_comboBoxL1InactivityTimer_currentIndexChanged(int index)
{
    if (m_bFilling)
        return;
    if (CASPMBase* entry = SelectedEntry(); entry && index >= 0)
        entry->SetASPML1InactivityTimer(static_cast<unsigned>(index));
    RefreshData();
}

void CASPMPage::on_comboBoxL0sInactivityTimer_currentIndexChanged(int index)
{
    if (m_bFilling)
        return;
    if (CASPMBase* entry = SelectedEntry(); entry && index >= 0)
        entry->SetASPML0sInactivityTimer(static_cast<unsigned>(index));
    RefreshData();
}

void CASPMPage::on_treeView_clicked(const QModelIndex& index)
{
    m_nSelectedRow = index.row();
    FillSelectionMarkData(m_nSelectedRow);
}

void CASPMPage::on_checkBoxL1Enabled_toggled(bool state)
{
    if (m_bFilling)
        return;
    if (CASPMBase* entry = SelectedEntry())
        entry->SetASPML1Enable(state);
    RefreshData();
}

void CASPMPage::on_checkBoxL0sEnabled_toggled(bool state)
{
    if (m_bFilling)
        return;
    if (CASPMBase* entry = SelectedEntry())
        entry->SetASPML0sEnable(state);
    RefreshData();
}

void CASPMPage::on_checkBoxL1_1Enabled_toggled(bool state)
{
    if (m_bFilling)
        return;
    if (CASPMBase* entry = SelectedEntry())
        entry->SetASPML11Enable(state);
    RefreshData();
}

void CASPMPage::on_checkBoxL1_2Enabled_toggled(bool state)
{
    if (m_bFilling)
        return;
    if (CASPMBase* entry = SelectedEntry())
        entry->SetASPML12Enable(state);
    RefreshData();
}

void CASPMPage::on_pushButtonRefresh_clicked()
{
    FillSelectionMarkData(m_nSelectedRow);
}
