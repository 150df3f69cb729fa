// The Tarsa2x PCIe control: switch EP and root port, link speed, width and straps, scale fields, the
// lane selection and the dispatch of status, control and parameter requests.
#include "chips/tarsa2x/Tarsa21PCIEControl.h"

#include "access/PciePortAccess.h"
#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa2xLateControls.h"
#include "chips/tarsa2x/Tarsa2xTaControl.h"
#include "chips/tarsa2x/phy/Tarsa21C10PHYControl.h"
#include "controls/DeviceServices.h"
#include "controls/GavrelControl.h"
#include "device/DevicePredicates.h"
#include "device/Environment.h"
#include "device/Tool.h"
#include "pci/PCICaps.h"
#include "pci/PCIEECaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::ostream& dbg()
{
    return CToolLog::Instance().Debug;
}

std::ostream& err()
{
    return CToolLog::Instance().Error;
}

vestrel::CPCIDevice* parentOf(vestrel::CPCIDevice* function)
{
    return function ? dynamic_cast<vestrel::CPCIDevice*>(function->m_pParent) : nullptr;
}

bool copyText(const std::string& text, char* buffer, std::size_t capacity)
{
    if (buffer == nullptr || capacity == 0)
        return false;
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return true;
}

bool isMakerPort(std::uint32_t id, std::initializer_list<std::uint32_t> ports)
{
    for (std::uint32_t p : ports)
        if (p == id)
            return true;
    return false;
}

constexpr std::initializer_list<std::uint32_t> kSixPorts = {0x14831022, 0x57A31022, 0x16331022,
                                                            0x16341022, 0x14B81022, 0x14BA1022};

} // namespace

CTarsa21PCIEControl::CTarsa21PCIEControl(CTarsa21GraphicsDevice* device)
    : CGraphicsPCIEControl(device), m_pEyeParser(std::make_unique<CPhyEyeParser>()), m_pTarsa21Device(device)
{
    m_pC10PhyControl = std::make_unique<CTarsa21C10PHYControl>(device);
    if (device != nullptr) {
        m_pTaControl = dynamic_cast<CTarsa2xTaControl*>(device->GetTaControl());
        std::uint32_t state = 0;
        m_bSecureAsic = device->GetSecureASICState(state) && state == 2;
        m_bTarsa23 = IsTarsa23Device(device->GetDeviceIdentity());
    }
    // The lane table is the family's one table, shared with the C10 PHY control.
    virtlinkdef = m_pC10PhyControl->GetLaneTable();
    m_rowCount = m_pC10PhyControl->GetLaneCount() + 1;
}

CTarsa21PCIEControl::~CTarsa21PCIEControl()
{
    if (m_bNPTaLoaded && m_pTaControl != nullptr)
        m_pTaControl->UnloadOSKNPTa();
}

const VirtLinkDef& CTarsa21PCIEControl::Row(std::uint32_t lane) const
{
    return virtlinkdef[lane < m_rowCount ? lane : m_rowCount - 1];
}

std::uint32_t CTarsa21PCIEControl::ReadReg32(std::uint32_t index)
{
    return m_pTarsa21Device ? m_pTarsa21Device->ReadSMNReg32(index * 4) : 0xFFFFFFFFu;
}

void CTarsa21PCIEControl::WriteReg32(std::uint32_t index, std::uint32_t value)
{
    if (m_pTarsa21Device)
        m_pTarsa21Device->WriteSMNReg32(index * 4, value);
}

void CTarsa21PCIEControl::DelayMs(std::uint32_t ms)
{
    if (CEnvironment* environment = CTool::Instance().GetEnvironment())
        environment->MilliSecondDelay(ms);
}

vestrel::CPCIDevice* CTarsa21PCIEControl::GetSwitchEP()
{
    if (m_pDevice == nullptr)
        return nullptr;
    const std::uint32_t bus = hvx::controls::BusNumber(m_pDevice);
    const std::uint32_t devfn = hvx::controls::DevFn(m_pDevice);
    vestrel::CPCIDevice* dev = vestrel::CPCIDeviceManager::Instance().GetDevice(
        static_cast<std::uint8_t>(hvx::controls::Segment(m_pDevice)), static_cast<std::uint8_t>(bus),
        static_cast<std::uint8_t>((devfn >> 3) & 0x1F), static_cast<std::uint8_t>(devfn & 7));
    dbg() << "CTarsa21PCIEControl::GetSwitchEP() - pDev = " << static_cast<const void*>(dev) << std::endl;
    if (dev == nullptr) {
        err() << "CTarsa21PCIEControl::GetSwitchEP() - cannot find the GPU in PCI config space : BN = 0x" << std::hex
              << bus << ", DN = 0x" << devfn << std::dec << std::endl;
        return nullptr;
    }
    vestrel::CPCIDevice* br = parentOf(dev);
    dbg() << "CTarsa21PCIEControl::GetSwitchEP() - pBR = " << static_cast<const void*>(br) << std::endl;
    if (br == nullptr) {
        err() << "CTarsa21PCIEControl::GetSwitchEP() - cannot find the downstream port for Tarsa10 GPU EP" << std::endl;
        return nullptr;
    }
    vestrel::CPCIDevice* ep = parentOf(br);
    dbg() << "CTarsa21PCIEControl::GetSwitchEP() - pEP = " << static_cast<const void*>(ep) << std::endl;
    if (ep == nullptr) {
        err() << "CTarsa21PCIEControl::GetSwitchEP() - cannot find the upstream PCIE port for Tarsa10 GPU" << std::endl;
        return nullptr;
    }
    return ep;
}

std::uint32_t CTarsa21PCIEControl::GetLinkSpeed()
{
    if (m_pDevice != nullptr && m_pDevice->IsVF()) {
        vestrel::CPCIDevice* own = m_pDevice->GetPCIDevice();
        if (own == nullptr)
            return 0;
        vestrel::CPCIECaps caps(own);
        if (!caps.m_bFound)
            return 0;
        const std::uint32_t speed = caps.GetLinkStatus() & 0xF;
        dbg() << "GetLinkSpeed" << "  ::   " << 881 << ", LinkSpeed  :" << std::hex << speed << std::dec << ", IsVF  :"
              << 1 << std::endl;
        return speed;
    }
    vestrel::CPCIDevice* ep = GetSwitchEP();
    if (ep != nullptr) {
        vestrel::CPCIECaps caps(ep);
        if (caps.m_bFound)
            return caps.GetLinkStatus() & 0xF;
    }
    err() << "CTarsa21PCIEControl::GetLinkSpeed() - cannot find Tarsa10 PCIE switch EP." << std::endl;
    return 0;
}

std::uint32_t CTarsa21PCIEControl::GetRCLinkMaxSpeed()
{
    dbg() << "GetRCLinkMaxSpeed" << 907 << std::endl;
    vestrel::CPCIDevice* ep = GetSwitchEP();
    dbg() << "GetRCLinkMaxSpeed" << 909 << std::endl;
    if (ep == nullptr) {
        err() << "CTarsa21PCIEControl::GetRCLinkMaxSpeed() - PCI device pointer to EP cannot be found." << std::endl;
        return 0;
    }
    vestrel::CPCIDevice* rc = parentOf(ep);
    if (rc == nullptr) {
        err() << "CTarsa21PCIEControl::GetRCLinkMaxSpeed() - PCI device pointer to RC cannot be found." << std::endl;
        return 0;
    }
    vestrel::CPCIECaps caps(rc);
    if (!caps.m_bFound) {
        err() << "CTarsa21PCIEControl::GetRCLinkMaxSpeed() - cannot find Tarsa21 PCIE switch EP." << std::endl;
        return 0;
    }
    const std::uint32_t speed = caps.GetLinkCapabilities() & 0xF;
    dbg() << "CTarsa21PCIEControl::GetRCLinkMaxSpeed() - MaxlinkSpeed ." << std::hex << speed << std::dec << std::endl;
    return speed;
}

vestrel::CPCIDevice* CTarsa21PCIEControl::FindRC(vestrel::CPCIDevice* ep, const char* operation)
{
    if (ep == nullptr) {
        err() << "CTarsa21PCIEControl::" << operation << "() - PCI device pointer to EP cannot be found." << std::endl;
        return nullptr;
    }
    vestrel::CPCIDevice* rc = parentOf(ep);
    if (rc == nullptr)
        err() << "CTarsa21PCIEControl::" << operation << "() - PCI device pointer to RC cannot be found." << std::endl;
    return rc;
}

bool CTarsa21PCIEControl::SetLinkSpeed(std::uint32_t speed, bool withRootPort)
{
    const std::uint32_t target = speed == 2 ? 1 : speed == 3 ? 2 : speed == 4 ? 3 : 0;
    if (GetLinkSpeed() == speed) {
        dbg() << "CTarsa21PCIEControl::SetLinkSpeed() - already at requested speed : " << speed << std::endl;
        return true;
    }
    vestrel::CPCIDevice* rc = FindRC(GetSwitchEP(), "SetLinkSpeed");
    if (rc == nullptr)
        return false;
    vestrel::CPCIECaps rcCaps(rc);
    const std::uint32_t rcId = rc->ReadPCIReg32(0);
    bool result = true;
    if (withRootPort && rcCaps.m_bFound) {
        const std::uint8_t devfn = static_cast<std::uint8_t>(rc->m_nDevice * 8 + rc->m_nFunction);
        const std::uint16_t vendor = static_cast<std::uint16_t>(rcId & 0xFFFF);
        rcCaps.SetTargetLinkSpeed(static_cast<std::uint8_t>(speed));
        if (isMakerPort(rcId, kSixPorts)) {
            PCIE_WritePortReg(rc->m_nBus, devfn, 0x2D4, PCIE_ReadPortReg(rc->m_nBus, devfn, 0x2D4) | (1u << 30));
            int waits = 0;
            while (PCIE_ReadPortReg(rc->m_nBus, devfn, 0x2D4) & (1u << 30)) {
                if (waits == 30) {
                    err() << "CTarsa21PCIEControl::SetLinkSpeed - Link speed not GEN" << target + 1 << " after change."
                          << std::endl;
                    result = false;
                    break;
                }
                DelayMs(100);
                ++waits;
            }
        } else if (vendor == 0x1002 || vendor == 0x1022) {
            rc->WritePCIReg8(0xE0, 0xB5);
            rc->WritePCIReg32(0xE4, rc->ReadPCIReg32(0xE4) | (1u << 30));
        } else {
            // Offsets 0xE0/0xE4 are this maker's index/data pair only; another root port is retrained
            // through the standard registers.
            CToolLog::Instance().Warning << "CTarsa21PCIEControl::SetLinkSpeed - root port 0x" << std::hex << rcId
                                         << std::dec << " retrained through Link Control" << std::endl;
            rcCaps.SetRetrainLink(true);
        }
    }
    const std::uint32_t index = REG_LINK_SPEED_CNTL / 4;
    WriteReg32(index, (ReadReg32(index) & ~(0xFu << 6)) | (0x9u << 6));
    WriteReg32(index, ReadReg32(index) | (1u << 3));
    WriteReg32(index, (ReadReg32(index) & ~(0x3u << 4)) | (target << 4));
    WriteReg32(index, ReadReg32(index) | (1u << 10));
    int waits = 0;
    for (std::uint32_t v = ReadReg32(index); ((v >> 14) & 3) != target || (v & (1u << 10)); v = ReadReg32(index)) {
        if (waits == 30) {
            err() << "CTarsa21PCIEControl::SetLinkSpeed - Link speed not GEN" << target + 1 << " after change."
                  << std::endl;
            result = false;
            break;
        }
        DelayMs(100);
        ++waits;
    }
    const std::uint32_t v = ReadReg32(index);
    if (!(v & (1u << 10)))
        return result;
    if (((v >> 14) & 3) == target) {
        dbg() << "CTarsa21PCIEControl::SetLinkSpeed - Link speed change completed" << std::endl;
        dbg() << "Warning: Link speed changed but link speed change completion not detected." << std::endl;
        if (isMakerPort(rcId, {0x16331022, 0x16341022, 0x14B81022, 0x14BA1022, 0x14831022}))
            return true;
    }
    err() << "CTarsa21PCIEControl::SetLinkSpeed - Link speed change completion not detected." << std::endl;
    return false;
}

bool CTarsa21PCIEControl::SetLinkWidth(std::uint32_t width, std::uint32_t method)
{
    if (method == 1) {
        err() << "CTarsa21PCIEControl::SetLinkWidth - Link width change based on methods not supported requested."
              << std::endl;
        return false;
    }
    const std::uint32_t index = REG_LINK_WIDTH_CNTL / 4;
    std::uint32_t current = 0;
    PCIEGetStatus(5, &current, 0xFFFFFFFF);
    if (width > current && !(ReadReg32(index) & (1u << 9))) {
        err() << "CTarsa21PCIEControl::SetLinkWidth - Up config not supported." << std::endl;
        return false;
    }
    const std::uint32_t code = width == 1    ? 1
                               : width == 2  ? 2
                               : width == 4  ? 3
                               : width == 8  ? 4
                               : width == 12 ? 5
                               : width == 16 ? 6
                                             : 0;
    WriteReg32(index, (ReadReg32(index) | (1u << 10) | (1u << 12)) & ~(1u << 13));
    WriteReg32(index, (ReadReg32(index) & ~7u) | code | (1u << 8));
    return ((ReadReg32(index) >> 4) & 7) == code;
}

bool CTarsa21PCIEControl::SetRCGen23Strap(std::uint32_t enable, std::uint32_t generation)
{
    dbg() << "SetRCGen23Strap" << 1253 << std::endl;
    vestrel::CPCIDevice* rc = FindRC(GetSwitchEP(), "SetLinkSpeed");
    if (rc == nullptr)
        return false;
    const std::uint32_t rcId = rc->ReadPCIReg32(0);
    const std::uint16_t vendor = static_cast<std::uint16_t>(rcId & 0xFFFF);
    const bool indexData = vendor == 0x1002 || vendor == 0x1022;
    if (indexData)
        rc->WritePCIReg8(0xE0, 0xA4);
    dbg() << "CTarsa21PCIEControl::SetRCGen23Strap: bn : " << std::hex << unsigned(rc->m_nBus) << ", dn : "
          << unsigned(rc->m_nDevice) << ", fn : " << unsigned(rc->m_nFunction) << " deviceid : " << rcId
          << "  val : " << enable << " speed : " << generation << std::dec << std::endl;
    if (generation < 2 || generation > 4)
        return true;
    const std::uint32_t bit = 1u << (generation - 2);
    if (generation != 4) {
        if (indexData) {
            const std::uint32_t data = rc->ReadPCIReg32(0xE4);
            rc->WritePCIReg32(0xE4, enable ? (data | bit) : (data & ~bit));
        } else {
            CToolLog::Instance().Warning << "CTarsa21PCIEControl::SetRCGen23Strap - root port 0x" << std::hex << rcId
                                         << std::dec << " has no strap index/data registers" << std::endl;
        }
        // The comparison with the whole identification dword is kept as designed.
        if (generation == 3 && (rcId == 0x1425 || rcId == 0x1426) && indexData) {
            rc->WritePCIReg8(0xE0, 0xA2);
            const std::uint32_t data = rc->ReadPCIReg32(0xE4) & ~(3u << 21);
            rc->WritePCIReg32(0xE4, data | ((enable ? 2u : 3u) << 21));
        }
    }
    bool port = isMakerPort(rcId, kSixPorts);
    if (generation == 4 && enable)
        port = isMakerPort(rcId, {0x14831022, 0x57A31022, 0x16331022, 0x16341022});
    if (port) {
        const std::uint8_t devfn = static_cast<std::uint8_t>(rc->m_nDevice * 8 + rc->m_nFunction);
        const std::uint32_t value = PCIE_ReadPortReg(rc->m_nBus, devfn, 0x290);
        PCIE_WritePortReg(rc->m_nBus, devfn, 0x290, enable ? (value | bit) : (value & ~bit));
    }
    return true;
}

std::uint32_t CTarsa21PCIEControl::ReadCoreRegister3C()
{
    return ReadReg32(REG_CORE_3C / 4);
}

std::uint32_t CTarsa21PCIEControl::ReadCoreRegister38()
{
    return ReadReg32(REG_CORE_38 / 4);
}

bool CTarsa21PCIEControl::PulseCoreRegister48()
{
    const std::uint32_t v = ReadReg32(REG_CORE_48 / 4);
    WriteReg32(REG_CORE_48 / 4, v ^ 1u);
    WriteReg32(REG_CORE_48 / 4, v);
    return true;
}

bool CTarsa21PCIEControl::SetScaleField(std::uint32_t field, std::uint32_t factor)
{
    const std::uint32_t code = factor == 1 ? 0 : factor == 2 ? 1 : factor == 4 ? 2 : 3;
    if (code == 3)
        return false;
    const std::uint32_t shift = field >= 1 && field <= 3 ? (field - 1) * 2 : 6;
    const std::uint32_t index = REG_SCALE_FIELDS / 4;
    WriteReg32(index, (ReadReg32(index) & ~(3u << shift)) | (code << shift));
    return true;
}

std::uint32_t CTarsa21PCIEControl::GetScaleField(std::uint32_t field)
{
    const std::uint32_t shift = field >= 1 && field <= 3 ? (field - 1) * 2 : 6;
    const std::uint32_t code = (ReadReg32(REG_SCALE_FIELDS / 4) >> shift) & 3;
    return code == 2 ? 4 : code == 1 ? 2 : 1;
}

namespace {

// The switch EP followed by the further functions of its device.
std::vector<vestrel::CPCIDevice*> deviceList(vestrel::CPCIDevice* ep)
{
    std::vector<vestrel::CPCIDevice*> list;
    for (vestrel::CPCIDevice* f = ep; f != nullptr && list.size() < 8; f = f->m_pNextFunction)
        list.push_back(f);
    return list;
}

} // namespace

std::uint32_t CTarsa21PCIEControl::GetASPMStatus()
{
    dbg() << "CTarsa21PCIEControl::GetASPMStatus() " << std::endl;
    dbg() << "GetASPMStatus" << 948 << std::endl;
    vestrel::CPCIDevice* ep = GetSwitchEP();
    dbg() << "GetASPMStatus" << 950 << std::endl;
    dbg() << "CTarsa21PCIEControl::GetASPMStatus() - pDev = " << static_cast<const void*>(ep) << std::endl;
    if (ep == nullptr)
        return 0x20;
    vestrel::CPCIDevice* rc = parentOf(ep);
    dbg() << "CTarsa21PCIEControl::GetASPMStatus() - pBR = " << static_cast<const void*>(rc) << std::endl;
    if (rc == nullptr) {
        err() << "CTarsa21PCIEControl::SetASPMStatus() - cannot find the downstream port of bridge in internal device list"
              << std::endl;
        return 0;
    }
    const std::vector<vestrel::CPCIDevice*> list = deviceList(ep);
    dbg() << "CPCIEControlPelm20::GetASPMStatus() - vpEP size = " << list.size() << std::endl;
    vestrel::CPCIECaps rcCaps(rc);
    std::uint32_t mask = !rcCaps.m_bFound ? 0x20 : (rcCaps.IsASPML0sEnabled() ? 1 : 0);
    auto gpuEnd = [&](unsigned shift, bool l1) {
        bool on = ((ReadReg32(REG_LINK_STATE / 4) >> shift) & 0xF) != 0;
        for (vestrel::CPCIDevice* f : list) {
            vestrel::CPCIPMCaps pm(f);
            vestrel::CPCIECaps caps(f);
            if (!pm.m_bFound || pm.GetPowerState() != 0 || !caps.m_bFound) {
                mask |= 0x20;
                continue;
            }
            if (!(l1 ? caps.IsASPML1Enabled() : caps.IsASPML0sEnabled()))
                on = false;
        }
        return on;
    };
    if (gpuEnd(8, false))
        mask |= 2;
    const bool l1 = gpuEnd(12, true);
    if (!rcCaps.m_bFound) {
        mask |= 0x20;
        if (l1)
            mask |= 4;
    } else if (l1 && rcCaps.IsASPML1Enabled()) {
        mask |= 4;
    }
    vestrel::CPCIEEL1PMCaps rcSub(rc), epSub(ep);
    if (rcSub.m_bFound && epSub.m_bFound) {
        if (rcSub.IsASPML11Enabled() && epSub.IsASPML11Enabled())
            mask |= 8;
        if (rcSub.IsASPML12Enabled() && epSub.IsASPML12Enabled())
            mask |= 0x10;
    }
    return mask;
}

bool CTarsa21PCIEControl::SetASPMStatus(std::uint32_t value)
{
    dbg() << "CTarsa21PCIEControl::SetASPMStatus() - val = 0x" << std::hex << value << std::dec << std::endl;
    dbg() << "SetASPMStatus" << 1133 << std::endl;
    vestrel::CPCIDevice* ep = GetSwitchEP();
    dbg() << "SetASPMStatus" << 1135 << std::endl;
    dbg() << "CTarsa21PCIEControl::SetASPMStatus() - pDev = " << static_cast<const void*>(ep) << std::endl;
    if (ep == nullptr) {
        err() << "CTarsa21PCIEControl::SetASPMStatus() - cannot find the target device in internal device list"
              << std::endl;
        return false;
    }
    vestrel::CPCIDevice* rc = parentOf(ep);
    dbg() << "CTarsa21PCIEControl::SetASPMStatus() - pBR = " << static_cast<const void*>(rc) << std::endl;
    if (rc == nullptr) {
        err() << "CTarsa21PCIEControl::SetASPMStatus() - cannot find the downstream port of bridge in internal device list"
              << std::endl;
        return false;
    }
    const std::vector<vestrel::CPCIDevice*> list = deviceList(ep);
    dbg() << "CTarsa21PCIEControl::SetASPMStatus() - vpEP size = " << list.size() << std::endl;
    bool result = true;
    auto step = [&](auto&& body) {
        try {
            body();
        } catch (const std::exception&) {
            result = false;
        }
    };
    step([&] {
        vestrel::CPCIECaps caps(rc);
        if (caps.m_bFound && caps.IsASPML0sSupported())
            caps.SetASPML0sEnable(value & 1);
    });
    auto raiseField = [&](unsigned shift) {
        std::uint32_t v = ReadReg32(REG_LINK_STATE / 4);
        if (((v >> shift) & 0xF) == 0)
            v |= 7u << shift;
        WriteReg32(REG_LINK_STATE / 4, v);
    };
    step([&] {
        if (value & 2)
            raiseField(8);
        for (vestrel::CPCIDevice* f : list) {
            vestrel::CPCIECaps caps(f);
            if (caps.m_bFound && caps.IsASPML0sSupported())
                caps.SetASPML0sEnable((value & 2) != 0);
        }
    });
    step([&] {
        if (value & 4)
            raiseField(12);
        std::vector<vestrel::CPCIDevice*> ends{rc};
        ends.insert(ends.end(), list.begin(), list.end());
        for (vestrel::CPCIDevice* f : ends) {
            vestrel::CPCIECaps caps(f);
            if (caps.m_bFound && caps.IsASPML1Supported())
                caps.SetASPML1Enable((value & 4) != 0);
        }
    });
    for (vestrel::CPCIDevice* f : {rc, ep}) {
        try {
            vestrel::CPCIEEL1PMCaps sub(f);
            if (!sub.m_bFound)
                continue;
            if (sub.IsASPML11Supported())
                sub.SetASPML11Enable((value & 8) != 0);
            if (sub.IsASPML12Supported())
                sub.SetASPML12Enable((value & 0x10) != 0);
        } catch (const std::exception&) {
        }
    }
    return result;
}

bool CTarsa21PCIEControl::IsC10Lane(std::uint32_t lane) const
{
    return lane < m_rowCount && std::strcmp(virtlinkdef[lane].phy_type, "C10") == 0;
}

bool CTarsa21PCIEControl::LaneCheck(std::uint32_t lane, std::uint32_t* out)
{
    if (lane >= m_rowCount)
        return false;
    if (IsC10Lane(lane))
        return m_pC10PhyControl->PCIEGetStatus(24, out, lane) != 0;
    if (m_pTarsa21Device != nullptr && m_bQoltLaneSelected) {
        if (CGavrelControl* gavrel = m_pTarsa21Device->GetGavrelControl(); gavrel && gavrel->IsFeatureEnabled(24))
            std::cout << "Warning : QOLT link DPM enabled." << std::endl;
    }
    return true;
}

bool CTarsa21PCIEControl::PrintVirtualLanes()
{
    for (std::uint32_t i = 0; i < m_rowCount; ++i)
        std::cout << " Virtual Lane : " << virtlinkdef[i].index << " : " << virtlinkdef[i].name << std::endl;
    return true;
}

bool CTarsa21PCIEControl::FindLastLaneName()
{
    for (std::size_t i = 0; i < LANE_SLOTS; ++i) {
        if (std::strcmp(m_laneNames[i].data(), "LAST") == 0) {
            m_nameCount = static_cast<std::int32_t>(i);
            break;
        }
    }
    return true;
}

bool CTarsa21PCIEControl::GetRXEyeStart()
{
    const std::size_t n = static_cast<std::size_t>(std::max(m_lanes_num_size, 0));
    for (std::size_t i = 0; i < n && i < MAX_SELECTION; ++i) {
        const std::uint32_t lane = m_lanes_num[i];
        m_laneValid[i] = LaneCheck(lane, nullptr);
        const VirtLinkDef& def = Row(lane);
        copyText(def.name, m_laneNames[i].data(), NAME_CAPACITY);
        m_baseaddrs[i] = def.phy_base_addr;
        m_lanes[i] = static_cast<std::int32_t>(def.lane);
    }
    copyText("LAST", m_laneNames[std::min(n, LANE_SLOTS - 1)].data(), NAME_CAPACITY);
    return FindLastLaneName();
}

bool CTarsa21PCIEControl::GetRXEyeCollect(std::int32_t* buffer, std::size_t records)
{
    if (buffer == nullptr)
        return false;
    std::vector<CPhyEyeScan::CollectLane> lanes;
    for (std::int32_t i = 0; i < m_nameCount && i < static_cast<std::int32_t>(LANE_SLOTS); ++i) {
        CPhyEyeScan::CollectLane lane;
        lane.lane = {m_baseaddrs[i], m_lanes[i]};
        lane.valid = m_laneValid[i];
        lane.name = m_laneNames[i].data();
        lanes.push_back(lane);
    }
    CPhyEyeScan::CollectOptions options;
    options.dumpFiles = m_bDumpFiles;
    options.filePrefix = m_filePrefix;
    options.fileSuffix = m_fileSuffix;
    options.rxeqRead = [this](const CPhyEyeScan::Lane& lane, const std::string& file, std::int32_t* words) {
        E16rxeq_read(lane.base, static_cast<std::uint32_t>(lane.lane), file.empty() ? nullptr : file.c_str(), words);
    };
    const int result = m_eyeScan.E16Collect(lanes, buffer, records * CPhyEyeScan::kE16RecordWords, options);
    if (static_cast<std::int32_t>(lanes.size()) < m_nameCount)
        m_nameCount = static_cast<std::int32_t>(lanes.size());
    return result != 0;
}

std::int32_t CTarsa21PCIEControl::E16rxeq_read(std::uint32_t base, std::uint32_t lane, const char* file,
                                              std::int32_t* record)
{
    std::int32_t v[10];
    m_eyeScan.ReadRxEqFields(CPhyEyeScan::Kind::E16, {base, static_cast<std::int32_t>(lane)}, v);
    if (record)
        std::copy(v, v + 10, record);
    if (m_bDumpFiles && file != nullptr) {
        const std::string name = std::string(file) + ".RXEQ";
        if (std::FILE* f = std::fopen(name.c_str(), "w")) {
            for (std::int32_t x : v)
                std::fprintf(f, "%d\n", x);
            std::fclose(f);
        } else {
            err() << "CTarsa21PCIEControl::E16rxeq_read - cannot open " << name << ": " << std::strerror(errno)
                  << std::endl;
        }
    }
    return 10;
}

bool CTarsa21PCIEControl::GetRXTrainingSettings(char* text, std::size_t capacity, std::uint32_t lane)
{
    if (!LaneCheck(lane, nullptr))
        return false;
    std::int32_t r[20] = {};
    const VirtLinkDef& def = Row(lane);
    E16rxeq_read(def.phy_base_addr, def.lane, nullptr, r);
    static const char* const kNames[10] = {"att", "vga", "boost", "pole", "tap1", "tap2", "tap3", "tap4", "tap5", "fom"};
    std::string out;
    for (int i = 0; i < 10; ++i)
        out += std::string(kNames[i]) + " " + std::to_string(r[i]) + "\n";
    return copyText(out, text, capacity);
}

bool CTarsa21PCIEControl::LoadQoltNPTa()
{
    if (m_bSecureAsic && m_pTaControl != nullptr) {
        m_bNPTaLoaded = m_pTaControl->LoadOSKNPTa();
        return m_bNPTaLoaded;
    }
    return false;
}

bool CTarsa21PCIEControl::GetStatusText(std::uint32_t id, char* text, std::size_t capacity, std::uint32_t lane)
{
    switch (id) {
    case 18:
        if (lane >= m_rowCount)
            return false;
        return copyText(m_filePrefix + virtlinkdef[lane].name + m_fileSuffix, text, capacity);
    case 25:
        if (lane >= m_rowCount)
            return false;
        return copyText(virtlinkdef[lane].name, text, capacity);
    case 26:
        return copyText(m_filePrefix + "phyeyereport" + m_fileSuffix + ".txt", text, capacity);
    default:
        return false;
    }
}

std::uint32_t CTarsa21PCIEControl::PCIEGetStatus(std::uint32_t id, std::uint32_t* out, std::uint32_t lane)
{
    dbg() << "CTarsa21PCIEControl::PCIEGetStatus lane " << lane << " id " << id << std::endl;
    const bool vf = m_pDevice != nullptr && m_pDevice->IsVF();
    auto put = [&](std::uint32_t v) {
        if (out)
            *out = v;
    };
    switch (id) {
    case 0:
        if (vf)
            return 0;
        put(ReadCoreRegister38());
        return 1;
    case 1:
        if (vf)
            return 0;
        put(ReadCoreRegister3C());
        return 1;
    case 12: {
        std::uint32_t n = 0;
        if (vf || out == nullptr || !GetNumVF(n))
            return 0;
        *out = n;
        return 1;
    }
    case 2: {
        const std::uint32_t v = ReadReg32(REG_TRAINING_CNTL / 4);
        dbg() << "PCIE_LC_TRAINING_CNTL = 0x" << std::hex << v << std::dec << std::endl;
        static const std::uint32_t kDecode[7] = {7, 2, 3, 4, 1, 5, 6};
        const std::uint32_t field = (v >> 8) & 7;
        if (field == 7)
            return 0;
        put(kDecode[field]);
        return 1;
    }
    case 3:
        if (vf)
            return 0;
        put((ReadReg32(REG_STRAP_STATUS / 4) & 1) == 0 ? 1 : 2);
        return 1;
    case 5: {
        if (vf) {
            std::uint32_t width = 0;
            if (vestrel::CPCIDevice* own = m_pDevice->GetPCIDevice()) {
                vestrel::CPCIECaps caps(own);
                if (caps.m_bFound)
                    width = (caps.GetLinkStatus() >> 4) & 0x3F;
            }
            dbg() << "PCIEGetStatus" << "  :  ID_GET_LINK_WIDTH    :   " << 226 << ", LinkWidth :" << std::hex << width
                  << std::dec << ", IsVF  :" << 1 << std::endl;
            put(width);
            return 1;
        }
        static const std::uint32_t kWidths[8] = {0, 1, 2, 4, 8, 12, 16, 0};
        const std::uint32_t width = kWidths[(ReadReg32(REG_LINK_WIDTH_CNTL / 4) >> 4) & 7];
        put(width);
        return width != 0 ? 1 : 0;
    }
    case 6:
        put(GetLinkSpeed());
        return 1;
    case 7:
        put(GetASPMStatus());
        return 1;
    case 8: {
        vestrel::CPCIDevice* ep = GetSwitchEP();
        bool found = false;
        if (ep != nullptr) {
            vestrel::CPCIECaps caps(ep);
            found = caps.m_bFound;
        }
        put(found ? 0 : 1);
        return 1;
    }
    case 9:
    case 10:
    case 11:
    case 35:
        if (vf)
            return 0;
        put(GetScaleField(id == 35 ? 4 : id - 8));
        return 1;
    case 16:
        if (IsC10Lane(lane)) {
            dbg() << "   Calling CTarsa10C10PHYControl->C10GetRXTrainingSettings ID_GET_RX_TRAINING_SETTINGS m_lanes_num[0]  "
                  << m_lanes_num[0] << std::endl;
            return m_pC10PhyControl->C10GetRXTrainingSettings(reinterpret_cast<char*>(out), STATUS_TEXT_CAPACITY, lane)
                       ? 1
                       : 0;
        }
        dbg() << "   Calling CTarsa21PCIEControl->GetRXTrainingSettings ID_GET_RX_TRAINING_SETTINGS m_lanes_num[0]  "
              << m_lanes_num[0] << std::endl;
        return GetRXTrainingSettings(reinterpret_cast<char*>(out), STATUS_TEXT_CAPACITY, lane) ? 1 : 0;
    case 18:
    case 25:
    case 26:
        return GetStatusText(id, reinterpret_cast<char*>(out), STATUS_TEXT_CAPACITY, lane) ? 1 : 0;
    case 36:
        return GetLinkTxEqText(reinterpret_cast<char*>(out), TX_EQ_TEXT_CAPACITY, lane) ? 1 : 0;
    case 19:
        put(84);
        return 1;
    case 20:
        put(256);
        return 1;
    case 21:
        put(vf ? 0 : 1);
        return vf ? 0 : 1;
    case 24:
    case 29:
        return LaneCheck(lane, id == 24 ? out : nullptr) ? 1 : 0;
    case 27:
        if (m_lanes_num_size > 0 && IsC10Lane(m_lanes_num[0])) {
            dbg() << "   Calling CTarsa10C10PHYControl->PCIEGetStatus ID_GET_EYE_DIAGRAM_START m_lanes_num[0]  "
                  << m_lanes_num[0] << std::endl;
            return m_pC10PhyControl->PCIEGetStatus(27, out, lane);
        }
        PCIEGetStatus(5, &m_linkWidthBefore, 0xFFFFFFFF);
        PCIEGetStatus(6, &m_linkSpeedBefore, 0xFFFFFFFF);
        return GetRXEyeStart() ? 1 : 0;
    case 28:
        if (m_lanes_num_size > 0 && IsC10Lane(m_lanes_num[0])) {
            dbg() << "   Calling CTarsa10C10PHYControl->PCIEGetStatus ID_GET_EYE_DIAGRAM_COLLECT m_lanes_num[0]  "
                  << m_lanes_num[0] << std::endl;
            return m_pC10PhyControl->PCIEGetStatus(28, out, lane);
        }
        {
            // The lane word gives the number of records the buffer holds; none given: one per selected lane.
            const std::size_t records = lane == 0xFFFFFFFF ? static_cast<std::size_t>(std::max(m_nameCount, 0)) : lane;
            const bool r = GetRXEyeCollect(reinterpret_cast<std::int32_t*>(out), records);
            PCIEGetStatus(5, &m_linkWidthAfter, 0xFFFFFFFF);
            PCIEGetStatus(6, &m_linkSpeedAfter, 0xFFFFFFFF);
            return r ? 1 : 0;
        }
    case 30:
        put(m_rowCount);
        return 1;
    case 40:
        put(IsC10Lane(lane) ? 2 : 1);
        return 1;
    case 46:
        return PrintVirtualLanes() ? 1 : 0;
    case 49:
        put(GetRCLinkMaxSpeed());
        return 1;
    default:
        return CGraphicsPCIEControl::PCIEGetStatus(id, out, lane);
    }
}

std::uint32_t CTarsa21PCIEControl::PCIESetControl(std::uint32_t id, std::uint32_t value, std::uint32_t)
{
    switch (id) {
    case 1:
        return PulseCoreRegister48() ? 1 : 0;
    case 2:
        return SetLinkWidth(value, 0) ? 1 : 0;
    case 3:
        return SetLinkSpeed(value, false) ? 1 : 0;
    case 4:
        return SetLinkWidth(value, 1) ? 1 : 0;
    case 5:
        return SetLinkWidth(value, 2) ? 1 : 0;
    case 6:
        return SetASPMStatus(value) ? 1 : 0;
    case 7:
    case 8:
    case 9:
        return SetScaleField(id - 6, value) ? 1 : 0;
    case 16:
        return SetScaleField(4, value) ? 1 : 0;
    case 10:
        return SetNumVF(value) ? 1 : 0;
    case 11:
        return SetLinkSpeed(value, true) ? 1 : 0;
    case 12:
        return GpuIovWorldSwitch(value) ? 1 : 0;
    case 13:
        return SetRCGen23Strap(value, 2) ? 1 : 0;
    case 14:
        return SetRCGen23Strap(value, 3) ? 1 : 0;
    case 17:
        return SetRCGen23Strap(value, 4) ? 1 : 0;
    default:
        return 0;
    }
}

bool CTarsa21PCIEControl::SelectLanes(const std::int32_t* words)
{
    const std::int32_t count = words[0];
    // Lanes outside the table are refused before anything changes.
    for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(MAX_SELECTION); ++i) {
        if (static_cast<std::uint32_t>(words[i + 1]) >= m_rowCount) {
            err() << "CTarsa21PCIEControl::PCIESetParameter - lane " << words[i + 1] << " is not in the lane table of "
                  << m_rowCount << " rows" << std::endl;
            return false;
        }
    }
    m_bQoltLaneSelected = m_bESM25LaneSelected = m_bC10LaneSelected = false;
    if (count < 0 || count > static_cast<std::int32_t>(MAX_SELECTION))
        return false;
    m_lanes_num_size = count;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t lane = static_cast<std::uint32_t>(words[i + 1]);
        m_lanes_num[static_cast<std::size_t>(i)] = lane;
        dbg() << "CTarsa21PCIEControl::PCIESetParameter - m_lanes_num[i]. " << lane << std::endl;
        const char* type = virtlinkdef[lane].phy_type;
        if (std::strcmp(type, "ESM25") == 0 && !m_bESM25LaneSelected) {
            m_bESM25LaneSelected = true;
            dbg() << "PCIESetParameter" << 1810 << " INV LANE set patameter" << std::endl;
        }
        if (std::strcmp(type, "C10") == 0 && !m_bC10LaneSelected) {
            m_bC10LaneSelected = true;
            dbg() << "PCIESetParameter" << 1816 << " C10 LANE set patameter" << std::endl;
        }
        if (lane >= 16 && lane <= 47)
            m_bQoltLaneSelected = true;
    }
    if (m_bESM25LaneSelected && m_bC10LaneSelected) {
        err() << "PCIESetParameter" << 1827 << "  INV and C10 lane are not supported in one single command" << std::endl;
        return false;
    }
    if (m_bQoltLaneSelected)
        LoadQoltNPTa();
    return true;
}

std::uint32_t CTarsa21PCIEControl::PCIESetParameter(std::uint32_t id, const std::int32_t* words, const char* text)
{
    bool result = false;
    bool passOn = true;
    switch (id) {
    case 0:
        m_bDumpFiles = true;
        result = true;
        break;
    case 1:
    case 2:
        if (text != nullptr && std::strlen(text) > MAX_AFFIX) {
            err() << "CTarsa21PCIEControl::PCIESetParameter - file " << (id == 1 ? "prefix" : "suffix")
                  << " longer than " << MAX_AFFIX << " characters refused" << std::endl;
            result = false;
            passOn = false;
        } else if (text != nullptr) {
            // Built in a fresh string: GCC 12 misreads an assignment into the member as an overlapping copy.
            std::string affix(id == 1 ? text : "_");
            affix += id == 1 ? "_" : text;
            (id == 1 ? m_filePrefix : m_fileSuffix) = std::move(affix);
            result = true;
        }
        break;
    case 3:
        if (words != nullptr) {
            result = SelectLanes(words);
            // A selection refused for mixing PHY kinds stays here.
            if (!result && m_bESM25LaneSelected && m_bC10LaneSelected)
                passOn = false;
        }
        break;
    case 4:
        if (words != nullptr) {
            return static_cast<std::uint32_t>(m_pEyeParser->SetNoiseFloor(words[0]));
        }
        break;
    case 5:
        return static_cast<std::uint32_t>(m_pEyeParser->EnableEyeFilter());
    default:
        break;
    }
    if (passOn)
        m_pC10PhyControl->PCIESetParameter(id, words, text);
    return result ? 1 : 0;
}

std::uint32_t CTarsa21PCIEControl::parse_phy_eye_image_from_buffer(const EyeParseArgs& args)
{
    const std::uint32_t lane = static_cast<std::uint32_t>(args.lane);
    const char* type = args.lane == -1 ? "" : Row(lane).phy_type;
    if (!m_pEyeParser) {
        err() << "CTarsa21PCIEControl::parse_phy_eye_image_from_buffer  failed for " << args.lane << "   lane type: "
              << type << std::endl;
        return 0;
    }
    m_pEyeParser->SetCenterSearchMode(true);
    EyeParseArgs a = args;
    const bool c10 = args.lane != -1 && IsC10Lane(lane);
    if (a.words1 == 0)
        a.words1 = c10 ? C10_RECORD_WORDS1 : E16_RECORD_WORDS1;
    if (a.words2 == 0)
        a.words2 = c10 ? C10_RECORD_WORDS2 : E16_RECORD_WORDS2;
    if (args.lane == -1)
        return static_cast<std::uint32_t>(m_pEyeParser->E25_parse_phy_eye_image_from_buffer(a));
    if (lane >= m_rowCount) {
        err() << "CTarsa21PCIEControl::parse_phy_eye_image_from_buffer  failed for " << args.lane
              << "   lane type: none" << std::endl;
        return 0;
    }
    dbg() << "CTarsa21PCIEControl::parse_phy_eye_image_from_buffer lane   " << args.lane << "   lane type: " << type
          << std::endl;
    if (c10) {
        dbg() << "CTarsa21PCIEControl::parse_phy_eye_image_from_buffer  C10 lane   " << args.lane << "   lane type: "
              << type << std::endl;
        return static_cast<std::uint32_t>(m_pEyeParser->C10_parse_phy_eye_image_from_buffer(a));
    }
    dbg() << "CTarsa21PCIEControl::parse_phy_eye_image_from_buffer  ESM25   " << args.lane << "   lane type: " << type
          << std::endl;
    return static_cast<std::uint32_t>(m_pEyeParser->E25_parse_phy_eye_image_from_buffer(a));
}

std::uint32_t CTarsa21PCIEControl::GetEyeImage(const EyeImageOut& out)
{
    if (!m_pEyeParser)
        return 0;
    if (m_lanes_num_size > 0 && IsC10Lane(m_lanes_num[0]))
        return static_cast<std::uint32_t>(m_pEyeParser->GetEyeImage(out));
    return static_cast<std::uint32_t>(m_pEyeParser->E25_GetEyeImage(out));
}

void RegisterTarsa21PCIEControl()
{
    // A maker set before (a test's stand-in) is kept.
    Tarsa2xLateControls& makers = Tarsa2xLateControlMakers();
    if (makers.makePCIEControl == nullptr)
        makers.makePCIEControl = [](CTarsa21GraphicsDevice* device) -> CPCIEControl* {
            return new CTarsa21PCIEControl(device);
        };
}
