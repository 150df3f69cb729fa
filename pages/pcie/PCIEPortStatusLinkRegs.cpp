// The port status page's link-controller operations for the Retrain and Preset tests: the requested-speed
// list, the advertised data rate per access family, Link Status decoding, the configuration bits the
// cycles write, the register dumps, the forced-preset fields and the preset each lane trained to.
#include "PCIEPortStatusWidget.h"

#include "PCIEPortStatusTables.h"
#include "ui_PCIEPortStatusWidget.h"

#include "access/PciePortAccess.h"
#include "access/RegFunctions.h"
#include "access/ToolLog.h"
#include "links/PCIELink.h"

#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

using portstatus::Join;

constexpr int kUnknownSpeed = 6;
constexpr int kUnknownWidth = 9;
constexpr std::uint32_t kSpeedControl = 0x290;
constexpr std::uint32_t kLaneStatus = 0x2E4;
constexpr std::uint32_t kStrap = 0x300;
constexpr std::uint32_t kCntl5 = 0x2DC;

std::string lowerHex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// One field of a register replaced: the value with `mask << shift` set to `field`.
std::uint32_t withField(std::uint32_t value, std::uint32_t mask, unsigned shift, std::uint32_t field)
{
    return (value & ~(mask << shift)) | ((field & mask) << shift);
}

const char* listText(int code)
{
    static const char* const texts[] = {"2.5 Gt/s", "5 Gt/s", "8 Gt/s", "16 Gt/s", "32 Gt/s"};
    return code >= 0 && code <= 4 ? texts[code] : "";
}

} // namespace

CPCIEPortStatusWidget::LinkFamily CPCIEPortStatusWidget::GetLinkFamily() const
{
    if (IsTwoCoreHost())
        return LinkFamily::TwoCore;
    if (IsDirectHost())
        return LinkFamily::Direct;
    if (m_bHostBridge14A4)
        return LinkFamily::Mapped;
    return LinkFamily::None;
}

const PortEntry* CPCIEPortStatusWidget::QualifiedEntry() const
{
    const int index = ui->comboBoxPortSelect->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_vecPorts.size()) || !m_bELNPCIEChipSet)
        return nullptr;
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
    return e.kind == PK_CHIPSET_RC ? &e : nullptr;
}

bool CPCIEPortStatusWidget::ReadPortRegister(std::uint32_t reg, std::uint32_t& value)
{
    const PortEntry* e = QualifiedEntry();
    if (!e)
        return false;
    switch (GetLinkFamily()) {
    case LinkFamily::TwoCore:
        value = PCIE_ReadPortRegDual(e->bus, e->devFn, reg);
        return true;
    case LinkFamily::Direct:
        value = PCIE_ReadPortReg(e->bus, e->devFn, reg);
        return true;
    case LinkFamily::Mapped:
        try {
            value = PCIE_ReadPortRegByMap(e->bus, e->devFn, reg);
            return true;
        } catch (const std::exception& ex) {
            CToolLog::Instance().Error << "Port " << e->name << ": " << ex.what() << std::endl;
            return false;
        }
    default:
        return false;
    }
}

bool CPCIEPortStatusWidget::WritePortRegister(std::uint32_t reg, std::uint32_t value)
{
    const PortEntry* e = QualifiedEntry();
    if (!e)
        return false;
    switch (GetLinkFamily()) {
    case LinkFamily::TwoCore:
        PCIE_WritePortRegDual(e->bus, e->devFn, reg, value);
        return true;
    case LinkFamily::Direct:
        PCIE_WritePortReg(e->bus, e->devFn, reg, value);
        return true;
    case LinkFamily::Mapped:
        try {
            PCIE_WritePortRegByMap(e->bus, e->devFn, reg, value);
            return true;
        } catch (const std::exception& ex) {
            CToolLog::Instance().Error << "Port " << e->name << ": " << ex.what() << std::endl;
            return false;
        }
    default:
        return false;
    }
}

// The lane select is core register 0x4E4 (0x48 on two-core parts), the core found from the port mapping.
bool CPCIEPortStatusWidget::ReadLaneSelect(std::uint32_t& value)
{
    const PortEntry* e = QualifiedEntry();
    if (!e)
        return false;
    switch (GetLinkFamily()) {
    case LinkFamily::TwoCore:
        value = PCIE_ReadCoreRegDual(e->bus, e->devFn, 0x48, 255);
        return true;
    case LinkFamily::Direct:
        value = PCIE_ReadCoreReg(e->bus, e->devFn, 0x4E4, 255);
        return true;
    case LinkFamily::Mapped:
        try {
            value = PCIE_ReadCoreRegByMap(e->bus, e->devFn, 0x4E4);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    default:
        return false;
    }
}

bool CPCIEPortStatusWidget::WriteLaneSelect(std::uint32_t value)
{
    const PortEntry* e = QualifiedEntry();
    if (!e)
        return false;
    switch (GetLinkFamily()) {
    case LinkFamily::TwoCore:
        PCIE_WriteCoreRegDual(e->bus, e->devFn, 0x48, value, 255);
        return true;
    case LinkFamily::Direct:
        PCIE_WriteCoreReg(e->bus, e->devFn, 0x4E4, value, 255);
        return true;
    case LinkFamily::Mapped:
        try {
            PCIE_WriteCoreRegByMap(e->bus, e->devFn, 0x4E4, value);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    default:
        return false;
    }
}

bool CPCIEPortStatusWidget::GetPortMaxSpeed(int index, int& speed)
{
    speed = kUnknownSpeed;
    if (index < 0 || index >= static_cast<int>(m_vecPorts.size()))
        return false;
    CPCIELink* link = m_vecPorts[static_cast<std::size_t>(index)].link;
    if (!link)
        return false;
    int max = link->GetMaxLinkSpeed();
    int current = kUnknownSpeed;
    const bool ok = link->GetPCIELinkSpeed(&current);
    if (max == kUnknownSpeed) {
        if (ok && current != kUnknownSpeed)
            speed = current;
    } else {
        if (link->m_bUpstreamKnownVendor) {
            const int upstream = link->GetUpstreamTargetLinkSpeed();
            if (upstream < max)
                max = upstream;
        }
        if (ok && current != kUnknownSpeed && max <= 4)
            speed = max;
    }
    return ok;
}

void CPCIEPortStatusWidget::GetMaxSpeedText(std::string& text, int& code)
{
    text = "NA";
    code = kUnknownSpeed;
    int max = kUnknownSpeed;
    GetPortMaxSpeed(ui->comboBoxPortSelect->currentIndex(), max);
    if (max >= 0 && max <= 4) {
        code = max;
        text = portstatus::SpeedText(max);
    }
}

void CPCIEPortStatusWidget::FillLinkSpeedList(int index)
{
    QComboBox* box = ui->comboBoxLinkSpeedMax;
    box->clear();
    int max = kUnknownSpeed;
    if (!GetPortMaxSpeed(index, max) || max == kUnknownSpeed)
        max = kUnknownSpeed;
    std::vector<int> codes;
    switch (max) {
    case 0:
    case 1:
    case 2:
        codes = {max};
        break;
    case 3:
        codes = {3, 2};
        break;
    case 4:
        codes = {4, 3, 2};
        break;
    default:
        break;
    }
    for (int code : codes)
        box->addItem(QString::fromLatin1(listText(code)), code);
    if (!codes.empty()) {
        box->setCurrentIndex(0);
        // The requested speed starts at the speed the link runs at, which the status checks expect too.
        int current = kUnknownSpeed;
        if (GetPortCurrentSpeed(index, current))
            for (std::size_t i = 1; i < codes.size(); ++i)
                if (codes[i] == current)
                    box->setCurrentIndex(static_cast<int>(i));
    }
    const bool enable = max >= 2 && max <= 4;
    for (QWidget* w : std::initializer_list<QWidget*>{ui->radioButtonLinkRetrainInLoop, ui->radioButtonLinkPresetInLoop,
                                                      ui->comboBoxPresetValue, ui->labelRetrainOrPresetSpeed,
                                                      ui->comboBoxLinkSpeedMax})
        w->setEnabled(enable);
}

int CPCIEPortStatusWidget::RequestedSpeed() const
{
    const QVariant data = ui->comboBoxLinkSpeedMax->currentData(Qt::UserRole);
    return data.isValid() ? data.toInt() : kUnknownSpeed;
}

bool CPCIEPortStatusWidget::ReadAdvertisedDataRate(int& speed)
{
    std::uint32_t value = 0;
    if (!ReadPortRegister(kSpeedControl, value))
        return false;
    if (value == 0xFFFFFFFFu)
        return true;
    const PortEntry* e = QualifiedEntry();
    std::uint16_t status = 0;
    PCI_readword(e->segment, e->bus, e->devFn, 0x6A, &status);
    if (!(status & 0x2000u)) {
        speed = kUnknownSpeed;
        return true;
    }
    if (GetLinkFamily() == LinkFamily::Mapped || m_bVessarHost || m_bCorvelHost || m_bXerrinHost || m_bZorvatHost) {
        const unsigned field = (value >> 8) & 7u;
        speed = field >= 1 && field <= 4 ? static_cast<int>(field) : 0;
    } else if (m_bHostBridge1480 || m_bPallixHost || m_bTolmiraHost) {
        speed = static_cast<int>((value >> 26) & 3u);
    } else {
        const unsigned field = (value >> 24) & 3u;
        speed = field == 3 ? 2 : field == 1 ? 1 : 0;
    }
    return true;
}

bool CPCIEPortStatusWidget::GetAdvertisedRateText(std::string& text, int& speed)
{
    text = "NA";
    speed = kUnknownSpeed;
    const int index = ui->comboBoxPortSelect->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_vecPorts.size()) || !m_vecPorts[static_cast<std::size_t>(index)].link)
        return false;
    if (!ReadAdvertisedDataRate(speed))
        return false;
    if (speed < 0 || speed > 4)
        return false;
    text = portstatus::SpeedText(speed);
    return true;
}

bool CPCIEPortStatusWidget::ReadLinkStatusRegister(std::uint16_t& value, std::string& hexText, std::string& speedText,
                                                   std::string& widthText, int& speed, int& width)
{
    value = 0;
    hexText = speedText = widthText = "NA";
    speed = kUnknownSpeed;
    width = kUnknownWidth;
    const PortEntry* e = QualifiedEntry();
    if (!e)
        return false;
    PCI_readword(e->segment, e->bus, e->devFn, 0x6A, &value);
    hexText = Join("0x", lowerHex(value));
    const unsigned field = value & 0xFu;
    if (field >= 1 && field <= 5) {
        speed = static_cast<int>(field) - 1;
        speedText = portstatus::SpeedText(speed);
    }
    static const struct {
        unsigned lanes;
        const char* text;
    } widths[] = {{1, "x1"}, {2, "x2"}, {4, "x4"}, {8, "x8"}, {12, "x12"}, {16, "x16"}, {32, "x32"}};
    const unsigned lanes = (value >> 4) & 0x3Fu;
    for (std::size_t i = 0; i < std::size(widths); ++i)
        if (widths[i].lanes == lanes) {
            width = static_cast<int>(i) + 1;
            widthText = widths[i].text;
        }
    return true;
}

namespace {

// A read-modify-write of one configuration dword of the entry: `change` turns the value read into the one
// written.
template <class Change> bool rewriteConfig(const PortEntry& e, std::uint32_t offset, Change change)
{
    std::uint32_t value = 0;
    if (offset < 0x100) {
        if (!PCI_readdword(e.segment, e.bus, e.devFn, offset, &value))
            return false;
        return PCI_writedword(e.segment, e.bus, e.devFn, offset, change(value)) != 0;
    }
    if (!PCI_readdwordEx(e.segment, e.bus, e.devFn, offset, &value))
        return false;
    return PCI_writedwordEx(e.segment, e.bus, e.devFn, offset, change(value));
}

} // namespace

bool CPCIEPortStatusWidget::SetPerformEqualization(bool on)
{
    const PortEntry* e = QualifiedEntry();
    return e && rewriteConfig(*e, 0x274, [on](std::uint32_t v) { return on ? v | 1u : v & ~1u; });
}

bool CPCIEPortStatusWidget::SetPortTargetLinkSpeed(int speed)
{
    const PortEntry* e = QualifiedEntry();
    const std::uint32_t encoding = speed >= 0 && speed <= 4 ? static_cast<std::uint32_t>(speed) + 1 : 1;
    return e && rewriteConfig(*e, 0x88, [encoding](std::uint32_t v) { return withField(v, 0xF, 0, encoding); });
}

bool CPCIEPortStatusWidget::SetPortRetrainLink(bool on)
{
    const PortEntry* e = QualifiedEntry();
    // Link Status, the upper half, is written back as read: its set bandwidth-change bits are cleared.
    return e && rewriteConfig(*e, 0x68, [on](std::uint32_t v) { return on ? v | 0x20u : v & ~0x20u; });
}

void CPCIEPortStatusWidget::AppendLCControlRegisters(std::string& text, std::uint32_t (&values)[5])
{
    static const struct {
        std::uint32_t reg;
        const char* label;
    } regs[] = {{0x2C4, "PCIE_LC_CNTL2:0x"}, {0x2D4, "PCIE_LC_CNTL3:0x"}, {0x2D8, "PCIE_LC_CNTL4:0x"},
                {0x2DC, "PCIE_LC_CNTL5:0x"}, {0x374, "PCIE_LC_CNTL8:0x"}};
    for (std::size_t i = 0; i < std::size(regs); ++i)
        if (ReadPortRegister(regs[i].reg, values[i]))
            text += Join(regs[i].label, lowerHex(values[i]), ", ");
}

void CPCIEPortStatusWidget::AppendLCStateRegisters(std::string& text, std::uint32_t (&values)[6])
{
    for (std::uint32_t i = 0; i < 6; ++i)
        if (ReadPortRegister(0x294 + 4 * i, values[i]))
            text += Join("PCIE_LC_STATE", std::to_string(i), ":0x", lowerHex(values[i]), ", ");
}

bool CPCIEPortStatusWidget::GetPresetFields(PresetFields& f) const
{
    const int speed = RequestedSpeed();
    switch (GetLinkFamily()) {
    case LinkFamily::TwoCore:
        f = PresetFields{0x2D8, false, 0, 8, 17, 18};
        return true;
    case LinkFamily::Direct:
        if (speed == 2)
            f = PresetFields{0x2D8, true, 0, 8, 17, 18};
        else if (speed == 3)
            f = PresetFields{0x374, true, 1, 0, 12, 13};
        else
            return false;
        return true;
    case LinkFamily::Mapped:
        if (speed < 2 || speed > 4)
            return false;
        f = PresetFields{speed == 2 ? 0x390u : speed == 3 ? 0x394u : 0x400u, true,
                         static_cast<std::uint32_t>(speed - 2), 2, 10, 11};
        return true;
    default:
        return false;
    }
}

bool CPCIEPortStatusWidget::SetForcedPreset(unsigned mode, bool force, unsigned preset)
{
    PresetFields f;
    if (!QualifiedEntry() || !GetPresetFields(f))
        return false;
    std::uint32_t value = 0;
    if (f.cntl5) {
        if (!ReadPortRegister(kCntl5, value) || !WritePortRegister(kCntl5, withField(value, 3, 0, f.rate)))
            return false;
    }
    const auto field = [&](std::uint32_t mask, unsigned shift, std::uint32_t v) {
        std::uint32_t current = 0;
        return ReadPortRegister(f.reg, current) && WritePortRegister(f.reg, withField(current, mask, shift, v));
    };
    if (!field(3, f.modeShift, mode & 3u) || !field(1, f.forceBit, force ? 1u : 0u) ||
        !field(0xF, f.presetShift, preset & 0xFu))
        return false;
    return ReadPortRegister(f.reg, value);
}

bool CPCIEPortStatusWidget::ReadLaneReversalStrap(unsigned& strap, bool log)
{
    std::uint32_t value = 0;
    if (!ReadPortRegister(kStrap, value))
        return false;
    strap = (value >> 14) & 1u;
    if (log)
        LogRunLine(Join("STRAP_REVERSE_LC_LANES:", std::to_string(strap)), true, false);
    return true;
}

bool CPCIEPortStatusWidget::ReadLanePreset(int lane, int& preset, std::uint32_t& raw)
{
    if (!QualifiedEntry() || GetLinkFamily() == LinkFamily::None || lane < 0 || lane > 15)
        return false;
    unsigned strap = 0;
    if (!ReadLaneReversalStrap(strap, lane == 0))
        return false;
    const std::uint32_t select = 1u << (16 + (strap ? 15 - lane : lane));
    // The lane select is the core's: the value found is written back after the read.
    std::uint32_t saved = 0;
    if (!ReadLaneSelect(saved) || !WriteLaneSelect(select))
        return false;
    const bool ok = ReadPortRegister(kLaneStatus, raw);
    WriteLaneSelect(saved);
    if (!ok)
        return false;
    preset = static_cast<int>(raw & 0xFu);
    return true;
}

int CPCIEPortStatusWidget::LaneCount() const
{
    static const int lanes[] = {0, 1, 2, 4, 8, 12, 16, 16};
    return m_nStartWidth >= 1 && m_nStartWidth <= 7 ? lanes[m_nStartWidth] : 0;
}
