// The three link factories: graphics endpoints by chip type, type-1 functions by vendor and location,
// and the switch ports on graphics cards by device id and revision.
#pragma once

class CPCIELink;
class CELNDG_ResourceAccess;
struct DeviceRecord;
namespace vestrel {
class CPCIDevice;
}

class CEPGFXFactory {
public:
    virtual ~CEPGFXFactory() = default;
    // Never null; a constructor's exception passes to the caller.
    CPCIELink* CreatePCIELink(vestrel::CPCIDevice* device, const DeviceRecord* record, CELNDG_ResourceAccess* access);
};

class CRCFactory {
public:
    virtual ~CRCFactory() = default;
    // Null (with one Debug line) when no class applies or a constructor failed.
    CPCIELink* CreatePCIELink(vestrel::CPCIDevice* device);
};

class CSWGFXLink {
public:
    virtual ~CSWGFXLink() = default;
    CPCIELink* CreatePCIELink(vestrel::CPCIDevice* device);
};
