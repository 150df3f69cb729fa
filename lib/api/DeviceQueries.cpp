// Device queries of both flat interfaces: video BIOS texts and image, registry, device properties and
// switches, the device status items and the per-device logger word.
#include <algorithm>
#include <cstring>
#include <exception>
#include <ostream>
#include <string>

#include "access/ToolLog.h"
#include "api/ApiCore.h"
#include "api/MQ2.h"
#include "api/Vestrel.h"
#include "controls/BoardIDControl.h"
#include "controls/DataAgentControl.h"
#include "controls/HWIDControl.h"
#include "controls/PrysControl.h"
#include "controls/SmcControl.h"
#include "controls/VbiosControl.h"
#include "device/Device.h"
#include "device/Tool.h"

namespace {

CGraphicsDevice* graphicsFromHandle(std::uint32_t handle)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    return device && device->GetDeviceType() == CDevice::CDEVICE_TYPE_GRAPHICS ? dynamic_cast<CGraphicsDevice*>(device)
                                                                               : nullptr;
}

// The video BIOS text of an item 1..9; false for any other item.
bool vbiosText(CBoardIDControl* control, std::uint32_t item, std::string& text)
{
    switch (item) {
    case 1:
        text = control->GetBIOSFilename();
        return true;
    case 2:
        text = control->GetBoardName();
        return true;
    case 3:
    case 4:
    case 5:
    case 6:
        text = control->GetBootupMessage(item - 3);
        return true;
    case 7:
        text = control->GetROMInfoText();
        return true;
    case 8:
        text = control->GetBIOSVersion();
        return true;
    case 9:
        text = control->GetBootupMessage6Line().substr(0, CBoardIDControl::kBootupMessage6LineLength);
        return true;
    default:
        return false;
    }
}

// Fills the outputs of the video BIOS property from the record's two fields. The second field is applied
// first; the first field's row then sets the flag again.
void decodeProperty(std::uint16_t firstField, std::uint16_t secondField, std::int32_t& first, std::int32_t& second,
                    std::uint8_t& flag)
{
    static constexpr std::int32_t kSecond[] = {0, -25, 0, 25};
    static constexpr std::int32_t kFirst[] = {0, -40, -20, 0, 20, 40, 60, 80};
    if (secondField < 4) {
        second = kSecond[secondField];
        flag = secondField == 0 ? 0 : 1;
    }
    if (firstField < 8) {
        first = kFirst[firstField];
        flag = firstField == 0 ? 0 : 1;
    }
}

std::int32_t activeLoggers(std::uint32_t handle, std::uint32_t* word, const std::uint32_t* set)
{
    if (set == nullptr && word == nullptr)
        return 1;
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device)
        return 1;
    if (device->GetDeviceType() == CDevice::CDEVICE_TYPE_GRAPHICS) {
        auto* graphics = dynamic_cast<CGraphicsDevice*>(device);
        if (!graphics)
            return 3;
        if (set)
            graphics->SetActiveLoggers(*set);
        else
            *word = graphics->GetActiveLoggers();
        return 0;
    }
    if (device->GetDeviceType() == CDevice::CDEVICE_TYPE_PACKAGE) {
        auto* package = dynamic_cast<CCPUDevice*>(device);
        if (!package)
            return 3;
        if (set)
            package->SetActiveLoggers(*set);
        else
            *word = package->GetActiveLoggers();
        return 0;
    }
    return 3;
}

} // namespace

namespace hvx::api {

std::int32_t vbiosInfo(std::uint32_t handle, std::uint32_t item, char* buffer, std::uint32_t length)
{
    CGraphicsDevice* graphics = graphicsFromHandle(handle);
    if (!graphics)
        return 1;
    CBoardIDControl* control = graphics->GetBoardIDControl();
    if (!control)
        return 1;
    std::string text;
    if (!vbiosText(control, item, text))
        return 1;
    return copyText(buffer, length, text) ? 0 : 1;
}

std::int32_t queryRegistryEntry(std::uint32_t handle, const char* name, std::uint32_t* value)
{
    CGraphicsDevice* graphics = dynamic_cast<CGraphicsDevice*>(CTool::Instance().GetDeviceFromHandle(handle));
    CEnvironment* environment = CTool::Instance().GetEnvironment();
    if (!graphics || !environment || name == nullptr)
        return 1;
    std::uint32_t read = 0;
    if (!environment->QueryRegistryEntry(graphics, name, read))
        return 1;
    if (value)
        *value = read;
    return 0;
}

std::int32_t queryRegistryPath(std::uint32_t handle, char* buffer, std::uint32_t length)
{
    CGraphicsDevice* graphics = dynamic_cast<CGraphicsDevice*>(CTool::Instance().GetDeviceFromHandle(handle));
    CEnvironment* environment = CTool::Instance().GetEnvironment();
    if (!graphics || !environment)
        return 1;
    std::string path;
    if (!environment->QueryRegistryPath(graphics, path))
        return 1;
    return copyText(buffer, length, path) ? 0 : 1;
}

} // namespace hvx::api

using namespace hvx::api;

extern "C" {

int32_t MQ2_GetVBIOSInfo(uint32_t handle, uint32_t item, char* buffer, uint32_t length)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return vbiosInfo(handle, item, buffer, length);
}

int32_t MQ2_QueryRegistryEntry(uint32_t handle, const char* name, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return queryRegistryEntry(handle, name, value);
}

int32_t MQ2_WriteRegistryEntry(uint32_t handle, const char* name, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* graphics = dynamic_cast<CGraphicsDevice*>(CTool::Instance().GetDeviceFromHandle(handle));
    CEnvironment* environment = CTool::Instance().GetEnvironment();
    if (!graphics || !environment || name == nullptr)
        return 1;
    return environment->WriteRegistryEntry(graphics, name, value) ? 0 : 1;
}

int32_t MQ2_QueryRegistryPath(uint32_t handle, char* buffer, uint32_t length)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return queryRegistryPath(handle, buffer, length);
}

int32_t MQ2_DEVICE_SetDataAgentEnable(uint32_t handle, uint32_t property, uint32_t enable)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* graphics = graphicsFromHandle(handle);
    if (!graphics || property != 17)
        return 1;
    // Sampling of data-agent item 0 (compute activity) is switched through the device's data agent.
    CDataAgentControl* agent = graphics->GetDataAgentControl();
    if (agent == nullptr)
        return 1;
    return agent->EnableItem(0, static_cast<std::uint8_t>(enable) != 0) ? 0 : 3;
}

int32_t MQ2_DEVICE_QueryProperty(uint32_t handle, uint32_t property, uint32_t kind, int32_t* first, int32_t* second,
                                 uint8_t* flag)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* graphics = graphicsFromHandle(handle);
    if (!graphics || property != 100)
        return 1;
    CVbiosControl* control = graphics->GetVbiosControl();
    if (!control)
        return 1;
    std::uint32_t record = 0;
    if (kind == 2)
        record = CVbiosControl::RECORD_KIND_4;
    else if (kind == 16)
        record = CVbiosControl::RECORD_KIND_13;
    std::uint16_t firstField = 0, secondField = 0;
    if (record == 0 || !control->QueryRecordValues(record, firstField, secondField))
        return 3;
    std::int32_t a = first ? *first : 0, b = second ? *second : 0;
    std::uint8_t f = flag ? *flag : 0;
    decodeProperty(firstField, secondField, a, b, f);
    if (first)
        *first = a;
    if (second)
        *second = b;
    if (flag)
        *flag = f;
    return 0;
}

int32_t MQ2_DEVICE_ControlClockGating(uint32_t handle, uint32_t enable)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* graphics = graphicsFromHandle(handle);
    CPrysControl* control = graphics ? graphics->GetPrysControl() : nullptr;
    if (!control)
        return 1;
    return control->ControlClockGating(static_cast<std::uint8_t>(enable)) != 0 ? 0 : 1;
}

int32_t MQ2_DEVICE_ControlPrysMessage(uint32_t handle, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* graphics = graphicsFromHandle(handle);
    CPrysControl* control = graphics ? graphics->GetPrysControl() : nullptr;
    if (!control)
        return 1;
    return control->ControlPowerFeature(static_cast<std::uint8_t>(value)) ? 0 : 1;
}

int32_t MQ2_DEVICE_IsMCMDevice(uint32_t handle, uint32_t* answer)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* graphics = graphicsFromHandle(handle);
    if (answer)
        *answer = graphics && graphics->IsMCMDevice() ? 1 : 0;
    return 0;
}

int32_t MQ2_DEVICE_IsMCMMaster(uint32_t handle, uint32_t* answer)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* graphics = graphicsFromHandle(handle);
    if (answer)
        *answer = graphics && graphics->IsMCMMaster() ? 1 : 0;
    return 0;
}

int32_t MQ2_DEVICE_IsMCMSlave(uint32_t handle, uint32_t* answer)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* graphics = graphicsFromHandle(handle);
    if (answer)
        *answer = graphics && graphics->IsMCMSlave() ? 1 : 0;
    return 0;
}

int32_t MQ2_DEVICE_GetInstanceCount(uint32_t handle, uint32_t* count)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* graphics = graphicsFromHandle(handle);
    if (!graphics)
        return 1;
    if (count)
        *count = graphics->GetInstanceCount();
    return 0;
}

int32_t MQ2_DEVICE_SelectInstance(uint32_t handle, uint32_t instance)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* graphics = graphicsFromHandle(handle);
    return graphics && graphics->SelectInstance(instance) ? 0 : 1;
}

int32_t MQ2_DEVICE_GetActiveLoggers(uint32_t handle, uint32_t* word)
{
    if (word == nullptr)
        return 1;
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return activeLoggers(handle, word, nullptr);
}

int32_t MQ2_DEVICE_SetActiveLoggers(uint32_t handle, uint32_t word)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return activeLoggers(handle, nullptr, &word);
}

// First generation.

int32_t VESTREL_GetVBIOSInfo(DeviceData* device, uint32_t item, char* buffer, uint32_t length)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_GetVBIOSInfo");
    if (!resolved)
        return 1;
    return vbiosInfo(resolved->GetHandle(), item, buffer, length);
}

int32_t VESTREL_GetISRNumber(DeviceData* device, uint32_t* first, uint32_t* second)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_GetISRNumber");
    if (!resolved)
        return 1;
    try {
        std::uint32_t a = 0, b = 0;
        if (!resolved->GetISRNumber(a, b))
            return 1;
        if (first)
            *first = a;
        if (second)
            *second = b;
        return 0;
    } catch (...) {
        CToolLog::Instance().Error << "VESTREL_GetISRNumber() - unexpected exception occurred" << std::endl;
        return 1;
    }
}

int32_t VESTREL_GetASICType(DeviceData* device, char* buffer)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_GetASICType");
    if (!resolved || buffer == nullptr)
        return 1;
    CBoardIDControl* control = resolved->GetBoardIDControl();
    if (!control)
        return 1;
    // At most 16 characters; the NUL follows only a shorter text (callers pass 17 zero-filled bytes).
    const std::string type = control->GetASICType();
    const std::size_t n = std::min<std::size_t>(type.size(), 16);
    std::memcpy(buffer, type.data(), n);
    if (n < 16)
        buffer[n] = '\0';
    return 0;
}

int32_t VESTREL_RetrieveVBIOSImage(DeviceData* device, uint8_t* buffer, uint32_t length, uint32_t* size, int32_t source)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_RetrieveVBIOSImage");
    if (!resolved)
        return 1;
    return retrieveVBIOSImage(resolved->GetHandle(), buffer, length, size, source);
}

int32_t VESTREL_GetHWInfo(DeviceData* device, uint32_t id, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_GetHWInfo");
    if (!resolved || value == nullptr)
        return 1;
    CHWIDControl* hwid = resolved->GetHWIDControl();
    if (hwid == nullptr)
        return 3;
    bool ok = false;
    switch (id) {
    case 1:
        ok = hwid->GetHWInfoItem1(*value);
        break;
    case 2:
        ok = hwid->GetActiveCUCount(*value);
        break;
    case 3:
        ok = hwid->GetStreamProcessorCount(*value);
        break;
    case 4:
        ok = hwid->GetHWInfoItem4(*value);
        break;
    default:
        break;
    }
    return ok ? 0 : 1;
}

int32_t VESTREL_GetCUConfig(DeviceData* device, char* buffer, uint32_t length)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_GetCUConfig");
    if (!resolved || buffer == nullptr)
        return 1;
    CHWIDControl* hwid = resolved->GetHWIDControl();
    if (hwid == nullptr)
        return 3;
    return hwid->GetCUConfig(buffer, length) ? 0 : 1;
}

int32_t VESTREL_GetEVVParameter(DeviceData* device, uint32_t id, float* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_GetEVVParameter");
    if (!resolved)
        return 1;
    if (value == nullptr)
        return 1;
    CHWIDControl* hwid = resolved->GetHWIDControl();
    if (hwid == nullptr)
        return 3;
    if (!hwid->IsEVVInitialized() && !hwid->InitializeEVV())
        return 1;
    return hwid->GetEVVParameter(id, *value) ? 0 : 1;
}

int32_t VESTREL_Get_SMUGenerationNumber(DeviceData* device, uint32_t* generation, uint32_t* second)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_Get_SMUGenerationNumber");
    if (!resolved)
        return 1;
    CGpuSmcControl* smc = resolved->GetSmcControl();
    if (!smc)
        return 3;
    const std::uint32_t word = smc->GetSmcGeneration() & 0xFFFF;
    if (generation)
        *generation = word >> 8;
    if (second)
        *second = word & 0xFF;
    return 0;
}

int32_t VESTREL_QueryRegistryEntry(DeviceData* device, const char* name, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_QueryRegistryEntry");
    if (!resolved)
        return 1;
    return queryRegistryEntry(resolved->GetHandle(), name, value);
}

int32_t VESTREL_QueryRegistryPath(DeviceData* device, char* buffer, uint32_t length)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_QueryRegistryPath");
    if (!resolved)
        return 1;
    return queryRegistryPath(resolved->GetHandle(), buffer, length);
}

int32_t VESTREL_DEVICE_QueryStatus(DeviceData* device, uint32_t item)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_DEVICE_QueryStatus");
    if (!resolved)
        return 1;
    switch (item) {
    case MQJ_DEVICE_STATUS_ID_GFX_BUSY: {
        bool busy = false;
        return resolved->GetGfxBusy(busy) ? 0 : 3;
    }
    default:
        return 3;
    }
}

int32_t VESTREL_DEVICE_SetProperty(DeviceData* device, uint32_t property, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_DEVICE_SetProperty");
    if (!resolved)
        return 1;
    if (property != VESTREL_DEVICE_PROPERTY_CKS)
        return 1;
    // No device class switches its clock stretcher, so the request holds only when the state the device
    // reports already equals it.
    const bool requested = value == 1;
    std::uint32_t state = 0;
    if (resolved->GetClockStretcherStatus(state) && ((state & 1) != 0) == requested)
        return 0;
    CToolLog::Instance().Error << "VESTREL_DEVICE_SetProperty - failed to change CKS status to : " << value
                               << std::endl;
    return 1;
}

int32_t VESTREL_DEVICE_IsPMLogAllowed(DeviceData* device)
{
    std::uint32_t handle = 0;
    if (VESTREL_GetMQ2HandleFromDevice(device, &handle) != 0)
        return 1;
    return MQ2_DEVICE_IsPMLogAllowed(handle);
}

int32_t VESTREL_DEVICE_IsClockDataAllowed(DeviceData* device)
{
    std::uint32_t handle = 0;
    if (VESTREL_GetMQ2HandleFromDevice(device, &handle) != 0)
        return 1;
    return MQ2_DEVICE_IsClockDataAllowed(handle);
}

int32_t VESTREL_DEVICE_GetActiveLoggers(DeviceData* device, uint32_t* word)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_DEVICE_GetActiveLoggers");
    if (!resolved || word == nullptr)
        return 1;
    return activeLoggers(resolved->GetHandle(), word, nullptr);
}

int32_t VESTREL_DEVICE_SetActiveLoggers(DeviceData* device, uint32_t word)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_DEVICE_SetActiveLoggers");
    if (!resolved)
        return 1;
    return activeLoggers(resolved->GetHandle(), nullptr, &word);
}

} // extern "C"
