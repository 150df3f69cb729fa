// Device kinds, handles and device information of both flat interfaces.
#include <exception>
#include <ostream>

#include "access/ToolLog.h"
#include "api/ApiCore.h"
#include "api/MQ2.h"
#include "api/Vestrel.h"
#include "controls/DataAgentControl.h"
#include "controls/HWIDControl.h"
#include "device/Device.h"
#include "device/DevicePredicates.h"
#include "device/Tool.h"
#include "pci/PCIDevice.h"

namespace {
// Interface kinds: one bit each, thirteen accepted.
bool isKnownKind(std::int32_t kind)
{
    if (kind <= 0 || kind > 4096)
        return false;
    return (kind & (kind - 1)) == 0;
}

std::int32_t toInterfaceKind(std::int32_t kind)
{
    switch (kind) {
    case CDevice::CDEVICE_TYPE_GRAPHICS:
    case CDevice::CDEVICE_TYPE_PLATFORM:
    case CDevice::CDEVICE_TYPE_PACKAGE:
    case CDevice::CDEVICE_TYPE_DIE:
    case CDevice::CDEVICE_TYPE_CCD:
    case CDevice::CDEVICE_TYPE_CCX:
    case CDevice::CDEVICE_TYPE_CORE:
    case CDevice::CDEVICE_TYPE_THREAD:
        return kind;
    default:
        return MQJ_DEVICE_TYPE_UNKNOWN;
    }
}

bool hasSecureItems(std::int32_t kind)
{
    return kind == CDevice::CDEVICE_TYPE_GRAPHICS || kind == CDevice::CDEVICE_TYPE_PACKAGE ||
           kind == CDevice::CDEVICE_TYPE_DIE;
}

// A device whose children the interface lists (a CPU-tree node or a graphics device); null for an unknown
// handle or any other kind.
CDevice* parentNode(std::uint32_t handle)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return nullptr;
    const std::int32_t kind = device->GetDeviceType();
    if (!CDevice::IsCPUNodeType(kind) && kind != CDevice::CDEVICE_TYPE_GRAPHICS)
        return nullptr;
    return device;
}

// Items answered from the PCI function; false when the item is not one of them.
bool pciItem(vestrel::CPCIDevice* function, std::uint32_t item, std::uint32_t& value)
{
    switch (item) {
    case 1:
        value = function->ReadPCIReg32(0) >> 16;
        return true;
    case 2:
        value = function->ReadPCIReg32(0) & 0xFFFF;
        return true;
    case 3:
        value = function->ReadPCIReg16(0x2E);
        return true;
    case 4:
        value = function->ReadPCIReg16(0x2C);
        return true;
    case 6:
        value = function->m_nBus;
        return true;
    case 7:
        value = function->m_nDevice;
        return true;
    case 8:
        value = function->m_nFunction;
        return true;
    case 9:
        value = function->ReadPCIReg32(8) & 0xFF;
        return true;
    case 20:
        value = function->m_nSegment;
        return true;
    default:
        return false;
    }
}

} // namespace

namespace hvx::api {

bool mapCpuRevision(std::uint32_t internal, std::uint32_t& value)
{
    if (internal > 6)
        return false;
    value = internal + 1;
    return true;
}

bool mapCpuFamily(std::uint32_t internal, std::uint32_t& value)
{
    static constexpr std::uint8_t kFamily[] = {1,  2,  4,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                               15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 27,
                                               29, 30, 31, 32, 33, 34, 25, 28, 35, 36, 37, 38, 39};
    if (internal >= sizeof kFamily)
        return false;
    value = kFamily[internal];
    return true;
}

bool mapCpuPackageType(std::uint32_t internal, std::uint32_t& value)
{
    if (internal < 1 || internal > 13)
        return false;
    value = internal;
    return true;
}

} // namespace hvx::api

namespace {

// A CPU detail of a package or die through its interface table; false when missing or without an entry.
bool cpuDetailItem(CDevice* device, std::int32_t detail, bool (*map)(std::uint32_t, std::uint32_t&),
                   std::uint32_t& value)
{
    auto* cpu = dynamic_cast<CCPUDevice*>(device);
    std::uint32_t internal = 0;
    return cpu && cpu->GetCPUDetails(detail, internal) && map(internal, value);
}

std::int32_t deviceInfoBody(CDevice* device, std::uint32_t item, std::uint32_t& value)
{
    const std::int32_t kind = device->GetDeviceType();
    if (vestrel::CPCIDevice* function = device->GetPCIDevice())
        if (pciItem(function, item, value))
            return 0;
    auto* graphics = kind == CDevice::CDEVICE_TYPE_GRAPHICS ? dynamic_cast<CGraphicsDevice*>(device) : nullptr;
    if (hasSecureItems(kind)) {
        switch (item) {
        case 14:
            value = 255;
            if (!device->IsSecureCheckDone())
                return 1;
            value = device->IsSecured() ? 1 : 0;
            return 0;
        case 17:
            value = 0;
            if (!device->IsSecureCheckDone())
                return 1;
            value = device->GetAuxStatusWord();
            return 0;
        case 18: {
            // Active compute units of a GPU through its hardware-id control.
            if (auto* graphics = dynamic_cast<CGraphicsDevice*>(device)) {
                CHWIDControl* hwid = graphics->GetHWIDControl();
                return hwid != nullptr && hwid->GetActiveCUCount(value) ? 0 : 1;
            }
            return device->GetIdWord1(value) ? 0 : 1;
        }
        case 19:
            return device->GetIdWord2(value) ? 0 : 1;
        case 21: {
            value = 255;
            if (!device->IsSecureCheckDone())
                return 1;
            std::uint32_t state = 0;
            if (!device->GetSecureASICState(state))
                return 1;
            if (state >= 2 && state <= 7)
                value = state - 1;
            return 0;
        }
        default:
            break;
        }
    }
    if (kind == CDevice::CDEVICE_TYPE_PACKAGE || kind == CDevice::CDEVICE_TYPE_DIE) {
        switch (item) {
        case 12:
            return cpuDetailItem(device, 3, hvx::api::mapCpuRevision, value) ? 0 : 1;
        case 13:
            return cpuDetailItem(device, 0, hvx::api::mapCpuFamily, value) ? 0 : 1;
        case 16:
            return cpuDetailItem(device, 4, hvx::api::mapCpuPackageType, value) ? 0 : 1;
        default:
            break;
        }
    }
    if (graphics) {
        switch (item) {
        case 5:
            value = graphics->GetBusInterfaceType();
            return 0;
        case 10:
            value = 0;
            if (graphics->IsOtherFormFactor())
                value = 3;
            else
                value = graphics->IsIntegratedGraphics() ? 1 : 2;
            return 0;
        case 11:
            value = GetChipFamilyCode(graphics->GetDeviceIdentity());
            return 0;
        case 15:
            value = graphics->GetInstanceNumber();
            return 0;
        default:
            break;
        }
    }
    return 1;
}
} // namespace

namespace hvx::api {

std::int32_t deviceInfo(std::uint32_t handle, std::uint32_t item, std::uint32_t* value)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return 1;
    std::uint32_t answer = 0;
    try {
        const std::int32_t status = deviceInfoBody(device, item, answer);
        // Items 14, 17 and 21 write their "not known" value with status 1, on the kinds that have them.
        const bool secureItem = (item == 14 || item == 17 || item == 21) && hasSecureItems(device->GetDeviceType());
        if (value && (status == 0 || secureItem))
            *value = answer;
        return status;
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << "VESTREL_GetDeviceInfo() - unexpected error : " << e.what() << std::endl;
        if (value)
            *value = 0;
        return 1;
    }
}

} // namespace hvx::api

using namespace hvx::api;

extern "C" {

int32_t MQ2_DEVICE_GetCount(MQJ_DEVICE_TYPE kind, uint32_t* count)
{
    if (count)
        *count = 0;
    if (!isKnownKind(kind))
        return 1;
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    const std::uint32_t n = CTool::Instance().GetDeviceCount(kind);
    if (count)
        *count = n;
    CToolLog::Instance().Debug << "MQ2_DEVICE_GetCount() - *count = " << n << std::endl;
    return 0;
}

int32_t MQ2_DEVICE_GetHandle(MQJ_DEVICE_TYPE kind, uint32_t index, uint32_t* handle)
{
    if (!isKnownKind(kind))
        return 1;
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CDevice* device = CTool::Instance().GetDeviceByTypeIndex(kind, index);
    if (!device)
        return 1;
    if (handle)
        *handle = device->GetHandle();
    CToolLog::Instance().Debug << "MQ2_DEVICE_GetHandle() - dev_type = " << kind << ", index = " << index
                               << ", *handle = 0x" << std::hex << device->GetHandle() << std::dec << std::endl;
    return 0;
}

int32_t MQ2_DEVICE_GetType(uint32_t handle, MQJ_DEVICE_TYPE* kind)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return 1;
    if (kind)
        *kind = toInterfaceKind(device->GetDeviceType());
    return 0;
}

int32_t MQ2_DEVICE_GetChildInfo(uint32_t handle, MQJ_DEVICE_TYPE* childKind, uint32_t* childCount)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CDevice* device = parentNode(handle);
    if (!device)
        return 1;
    const auto& children = device->GetChildren();
    if (childCount)
        *childCount = static_cast<std::uint32_t>(children.size());
    if (children.empty())
        return 1;
    if (childKind)
        *childKind = toInterfaceKind(children.front()->GetDeviceType());
    return 0;
}

int32_t MQ2_DEVICE_GetChildHandle(uint32_t handle, uint32_t childIndex, uint32_t* childHandle)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CDevice* device = parentNode(handle);
    if (!device)
        return 1;
    const auto& children = device->GetChildren();
    if (childIndex >= children.size()) {
        CToolLog::Instance().Error << "MQ2_DEVICE_GetChildHandle() - target child index = " << childIndex
                                   << " larger than the children count = " << children.size() << std::endl;
        return 1;
    }
    if (childHandle)
        *childHandle = children[childIndex]->GetHandle();
    return 0;
}

int32_t MQ2_GetDeviceInfo(uint32_t handle, uint32_t item, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return deviceInfo(handle, item, value);
}

int32_t MQ2_GetDeviceIDString(uint32_t handle, char* buffer, int32_t length)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return 1;
    return copyText(buffer, length, device->GetName()) ? 0 : 1;
}

int32_t GetInitializationStatus(uint32_t handle, uint32_t* status)
{
    if (status)
        *status = 0;
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return 1;
    if (auto* graphics = dynamic_cast<CGraphicsDevice*>(device)) {
        const std::uint32_t flags = graphics->GetFlags();
        CToolLog::Instance().Debug << "GetInitializationStatus() = 0x" << std::hex << flags << std::dec << std::endl;
        if (status)
            *status = flags & 0xF;
    }
    return 0;
}

int32_t MQ2_DEVICE_IsIdGroup75C0(uint32_t handle)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    auto* graphics = dynamic_cast<CGraphicsDevice*>(CTool::Instance().GetDeviceFromHandle(handle));
    if (!graphics)
        return 1;
    const std::uint32_t id = graphics->GetDeviceIdentity().deviceId;
    return (id >= 0x75C0 && id <= 0x75DF) ? 0 : 1;
}

int32_t VESTREL_GetDeviceInfo(DeviceData* device, uint32_t item, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_GetDeviceInfo");
    if (!resolved)
        return 1;
    return deviceInfo(resolved->GetHandle(), item, value);
}

int32_t VESTREL_GetDeviceIDString(DeviceData* device, char* buffer, int32_t length)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_GetDeviceIDString");
    if (!resolved)
        return 1;
    if (buffer == nullptr || length < 1)
        return 1;
    std::string text = resolved->GetName();
    if (resolved->GetBoardIDControl() == nullptr)
        text += "No VBIOS";
    copyText(buffer, length, text);
    return 0;
}

int32_t VESTREL_MicroSecondDelay(DeviceData* device, uint32_t microseconds)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_MicroSecondDelay");
    if (!resolved)
        return 1;
    resolved->MicroSecondDelay(microseconds);
    return 0;
}

int32_t VESTREL_DEVICE_GetStatus(DeviceData* device, uint32_t item, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_DEVICE_GetStatus");
    if (!resolved)
        return 1;
    switch (item) {
    case MQJ_DEVICE_STATUS_ID_GFX_BUSY: {
        bool busy = false;
        if (!resolved->GetGfxBusy(busy))
            return 3;
        if (value)
            *value = busy ? 1 : 0;
        return 0;
    }
    case 3:
        // No device class reports its graphics activity.
        return 3;
    case 17: {
        // Data-agent item 0 (compute activity) through the device's data agent.
        CDataAgentControl* agent = resolved->GetDataAgentControl();
        if (agent == nullptr || !agent->IsItemSupported(0))
            return 1;
        double activity = 0;
        if (!agent->GetItemInstanceValue(0, 0, &activity))
            return 3;
        if (value)
            *value = static_cast<std::uint32_t>(activity);
        return 0;
    }
    case 18: {
        // The compute units the work distributor currently uses, through the hardware-id control.
        CHWIDControl* hwid = resolved->GetHWIDControl();
        std::uint32_t count = 0;
        if (hwid == nullptr || !hwid->GetNumActiveCUCount(count))
            return 3;
        if (value)
            *value = count;
        return 0;
    }
    case 25:
    case 26:
        // The SMC controls of this build offer neither the AVFS query nor the state query.
        return resolved->GetSmcControl() ? 1 : 3;
    case 27:
        if (value)
            *value = 0;
        return 3;
    default:
        return 1;
    }
}

} // extern "C"
