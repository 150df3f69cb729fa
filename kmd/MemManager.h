// Device memory of the bring-up library: static blocks carved down from the frame-buffer top and a
// page pool handed out by the block allocator.
#pragma once

#include <cstdint>
#include <map>
#include <set>

class CKMDDev;
class IMemAccess;
class MMRegAccess;
class CKMDDevState;
class CKMDDevRegInfo;

// Static frame-buffer block ids.
enum FbBlockId : std::uint32_t {
    FB_BLOCK_TMR = 0,
    FB_BLOCK_OSK_BOOTLOADER = 1,
    FB_BLOCK_OSK_TA = 2,
    FB_BLOCK_OSK_CMD = 3,
    FB_BLOCK_OSK_RING = 4,
    FB_BLOCK_OSK_FENCE = 5,
    FB_BLOCK_RESERVED6 = 6,
    FB_BLOCK_OSK_TOC = 7,
    FB_BLOCK_STATE_RECORD = 10,
    FB_BLOCK_POOL_HEADER = 11,
    FB_BLOCK_POOL = 12,
    FB_BLOCK_OSK_FWUPDATE = 13,
};

struct FbBlockRecord {
    std::uint32_t blockId = 0;
    std::uint64_t reserved0 = ~0ull;
    std::uint64_t offset = 0xFFFFFFFF;
    std::uint64_t fbOffset = ~0ull;
    std::uint64_t mcAddress = ~0ull;
    std::uint32_t size = 0xFFFFFFFF;
    std::uint32_t alignment = 0x1000;
    std::uint64_t reserved1 = ~0ull;
};

struct BlockPoolHeader {
    static constexpr std::uint32_t kSignature = 0x424C494E; // "NILB" in memory order
    static constexpr std::uint32_t kSlots = 128;
    std::uint32_t signature = 0;
    std::uint32_t flags = 0;
    std::uint64_t poolBase = 0;
    std::uint32_t pageCount = 0;
    std::uint32_t allocatedCount = 0;
    std::uint32_t slots[kSlots] = {};
};
static_assert(sizeof(BlockPoolHeader) == 536, "the pool header is 536 bytes in frame-buffer memory");

struct FbAllocationRequest {
    std::uint64_t size = 0;
    std::uint32_t alignment = 0;
    std::uint32_t unused = 0;
    std::uint8_t flags = 0; // bit 0: also make a host mirror
};

struct FbAllocationResult {
    void* hostMirror = nullptr;
    std::uint64_t allOnes = ~0ull;
    std::uint64_t gpuAddress = 0;
    std::uint64_t gpuAddress2 = 0;
};

struct FbReleaseRequest {
    std::uint64_t size = 0;
    std::uint64_t unused = 0;
    void* hostMirror = nullptr;
    std::uint64_t gpuAddress = 0;
};

class CBlockAllocator {
public:
    static constexpr std::uint32_t kPageSize = 4096;

    explicit CBlockAllocator(CKMDDev* device) : m_pDevice(device) {}
    virtual ~CBlockAllocator();
    CBlockAllocator(const CBlockAllocator&) = delete;
    CBlockAllocator& operator=(const CBlockAllocator&) = delete;

    bool Initialize(std::uint64_t poolAddress, std::uint64_t poolSize);
    bool AllocateFbMemory(const FbAllocationRequest& request, FbAllocationResult& result);
    // Frees only pages this pool handed out; anything else is logged and left alone.
    bool Release(const FbReleaseRequest& request);
    bool ReleaseSystemMemory(void* pointer, std::uint64_t size);

    const std::set<std::uint32_t>& AllocatedPages() { return m_pageSets[0]; }
    const std::set<std::uint32_t>& FreePages() { return m_pageSets[1]; }
    const BlockPoolHeader& Header() const { return m_header; }

private:
    bool LoadOrCreateHeader(BlockPoolHeader& header, std::uint64_t poolAddress, std::uint64_t poolSize);
    bool WriteHeader();
    bool FindFreePages(std::uint32_t count, std::uint32_t& first);
    void AllocateBlocks(std::uint32_t first, std::uint32_t count);
    void ReleaseBlocks(std::uint32_t first, std::uint32_t count);
    void* AllocateHostMirror(std::uint64_t size);

    std::map<int, std::set<std::uint32_t>> m_pageSets{{0, {}}, {1, {}}};
    std::set<std::uint8_t*> m_hostMirrors;
    CKMDDev* m_pDevice;
    BlockPoolHeader m_header;
};

class CMemManager {
public:
    explicit CMemManager(CKMDDev* device) : m_pDevice(device) {}
    virtual ~CMemManager();
    CMemManager(const CMemManager&) = delete;
    CMemManager& operator=(const CMemManager&) = delete;

    bool Initialize(std::uint64_t physicalAddress, std::uint64_t physicalSize);
    bool GetAllocationInfo(std::uint32_t blockId, FbBlockRecord& record);
    bool AllocateFbMemory(const FbAllocationRequest& request, FbAllocationResult& result);
    bool ReleaseFbMemory(const FbReleaseRequest& request);
    bool ReleaseSystemMemory(void* pointer, std::uint64_t size);
    // False when the memory-size register gives no sane frame buffer (logged once per device).
    bool GetFbTop(std::uint64_t& top);
    std::uint32_t GetReservedRegionSize();
    bool GetSecondReservedRegionStart(std::uint64_t& start);
    std::uint32_t GetSecondReservedRegionSize();
    std::uint64_t GetVramSize();
    void SetLoaderValue(std::uint32_t value) { m_nLoaderValue = value; }
    std::uint32_t GetLoaderValue() const { return m_nLoaderValue; }
    // The one way into a static block: places the block and writes `size` bytes at `offsetInBlock` with
    // 4-byte accesses (a tail of fewer than 4 bytes with 1-byte accesses). Refused with an Error line,
    // writing nothing, when the bytes do not fit the block.
    bool CopyToStaticBlock(std::uint32_t blockId, std::uint64_t offsetInBlock, const void* data, std::uint64_t size);
    bool ReduceMemSizeRegister(std::uint32_t bytes);
    bool ApplyReservation();
    bool ResizeTmrBlock(std::uint32_t size);

    CBlockAllocator* GetBlockAllocator() { return m_pAllocator; }
    // The largest frame buffer a family may report, in MiB.
    static std::uint64_t MaxFbMiB(int familyCode);

private:
    bool BuildBlockTable();
    bool AssignStaticOffset(FbBlockRecord& record);
    bool AllocateStaticBlock(FbBlockRecord& record);
    bool CreateBlockAllocator();
    std::uint32_t item(std::uint32_t number);
    // Lowest offset below the top that the static blocks other than the TMR reach.
    std::uint64_t StaticSpan() const;
    // Native memory mode may only use host RAM the kernel was told to leave alone.
    bool HostRangeIsReserved(std::uint64_t address, std::uint64_t size);

    std::map<std::uint32_t, FbBlockRecord> m_blocks;
    std::map<std::uint32_t, std::uint64_t> m_clearedAt; // block id -> frame-buffer offset it was cleared at
    CKMDDev* m_pDevice;
    IMemAccess* m_pMemAccess = nullptr;
    MMRegAccess* m_pMMIO = nullptr;
    CKMDDevState* m_pDevState = nullptr;
    CKMDDevRegInfo* m_pRegInfo = nullptr;
    std::uint64_t m_nFbTop = ~0ull;
    bool m_bFbTopRefused = false;
    CBlockAllocator* m_pAllocator = nullptr;
    std::uint32_t m_nLoaderValue = 0;
    bool m_bNative = false;
};
