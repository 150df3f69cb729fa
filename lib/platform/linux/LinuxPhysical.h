// Physical address space of the real machine: a physical-memory device node and its mmap'ed ranges.
#pragma once

#include "platform/Platform.h"

namespace hvx::platform {

// One mmap'ed range; unmapped when the object goes away. Typed loads and stores are single volatile
// accesses of their width; an access that would reach outside the range reads all ones and writes nothing.
class LinuxMapping final : public Mapping {
public:
    LinuxMapping(std::uint64_t physicalAddress, std::uint8_t* base, std::size_t length)
        : m_physicalAddress(physicalAddress), m_base(base), m_length(length)
    {
    }
    ~LinuxMapping() override;
    LinuxMapping(const LinuxMapping&) = delete;
    LinuxMapping& operator=(const LinuxMapping&) = delete;

    std::uint64_t physicalAddress() const override { return m_physicalAddress; }
    std::size_t length() const override { return m_length; }
    std::uint8_t read8(std::size_t offset) override;
    std::uint16_t read16(std::size_t offset) override;
    std::uint32_t read32(std::size_t offset) override;
    std::uint64_t read64(std::size_t offset) override;
    void write8(std::size_t offset, std::uint8_t value) override;
    void write16(std::size_t offset, std::uint16_t value) override;
    void write32(std::size_t offset, std::uint32_t value) override;
    void write64(std::size_t offset, std::uint64_t value) override;
    void readBlock(std::size_t offset, void* destination, std::size_t length) override;
    void writeBlock(std::size_t offset, const void* source, std::size_t length) override;
    // The mapped bytes themselves: the real machine cannot tell memory from registers, so the caller decides.
    std::uint8_t* raw() override { return m_base; }

private:
    bool inside(std::size_t offset, std::size_t width) const
    {
        return offset <= m_length && width <= m_length - offset;
    }
    template <typename T> T load(std::size_t offset);
    template <typename T> void store(std::size_t offset, T value);

    std::uint64_t m_physicalAddress;
    std::uint8_t* m_base;
    std::size_t m_length;
};

// An open physical-memory device node ("/dev/kyv-platsw", "/dev/mem"), mapped at physical offsets.
class LinuxPhysicalDevice final : public PhysicalDevice {
public:
    explicit LinuxPhysicalDevice(int descriptor) : m_descriptor(descriptor) {}
    ~LinuxPhysicalDevice() override;
    LinuxPhysicalDevice(const LinuxPhysicalDevice&) = delete;
    LinuxPhysicalDevice& operator=(const LinuxPhysicalDevice&) = delete;

    // EINVAL for an unaligned or empty range or one beyond the largest file offset; else mmap's errno.
    int map(std::uint64_t address, std::size_t length, unsigned mapFlags, std::unique_ptr<Mapping>& mapping) override;

    // Opens path with flags (close-on-exec added). 0 and a device, or errno.
    static int open(const std::string& path, int flags, std::unique_ptr<PhysicalDevice>& device);

private:
    int m_descriptor;
};

} // namespace hvx::platform
