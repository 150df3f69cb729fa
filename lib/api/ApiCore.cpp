// The flat interfaces' core: start and stop, configuration, enumeration, handles and texts.
#include "api/ApiCore.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <ostream>

#include "access/HWService.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "api/MQ2.h"
#include "api/Vestrel.h"
#include "chips/ChipRegistration.h"
#include "device/Device.h"
#include "device/Tool.h"

namespace hvx::api {

const char* const kVersionText = "0.1.0.0";

namespace {
// Guards the start count, the enumeration cursor and the last-error text.
std::mutex g_stateMutex;
std::int32_t g_startCount = 0;        // VESTREL_Initialize_count
std::uint32_t g_enumeratedDevice = 0; // EnumeratedDevice
std::string g_lastError;
} // namespace

FairSharedMutex& deviceGuard()
{
    static FairSharedMutex guard;
    return guard;
}

std::int32_t startCount()
{
    std::lock_guard<std::mutex> lock(g_stateMutex);
    return g_startCount;
}

void resetForTests()
{
    std::lock_guard<std::mutex> lock(g_stateMutex);
    g_startCount = 0;
    g_enumeratedDevice = 0;
    g_lastError.clear();
    CGraphicsDevice::SetBoardID("");
}

bool copyText(char* buffer, std::int64_t length, const std::string& text)
{
    if (buffer == nullptr || length < 1)
        return false;
    const std::size_t room = static_cast<std::size_t>(length - 1);
    const std::size_t n = std::min(room, text.size());
    std::memcpy(buffer, text.data(), n);
    std::memset(buffer + n, 0, room - n + 1);
    return true;
}

void setLastError(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_stateMutex);
    g_lastError = text;
}

std::string lastError()
{
    std::lock_guard<std::mutex> lock(g_stateMutex);
    return g_lastError;
}

CGraphicsDevice* resolveVestrel(DeviceData* handle, const char* name)
{
    auto& log = CToolLog::Instance();
    if (handle == nullptr) {
        log.Error << name << " : pDeviceData invalid." << std::endl;
        return nullptr;
    }
    // Only live records are accepted: the address is compared with each listed device's record, so a
    // handle of a released device is refused without being read. Records are retired, never freed, so
    // an old handle can never equal the record of a device found by a later start.
    CGraphicsDevice* device = CTool::Instance().FindByVestrelHandle(handle);
    if (device == nullptr) {
        log.Error << name << " : pDeviceData->index invalid, check if VESTREL has been initialized properly."
                  << std::endl;
        return nullptr;
    }
    return device;
}

std::int32_t startLocked(const char* name, bool clearFlags, std::string* failure)
{
    auto& log = CToolLog::Instance();
    try {
        CTool& tool = CTool::Instance();
        if (clearFlags)
            tool.ClearFlags();
        const std::int32_t count = startCount();
        log.Debug << name << "() : VESTREL_VER = " << kVersionText << std::endl;
        log.Debug << name << "() : count = " << count << std::endl;
        if (count == 0) {
            CHWService::SetDriverAccessMode(&CHWService::GetInstance(), 3);
            // The first-generation start tests the graphics list, the second the list of every device.
            const bool empty = clearFlags ? tool.GetAllDeviceCount() == 0 : tool.GetGraphicsDeviceCount() == 0;
            if (empty) {
                RegisterChipDeviceClasses();
                tool.InitializeEnvironment();
                tool.EnumerateDevices();
            }
        }
        std::lock_guard<std::mutex> lock(g_stateMutex);
        g_enumeratedDevice = 0;
        ++g_startCount;
        return 0;
    } catch (const std::exception& e) {
        if (failure)
            *failure = e.what();
    } catch (...) {
        if (failure)
            *failure = std::exception().what();
    }
    return 1;
}

std::int32_t stopLocked(const char* name)
{
    std::int32_t count = 0;
    {
        std::lock_guard<std::mutex> lock(g_stateMutex);
        if (g_startCount > 0)
            --g_startCount;
        count = g_startCount;
    }
    CToolLog::Instance().Debug << name << "() : count = " << count << std::endl;
    if (count == 0)
        CTool::Instance().Deinitialize();
    return 0;
}

std::int32_t setLogLevel(std::uint32_t level)
{
    if (level > 5)
        return 1;
    auto& log = CToolLog::Instance();
    log.SetLevel(static_cast<std::int32_t>(level));
    if (level >= 3) {
        log.SetFlushEachLine(true);
        log.SetTimestamp(true);
    }
    return 0;
}

void setEndOfBusNo(std::uint32_t busCount)
{
    CTool::Instance().SetEndOfBusNo(busCount);
}

} // namespace hvx::api

using namespace hvx::api;

extern "C" {

int32_t MQ2_Initialize(void)
{
    std::unique_lock<FairSharedMutex> guard(deviceGuard());
    std::string failure;
    if (startLocked("MQ2_Initialize", true, &failure) == 0)
        return 0;
    try {
        CTool::Instance().SetErrorMessage(failure);
    } catch (...) {
    }
    return 1;
}

int32_t MQ2_DeInitialize(void)
{
    std::unique_lock<FairSharedMutex> guard(deviceGuard());
    return stopLocked("MQ2_DeInitialize");
}

int32_t VESTREL_Initialize(char* failureText)
{
    std::unique_lock<FairSharedMutex> guard(deviceGuard());
    std::string failure;
    if (startLocked("VESTREL_Initialize", false, &failure) == 0)
        return 0;
    CToolLog::Instance().Error << "VESTREL_Initialize() : " << failure << std::endl;
    copyText(failureText, VESTREL_FAILURE_TEXT_SIZE, failure);
    return 1;
}

int32_t VESTREL_DeInitialize(void)
{
    std::unique_lock<FairSharedMutex> guard(deviceGuard());
    return stopLocked("VESTREL_DeInitialize");
}

int32_t MQ2_CONFIG_SetFlags(uint32_t flags)
{
    CToolLog::Instance().Debug << "MQ2_CONFIG_SetFlags() - flags = " << flags << std::endl;
    if (flags & MQ2_CONFIG_USE_VBIOS_IMAGE)
        CGraphicsDevice::m_bUseVbiosImage = true;
    if (flags & MQ2_CONFIG_DV_DRIVER_DISABLED)
        CHWService::SetDVDriverDisabled(true);
    if (flags & MQ2_CONFIG_SKIP_REGISTER_APERTURE_CHECK)
        CGraphicsDevice::m_bSkipRegisterApertureCheck = true;
    if (flags & MQ2_CONFIG_SKIP_ULPS_CHECK)
        CGraphicsDevice::m_bSkipULPSCheck = true;
    if (flags & MQ2_CONFIG_ENABLE_DEVICE_REENUMERATION)
        CTool::m_bEnableDeviceReEnumeration = true;
    if (flags & MQ2_CONFIG_SKIP_VBIOS_SEARCH)
        CGraphicsDevice::m_bSkipVBIOSSearch = true;
    if (flags & MQ2_CONFIG_SKIP_VBIOS_POST)
        CGraphicsDevice::m_bSkipVBIOSPost = true;
    if (flags & MQ2_CONFIG_FORCE_VBIOS_POST)
        CGraphicsDevice::m_bForceVBIOSPost = true;
    if (flags & MQ2_CONFIG_SKIP_SECURE_PART_CHECK)
        CGraphicsDevice::m_bSkipSecurePartCheck = true;
    if (flags & MQ2_CONFIG_DISABLE_RESOURCE_LOCKS)
        CResourceManager::m_bDisabled = true;
    if (flags & MQ2_CONFIG_SKIP_MC_UCODE_LOADING)
        CGraphicsDevice::m_bSkipMCUcodeLoading = true;
    if (flags & MQ2_CONFIG_FILE_RESOURCE_LOCKERS)
        CResourceManager::m_bDisableBoostResourceLocker = true;
    if (flags & MQ2_CONFIG_DISABLE_VF_ENUMERATION)
        CTool::m_bEnableVFEnumeration = false;
    if (flags & MQ2_CONFIG_DISABLE_CPU_ENUMERATION)
        CTool::m_bEnableCPUEnumeration = false;
    if (flags & MQ2_CONFIG_DISABLE_AID_ENUMERATION)
        CTool::m_bEnableAIDEnumeration = false;
    if (flags & MQ2_CONFIG_VF_ENUMERATION_ENABLED)
        CHWService::SetVFEnumerationEnabled(true);
    return 0;
}

int32_t MQ2_CONFIG_SetDriverPath(const char* path)
{
    const std::string text = path ? path : "";
    CToolLog::Instance().Debug << "MQ2_CONFIG_SetDriverPath() - driver path = " << text << std::endl;
    CHWService::SetDriverPath(text);
    return 0;
}

int32_t MQ2_CONFIG_SetLogLevel(uint32_t level)
{
    return setLogLevel(level);
}

int32_t MQ2_CONFIG_SetLogPath(const char* directory)
{
    CToolLog::SetTargetPath(directory ? directory : "");
    return 0;
}

int32_t MQ2_CONFIG_SetLogFileName(const char* fileName)
{
    CToolLog::SetFileName(fileName ? fileName : "");
    return 0;
}

int32_t MQ2_CONFIG_SetConsoleOutput(int32_t enable)
{
    CToolLog::SetConsoleOutput(enable == 1);
    return 0;
}

int32_t MQ2_CONFIG_SetEndOfBusNo(uint32_t busCount)
{
    setEndOfBusNo(busCount);
    return 0;
}

int32_t MQ2_GetVersionString(char* buffer, int32_t length)
{
    return copyText(buffer, length, kVersionText) ? 0 : 1;
}

int32_t MQ2_GetLastErrorText(char* buffer, uint32_t length)
{
    std::string text;
    {
        std::shared_lock<FairSharedMutex> guard(deviceGuard());
        text = CTool::Instance().GetErrorMessage();
    }
    return copyText(buffer, length, text) ? 0 : 1;
}

int32_t VESTREL_SetDebugLevel(uint32_t level)
{
    return setLogLevel(level);
}

int32_t VESTREL_SetEndOfBusNo(uint32_t busCount)
{
    setEndOfBusNo(busCount);
    return 0;
}

} // extern "C"

int32_t MQ2_GetEnumerationWarnings(std::string& warnings)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CTool& tool = CTool::Instance();
    if (!tool.HasWarnings())
        return 1;
    warnings = tool.GetWarnings();
    return 0;
}

extern "C" {

int32_t VESTREL_SetBoardID(const char* boardId)
{
    // Kept by the device model and handed to every board-identification control made afterwards.
    CGraphicsDevice::SetBoardID(boardId ? boardId : "");
    return 0;
}

int32_t VESTREL_GetLastErrorText(char* buffer, uint32_t length)
{
    const std::string text = lastError();
    if (text.empty())
        return 1;
    return copyText(buffer, length, text) ? 0 : 1;
}

int32_t VESTREL_EnumerateDevices(DeviceData** device)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CTool& tool = CTool::Instance();
    std::lock_guard<std::mutex> lock(g_stateMutex);
    if (g_enumeratedDevice < tool.GetGraphicsDeviceCount()) {
        CGraphicsDevice* listed = tool.GetGraphicsDevice(g_enumeratedDevice);
        if (device)
            *device = listed->GetVestrelHandle();
        ++g_enumeratedDevice;
        return 0;
    }
    g_enumeratedDevice = 0;
    return 1;
}

int32_t VESTREL_GetMQ2HandleFromDevice(DeviceData* device, uint32_t* mq2Handle)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_GetMQ2HandleFromDevice");
    if (!resolved)
        return 1;
    if (mq2Handle)
        *mq2Handle = resolved->GetHandle();
    return 0;
}

} // extern "C"
