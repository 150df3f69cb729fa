// The kmd_cos_* entry points and the OsServices object behind their handle.
#include "kmd/OsServices.h"

#include "access/SettingsRegistry.h"
#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/Poll.h"
#include "kmd/VbiosService.h"
#include "platform/Platform.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>

namespace {
std::mutex g_liveMutex;
std::set<const void*> g_live;
template <class F> std::uint64_t slot(F function)
{
    return reinterpret_cast<std::uint64_t>(function);
}
} // namespace

OsServices::OsServices(CKMDDev* device) : m_name(kName), m_pDevice(device)
{
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.insert(this);
}

OsServices::~OsServices()
{
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.erase(this);
}

bool OsServices::IsLive(const void* handle)
{
    std::lock_guard<std::mutex> lock(g_liveMutex);
    return g_live.count(handle) != 0;
}

OsServices* kmd_cos_get_os_services(void* handle)
{
    if (!handle)
        return nullptr;
    // Only objects this library made are looked at: a foreign pointer is never dereferenced.
    auto* services = OsServices::IsLive(handle) ? static_cast<OsServices*>(handle) : nullptr;
    if (!services || services->Name() != OsServices::kName) {
        kmd::Error() << "Invalid instance of Kmd service handle, pContext does not point to OSSv." << std::endl;
        return nullptr;
    }
    return services;
}

bool KmdCosFillTable(KmdCosTable* table)
{
    if (!table)
        return false;
    table->slots[0] = 320ull | (9ull << 32);
    table->slots[2] = slot(&kmd_cos_allocate_sys_memory);
    table->slots[3] = slot(&kmd_cos_release_sys_memory);
    table->slots[4] = slot(&kmd_cos_allocate_contiguous_sys_memory);
    table->slots[5] = slot(&kmd_cos_release_contiguous_sys_memory);
    table->slots[6] = slot(&kmd_cos_allocate_mem_handle);
    table->slots[7] = slot(&kmd_cos_release_mem_handle);
    table->slots[8] = slot(&kmd_cos_acpi_method_eval);
    table->slots[9] = slot(&kmd_cos_fill_memory_with_value);
    table->slots[13] = slot(&kmd_cos_debug_print_msg);
    table->slots[14] = slot(&kmd_cos_dbg_assert);
    table->slots[15] = slot(&kmd_cos_get_vbios_rom_img);
    table->slots[16] = slot(&kmd_cos_delay_in_us);
    table->slots[17] = slot(&kmd_cos_read_pci_config);
    table->slots[18] = slot(&kmd_cos_write_pci_config);
    table->slots[19] = slot(&kmd_cos_wait_for);
    table->slots[20] = slot(&kmd_cos_read_fw);
    table->slots[21] = slot(&kmd_cos_read_config_setting);
    table->slots[26] = slot(&kmd_cos_write_event_log_impl);
    table->slots[33] = slot(&kmd_cos_write_kyv_log);
    return true;
}

std::uint32_t OsServices::AllocateSystemMemory(std::uint32_t type, std::uint64_t size, void** result)
{
    void* pointer = std::malloc(static_cast<std::size_t>(size));
    *result = pointer;
    kmd::Debug() << "OsServices::AllocateSystemMemory() for mem type: " << type << "Memory Ptr: 0x" << pointer
                 << "allocated, size = " << size << std::endl;
    return 0;
}

void OsServices::ReleaseSystemMemory(void* pointer)
{
    kmd::Debug() << "OsServices::ReleaseSystemMemory() Memory Ptr: 0x" << pointer << std::endl;
    std::free(pointer);
}

void* OsServices::AllocateContiguousSystemMemory(std::uint64_t, std::uint64_t* physicalAddress)
{
    if (physicalAddress)
        *physicalAddress = 0;
    kmd::Warning() << "OsServices::AllocateContiguousSystemMemory() not implemented" << std::endl;
    return nullptr;
}

void OsServices::ReleaseContiguousSystemMemory(void*)
{
    kmd::Warning() << "OsServices::ReleaseContiguousSystemMemory() not implemented" << std::endl;
}

std::uint32_t OsServices::FillMemory(void* pointer, std::uint32_t size, std::uint8_t value)
{
    std::memset(pointer, value, size);
    return 0;
}

int OsServices::ReadRegistryPath(void* buffer, const char* key, std::uint32_t* length, void*)
{
    if (*length < 4 || (*length > 4 && *length < 8)) {
        kmd::Debug() << " OsServices::ReadRegistryPath - buffer not enough to hold integer value"
                     << " buffer size = " << std::dec << *length << std::endl;
        return -2;
    }
    CRegistryInFile::Instance(CRegistryInFile::REG_TYPE_PP);
    CRegistryInFile& prys = CRegistryInFile::Instance(CRegistryInFile::REG_TYPE_PRYS);
    std::int32_t size = 0;
    prys.GetValueSize(key, &size);
    if (size == 0) {
        *length = 0;
        kmd::Debug() << "OsServices::ReadRegistryPath  - Key not found " << key << std::endl;
        return 0;
    }
    std::uint64_t value = 0;
    bool ok = false;
    if (*length == 4) {
        std::uint32_t v32 = 0;
        ok = prys.ReadDword(key, &v32, 0);
        value = v32;
        if (ok)
            std::memcpy(buffer, &v32, 4);
    } else {
        ok = prys.ReadQword(key, &value, 0);
        if (ok)
            std::memcpy(buffer, &value, 8);
    }
    if (!ok) {
        kmd::Error() << "OsServices::ReadRegistryPath - key reading failed!!" << std::endl;
        return -4;
    }
    *length = *length == 4 ? 4 : 8;
    kmd::Debug() << "OsServices::ReadRegistryPath  - Key = " << key << ", buffer size = " << std::dec << *length
                 << std::endl;
    kmd::Debug() << "OsServices::ReadRegistryPath  - val = " << value << std::endl;
    return 0;
}

int OsServices::Wait(std::uint8_t (*condition)(std::uint64_t), std::uint64_t context, std::uint32_t timeoutMs, void*)
{
    if (timeoutMs == 0) {
        kmd::Error() << "OsServices::Wait- Timeout value not specified " << std::endl;
        return 2;
    }
    // No wait runs past the library's longest one (an "unbounded" 0xFFFFFFFF ms would be 49 days).
    constexpr std::uint64_t kCapMs = std::chrono::duration_cast<std::chrono::milliseconds>(kmd::kUnboundedWait).count();
    timeoutMs = static_cast<std::uint32_t>(std::min<std::uint64_t>(timeoutMs, kCapMs));
    auto& clock = hvx::platform::Platform::current().clock();
    const std::uint64_t start = clock.monotonicNanoseconds();
    std::uint8_t met = 0;
    for (;;) {
        const std::uint64_t now = clock.monotonicNanoseconds();
        met = condition(context);
        if (met || (now - start) / 1000000 > timeoutMs)
            break;
        DelayMicroseconds(100);
    }
    DelayMicroseconds(100);
    return met ? 0 : 1;
}

std::uint32_t OsServices::ReadFirmwareFile(void* buffer, std::uint32_t bufferSize, const char* path,
                                           std::uint32_t pathLength)
{
    if (!buffer) {
        kmd::Debug() << "Firmware buffer pointer passed is NULL!! " << std::endl;
        return 0;
    }
    const std::string name(path, strnlen(path, pathLength));
    std::unique_ptr<hvx::platform::File> file;
    auto& fs = hvx::platform::Platform::current().fileSystem();
    hvx::platform::FileStatus status;
    if (fs.stat(kmd::FirmwarePath(name), status) != 0 || !status.isRegular ||
        fs.open(kmd::FirmwarePath(name), O_RDONLY, file) != 0 || !file) {
        kmd::Debug() << "No file, " << name << ", exists!" << std::endl;
        return 0;
    }
    const std::int64_t size = file->size();
    if (size <= 0 || static_cast<std::uint64_t>(size) > bufferSize) {
        kmd::Debug() << "File Size is zero or the file size is greater than the buffer of size, " << std::dec
                     << bufferSize << std::endl;
        return 0;
    }
    std::uint32_t done = 0;
    while (done < static_cast<std::uint32_t>(size)) {
        const ssize_t n = file->pread(static_cast<std::uint8_t*>(buffer) + done, size - done, done);
        if (n <= 0)
            break;
        done += static_cast<std::uint32_t>(n);
    }
    if (done < bufferSize)
        kmd::Debug() << "The number of bytes read from the file, " << std::dec << done
                     << " is not equal to the buffer size, " << bufferSize << std::endl;
    return done;
}

std::uint32_t OsServices::WriteEventLog(const KmdCosEventRequest& event, void*)
{
    kmd::Debug() << "OsServices::WriteEventLog- Event log call received for event Id" << event.eventId << std::endl;
    return 0;
}

std::uint32_t OsServices::ReadRomFromShadowArea(void* buffer, std::uint32_t size)
{
    if (!m_pDevice) {
        kmd::Debug() << "OsServices::ReadRomFromShadowArea - couldn't find active graphics device" << std::endl;
        return 0;
    }
    kmd::Debug() << "CKMDDev::ReadRomFromShadowArea() - getting ROM from shadowed copy at c000:0000" << std::endl;
    const std::uint8_t* image = m_pDevice->GetContext().vbiosImage;
    if (!image || size < CVbiosService::kImageSize)
        return 0;
    std::memcpy(buffer, image, CVbiosService::kImageSize);
    return CVbiosService::kImageSize;
}

void OsServices::DelayMicroseconds(std::uint32_t microseconds)
{
    kmd::SleepForMicroseconds(microseconds);
}

void OsServices::DelayMilliseconds(std::uint32_t milliseconds)
{
    kmd::SleepForMicroseconds(static_cast<std::uint64_t>(milliseconds) * 1000);
}

void OsServices::DebugPrint(const char* text)
{
    kmd::Debug() << "COS Debug Print: " << text << std::endl;
}

extern "C" {

std::uint32_t kmd_cos_allocate_sys_memory(void* handle, const KmdCosSysMemRequest* request, KmdCosSysMemResult* result)
{
    if (!request || !result || !handle)
        return KMD_COS_FAILED;
    if (request->kind > 1 || request->flag > 1 || request->size == 0)
        return KMD_COS_INVALID;
    OsServices* services = kmd_cos_get_os_services(handle);
    if (!services)
        return KMD_COS_FAILED;
    void* pointer = nullptr;
    services->AllocateSystemMemory(request->kind * 2 + request->flag, request->size, &pointer);
    result->pointer = result->pointer2 = pointer;
    return pointer ? KMD_COS_OK : KMD_COS_FAILED;
}

std::uint32_t kmd_cos_release_sys_memory(void* handle, const KmdCosRelease* release)
{
    if (!release || !handle)
        return KMD_COS_FAILED;
    if (!release->pointer)
        return KMD_COS_INVALID;
    OsServices* services = kmd_cos_get_os_services(handle);
    if (!services)
        return KMD_COS_FAILED;
    services->ReleaseSystemMemory(release->pointer);
    return KMD_COS_OK;
}

std::uint32_t kmd_cos_allocate_contiguous_sys_memory(void* handle, const KmdCosContiguousRequest* request,
                                                     KmdCosContiguousResult* result)
{
    if (!handle || !request || !result || request->size == 0)
        return KMD_COS_INVALID;
    OsServices* services = kmd_cos_get_os_services(handle);
    if (!services)
        return KMD_COS_FAILED;
    services->AllocateContiguousSystemMemory(request->size, &result->physicalAddress);
    return KMD_COS_FAILED;
}

std::uint32_t kmd_cos_release_contiguous_sys_memory(void* handle, const KmdCosRelease* release)
{
    if (!handle || !release || !release->pointer)
        return KMD_COS_INVALID;
    OsServices* services = kmd_cos_get_os_services(handle);
    if (!services)
        return KMD_COS_FAILED;
    services->ReleaseContiguousSystemMemory(release->pointer);
    return KMD_COS_FAILED;
}

std::uint32_t kmd_cos_allocate_mem_handle(void* handle, const KmdCosMemHandleRequest* request, std::uint64_t* out)
{
    if (!request || !out || !handle)
        return KMD_COS_FAILED;
    if (request->mustBeZero != 0 || request->zeroOrOne > 1 || request->nonZero == 0 || !request->pointer)
        return KMD_COS_INVALID;
    *out = reinterpret_cast<std::uint64_t>(request->pointer);
    return KMD_COS_OK;
}

std::uint32_t kmd_cos_release_mem_handle(void* handle, std::uint64_t memHandle)
{
    return handle && memHandle ? KMD_COS_OK : KMD_COS_FAILED;
}

std::uint32_t kmd_cos_acpi_method_eval(void*, void*, void*)
{
    return KMD_COS_NOT_SUPPORTED;
}

std::uint32_t kmd_cos_fill_memory_with_value(void* handle, const KmdCosFillRequest* request)
{
    if (!handle || !request || !request->pointer || request->size == 0)
        return KMD_COS_INVALID;
    OsServices* services = kmd_cos_get_os_services(handle);
    if (!services || request->value != 0)
        return KMD_COS_FAILED;
    services->FillMemory(request->pointer, request->size, 0);
    return KMD_COS_OK;
}

std::uint32_t kmd_cos_debug_print_msg(void*, const char*)
{
    return KMD_COS_OK;
}
std::uint32_t kmd_cos_dbg_assert(void*, const char*)
{
    return KMD_COS_OK;
}

std::uint32_t kmd_cos_get_vbios_rom_img(void* handle, const KmdCosVbiosRequest* request, std::uint32_t* out)
{
    if (!request || !out || !handle)
        return KMD_COS_FAILED;
    if (!request->buffer || request->size == 0)
        return KMD_COS_INVALID;
    *out = 0;
    OsServices* services = kmd_cos_get_os_services(handle);
    if (!services)
        return KMD_COS_FAILED;
    std::uint32_t bytes = 0;
    switch (request->source) {
    case 0:
        bytes = services->ReadRomImage(request->buffer, request->size);
        break;
    case 1:
        bytes = services->ReadRomFromShadowArea(request->buffer, request->size);
        break;
    case 2:
        return KMD_COS_FAILED;
    default:
        return KMD_COS_NOT_SUPPORTED;
    }
    if (bytes == 0)
        return KMD_COS_FAILED;
    *out = bytes;
    return KMD_COS_OK;
}

std::uint32_t kmd_cos_delay_in_us(void* handle, std::uint32_t microseconds)
{
    OsServices* services = kmd_cos_get_os_services(handle);
    if (!services)
        return KMD_COS_FAILED;
    if (microseconds < 15000)
        services->DelayMicroseconds(microseconds);
    else
        services->DelayMilliseconds(microseconds / 1000);
    return KMD_COS_OK;
}

static std::uint32_t pciConfig(void* handle, const KmdCosPciRequest* request, std::uint32_t* out, bool write)
{
    if (!request || !handle)
        return KMD_COS_FAILED;
    if (!request->buffer)
        return KMD_COS_INVALID;
    OsServices* services = kmd_cos_get_os_services(handle);
    if (!services)
        return KMD_COS_FAILED;
    std::uint32_t bytes = 0;
    if (request->byAddress)
        bytes = write ? services->WritePciConfigByAddress(request->bus, request->device, request->function,
                                                          request->buffer, request->offset, request->size)
                      : services->ReadPciConfigByAddress(request->bus, request->device, request->function,
                                                         request->buffer, request->offset, request->size);
    else
        bytes = write ? services->WritePciConfig(request->buffer, request->offset, request->size)
                      : services->ReadPciConfig(request->buffer, request->offset, request->size);
    if (out)
        *out = bytes;
    return bytes ? KMD_COS_OK : KMD_COS_FAILED;
}

std::uint32_t kmd_cos_read_pci_config(void* handle, const KmdCosPciRequest* request, std::uint32_t* out)
{
    return pciConfig(handle, request, out, false);
}

std::uint32_t kmd_cos_write_pci_config(void* handle, const KmdCosPciRequest* request, std::uint32_t* out)
{
    return pciConfig(handle, request, out, true);
}

std::uint32_t kmd_cos_wait_for(void* handle, const KmdCosWaitRequest* request)
{
    if (!request || !handle || !request->condition)
        return KMD_COS_INVALID;
    OsServices* services = kmd_cos_get_os_services(handle);
    if (!services)
        return KMD_COS_FAILED;
    switch (services->Wait(request->condition, request->context, request->timeoutMs)) {
    case 0:
        return KMD_COS_OK;
    case 1:
        return KMD_COS_TIMEOUT;
    default:
        return KMD_COS_FAILED;
    }
}

std::uint32_t kmd_cos_read_fw(void* handle, const KmdCosFirmwareRequest* request, std::uint32_t* out)
{
    if (!handle || !request)
        return KMD_COS_INVALID;
    if (!out || !request->buffer || request->bufferSize == 0 || !request->path)
        return KMD_COS_INVALID;
    OsServices* services = kmd_cos_get_os_services(handle);
    if (!services)
        return KMD_COS_FAILED;
    const std::size_t length = strnlen(request->path, 257);
    if (length == 0 || length > 256) {
        kmd::Error() << "kmd_cos_read_fw - the firmware path is empty or longer than 256 characters" << std::endl;
        *out = 0;
        return KMD_COS_INVALID;
    }
    const std::uint32_t bytes = services->ReadFirmwareFile(request->buffer, request->bufferSize, request->path,
                                                           static_cast<std::uint32_t>(length));
    *out = bytes;
    return bytes ? KMD_COS_OK : KMD_COS_FAILED;
}

std::uint32_t kmd_cos_read_config_setting(void* handle, const KmdCosConfigRequest* request, std::uint32_t* out)
{
    if (!handle || !request)
        return KMD_COS_INVALID;
    if (!out || !request->key || !request->buffer || request->bufferSize == 0 || request->bufferSize > 256 ||
        request->type != 0)
        return KMD_COS_INVALID;
    OsServices* services = kmd_cos_get_os_services(handle);
    if (!services)
        return KMD_COS_FAILED;
    *out = 0;
    std::uint32_t length = request->bufferSize;
    switch (services->ReadRegistryPath(request->buffer, request->key, &length)) {
    case 0:
        *out = length;
        return KMD_COS_OK;
    case -4:
        return KMD_COS_OK;
    case -2:
        return KMD_COS_INVALID;
    default:
        return KMD_COS_FAILED;
    }
}

std::uint32_t kmd_cos_write_event_log_impl(void* handle, const KmdCosEventRequest* request)
{
    if (!handle || !request)
        return KMD_COS_INVALID;
    OsServices* services = kmd_cos_get_os_services(handle);
    if (!services)
        return KMD_COS_FAILED;
    services->WriteEventLog(*request, request->pointer);
    return KMD_COS_OK;
}

std::uint32_t kmd_cos_write_kyv_log(void*, void*, void*, const char* format, ...)
{
    char text[128] = {};
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    kmd::Debug() << " Brundle COS Debug Print : " << text << std::endl;
    return KMD_COS_OK;
}

} // extern "C"
