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

#include <cmath>

namespace {

constexpr std::uint16_t kUpstreamPortId = 0x1478;

vestrel::CPCIDevice* parentOf(vestrel::CPCIDevice* device)
{
    return device ? dynamic_cast<vestrel::CPCIDevice*>(device->m_pParent) : nullptr;
}

} // namespace

CTarsa21PCIMarginControl::CTarsa21PCIMarginControl(CTarsa21GraphicsDevice* device) : m_pGraphicsDevice(device) {}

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
    LinkDetails details;
    switch (item) {
    case 0:
        *value = (std::uint32_t(p->m_nBus) << 16) | (std::uint32_t(p->m_nDevice) << 8) | p->m_nFunction;
        break;
    case 2:
        p->GetLinkDetails(details, DETAIL_LINK_SPEED);
        *value = details.linkSpeed;
        break;
    case 3:
        p->GetLinkDetails(details, DETAIL_LINK_WIDTH);
        *value = details.linkWidth;
        break;
    case 4:
        p->GetLinkDetails(details, DETAIL_POWER_STATE);
        *value = details.powerState;
        break;
    case 5:
        p->GetLinkDetails(details, DETAIL_LINK_STATE);
        *value = details.linkState;
        break;
    case 8:
        p->GetLinkDetails(details, DETAIL_ESM_RATE);
        *value = p->GetEsmRate();
        break;
    default: break;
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
    if (m_marginBerSet)
        margin->SetMarginParameter(0, &m_marginBer);
    if (m_dwellTimeSet)
        margin->SetMarginParameter(1, &m_dwellTime);
    if (m_errCntSet)
        margin->SetMarginParameter(2, &m_errCnt);
    if (m_maxTimingStepsSet)
        margin->SetMarginParameter(3, &m_maxTimingSteps);
    if (m_bParallel) {
        margin->SetMarginParameter(6, nullptr);
        const std::int32_t result =
            margin->MarginLinkParallel(receiver, laneMask, reportName, marginBer, std::uint8_t(m_errCnt));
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
    if (m_marginBerSet)
        margin->SetMarginParameter(0, &m_marginBer);
    if (m_dwellTimeSet)
        margin->SetMarginParameter(1, &m_dwellTime);
    if (m_errCntSet)
        margin->SetMarginParameter(2, &m_errCnt);
    if (m_maxTimingStepsSet)
        margin->SetMarginParameter(3, &m_maxTimingSteps);
    if (m_maxVoltageStepsSet)
        margin->SetMarginParameter(4, &m_maxVoltageSteps);
    if (m_voltageStepSizeSet)
        margin->SetMarginParameter(5, &m_voltageStepSize);
    return margin->MarginLink2D(receiver, laneMask, reportName, marginBer);
}

bool CTarsa21PCIMarginControl::PCIEMarginSetParameter(std::uint32_t id, double* value, std::uint32_t)
{
    CToolLog& log = CToolLog::Instance();
    const std::string prefix = "CTarsa21PCIMarginControl::PCIEMarginSetParameter: ";
    static constexpr const char* kNames[] = {"ID_SET_PCIE_MARGIN_BER", "ID_SET_PCIE_MARGIN_DWELL_TIME",
                                             "ID_SET_PCIE_MARGIN_ERR_CNT", "ID_SET_MARGIN_MAX_NUM_TIMING_STEPS",
                                             "ID_SET_MARGIN_MAX_NUM_VOLTAGE_STEPS",
                                             "ID_SET_MARGIN_VOLTAGE_STEP_SIZE"};
    if (id == 6) {
        m_bParallel = true;
        log.Debug << "CTarsa21PCIMarginControl::SetMarginParameter: ID_SET_MARGIN_PARALLEL: " << std::endl;
        return true;
    }
    if (id > 6)
        return true;
    // A value that a 32-bit integer (or a dwell time) cannot hold is refused rather than truncated.
    if (value) {
        const double v = *value;
        const bool ok = std::isfinite(v) && v >= 0.0 && (id == 1 || v <= 2147483647.0);
        if (!ok) {
            log.Error << prefix << kNames[id] << ": value " << v << " out of range; unchanged" << std::endl;
            return false;
        }
    }
    const auto integer = [&](std::uint32_t& member, bool& flag, std::uint32_t fallback) {
        member = value ? std::uint32_t(*value) : fallback;
        flag = value != nullptr;
        log.Debug << prefix << kNames[id] << ": " << member << std::endl;
    };
    switch (id) {
    case 0: integer(m_marginBer, m_marginBerSet, 10); break;
    case 1:
        m_dwellTime = value ? *value : 0.0;
        m_dwellTimeSet = value != nullptr;
        log.Debug << prefix << kNames[id] << ": " << m_dwellTime << std::endl;
        break;
    case 2: integer(m_errCnt, m_errCntSet, 5); break;
    case 3: integer(m_maxTimingSteps, m_maxTimingStepsSet, 0xFFFF); break;
    case 4: integer(m_maxVoltageSteps, m_maxVoltageStepsSet, 0xFFFF); break;
    case 5: integer(m_voltageStepSize, m_voltageStepSizeSet, 1); break;
    default: break;
    }
    return true;
}
