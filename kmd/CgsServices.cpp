// The CGS services table of a bring-up device.
#include "kmd/CgsServices.h"

#include "access/ToolLog.h"
#include "kmd/KMDDev.h"
#include "kmd/KMDInterface.h"
#include "kmd/KmdLog.h"
#include "kmd/MemAccess.h"
#include "kmd/MemManager.h"
#include "kmd/RegAccessor.h"
#include "kmd/VbiosService.h"
#include "kmd/src/devcap.h"
#include "kmd/loaders/RegAccess.h"
#include "pci/PCIDevice.h"

#include <atomic>
#include <map>
#include <mutex>
#include <tuple>

namespace {

using PciKey = std::tuple<std::uint16_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint64_t>;

struct KmdDeviceServices {
    CKMDDev* device = nullptr;
};

// Keyed by the device's PCI address (and register base), so a device made again at another address or a
// new device at an old address never picks up a stale record.
std::mutex g_mutex;
std::map<PciKey, KmdDeviceServices> g_services;
std::map<PciKey, const DeviceInfo*> g_capabilityCache;
std::map<PciKey, const DeviceInfo*> g_goldenCache;
const DeviceInfo* builtinCapabilityLookup(std::uint16_t deviceId, std::uint8_t internalRev, std::uint8_t revisionId)
{
    return devcap_find_entry(deviceId, internalRev, revisionId);
}
std::atomic<DeviceCapabilityLookup> g_lookup{&builtinCapabilityLookup};

PciKey keyOf(CKMDDev* device)
{
    vestrel::CPCIDevice* f = device->GetPCIDevice();
    if (!f)
        return PciKey{0xFFFF, 0xFF, 0xFF, 0xFF, device->GetRegBaseAddress()};
    return PciKey{f->m_nSegment, f->m_nBus, f->m_nDevice, f->m_nFunction, device->GetRegBaseAddress()};
}

CKMDDev* deviceOf(void* handle)
{
    return handle ? static_cast<CgsHandle*>(handle)->device : nullptr;
}

KmdDeviceServices* GetDeviceServices(void* handle)
{
    CKMDDev* device = deviceOf(handle);
    if (!device)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    KmdDeviceServices& record = g_services[keyOf(device)];
    record.device = device;
    return &record;
}

void warn(const char* text)
{
    CToolLog::Instance().Warning << text << std::endl;
}

std::uint32_t missingServices()
{
    kmd::Error() << "Couldn't get Device services handle" << std::endl;
    return 1;
}

void writeRegister(void* handle, std::uint32_t offset, std::uint32_t value)
{
    if (!handle) {
        kmd::Error() << "CGS handle is invalid!!" << std::endl;
        return;
    }
    KmdDeviceServices* services = GetDeviceServices(handle);
    if (!services) {
        missingServices();
        return;
    }
    if (CRegAccessor* accessor = services->device->GetRegAccessor())
        accessor->GetMMRegAccess()->WriteRegister32(offset, value, false);
}

std::uint32_t readRegister(void* handle, std::uint32_t offset)
{
    if (!handle) {
        kmd::Error() << "CGS handle is invalid!!" << std::endl;
        return 0xFFFFFFFF;
    }
    KmdDeviceServices* services = GetDeviceServices(handle);
    if (!services) {
        missingServices();
        return 0xFFFFFFFF;
    }
    std::uint32_t value = 0xFFFFFFFF;
    if (CRegAccessor* accessor = services->device->GetRegAccessor())
        accessor->GetMMRegAccess()->ReadRegister32(offset, value, false);
    return value;
}

std::uint32_t readIndirect(void* handle, std::uint32_t address)
{
    if (!handle)
        return 0xBADBAD;
    KmdDeviceServices* services = GetDeviceServices(handle);
    if (!services) {
        missingServices();
        return 0xBADBAD;
    }
    std::uint32_t value = 0xBADBAD;
    CRegAccessor* accessor = services->device->GetRegAccessor();
    if (CSMNRegAccess* smn = accessor ? accessor->GetSMNRegAccess() : nullptr)
        smn->ReadRegister32(address, value, false);
    kmd::Debug() << " Read Indirect Register Offset: " << kmd::hex(address) << " Value: " << kmd::hex(value)
                 << std::endl;
    return value;
}

void writeIndirect(void* handle, std::uint32_t address, std::uint32_t value)
{
    if (!handle)
        return;
    KmdDeviceServices* services = GetDeviceServices(handle);
    if (!services) {
        missingServices();
        return;
    }
    kmd::Debug() << " Write Indirect Register Offset: " << kmd::hex(address) << " Value: " << kmd::hex(value)
                 << std::endl;
    CRegAccessor* accessor = services->device->GetRegAccessor();
    if (CSMNRegAccess* smn = accessor ? accessor->GetSMNRegAccess() : nullptr)
        smn->WriteRegister32(address, value, false);
}

std::uint32_t allocate_gpu_memory(void* handle, const CgsAllocRequest* request, CgsAllocResult* result)
{
    if (!handle || !request || !result)
        return 2;
    KmdDeviceServices* services = GetDeviceServices(handle);
    if (!services)
        return missingServices();
    if (request->memoryType == 2 || request->memoryType == 3) {
        CToolLog::Instance().Warning << std::dec << "allocate_gpu_memory() for FB mem type: " << request->memoryType
                                     << " not implemented" << std::endl;
        return 2;
    }
    if (request->memoryType < 0 || request->memoryType > 3) {
        kmd::Error() << "allocate_gpu_memory() for FB mem type: " << request->memoryType << " Invalid type"
                     << std::endl;
        return 2;
    }
    kmd::Debug() << " Allocate FB Memory for: Type:  " << request->memoryType << " Size: " << kmd::hex(request->size)
                 << " Addr Alignment: " << kmd::hex(request->alignment) << std::endl;
    if (request->size > 0xC0000)
        return 1;
    CMemManager* memory = services->device->GetMemManager();
    FbAllocationRequest q;
    q.size = request->size;
    q.alignment = request->alignment;
    q.flags = request->flags & 7;
    FbAllocationResult r;
    if (!memory || !memory->AllocateFbMemory(q, r))
        return 1;
    result->gpuAddress = r.gpuAddress;
    result->hostMirror = r.hostMirror;
    result->size = request->size;
    result->memoryHandle = ~0ull;
    result->gpuAddress2 = r.gpuAddress2;
    return 0;
}

std::uint32_t release_gpu_memory(void* handle, const CgsReleaseRequest* request)
{
    if (!handle || !request || !request->hostMirror || !request->gpuAddress2)
        return 2;
    KmdDeviceServices* services = GetDeviceServices(handle);
    if (!services)
        return missingServices();
    if (request->memoryType == 1) {
        FbReleaseRequest release;
        release.size = request->size;
        release.hostMirror = request->hostMirror;
        release.gpuAddress = request->gpuAddress;
        if (CMemManager* memory = services->device->GetMemManager())
            memory->ReleaseFbMemory(release);
        return 0;
    }
    if (request->memoryType >= 0 && request->memoryType <= 3)
        CToolLog::Instance().Warning << std::dec << "release_gpu_memory() for FB mem type: " << request->memoryType
                                     << " not implemented" << std::endl;
    return 2;
}

std::uint32_t copy_sys_gpu_memory(void* handle, const CgsCopyRequest* request)
{
    if (!handle || !request)
        return 1;
    KmdDeviceServices* services = GetDeviceServices(handle);
    if (!services)
        return missingServices();
    CKMDDev* device = services->device;
    CMemAccess* access = device->GetMemAccess();
    auto* buffer = static_cast<const std::uint8_t*>(request->hostBuffer);
    bool ok = buffer && access;
    if (ok) {
        kmd::Debug() << " Copy from System to GPU Memory GPU Mem: 0x" << kmd::hex(request->gpuAddress)
                     << " Size: " << kmd::hex(request->size) << std::endl;
        std::uint64_t offset = 0;
        ok = access->McToFbOffset(request->gpuAddress, offset);
        if (ok) {
            const std::uint64_t whole = request->size & ~3ull;
            for (std::uint64_t i = 0; i < whole; i += 4)
                access->WriteFb(offset + i, buffer + i, 4, 4);
            if (request->size % 4)
                access->WriteFb(offset + whole, buffer + whole, static_cast<std::uint32_t>(request->size % 4), 1);
        }
    }
    if (CMemManager* memory = device->GetMemManager())
        memory->ReleaseSystemMemory(request->hostBuffer, request->size);
    return ok ? 0 : 1;
}

std::uint32_t notImplemented(const char* text, std::uint32_t result)
{
    warn(text);
    return result;
}

#define HVX_CGS_STUB(pos, text, result)                                                                                \
    std::uint32_t stub##pos(void*)                                                                                     \
    {                                                                                                                  \
        return notImplemented(text, result);                                                                           \
    }
HVX_CGS_STUB(5, "map_virtual_to_gart_space() not implemented", 1)
HVX_CGS_STUB(6, "unmap_virtual_from_gart_space() not implemented", 1)
HVX_CGS_STUB(9, "register_interrupt is not implemented", 1)
HVX_CGS_STUB(10, "unregister_interrupt is not implemented", 1)
HVX_CGS_STUB(11, "RequestMinClock is not implemented", 1)
HVX_CGS_STUB(12, "RequestPower is not implemented", 1)
HVX_CGS_STUB(13, "RequestActualClock is not implemented", 1)
HVX_CGS_STUB(15, "gpu_memory_copy is not implemented", 1)
// The fill was never done: answer failure so the caller clears the buffer by CPU itself.
HVX_CGS_STUB(16, "gpu_memory_fill is not implemented", 1)
HVX_CGS_STUB(19, "release_fb_access is not implemented", 1)
HVX_CGS_STUB(20, "acquire_fb_access is not implemented", 1)
HVX_CGS_STUB(26, "query_fw_load_status is not implemented", 1)
HVX_CGS_STUB(27, "DisableFbAccess is not implemented", 1)
HVX_CGS_STUB(28, "MapMultiVirtualToGartSpace is not implemented", 1)
HVX_CGS_STUB(29, "UnmapMultiVirtualFromGartSpace  is not implemented", 1)
HVX_CGS_STUB(31, "Block reset is not implemented", 1)
#undef HVX_CGS_STUB

std::uint32_t stubQuery(void*)
{
    return 2;
}

std::uint32_t KmdReadVbiosDataTable(void* handle, std::uint32_t table, void* buffer, std::uint32_t size)
{
    if (!handle)
        return 1;
    KmdDeviceServices* services = GetDeviceServices(handle);
    if (!services)
        return missingServices();
    CVbiosService* vbios = services->device->GetVbiosService();
    if (!buffer || size == 0 || !vbios)
        return 1;
    kmd::Debug() << " Read VBIOS DataTable - Table Id: " << table << " Buffer size: " << size << std::endl;
    return vbios->ReadDataTable(table, buffer, size) ? 0 : 1;
}

std::uint32_t KmdExecuteVbiosCmdTable(void* handle, std::uint32_t table, void* parameters, std::uint32_t)
{
    if (!handle)
        return 1;
    KmdDeviceServices* services = GetDeviceServices(handle);
    if (!services)
        return missingServices();
    CVbiosService* vbios = services->device->GetVbiosService();
    if (!parameters || !vbios)
        return 1;
    return vbios->ExecuteCmdTable(table, parameters) ? 0 : 1;
}

const DeviceInfo* findInfo(KmdDeviceServices* services, std::map<PciKey, const DeviceInfo*>& cache)
{
    CKMDDev* device = services->device;
    const PciKey key = keyOf(device);
    std::lock_guard<std::mutex> lock(g_mutex);
    auto cached = cache.find(key);
    if (cached != cache.end())
        return cached->second;
    const DeviceInfo* info = nullptr;
    vestrel::CPCIDevice* function = device->GetPCIDevice();
    const std::uint16_t deviceId = function ? function->GetDeviceID() : 0;
    const auto revision = static_cast<std::uint8_t>(function ? function->GetClassCodeRevision() & 0xFF : 0);
    if (DeviceCapabilityLookup lookup = g_lookup.load())
        info = lookup(deviceId, device->GetInternalRev(), revision);
    cache[key] = info;
    return info;
}

std::uint32_t capabilityOrGolden(void* handle, const std::uint32_t* id, const void** out, bool golden)
{
    if (!handle || !out || (golden && !id))
        return 1;
    KmdDeviceServices* services = GetDeviceServices(handle);
    if (!services)
        return missingServices();
    const DeviceInfo* info = findInfo(services, golden ? g_goldenCache : g_capabilityCache);
    if (!info) {
        vestrel::CPCIDevice* function = services->device->GetPCIDevice();
        kmd::Error() << " Couldn't find capability table for this device: DevId: "
                     << kmd::hex(function ? function->GetDeviceID() : 0)
                     << " RevId: " << kmd::hex(function ? function->GetClassCodeRevision() & 0xFF : 0) << std::endl;
        return 1;
    }
    // The golden query keys the record's list by IP id; the plain query answers the record's base.
    *out = golden ? devcap_find_value(info, *id) : devcap_get_base(info);
    return *out ? 0 : 1;
}

std::uint32_t getCapabilityTable(void* handle, const void** out)
{
    return capabilityOrGolden(handle, nullptr, out, false);
}
std::uint32_t queryGoldenSettings(void* handle, const std::uint32_t* id, const void** out)
{
    return capabilityOrGolden(handle, id, out, true);
}

template <class F> std::uint64_t slot(F function)
{
    return reinterpret_cast<std::uint64_t>(function);
}

} // namespace

CgsHandle* kmd_create_cgs_handle(CKMDDev* device, std::uint64_t memBase)
{
    if (!device || !memBase)
        return nullptr;
    return new CgsHandle{device, memBase};
}

bool kmd_destroy_cgs_handle(CgsHandle* handle)
{
    delete handle;
    return true;
}

bool kmd_fill_cgs_services(CgsHandle* handle, CgsServicesTable* table)
{
    if (!handle || !table)
        return false;
    table->slots[0] = 312;
    table->slots[1] = reinterpret_cast<std::uint64_t>(handle);
    table->slots[2] = slot(&allocate_gpu_memory);
    table->slots[3] = slot(&copy_sys_gpu_memory);
    table->slots[4] = slot(&release_gpu_memory);
    table->slots[5] = slot(&stub5);
    table->slots[6] = slot(&stub6);
    table->slots[7] = slot(&writeRegister);
    table->slots[8] = slot(&readRegister);
    table->slots[9] = slot(&stub9);
    table->slots[10] = slot(&stub10);
    table->slots[11] = slot(&stub11);
    table->slots[12] = slot(&stub12);
    table->slots[13] = slot(&stub13);
    table->slots[14] = slot(&stubQuery);
    table->slots[15] = slot(&stub15);
    table->slots[16] = slot(&stub16);
    table->slots[17] = slot(&getCapabilityTable);
    table->slots[18] = slot(&queryGoldenSettings);
    table->slots[19] = slot(&stub19);
    table->slots[20] = slot(&stub20);
    table->slots[23] = slot(&writeIndirect);
    table->slots[24] = slot(&readIndirect);
    table->slots[25] = slot(&KmdReadVbiosDataTable);
    table->slots[26] = slot(&stub26);
    table->slots[27] = slot(&stub27);
    table->slots[28] = slot(&stub28);
    table->slots[29] = slot(&stub29);
    table->slots[30] = slot(&KmdExecuteVbiosCmdTable);
    table->slots[31] = slot(&stub31);
    table->slots[32] = slot(&writeRegister);
    table->slots[35] = slot(&readRegister);
    table->slots[36] = slot(&writeRegister);
    return true;
}

bool CgsFillServicesTable(CgsServicesTable* table, CgsHandle* handle)
{
    return kmd_fill_cgs_services(handle, table);
}

void SetDeviceCapabilityLookup(DeviceCapabilityLookup lookup)
{
    g_lookup.store(lookup);
}

void ResetCgsStateForTests()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_services.clear();
    g_capabilityCache.clear();
    g_goldenCache.clear();
}
