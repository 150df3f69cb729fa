// Physical address space of the real machine: mmap of a physical-memory device node, volatile accesses.
#include "platform/linux/LinuxPhysical.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace hvx::platform {

LinuxMapping::~LinuxMapping()
{
    ::munmap(m_base, m_length);
}

// Registers must see exactly one access of the requested width, so the pointer is volatile. A misaligned
// offset cannot be one aligned access anyway; it is assembled from bytes (little-endian) instead of
// dereferencing a misaligned pointer.
template <typename T> T LinuxMapping::load(std::size_t offset)
{
    if (!inside(offset, sizeof(T)))
        return static_cast<T>(~T{0});
    std::uint8_t* address = m_base + offset;
    if (reinterpret_cast<std::uintptr_t>(address) % alignof(T) == 0)
        return *reinterpret_cast<volatile T*>(address);
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(static_cast<T>(reinterpret_cast<volatile std::uint8_t*>(address)[i]) << (8 * i));
    return value;
}

template <typename T> void LinuxMapping::store(std::size_t offset, T value)
{
    if (!inside(offset, sizeof(T)))
        return;
    std::uint8_t* address = m_base + offset;
    if (reinterpret_cast<std::uintptr_t>(address) % alignof(T) == 0) {
        *reinterpret_cast<volatile T*>(address) = value;
        return;
    }
    for (std::size_t i = 0; i < sizeof(T); ++i)
        reinterpret_cast<volatile std::uint8_t*>(address)[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint8_t LinuxMapping::read8(std::size_t offset)
{
    return load<std::uint8_t>(offset);
}
std::uint16_t LinuxMapping::read16(std::size_t offset)
{
    return load<std::uint16_t>(offset);
}
std::uint32_t LinuxMapping::read32(std::size_t offset)
{
    return load<std::uint32_t>(offset);
}
std::uint64_t LinuxMapping::read64(std::size_t offset)
{
    return load<std::uint64_t>(offset);
}
void LinuxMapping::write8(std::size_t offset, std::uint8_t value)
{
    store(offset, value);
}
void LinuxMapping::write16(std::size_t offset, std::uint16_t value)
{
    store(offset, value);
}
void LinuxMapping::write32(std::size_t offset, std::uint32_t value)
{
    store(offset, value);
}
void LinuxMapping::write64(std::size_t offset, std::uint64_t value)
{
    store(offset, value);
}

void LinuxMapping::readBlock(std::size_t offset, void* destination, std::size_t length)
{
    if (!inside(offset, length)) {
        std::memset(destination, 0xFF, length);
        return;
    }
    std::memcpy(destination, m_base + offset, length);
}

void LinuxMapping::writeBlock(std::size_t offset, const void* source, std::size_t length)
{
    if (!inside(offset, length))
        return;
    std::memcpy(m_base + offset, source, length);
}

LinuxPhysicalDevice::~LinuxPhysicalDevice()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

int LinuxPhysicalDevice::map(std::uint64_t address, std::size_t length, unsigned mapFlags,
                             std::unique_ptr<Mapping>& mapping)
{
    mapping.reset();
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    if (length == 0 || address % page != 0 || length % page != 0)
        return EINVAL;
    if (address > static_cast<std::uint64_t>(INT64_MAX) - length)
        return EINVAL;
    int protection = PROT_NONE;
    if (mapFlags & MapRead)
        protection |= PROT_READ;
    if (mapFlags & MapWrite)
        protection |= PROT_WRITE;
    int flags = MAP_SHARED;
    if (mapFlags & MapLocked)
        flags |= MAP_LOCKED;
    void* base = ::mmap(nullptr, length, protection, flags, m_descriptor, static_cast<off_t>(address));
    if (base == MAP_FAILED)
        return errno;
    mapping = std::make_unique<LinuxMapping>(address, static_cast<std::uint8_t*>(base), length);
    return 0;
}

int LinuxPhysicalDevice::open(const std::string& path, int flags, std::unique_ptr<PhysicalDevice>& device)
{
    device.reset();
    int descriptor;
    do
        descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return errno;
    device = std::make_unique<LinuxPhysicalDevice>(descriptor);
    return 0;
}

} // namespace hvx::platform
