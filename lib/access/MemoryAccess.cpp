// Physical memory copies, register windows and CPU pinning through the platform's physical-memory devices.
#include "access/MemoryAccess.h"

#include "access/ToolLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <stdexcept>
#include <vector>

using hvx::platform::CpuSet;
using hvx::platform::Mapping;
using hvx::platform::Platform;

namespace {

const char* const kPlatformDevice = "/dev/kyv-platsw";
const char* const kMemDevice = "/dev/mem";

std::uint64_t currentPageSize()
{
    long size = Platform::current().processor().pageSize();
    return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
}

// Opens the platform device, else /dev/mem; errno of the last attempt on failure.
int openPhysical(bool platformFirst, int flags, std::unique_ptr<hvx::platform::PhysicalDevice>& device)
{
    int error = 0;
    if (platformFirst) {
        error = Platform::current().openPhysical(kPlatformDevice, flags, device);
        if (error == 0)
            return 0;
    }
    return Platform::current().openPhysical(kMemDevice, flags, device);
}

void reportNoMemDevice(int error)
{
    std::cerr << "Could not open " << kMemDevice << ": " << std::strerror(error) << ". Are you a root?" << std::endl;
}

} // namespace

bool GetThreadAffinity(CpuSet& cpus)
{
    return Platform::current().processor().getThreadAffinity(cpus) == 0;
}

bool SetThreadAffinity(const CpuSet& cpus)
{
    return Platform::current().processor().setThreadAffinity(cpus) == 0;
}

bool SetProcessAffinity(pid_t pid, const CpuSet& cpus)
{
    return Platform::current().processor().setProcessAffinity(pid, cpus) == 0;
}

namespace hvx::access {

ScopedCpuPin::ScopedCpuPin(const int* cpu, int fallbackCpu, bool keepAffinity)
{
    if (keepAffinity)
        return;
    int target = cpu != nullptr ? *cpu : fallbackCpu;
    if (cpu == nullptr && fallbackCpu < 0)
        return;
    if (target < 0 || static_cast<std::size_t>(target) >= hvx::platform::kMaxCpus)
        throw std::out_of_range("bitset::set");
    CpuSet only;
    only.set(static_cast<std::size_t>(target));
    GetThreadAffinity(m_saved);
    SetThreadAffinity(only);
    m_pinned = true;
}

ScopedCpuPin::~ScopedCpuPin()
{
    if (m_pinned)
        SetThreadAffinity(m_saved);
}

std::uint64_t pageFloor(std::uint64_t address, std::uint64_t pageSize)
{
    return address - address % pageSize;
}

std::uint64_t pageCeil(std::uint64_t address, std::uint64_t pageSize)
{
    std::uint64_t rest = address % pageSize;
    return rest == 0 ? address : address + (pageSize - rest);
}

} // namespace hvx::access

// ---- Memory_lin ------------------------------------------------------------------------------------------

Memory_lin::Memory_lin() : m_pageSize(currentPageSize())
{
    int error = openPhysical(true, O_RDWR, m_device);
    if (error != 0) {
        m_device.reset();
        reportNoMemDevice(error);
    }
}

Memory_lin::Memory_lin(int* cpu) : m_pCPU(cpu), m_pageSize(currentPageSize())
{
    int error = openPhysical(false, O_RDWR, m_device);
    if (error != 0) {
        m_device.reset();
        reportNoMemDevice(error);
    }
}

Memory_lin::~Memory_lin() = default;

void Memory_lin::SetCPU(int* cpu)
{
    m_pCPU = cpu;
}

int Memory_lin::mapRange(std::uint64_t address, std::uint64_t length, unsigned flags, std::unique_ptr<Mapping>& mapping,
                         std::size_t& offset)
{
    if (!m_device)
        return EBADF;
    std::uint64_t first = hvx::access::pageFloor(address, m_pageSize);
    std::uint64_t end = hvx::access::pageCeil(address + std::max<std::uint64_t>(length, 1), m_pageSize);
    int error = m_device->map(first, static_cast<std::size_t>(end - first), flags, mapping);
    if (error != 0 || !mapping)
        return error != 0 ? error : EFAULT;
    offset = static_cast<std::size_t>(address - first);
    return 0;
}

bool Memory_lin::Read(std::uint32_t addressHigh, std::uint32_t addressLow, void* destination, std::uint32_t length,
                      bool keepAffinity)
{
    hvx::access::ScopedCpuPin pin(m_pCPU, -1, keepAffinity);
    std::uint64_t address = (static_cast<std::uint64_t>(addressHigh) << 32) | addressLow;
    std::unique_ptr<Mapping> mapping;
    std::size_t offset = 0;
    int error = mapRange(address, length, hvx::platform::MapRead | hvx::platform::MapLocked, mapping, offset);
    if (error != 0) {
        CToolLog::Instance().Error << "Memory_lin::read() - Failed to map memory. Errorcode = " << std::strerror(error)
                                   << std::endl;
        return false;
    }
    if (length > 0)
        mapping->readBlock(offset, destination, length);
    return true;
}

bool Memory_lin::Write(std::uint32_t addressHigh, std::uint32_t addressLow, const void* source, std::uint32_t length,
                       bool keepAffinity)
{
    hvx::access::ScopedCpuPin pin(m_pCPU, -1, keepAffinity);
    std::uint64_t address = (static_cast<std::uint64_t>(addressHigh) << 32) | addressLow;
    std::unique_ptr<Mapping> mapping;
    std::size_t offset = 0;
    int error = mapRange(address, length, hvx::platform::MapWrite | hvx::platform::MapLocked, mapping, offset);
    if (error != 0) {
        std::cerr << std::strerror(error) << std::endl;
        return false;
    }
    if (length > 0)
        mapping->writeBlock(offset, source, length);
    return true;
}

bool Memory_lin::Search(std::uint64_t address, std::uint32_t windowLength, const void* pattern,
                        std::uint32_t patternLength, std::uint32_t step, void* destination, std::uint32_t copyLength,
                        std::uint64_t* foundAddress, bool keepAffinity)
{
    hvx::access::ScopedCpuPin pin(m_pCPU, -1, keepAffinity);
    auto& processor = Platform::current().processor();
    processor.lockAllMemory();
    std::unique_ptr<Mapping> mapping;
    std::size_t offset = 0;
    int error = mapRange(address, windowLength,
                         hvx::platform::MapRead | hvx::platform::MapWrite | hvx::platform::MapLocked, mapping, offset);
    if (error != 0) {
        std::cerr << std::strerror(error) << std::endl;
        processor.unlockAllMemory();
        return false;
    }
    // Work on a copy of the window: only the window is read, and a match near its end never compares or
    // copies bytes beyond it.
    std::vector<std::uint8_t> window(windowLength);
    if (windowLength > 0)
        mapping->readBlock(offset, window.data(), windowLength);
    bool found = false;
    if (step == 0)
        step = 1;
    const auto* wanted = static_cast<const std::uint8_t*>(pattern);
    for (std::uint64_t at = 0; at < windowLength && at + patternLength <= windowLength; at += step) {
        if (patternLength > 0 && std::memcmp(window.data() + at, wanted, patternLength) != 0)
            continue;
        std::uint64_t copy = std::min<std::uint64_t>(copyLength, windowLength - at);
        if (copy > 0 && destination != nullptr)
            std::memcpy(destination, window.data() + at, static_cast<std::size_t>(copy));
        if (foundAddress != nullptr)
            *foundAddress = address + at;
        found = true;
        break;
    }
    mapping.reset();
    processor.unlockAllMemory();
    return found;
}

// ---- MMIO_lin --------------------------------------------------------------------------------------------

MMIO_lin::MMIO_lin() : m_pageSize(currentPageSize())
{
    OpenDevices();
}

MMIO_lin::MMIO_lin(int* cpu) : m_pCPU(cpu), m_pageSize(currentPageSize())
{
    OpenDevices();
}

MMIO_lin::~MMIO_lin() = default;

void MMIO_lin::OpenDevices()
{
    if (openPhysical(true, O_RDWR | O_SYNC, m_devices[0]) != 0) {
        m_devices[0].reset();
        throw std::runtime_error("Failed to open /dev/mem with O_SYNC flag. Are you a root?");
    }
    if (openPhysical(true, O_RDWR, m_devices[1]) != 0) {
        m_devices[0].reset();
        m_devices[1].reset();
        throw std::runtime_error("Failed to open /dev/mem. Are you a root?");
    }
}

void MMIO_lin::SetCPU(int* cpu)
{
    m_pCPU = cpu;
}

void MMIO_lin::Map(std::uint64_t address, std::uint32_t length, std::unique_ptr<Mapping>& mapping,
                   std::uint64_t& mappedLength, int descriptorIndex)
{
    if (descriptorIndex != 0 && descriptorIndex != 1)
        return;
    mapping.reset();
    auto& device = m_devices[descriptorIndex];
    if (!device)
        return;
    std::uint64_t first = hvx::access::pageFloor(address, m_pageSize);
    std::uint64_t end = hvx::access::pageCeil(address + std::max<std::uint32_t>(length, 1), m_pageSize);
    std::unique_ptr<Mapping> made;
    if (device->map(first, static_cast<std::size_t>(end - first), hvx::platform::MapRead | hvx::platform::MapWrite,
                    made) != 0 ||
        !made)
        return;
    mapping = std::move(made);
    mappedLength = end - first;
}

void MMIO_lin::Unmap(std::unique_ptr<Mapping>& mapping, std::uint64_t)
{
    mapping.reset();
}

bool MMIO_lin::Read32(std::uint32_t addressHigh, std::uint32_t addressLow, std::uint32_t* value, bool keepAffinity)
{
    hvx::access::ScopedCpuPin pin(m_pCPU, 0, keepAffinity);
    std::uint64_t address = (static_cast<std::uint64_t>(addressHigh) << 32) | addressLow;
    std::unique_ptr<Mapping> mapping;
    std::uint64_t mappedLength = 0;
    Map(address, 4, mapping, mappedLength, 0);
    if (!mapping)
        return false;
    *value = mapping->read32(OffsetOf(*mapping, address));
    Unmap(mapping, mappedLength);
    return true;
}

bool MMIO_lin::Write32(std::uint32_t addressHigh, std::uint32_t addressLow, std::uint32_t value, bool keepAffinity)
{
    hvx::access::ScopedCpuPin pin(m_pCPU, 0, keepAffinity);
    std::uint64_t address = (static_cast<std::uint64_t>(addressHigh) << 32) | addressLow;
    std::unique_ptr<Mapping> mapping;
    std::uint64_t mappedLength = 0;
    Map(address, 4, mapping, mappedLength, 0);
    if (!mapping)
        return false;
    mapping->write32(OffsetOf(*mapping, address), value);
    Unmap(mapping, mappedLength);
    return true;
}

bool MMIO_lin::read(std::uint64_t, void*, std::uint32_t)
{
    throw std::runtime_error("MMIO_lin::read() Not implemented.");
}

bool MMIO_lin::write(std::uint64_t, const void*, std::uint32_t)
{
    throw std::runtime_error("MMIO_lin::write() Not implemented.");
}
