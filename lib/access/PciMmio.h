// Memory-mapped PCI configuration space (pci_mmio), located through the ACPI MCFG table, and the sysfs
// segment and device scan (CPCIESegments).
#pragma once

#include "access/PciAccess.h"
#include "access/PciFilter.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace hvx::platform {
class Mapping;
}
class CHWService;
class MMIO;
class MemoryAccess;

// The PCI segments and present devices as sysfs lists them. Device keys are segment << 16 | bus << 8 | device.
class CPCIESegments {
public:
    // The service answers the segment count when sysfs has no device list; null asks the process-wide one.
    explicit CPCIESegments(CHWService* service = nullptr) : m_pService(service) {}

    // Segment numbers from /sys/class/pci_bus; {0} when it does not exist. Throws std::system_error when it
    // cannot be examined. Returns true.
    bool GetSegments(std::set<std::int32_t>& segments);
    // Device keys from /sys/bus/pci/devices; every possible device of the first segments when it does not
    // exist. Throws std::system_error when it cannot be examined. Returns true.
    bool GetDevices(std::set<std::uint32_t>& devices);
    bool PopulateDefaultDevices(std::set<std::uint32_t>& devices);

private:
    CHWService* m_pService;
};

// Configuration space through the memory-mapped windows, one 1 MiB window per bus. Reads pass through the
// object's access filter, which holds the virtual-function overrides.
class pci_mmio : public PCI {
public:
    // Throws std::runtime_error("PCI_MMIO() - cannot determine memory mapped space for PCIE ext config space")
    // when no window can be located; other exceptions (allocation) also leave it.
    pci_mmio(const std::set<std::int32_t>& segments, const std::set<std::uint32_t>& devices, MMIO* mmio,
             MemoryAccess* memory);
    ~pci_mmio() override;
    pci_mmio(const pci_mmio&) = delete;
    pci_mmio& operator=(const pci_mmio&) = delete;

    bool readConfig(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                    std::uint32_t* value) override;
    bool writeConfig(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                     std::uint32_t value) override;
    bool readByte(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                  std::uint8_t* value) override;
    bool writeByte(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                   std::uint8_t value) override;
    bool readWord(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                  std::uint16_t* value) override;
    bool writeWord(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                   std::uint16_t value) override;
    bool readDWord(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                   std::uint32_t* value) override;
    bool writeDWord(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint8_t offset,
                    std::uint32_t value) override;
    bool readByteEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                    std::uint16_t offset, std::uint8_t* value) override;
    bool writeByteEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                     std::uint16_t offset, std::uint8_t value) override;
    bool readWordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                    std::uint16_t offset, std::uint16_t* value) override;
    bool writeWordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                     std::uint16_t offset, std::uint16_t value) override;
    bool readDWordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                     std::uint16_t offset, std::uint32_t* value) override;
    bool writeDWordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                      std::uint16_t offset, std::uint32_t value) override;
    bool deviceExists(std::uint8_t bus, std::uint8_t device, std::uint8_t function) override;
    bool deviceExistsEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function) override;

    // Takes the sysfs access that serves the segments of the set without an MCFG entry (see
    // SysfsSegments); without it their accesses fail.
    void SetSysfsAccess(std::unique_ptr<PCI> sysfs) { m_pSysfs = std::move(sysfs); }
    // The segments of the set that have no MCFG entry: they keep sysfs access.
    const std::set<std::int32_t>& SysfsSegments() const { return m_setSysfsSegments; }

    // Offset of the function's SR-IOV extended capability, or 0 when it has none.
    std::uint16_t FindSRIOVBase(std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                                std::uint16_t segment = 0);

    // Locating the windows; used by the constructor.
    bool SetMCFGBaseAddress();
    bool GetAcpiXsdtAddress(std::uint64_t& address);
    std::uint64_t AcpiOsGetRootPointerLocal();

    // What construction found, for the service's users and for tests.
    const std::vector<std::uint64_t>& BaseAddresses() const { return m_vBaseAddress; }
    const std::vector<std::uint16_t>& StartBuses() const { return m_vStartBus; }
    const std::vector<std::uint16_t>& EndBuses() const { return m_vEndBus; }
    const std::set<std::uint16_t>& HiddenDeviceBuses() const { return m_setHiddenDeviceBuses; }
    const CPCIAccessFilter& Filter() const { return m_Filter; }

private:
    struct BusWindow {
        std::unique_ptr<hvx::platform::Mapping> mapping;
        std::uint64_t mappedLength = 0;
        std::size_t accessOffset = 0; // where the bus's first byte lies inside the mapping
    };
    // One MCFG allocation: a window base for bus 0 of the segment and the buses it serves.
    struct Allocation {
        std::uint64_t base = 0;
        std::uint16_t segment = 0;
        std::uint8_t startBus = 0;
        std::uint8_t endBus = 0;
    };
    // Done through a window (the access filter applies next), Hidden, Failed, or done by the sysfs access
    // of a segment without a window (which filters its own reads).
    enum class Access { Done, Hidden, Failed, Sysfs };

    // Takes the windows of the set's segments from an MCFG table held in memory; false when the table is
    // not a valid MCFG table.
    bool TakeMCFG(const std::vector<std::uint8_t>& table);
    bool ReadMCFGFromSysfs(std::vector<std::uint8_t>& table);
    // Reads a whole ACPI table from physical memory and checks its signature, length and checksum:
    // 1 a valid table, 0 not the table wanted (or not valid), -1 it cannot be read.
    int ReadAcpiTable(std::uint64_t address, const char* signature, std::vector<std::uint8_t>& table,
                      const char* headerWhat, const char* tableWhat);
    void MapWindows();
    void FindHiddenBuses();
    // Adds the virtual-function overrides and fixes the host bridges of the buses walked.
    void BuildVFOverrides(const std::set<std::uint32_t>& devices);

    template <typename T>
    Access rawRead(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                   std::uint16_t offset, T* value, const char* name);
    template <typename T>
    bool rawWrite(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                  std::uint16_t offset, T value, const char* name);
    template <typename T>
    bool filtered(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint16_t offset, T* value);
    // Logs a misaligned access to the Warning stream; true when the offset suits the width.
    static bool checkAlignment(const char* name, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                               std::uint16_t offset, std::size_t width);

    MMIO* m_pMMIO;
    MemoryAccess* m_pMemory;
    std::vector<std::uint64_t> m_vBaseAddress;
    std::vector<std::uint16_t> m_vStartBus;
    std::vector<std::uint16_t> m_vEndBus;
    std::vector<Allocation> m_allocations;
    std::vector<BusWindow> m_vBusWindow;
    std::set<std::uint16_t> m_setHiddenDeviceBuses;
    CPCIAccessFilter m_Filter;
    bool m_bFilterEnabled = false;
    std::set<std::int32_t> m_setSegments;
    std::set<std::int32_t> m_setSysfsSegments;
    std::unique_ptr<PCI> m_pSysfs;
};
