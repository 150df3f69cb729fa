// The link factories.
#include "links/LinkFactories.h"

#include <memory>
#include <ostream>

#include "access/ASICDetect.h"
#include "access/RegFunctions.h"
#include "access/ToolLog.h"
#include "api/ELNDG_DeviceList.h"
#include "links/EPLinks.h"
#include "links/JHRCLinks.h"
#include "links/RCGFXLink.h"
#include "links/SWGFXLinks.h"
#include "pci/PCIDevice.h"

namespace {
bool In(std::uint32_t v, std::initializer_list<std::uint32_t> list)
{
    for (std::uint32_t x : list)
        if (x == v)
            return true;
    return false;
}
} // namespace

CPCIELink* CEPGFXFactory::CreatePCIELink(vestrel::CPCIDevice* device, const DeviceRecord* record,
                                         CELNDG_ResourceAccess* access)
{
    CToolLog::Instance().Debug << std::dec << "CEPGFXFactory::CreatePCIELink()" << std::endl;
    std::uint32_t type = 0;
    if (record)
        type = CDVASICDetect(record->vendorId, record->deviceId, record->revisionId).GetType();
    std::unique_ptr<CPCIELink> link;
    bool x12 = false;
    if (type == 6) {
        link = std::make_unique<CEPGFXTorvik3>(device, access);
    } else if (In(type, {7, 8, 13, 14, 15, 16, 17, 18, 19, 20, 21, 55, 56, 57, 58, 64})) {
        link = std::make_unique<CEPGFXTorvik3Gen2>(device, access);
    } else if (type >= 9 && type <= 12) {
        link = std::make_unique<CEPGFXUlrow09>(device, access);
    } else if (In(type, {65, 66, 67, 71, 72})) {
        link = std::make_unique<CEPGFXTorvik3Gen3>(device, access);
        x12 = true;
    } else if (type == 73 || type == 74) {
        link = std::make_unique<CEPGFXDZ>(device, access);
        x12 = true;
    } else if (In(type, {91, 92, 97, 112, 113, 116, 123})) {
        link = std::make_unique<CEPGFXFZ>(device, access);
        x12 = true;
    } else if (In(type, {117, 118, 119, 124, 128, 129, 133, 134, 135, 136})) {
        link = std::make_unique<CEPGFXInternal>(device, access);
    } else {
        link = std::make_unique<CEPGFXTorvik1>(device, access);
    }
    if (x12)
        link->m_bX12Allowed = true;
    return link.release();
}

CPCIELink* CRCFactory::CreatePCIELink(vestrel::CPCIDevice* device)
{
    if (!device)
        return nullptr;
    CToolLog& log = CToolLog::Instance();
    const std::uint16_t vendor = device->GetVendorID();
    const unsigned dn = device->m_nDevice, fn = device->m_nFunction;
    if (vendor != 0x1002 && vendor != 0x1022) {
        try {
            return new CRCGeneric(device);
        } catch (...) {
            log.Debug << std::dec << "Fatal Error, exception occurred in GENERIC RC device contstructor (BN=" << std::hex
                      << unsigned(device->m_nBus) << ",DN=" << dn << "), VEN_ID = 0x" << vendor << ", DEV_ID = 0x"
                      << device->GetDeviceID() << std::dec << std::endl;
            return nullptr;
        }
    }
    if (dn >= 1 && dn <= 20) {
        try {
            return new CRCGFXLink(device);
        } catch (...) {
            log.Debug << std::dec << "Fatal error, exception occurred in ELN RC device constructor" << std::endl;
            return nullptr;
        }
    }
    if (dn == 21) {
        try {
            if (IsJH900Chipset())
                return new CJH900RCLink(device);
            return new CJH800RCLink(device);
        } catch (...) {
            log.Debug << std::dec << "Fatal error, exception occurred in ELN RC device constructor" << std::endl;
            return nullptr;
        }
    }
    if (dn >= 22 || fn != 0) {
        log.Debug << std::dec << "WARNING: unrecognized ELN/KYV RC device. Failed to instantiate CPCIELInk object (BN=" << std::hex
                  << unsigned(device->m_nBus) << ",DN=" << dn << ")" << std::dec << std::endl;
        return nullptr;
    }
    try {
        auto link = std::make_unique<CRCGFXLink>(device);
        if (link->m_bRP1483 || link->m_bRP43F4)
            return link.release();
    } catch (...) {
        log.Debug << std::dec << "Fatal error, exception occurred in ELN RC device constructor." << std::endl;
    }
    try {
        CSWGFXLink factory;
        return factory.CreatePCIELink(device);
    } catch (...) {
        log.Debug << std::dec << "Fatal error, exception occurred in ELN RC device constructor" << std::endl;
        return nullptr;
    }
}

CPCIELink* CSWGFXLink::CreatePCIELink(vestrel::CPCIDevice* device)
{
    std::uint16_t id = 0xFFFF;
    std::uint8_t revision = 0xFF;
    if (device) {
        id = device->ReadPCIReg16(0x02);
        revision = device->ReadPCIReg8(0x08);
    }
    std::unique_ptr<CPCIELink> link;
    if (id == 0x1478 || id == 0x1479 || id == 0x14A0 || id == 0x14A1) {
        if (revision >= 0x10 && revision <= 0x12)
            link = std::make_unique<CSWGFXTarsa3x>(device);
        else
            link = std::make_unique<CSWGFXPelm20>(device);
    } else if (id == 0x14C7 || id == 0x14C8) {
        link = std::make_unique<CSWGFXKZ200>(device);
    } else {
        link = std::make_unique<CSWGFXPelm10>(device);
    }
    link->RefreshRateModes();
    return link.release();
}
