// The Tarsa21 margin control: port discovery on the GPU's path, port details, parameters and runs.
#include "chips/tarsa2x/Tarsa21PCIMarginControl.h"

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21EPPort.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21PciePortMargin.h"
#include "chips/tarsa2x/Tarsa21RegControl.h"
#include "pci/PCICaps.h"
#include "pci/PCIDeviceManager.h"
#include "pci/PCIEECaps.h"

namespace {

constexpr std::uint16_t kUpstreamPortId = 0x1478;

// BER 10, error limit 5, both step limits 0xFFFF, voltage step 1; nothing set.
constexpr MarginParameterDefaults kDefaults = {{10, 0, 5, 0xFFFF, 0xFFFF, 1}, {}, {10, 0, 5, 0xFFFF, 0xFFFF, 1}, {}};

vestrel::CPCIDevice* parentOf(vestrel::CPCIDevice* device)
{
    return device ? dynamic_cast<vestrel::CPCIDevice*>(device->m_pParent) : nullptr;
}

} // namespace

CTarsa21PCIMarginControl::CTarsa21PCIMarginControl(CTarsa21GraphicsDevice* device)
    : m_pGraphicsDevice(device), m_parameters(kDefaults)
{
}

CTarsa21PCIMarginControl::~CTarsa21PCIMarginControl()
{
    m_portMargins.clear();
    m_portDevices.clear();
}

bool CTarsa21PCIMarginControl::Init()
{
    CToolLog::Instance().Debug << "Init  " << __LINE__ << std::endl;
    return EnumerateEPDevices();
}

bool CTarsa21PCIMarginControl::EnumerateEPDevices()
{
    CToolLog& log = CToolLog::Instance();
    if (!m_pGraphicsDevice) {
        log.Error << "CTarsa21PCIMarginControl::EnumerateEPDevices() - cannot find the GPU in PCI config space : BN = 0x"
                  << 0 << ", DN = 0x" << 0 << std::endl;
        return false;
    }
    const std::uint32_t segment = m_pGraphicsDevice->GetSegment();
    const std::uint32_t bus = m_pGraphicsDevice->GetBusNumber();
    const std::uint32_t devfn = m_pGraphicsDevice->GetDevFn();
    auto& manager = vestrel::CPCIDeviceManager::Instance();
    vestrel::CPCIDevice* gpu = manager.GetDevice(std::uint8_t(segment), std::uint8_t(bus), std::uint8_t(devfn / 8),
                                                 std::uint8_t(devfn & 7));
    log.Debug << "CTarsa21PCIMarginControl::EnumerateEPDevices() - pDev = " << static_cast<void*>(gpu) << std::endl;
    log.Debug << "CTarsa21PCIMarginControl::EnumerateEPDevices() - BN = 0x" << std::hex << bus << ", DN = 0x" << devfn
              << std::dec << std::endl;
    if (!gpu) {
        log.Error << "CTarsa21PCIMarginControl::EnumerateEPDevices() - cannot find the GPU in PCI config space : BN = 0x"
                  << std::hex << bus << ", DN = 0x" << devfn << std::dec << std::endl;
        return false;
    }
    vestrel::CPCIDevice* downstream = parentOf(gpu);
    log.Debug << "CTarsa21PCIMarginControl::EnumerateEPDevices() - pBR = " << static_cast<void*>(downstream) << std::endl;
    if (!downstream) {
        log.Error << "CTarsa21PCIMarginControl::EnumerateEPDevices() - cannot find the downstream port for Tarsa21 GPU EP"
                  << std::endl;
        return false;
    }
    vestrel::CPCIDevice* upstream = parentOf(downstream);
    log.Debug << "CTarsa21PCIMarginControl::EnumerateEPDevices() - pEP = " << static_cast<void*>(upstream) << std::endl;
    if (!upstream) {
        log.Error << "CTarsa21PCIMarginControl::EnumerateEPDevices() - cannot find the upstream PCIE port for Tarsa21 GPU"
                  << std::endl;
        return false;
    }
    m_pUpstreamPort = upstream;
    auto* regControl = dynamic_cast<CTarsa21RegControl*>(m_pGraphicsDevice->GetRegControl());
    if (!regControl) {
        log.Error << "CTarsa21PCIMarginControl::EnumerateEPDevices - cannot get Tarsa21 GPU CTarsa21RegControl."
                  << std::endl;
        return false;
    }
    for (vestrel::CPCIDevice* f = manager.GetFirstDevice(); f; f = manager.GetNextDevice()) {
        vestrel::CPCIECaps caps(f);
        if (!caps.m_bFound)
            continue;
        const std::uint16_t device = f->GetDeviceID();
        log.Debug << "EnumerateEPDevices  " << __LINE__ << " GetDeviceID  " << std::hex << device << std::dec << std::endl;
        auto* bridge = dynamic_cast<vestrel::CPCIDeviceType1*>(f);
        if (f->GetHeaderType() != 1 || !bridge)
            continue;
        // Only the switch port on this GPU's own path: another card's port is that card's to margin.
        if (device == kUpstreamPortId && (f == downstream || f == upstream)) {
            log.Debug << std::hex << "PCIEDevice, BN = (" << unsigned(f->m_nBus) << ",DN=" << unsigned(f->m_nDevice)
                      << "), VEN_ID = 0x" << f->GetVendorID() << ", DEV_ID = 0x" << device << std::dec << std::endl;
            auto port = std::make_unique<CTarsa21EPPort>(regControl, bridge, false);
            {
                vestrel::CPCIEECaps margining(f, 0x27, 0);
                (margining.m_bFound ? log.Debug : log.Error)
                    << (margining.m_bFound ? " VALID, LANE MARGNING capability exist: PCIEDevice, ( BN = 0x"
                                           : " INVALID, LANE MARGNING capability donot exist: PCIEDevice, ( BN = 0x")
                    << std::hex << unsigned(f->m_nBus) << ", DN = 0x" << unsigned(f->m_nDevice) << ", FN = 0x"
                    << unsigned(f->m_nFunction) << "), VEN_ID = 0x" << f->GetVendorID() << ", DEV_ID = 0x" << device
                    << std::dec << std::endl;
            }
            port->SetPortPCIDevice(bridge);
            if (port->Init()) {
                port->SetParentPCIDevice(parentOf(f));
                port->SetPortContext(m_pGraphicsDevice);
                m_portDevices.push_back(std::move(port));
            }
        }
        log.Debug << "EnumerateEPDevices  " << __LINE__ << "     m_portDevices.size()  " << m_portDevices.size()
                  << std::endl;
    }
    log.Debug << "EnumerateEPDevices  " << __LINE__ << "     m_portDevices.size()  " << m_portDevices.size() << std::endl;
    return true;
}

bool CTarsa21PCIMarginControl::GetPortCount(std::uint64_t* count)
{
    if (!count)
        return false;
    *count = m_portDevices.size();
    return true;
}

bool CTarsa21PCIMarginControl::GetPortDetails(std::uint32_t item, std::uint32_t port, std::uint32_t* value)
{
    CToolLog::Instance().Debug << "CTarsa21PCIMarginControl::GetPortDetails: portNum  " << (port & 0xFF)
                               << "     m_portDevices.size()  " << m_portDevices.size() << std::endl;
    const std::uint8_t index = std::uint8_t(port);
    if (index >= m_portDevices.size() || !value)
        return false;
    CTarsa21EPPort* p = m_portDevices[index].get();
    if (item == 8) {
        LinkDetails details;
        p->GetLinkDetails(details, DETAIL_ESM_RATE);
        *value = p->GetEsmRate();
    } else {
        p->GetMarginPortDetail(item, *value);
    }
    return true;
}

CTarsa21EPPort* CTarsa21PCIMarginControl::GetPort(std::uint8_t index) const
{
    return index < m_portDevices.size() ? m_portDevices[index].get() : nullptr;
}

CTarsa21PciePortMargin* CTarsa21PCIMarginControl::GetPortMargin(std::uint8_t index) const
{
    auto found = m_portMargins.find(index);
    return found == m_portMargins.end() ? nullptr : found->second.get();
}

CTarsa21PciePortMargin* CTarsa21PCIMarginControl::MarginOf(std::uint8_t index)
{
    auto& slot = m_portMargins[index];
    if (!slot)
        slot = std::make_unique<CTarsa21PciePortMargin>(m_portDevices[index].get());
    return slot.get();
}

std::int32_t CTarsa21PCIMarginControl::MarginPort(std::uint8_t port, std::uint8_t receiver, std::uint32_t laneMask,
                                                  const char* reportName, std::int32_t marginBer)
{
    CToolLog::Instance().Debug << "MarginPort  " << __LINE__ << std::endl;
    if (port >= m_portDevices.size())
        return -1;
    CTarsa21PciePortMargin* margin = MarginOf(port);
    m_parameters.HandOver(*margin, 4);
    if (m_parameters.Parallel()) {
        margin->SetMarginParameter(6, nullptr);
        const std::int32_t result =
            margin->MarginLinkParallel(receiver, laneMask, reportName, marginBer, std::uint8_t(m_parameters.Value(2)));
        // A failed run is reported, not hidden behind a 0.
        return result < 0 ? result : 0;
    }
    return margin->MarginLink(receiver, laneMask, reportName, marginBer);
}

std::int32_t CTarsa21PCIMarginControl::MarginPort2D(std::uint8_t port, std::uint8_t receiver, std::uint32_t laneMask,
                                                    const char* reportName, std::int32_t marginBer, std::uint64_t,
                                                    std::int32_t)
{
    CToolLog::Instance().Debug << "CTarsa21PCIMarginControl::MarginPort2D... Entry    " << std::endl;
    if (port >= m_portDevices.size())
        return -1;
    CTarsa21PciePortMargin* margin = MarginOf(port);
    m_parameters.HandOver(*margin, 6);
    return margin->MarginLink2D(receiver, laneMask, reportName, marginBer);
}

bool CTarsa21PCIMarginControl::PCIEMarginSetParameter(std::uint32_t id, double* value, std::uint32_t)
{
    return m_parameters.Set("CTarsa21PCIMarginControl", id, value);
}
