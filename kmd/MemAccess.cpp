// The three routes to device memory; the register window is held under lock 1024 + index per transfer.
#include "kmd/MemAccess.h"

#include "kmd/HwAccess.h"
#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/RegAccessor.h"
#include "kmd/loaders/RegAccess.h"
#include "kmd/loaders/RegInfo.h"

#include <cstring>

namespace {
const char* opName(int op)
{
    return op == 0 ? "ReadFb" : op == 1 ? "WriteFb" : "ClearFb";
}
} // namespace

CMemAccess::CMemAccess(CKMDDev* device, std::uint32_t mmIndexHi, std::uint32_t mmIndex, std::uint32_t mmData,
                       bool forceWindow)
    : m_pDevice(device), m_nMMIndexHi(mmIndexHi), m_nMMIndex(mmIndex), m_nMMData(mmData), m_bForceWindow(forceWindow)
{
    kmd::Debug() << "CMemAccess : MM_INDEX_HI: 0x" << kmd::hex(mmIndexHi) << std::endl;
    kmd::Debug() << "CMemAccess : MM_INDEX: 0x" << kmd::hex(mmIndex) << std::endl;
    kmd::Debug() << "CMemAccess : MM_DATA: 0x" << kmd::hex(mmData) << std::endl;
}

CMemAccess::~CMemAccess()
{
    for (auto& [address, entry] : m_native)
        kmd::UnmapPhysical(entry.mapping, entry.mappedLength);
}

bool CMemAccess::SetUp(std::uint64_t apertureSize, std::uint32_t hdpBaseHi, std::uint32_t hdpBase, std::uint32_t role9)
{
    m_nApertureSize = apertureSize;
    m_nHdpBaseHi = hdpBaseHi;
    m_nHdpBase = hdpBase;
    m_nRole9 = role9;
    CRegAccessor* accessor = m_pDevice ? m_pDevice->GetRegAccessor() : nullptr;
    if (!accessor)
        return false;
    m_pMMIO = accessor->GetMMRegAccess();
    std::uint32_t low = 0, high = 0;
    // A family without HDP base registers (their roles absent from its map) addresses its frame buffer
    // from 0: nothing is read for an absent role.
    if (hdpBase != kAbsentRegister)
        m_pMMIO->ReadRegister32(hdpBase, low, false);
    if (hdpBaseHi != kAbsentRegister)
        m_pMMIO->ReadRegister32(hdpBaseHi, high, false);
    kmd::Debug() << "CMemAccess : hdb_nonsurface_base   : 0x" << kmd::hex(low) << std::endl;
    kmd::Debug() << "CMemAccess : hdb_nonsurface_base_hi: 0x" << kmd::hex(high) << std::endl;
    m_nFbBase = (static_cast<std::uint64_t>(high) << 40) | (static_cast<std::uint64_t>(low) << 8);
    return true;
}

bool CMemAccess::McToFbOffset(std::uint64_t address, std::uint64_t& offset)
{
    if (address <= m_nFbBase)
        return false;
    offset = address - m_nFbBase;
    return true;
}

bool CMemAccess::FbOffsetToMc(std::uint64_t offset, std::uint64_t& address)
{
    address = offset + m_nFbBase;
    return true;
}

bool CMemAccess::ReadMc(std::uint64_t address, void* destination, std::uint32_t count, std::uint16_t size)
{
    std::uint64_t offset = 0;
    return McToFbOffset(address, offset) && ReadFb(offset, destination, count, size);
}

bool CMemAccess::WriteMc(std::uint64_t address, const void* source, std::uint32_t count, std::uint16_t size)
{
    std::uint64_t offset = 0;
    return McToFbOffset(address, offset) && WriteFb(offset, source, count, size);
}

void CMemAccess::selectWord(std::uint64_t offset)
{
    m_pMMIO->WriteMappedRegister32(m_nMMIndex, static_cast<std::uint32_t>(offset) | 0x80000000u);
    const auto high = static_cast<std::uint32_t>(offset >> 31);
    // Inside one locked window transfer the high index only needs writing when it changes.
    if (!m_bWindowHeld || !m_bHighKnown || high != m_nLastHigh)
        m_pMMIO->WriteMappedRegister32(m_nMMIndexHi, high);
    m_nLastHigh = high;
    m_bHighKnown = m_bWindowHeld;
}

std::uint32_t CMemAccess::MMIndexRead(std::uint64_t offset, bool lock)
{
    const std::int32_t id = kLockMmReg + static_cast<std::int32_t>(m_pDevice->GetLockIndex());
    if (lock && !kmd::LockResource(id))
        kmd::Error() << "CMemAccess::MMIndexRead() - MM_REG resource lock failed." << std::endl;
    std::uint32_t value = 0x00FFFFFF;
    if (m_pMMIO) {
        selectWord(offset);
        m_pMMIO->ReadMappedRegister32(m_nMMData, value);
    }
    if (lock && !kmd::UnlockResource(id))
        kmd::Error() << "CMemAccess::MMIndexRead() - MM_REG resource unlock failed." << std::endl;
    return value;
}

void CMemAccess::MMIndexWrite(std::uint64_t offset, std::uint32_t value, bool lock)
{
    const std::int32_t id = kLockMmReg + static_cast<std::int32_t>(m_pDevice->GetLockIndex());
    if (lock && !kmd::LockResource(id))
        kmd::Error() << "CMemAccess::MMIndexWrite() - MM_REG resource lock failed." << std::endl;
    if (m_pMMIO) {
        selectWord(offset);
        m_pMMIO->WriteMappedRegister32(m_nMMData, value);
    }
    if (lock && !kmd::UnlockResource(id))
        kmd::Error() << "CMemAccess::MMIndexWrite() - MM_REG resource unlock failed." << std::endl;
}

hvx::platform::Mapping* CMemAccess::MapMemory(std::uint64_t physicalAddress, std::uint32_t length, std::size_t& offset)
{
    auto found = m_native.find(physicalAddress);
    if (found != m_native.end() && found->second.length >= length) {
        offset = found->second.offset;
        return found->second.mapping.get();
    }
    kmd::Debug() << "CMemAccess::MapMemory() - offset 0x" << kmd::hex(physicalAddress) << "  not found, mapping!"
                 << std::endl;
    NativeMapping entry;
    if (!kmd::MapPhysical(physicalAddress, length, entry.mapping, entry.mappedLength, entry.offset)) {
        kmd::Error() << "CMemAccess::MapMemory - error while trying to map physical address." << std::endl;
        return nullptr;
    }
    entry.length = length;
    if (found != m_native.end()) {
        kmd::UnmapPhysical(found->second.mapping, found->second.mappedLength);
        m_native.erase(found);
    }
    offset = entry.offset;
    return m_native.emplace(physicalAddress, std::move(entry)).first->second.mapping.get();
}

bool CMemAccess::ReadFb(std::uint64_t offset, void* destination, std::uint32_t count, std::uint16_t size)
{
    return transfer(Op::Read, offset, static_cast<std::uint8_t*>(destination), count, size);
}

bool CMemAccess::WriteFb(std::uint64_t offset, const void* source, std::uint32_t count, std::uint16_t size)
{
    return transfer(Op::Write, offset, static_cast<std::uint8_t*>(const_cast<void*>(source)), count, size);
}

bool CMemAccess::ClearFb(std::uint64_t offset, std::uint32_t count, std::uint16_t size)
{
    return transfer(Op::Clear, offset, nullptr, count, size);
}

bool CMemAccess::transfer(Op op, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t count, std::uint16_t size)
{
    if (m_pDevice->IsNativeMemoryMode())
        return native(op, offset, buffer, count);
    if (offset + count > m_pDevice->GetMemAperSize() || m_bForceWindow)
        return window(op, offset, buffer, count, size);
    return direct(op, offset, buffer, count, size);
}

bool CMemAccess::direct(Op op, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t count, std::uint16_t size)
{
    const int o = static_cast<int>(op);
    if (size != 1 && size != 2 && size != 4) {
        kmd::Error() << "CMemAccess::" << opName(o) << "() - access_size = " << size << " not supported." << std::endl;
        return false;
    }
    if (count == 0)
        return true;
    const std::uint64_t address = m_pDevice->GetMemBaseAddress() + offset;
    std::unique_ptr<hvx::platform::Mapping> mapping;
    std::uint64_t mappedLength = 0;
    std::size_t at = 0;
    if (!kmd::MapPhysical(address, count, mapping, mappedLength, at)) {
        kmd::Error() << "CMemAccess::" << opName(o) << "() - cannot map physical address 0x" << kmd::hex(address)
                     << std::endl;
        return false;
    }
    const std::uint32_t units = count / size;
    if (std::uint8_t* raw = mapping->raw()) {
        // Memory-like ranges are copied as a whole; the access size only decides how much is moved.
        const std::size_t bytes = static_cast<std::size_t>(units) * size;
        if (op == Op::Read)
            std::memcpy(buffer, raw + at, bytes);
        else if (op == Op::Write)
            std::memcpy(raw + at, buffer, bytes);
        else
            std::memset(raw + at, 0, bytes);
        kmd::UnmapPhysical(mapping, mappedLength);
        return true;
    }
    for (std::uint32_t i = 0; i < units; ++i) {
        const std::size_t p = at + static_cast<std::size_t>(i) * size;
        std::uint8_t* b = buffer ? buffer + static_cast<std::size_t>(i) * size : nullptr;
        if (op == Op::Read) {
            if (size == 1) {
                b[0] = mapping->read8(p);
            } else if (size == 2) {
                std::uint16_t v = mapping->read16(p);
                std::memcpy(b, &v, 2);
            } else {
                std::uint32_t v = mapping->read32(p);
                std::memcpy(b, &v, 4);
            }
        } else {
            std::uint32_t v = 0;
            if (op == Op::Write)
                std::memcpy(&v, b, size);
            if (size == 1)
                mapping->write8(p, static_cast<std::uint8_t>(v));
            else if (size == 2)
                mapping->write16(p, static_cast<std::uint16_t>(v));
            else
                mapping->write32(p, v);
        }
    }
    kmd::UnmapPhysical(mapping, mappedLength);
    return true;
}

bool CMemAccess::window(Op op, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t count, std::uint16_t size)
{
    const int o = static_cast<int>(op);
    const std::int32_t id = kLockMmReg + static_cast<std::int32_t>(m_pDevice->GetLockIndex());
    const bool locked = kmd::LockResource(id);
    if (!locked) {
        if (op == Op::Read) {
            kmd::Error() << "CMemAccess::ReadFb - Read Fb resource lock failed." << std::endl;
            return false;
        }
        kmd::Error() << (op == Op::Write ? "CMemAccess::WriteFb - Write Fb resource lock failed."
                                         : "CMemAccess- Clear Fb resource lock failed.")
                     << std::endl;
    }
    bool result = true;
    m_bWindowHeld = locked;
    m_bHighKnown = false;
    if (size == 1) {
        for (std::uint32_t j = 0; j < count; ++j) {
            const std::uint64_t a = offset + j;
            const unsigned shift = static_cast<unsigned>(a & 3) * 8;
            std::uint32_t word = MMIndexRead(a & ~3ull, false);
            if (op == Op::Read) {
                buffer[j] = static_cast<std::uint8_t>(word >> shift);
            } else {
                const std::uint32_t byte = op == Op::Write ? buffer[j] : 0;
                word = (word & ~(0xFFu << shift)) | (byte << shift);
                MMIndexWrite(a & ~3ull, word, false);
            }
        }
    } else if (size == 2 || size == 4) {
        if (offset % size != 0) {
            kmd::Error() << "CMemAccess::" << opName(o) << "() - Invalid offset alignment" << std::endl;
            result = false;
        } else if (size == 2) {
            for (std::uint32_t j = 0; j + 2 <= count; j += 2) {
                const std::uint64_t a = offset + j;
                const unsigned shift = (a & 2) ? 16 : 0;
                std::uint32_t word = MMIndexRead(a & ~3ull, false);
                if (op == Op::Read) {
                    const auto half = static_cast<std::uint16_t>(word >> shift);
                    std::memcpy(buffer + j, &half, 2);
                } else {
                    std::uint16_t half = 0;
                    if (op == Op::Write)
                        std::memcpy(&half, buffer + j, 2);
                    word = (word & ~(0xFFFFu << shift)) | (static_cast<std::uint32_t>(half) << shift);
                    MMIndexWrite(a & ~3ull, word, false);
                }
            }
        } else {
            for (std::uint32_t j = 0; j + 4 <= count; j += 4) {
                if (op == Op::Read) {
                    const std::uint32_t word = MMIndexRead(offset + j, false);
                    std::memcpy(buffer + j, &word, 4);
                } else {
                    std::uint32_t word = 0;
                    if (op == Op::Write)
                        std::memcpy(&word, buffer + j, 4);
                    MMIndexWrite(offset + j, word, false);
                }
            }
        }
    } else {
        kmd::Error() << "CMemAccess::" << opName(o) << "() - access_size = " << size << " not supported." << std::endl;
        result = false;
    }
    m_bWindowHeld = false;
    m_bHighKnown = false;
    if (locked && !kmd::UnlockResource(id)) {
        if (op == Op::Read) {
            kmd::Error() << "CMemAccess::ReadFb - Read Fb resource unlock failed." << std::endl;
            return false;
        }
        kmd::Error() << (op == Op::Write ? "CMemAccess::WriteFb - Write Fb resource unlock failed."
                                         : "CMemAccess - Clear Fb resource unlock failed.")
                     << std::endl;
    }
    return result;
}

bool CMemAccess::native(Op op, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t count)
{
    const std::uint32_t words = count / 4;
    if (words == 0)
        return true;
    std::size_t at = 0;
    hvx::platform::Mapping* mapping = MapMemory(offset, count, at);
    if (!mapping) {
        kmd::Error() << (op == Op::Read    ? "ReadNativeFb::ReadFb() - cannot map physical address 0x"
                         : op == Op::Write ? "WriteNativeFb::WriteFb() - cannot map physical address 0x"
                                           : "ClearNativeFb::ClearFb() - cannot map physical address 0x")
                     << kmd::hex(offset) << std::endl;
        return false;
    }
    for (std::uint32_t i = 0; i < words; ++i) {
        const std::size_t p = at + static_cast<std::size_t>(i) * 4;
        if (op == Op::Read) {
            const std::uint32_t v = mapping->read32(p);
            std::memcpy(buffer + i * 4, &v, 4);
        } else {
            std::uint32_t v = 0;
            if (op == Op::Write)
                std::memcpy(&v, buffer + i * 4, 4);
            mapping->write32(p, v);
        }
    }
    return true;
}
