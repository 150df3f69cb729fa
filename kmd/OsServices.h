// Operating-system services for the graphics-core and SMU code: the kmd_cos_* entry points, the
// per-device OsServices object behind their handle, and the table that carries both.
#pragma once

#include <cstdint>
#include <string>

class CKMDDev;

// Forty 8-byte slots; slot 0 holds the size 320 and the version 9, slot 1 the OsServices handle.
struct KmdCosTable {
    std::uint64_t slots[40];
};
static_assert(sizeof(KmdCosTable) == 320, "the OS-services table is 320 bytes");

enum KmdCosResult : std::uint32_t {
    KMD_COS_OK = 0,
    KMD_COS_FAILED = 1,
    KMD_COS_INVALID = 2,
    KMD_COS_NOT_SUPPORTED = 3,
    KMD_COS_TIMEOUT = 4,
};

struct KmdCosSysMemRequest {
    std::uint32_t kind;
    std::uint32_t flag;
    std::uint64_t unused;
    std::uint64_t size;
};
struct KmdCosSysMemResult {
    void* pointer;
    void* pointer2;
};
struct KmdCosRelease {
    void* pointer;
};
struct KmdCosContiguousRequest {
    std::uint32_t cacheMode;
    std::uint64_t size;
    std::uint64_t values[3];
};
struct KmdCosContiguousResult {
    void* pointer;
    std::uint64_t physicalAddress;
    void* pointer2;
};
struct KmdCosMemHandleRequest {
    void* pointer;
    std::uint32_t mustBeZero;
    std::uint32_t zeroOrOne;
    std::uint64_t unused;
    std::uint64_t nonZero;
};
struct KmdCosFillRequest {
    void* pointer;
    std::uint32_t size;
    std::uint32_t value;
};
struct KmdCosConfigRequest {
    const char* key;
    std::uint32_t type;
    std::uint32_t bufferSize;
    void* buffer;
};
struct KmdCosWaitRequest {
    std::uint8_t (*condition)(std::uint64_t context);
    std::uint64_t context;
    std::uint32_t timeoutMs;
};
struct KmdCosPciRequest {
    std::uint32_t offset;
    void* buffer;
    std::uint32_t size;
    std::uint32_t byAddress;
    std::uint32_t bus;
    std::uint32_t device;
    std::uint32_t function;
};
struct KmdCosFirmwareRequest {
    const char* path;
    void* buffer;
    std::uint32_t bufferSize;
};
struct KmdCosVbiosRequest {
    void* buffer;
    std::uint32_t size;
    std::uint32_t source;
};
struct KmdCosEventRequest {
    std::uint32_t eventId;
    std::uint32_t values[4];
    std::uint64_t value;
    void* pointer;
    std::uint32_t last;
};

class OsServices {
public:
    static constexpr const char* kName = "KMD_OSSvcs";

    explicit OsServices(CKMDDev* device);
    virtual ~OsServices();
    OsServices(const OsServices&) = delete;
    OsServices& operator=(const OsServices&) = delete;
    // Whether a handle is a live OsServices object (handles come from plain-function callers).
    static bool IsLive(const void* handle);

    std::uint32_t AllocateSystemMemory(std::uint32_t type, std::uint64_t size, void** result);
    void ReleaseSystemMemory(void* pointer);
    void* AllocateContiguousSystemMemory(std::uint64_t size, std::uint64_t* physicalAddress);
    void ReleaseContiguousSystemMemory(void* pointer);
    std::uint32_t FillMemory(void* pointer, std::uint32_t size, std::uint8_t value);
    // 0 done (length 4, 8, or 0 for a missing key), -2 buffer too small, -4 key reading failed.
    int ReadRegistryPath(void* buffer, const char* key, std::uint32_t* length, void* unused = nullptr);
    // 0 condition met, 1 timed out, 2 no timeout given.
    int Wait(std::uint8_t (*condition)(std::uint64_t), std::uint64_t context, std::uint32_t timeoutMs,
             void* unused = nullptr);
    std::uint32_t ReadFirmwareFile(void* buffer, std::uint32_t bufferSize, const char* path, std::uint32_t pathLength);
    std::uint32_t WriteEventLog(const KmdCosEventRequest& event, void* pointer);
    std::uint32_t ReadRomImage(void*, std::uint32_t) { return 0; }
    // Copies the first 64 KiB of the device's video BIOS image; 0 without one.
    std::uint32_t ReadRomFromShadowArea(void* buffer, std::uint32_t size);
    std::uint32_t ReadPciConfig(void*, std::uint32_t, std::uint32_t) { return 0; }
    std::uint32_t WritePciConfig(void*, std::uint32_t, std::uint32_t) { return 0; }
    std::uint32_t ReadPciConfigByAddress(std::uint32_t, std::uint32_t, std::uint32_t, void*, std::uint32_t,
                                         std::uint32_t)
    {
        return 0;
    }
    std::uint32_t WritePciConfigByAddress(std::uint32_t, std::uint32_t, std::uint32_t, void*, std::uint32_t,
                                          std::uint32_t)
    {
        return 0;
    }
    // Both wait on the platform clock.
    void DelayMicroseconds(std::uint32_t microseconds);
    void DelayMilliseconds(std::uint32_t milliseconds);
    void DebugPrint(const char* text);

    const std::string& Name() const { return m_name; }
    CKMDDev* Device() { return m_pDevice; }

private:
    std::string m_name;
    CKMDDev* m_pDevice;
};

// Writes slot 0 and the entry points; false for a null table.
bool KmdCosFillTable(KmdCosTable* table);
OsServices* kmd_cos_get_os_services(void* handle);

extern "C" {
std::uint32_t kmd_cos_allocate_sys_memory(void* handle, const KmdCosSysMemRequest* request, KmdCosSysMemResult* result);
std::uint32_t kmd_cos_release_sys_memory(void* handle, const KmdCosRelease* release);
std::uint32_t kmd_cos_allocate_contiguous_sys_memory(void* handle, const KmdCosContiguousRequest* request,
                                                     KmdCosContiguousResult* result);
std::uint32_t kmd_cos_release_contiguous_sys_memory(void* handle, const KmdCosRelease* release);
std::uint32_t kmd_cos_allocate_mem_handle(void* handle, const KmdCosMemHandleRequest* request, std::uint64_t* out);
std::uint32_t kmd_cos_release_mem_handle(void* handle, std::uint64_t memHandle);
std::uint32_t kmd_cos_acpi_method_eval(void* handle, void* request, void* result);
std::uint32_t kmd_cos_fill_memory_with_value(void* handle, const KmdCosFillRequest* request);
std::uint32_t kmd_cos_debug_print_msg(void* handle, const char* text);
std::uint32_t kmd_cos_dbg_assert(void* handle, const char* text);
std::uint32_t kmd_cos_get_vbios_rom_img(void* handle, const KmdCosVbiosRequest* request, std::uint32_t* out);
std::uint32_t kmd_cos_delay_in_us(void* handle, std::uint32_t microseconds);
std::uint32_t kmd_cos_read_pci_config(void* handle, const KmdCosPciRequest* request, std::uint32_t* out);
std::uint32_t kmd_cos_write_pci_config(void* handle, const KmdCosPciRequest* request, std::uint32_t* out);
std::uint32_t kmd_cos_wait_for(void* handle, const KmdCosWaitRequest* request);
std::uint32_t kmd_cos_read_fw(void* handle, const KmdCosFirmwareRequest* request, std::uint32_t* out);
std::uint32_t kmd_cos_read_config_setting(void* handle, const KmdCosConfigRequest* request, std::uint32_t* out);
std::uint32_t kmd_cos_write_event_log_impl(void* handle, const KmdCosEventRequest* request);
std::uint32_t kmd_cos_write_kyv_log(void* handle, void* input, void* output, const char* format, ...);
}
