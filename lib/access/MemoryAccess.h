// Physical memory copies (MemoryAccess, Memory_lin), register windows (MMIO, MMIO_lin) and CPU pinning.
#pragma once

#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sys/types.h>

// The calling thread's affinity as a set of 1,024 CPUs. True when it could be read.
bool GetThreadAffinity(hvx::platform::CpuSet& cpus);
// True when the calling thread's affinity was set.
bool SetThreadAffinity(const hvx::platform::CpuSet& cpus);
// True when the affinity of the given process was set.
bool SetProcessAffinity(pid_t pid, const hvx::platform::CpuSet& cpus);

namespace hvx::access {

// Pins the calling thread to one CPU for the lifetime of the object and puts the saved affinity back
// afterwards. A null CPU pins to the fallback CPU, or to nothing when the fallback is negative.
// A CPU number outside 0 to 1023 throws std::out_of_range("bitset::set") before anything changes.
class ScopedCpuPin {
public:
    ScopedCpuPin(const int* cpu, int fallbackCpu, bool keepAffinity);
    ~ScopedCpuPin();
    ScopedCpuPin(const ScopedCpuPin&) = delete;
    ScopedCpuPin& operator=(const ScopedCpuPin&) = delete;
    bool pinned() const { return m_pinned; }

private:
    hvx::platform::CpuSet m_saved;
    bool m_pinned = false;
};

// The page boundary at or below an address, and at or above one.
std::uint64_t pageFloor(std::uint64_t address, std::uint64_t pageSize);
std::uint64_t pageCeil(std::uint64_t address, std::uint64_t pageSize);

} // namespace hvx::access

// Copies blocks of physical memory in and out. Addresses come as a high and a low 32-bit half.
// keepAffinity true suppresses the pinning to the selected CPU.
class MemoryAccess {
public:
    virtual ~MemoryAccess() = default;
    // Keeps the caller-owned CPU number; null ends the pinning.
    virtual void SetCPU(int* cpu) = 0;
    // False when the range cannot be mapped.
    virtual bool Read(std::uint32_t addressHigh, std::uint32_t addressLow, void* destination, std::uint32_t length,
                      bool keepAffinity = false) = 0;
    virtual bool Write(std::uint32_t addressHigh, std::uint32_t addressLow, const void* source, std::uint32_t length,
                       bool keepAffinity = false) = 0;
    // Looks for the pattern at offsets 0, step, 2 x step ... of the window; on the first match copies
    // copyLength bytes from there into the destination (never past the window's end), stores the match's
    // physical address and answers true. False when nothing matches or the window cannot be mapped.
    virtual bool Search(std::uint64_t address, std::uint32_t windowLength, const void* pattern,
                        std::uint32_t patternLength, std::uint32_t step, void* destination, std::uint32_t copyLength,
                        std::uint64_t* foundAddress, bool keepAffinity = false) = 0;
};

// Physical memory through the platform software device, else /dev/mem; maps, copies and unmaps per call.
class Memory_lin : public MemoryAccess {
public:
    // Opens "/dev/kyv-platsw", else "/dev/mem". Never throws: without either every copy fails.
    Memory_lin();
    // Opens "/dev/mem" directly and pins to the given CPU.
    explicit Memory_lin(int* cpu);
    ~Memory_lin() override;

    void SetCPU(int* cpu) override;
    bool Read(std::uint32_t addressHigh, std::uint32_t addressLow, void* destination, std::uint32_t length,
              bool keepAffinity = false) override;
    bool Write(std::uint32_t addressHigh, std::uint32_t addressLow, const void* source, std::uint32_t length,
               bool keepAffinity = false) override;
    bool Search(std::uint64_t address, std::uint32_t windowLength, const void* pattern, std::uint32_t patternLength,
                std::uint32_t step, void* destination, std::uint32_t copyLength, std::uint64_t* foundAddress,
                bool keepAffinity = false) override;

    bool isOpen() const { return m_device != nullptr; }

private:
    // Maps the pages covering [address, address + length); 0 or errno.
    int mapRange(std::uint64_t address, std::uint64_t length, unsigned flags,
                 std::unique_ptr<hvx::platform::Mapping>& mapping, std::size_t& offset);

    int* m_pCPU = nullptr;
    std::unique_ptr<hvx::platform::PhysicalDevice> m_device;
    std::uint64_t m_pageSize = 4096;
};

// Register windows in physical address space.
class MMIO {
public:
    virtual ~MMIO() = default;
    // Keeps the caller-owned CPU number; null means CPU 0.
    virtual void SetCPU(int* cpu) = 0;
    // Maps the pages covering [address, address + length) through descriptor 0 (uncached) or 1 (plain).
    // The requested first byte lies at MMIO::OffsetOf(*mapping, address); mappedLength is the length of the
    // whole mapping. On failure mapping is null. Index 2 maps nothing and leaves both outputs untouched.
    virtual void Map(std::uint64_t address, std::uint32_t length, std::unique_ptr<hvx::platform::Mapping>& mapping,
                     std::uint64_t& mappedLength, int descriptorIndex) = 0;
    // Releases a mapping made by Map.
    virtual void Unmap(std::unique_ptr<hvx::platform::Mapping>& mapping, std::uint64_t mappedLength) = 0;
    // One 32-bit register access; false when the register cannot be mapped (the value is then untouched).
    virtual bool Read32(std::uint32_t addressHigh, std::uint32_t addressLow, std::uint32_t* value,
                        bool keepAffinity = false) = 0;
    virtual bool Write32(std::uint32_t addressHigh, std::uint32_t addressLow, std::uint32_t value,
                         bool keepAffinity = false) = 0;

    static std::size_t OffsetOf(const hvx::platform::Mapping& mapping, std::uint64_t address)
    {
        return static_cast<std::size_t>(address - mapping.physicalAddress());
    }
};

class MMIO_lin : public MMIO {
public:
    // Both open the two descriptors and throw std::runtime_error when they cannot.
    MMIO_lin();
    explicit MMIO_lin(int* cpu);
    ~MMIO_lin() override;

    void SetCPU(int* cpu) override;
    void Map(std::uint64_t address, std::uint32_t length, std::unique_ptr<hvx::platform::Mapping>& mapping,
             std::uint64_t& mappedLength, int descriptorIndex) override;
    void Unmap(std::unique_ptr<hvx::platform::Mapping>& mapping, std::uint64_t mappedLength) override;
    bool Read32(std::uint32_t addressHigh, std::uint32_t addressLow, std::uint32_t* value,
                bool keepAffinity = false) override;
    bool Write32(std::uint32_t addressHigh, std::uint32_t addressLow, std::uint32_t value,
                 bool keepAffinity = false) override;
    // Block transfers are not offered on this platform: both throw std::runtime_error.
    bool read(std::uint64_t address, void* destination, std::uint32_t length);
    bool write(std::uint64_t address, const void* source, std::uint32_t length);

private:
    void OpenDevices();

    std::unique_ptr<hvx::platform::PhysicalDevice> m_devices[2];
    int* m_pCPU = nullptr;
    std::uint64_t m_pageSize = 4096;
};
