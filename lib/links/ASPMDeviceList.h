// The ASPM device list: one ASPM entry per PCI Express link end of the machine, found by a walk of the
// PCI device tree and, on chipsets that have one, the two ends of the north/south-bridge link.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "links/ASPMBase.h"

class CELNDG_ResourceAccess;

class CASPMGfxFactory {
public:
    virtual ~CASPMGfxFactory() = default;
    CASPMBase* CreateASPMGfx(vestrel::CPCIDevice* device, CELNDG_ResourceAccess* access);
};

class CASPMRCFactory {
public:
    virtual ~CASPMRCFactory() = default;
    // Null when the construction failed (logged).
    CASPMBase* CreateASPMRC(vestrel::CPCIDevice* device);
};

class CASPMDeviceList {
public:
    CASPMDeviceList() = default;
    virtual ~CASPMDeviceList();
    CASPMDeviceList(const CASPMDeviceList&) = delete;
    CASPMDeviceList& operator=(const CASPMDeviceList&) = delete;

    bool AddGfxDevice(CELNDG_ResourceAccess* access);
    void DetectASPMDevices();
    std::size_t GetCount() const { return m_ASPMDevices.size(); }
    bool GetDevice(int index, CASPMBase** entry);

    std::vector<CASPMBase*> m_ASPMDevices;
    std::vector<CELNDG_ResourceAccess*> m_GfxDevices;
    std::unique_ptr<vestrel::CPCIDevice> m_pNBSBDevice;
};
