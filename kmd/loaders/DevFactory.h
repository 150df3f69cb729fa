// Device factories: assemble a device context with its family's register map, device state and loader.
#pragma once

#include "kmd/KmdTypes.h"

#include <vector>

class CKMDDev;
class CKMDDevRegInfo;
class CKMDDevState;
class CMicrocodeLoader;

class CDevFactory {
public:
    explicit CDevFactory(int familyCode) : m_nFamilyCode(familyCode) {}
    virtual ~CDevFactory();
    CDevFactory(const CDevFactory&) = delete;
    CDevFactory& operator=(const CDevFactory&) = delete;

    virtual bool Initialize() { return true; }
    // Out-parameter null unless the result is true.
    virtual bool CreateDevice(vestrel::CPCIDevice* function, const KmdDeviceContext& context, CKMDDev*& device);

    int GetFamilyCode() const { return m_nFamilyCode; }
    const std::vector<CKMDDev*>& Devices() const { return m_devices; }
    // The device made earlier for this function, or null.
    CKMDDev* FindDevice(vestrel::CPCIDevice* function) const;

protected:
    virtual CKMDDevRegInfo* MakeRegInfo(CKMDDev* device) = 0;
    virtual CKMDDevState* MakeDevState(CKMDDev* device, CKMDDevRegInfo* regInfo) = 0;
    virtual bool IsVirtualFunctionId(unsigned deviceId) const = 0;
    virtual CMicrocodeLoader* MakeLoader(CKMDDev* device) = 0;

    std::vector<CKMDDev*> m_devices;
    int m_nFamilyCode;
};

class CTarsa21DeviceFactory : public CDevFactory {
public:
    using CDevFactory::CDevFactory;

protected:
    CKMDDevRegInfo* MakeRegInfo(CKMDDev* device) override;
    CKMDDevState* MakeDevState(CKMDDev* device, CKMDDevRegInfo* regInfo) override;
    bool IsVirtualFunctionId(unsigned deviceId) const override;
    CMicrocodeLoader* MakeLoader(CKMDDev* device) override;
};

class CTarsa31DeviceFactory : public CDevFactory {
public:
    using CDevFactory::CDevFactory;

protected:
    CKMDDevRegInfo* MakeRegInfo(CKMDDev* device) override;
    CKMDDevState* MakeDevState(CKMDDev* device, CKMDDevRegInfo* regInfo) override;
    bool IsVirtualFunctionId(unsigned deviceId) const override;
    CMicrocodeLoader* MakeLoader(CKMDDev* device) override;
};

class CTarsa4xDeviceFactory : public CDevFactory {
public:
    using CDevFactory::CDevFactory;

protected:
    CKMDDevRegInfo* MakeRegInfo(CKMDDev* device) override;
    CKMDDevState* MakeDevState(CKMDDev* device, CKMDDevRegInfo* regInfo) override;
    // No device id of this family is marked as a virtual function here.
    bool IsVirtualFunctionId(unsigned) const override { return false; }
    CMicrocodeLoader* MakeLoader(CKMDDev* device) override;
};

class CTolmiraDeviceFactory : public CDevFactory {
public:
    using CDevFactory::CDevFactory;

protected:
    CKMDDevRegInfo* MakeRegInfo(CKMDDev* device) override;
    CKMDDevState* MakeDevState(CKMDDev* device, CKMDDevRegInfo* regInfo) override;
    bool IsVirtualFunctionId(unsigned) const override { return false; }
    CMicrocodeLoader* MakeLoader(CKMDDev* device) override;
};

class CKZ200DeviceFactory : public CDevFactory {
public:
    using CDevFactory::CDevFactory;

protected:
    CKMDDevRegInfo* MakeRegInfo(CKMDDev* device) override;
    CKMDDevState* MakeDevState(CKMDDev* device, CKMDDevRegInfo* regInfo) override;
    bool IsVirtualFunctionId(unsigned deviceId) const override;
    CMicrocodeLoader* MakeLoader(CKMDDev* device) override;
};

class CKZ400DeviceFactory : public CDevFactory {
public:
    using CDevFactory::CDevFactory;

protected:
    CKMDDevRegInfo* MakeRegInfo(CKMDDev* device) override;
    CKMDDevState* MakeDevState(CKMDDev* device, CKMDDevRegInfo* regInfo) override;
    // No device id of this family is marked as a virtual function here.
    bool IsVirtualFunctionId(unsigned) const override { return false; }
    CMicrocodeLoader* MakeLoader(CKMDDev* device) override;
};

// Families whose bring-up pieces are not part of this build: creation fails with
// an Error line naming the family.
class CUnavailableDeviceFactory : public CDevFactory {
public:
    using CDevFactory::CDevFactory;
    bool CreateDevice(vestrel::CPCIDevice* function, const KmdDeviceContext& context, CKMDDev*& device) override;

protected:
    CKMDDevRegInfo* MakeRegInfo(CKMDDev*) override { return nullptr; }
    CKMDDevState* MakeDevState(CKMDDev*, CKMDDevRegInfo*) override { return nullptr; }
    bool IsVirtualFunctionId(unsigned) const override { return false; }
    CMicrocodeLoader* MakeLoader(CKMDDev*) override { return nullptr; }
};

// The factory class of a family code; null outside 3..26.
CDevFactory* MakeDeviceFactory(int familyCode);

// Hooks a family's loader into its factory once that family's loader is built: the factory then
// constructs it in place of the pending loader.
using LoaderMaker = CMicrocodeLoader* (*)(CKMDDev* device);
void RegisterLoaderMaker(const char* loaderClass, LoaderMaker maker);
