// The ASPM device list and its two factories.
#include "links/ASPMDeviceList.h"

#include <ostream>

#include "access/ASICDetect.h"
#include "access/PciePortAccess.h"
#include "access/ToolLog.h"
#include "api/ELNDG_DeviceList.h"
#include "links/ASPMEndpoints.h"
#include "links/ASPMRootPorts.h"
#include "links/ASPMSwitchSB.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"
#include "pci/PCIDeviceManager.h"

CASPMBase* CASPMGfxFactory::CreateASPMGfx(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access)
{
    if (!access)
        return new CASPMGeneric(device);
    const DeviceRecord& r = access->GetRecord();
    const std::uint32_t t = CDVASICDetect(r.vendorId, r.deviceId, r.revisionId).GetType();
    auto in = [t](std::initializer_list<std::uint32_t> list) {
        for (std::uint32_t x : list)
            if (x == t)
                return true;
        return false;
    };
    if (t == 6)
        return new CASPM_ELN_TORVIK3_EP(device, access);
    if ((t >= 7 && t <= 21) || (t >= 55 && t <= 58) || (t >= 64 && t <= 67) || t == 71 || t == 72)
        return new CASPM_ELN_ULROW_EP(device, access);
    if (in({73, 74, 91, 92, 97, 112, 113, 116, 123}))
        return new CASPM_ELN_DZ_EP(device, access);
    if (in({117, 118, 119, 124, 128, 129, 133, 134, 135, 136, 149, 150}))
        return new CASPM_ELN_INTERNAL_EP(device, access);
    return new CASPM_ELN_TORVIK1_EP(device, access);
}

CASPMBase* CASPMRCFactory::CreateASPMRC(vestrel::CPCIDevice* device)
{
    if (!device)
        return nullptr;
    try {
        const std::uint16_t vendor = device->GetVendorID();
        const std::uint16_t id = device->GetDeviceID();
        if (vendor != 0x1002 && vendor != 0x1022)
            return new CASPMGeneric(device);
        if (id >= 0x43A0 && id <= 0x43A3) {
            if (IsJH900Chipset())
                return new CASPM_ELN_RC_JH900(device);
            return new CASPM_ELN_RC_JH800(device);
        }
        if (CVendralFactory::Instance().IsVendralPort(device->m_nBus, device->m_nDevice, device->m_nFunction))
            return new CASPM_ELN_RC_VENDRAL(device);
        if (IsVendralHostBridge(id, vendor) || id == 0x43F4 || id == 0x43F5)
            return new CASPMGeneric(device);
        if (device->m_nDevice == 0 && device->m_nFunction == 0) {
            try {
                return new CASPM_ELN_SW_GFX(device);
            } catch (const std::runtime_error&) {
                CToolLog::Instance().Debug << std::dec << "Fatal error, exception occurred in ELN RC device constructor"
                                           << std::endl;
                return nullptr;
            }
        }
        if (IsHostBridge5A10() || IsHostBridge5A13() || IsHostBridge5A12())
            return new CASPM_ELN_RC_KT890(device);
        if (IsHostBridge5956() || IsHostBridge5957() || IsHostBridge5958())
            return new CASPM_ELN_RC_KT790(device);
        if (IsKW780Host() || IsFerrithHost() || IsYorvaneHost() || IsOrvantaHost() || IsHostBridge1520() ||
            IsHaskorHost() || IsGrelmontHost() || IsJeltraHost() || IsHostBridge1A00() || IsLurvaneHost())
            return new CASPM_ELN_RC_KW780(device);
        if (IsHostBridge1450() || IsHostBridge15D0() || IsHostBridge15F8())
            return new CASPM_ELN_RC_MORVANE(device);
        if (IsHostBridge1480() || IsPallixHost() || IsTolmiraHost() || IsVessarHost() || IsCorvelHost())
            return new CASPM_ELN_RC_YENNICK(device);
        if (IsHostBridge14A4())
            return new CASPM_ELN_RC_XALVOR(device);
        return new CASPM_ELN_RC(device);
    } catch (...) {
        CToolLog::Instance().Error << std::dec << "CASPMRCFactory::CreateASPMRC(), Error (BN=" << std::hex
                                   << unsigned(device->m_nBus) << ", DN=" << unsigned(device->m_nDevice) << std::dec
                                   << std::endl;
        return nullptr;
    }
}

CASPMDeviceList::~CASPMDeviceList()
{
    for (CASPMBase* entry : m_ASPMDevices)
        delete entry;
    m_ASPMDevices.clear();
    m_pNBSBDevice.reset();
}

bool CASPMDeviceList::AddGfxDevice(CELNDG_ResourceAccess* access)
{
    if (!access)
        return false;
    const DeviceRecord& r = access->GetRecord();
    CToolLog::Instance().Debug << std::dec << "AddGfxDevice(), bn = " << unsigned(r.bus) << ", dn = " << unsigned(r.devFn)
                               << ", vendor ID = 0x" << std::hex << r.vendorId << ", device ID = 0x" << r.deviceId
                               << std::dec << std::endl;
    m_GfxDevices.push_back(access);
    return true;
}

bool CASPMDeviceList::GetDevice(int index, CASPMBase** entry)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_ASPMDevices.size())
        return false;
    if (entry)
        *entry = m_ASPMDevices[static_cast<std::size_t>(index)];
    return true;
}

void CASPMDeviceList::DetectASPMDevices()
{
    CToolLog& log = CToolLog::Instance();
    vestrel::CPCIDeviceManager& manager = vestrel::CPCIDeviceManager::Instance();
    if (!manager.IsDetected())
        manager.DetectDevices();
    auto gfxFactory = std::make_unique<CASPMGfxFactory>();
    auto rcFactory = std::make_unique<CASPMRCFactory>();
    // A copy of the list: entries built on the way may walk the manager with its own cursor.
    for (vestrel::CPCIDevice* device : manager.GetDeviceList()) {
        vestrel::CPCIECaps caps(device);
        if (!caps.m_bFound)
            continue;
        const unsigned bus = device->m_nBus, dn = device->m_nDevice;
        const std::uint16_t vendor = device->GetVendorID(), id = device->GetDeviceID();
        log.Debug << std::dec << "PCIEDevice, BN = (" << std::hex << bus << ",DN=" << dn << "), VEN_ID = 0x" << vendor
                  << ", DEV_ID = 0x" << id << std::dec << std::endl;
        const std::uint8_t header = device->GetHeaderType();
        CASPMBase* candidate = nullptr;
        if (header == 1) {
            candidate = rcFactory->CreateASPMRC(device);
        } else if (header != 0) {
            log.Warning << std::dec << "Device header type not recognized (BN=" << std::hex << bus << ",DN=" << dn
                        << "), VEN_ID = 0x" << vendor << ", DEV_ID = 0x" << id << ", Header Type = "
                        << unsigned(header) << std::dec << std::endl;
        } else if (device->m_nFunction == 0 && caps.GetDevicePortType() != 9) {
            log.Debug << std::dec << "igfx size = " << m_GfxDevices.size() << std::endl;
            bool matched = false;
            for (CELNDG_ResourceAccess* gfx : m_GfxDevices) {
                const DeviceRecord& r = gfx->GetRecord();
                log.Debug << std::dec << "igfx bn,dn = " << unsigned(r.bus) << "," << unsigned(r.devFn) << " : bn,dn = " << bus
                          << "," << (dn << 3) << std::endl;
                if (r.bus == bus && r.devFn == (dn << 3)) {
                    log.Debug << std::dec << "ELNGFX device detectted." << std::endl;
                    candidate = gfxFactory->CreateASPMGfx(device, gfx);
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                try {
                    candidate = new CASPMGeneric(device);
                } catch (...) {
                    log.Error << std::dec << "Exception occurred in GENERIC ASPM EP device contstructor (BN=" << std::hex << bus
                              << ",DN=" << dn << "), VEN_ID = 0x" << vendor << ", DEV_ID = 0x" << id << std::dec
                              << std::endl;
                }
            }
        }
        if (candidate) {
            if (candidate->IsASPMSupported())
                m_ASPMDevices.push_back(candidate);
            else
                delete candidate;
        }
    }
    log.Debug << std::dec << "ASPM supported device (port) detection complete" << std::endl;
    if (IsASICTableHostBridge() && !IsKnownSocHostBridge() && !IsVessarHost()) {
        try {
            log.Debug << std::dec << "NB SB link.." << std::endl;
            if (IsWistmarHost())
                m_pNBSBDevice = std::make_unique<vestrel::CPCIDeviceType1>(0, 0, 2, 1);
            else if (IsGrelmontHost())
                m_pNBSBDevice = std::make_unique<vestrel::CPCIDeviceType1>(0, 0, 4, 1);
            else
                m_pNBSBDevice = std::make_unique<vestrel::CPCIDeviceType1>(0, 0, 8, 0);
            log.Debug << std::dec << "m_pNBSBDevice = " << static_cast<const void*>(m_pNBSBDevice.get()) << std::endl;
            std::unique_ptr<CASPMBase> north;
            if (IsWistmarHost() || IsGrelmontHost())
                north = std::make_unique<CASPM_ELN_RC_NBSB1>(m_pNBSBDevice.get());
            else
                north = std::make_unique<CASPM_ELN_RC_NBSB>(m_pNBSBDevice.get());
            log.Debug << std::dec << "Adding NB/SB link.." << std::endl;
            m_ASPMDevices.push_back(north.release());
            log.Debug << std::dec << "SB link.." << std::endl;
            std::unique_ptr<CASPMBase> south;
            if (IsJH800Chipset())
                south = std::make_unique<CASPM_ELN_JH800>();
            else if (IsJH900Chipset())
                south = std::make_unique<CASPM_ELN_JH900>();
            else
                south = std::make_unique<CASPM_ELN_SB>();
            m_ASPMDevices.push_back(south.release());
        } catch (...) {
            log.Debug << std::dec << "NB/SB link error" << std::endl;
        }
    }
}
