// Static blocks at the frame-buffer top and the page pool of the block allocator.
#include "kmd/MemManager.h"

#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/MemAccess.h"
#include "kmd/RegAccessor.h"
#include "kmd/VbiosService.h"
#include "kmd/loaders/DevState.h"
#include "kmd/loaders/RegAccess.h"
#include "kmd/loaders/RegInfo.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace {

struct BlockSize {
    std::uint32_t id;
    std::uint32_t size; // 0xFFFFFFFF: the TMR, sized by device-state item 6
};

std::vector<BlockSize> blockOrder(bool zorvat)
{
    return {{11, 0x800},    {10, 0x800},    {12, 0x7A000}, {6, 0x2000},  {5, 0x1000},
            {4, 0x1000},    {3, 0x1000},    {1, 0x80000},  {7, 0x80000}, {2, zorvat ? 0x500000u : 0x80000u},
            {13, 0x100000}, {0, 0xFFFFFFFF}};
}

} // namespace

CMemManager::~CMemManager()
{
    delete m_pAllocator;
}

std::uint64_t CMemManager::MaxFbMiB(int familyCode)
{
    // Accelerators carry the largest memories; every graphics family stays well below 64 GiB.
    if (familyCode == 8 || (familyCode >= 15 && familyCode <= 17) || familyCode == 26)
        return 512 * 1024;
    return 64 * 1024;
}

std::uint32_t CMemManager::item(std::uint32_t number)
{
    std::uint32_t value = 0;
    if (!m_pDevState || !m_pDevState->GetItem(number, value))
        return 0;
    return value;
}

bool CMemManager::Initialize(std::uint64_t physicalAddress, std::uint64_t physicalSize)
{
    m_pDevState = m_pDevice->GetDevState();
    m_pRegInfo = m_pDevice->GetRegInfo();
    m_pMemAccess = m_pDevice->GetMemAccess();
    if (m_pDevice->GetRegAccessor())
        m_pMMIO = m_pDevice->GetRegAccessor()->GetMMRegAccess();
    m_bNative = m_pDevice->IsNativeMemoryMode();
    const bool built = BuildBlockTable();
    if (!m_bNative) {
        // Refuse a nonsensical size now; the top itself is computed on first use, once the video BIOS
        // service can tell its reserve.
        std::uint64_t top = 0;
        const bool sane = GetFbTop(top);
        m_nFbTop = ~0ull;
        return built && sane;
    }
    if (physicalAddress == 0 || physicalSize == 0) {
        kmd::Error() << "Physical memory not allocated" << std::endl;
        return false;
    }
    if (!HostRangeIsReserved(physicalAddress, physicalSize))
        return false;
    if (m_nFbTop == ~0ull)
        m_nFbTop = physicalAddress + physicalSize;
    return true;
}

bool CMemManager::HostRangeIsReserved(std::uint64_t address, std::uint64_t size)
{
    auto& fs = hvx::platform::Platform::current().fileSystem();
    std::string cmdline;
    if (fs.readText("/proc/cmdline", cmdline) != 0 || cmdline.find("mem=") == std::string::npos) {
        kmd::Error() << "Native memory mode refused: the kernel command line reserves no memory (no \"mem=\")"
                     << std::endl;
        return false;
    }
    std::string iomem;
    if (fs.readText("/proc/iomem", iomem) != 0) {
        kmd::Error() << "Native memory mode refused: \"/proc/iomem\" cannot be read" << std::endl;
        return false;
    }
    const std::uint64_t last = address + size - 1;
    std::istringstream lines(iomem);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("System RAM") == std::string::npos)
            continue;
        const auto dash = line.find('-');
        const auto colon = line.find(':');
        if (dash == std::string::npos || colon == std::string::npos || dash > colon)
            continue;
        const std::uint64_t first = std::strtoull(line.substr(0, dash).c_str(), nullptr, 16);
        const std::uint64_t end = std::strtoull(line.substr(dash + 1, colon - dash - 1).c_str(), nullptr, 16);
        if (first <= last && address <= end) {
            kmd::Error() << "Native memory mode refused: 0x" << kmd::hex(address) << " size 0x" << kmd::hex(size)
                         << " overlaps System RAM" << std::endl;
            return false;
        }
    }
    return true;
}

bool CMemManager::BuildBlockTable()
{
    std::uint64_t running = 0;
    for (const auto& b : blockOrder(m_pDevice->UsesLargeStaging())) {
        FbBlockRecord record;
        record.blockId = b.id;
        record.size = b.size;
        if (b.size == 0xFFFFFFFF) {
            record.offset = 0xFFFFFFFF;
        } else {
            running += b.size;
            record.offset = running;
        }
        m_blocks[b.id] = record;
    }
    return true;
}

std::uint64_t CMemManager::StaticSpan() const
{
    std::uint64_t span = 0;
    for (const auto& [id, record] : m_blocks)
        if (id != 0 && record.offset != 0xFFFFFFFF && record.offset > span)
            span = record.offset;
    return span;
}

bool CMemManager::GetFbTop(std::uint64_t& top)
{
    if (m_nFbTop != ~0ull) {
        top = m_nFbTop;
        return true;
    }
    top = ~0ull;
    if (m_bFbTopRefused)
        return false;
    std::uint32_t sizeMiB = 0xFFFFFFFF;
    if (!m_pMMIO || !m_pRegInfo ||
        m_pMMIO->ReadRegister32(m_pRegInfo->GetRegister(REG_MEM_SIZE), sizeMiB, false) != KMD_ACCESS_OK)
        sizeMiB = 0xFFFFFFFF;
    std::uint64_t reserve = 0;
    std::uint32_t vbiosReserve = 0;
    if (!m_pDevice->IsVirtualFunction() && m_pDevice->GetVbiosService() &&
        m_pDevice->GetVbiosService()->GetReservedSize(vbiosReserve))
        reserve = vbiosReserve;
    if (m_pDevice->IsKZ300Family() && !m_bNative)
        reserve += 0x11800000; // 280 MiB the KZ300 firmware keeps for itself
    const std::uint64_t size = static_cast<std::uint64_t>(sizeMiB) << 20;
    if (sizeMiB == 0xFFFFFFFF || sizeMiB == 0 || sizeMiB > MaxFbMiB(m_pDevice->GetFamilyCode()) ||
        size < reserve + StaticSpan()) {
        kmd::Error() << "Frame-buffer size register reads 0x" << kmd::hex(sizeMiB)
                     << " MiB: no room for the library's blocks of family " << m_pDevice->GetFamilyCode() << std::endl;
        m_bFbTopRefused = true;
        return false;
    }
    m_nFbTop = size - reserve;
    top = m_nFbTop;
    return true;
}

bool CMemManager::AssignStaticOffset(FbBlockRecord& record)
{
    if (record.blockId != 0) {
        kmd::Error() << "Static offset not assigned to blockid: " << record.blockId << std::endl;
        return false;
    }
    std::uint32_t tmr = 0xFFFFFFFF;
    if (!m_pDevState || !m_pDevState->GetItem(6, tmr) || tmr == 0xFFFFFFFF) {
        kmd::Error() << "Tmr Size unknown at the time of block allocation" << std::endl;
        return false;
    }
    if (item(21)) {
        std::uint64_t top = 0;
        if (!GetFbTop(top))
            return false;
        record.offset = top - 0x200000;
    } else {
        record.offset = static_cast<std::uint32_t>(tmr + item(7));
    }
    return true;
}

bool CMemManager::AllocateStaticBlock(FbBlockRecord& record)
{
    std::uint64_t top = 0;
    bool ok = true;
    if (record.offset == 0xFFFFFFFF)
        ok = AssignStaticOffset(record);
    if (ok)
        ok = GetFbTop(top) && top != ~0ull && top >= record.offset;
    if (!ok) {
        kmd::Error() << "Failed to allocate memory for for blockid: " << record.blockId << std::endl;
        return false;
    }
    record.fbOffset = top - record.offset;
    if (m_bNative) {
        record.mcAddress = record.fbOffset;
        kmd::Debug() << "Native memory Allocated for blockid: " << record.blockId
                     << " Offset: " << kmd::hex(record.offset) << " Address : " << kmd::hex(record.fbOffset)
                     << std::endl;
    } else {
        std::uint64_t mc = 0;
        if (m_pMemAccess)
            m_pMemAccess->FbOffsetToMc(record.fbOffset, mc);
        record.mcAddress = mc;
        kmd::Debug() << "Memory Allocated for blockid: " << record.blockId << " Offset: " << kmd::hex(record.offset)
                     << " FB Offset : " << kmd::hex(record.fbOffset) << " McAddress : " << kmd::hex(record.mcAddress)
                     << std::endl;
    }
    // A block is cleared when it is placed, not on every lookup: clearing the 5 MiB staging block for each
    // image of a load cost seconds and wiped nothing a caller still relied on. A block that moves (a new
    // frame-buffer top) is cleared again at its new place.
    if (record.blockId != 0 && record.blockId != 10 && record.blockId != 11 &&
        !m_pDevice->GetContext().emulationEnabled && m_pMemAccess) {
        auto cleared = m_clearedAt.find(record.blockId);
        if (cleared == m_clearedAt.end() || cleared->second != record.fbOffset) {
            if (m_pMemAccess->ClearFb(record.fbOffset, record.size, 4))
                m_clearedAt[record.blockId] = record.fbOffset;
        }
    }
    return true;
}

bool CMemManager::GetAllocationInfo(std::uint32_t blockId, FbBlockRecord& record)
{
    auto found = m_blocks.find(blockId);
    if (found == m_blocks.end() || !AllocateStaticBlock(found->second))
        return false;
    record = found->second;
    return true;
}

bool CMemManager::CreateBlockAllocator()
{
    m_pAllocator = new CBlockAllocator(m_pDevice);
    auto found = m_blocks.find(FB_BLOCK_POOL);
    if (found == m_blocks.end() || !AllocateStaticBlock(found->second))
        return false;
    return m_pAllocator->Initialize(found->second.mcAddress, found->second.size);
}

bool CMemManager::AllocateFbMemory(const FbAllocationRequest& request, FbAllocationResult& result)
{
    if (!m_pAllocator && !CreateBlockAllocator()) {
        delete m_pAllocator;
        m_pAllocator = nullptr;
        return false;
    }
    return m_pAllocator->AllocateFbMemory(request, result);
}

bool CMemManager::ReleaseFbMemory(const FbReleaseRequest& request)
{
    return m_pAllocator && m_pAllocator->Release(request);
}

bool CMemManager::ReleaseSystemMemory(void* pointer, std::uint64_t size)
{
    return m_pAllocator && m_pAllocator->ReleaseSystemMemory(pointer, size);
}

bool CMemManager::CopyToStaticBlock(std::uint32_t blockId, std::uint64_t offsetInBlock, const void* data,
                                    std::uint64_t size)
{
    auto found = m_blocks.find(blockId);
    std::uint64_t capacity = 0;
    if (found != m_blocks.end())
        capacity = found->second.size == 0xFFFFFFFF ? static_cast<std::uint64_t>(item(6)) : found->second.size;
    if (found == m_blocks.end() || !data || offsetInBlock > capacity || size > capacity - offsetInBlock) {
        kmd::Error() << "Copy of 0x" << kmd::hex(size) << " bytes at 0x" << kmd::hex(offsetInBlock)
                     << " refused: block " << blockId << " holds 0x" << kmd::hex(capacity) << " bytes" << std::endl;
        return false;
    }
    FbBlockRecord record;
    if (!m_pMemAccess || !GetAllocationInfo(blockId, record))
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::uint64_t whole = size & ~3ull;
    bool ok = true;
    for (std::uint64_t done = 0; done < whole && ok;) {
        const auto chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(whole - done, 0x100000));
        ok = m_pMemAccess->WriteFb(record.fbOffset + offsetInBlock + done, bytes + done, chunk, 4);
        done += chunk;
    }
    if (ok && size > whole)
        ok = m_pMemAccess->WriteFb(record.fbOffset + offsetInBlock + whole, bytes + whole,
                                   static_cast<std::uint32_t>(size - whole), 1);
    return ok;
}

std::uint32_t CMemManager::GetReservedRegionSize()
{
    if (m_bNative)
        return 0;
    auto zeroIfUnknown = [](std::uint32_t v) { return v == 0xFFFFFFFF ? 0u : v; };
    if (item(21))
        return zeroIfUnknown(item(7));
    return zeroIfUnknown(item(6)) + zeroIfUnknown(item(7));
}

bool CMemManager::GetSecondReservedRegionStart(std::uint64_t& start)
{
    start = 0;
    if (!item(21))
        return false;
    const std::uint32_t tmr = item(6);
    start = 0x200000ull + (tmr == 0xFFFFFFFF ? 0 : tmr);
    return true;
}

std::uint32_t CMemManager::GetSecondReservedRegionSize()
{
    if (!item(21))
        return 0;
    const std::uint32_t tmr = item(6);
    return tmr == 0xFFFFFFFF ? 0 : tmr;
}

std::uint64_t CMemManager::GetVramSize()
{
    std::uint32_t sizeMiB = 0;
    if (m_pMMIO && m_pRegInfo)
        m_pMMIO->ReadRegister32(m_pRegInfo->GetRegister(REG_MEM_SIZE), sizeMiB, false);
    return static_cast<std::uint64_t>(sizeMiB) << 20;
}

bool CMemManager::ReduceMemSizeRegister(std::uint32_t bytes)
{
    if (m_pDevice->IsVirtualFunction())
        return true;
    if (!m_pMMIO || !m_pRegInfo)
        return false;
    const std::uint64_t reg = m_pRegInfo->GetRegister(REG_MEM_SIZE);
    std::uint32_t sizeMiB = 0;
    m_pMMIO->ReadRegister32(reg, sizeMiB, false);
    sizeMiB -= (bytes + 0xFFFFFu) >> 20;
    m_pMMIO->WriteRegister32(reg, sizeMiB, false);
    return true;
}

bool CMemManager::ApplyReservation()
{
    if (!ReduceMemSizeRegister(GetReservedRegionSize()))
        return false;
    if (!m_pDevice->IsVirtualFunction() && m_pDevState)
        m_pDevState->SetItem(3, 1);
    return true;
}

bool CMemManager::ResizeTmrBlock(std::uint32_t size)
{
    auto& tmr = m_blocks[FB_BLOCK_TMR];
    const std::uint32_t old = tmr.size == 0xFFFFFFFF ? 0 : tmr.size;
    tmr.size = size;
    if (item(3) && size > old)
        return ReduceMemSizeRegister(size - old);
    return true;
}

CBlockAllocator::~CBlockAllocator()
{
    for (std::uint8_t* mirror : m_hostMirrors)
        delete[] mirror;
}

bool CBlockAllocator::Initialize(std::uint64_t poolAddress, std::uint64_t poolSize)
{
    BlockPoolHeader header;
    if (!LoadOrCreateHeader(header, poolAddress, poolSize))
        return false;
    m_header = header;
    auto& allocated = m_pageSets[0];
    auto& free = m_pageSets[1];
    allocated.clear();
    free.clear();
    const std::uint32_t pages = std::min<std::uint32_t>(m_header.pageCount, BlockPoolHeader::kSlots);
    std::uint32_t taken = 0;
    for (std::uint32_t slot = 0; slot < pages && taken < m_header.allocatedCount; ++slot) {
        if (m_header.slots[slot] != 0xFFFFFFFF && m_header.slots[slot] < m_header.pageCount) {
            allocated.insert(m_header.slots[slot]);
            ++taken;
        }
    }
    for (std::uint32_t page = 0; page < m_header.pageCount; ++page)
        if (!allocated.count(page))
            free.insert(page);
    return true;
}

bool CBlockAllocator::LoadOrCreateHeader(BlockPoolHeader& header, std::uint64_t poolAddress, std::uint64_t poolSize)
{
    FbBlockRecord block;
    CMemManager* memory = m_pDevice->GetMemManager();
    CMemAccess* access = m_pDevice->GetMemAccess();
    CKMDDevState* state = m_pDevice->GetDevState();
    if (!memory || !memory->GetAllocationInfo(FB_BLOCK_POOL_HEADER, block) || !access || !state)
        return false;
    std::uint32_t present = 0;
    if (state->GetItem(13, present) && present) {
        if (access->ReadFb(block.fbOffset, &header, sizeof header, 4) &&
            header.signature == BlockPoolHeader::kSignature && (header.flags & 1) &&
            header.pageCount <= poolSize / kPageSize)
            return true;
    }
    if (poolSize < kPageSize)
        return false;
    header = BlockPoolHeader();
    header.signature = BlockPoolHeader::kSignature;
    header.flags = 1;
    header.poolBase = poolAddress;
    header.pageCount = static_cast<std::uint32_t>(poolSize / kPageSize);
    header.allocatedCount = 0;
    for (auto& slot : header.slots)
        slot = 0xFFFFFFFF;
    state->SetItem(13, 1);
    m_header = header;
    return WriteHeader();
}

bool CBlockAllocator::WriteHeader()
{
    FbBlockRecord block;
    CMemManager* memory = m_pDevice->GetMemManager();
    CMemAccess* access = m_pDevice->GetMemAccess();
    if (!memory || !access || !memory->GetAllocationInfo(FB_BLOCK_POOL_HEADER, block))
        return false;
    return access->WriteFb(block.fbOffset, &m_header, sizeof m_header, 4);
}

bool CBlockAllocator::FindFreePages(std::uint32_t count, std::uint32_t& first)
{
    const auto& free = m_pageSets[1];
    for (std::uint32_t f : free) {
        bool run = true;
        for (std::uint32_t k = 1; k < count && run; ++k)
            run = free.count(f + k) != 0;
        if (run) {
            first = f;
            return true;
        }
    }
    return false;
}

void CBlockAllocator::AllocateBlocks(std::uint32_t first, std::uint32_t count)
{
    std::uint32_t slot = 0;
    for (std::uint32_t page = first; page < first + count; ++page) {
        m_pageSets[1].erase(page);
        m_pageSets[0].insert(page);
        while (slot < BlockPoolHeader::kSlots && m_header.slots[slot] != 0xFFFFFFFF)
            ++slot;
        if (slot < BlockPoolHeader::kSlots && m_header.allocatedCount < m_header.pageCount) {
            m_header.slots[slot] = page;
            ++m_header.allocatedCount;
        }
    }
    kmd::Debug() << "CBlockAllocator::AllocateBlocks - Number of Allocated Blocks after allocation "
                 << kmd::hex(m_header.allocatedCount) << std::endl;
}

void CBlockAllocator::ReleaseBlocks(std::uint32_t first, std::uint32_t count)
{
    for (std::uint32_t page = first; page < first + count; ++page) {
        m_pageSets[0].erase(page);
        m_pageSets[1].insert(page);
        for (auto& slot : m_header.slots)
            if (slot == page) {
                slot = 0xFFFFFFFF;
                --m_header.allocatedCount;
                break;
            }
    }
    kmd::Debug() << "CBlockAllocator::ReleaseBlocks - Number of Allocated Blocks after release "
                 << kmd::hex(m_header.allocatedCount) << std::endl;
}

void* CBlockAllocator::AllocateHostMirror(std::uint64_t size)
{
    auto* mirror = new (std::nothrow) std::uint8_t[size]();
    if (mirror)
        m_hostMirrors.insert(mirror);
    return mirror;
}

bool CBlockAllocator::AllocateFbMemory(const FbAllocationRequest& request, FbAllocationResult& result)
{
    if (request.size == 0) {
        kmd::Error() << "CBlockAllocator::AllocateFbMemory - refused an allocation of 0 bytes" << std::endl;
        return false;
    }
    const std::uint64_t pages64 = (request.size + kPageSize - 1) / kPageSize;
    std::uint32_t first = 0;
    if (pages64 > m_header.pageCount || !FindFreePages(static_cast<std::uint32_t>(pages64), first))
        return false;
    AllocateBlocks(first, static_cast<std::uint32_t>(pages64));
    result = FbAllocationResult();
    result.gpuAddress = result.gpuAddress2 = m_header.poolBase + static_cast<std::uint64_t>(first) * kPageSize;
    bool ok = true;
    if (request.flags & 1) {
        result.hostMirror = AllocateHostMirror(request.size);
        ok = result.hostMirror != nullptr;
    }
    kmd::Debug() << "CBlockAllocator::AllocateFbMemory - Allocated FB at " << kmd::hex(result.gpuAddress)
                 << " System Address " << result.hostMirror << " Size " << kmd::hex(request.size) << std::endl;
    WriteHeader();
    return ok;
}

bool CBlockAllocator::Release(const FbReleaseRequest& request)
{
    if (request.gpuAddress < m_header.poolBase)
        return true;
    const std::uint64_t first64 = (request.gpuAddress - m_header.poolBase) / kPageSize;
    const std::uint64_t count64 = (request.size + kPageSize - 1) / kPageSize;
    if ((request.gpuAddress - m_header.poolBase) % kPageSize != 0 || first64 + count64 > m_header.pageCount) {
        kmd::Error() << "CBlockAllocator::Release - 0x" << kmd::hex(request.gpuAddress) << " size 0x"
                     << kmd::hex(request.size) << " is not an allocation of the pool; nothing released" << std::endl;
        return true;
    }
    const auto first = static_cast<std::uint32_t>(first64);
    const auto count = static_cast<std::uint32_t>(count64);
    for (std::uint32_t page = first; page < first + count; ++page) {
        if (!m_pageSets[0].count(page)) {
            kmd::Error() << "CBlockAllocator::Release - page 0x" << kmd::hex(page)
                         << " was never allocated; nothing released" << std::endl;
            return true;
        }
    }
    ReleaseBlocks(first, count);
    if (request.hostMirror)
        ReleaseSystemMemory(request.hostMirror, request.size);
    WriteHeader();
    return true;
}

bool CBlockAllocator::ReleaseSystemMemory(void* pointer, std::uint64_t size)
{
    auto* bytes = static_cast<std::uint8_t*>(pointer);
    if (!m_hostMirrors.count(bytes))
        return false;
    delete[] bytes;
    m_hostMirrors.erase(bytes);
    kmd::Debug() << "CBlockAllocator::ReleaseSystemMemory - Released System Memory at System Address" << pointer
                 << " Size " << size << std::endl;
    return true;
}
