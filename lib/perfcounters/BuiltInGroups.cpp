// The creation-table entries of the groups and device factories this library builds.
#include "perfcounters/GroupRegistry.h"
#include "perfcounters/NorthBridge.h"
#include "perfcounters/PcieEndpoint.h"
#include "perfcounters/PcieEndpointOlder.h"
#include "perfcounters/PortStatus.h"
#include "perfcounters/RootComplex.h"
#include "perfcounters/SouthBridge.h"
#include "perfcounters/Stutter.h"
#include "perfcounters/TxclkBlock.h"
#include "perfcounters/TxclkCore.h"
#include "perfcounters/TxclkSoc.h"
#include "perfcounters/VideoDecoder.h"

#include <memory>

namespace hvx::perfcounters {

namespace {
template <typename T> PerfGroupCreator none()
{
    return [](const PerfGroupArgs&) { return std::make_unique<T>(); };
}
} // namespace

void AddBuiltInGroupClasses(const std::function<void(const std::string&, PerfGroupCreator)>& add)
{
    add("CPC_PortStatus", none<CPC_PortStatus>());
    add("CPC_NB_RetryCounters",
        [](const PerfGroupArgs& a) { return std::make_unique<CPC_NB_RetryCounters>(a.segment, a.bus, a.devfn); });
    add("CPC_ORB_FERRITH",
        [](const PerfGroupArgs& a) { return std::make_unique<CPC_ORB_FERRITH>(a.segment, a.bus, a.devfn); });
    add("CPC_PCIE_JH400", none<CPC_PCIE_JH400>());
    add("CPC_PCIE_JH450", none<CPC_PCIE_JH450>());
    add("CPC_PCIE_JH600", none<CPC_PCIE_JH600>());
    add("CPC_PCIE_JH700", none<CPC_PCIE_JH700>());
    add("CPC_PCIE_JH800", none<CPC_PCIE_JH800>());
    add("CPC_PCIE_JH900", none<CPC_PCIE_JH900>());
    add("CPC_JOQ_FERRITH", [](const PerfGroupArgs& a) { return std::make_unique<CPC_JOQ_FERRITH>(a.bus, a.devfn); });
    add("CPC_JOQ_ORVANTA", [](const PerfGroupArgs& a) { return std::make_unique<CPC_JOQ_ORVANTA>(a.bus, a.devfn); });
    add("CPC_Stutter_FERRITH", none<CPC_Stutter_FERRITH>());
    add("CPC_Stutter_ORVANTA", none<CPC_Stutter_ORVANTA>());
    add("CPC_Stutter_HASKOR", none<CPC_Stutter_HASKOR>());
    add("CPC_Stutter_GRELMONT", none<CPC_Stutter_GRELMONT>());
    add("CPC_Stutter_JELTRA", none<CPC_Stutter_JELTRA>());
    add("CPC_Stutter_LURVANE", none<CPC_Stutter_LURVANE>());
    add("CPC_Stutter_MORREK", none<CPC_Stutter_MORREK>());
    add("PC_Stutter_Factory", [](const PerfGroupArgs& a) { return PC_Stutter_Factory().Create(a.access); });
    add("CPC_PCIERC_KF410", none<CPC_PCIERC_KF410>());
    add("CPC_PCIERC_KT580", none<CPC_PCIERC_KT580>());
    add("CPC_PCIERC_KW400", none<CPC_PCIERC_KW400>());
    add("CPC_PCIERC_KW600", none<CPC_PCIERC_KW600>());
    add("CPC_PCIE_TXCLK_KT790", none<CPC_PCIE_TXCLK_KT790>());
    add("CPC_PCIE_TXCLK_KP790", none<CPC_PCIE_TXCLK_KP790>());
    add("CPC_PCIE_TXCLK_KW780", none<CPC_PCIE_TXCLK_KW780>());
    add("CPC_PCIE_TXCLK_FERRITH", none<CPC_PCIE_TXCLK_FERRITH>());
    add("CPC_PCIE_TXCLK_YORVANE", none<CPC_PCIE_TXCLK_YORVANE>());
    add("CPC_PCIE_TXCLK_KT890",
        [](const PerfGroupArgs& a) { return std::make_unique<CPC_PCIE_TXCLK_KT890>(a.segment, a.bus, a.devfn); });
    add("CPC_PCIE_TXCLK_GRELMONT", none<CPC_PCIE_TXCLK_GRELMONT>());
    add("CPC_PCIE_TXCLK_HASKOR", none<CPC_PCIE_TXCLK_HASKOR>());
    add("CPC_PCIE_TXCLK_WISTMAR", none<CPC_PCIE_TXCLK_WISTMAR>());
    add("CPC_PCIE_TXCLK_GORRIN", none<CPC_PCIE_TXCLK_GORRIN>());
    add("CPC_PCIE_TXCLK_LURVANE", none<CPC_PCIE_TXCLK_LURVANE>());
    add("CPC_PCIE_TXCLK_MORREK", none<CPC_PCIE_TXCLK_MORREK>());
    add("CPC_PCIE_TXCLK_NESTRIAL", none<CPC_PCIE_TXCLK_NESTRIAL>());
    add("CPC_PCIE_TXCLK_MORVANE",
        [](const PerfGroupArgs& a) { return std::make_unique<CPC_PCIE_TXCLK_MORVANE>(a.bus, a.devfn); });
    add("CPC_PCIE_TXCLK_YENNICK",
        [](const PerfGroupArgs& a) { return std::make_unique<CPC_PCIE_TXCLK_YENNICK>(a.bus, a.devfn); });
    add("CPC_PCIE_TXCLK_PALLIX",
        [](const PerfGroupArgs& a) { return std::make_unique<CPC_PCIE_TXCLK_PALLIX>(a.bus, a.devfn); });
    auto endpoint = [&add](const char* name, auto make) {
        add(name, [make](const PerfGroupArgs& a) -> std::unique_ptr<CPerformanceCounters> { return make(a.access); });
    };
    endpoint("CPC_PCIEEP_TORVIK1", [](CELNDG_ResourceAccess* a) { return std::make_unique<CPC_PCIEEP_TORVIK1>(a); });
    endpoint("CPC_PCIEEP_TORVIK3", [](CELNDG_ResourceAccess* a) { return std::make_unique<CPC_PCIEEP_TORVIK3>(a); });
    endpoint("CPC_PCIEEP_ULROW", [](CELNDG_ResourceAccess* a) { return std::make_unique<CPC_PCIEEP_ULROW>(a); });
    endpoint("CPC_PCIEEP_MARROWIN", [](CELNDG_ResourceAccess* a) { return std::make_unique<CPC_PCIEEP_MARROWIN>(a); });
    endpoint("CPC_PCIEEP_HALLON", [](CELNDG_ResourceAccess* a) { return std::make_unique<CPC_PCIEEP_HALLON>(a); });
    endpoint("CPC_PCIEEP_COSTMAR", [](CELNDG_ResourceAccess* a) { return std::make_unique<CPC_PCIEEP_COSTMAR>(a); });
    endpoint("CPC_PCIEEP_VOSTMAR", [](CELNDG_ResourceAccess* a) { return std::make_unique<CPC_PCIEEP_VOSTMAR>(a); });
    endpoint("CPC_PCIEEP_AOSTMAR", [](CELNDG_ResourceAccess* a) { return std::make_unique<CPC_PCIEEP_AOSTMAR>(a); });
    endpoint("CPC_PCIEEP_PELM10", [](CELNDG_ResourceAccess* a) { return std::make_unique<CPC_PCIEEP_PELM10>(a); });
    endpoint("CPC_PCIEEP_ZQP", [](CELNDG_ResourceAccess* a) { return std::make_unique<CPC_PCIEEP_ZQP>(a); });
    add("CPC_PCIEEP_PELM20", [](const PerfGroupArgs& a) { return std::make_unique<CPC_PCIEEP_PELM20>(a.access); });
    add("CPC_PCIEEP_TARSA2X", [](const PerfGroupArgs& a) { return std::make_unique<CPC_PCIEEP_TARSA2X>(a.access); });
    add("PC_PCIEEP_factory", [](const PerfGroupArgs& a) { return PC_PCIEEP_factory().Create(a.access, a.selector); });
    add("CPC_PCIE_TXCLK_VENDRAL",
        [](const PerfGroupArgs& a) { return std::make_unique<CPC_PCIE_TXCLK_VENDRAL>(a.portEntry); });
}

} // namespace hvx::perfcounters
