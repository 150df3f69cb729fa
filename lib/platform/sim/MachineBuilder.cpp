// The builder that composes simulated machines from primitives.
#include "platform/sim/MachineBuilder.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace hvx::platform::sim {

MachineBuilder::MachineBuilder() : m_machine(std::make_shared<Machine>()) {}

Machine& MachineBuilder::live()
{
    if (!m_machine)
        throw std::logic_error("the machine is already built");
    return *m_machine;
}

MachineBuilder& MachineBuilder::description(const std::string& text)
{
    live().m_description = text;
    return *this;
}

MachineBuilder& MachineBuilder::warning(const std::string& text)
{
    live().m_warnings.push_back(text);
    return *this;
}

PciFunction& MachineBuilder::pci(unsigned segment, unsigned bus, unsigned device, unsigned function)
{
    if (bus > 255 || device > 31 || function > 7 || segment > 0xFFFF)
        throw std::out_of_range("PCI address out of range");
    return live().pci().add(PciAddress{segment, bus, device, function});
}

RegisterSpace& MachineBuilder::mmio(std::uint64_t base, std::uint64_t size, const std::string& name)
{
    SpaceOptions options;
    char fallback[32];
    std::snprintf(fallback, sizeof fallback, "mmio@0x%llx", static_cast<unsigned long long>(base));
    options.name = name.empty() ? std::string(fallback) : name;
    options.kind = AccessKind::Mmio;
    options.size = size;
    RegisterSpace& space = this->space(options);
    mapSpace(base, size, space, options.name);
    return space;
}

MachineBuilder& MachineBuilder::mapSpace(std::uint64_t base, std::uint64_t size, RegisterSpace& space,
                                         const std::string& name)
{
    Region region;
    region.kind = RegionKind::Registers;
    region.name = name.empty() ? space.name() : name;
    region.base = base;
    region.size = size;
    region.space = &space;
    live().m_regions.push_back(std::move(region));
    return *this;
}

std::uint8_t* MachineBuilder::ram(std::uint64_t base, std::uint64_t size, std::uint64_t backed, const std::string& name)
{
    Region region;
    region.kind = RegionKind::Ram;
    region.name = name.empty() ? "ram" : name;
    region.base = base;
    region.size = size;
    region.bytes.assign(std::min(size, backed), 0);
    live().m_regions.push_back(std::move(region));
    return live().m_regions.back().bytes.data();
}

MachineBuilder& MachineBuilder::sparseRam(std::uint64_t base, std::uint64_t size, const std::string& name)
{
    Region region;
    region.kind = RegionKind::Ram;
    region.name = name.empty() ? "ram" : name;
    region.base = base;
    region.size = size;
    region.sparse = true;
    live().m_regions.push_back(std::move(region));
    return *this;
}

std::uint8_t* MachineBuilder::rom(std::uint64_t base, std::uint64_t size, const std::string& name)
{
    std::uint8_t* bytes = ram(base, size, size, name.empty() ? "rom" : name);
    live().m_regions.back().kind = RegionKind::Rom;
    return bytes;
}

MachineBuilder& MachineBuilder::acpiMcfg(unsigned segment, std::uint64_t base, unsigned startBus, unsigned endBus)
{
    if (startBus > endBus || endBus > 255)
        throw std::invalid_argument("MCFG bus range");
    live().m_acpi = true;
    live().m_mcfg.push_back({base, segment, startBus, endBus});
    Region region;
    region.kind = RegionKind::Ecam;
    region.name = "ecam" + std::to_string(segment);
    region.base = base + (std::uint64_t(startBus) << 20);
    region.size = std::uint64_t(endBus - startBus + 1) << 20;
    region.segment = segment;
    region.startBus = startBus;
    region.endBus = endBus;
    live().m_regions.push_back(std::move(region));
    return *this;
}

MachineBuilder& MachineBuilder::acpiTable(const std::string& signature, const std::vector<std::uint8_t>& body)
{
    if (signature.size() != 4)
        throw std::invalid_argument("ACPI signature must have four characters");
    live().m_acpi = true;
    live().m_extraTables.push_back({signature, body});
    return *this;
}

MachineBuilder& MachineBuilder::rsdpAt(std::uint64_t address)
{
    live().m_rsdpAddress = address;
    return *this;
}

MachineBuilder& MachineBuilder::efiSystab(const std::string& text)
{
    live().m_efiSystab = true;
    live().m_efiSystabText = text;
    return *this;
}

RegisterSpace& MachineBuilder::smn(unsigned die)
{
    return live().smn(die);
}

RegisterSpace& MachineBuilder::ioPorts()
{
    return live().ioPorts();
}

RegisterSpace& MachineBuilder::space(const SpaceOptions& options)
{
    if (!options.name.empty() && live().space(options.name) != nullptr)
        throw std::invalid_argument("register space \"" + options.name + "\" exists");
    live().m_spaces.push_back(std::make_unique<RegisterSpace>(live().core(), options));
    return *live().m_spaces.back();
}

IndexDataWindow& MachineBuilder::window(Space& site, Space& target, const WindowSpec& spec)
{
    live().m_windows.push_back(std::make_unique<IndexDataWindow>(site, target, spec));
    return *live().m_windows.back();
}

MailboxResponder& MachineBuilder::mailbox(RegisterSpace& space, const MailboxSpec& spec)
{
    live().m_mailboxes.push_back(std::make_unique<MailboxResponder>(space, spec));
    return *live().m_mailboxes.back();
}

MachineBuilder& MachineBuilder::cpus(const CpuSpec& spec)
{
    if (spec.vendor.size() != 12)
        throw std::invalid_argument("CPU vendor string must have 12 characters");
    const CpuLayout& l = spec.layout;
    if (!l.sockets || !l.diesPerSocket || !l.ccdsPerDie || !l.ccxsPerCcd || !l.coresPerCcx || !l.threadsPerCore)
        throw std::invalid_argument("CPU layout counts must be at least 1");
    if (std::uint64_t(l.sockets) * l.diesPerSocket * l.ccdsPerDie * l.ccxsPerCcd * l.coresPerCcx * l.threadsPerCore >
        kMaxCpus)
        throw std::invalid_argument("more logical CPUs than the platform supports");
    unsigned bits = 0;
    for (unsigned count = 1; count < l.sockets; count <<= 1)
        ++bits;
    for (int given : {l.smtBits, l.coreBits, l.ccxBits, l.ccdBits, l.dieBits}) {
        if (given > 31)
            throw std::invalid_argument("an APIC id field is at most 31 bits");
        bits += given > 0 ? unsigned(given) : 0;
    }
    if (bits > 32)
        throw std::invalid_argument("the APIC id fields take more than 32 bits");
    live().m_cpus.configure(spec);
    return *this;
}

MachineBuilder& MachineBuilder::cpuidOverride(std::uint32_t leaf, int subleaf, const CpuidRegisters& registers, int cpu)
{
    live().m_cpus.overrideLeaf(leaf, subleaf, registers, cpu);
    return *this;
}

MachineBuilder& MachineBuilder::msr(std::uint32_t number, std::uint64_t value)
{
    live().m_msrDefaults.push_back({number, value});
    return *this;
}

MachineBuilder& MachineBuilder::msrDevice(bool nodesPresent, bool modprobeWorks)
{
    m_msrNodesPresent = nodesPresent;
    live().m_msrModuleAvailable = modprobeWorks;
    return *this;
}

MachineBuilder& MachineBuilder::platformDevice(bool present)
{
    live().m_platformDevice = present;
    return *this;
}

MachineBuilder& MachineBuilder::file(const std::string& path, const std::string& content)
{
    live().m_files[path] = content;
    return *this;
}

MachineBuilder& MachineBuilder::program(const std::string& path, ProgramModel model)
{
    live().m_programs[path] = std::move(model);
    return *this;
}

MachineBuilder& MachineBuilder::removePath(const std::string& path)
{
    live().removePath(path);
    return *this;
}

MachineBuilder& MachineBuilder::pciDriver(const std::string& driver, const std::string& function,
                                          const std::string& control, const std::string& status)
{
    live().sysfsDrivers().bind(driver, function, control, status);
    return *this;
}

std::shared_ptr<Machine> MachineBuilder::build()
{
    if (!m_machine)
        throw std::logic_error("MachineBuilder::build called twice");
    m_machine->m_msrDriverLoaded = m_msrNodesPresent;
    if (m_msrNodesPresent)
        for (const LogicalCpu& cpu : m_machine->m_cpus.cpus())
            if (cpu.online)
                m_machine->m_msrNodes.insert(cpu.number);
    m_machine->finish();
    return std::move(m_machine);
}

} // namespace hvx::platform::sim
