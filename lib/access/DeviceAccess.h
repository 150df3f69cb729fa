// The per-device doorway to the hardware service: register aperture, I/O range, configuration space,
// physical memory and long-lived mappings.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace hvx::platform {
class Mapping;
}

class CDeviceAccess {
public:
    virtual ~CDeviceAccess() = default;
    virtual bool ReadMMIO32(std::uint32_t offset, std::uint32_t* value) = 0;
    virtual bool WriteMMIO32(std::uint32_t offset, std::uint32_t value) = 0;
    virtual bool ReadIO32(std::uint32_t portOffset, std::uint32_t* value) = 0;
    virtual bool ReadIO16(std::uint32_t portOffset, std::uint16_t* value) = 0;
    virtual bool ReadIO8(std::uint32_t portOffset, std::uint8_t* value) = 0;
    virtual bool WriteIO32(std::uint32_t portOffset, std::uint32_t value) = 0;
    virtual bool WriteIO16(std::uint32_t portOffset, std::uint32_t value) = 0;
    virtual bool WriteIO8(std::uint32_t portOffset, std::uint32_t value) = 0;
    virtual bool ReadPCI32(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint32_t* value) = 0;
    virtual bool ReadPCI16(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint16_t* value) = 0;
    virtual bool ReadPCI8(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint8_t* value) = 0;
    virtual bool WritePCI32(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint32_t value) = 0;
    virtual bool WritePCI16(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint32_t value) = 0;
    virtual bool WritePCI8(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint32_t value) = 0;
    virtual bool ReadPCIEx32(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint32_t* value) = 0;
    virtual bool WritePCIEx32(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint32_t value) = 0;
    virtual bool ReadPCIEx16(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint16_t* value) = 0;
    virtual bool WritePCIEx16(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint32_t value) = 0;
    virtual bool ReadPCIEx8(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint8_t* value) = 0;
    virtual bool WritePCIEx8(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint32_t value) = 0;
    virtual bool ReadPhysicalMemory(std::uint64_t address, std::uint32_t length, void* buffer) = 0;
    virtual bool WritePhysicalMemory(std::uint64_t address, std::uint32_t length, const void* buffer) = 0;
    // Returns the mapping id; the mapping output (owned by this object until unmapped) is null when the mapping failed
    // (the id is used anyway).
    virtual std::int32_t MapPhysicalMemory(std::uint64_t address, std::uint32_t length,
                                           hvx::platform::Mapping** mapping) = 0;
    // False when no mapping has the id.
    virtual bool UnmapPhysicalMemory(std::int32_t id) = 0;
};

// The Linux implementation: forwards every operation to the hardware service's access objects.
class CDeviceAccessQuenby : public CDeviceAccess {
public:
    CDeviceAccessQuenby(std::uint64_t registerBase, std::uint16_t ioBase);
    ~CDeviceAccessQuenby() override;

    bool ReadMMIO32(std::uint32_t offset, std::uint32_t* value) override;
    bool WriteMMIO32(std::uint32_t offset, std::uint32_t value) override;
    bool ReadIO32(std::uint32_t portOffset, std::uint32_t* value) override;
    bool ReadIO16(std::uint32_t portOffset, std::uint16_t* value) override;
    bool ReadIO8(std::uint32_t portOffset, std::uint8_t* value) override;
    bool WriteIO32(std::uint32_t portOffset, std::uint32_t value) override;
    bool WriteIO16(std::uint32_t portOffset, std::uint32_t value) override;
    bool WriteIO8(std::uint32_t portOffset, std::uint32_t value) override;
    bool ReadPCI32(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint32_t* value) override;
    bool ReadPCI16(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint16_t* value) override;
    bool ReadPCI8(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint8_t* value) override;
    bool WritePCI32(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint32_t value) override;
    bool WritePCI16(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint32_t value) override;
    bool WritePCI8(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint32_t value) override;
    bool ReadPCIEx32(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint32_t* value) override;
    bool WritePCIEx32(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint32_t value) override;
    bool ReadPCIEx16(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint16_t* value) override;
    bool WritePCIEx16(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint32_t value) override;
    bool ReadPCIEx8(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint8_t* value) override;
    bool WritePCIEx8(std::uint32_t bus, std::uint32_t devfn, std::uint32_t offset, std::uint32_t value) override;
    bool ReadPhysicalMemory(std::uint64_t address, std::uint32_t length, void* buffer) override;
    bool WritePhysicalMemory(std::uint64_t address, std::uint32_t length, const void* buffer) override;
    std::int32_t MapPhysicalMemory(std::uint64_t address, std::uint32_t length,
                                   hvx::platform::Mapping** mapping) override;
    bool UnmapPhysicalMemory(std::int32_t id) override;

    std::uint64_t GetRegisterBase() const { return m_nRegisterBase; }
    std::uint16_t GetIOBase() const { return m_nIOBase; }
    std::size_t GetMappingCount() const { return m_mappings.size(); }

private:
    struct MappingRecord {
        std::int32_t id;
        std::unique_ptr<hvx::platform::Mapping> mapping;
        std::uint64_t length;
    };
    std::uint64_t m_nRegisterBase;
    std::uint16_t m_nIOBase;
    std::vector<MappingRecord> m_mappings;
    std::int32_t m_nLastMappingId = 0;
};
