// The family factories and the factory choice by family code.
#include "kmd/loaders/DevFactory.h"

#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/MicrocodeLoader.h"
#include "kmd/loaders/DevState.h"
#include "kmd/loaders/DeviceTopology.h"
#include "kmd/loaders/KZ200MicrocodeLoader.h"
#include "kmd/loaders/KZ300MicrocodeLoader.h"
#include "kmd/loaders/KZ400MicrocodeLoader.h"
#include "kmd/loaders/RegInfo.h"
#include "kmd/loaders/Tarsa21MicrocodeLoader.h"
#include "kmd/loaders/Tarsa31MicrocodeLoader.h"
#include "kmd/loaders/Tarsa4xMicrocodeLoader.h"
#include "kmd/loaders/TolmiraMicrocodeLoader.h"
#include "kmd/loaders/XerrinMicrocodeLoader.h"
#include "pci/PCIDevice.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex g_makersMutex;
std::map<std::string, LoaderMaker>& makers()
{
    static std::map<std::string, LoaderMaker> m;
    return m;
}

CMicrocodeLoader* makeLoader(const char* loaderClass, CKMDDev* device)
{
    {
        std::lock_guard<std::mutex> lock(g_makersMutex);
        auto found = makers().find(loaderClass);
        if (found != makers().end())
            return found->second(device);
    }
    if (std::string(loaderClass) == "CTarsa21MicrocodeLoader")
        return MakeTarsa21MicrocodeLoader(device);
    if (std::string(loaderClass) == "CTarsa31MicrocodeLoader")
        return MakeTarsa31MicrocodeLoader(device);
    if (std::string(loaderClass) == "CTarsa4xMicrocodeLoader")
        return MakeTarsa4xMicrocodeLoader(device);
    if (std::string(loaderClass) == "CKZ200MicrocodeLoader")
        return MakeKZ200MicrocodeLoader(device);
    if (std::string(loaderClass) == "CKZ300MicrocodeLoader")
        return MakeKZ300MicrocodeLoader(device);
    if (std::string(loaderClass) == "CKZ400MicrocodeLoader")
        return MakeKZ400MicrocodeLoader(device);
    if (std::string(loaderClass) == "CTolmiraMicrocodeLoader")
        return MakeTolmiraMicrocodeLoader(device);
    if (std::string(loaderClass) == "CXerrinMicrocodeLoader")
        return MakeXerrinMicrocodeLoader(device);
    return new CPendingMicrocodeLoader(device, loaderClass);
}

bool among(unsigned id, std::initializer_list<unsigned> ids)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

void RegisterLoaderMaker(const char* loaderClass, LoaderMaker maker)
{
    std::lock_guard<std::mutex> lock(g_makersMutex);
    if (maker)
        makers()[loaderClass] = maker;
    else
        makers().erase(loaderClass);
}

CDevFactory::~CDevFactory()
{
    for (CKMDDev* device : m_devices)
        delete device;
    m_devices.clear();
}

CKMDDev* CDevFactory::FindDevice(vestrel::CPCIDevice* function) const
{
    for (CKMDDev* device : m_devices)
        if (device->GetPCIDevice() == function)
            return device;
    return nullptr;
}

bool CDevFactory::CreateDevice(vestrel::CPCIDevice* function, const KmdDeviceContext& context, CKMDDev*& device)
{
    device = nullptr;
    if (!function)
        return false;
    auto* made = new CKMDDev(function, context);
    made->SetFamilyCode(m_nFamilyCode);
    CKMDDevRegInfo* regInfo = MakeRegInfo(made);
    made->SetRegInfo(regInfo);
    made->SetDevState(MakeDevState(made, regInfo));
    if (IsVirtualFunctionId(function->GetDeviceID()))
        made->SetVirtualFunction(true);
    made->SetMicrocodeLoader(MakeLoader(made));
    if (!made->Initialize()) {
        delete made;
        return false;
    }
    device = made;
    m_devices.push_back(made);
    return true;
}

CKMDDevRegInfo* CTarsa21DeviceFactory::MakeRegInfo(CKMDDev* device)
{
    return new CTarsa21RegInfo(device);
}
CKMDDevState* CTarsa21DeviceFactory::MakeDevState(CKMDDev* device, CKMDDevRegInfo* regInfo)
{
    return new CTarsa21DevState(device, regInfo);
}
bool CTarsa21DeviceFactory::IsVirtualFunctionId(unsigned id) const
{
    return among(id, {0x73AE, 0x73CE, 0x73EE});
}
CMicrocodeLoader* CTarsa21DeviceFactory::MakeLoader(CKMDDev* device)
{
    return makeLoader("CTarsa21MicrocodeLoader", device);
}

CKMDDevRegInfo* CTarsa31DeviceFactory::MakeRegInfo(CKMDDev* device)
{
    return new CTarsa31RegInfo(device);
}
CKMDDevState* CTarsa31DeviceFactory::MakeDevState(CKMDDev* device, CKMDDevRegInfo* regInfo)
{
    return new CTarsa31DevState(device, regInfo);
}
bool CTarsa31DeviceFactory::IsVirtualFunctionId(unsigned id) const
{
    return among(id, {0x7461, 0x73C4, 0x73C5});
}
CMicrocodeLoader* CTarsa31DeviceFactory::MakeLoader(CKMDDev* device)
{
    return makeLoader("CTarsa31MicrocodeLoader", device);
}

CKMDDevRegInfo* CTarsa4xDeviceFactory::MakeRegInfo(CKMDDev* device)
{
    return new CTarsa4xRegInfo(device);
}
CKMDDevState* CTarsa4xDeviceFactory::MakeDevState(CKMDDev* device, CKMDDevRegInfo* regInfo)
{
    return new CTarsa4xDevState(device, regInfo);
}
CMicrocodeLoader* CTarsa4xDeviceFactory::MakeLoader(CKMDDev* device)
{
    return makeLoader("CTarsa4xMicrocodeLoader", device);
}

CKMDDevRegInfo* CTolmiraDeviceFactory::MakeRegInfo(CKMDDev* device)
{
    return new CTolmiraRegInfo(device);
}
CKMDDevState* CTolmiraDeviceFactory::MakeDevState(CKMDDev* device, CKMDDevRegInfo* regInfo)
{
    return new CTolmiraDevState(device, regInfo);
}
CMicrocodeLoader* CTolmiraDeviceFactory::MakeLoader(CKMDDev* device)
{
    const bool xerrin = among(static_cast<unsigned>(m_nFamilyCode), {14, 19, 20, 23, 24, 25});
    return makeLoader(xerrin ? "CXerrinMicrocodeLoader" : "CTolmiraMicrocodeLoader", device);
}

CKMDDevRegInfo* CKZ200DeviceFactory::MakeRegInfo(CKMDDev* device)
{
    return new CKZ200RegInfo(device);
}
CKMDDevState* CKZ200DeviceFactory::MakeDevState(CKMDDev* device, CKMDDevRegInfo* regInfo)
{
    return new CKZ200DevState(device, regInfo);
}
bool CKZ200DeviceFactory::IsVirtualFunctionId(unsigned id) const
{
    return among(id, {0x7410, 0x74B4, 0x74B5, 0x74BD, 0x74BC, 0x74B6, 0x74B7, 0x74B8, 0x74BB, 0x74B9, 0x74BA, 0x75B0,
                      0x75B1, 0x75A9, 0x75B8, 0x75B2, 0x75B3});
}
CMicrocodeLoader* CKZ200DeviceFactory::MakeLoader(CKMDDev* device)
{
    return makeLoader(device->IsKZ300Family() ? "CKZ300MicrocodeLoader" : "CKZ200MicrocodeLoader", device);
}

CKMDDevRegInfo* CKZ400DeviceFactory::MakeRegInfo(CKMDDev* device)
{
    return new CKZ400RegInfo(device);
}
CKMDDevState* CKZ400DeviceFactory::MakeDevState(CKMDDev* device, CKMDDevRegInfo* regInfo)
{
    return new CKZ400DevState(device, regInfo);
}
CMicrocodeLoader* CKZ400DeviceFactory::MakeLoader(CKMDDev* device)
{
    return makeLoader("CKZ400MicrocodeLoader", device);
}

bool CUnavailableDeviceFactory::CreateDevice(vestrel::CPCIDevice*, const KmdDeviceContext&, CKMDDev*& device)
{
    device = nullptr;
    kmd::Error() << "No bring-up support for family " << FamilyName(m_nFamilyCode) << " (code " << m_nFamilyCode
                 << ") in this build" << std::endl;
    return false;
}

CDevFactory* MakeDeviceFactory(int code)
{
    if (code < 3 || code > 26)
        return nullptr;
    if (code <= 6)
        return new CTarsa21DeviceFactory(code);
    if (code == 8 || (code >= 15 && code <= 17))
        return new CKZ200DeviceFactory(code);
    if (code == 11 || code == 12 || code == 18)
        return new CTarsa31DeviceFactory(code);
    if (code == 21 || code == 22)
        return new CTarsa4xDeviceFactory(code);
    if (code == 26)
        return new CKZ400DeviceFactory(code);
    return new CTolmiraDeviceFactory(code);
}
