// The register accessor of a bring-up device: hands out its MMIO, SMN and PCI access objects.
#pragma once

class CKMDDev;
class MMRegAccess;
class CSMNRegAccess;
class CPCIRegAccess;

class CRegAccessor {
public:
    explicit CRegAccessor(CKMDDev* device) : m_pDevice(device) {}
    virtual ~CRegAccessor();
    CRegAccessor(const CRegAccessor&) = delete;
    CRegAccessor& operator=(const CRegAccessor&) = delete;

    // Each made on the first request and kept.
    virtual MMRegAccess* GetMMRegAccess();
    // Null (and nothing kept) while the device has no register map.
    virtual CSMNRegAccess* GetSMNRegAccess();
    virtual CPCIRegAccess* GetPCIRegAccess();

private:
    CKMDDev* m_pDevice;
    MMRegAccess* m_pMMRegAccess = nullptr;
    CSMNRegAccess* m_pSMNRegAccess = nullptr;
    CPCIRegAccess* m_pPCIRegAccess = nullptr;
};
