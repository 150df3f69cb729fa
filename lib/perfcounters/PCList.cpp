// The counter-list builder: the chipset decision table, the per-device steps and the support filter.
#include "perfcounters/PCList.h"

#include "access/PciePortAccess.h"
#include "access/ToolLog.h"
#include "controls/i2c/NBDetect.h"
#include "perfcounters/GroupRegistry.h"
#include "perfcounters/PerformanceCounters.h"

#include <exception>
#include <ostream>

CPC_List::~CPC_List() = default;

bool CPC_List::GetCounters(int index, CPerformanceCounters** group) const
{
    if (index < 0 || index >= GetCount() || !group)
        return false;
    *group = m_groups[static_cast<std::size_t>(index)].get();
    return true;
}

bool CPC_List::SetDevices(const std::vector<CELNDG_ResourceAccess*>& devices)
{
    m_devices = devices;
    return true;
}

bool CPC_List::Flag(int n) const
{
    return m_pFlags && n >= 0 && n < static_cast<int>(m_pFlags->size()) && (*m_pFlags)[static_cast<std::size_t>(n)];
}

std::unique_ptr<CPerformanceCounters> CPC_List::Create(const char* className, const PerfGroupArgs& args)
{
    PerfGroupCreator creator = FindPerfGroupClass(className);
    if (!creator)
        return nullptr;
    try {
        return creator(args);
    } catch (const std::exception& e) {
        // One group that cannot be built must not cost the groups after it.
        CToolLog::Instance().Error << e.what() << std::endl;
    } catch (...) {
        CToolLog::Instance().Error << "CPC_List::Build() - " << className << " could not be created" << std::endl;
    }
    return nullptr;
}

void CPC_List::Add(const char* className, const PerfGroupArgs& args, bool mode)
{
    std::unique_ptr<CPerformanceCounters> group = Create(className, args);
    if (!group)
        return;
    if (mode)
        group->SetMode(m_bMode);
    m_groups.push_back(std::move(group));
}

namespace {
PerfGroupArgs none()
{
    return {};
}
PerfGroupArgs sbd(std::uint16_t s, std::uint8_t b, std::uint8_t d)
{
    PerfGroupArgs a;
    a.segment = s;
    a.bus = b;
    a.devfn = d;
    return a;
}
PerfGroupArgs sbdFlag(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint32_t flag)
{
    PerfGroupArgs a = sbd(s, b, d);
    a.flag = flag;
    return a;
}
PerfGroupArgs busDev(std::uint8_t b, std::uint8_t d)
{
    return sbd(0, b, d);
}
PerfGroupArgs device(CELNDG_ResourceAccess* access, std::uint8_t selector = 0)
{
    PerfGroupArgs a;
    a.access = access;
    a.selector = selector;
    return a;
}
std::uint8_t devfnOf(const CNBDetect::Entry& e)
{
    return static_cast<std::uint8_t>(e.device * 8 + (e.function & 7));
}
} // namespace

void CPC_List::Build()
{
    if (Flag(0))
        BuildChipsetPart();
    BuildDevicePart();
    // Support filter: the groups whose block is absent leave; the others keep their order.
    std::vector<std::unique_ptr<CPerformanceCounters>> kept;
    for (auto& g : m_groups)
        if (g->IsSupported())
            kept.push_back(std::move(g));
    m_groups = std::move(kept);
}

void CPC_List::BuildChipsetPart()
{
    const std::vector<CNBDetect::Entry>& bridges = CNBDetect::Instance().GetList();
    const bool inMode = m_bMode;
    const std::uint8_t firstBus = bridges.empty() ? 0 : bridges.front().bus;
    auto F = [this](int n) { return Flag(n); };

    if (F(4) || F(6))
        Add("CPC_PCIERC_KW400", none(), true);
    if (F(5) || F(7))
        Add("CPC_PCIERC_KF410", none(), true);
    if (F(8))
        Add("CPC_PCIERC_KT580", none(), true);
    if (F(9) || F(11))
        Add("CPC_PCIERC_KW600", none(), true);
    if (!inMode) {
        if (F(13))
            Add("CPC_PCIE_JH400", none(), false);
        if (F(14))
            Add("CPC_PCIE_JH450", none(), false);
        if (F(15))
            Add("CPC_PCIE_JH600", none(), false);
        if (F(16))
            Add("CPC_PCIE_JH700", none(), false);
        if (F(17))
            Add("CPC_PCIE_JH800", none(), false);
        if (F(18) && !F(3))
            Add("CPC_PCIE_JH900", none(), false);
        if (F(6) || F(8))
            Add("CPC_HTLink_KW480", none(), false);
        if (F(7))
            Add("CPC_HTLink_KW485", none(), false);
    }
    if (F(7))
        Add("CPC_LDTSTOP_KW485", none(), false);
    if (F(11) && !inMode)
        Add("CPC_HTLink_KW690", none(), false);
    if (F(11))
        Add("CPC_LDTSTOP_efficiency", none(), false);
    if (F(12) || F(20) || F(19) || F(21)) {
        if (!inMode) {
            Add("CPC_IOC_CCLK_KT790", sbd(0, 0, 0), false);
            Add("CPC_NB_RetryCounters", sbd(0, 0, 0), false);
            Add("CPC_CPU_RetryCounters", none(), false);
            Add(F(21) ? "CPC_HTLink_KW780" : "CPC_HTLink_KT790", none(), false);
        }
        if (F(22)) {
            const std::uint32_t x = (F(18) || F(17)) ? 1 : 0;
            Add("CPC_LDTSTOP_KW880_HT1", sbdFlag(0, 0, 0, x), false);
            Add("CPC_LDTSTOP_KW880_HT3", sbdFlag(0, 0, 0, x), false);
        } else {
            Add("CPC_LDTSTOP_KT790_HT1", sbd(0, 0, 0), false);
            Add("CPC_LDTSTOP_KT790_HT3", sbd(0, 0, 0), false);
        }
    }
    if (F(23) || F(24) || F(25)) {
        if (!inMode)
            Add("CPC_CPU_RetryCounters", none(), false);
        CToolLog::Instance().Debug << "KT890 compatible chipset detected" << std::endl;
        for (const auto& nb : bridges) {
            const std::uint8_t d = devfnOf(nb);
            CToolLog::Instance().Debug << "bn = 0x" << std::hex << static_cast<unsigned>(nb.bus) << std::dec
                                       << std::endl;
            if (!inMode) {
                Add("CPC_IOC_CCLK_KT790", sbd(0, nb.bus, d), false);
                Add("CPC_NB_RetryCounters", sbd(0, nb.bus, d), false);
                Add("CPC_HTLink_KT890", sbd(0, nb.bus, d), false);
            }
            Add("CPC_LDTSTOP_KT790_HT1", sbd(0, nb.bus, d), false);
            Add("CPC_LDTSTOP_KT790_HT3", sbd(0, nb.bus, d), false);
        }
    }
    if (!inMode && F(26)) {
        Add("CPC_IOC_FERRITH", sbd(0, 0, 0), false);
        Add("CPC_ORB_FERRITH", sbd(0, 0, 0), false);
        Add("CPC_GMC_FERRITH", none(), false);
        Add("CPC_Stutter_FERRITH", none(), false);
        Add("CPC_JOQ_FERRITH", busDev(0, 0), false);
    }
    if (!inMode && (F(27) || F(29))) {
        Add("CPC_IOC_FERRITH", sbd(0, 0, 0), false);
        Add("CPC_ORB_FERRITH", sbd(0, 0, 0), false);
        Add("CPC_GMC_YORVANE", none(), false);
        Add("CPC_Stutter_FERRITH", none(), false);
        Add("CPC_JOQ_FERRITH", busDev(0, 0), false);
    }
    if (F(32)) {
        Add("CPC_IOC_WISTMAR", sbd(0, 0, 0), false);
        Add("CPC_ORB_WISTMAR", sbd(0, 0, 0), false);
    }
    if (!inMode && F(31)) {
        Add("CPC_IOC_HASKOR", sbd(0, 0, 0), false);
        Add("CPC_ORB_HASKOR", sbd(0, 0, 0), false);
        Add("CPC_GMCON_HASKOR", none(), false);
        Add("CPC_Stutter_HASKOR", none(), false);
        Add("CPC_DSM_HASKOR", none(), false);
    }
    if (F(28)) {
        Add("CPC_IOMMU_ORVANTA_L1", sbd(0, 0, 0), true);
        Add("CPC_IOMMU_ORVANTA_L2", sbd(0, 0, 0), true);
        if (!inMode) {
            Add("CPC_GMC_ORVANTA", none(), false);
            Add("CPC_ORB_ORVANTA", sbd(0, 0, 0), false);
            Add("CPC_IOC_FERRITH", sbd(0, 0, 0), false);
            Add("CPC_JEZ_ORVANTA", none(), false);
            Add("CPC_JOQ_ORVANTA", busDev(0, 0), false);
            Add("CPC_Stutter_ORVANTA", none(), false);
        }
    }
    if (!inMode && F(30)) {
        Add("CPC_GMCON_GRELMONT", none(), false);
        Add("CPC_Stutter_GRELMONT", none(), false);
        Add("CPC_IOC_GRELMONT", sbd(0, 0, 0), false);
        Add("CPC_ORB_GRELMONT", sbd(0, 0, 0), false);
        Add("CPC_IOMMU_GRELMONT_L1", sbd(0, 0, 0), false);
        Add("CPC_IOMMU_GRELMONT_L2", sbd(0, 0, 0), false);
        Add("CPC_IOMMU_ATC_GRELMONT", none(), false);
        Add("CPC_CHUB_GRELMONT", none(), false);
        Add("CPC_DSM_GRELMONT", none(), false);
    }
    if (!inMode && F(33)) {
        Add("CPC_IOC_HASKOR", sbd(0, 0, 0), false);
        Add("CPC_ORB_HASKOR", sbd(0, 0, 0), false);
        Add("CPC_GMCON_JELTRA", none(), false);
        Add("CPC_IOMMU_JELTRA_L1", sbd(0, 0, 0), false);
        Add("CPC_IOMMU_GRELMONT_L2", sbd(0, 0, 0), false);
        Add("CPC_Stutter_JELTRA", none(), false);
        Add("CPC_DSM_JELTRA", none(), false);
    }
    if (!inMode && F(35)) {
        Add("CPC_IOC_LURVANE", sbd(0, 0, 0), false);
        Add("CPC_ORB_LURVANE", sbd(0, 0, 0), false);
        Add("CPC_GMCON_LURVANE", none(), false);
        Add("CPC_Stutter_LURVANE", none(), false);
        Add("CPC_Stutter_MORREK", none(), false);
        Add("CPC_IOMMU_LURVANE_L1", sbd(0, 0, 0), false);
        Add("CPC_IOMMU_LURVANE_L2", sbd(0, 0, 0), false);
        Add("CPC_IOMMU_ATC_LURVANE", none(), false);
        Add("CPC_CHUB_LURVANE", none(), false);
        Add("CPC_DSM_LURVANE", none(), false);
    }
    if (!inMode && F(39))
        for (const auto& nb : bridges) {
            Add("CPC_NBIO_MORVANE", busDev(nb.bus, 0), false);
            Add("CPC_IOMMU_MORVANE_L1", busDev(nb.bus, 0), false);
            Add("CPC_IOMMU_MORVANE_L2", busDev(nb.bus, 0), false);
        }
    if (!inMode && (F(40) || F(41))) {
        Add("CPC_NBIO_NESTRIAL", busDev(0, 0), false);
        Add("CPC_IOMMU_NESTRIAL_L1", busDev(0, 0), false);
        Add("CPC_IOMMU_NESTRIAL_L2", busDev(0, 0), false);
    }
    if (F(12))
        Add("CPC_PCIE_TXCLK_KT790", none(), true);
    if (F(20) || F(19))
        Add("CPC_PCIE_TXCLK_KP790", none(), true);
    if (F(21))
        Add("CPC_PCIE_TXCLK_KW780", none(), true);
    if (F(23) || F(25) || F(24))
        for (const auto& nb : bridges) {
            const std::uint8_t d = devfnOf(nb);
            Add("CPC_PCIE_TXCLK_KT890", sbd(nb.segment, nb.bus, d), true);
            if (!inMode) {
                Add("CPC_IOMMU_KT890_L1", sbd(nb.segment, nb.bus, d), false);
                Add("CPC_IOMMU_KT890_L2", sbd(nb.segment, nb.bus, d), false);
            }
        }
    if (F(26) || F(28))
        Add("CPC_PCIE_TXCLK_FERRITH", none(), true);
    if (F(27) || F(29))
        Add("CPC_PCIE_TXCLK_YORVANE", none(), true);
    if (F(30))
        Add("CPC_PCIE_TXCLK_GRELMONT", none(), true);
    if (F(31) || F(33))
        Add("CPC_PCIE_TXCLK_HASKOR", none(), true);
    if (F(34))
        Add("CPC_PCIE_TXCLK_GORRIN", none(), true);
    if (F(36))
        Add("CPC_PCIE_TXCLK_MORREK", none(), true);
    else if (F(35))
        Add("CPC_PCIE_TXCLK_LURVANE", none(), true);
    if (F(39))
        for (const auto& nb : bridges)
            Add("CPC_PCIE_TXCLK_MORVANE", busDev(nb.bus, 0), true);
    if (F(40) || F(41))
        Add("CPC_PCIE_TXCLK_NESTRIAL", none(), true);
    if (F(42))
        for (const auto& nb : bridges)
            Add("CPC_PCIE_TXCLK_YENNICK", busDev(nb.bus, 0), true);
    if (F(43))
        Add("CPC_PCIE_TXCLK_PALLIX", busDev(firstBus, 0), true);
    if (F(44))
        Add("CPC_PCIE_TXCLK_SENNETOR", busDev(firstBus, 0), true);
    if (F(45))
        Add(F(46) ? "CPC_PCIE_TXCLK_WYNDRAL" : "CPC_PCIE_TXCLK_VESSAR", busDev(firstBus, 0), true);
    if (F(48))
        Add("CPC_PCIE_TXCLK_CORVEL", busDev(firstBus, 0), true);
    if (F(49))
        Add("CPC_PCIE_TXCLK_XERRIN", busDev(firstBus, 0), true);
    if (F(50))
        Add("CPC_PCIE_TXCLK_ZORVAT", busDev(firstBus, 0), true);
    if (F(47))
        for (const auto& nb : bridges)
            Add("CPC_PCIE_TXCLK_XALVOR", busDev(nb.bus, 0), true);
    for (const auto& entry : CVendralFactory::Instance().Entries()) {
        PerfGroupArgs a;
        a.portEntry = dynamic_cast<CVendralPortAccess*>(entry.get());
        if (a.portEntry)
            Add("CPC_PCIE_TXCLK_VENDRAL", a, true);
    }
    if (F(32))
        Add("CPC_PCIE_TXCLK_WISTMAR", none(), true);
    if (!inMode) {
        if (F(15)) {
            Add("CPC_A_Link_SB", none(), false);
            Add("CPC_B_LinkSB", none(), false);
        }
        if (F(16)) {
            Add("CPC_A_Link_SB", none(), false);
            Add("CPC_B_LinkJH700", none(), false);
        }
        if (F(17)) {
            Add("CPC_A_Link_JH800", none(), false);
            Add("CPC_B_LinkJH800", none(), false);
        }
        if (F(18)) {
            Add("CPC_A_Link_JH900", none(), false);
            Add("CPC_B_LinkJH900", none(), false);
        }
        if (F(2))
            Add("CPC_KYV", none(), false);
        Add("CPC_PortStatus", none(), false);
    }
}

void CPC_List::BuildDevicePart()
{
    const bool inMode = m_bMode;
    for (CELNDG_ResourceAccess* dev : m_devices) {
        Add("PC_PCIEEP_factory", device(dev, 0), true);
        Add("PC_PCIEEP_factory", device(dev, 1), true);
        // The IOMMU factory is asked in either mode; its group stays only outside the mode.
        if (std::unique_ptr<CPerformanceCounters> g = Create("PC_IOMMU_factory", device(dev)); g && !inMode)
            m_groups.push_back(std::move(g));
        if (!inMode)
            Add("CPC_BIF", device(dev), false);
        Add("PC_GpuUsage_Factory", device(dev), false);
        Add("PC_PCC_Factory", device(dev), false);
        if (!inMode) {
            Add("CPC_CLKREQB", device(dev), false);
            Add("PC_Stutter_Factory", device(dev), false);
        }
    }
}
