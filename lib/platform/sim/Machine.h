// A simulated machine: PCI functions, physical address map, register spaces, CPUs, ACPI, and its
// /sys, /dev and /proc views, served through the Platform interface.
#pragma once

#include "platform/Platform.h"
#include "platform/sim/CpuModel.h"
#include "platform/sim/Models.h"
#include "platform/sim/PciModel.h"
#include "platform/sim/RegisterSpace.h"
#include "platform/sim/SimConsole.h"
#include "platform/sim/Trace.h"
#include "platform/sim/models/I2CBusModel.h"
#include "platform/sim/models/SysfsDrivers.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace hvx::platform::sim {

enum class RegionKind { Ram, Rom, Ecam, Registers };

// One range of the physical address map.
struct Region {
    RegionKind kind = RegionKind::Ram;
    std::string name;
    std::uint64_t base = 0;
    std::uint64_t size = 0;
    std::vector<std::uint8_t> bytes; // Ram / Rom: the backed first bytes (may be shorter than size)
    // Sparse RAM: the bytes past `bytes` are stored per 4 KiB page once written (unwritten pages read 0),
    // so that RAM of a real machine's size costs only what is written. Guarded by the core's lock.
    bool sparse = false;
    std::map<std::uint64_t, std::vector<std::uint8_t>> pages;
    std::uint8_t sparseByte(std::uint64_t offset) const;
    void setSparseByte(std::uint64_t offset, std::uint8_t value);
    RegisterSpace* space = nullptr; // Registers: address in the space = physical - base
    unsigned segment = 0;           // Ecam: base is bus 0's window of this segment
    unsigned startBus = 0, endBus = 255;
    bool contains(std::uint64_t address) const { return address >= base && address - base < size; }
};

// A program the machine runs instead of the host's: argv in, exit status out.
using ProgramModel = std::function<int(const std::vector<std::string>& argv)>;

class Machine : public Platform, public std::enable_shared_from_this<Machine> {
public:
    Machine();
    ~Machine() override;

    // Platform
    FileSystem& fileSystem() override;
    int openPhysical(const std::string& path, int flags, std::unique_ptr<PhysicalDevice>& device) override;
    Ports& ports() override;
    Processor& processor() override;
    Programs& programs() override;
    Clock& clock() override;
    Threads& threads() override;
    Console& console() override { return m_console; }
    bool simulated() const override { return true; }
    std::string description() const override { return m_description; }
    std::vector<std::string> warnings() const override { return m_warnings; }
    // I2C adapter nodes of a bound kernel SMBus driver, served by the model that registered them.
    int openSmbusAdapter(const std::string& node, std::unique_ptr<SmbusAdapter>& adapter) override;
    using SmbusAdapterProvider = std::function<int(const std::string& node, std::unique_ptr<SmbusAdapter>& adapter)>;
    void smbusAdapterProvider(SmbusAdapterProvider provider) { m_smbusAdapters = std::move(provider); }

    // Models, for tests and behaviour models.
    Core& core() { return m_core; }
    SimConsole& simConsole() { return m_console; }
    AccessTrace& trace() { return m_core.trace; }
    VirtualClock& virtualClock() { return m_core.clock; }
    Faults& faults() { return m_core.faults; }
    PciModel& pci() { return *m_pci; }
    PciFunction* pciFunction(unsigned segment, unsigned bus, unsigned device, unsigned function);
    RegisterSpace& smn(unsigned die); // created on first use
    RegisterSpace& ioPorts() { return *m_ports; }
    RegisterSpace& msrs(unsigned cpu);                    // throws std::out_of_range for a CPU the machine lacks
    RegisterSpace* space(const std::string& name);        // any register space by name
    RegisterSpace* mmioAt(std::uint64_t physicalAddress); // the register space mapped there
    CpuModel& cpus() { return m_cpus; }
    MailboxResponder* mailbox(const std::string& name);
    const std::vector<Region>& regions() const { return m_regions; }
    Region* regionAt(std::uint64_t physicalAddress);

    // Physical accesses as a mapping makes them (unmapped: all ones, writes dropped).
    std::uint64_t physicalRead(std::uint64_t address, unsigned width);
    void physicalWrite(std::uint64_t address, unsigned width, std::uint64_t value);

    std::uint64_t rsdpAddress() const { return m_rsdpAddress; }
    // ACPI table bytes by signature ("MCFG", "XSDT", "RSDT", "RSDP" ...); empty when absent.
    std::vector<std::uint8_t> acpiTable(const std::string& signature) const;

    // /sys, /dev, /proc paths that are hidden (and everything below them).
    void removePath(const std::string& path);
    void restorePath(const std::string& path);
    bool removed(const std::string& path) const;

    // The driver directories under /sys/bus/pci/drivers with their bound functions.
    SysfsDriverModel& sysfsDrivers() { return m_sysfsDrivers; }
    // The I2C bus behind one GPU's lines, by the GPU's name; made (empty, on the virtual clock) on first use.
    I2CBus& i2cBus(const std::string& gpu);
    // Places the parts of a description's I2C form on the named GPU's bus.
    void loadI2CBus(const std::string& gpu, const nlohmann::json& description);

    // MSR device nodes: present per CPU; the driver loaded (nodes usable).
    bool msrNodePresent(unsigned cpu) const;
    bool msrDriverLoaded() const { return m_msrDriverLoaded; }

    // CPU the calling thread runs on (lowest CPU of its affinity set).
    unsigned currentCpuOfThread();

    struct Impl;

private:
    friend class MachineBuilder;
    friend class SimFileSystem;
    void finish();
    void buildAcpi();

    Core m_core;
    std::string m_description = "Simulated machine";
    std::vector<std::string> m_warnings;
    std::unique_ptr<PciModel> m_pci;
    std::vector<Region> m_regions; // sorted by base after finish()
    std::vector<std::unique_ptr<RegisterSpace>> m_spaces;
    RegisterSpace* m_ports = nullptr;
    std::map<unsigned, RegisterSpace*> m_smn;
    std::map<unsigned, RegisterSpace*> m_msr;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> m_msrDefaults; // defined on every CPU
    std::vector<std::unique_ptr<IndexDataWindow>> m_windows;
    std::vector<std::unique_ptr<MailboxResponder>> m_mailboxes;
    CpuModel m_cpus;

    // ACPI
    struct McfgEntry {
        std::uint64_t base;
        unsigned segment, startBus, endBus;
    };
    std::vector<McfgEntry> m_mcfg;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> m_extraTables; // signature, body
    std::map<std::string, std::vector<std::uint8_t>> m_tables;                    // finished tables by signature
    std::uint64_t m_rsdpAddress = 0xF6A30;
    std::uint64_t m_tableBase = 0x7FFE0000;
    bool m_acpi = false;
    bool m_efiSystab = false;
    std::string m_efiSystabText;

    // OS views
    std::set<std::string> m_removed;
    std::map<std::string, std::string> m_files; // extra modelled files: path -> content
    std::map<std::string, ProgramModel> m_programs;
    bool m_platformDevice = false;
    bool m_msrModuleAvailable = true;
    bool m_msrDriverLoaded = true;
    std::set<unsigned> m_msrNodes;
    std::set<std::string> m_devDirectories; // made by mkdir under /dev
    SysfsDriverModel m_sysfsDrivers;
    std::map<std::string, std::unique_ptr<I2CBus>> m_i2cBuses;

    SmbusAdapterProvider m_smbusAdapters;
    SimConsole m_console;

    std::unique_ptr<Impl> m_impl; // Platform service objects
};

} // namespace hvx::platform::sim
