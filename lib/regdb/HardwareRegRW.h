// Register accessors on the hardware service: PCI configuration space, I/O ports and memory-mapped registers.
#pragma once

#include <cstdint>

#include "regdb/RegisterAccess.h"

class PCI;
class IO;
class MMIO;

namespace hvx::regdb {

// Configuration space of one PCI function; the offset is the byte offset of a dword (0 to 4092).
class ConfigSpaceRegRW : public CREGRW {
public:
    // A null pci takes the hardware service's configuration access on each call.
    ConfigSpaceRegRW(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                     PCI* pci = nullptr);
    bool Read(std::uint32_t offset, std::uint32_t& value) override;
    bool Write(std::uint32_t offset, std::uint32_t value) override;

private:
    PCI* access() const;
    std::uint16_t m_segment;
    std::uint8_t m_bus, m_device, m_function;
    PCI* m_pci;
};

// 32-bit registers at an I/O base (a device's I/O BAR); the offset is added to the base port.
class IoSpaceRegRW : public CREGRW {
public:
    explicit IoSpaceRegRW(std::uint16_t base, IO* io = nullptr);
    bool Read(std::uint32_t offset, std::uint32_t& value) override;
    bool Write(std::uint32_t offset, std::uint32_t value) override;

private:
    IO* access() const;
    std::uint16_t m_base;
    IO* m_io;
};

// 32-bit memory-mapped registers at a physical base (a device's register BAR).
class MmioSpaceRegRW : public CREGRW {
public:
    explicit MmioSpaceRegRW(std::uint64_t base, MMIO* mmio = nullptr);
    bool Read(std::uint32_t offset, std::uint32_t& value) override;
    bool Write(std::uint32_t offset, std::uint32_t value) override;

private:
    MMIO* access() const;
    std::uint64_t m_base;
    MMIO* m_mmio;
};

} // namespace hvx::regdb
