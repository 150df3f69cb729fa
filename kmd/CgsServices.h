// The CGS services table: register access, GPU memory and video BIOS tables for the graphics-core and
// SMU code, which reach the device only through it.
#pragma once

#include <cstdint>

struct CgsHandle;
struct CgsServicesTable;
class CKMDDev;

struct CgsAllocRequest {
    std::int32_t memoryType;
    std::uint64_t size;
    std::uint32_t alignment;
    std::uint8_t flags; // bit 0: also a host mirror
};
struct CgsAllocResult {
    std::uint64_t gpuAddress;
    void* hostMirror;
    std::uint64_t size;
    std::uint64_t memoryHandle;
    std::uint64_t gpuAddress2;
};
struct CgsReleaseRequest {
    std::int32_t memoryType;
    std::uint64_t size;
    std::uint64_t gpuAddress;
    void* hostMirror;
    std::uint64_t gpuAddress2;
};
struct CgsCopyRequest {
    std::uint64_t reserved;
    std::uint64_t size;
    std::uint64_t gpuAddress;
    void* hostBuffer;
    std::uint64_t reserved2;
};

// Positions of the table.
enum CgsPosition : int {
    CGS_ALLOCATE_GPU_MEMORY = 2,
    CGS_COPY_SYS_GPU_MEMORY = 3,
    CGS_RELEASE_GPU_MEMORY = 4,
    CGS_WRITE_REGISTER = 7,
    CGS_READ_REGISTER = 8,
    CGS_STUB_QUERY = 14,
    CGS_GPU_MEMORY_COPY = 15,
    CGS_GPU_MEMORY_FILL = 16,
    CGS_GET_CAPABILITY_TABLE = 17,
    CGS_QUERY_GOLDEN_SETTINGS = 18,
    CGS_WRITE_INDIRECT_REGISTER = 23,
    CGS_READ_INDIRECT_REGISTER = 24,
    CGS_READ_VBIOS_DATA_TABLE = 25,
    CGS_EXECUTE_VBIOS_CMD_TABLE = 30,
};

CgsHandle* kmd_create_cgs_handle(CKMDDev* device, std::uint64_t memBase);
bool kmd_destroy_cgs_handle(CgsHandle* handle);
bool kmd_fill_cgs_services(CgsHandle* handle, CgsServicesTable* table);

// A device's capability entry (device id, internal revision, PCI revision -> entry); the built-in
// capability table answers unless another lookup is set.
struct DeviceInfo;
using DeviceCapabilityLookup = const DeviceInfo* (*)(std::uint16_t deviceId, std::uint8_t internalRev,
                                                     std::uint8_t revisionId);
void SetDeviceCapabilityLookup(DeviceCapabilityLookup lookup);
// Tests only: forgets the per-device records and caches.
void ResetCgsStateForTests();

using CgsWriteRegisterFn = void (*)(void*, std::uint32_t, std::uint32_t);
using CgsReadRegisterFn = std::uint32_t (*)(void*, std::uint32_t);
using CgsAllocateFn = std::uint32_t (*)(void*, const CgsAllocRequest*, CgsAllocResult*);
using CgsReleaseFn = std::uint32_t (*)(void*, const CgsReleaseRequest*);
using CgsCopyFn = std::uint32_t (*)(void*, const CgsCopyRequest*);
using CgsStatusFn = std::uint32_t (*)(void*);
using CgsVbiosFn = std::uint32_t (*)(void*, std::uint32_t, void*, std::uint32_t);
using CgsCapabilityFn = std::uint32_t (*)(void*, const void**);
using CgsGoldenFn = std::uint32_t (*)(void*, const std::uint32_t*, const void**);
