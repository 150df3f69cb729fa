// The port status page's link-controller state history: how many entries a port has, which register
// and byte hold entry n per port kind and host, the core selector tables of the index-core hosts, and
// the incremental refresh of the view.
#include "PCIEPortStatusWidget.h"

#include "ui_PCIEPortStatusWidget.h"

#include "access/PciePortAccess.h"
#include "access/RegFunctions.h"
#include "access/SouthBridgeAB.h"
#include "api/ELNDG_DeviceList.h"

#include <QStandardItemModel>

#include <stdexcept>

namespace {

const char* const kLCStateNames[60] = {
    "s_Detect_Quiet", "s_Start_Common_Mode", "s_Check_Common_Mode", "s_Rcvr_Detect", "s_No_Rcvr_Loop",
    "s_Poll_Quiet", "s_Poll_Active", "s_Poll_Compliance", "s_Poll_Config", "s_Config_Step1", "s_Config_Step3",
    "s_Config_Step5", "s_Config_Step2", "s_Config_Step4", "s_Config_Step6", "s_Config_Idle", "Rcv_L0_and_Tx_L0",
    "Rcv_L0_and_Tx_L0_Idle", "Rcv_L0_and_Tx_L0s", "Rcv_L0_and_Tx_L0s_FTS", "Rcv_L0s_and_Tx_L0",
    "Rcv_L0s_and_Tx_L0_Idle", "Rcv_L0s_and_Tx_L0s", "Rcv_L0s_and_Tx_L0s_FTS", "s_L1_Entry", "s_L1_Idle",
    "s_L1_Wait", "s_L1", "s_L23_Stall", "s_L23_Entry", "s_L23_Idle", "s_L23_Ready", "s_Recovery_Lock",
    "s_Recovery_Config", "s_Recovery_Idle", "s_Training_Bit", "s_Rcvd_Loopback", "s_Rcvd_Loopback_Idle",
    "s_Rcvd_Reset_Idle", "s_Rcvd_Disable_Entry", "s_Rcvd_Disable_Idle", "s_Rcvd_Disable", "s_Detect_Idle",
    "s_L23_Wait", "Rcv_L0s_Skp_and_Tx_L0", "Rcv_L0s_Skp_and_Tx_L0_Idle", "Rcv_L0s_Skp_and_Tx_L0s",
    "Rcv_L0s_Skp_and_Tx_L0s_FTS", "s_Config_Step2b", "s_Recovery_Speed", "s_Poll_Compliance_Idle",
    "s_Rcvd_Loopback_Speed", "s_Recovery_Eq0", "s_Recovery_Eq1", "s_Recovery_Eq2", "s_Recovery_Eq3", "s_L1_1",
    "s_L1_2_Entry", "s_L1_2_Idle", "s_L1_2_Exit",
};

constexpr int kEntries = 48;
constexpr std::uint32_t kUnreadable = 0xFFFFFFFFu;
constexpr std::uint32_t kPortSelect = 0x12;

// The port select's low byte replaced by `bit`, the read, then the select put back as it was, so that
// no other user of the core finds its port selection moved.
template <class ReadSelect, class WriteSelect, class Read>
std::uint32_t readSelected(ReadSelect readSelect, WriteSelect writeSelect, std::uint32_t bit, Read read)
{
    const std::uint32_t saved = readSelect();
    writeSelect((saved & ~0xFFu) | (bit & 0xFFu));
    const std::uint32_t value = read();
    writeSelect(saved);
    return value;
}

// The first j below `count` whose misc register (base + j) names the port, or -1.
int findMiscPort(const PortEntry& e, std::uint32_t base, int count)
{
    for (int j = 0; j < count; ++j)
        if ((NB_ReadMiscReg(e.segment, e.bus, 0, base + static_cast<std::uint32_t>(j)) & 0xFFu) == e.devFn)
            return j;
    return -1;
}

} // namespace

bool CPCIEPortStatusWidget::IsIndexCoreHost() const
{
    return m_bHostBridge5956 || m_bKW780Host || m_bHostBridge5A1x || m_bFerrithHost || m_bYorvaneHost ||
           m_bOrvantaHost || m_bHostBridge1520 || m_bHaskorHost || m_bWistmarHost || m_bGrelmontHost ||
           m_bJeltraHost || m_bHostBridge1A00 || m_bLurvaneHost;
}

int CPCIEPortStatusWidget::GetLCStateEntryCount(const PortEntry& e) const
{
    switch (e.kind) {
    case PK_CHIPSET_RC:
    case PK_NBSB_RC:
        return IsIndexCoreHost() || IsTwoCoreHost() || IsDirectHost() || m_bHostBridge14A4 ? 48 : 24;
    case PK_SB_RC:
        return 48;
    case PK_GFX_EP:
    case PK_GFX_SWITCH_UP:
        return e.core == 2 || e.core == 3 || e.core == 4 || e.core == 7 ? 48 : 24;
    case PK_SB_EP:
        return e.core == 2 ? 48 : 24;
    default:
        return 0;
    }
}

void CPCIEPortStatusWidget::GetCoreSelector(const PortEntry& e, std::uint32_t& c, unsigned& p) const
{
    const unsigned d = e.devFn >> 3;
    c = 0;
    p = 0;
    if (m_bHostBridge5A1x || m_bHostBridge5956) {
        if (d <= 1) {
            return;
        } else if (d == 8) {
            c = 5;
        } else if ((d >= 2 && d <= 7) || d == 9 || d == 10) {
            c = 4;
            p = d - 2;
        } else if (d == 11 || d == 12) {
            c = 6;
            p = d - 11;
        } else {
            c = 3;
            p = d - 13;
        }
        if ((d >= 4 && d <= 7) || d == 9 || d == 10) {
            const std::uint32_t g = NB_ReadMiscReg(e.segment, e.bus, 0, 0x67) & 0x1F;
            // Columns D = 4, 5, 6, 7, 9, 10; -1 keeps p = D - 2.
            static const struct {
                std::uint32_t g;
                int p[6];
            } table[] = {
                {1, {0, -1, -1, -1, 1, -1}}, {2, {0, -1, -1, -1, 1, 2}},  {4, {0, -1, 1, 2, 3, 4}},
                {10, {0, -1, 1, -1, 2, 2}},  {11, {0, 1, 2, 3, 4, 5}},    {12, {0, -1, 1, -1, 2, -1}},
            };
            const int column = d <= 7 ? static_cast<int>(d) - 4 : static_cast<int>(d) - 5;
            for (const auto& row : table)
                if (row.g == g) {
                    c = 7;
                    if (row.p[column] >= 0)
                        p = static_cast<unsigned>(row.p[column]);
                }
        }
        return;
    }
    if (d <= 1)
        return;
    p = d - 2;
    if (m_bLurvaneHost) {
        const int j = findMiscPort(e, 0x30, 10);
        if (j >= 0 && j <= 4) {
            c = 0x140;
            p = static_cast<unsigned>(j);
        } else if (j >= 5) {
            c = 0x141;
            p = static_cast<unsigned>(j - 5);
        } else {
            c = 0x141;
            p = 5;
        }
    } else if (m_bHaskorHost || m_bWistmarHost || m_bJeltraHost || m_bHostBridge1A00) {
        const int j = findMiscPort(e, 0x30, 5);
        c = 0x140;
        p = j >= 0 ? static_cast<unsigned>(j) : 5;
    } else if (m_bGrelmontHost) {
        const int j = findMiscPort(e, 0x30, 7);
        if (j == 0 || j == 1) {
            c = 0x140;
            p = static_cast<unsigned>(j);
        } else if (j >= 2) {
            c = 0x141;
            p = static_cast<unsigned>(j - 2);
        } else {
            c = 0x141;
            p = 5;
        }
    } else {
        c = m_bFerrithHost || m_bOrvantaHost ? 0x201 : 0;
    }
    if (d > 8) {
        c = 2;
        p = d - 9;
        return;
    }
    if (d < 4)
        return;
    std::uint32_t g = 0;
    if (m_bFerrithHost || m_bYorvaneHost || m_bOrvantaHost || m_bHostBridge1520) {
        c = 0x101;
        g = PCIE_ReadPortIndReg2(e.segment, e.bus, 0, 0x1300080);
    } else if (m_bGrelmontHost) {
        c = 0x142;
        const int j = findMiscPort(e, 0x37, 5);
        p = j >= 0 ? static_cast<unsigned>(j) : 5;
        return;
    } else {
        c = 1;
        g = (NB_ReadMiscReg(e.segment, e.bus, 0, 0x67) >> 4) & 0xF;
    }
    if (g == 0xFF) {
        const int j = findMiscPort(e, 0x37, 5);
        p = j >= 0 ? static_cast<unsigned>(j) : 5;
        return;
    }
    // Rows g = 0 to 4, columns D = 4 to 8.
    static const unsigned table[5][5] = {
        {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 0, 2, 0, 0}, {1, 0, 2, 3, 0}, {1, 2, 3, 4, 0},
    };
    p = g <= 4 ? table[g][d - 4] : 0;
}

std::uint32_t CPCIEPortStatusWidget::ReadLCStateRegister(const PortEntry& e, int n)
{
    if (n < 0 || n >= kEntries)
        return kUnreadable;
    const bool byteForm = (e.kind == PK_GFX_SWITCH_UP && (e.core == 4 || e.core == 7)) ||
                          (e.kind == PK_CHIPSET_RC && (IsTwoCoreHost() || IsDirectHost() || m_bHostBridge14A4));
    CELNDG_ResourceAccess* gpu = e.pELNResource;
    if (n < 24) {
        const std::uint32_t r = byteForm ? 0x294u + 4u * static_cast<std::uint32_t>(n / 4)
                                         : 0xA5u + static_cast<std::uint32_t>(n / 4);
        switch (e.kind) {
        case PK_CHIPSET_RC:
            if (!m_bELNPCIEChipSet)
                return kUnreadable;
            if (m_bHostBridge14A4) {
                try {
                    return PCIE_ReadPortRegByMap(e.bus, e.devFn, r);
                } catch (const std::exception&) {
                    return kUnreadable;
                }
            }
            if (IsDirectHost())
                return PCIE_ReadPortReg(e.bus, e.devFn, r);
            if (IsTwoCoreHost())
                return PCIE_ReadPortRegDual(e.bus, e.devFn, r);
            return PCIE_ReadPortIndReg(e.segment, e.bus, e.devFn, r);
        case PK_SB_EP:
            return m_bELNPCIEChipSet ? AXINDPregr32(r) : kUnreadable;
        case PK_GFX_EP:
        case PK_GFX_SWITCH_UP:
            if (!gpu)
                return kUnreadable;
            switch (e.core) {
            case 4:
                return gpu->SMNRegRead32(0x11140000u + r);
            case 3:
                return gpu->PCIERegRead32(0x10010000u + r);
            case 7:
                return gpu->SMNRegRead32(0x1A340000u + r);
            default:
                return gpu->PCIEPortRegRead32(r);
            }
        case PK_NBSB_RC:
            return m_bELNPCIEChipSet ? PCIE_ReadPortIndRegUnhidden(e.segment, e.bus, e.devFn, r) : kUnreadable;
        case PK_SB_RC:
            return RCINDPregr32(e.devFn & 3u, r);
        default:
            return kUnreadable;
        }
    }
    const std::uint32_t r = byteForm ? 0x88u + 4u * static_cast<std::uint32_t>((n - 24) / 4)
                                     : 0x22u + static_cast<std::uint32_t>((n - 24) / 4);
    switch (e.kind) {
    case PK_CHIPSET_RC:
    case PK_NBSB_RC:
        if (IsIndexCoreHost()) {
            std::uint32_t c = 0;
            unsigned p = 0;
            GetCoreSelector(e, c, p);
            const std::uint32_t select = (c << 16) + kPortSelect;
            return readSelected([&] { return PCIE_ReadPortIndReg2(e.segment, e.bus, 0, select); },
                                [&](std::uint32_t v) { PCIE_WritePortIndReg2(e.segment, e.bus, 0, select, v); },
                                1u << p, [&] { return PCIE_ReadPortIndReg2(e.segment, e.bus, 0, (c << 16) + r); });
        }
        if (IsTwoCoreHost())
            return PCIE_ReadCoreRegDual(e.bus, e.devFn, r, 255);
        if (IsDirectHost())
            return PCIE_ReadCoreReg(e.bus, e.devFn, r, 255);
        if (m_bHostBridge14A4) {
            try {
                return PCIE_ReadCoreRegByMap(e.bus, e.devFn, r);
            } catch (const std::exception&) {
                return kUnreadable;
            }
        }
        return kUnreadable;
    case PK_SB_EP:
        return readSelected([] { return AXINDCregr32(kPortSelect); },
                            [](std::uint32_t v) { AXINDCregw32(kPortSelect, v); }, 1u, [r] { return AXINDCregr32(r); });
    case PK_SB_RC: {
        const unsigned d = e.devFn >> 3;
        const std::uint32_t bit = d >= 21 ? 1u << (d - 21) : 1u;
        return readSelected([] { return RCINDCregr32(kPortSelect); },
                            [](std::uint32_t v) { RCINDCregw32(kPortSelect, v); }, bit, [r] { return RCINDCregr32(r); });
    }
    case PK_GFX_EP:
    case PK_GFX_SWITCH_UP:
        if (!gpu)
            return kUnreadable;
        switch (e.core) {
        case 4:
            return readSelected([gpu] { return gpu->SMNRegRead32(0x11180048); },
                                [gpu](std::uint32_t v) { gpu->SMNRegWrite32(0x11180048, v); }, 1u,
                                [gpu, r] { return gpu->SMNRegRead32(0x11180000u + r); });
        case 3:
            return readSelected([gpu] { return gpu->PCIERegRead32(0x1400012); },
                                [gpu](std::uint32_t v) { gpu->PCIERegWrite32(0x1400012, v); }, 1u,
                                [gpu, r] { return gpu->PCIERegRead32(0x1400000u + r); });
        case 2:
            return readSelected([gpu] { return gpu->PCIERegRead32(kPortSelect); },
                                [gpu](std::uint32_t v) { gpu->PCIERegWrite32(kPortSelect, v); }, 1u,
                                [gpu, r] { return gpu->PCIERegRead32(r); });
        case 7:
            return readSelected([gpu] { return gpu->SMNRegRead32(0x1A380048); },
                                [gpu](std::uint32_t v) { gpu->SMNRegWrite32(0x1A380048, v); }, 1u,
                                [gpu, r] { return gpu->SMNRegRead32(0x1A380000u + r); });
        default:
            return kUnreadable;
        }
    default:
        return kUnreadable;
    }
}

std::uint8_t CPCIEPortStatusWidget::ReadLCStateEntry(const PortEntry& e, int n)
{
    if (n < 0 || n >= kEntries)
        return 0xFF;
    return static_cast<std::uint8_t>(ReadLCStateRegister(e, n) >> (8 * (n % 4)));
}

void CPCIEPortStatusWidget::UpdateLCStateView(int index)
{
    if (index < 0 || index >= static_cast<int>(m_vecPorts.size()))
        return;
    const PortEntry& e = m_vecPorts[static_cast<std::size_t>(index)];
    const int count = GetLCStateEntryCount(e);
    int values[kEntries] = {};
    // Four entries share a register: read each register once.
    for (int n = 0; n < count; n += 4) {
        const std::uint32_t reg = ReadLCStateRegister(e, n);
        for (int k = 0; k < 4 && n + k < count; ++k)
            values[n + k] = static_cast<int>((reg >> (8 * k)) & 0xFFu);
    }
    bool redraw = false;
    if (index != m_nLCStatePort) {
        m_nLCStatePort = index;
        m_pLCStateModel->setRowCount(count);
        redraw = true;
    }
    for (int i = 0; i < count; ++i) {
        if (!redraw && values[i] == m_vecLastLCState[static_cast<std::size_t>(i)])
            continue;
        if (values[i] >= 60) {
            m_pLCStateModel->setItem(i, 0, new QStandardItem(QStringLiteral("N/A")));
            m_pLCStateModel->setItem(i, 1, new QStandardItem(QString()));
        } else {
            m_pLCStateModel->setItem(i, 0, new QStandardItem(QStringLiteral("0x%1").arg(values[i], 2, 16, QLatin1Char('0'))));
            m_pLCStateModel->setItem(i, 1, new QStandardItem(QString::fromLatin1(kLCStateNames[values[i]])));
        }
        m_vecLastLCState[static_cast<std::size_t>(i)] = values[i];
    }
}
