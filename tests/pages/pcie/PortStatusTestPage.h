// The port status page opened for tests: its protected members and form, and the small helpers the page's
// tests share (a PCI Express function in an inline machine, a file read whole, run ticks on virtual time).
#pragma once

#include "PciePageFixture.h"

#include "pcie/PCIEPortStatusWidget.h"
#include "ui_PCIEPortStatusWidget.h"

#include "platform/sim/VirtualClock.h"

#include <QStandardItemModel>
#include <QTimer>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace hvx::test {

using hvx::platform::sim::MachineBuilder;
using hvx::platform::sim::PciFunction;
using hvx::platform::sim::VirtualClock;

class TestPortStatusPage : public CPCIEPortStatusWidget {
public:
    using CPCIEPortStatusWidget::CPCIEPortStatusWidget;
    using CPCIEPortStatusWidget::EnableAdvErrors;
    using CPCIEPortStatusWidget::SetPortLinkDisable;
    using CPCIEPortStatusWidget::TimerGUIUpdate;
    using CPCIEPortStatusWidget::m_pRunTimer;
    using CPCIEPortStatusWidget::m_strRunLogFile;
    using CPCIEPortStatusWidget::m_bLogPortStatus;
    using CPCIEPortStatusWidget::m_nDisableEnableInterval;
    using CPCIEPortStatusWidget::m_nMaxWait;
    using CPCIEPortStatusWidget::m_nRunInterval;
    using CPCIEPortStatusWidget::m_pRefreshTimer;
    using CPCIEPortStatusWidget::m_vecPorts;
    using CPCIEPortStatusWidget::m_pLCStateModel;
    using CPCIEPortStatusWidget::m_vecStatusGroups;
    using CPCIEPortStatusWidget::FillLinkSpeedList;
    using CPCIEPortStatusWidget::GetAdvertisedRateText;
    using CPCIEPortStatusWidget::ReadLinkStatusRegister;
    using CPCIEPortStatusWidget::ReadLanePreset;
    using CPCIEPortStatusWidget::SetForcedPreset;
    using CPCIEPortStatusWidget::SetHidePort;
    using CPCIEPortStatusWidget::m_nPreset;
    using CPCIEPortStatusWidget::m_nStartWidth;
    Ui::CPCIEPortStatusWidgetClass& form() { return *ui; }
    int entryNamed(const std::string& prefix) const
    {
        for (std::size_t i = 0; i < m_vecPorts.size(); ++i)
            if (m_vecPorts[i].name.rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        return -1;
    }
    void select(int index) { ui->comboBoxPortSelect->setCurrentIndex(index); }
    QString group(int row) const { return m_vecStatusGroups[static_cast<std::size_t>(row)]->text(); }
    bool groupChecked(int row) const
    {
        return m_vecStatusGroups[static_cast<std::size_t>(row)]->checkState() == Qt::Checked;
    }
    std::vector<int> checkedBits(int row) const
    {
        std::vector<int> rows;
        QStandardItem* item = m_vecStatusGroups[static_cast<std::size_t>(row)];
        for (int i = 0; i < item->rowCount(); ++i)
            if (item->child(i)->checkState() == Qt::Checked)
                rows.push_back(i);
        return rows;
    }
    bool expanded(int row) const
    {
        return ui->treeViewPortStatus->isExpanded(m_vecStatusGroups[static_cast<std::size_t>(row)]->index());
    }
    std::string names() const
    {
        std::string text;
        for (const PortEntry& e : m_vecPorts)
            text += e.name + " kind " + std::to_string(e.kind) + " core " + std::to_string(e.core) + "\n";
        return text;
    }
};

inline constexpr unsigned kCap = 0x40;

// A function with the PCI Express capability at 0x40 (port type given) and, when `aer`, AER at 0x100.
inline PciFunction& pcieFunction(MachineBuilder& b, unsigned bus, unsigned dev, unsigned fn, std::uint16_t vendor,
                          std::uint8_t header, std::uint8_t portType, bool aer)
{
    auto& f = b.pci(0, bus, dev, fn).ids(vendor, 0x2000).classCode(header == 1 ? 0x060400 : 0x020000)
                  .configLength(4096);
    f.set8(0x0E, header).set16(0x06, 0x0010).set8(0x34, kCap);
    f.set8(kCap, 0x10).set16(kCap + 2, static_cast<std::uint16_t>(0x0102 | portType << 4));
    if (aer)
        f.set32(0x100, 0x00010001u);
    if (header == 1)
        f.bridge(bus, bus + 1, bus + 1);
    return f;
}

inline std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs ticks until the run ends (bounded), virtual time moving on by the timer's period between them.
inline void runTicks(TestPortStatusPage& page, VirtualClock& clock, int most)
{
    for (int i = 0; i < most && page.form().checkBoxContinuousRun->isChecked(); ++i) {
        clock.advance(static_cast<std::uint64_t>(page.m_pRunTimer->interval()) * 1000000u);
        page.TimerGUIUpdate();
    }
}

} // namespace hvx::test
