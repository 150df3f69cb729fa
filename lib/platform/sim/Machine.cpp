// The simulated machine's Platform: physical map and mappings, ports, processor, programs, clock, ACPI.
#include "platform/sim/Machine.h"
#include "platform/sim/ProgramCalls.h"
#include "platform/sim/SimFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace hvx::platform::sim {

namespace {

constexpr std::uint64_t kPage = 4096;

std::uint64_t widthMask(unsigned width)
{
    return width >= 8 ? ~0ull : ((1ull << (width * 8)) - 1);
}

// The function and register an offset into an ECAM window addresses: 1 MiB per bus, 32 KiB per device,
// 4 KiB per function.
struct EcamTarget {
    unsigned bus, device, function, offset;
};

EcamTarget ecamTarget(const Region& region, std::uint64_t offset)
{
    return {(region.startBus + static_cast<unsigned>(offset >> 20)) & 0xFF, static_cast<unsigned>(offset >> 15) & 0x1F,
            static_cast<unsigned>(offset >> 12) & 7, static_cast<unsigned>(offset & 0xFFF)};
}

} // namespace

std::uint8_t Region::sparseByte(std::uint64_t offset) const
{
    auto it = pages.find(offset / kPage);
    return it == pages.end() ? 0 : it->second[offset % kPage];
}

void Region::setSparseByte(std::uint64_t offset, std::uint8_t value)
{
    auto [it, added] = pages.try_emplace(offset / kPage);
    if (added)
        it->second.assign(kPage, 0);
    it->second[offset % kPage] = value;
}

namespace {

// The parts every mapping shares: the fixed-width accesses and byte-wise blocks, each through the
// derived class's load(offset, width) and store(offset, width, value).
template <class Derived> class WidthMapping : public Mapping {
public:
    WidthMapping(std::uint64_t address, std::size_t length) : m_address(address), m_length(length) {}
    std::uint64_t physicalAddress() const override { return m_address; }
    std::size_t length() const override { return m_length; }
    std::uint8_t read8(std::size_t offset) override { return static_cast<std::uint8_t>(self().load(offset, 1)); }
    std::uint16_t read16(std::size_t offset) override { return static_cast<std::uint16_t>(self().load(offset, 2)); }
    std::uint32_t read32(std::size_t offset) override { return static_cast<std::uint32_t>(self().load(offset, 4)); }
    std::uint64_t read64(std::size_t offset) override { return self().load(offset, 8); }
    void write8(std::size_t offset, std::uint8_t value) override { self().store(offset, 1, value); }
    void write16(std::size_t offset, std::uint16_t value) override { self().store(offset, 2, value); }
    void write32(std::size_t offset, std::uint32_t value) override { self().store(offset, 4, value); }
    void write64(std::size_t offset, std::uint64_t value) override { self().store(offset, 8, value); }
    void readBlock(std::size_t offset, void* destination, std::size_t length) override
    {
        auto* out = static_cast<std::uint8_t*>(destination);
        for (std::size_t i = 0; i < length; ++i)
            out[i] = static_cast<std::uint8_t>(self().load(offset + i, 1));
    }
    void writeBlock(std::size_t offset, const void* source, std::size_t length) override
    {
        const auto* in = static_cast<const std::uint8_t*>(source);
        for (std::size_t i = 0; i < length; ++i)
            self().store(offset + i, 1, in[i]);
    }
    std::uint8_t* raw() override { return nullptr; }

protected:
    std::uint64_t m_address;
    std::size_t m_length;

private:
    Derived& self() { return static_cast<Derived&>(*this); }
};

// A mapping of one RAM or ROM region (or its backed part).
class MemoryMapping : public WidthMapping<MemoryMapping> {
public:
    MemoryMapping(std::shared_ptr<Machine> machine, Region& region, std::uint64_t address, std::size_t length)
        : WidthMapping(address, length), m_machine(std::move(machine)), m_region(region),
          m_offset(address - region.base)
    {
        m_backed = m_offset < region.bytes.size() ? std::min<std::uint64_t>(length, region.bytes.size() - m_offset) : 0;
        m_data = m_backed ? region.bytes.data() + m_offset : nullptr;
    }
    void readBlock(std::size_t offset, void* destination, std::size_t length) override
    {
        auto* out = static_cast<std::uint8_t*>(destination);
        for (std::size_t i = 0; i < length; ++i)
            out[i] = offset + i < m_length ? byteAt(offset + i) : 0xFF;
    }
    void writeBlock(std::size_t offset, const void* source, std::size_t length) override
    {
        if (m_region.kind == RegionKind::Rom)
            return;
        const auto* in = static_cast<const std::uint8_t*>(source);
        std::lock_guard<std::recursive_mutex> lock(m_machine->core().mutex);
        for (std::size_t i = 0; i < length && offset + i < m_length; ++i)
            storeByte(offset + i, in[i]);
    }
    std::uint8_t* raw() override { return m_backed == m_length ? m_data : nullptr; }

private:
    friend class WidthMapping<MemoryMapping>;
    std::uint8_t byteAt(std::size_t offset) const
    {
        if (offset < m_backed)
            return m_data[offset];
        if (!m_region.sparse)
            return 0;
        std::lock_guard<std::recursive_mutex> lock(m_machine->core().mutex);
        return m_region.sparseByte(m_offset + offset);
    }
    // Caller holds the core's lock.
    void storeByte(std::size_t offset, std::uint8_t value)
    {
        if (offset < m_backed)
            m_data[offset] = value;
        else if (m_region.sparse)
            m_region.setSparseByte(m_offset + offset, value);
    }
    std::uint64_t load(std::size_t offset, unsigned width)
    {
        std::uint64_t value = 0;
        if (offset + width > m_length) {
            value = widthMask(width);
        } else if (offset + width <= m_backed) {
            std::memcpy(&value, m_data + offset, width);
        } else {
            for (unsigned i = 0; i < width; ++i)
                value |= std::uint64_t(byteAt(offset + i)) << (8 * i);
        }
        AccessTrace& trace = m_machine->trace();
        if (trace.enabled())
            trace.record(AccessKind::Memory, m_address + offset, width, value, false, -1, m_region.name);
        return value;
    }
    void store(std::size_t offset, unsigned width, std::uint64_t value)
    {
        AccessTrace& trace = m_machine->trace();
        if (trace.enabled())
            trace.record(AccessKind::Memory, m_address + offset, width, value & widthMask(width), true, -1,
                         m_region.name);
        if (m_region.kind == RegionKind::Rom || offset + width > m_length)
            return;
        if (offset + width <= m_backed) {
            std::memcpy(m_data + offset, &value, width);
        } else if (m_region.sparse) {
            std::lock_guard<std::recursive_mutex> lock(m_machine->core().mutex);
            for (unsigned i = 0; i < width; ++i)
                storeByte(offset + i, std::uint8_t(value >> (8 * i)));
        }
    }

    std::shared_ptr<Machine> m_machine;
    Region& m_region;
    std::uint64_t m_offset;
    std::uint64_t m_backed = 0;
    std::uint8_t* m_data = nullptr;
};

// A mapping inside one register region: accesses go straight to the space.
class RegisterMapping : public WidthMapping<RegisterMapping> {
public:
    RegisterMapping(std::shared_ptr<Machine> machine, RegisterSpace& space, std::uint64_t address,
                    std::uint64_t spaceAddress, std::size_t length)
        : WidthMapping(address, length), m_machine(std::move(machine)), m_space(space), m_spaceAddress(spaceAddress)
    {
    }
    // The common register width takes the space's own 32-bit path.
    std::uint32_t read32(std::size_t offset) override
    {
        if (offset + 4 > m_length)
            return 0xFFFFFFFF;
        return m_space.load32(m_spaceAddress + offset);
    }
    void write32(std::size_t offset, std::uint32_t value) override
    {
        if (offset + 4 <= m_length)
            m_space.store32(m_spaceAddress + offset, value);
    }

private:
    friend class WidthMapping<RegisterMapping>;
    std::uint64_t load(std::size_t offset, unsigned width)
    {
        std::uint64_t value = widthMask(width);
        if (offset + width <= m_length)
            m_space.read(m_spaceAddress + offset, width, value);
        return value;
    }
    void store(std::size_t offset, unsigned width, std::uint64_t value)
    {
        if (offset + width <= m_length)
            m_space.write(m_spaceAddress + offset, width, value);
    }

    std::shared_ptr<Machine> m_machine;
    RegisterSpace& m_space;
    std::uint64_t m_spaceAddress;
};

// Anything else (ECAM, ranges spanning regions or holes): every access goes through the address map.
class RoutedMapping : public WidthMapping<RoutedMapping> {
public:
    RoutedMapping(std::shared_ptr<Machine> machine, std::uint64_t address, std::size_t length)
        : WidthMapping(address, length), m_machine(std::move(machine))
    {
    }

private:
    friend class WidthMapping<RoutedMapping>;
    std::uint64_t load(std::size_t offset, unsigned width)
    {
        return offset + width <= m_length ? m_machine->physicalRead(m_address + offset, width) : widthMask(width);
    }
    void store(std::size_t offset, unsigned width, std::uint64_t value)
    {
        if (offset + width <= m_length)
            m_machine->physicalWrite(m_address + offset, width, value);
    }

    std::shared_ptr<Machine> m_machine;
};

// A range of one ECAM region: every access goes straight to the PCI model's configuration space, as the
// address map would route it, without looking the region up again.
class EcamMapping : public WidthMapping<EcamMapping> {
public:
    EcamMapping(std::shared_ptr<Machine> machine, const Region& region, std::uint64_t address, std::size_t length)
        : WidthMapping(address, length), m_machine(std::move(machine)), m_regionOffset(address - region.base)
    {
        // The window's routing only: the mapping does not depend on the region list staying put.
        m_region.kind = RegionKind::Ecam;
        m_region.base = region.base;
        m_region.size = region.size;
        m_region.segment = region.segment;
        m_region.startBus = region.startBus;
        m_region.endBus = region.endBus;
    }

private:
    friend class WidthMapping<EcamMapping>;
    std::uint64_t load(std::size_t offset, unsigned width)
    {
        if (offset + width > m_length)
            return widthMask(width);
        const EcamTarget at = ecamTarget(m_region, m_regionOffset + offset);
        return m_machine->pci().configRead(m_region.segment, at.bus, at.device, at.function, at.offset, width);
    }
    void store(std::size_t offset, unsigned width, std::uint64_t value)
    {
        if (offset + width > m_length)
            return;
        const EcamTarget at = ecamTarget(m_region, m_regionOffset + offset);
        m_machine->pci().configWrite(m_region.segment, at.bus, at.device, at.function, at.offset, width,
                                     value & widthMask(width));
    }

    std::shared_ptr<Machine> m_machine;
    Region m_region;
    std::uint64_t m_regionOffset;
};

class SimPhysicalDevice : public PhysicalDevice {
public:
    explicit SimPhysicalDevice(std::shared_ptr<Machine> machine) : m_machine(std::move(machine)) {}
    int map(std::uint64_t address, std::size_t length, unsigned, std::unique_ptr<Mapping>& mapping) override
    {
        if (length == 0 || address % kPage != 0 || length % kPage != 0 || address + length < address)
            return EINVAL;
        if (int error = m_machine->faults().mapError(address, length))
            return error;
        Region* region = m_machine->regionAt(address);
        if (region != nullptr && address + length - region->base <= region->size) {
            if (region->kind == RegionKind::Ram || region->kind == RegionKind::Rom) {
                mapping = std::make_unique<MemoryMapping>(m_machine, *region, address, length);
                return 0;
            }
            if (region->kind == RegionKind::Registers) {
                mapping = std::make_unique<RegisterMapping>(m_machine, *region->space, address, address - region->base,
                                                            length);
                return 0;
            }
            if (region->kind == RegionKind::Ecam) {
                mapping = std::make_unique<EcamMapping>(m_machine, *region, address, length);
                return 0;
            }
        }
        mapping = std::make_unique<RoutedMapping>(m_machine, address, length);
        return 0;
    }

private:
    std::shared_ptr<Machine> m_machine;
};

class SimPorts : public Ports {
public:
    explicit SimPorts(Machine& machine) : m_machine(machine) {}
    int setPrivilegeLevel(int level) override
    {
        if (level < 0 || level > 3)
            return EINVAL;
        return level == 0 ? 0 : m_machine.faults().privilegeError(); // dropping privilege always works
    }
    std::uint8_t in8(std::uint16_t port) override { return static_cast<std::uint8_t>(in(port, 1)); }
    std::uint16_t in16(std::uint16_t port) override { return static_cast<std::uint16_t>(in(port, 2)); }
    std::uint32_t in32(std::uint16_t port) override { return static_cast<std::uint32_t>(in(port, 4)); }
    void out8(std::uint16_t port, std::uint8_t value) override { m_machine.ioPorts().write(port, 1, value); }
    void out16(std::uint16_t port, std::uint16_t value) override { m_machine.ioPorts().write(port, 2, value); }
    void out32(std::uint16_t port, std::uint32_t value) override { m_machine.ioPorts().write(port, 4, value); }

private:
    std::uint64_t in(std::uint16_t port, unsigned width)
    {
        std::uint64_t value = widthMask(width);
        m_machine.ioPorts().read(port, width, value);
        return value;
    }
    Machine& m_machine;
};

class SimProcessor : public Processor {
public:
    explicit SimProcessor(Machine& machine) : m_machine(machine) {}
    bool cpuid(std::uint32_t leaf, std::uint32_t subleaf, CpuidRegisters& registers) override
    {
        unsigned cpu = m_machine.currentCpuOfThread();
        std::lock_guard<std::recursive_mutex> lock(m_machine.core().mutex);
        registers = m_machine.cpus().cpuid(cpu, leaf, subleaf);
        return true;
    }
    int getThreadAffinity(CpuSet& cpus) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        cpus = threadSet();
        return 0;
    }
    int setThreadAffinity(const CpuSet& cpus) override
    {
        CpuSet usable = cpus & online();
        if (usable.none())
            return EINVAL;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_threads[std::this_thread::get_id()] = usable;
        return 0;
    }
    int getProcessAffinity(pid_t pid, CpuSet& cpus) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (pid == 0) {
            cpus = threadSet();
            return 0;
        }
        auto it = m_processes.find(pid);
        cpus = it == m_processes.end() ? online() : it->second;
        return 0;
    }
    int setProcessAffinity(pid_t pid, const CpuSet& cpus) override
    {
        if (pid == 0)
            return setThreadAffinity(cpus);
        CpuSet usable = cpus & online();
        if (usable.none())
            return EINVAL;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_processes[pid] = usable;
        return 0;
    }
    int currentCpu() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        CpuSet set = threadSet();
        for (std::size_t i = 0; i < set.size(); ++i)
            if (set.test(i))
                return static_cast<int>(i);
        return -ENXIO;
    }
    long pageSize() override { return static_cast<long>(kPage); }
    int lockAllMemory() override { return 0; }
    int unlockAllMemory() override { return 0; }

private:
    CpuSet online() { return m_machine.cpus().onlineSet(); }
    CpuSet threadSet()
    {
        auto it = m_threads.find(std::this_thread::get_id());
        return it == m_threads.end() ? online() : it->second;
    }
    Machine& m_machine;
    std::mutex m_mutex;
    std::map<std::thread::id, CpuSet> m_threads;
    std::map<pid_t, CpuSet> m_processes;
};

class SimPrograms : public Programs {
public:
    explicit SimPrograms(Machine& machine, std::map<std::string, ProgramModel>& programs)
        : m_machine(machine), m_programs(programs)
    {
    }
    int run(const std::string& path, const std::vector<std::string>& argv, int& exitStatus) override
    {
        ProgramModel model;
        {
            std::lock_guard<std::recursive_mutex> lock(m_machine.core().mutex);
            m_calls.emplace_back(path, argv);
            auto it = m_programs.find(path);
            if (it == m_programs.end())
                return ENOENT;
            model = it->second;
        }
        exitStatus = model(argv);
        return 0;
    }

    std::vector<ProgramCall> calls()
    {
        std::lock_guard<std::recursive_mutex> lock(m_machine.core().mutex);
        return m_calls;
    }
    void set(const std::string& path, ProgramModel model)
    {
        std::lock_guard<std::recursive_mutex> lock(m_machine.core().mutex);
        if (model)
            m_programs[path] = std::move(model);
        else
            m_programs.erase(path);
    }

private:
    Machine& m_machine;
    std::map<std::string, ProgramModel>& m_programs;
    std::vector<ProgramCall> m_calls;
};

class SimClock : public Clock {
public:
    SimClock(VirtualClock& clock, const Faults& faults) : m_clock(clock), m_faults(faults) {}
    bool timeOfDay(std::uint64_t& seconds, std::uint64_t& microseconds) override
    {
        if (m_faults.clockFails())
            return false;
        std::uint64_t now = m_clock.now();
        seconds = VirtualClock::kEpochSeconds + now / 1000000000ull;
        microseconds = (now % 1000000000ull) / 1000;
        return true;
    }
    std::uint64_t monotonicNanoseconds() override { return m_clock.now(); }
    // A discrete-event sleep (see VirtualClock.h): alone it returns at once, without giving up the CPU;
    // beside other threads of the simulation it wakes when virtual time reaches its deadline.
    void sleepNanoseconds(std::uint64_t nanoseconds) override { m_clock.sleep(nanoseconds); }

private:
    VirtualClock& m_clock;
    const Faults& m_faults;
};

// Threads started here take part in the machine's virtual time from start() until their body returns.
class SimThreads : public Threads {
public:
    explicit SimThreads(Machine& machine) : m_machine(machine) {}
    Thread start(std::function<void()> body) override
    {
        // The thread and its Thread keep the machine alive: its clock counts the thread until it ends.
        std::shared_ptr<Machine> machine = m_machine.shared_from_this();
        VirtualClock& clock = machine->virtualClock();
        clock.addParticipant();
        try {
            std::thread thread([machine, &clock, body = std::move(body)] {
                clock.adopt();
                struct Leave {
                    VirtualClock& clock;
                    ~Leave() { clock.removeParticipant(); }
                } leave{clock};
                body();
            });
            return Thread(std::move(thread), std::shared_ptr<Threads>(machine, this));
        } catch (...) {
            clock.withdrawParticipant();
            throw;
        }
    }
    void beginBlocked() override { m_machine.virtualClock().beginBlocked(); }
    void endBlocked() override { m_machine.virtualClock().endBlocked(); }
    void beginTakingPart() override { m_machine.virtualClock().enter(); }
    void endTakingPart() override { m_machine.virtualClock().exit(); }

private:
    Machine& m_machine;
};

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (8 * i));
}
void put64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b[at + i] = std::uint8_t(v >> (8 * i));
}
std::uint8_t checksum(const std::uint8_t* bytes, std::size_t length)
{
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < length; ++i)
        sum = std::uint8_t(sum + bytes[i]);
    return std::uint8_t(0x100 - sum);
}

// A complete table: 36-byte header with valid checksum, then the body.
std::vector<std::uint8_t> makeTable(const std::string& signature, const std::vector<std::uint8_t>& body,
                                    std::uint8_t revision)
{
    std::vector<std::uint8_t> table(36 + body.size(), 0);
    std::memcpy(table.data(), signature.c_str(), std::min<std::size_t>(4, signature.size()));
    put32(table, 4, static_cast<std::uint32_t>(table.size()));
    table[8] = revision;
    std::memcpy(table.data() + 10, "HVXSIM", 6);
    std::memcpy(table.data() + 16, "SIMMACH ", 8);
    put32(table, 24, 1);
    std::memcpy(table.data() + 28, "HVXS", 4);
    put32(table, 32, 1);
    std::copy(body.begin(), body.end(), table.begin() + 36);
    table[9] = checksum(table.data(), table.size());
    return table;
}

} // namespace

struct Machine::Impl {
    explicit Impl(Machine& machine)
        : fileSystem(machine), ports(machine), processor(machine), programs(machine, machine.m_programs),
          clock(machine.m_core.clock, machine.m_core.faults), threads(machine)
    {
    }
    SimFileSystem fileSystem;
    SimPorts ports;
    SimProcessor processor;
    SimPrograms programs;
    SimClock clock;
    SimThreads threads;
};

Machine::Machine() : m_pci(std::make_unique<PciModel>(m_core))
{
    SpaceOptions ports;
    ports.name = "io";
    ports.kind = AccessKind::Io;
    ports.unbackedValue = ~0ull;
    ports.size = 0x10000;
    m_spaces.push_back(std::make_unique<RegisterSpace>(m_core, ports));
    m_ports = m_spaces.back().get();
    // Port 0x80 takes POST codes and delay writes: accepted, never stored.
    m_ports->reg(0x80).onWrite([](std::uint64_t, unsigned, std::uint64_t) {});
    m_impl = std::make_unique<Impl>(*this);
    m_programs["/sbin/modprobe"] = [this](const std::vector<std::string>& argv) {
        if (argv.size() < 2 || argv[1] != "msr")
            return 1;
        std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
        if (!m_msrModuleAvailable)
            return 1;
        m_msrDriverLoaded = true;
        for (const LogicalCpu& cpu : m_cpus.cpus())
            if (cpu.online)
                m_msrNodes.insert(cpu.number);
        return 0;
    };
}

Machine::~Machine() = default;

FileSystem& Machine::fileSystem()
{
    return m_impl->fileSystem;
}

Ports& Machine::ports()
{
    return m_impl->ports;
}

Processor& Machine::processor()
{
    return m_impl->processor;
}

Programs& Machine::programs()
{
    return m_impl->programs;
}

Clock& Machine::clock()
{
    return m_impl->clock;
}

Threads& Machine::threads()
{
    return m_impl->threads;
}

int Machine::openPhysical(const std::string& path, int, std::unique_ptr<PhysicalDevice>& device)
{
    if (int error = m_core.faults.openError(path))
        return error;
    if (removed(path))
        return ENOENT;
    if (path == "/dev/mem" || (path == "/dev/kyv-platsw" && m_platformDevice)) {
        if (m_core.trace.enabled())
            m_core.trace.record(AccessKind::File, 0, 0, 0, false, -1, path);
        device = std::make_unique<SimPhysicalDevice>(shared_from_this());
        return 0;
    }
    return ENOENT;
}

PciFunction* Machine::pciFunction(unsigned segment, unsigned bus, unsigned device, unsigned function)
{
    return m_pci->find(segment, bus, device, function);
}

RegisterSpace& Machine::smn(unsigned die)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    auto it = m_smn.find(die);
    if (it != m_smn.end())
        return *it->second;
    SpaceOptions options;
    options.name = "smn" + std::to_string(die);
    options.kind = AccessKind::Smn;
    options.unit = static_cast<int>(die);
    m_spaces.push_back(std::make_unique<RegisterSpace>(m_core, options));
    m_smn[die] = m_spaces.back().get();
    return *m_spaces.back();
}

RegisterSpace& Machine::msrs(unsigned cpu)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    auto it = m_msr.find(cpu);
    if (it != m_msr.end())
        return *it->second;
    if (m_cpus.cpu(cpu) == nullptr)
        throw std::out_of_range("no CPU " + std::to_string(cpu));
    SpaceOptions options;
    options.name = "msr" + std::to_string(cpu);
    options.kind = AccessKind::Msr;
    options.unit = static_cast<int>(cpu);
    options.addressing = Addressing::Indexed;
    options.registerBytes = 8;
    options.strict = true;
    m_spaces.push_back(std::make_unique<RegisterSpace>(m_core, options));
    RegisterSpace& space = *m_spaces.back();
    for (const auto& [number, value] : m_msrDefaults)
        space.reg(number).value(value);
    m_msr[cpu] = &space;
    return space;
}

RegisterSpace* Machine::space(const std::string& name)
{
    for (auto& space : m_spaces)
        if (space->name() == name)
            return space.get();
    return nullptr;
}

RegisterSpace* Machine::mmioAt(std::uint64_t physicalAddress)
{
    Region* region = regionAt(physicalAddress);
    return region != nullptr && region->kind == RegionKind::Registers ? region->space : nullptr;
}

MailboxResponder* Machine::mailbox(const std::string& name)
{
    for (auto& mailbox : m_mailboxes)
        if (mailbox->spec().name == name)
            return mailbox.get();
    return nullptr;
}

Region* Machine::regionAt(std::uint64_t address)
{
    for (Region& region : m_regions)
        if (region.contains(address))
            return &region;
    return nullptr;
}

std::uint64_t Machine::physicalRead(std::uint64_t address, unsigned width)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    Region* region = regionAt(address);
    std::uint64_t value = widthMask(width);
    if (region == nullptr || address + width - region->base > region->size) {
        if (m_core.trace.enabled())
            m_core.trace.record(AccessKind::Memory, address, width, value, false, -1, "unmapped");
        return value;
    }
    std::uint64_t offset = address - region->base;
    switch (region->kind) {
    case RegionKind::Ram:
    case RegionKind::Rom:
        value = 0;
        for (unsigned i = 0; i < width; ++i) {
            if (offset + i < region->bytes.size())
                value |= std::uint64_t(region->bytes[offset + i]) << (8 * i);
            else if (region->sparse)
                value |= std::uint64_t(region->sparseByte(offset + i)) << (8 * i);
        }
        if (m_core.trace.enabled())
            m_core.trace.record(AccessKind::Memory, address, width, value, false, -1, region->name);
        break;
    case RegionKind::Registers:
        region->space->read(offset, width, value);
        break;
    case RegionKind::Ecam: {
        const EcamTarget at = ecamTarget(*region, offset);
        value = m_pci->configRead(region->segment, at.bus, at.device, at.function, at.offset, width);
        break;
    }
    }
    return value;
}

void Machine::physicalWrite(std::uint64_t address, unsigned width, std::uint64_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    value &= widthMask(width);
    Region* region = regionAt(address);
    if (region == nullptr || address + width - region->base > region->size) {
        if (m_core.trace.enabled())
            m_core.trace.record(AccessKind::Memory, address, width, value, true, -1, "unmapped");
        return;
    }
    std::uint64_t offset = address - region->base;
    switch (region->kind) {
    case RegionKind::Ram:
    case RegionKind::Rom:
        if (m_core.trace.enabled())
            m_core.trace.record(AccessKind::Memory, address, width, value, true, -1, region->name);
        if (region->kind == RegionKind::Ram) {
            for (unsigned i = 0; i < width; ++i) {
                if (offset + i < region->bytes.size())
                    region->bytes[offset + i] = std::uint8_t(value >> (8 * i));
                else if (region->sparse)
                    region->setSparseByte(offset + i, std::uint8_t(value >> (8 * i)));
            }
        }
        break;
    case RegionKind::Registers:
        region->space->write(offset, width, value);
        break;
    case RegionKind::Ecam: {
        const EcamTarget at = ecamTarget(*region, offset);
        m_pci->configWrite(region->segment, at.bus, at.device, at.function, at.offset, width, value);
        break;
    }
    }
}

std::vector<std::uint8_t> Machine::acpiTable(const std::string& signature) const
{
    auto it = m_tables.find(signature);
    return it == m_tables.end() ? std::vector<std::uint8_t>() : it->second;
}

void Machine::removePath(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    m_removed.insert(path);
}

void Machine::restorePath(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    m_removed.erase(path);
}

bool Machine::removed(const std::string& path) const
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    for (const std::string& gone : m_removed)
        if (path == gone ||
            (path.size() > gone.size() && path.compare(0, gone.size(), gone) == 0 && path[gone.size()] == '/'))
            return true;
    return false;
}

bool Machine::msrNodePresent(unsigned cpu) const
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    return m_msrNodes.count(cpu) != 0;
}

unsigned Machine::currentCpuOfThread()
{
    int cpu = m_impl->processor.currentCpu();
    return cpu < 0 ? 0 : static_cast<unsigned>(cpu);
}

void Machine::buildAcpi()
{
    if (!m_acpi)
        return;
    if (m_rsdpAddress % 16 != 0 || m_rsdpAddress < 0xE0000 || m_rsdpAddress + 36 > 0x100000)
        throw std::runtime_error("the root pointer must be 16-byte aligned inside 0xE0000-0xFFFFF");
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> tables;
    if (!m_mcfg.empty()) {
        std::vector<std::uint8_t> body(8 + 16 * m_mcfg.size(), 0);
        for (std::size_t i = 0; i < m_mcfg.size(); ++i) {
            std::size_t at = 8 + 16 * i;
            put64(body, at, m_mcfg[i].base);
            put16(body, at + 8, static_cast<std::uint16_t>(m_mcfg[i].segment));
            body[at + 10] = std::uint8_t(m_mcfg[i].startBus);
            body[at + 11] = std::uint8_t(m_mcfg[i].endBus);
        }
        tables.push_back({"MCFG", makeTable("MCFG", body, 1)});
    }
    for (const auto& [signature, body] : m_extraTables)
        tables.push_back({signature, makeTable(signature, body, 1)});

    // Layout inside the table area: XSDT, RSDT, then each table, 16-byte aligned.
    std::uint64_t xsdtAddress = m_tableBase;
    std::uint64_t rsdtAddress = m_tableBase + 0x200;
    std::uint64_t next = m_tableBase + 0x400;
    std::vector<std::uint64_t> addresses;
    for (const auto& table : tables) {
        addresses.push_back(next);
        next = (next + table.second.size() + 15) & ~15ull;
    }
    std::vector<std::uint8_t> xsdtBody(8 * addresses.size()), rsdtBody(4 * addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        put64(xsdtBody, 8 * i, addresses[i]);
        put32(rsdtBody, 4 * i, static_cast<std::uint32_t>(addresses[i]));
    }
    std::vector<std::uint8_t> xsdt = makeTable("XSDT", xsdtBody, 1);
    std::vector<std::uint8_t> rsdt = makeTable("RSDT", rsdtBody, 1);
    std::uint64_t areaSize = ((next - m_tableBase) + 0xFFFF) & ~0xFFFFull;
    Region area;
    area.kind = RegionKind::Ram;
    area.name = "acpi";
    area.base = m_tableBase;
    area.size = areaSize;
    area.bytes.assign(areaSize, 0);
    std::copy(xsdt.begin(), xsdt.end(), area.bytes.begin() + (xsdtAddress - m_tableBase));
    std::copy(rsdt.begin(), rsdt.end(), area.bytes.begin() + (rsdtAddress - m_tableBase));
    for (std::size_t i = 0; i < tables.size(); ++i)
        std::copy(tables[i].second.begin(), tables[i].second.end(), area.bytes.begin() + (addresses[i] - m_tableBase));
    m_regions.push_back(std::move(area));

    std::vector<std::uint8_t> rsdp(36, 0);
    std::memcpy(rsdp.data(), "RSD PTR ", 8);
    std::memcpy(rsdp.data() + 9, "HVXSIM", 6);
    rsdp[15] = 2;
    put32(rsdp, 16, static_cast<std::uint32_t>(rsdtAddress));
    put32(rsdp, 20, 36);
    put64(rsdp, 24, xsdtAddress);
    rsdp[8] = checksum(rsdp.data(), 20);
    rsdp[32] = checksum(rsdp.data(), 36);
    Region* bios = regionAt(m_rsdpAddress);
    if (bios == nullptr) {
        Region legacy;
        legacy.kind = RegionKind::Rom;
        legacy.name = "bios";
        legacy.base = 0xE0000;
        legacy.size = 0x20000;
        legacy.bytes.assign(0x20000, 0);
        m_regions.push_back(std::move(legacy));
        bios = &m_regions.back();
    }
    if (bios->kind != RegionKind::Ram && bios->kind != RegionKind::Rom)
        throw std::runtime_error("the root pointer's address is not memory");
    std::uint64_t at = m_rsdpAddress - bios->base;
    if (at + 36 > bios->bytes.size())
        throw std::runtime_error("the root pointer's address is not backed");
    std::copy(rsdp.begin(), rsdp.end(), bios->bytes.begin() + at);

    m_tables["RSDP"] = rsdp;
    m_tables["XSDT"] = xsdt;
    m_tables["RSDT"] = rsdt;
    for (const auto& table : tables)
        m_tables[table.first] = table.second;
    if (m_efiSystab && m_efiSystabText.empty()) {
        char text[96];
        std::snprintf(text, sizeof text, "ACPI20=0x%llx\nACPI=0x%llx\n", static_cast<unsigned long long>(m_rsdpAddress),
                      static_cast<unsigned long long>(m_rsdpAddress));
        m_efiSystabText = text;
    }
}

void Machine::finish()
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    buildAcpi();
    for (const Region& region : m_regions)
        if (region.size == 0 || region.size - 1 > ~0ull - region.base)
            throw std::runtime_error("physical region \"" + region.name + "\" is empty or wraps past 2^64");
    std::sort(m_regions.begin(), m_regions.end(), [](const Region& a, const Region& b) { return a.base < b.base; });
    for (std::size_t i = 1; i < m_regions.size(); ++i)
        if (m_regions[i].base - m_regions[i - 1].base < m_regions[i - 1].size)
            throw std::runtime_error("physical regions \"" + m_regions[i - 1].name + "\" and \"" + m_regions[i].name +
                                     "\" overlap");
    m_pci->finish();
    for (const LogicalCpu& cpu : m_cpus.cpus())
        msrs(cpu.number);
}

int Machine::openSmbusAdapter(const std::string& node, std::unique_ptr<SmbusAdapter>& adapter)
{
    adapter.reset();
    if (removed(node) || !m_smbusAdapters)
        return ENOENT;
    return m_smbusAdapters(node, adapter);
}

std::vector<ProgramCall> ProgramCalls(Machine& machine)
{
    return static_cast<SimPrograms&>(machine.programs()).calls();
}

void SetProgram(Machine& machine, const std::string& path, ProgramModel model)
{
    static_cast<SimPrograms&>(machine.programs()).set(path, std::move(model));
}

} // namespace hvx::platform::sim
