// Generates the /sys, /dev and /proc entries of a simulated machine from its models.
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/Machine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace hvx::platform::sim {

namespace {

constexpr unsigned kMsrMajor = 202;

std::string normalise(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out += c;
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::vector<std::string> split(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool parseUnsigned(const std::string& text, unsigned& value, int base = 10)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, base);
    if (*end != '\0' || v > 0xFFFFFFFFul)
        return false;
    value = static_cast<unsigned>(v);
    return true;
}

std::string hex(unsigned value, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%0*x\n", digits, value);
    return text;
}

class TextFile : public File {
public:
    TextFile(std::string text, std::int64_t size) : m_text(std::move(text)), m_size(size) {}
    ssize_t pread(void* buffer, std::size_t length, std::uint64_t offset) override
    {
        if (offset >= m_text.size())
            return 0;
        std::size_t n = std::min<std::size_t>(length, m_text.size() - offset);
        std::copy_n(m_text.data() + offset, n, static_cast<char*>(buffer));
        return static_cast<ssize_t>(n);
    }
    ssize_t pwrite(const void*, std::size_t, std::uint64_t) override { return -EBADF; }
    int flock(int) override { return 0; }
    std::int64_t size() override { return m_size; }

private:
    std::string m_text;
    std::int64_t m_size;
};

// sysfs "config": accesses split into naturally aligned 1, 2 and 4-byte configuration cycles.
class ConfigFile : public File {
public:
    ConfigFile(Machine& machine, PciAddress address, unsigned length, bool writable)
        : m_machine(machine), m_address(address), m_length(length), m_writable(writable)
    {
    }
    ssize_t pread(void* buffer, std::size_t length, std::uint64_t offset) override
    {
        PciFunction* function = current();
        if (function == nullptr)
            return -ENODEV;
        if (offset >= m_length)
            return 0;
        std::size_t n = std::min<std::size_t>(length, m_length - offset);
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::size_t done = 0;
        while (done < n) {
            unsigned at = static_cast<unsigned>(offset + done);
            unsigned width = chunk(at, n - done);
            std::uint64_t value = 0;
            function->read(at, width, value);
            for (unsigned i = 0; i < width; ++i)
                out[done + i] = std::uint8_t(value >> (8 * i));
            done += width;
        }
        return static_cast<ssize_t>(n);
    }
    ssize_t pwrite(const void* buffer, std::size_t length, std::uint64_t offset) override
    {
        if (!m_writable)
            return -EBADF;
        PciFunction* function = current();
        if (function == nullptr)
            return -ENODEV;
        if (offset >= m_length)
            return 0;
        std::size_t n = std::min<std::size_t>(length, m_length - offset);
        const auto* in = static_cast<const std::uint8_t*>(buffer);
        std::size_t done = 0;
        while (done < n) {
            unsigned at = static_cast<unsigned>(offset + done);
            unsigned width = chunk(at, n - done);
            std::uint64_t value = 0;
            for (unsigned i = 0; i < width; ++i)
                value |= std::uint64_t(in[done + i]) << (8 * i);
            function->write(at, width, value);
            done += width;
        }
        return static_cast<ssize_t>(n);
    }
    int flock(int) override { return 0; }
    std::int64_t size() override { return m_length; }

private:
    static unsigned chunk(unsigned offset, std::size_t left)
    {
        if ((offset & 1) || left < 2)
            return 1;
        if ((offset & 2) || left < 4)
            return 2;
        return 4;
    }
    PciFunction* current()
    {
        return m_machine.pciFunction(m_address.segment, m_address.bus, m_address.device, m_address.function);
    }
    Machine& m_machine;
    PciAddress m_address;
    unsigned m_length;
    bool m_writable;
};

// /dev/cpu/N/msr: 8-byte transfers at offset = MSR number.
class MsrFile : public File {
public:
    MsrFile(Machine& machine, unsigned cpu, bool writable) : m_machine(machine), m_cpu(cpu), m_writable(writable) {}
    ssize_t pread(void* buffer, std::size_t length, std::uint64_t offset) override
    {
        if (length % 8 != 0)
            return -EINVAL;
        auto* out = static_cast<std::uint8_t*>(buffer);
        for (std::size_t done = 0; done < length; done += 8) {
            std::uint64_t value = 0;
            if (!m_machine.msrs(m_cpu).read(static_cast<std::uint32_t>(offset), 8, value))
                return done ? static_cast<ssize_t>(done) : -EIO;
            for (int i = 0; i < 8; ++i)
                out[done + i] = std::uint8_t(value >> (8 * i));
        }
        return static_cast<ssize_t>(length);
    }
    ssize_t pwrite(const void* buffer, std::size_t length, std::uint64_t offset) override
    {
        if (!m_writable)
            return -EBADF;
        if (length % 8 != 0)
            return -EINVAL;
        const auto* in = static_cast<const std::uint8_t*>(buffer);
        for (std::size_t done = 0; done < length; done += 8) {
            std::uint64_t value = 0;
            for (int i = 0; i < 8; ++i)
                value |= std::uint64_t(in[done + i]) << (8 * i);
            if (!m_machine.msrs(m_cpu).write(static_cast<std::uint32_t>(offset), 8, value))
                return done ? static_cast<ssize_t>(done) : -EIO;
        }
        return static_cast<ssize_t>(length);
    }
    int flock(int) override { return 0; }
    std::int64_t size() override { return 0; }

private:
    Machine& m_machine;
    unsigned m_cpu;
    bool m_writable;
};

// /dev/mem read and written as a file: bytes of the physical address map.
class MemoryFile : public File {
public:
    MemoryFile(Machine& machine, bool writable) : m_machine(machine), m_writable(writable) {}
    ssize_t pread(void* buffer, std::size_t length, std::uint64_t offset) override
    {
        auto* out = static_cast<std::uint8_t*>(buffer);
        for (std::size_t i = 0; i < length; ++i)
            out[i] = static_cast<std::uint8_t>(m_machine.physicalRead(offset + i, 1));
        return static_cast<ssize_t>(length);
    }
    ssize_t pwrite(const void* buffer, std::size_t length, std::uint64_t offset) override
    {
        if (!m_writable)
            return -EBADF;
        const auto* in = static_cast<const std::uint8_t*>(buffer);
        for (std::size_t i = 0; i < length; ++i)
            m_machine.physicalWrite(offset + i, 1, in[i]);
        return static_cast<ssize_t>(length);
    }
    int flock(int) override { return 0; }
    std::int64_t size() override { return 0; }

private:
    Machine& m_machine;
    bool m_writable;
};

SimFileSystem::Node directory(std::vector<std::string> children)
{
    SimFileSystem::Node node;
    node.type = SimFileSystem::Node::Directory;
    std::sort(children.begin(), children.end());
    children.erase(std::unique(children.begin(), children.end()), children.end());
    node.children = std::move(children);
    return node;
}

SimFileSystem::Node text(std::string content, std::uint64_t size = 4096)
{
    SimFileSystem::Node node;
    node.type = SimFileSystem::Node::Text;
    node.text = std::move(content);
    node.size = size;
    return node;
}

} // namespace

bool SimFileSystem::modelled(const std::string& path)
{
    for (const char* root : {"/sys", "/dev", "/proc"}) {
        std::string r = root;
        if (path == r || path.compare(0, r.size() + 1, r + "/") == 0)
            return true;
    }
    return false;
}

SimFileSystem::Node SimFileSystem::lookup(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_machine.core().mutex);
    return lookupUnlocked(path);
}

SimFileSystem::Node SimFileSystem::lookupUnlocked(const std::string& path)
{
    Machine& m = m_machine;
    Node none;
    if (m.removed(path))
        return none;
    Node node;
    std::vector<std::string> p = split(path);
    auto functionNames = [&m]() {
        std::vector<std::string> names;
        for (PciFunction* f : m.pci().functions())
            names.push_back(f->address().name());
        return names;
    };
    auto findFunction = [&m](const std::string& name) -> PciFunction* {
        unsigned segment, bus, device, function;
        char tail = 0;
        if (std::sscanf(name.c_str(), "%4x:%2x:%2x.%1u%c", &segment, &bus, &device, &function, &tail) != 4)
            return nullptr;
        PciFunction* f = m.pciFunction(segment, bus, device, function);
        return f != nullptr && f->address().name() == name ? f : nullptr;
    };
    const std::string& root = p.empty() ? std::string() : p[0];
    if (root == "sys") {
        if (p.size() == 1) {
            node = directory({"bus", "class", "devices", "firmware"});
        } else if (p[1] == "bus") {
            if (p.size() == 2)
                node = directory({"pci"});
            else if (p[2] == "pci" && p.size() == 3)
                node = m.m_sysfsDrivers.empty() ? directory({"devices"}) : directory({"devices", "drivers"});
            else if (p[2] == "pci" && p[3] == "devices") {
                if (p.size() == 4) {
                    node = directory(functionNames());
                } else if (PciFunction* f = findFunction(p[4])) {
                    if (p.size() == 5) {
                        node = directory({"class", "config", "device", "resource", "revision", "subsystem_device",
                                          "subsystem_vendor", "vendor"});
                    } else if (p.size() == 6) {
                        const std::string& attribute = p[5];
                        if (attribute == "config") {
                            node.type = Node::Config;
                            node.size = f->sysfsConfigLength();
                            node.key = f->address().key();
                            node.writable = true;
                        } else if (attribute == "vendor") {
                            node = text(hex(f->sysfsVendor(), 4));
                        } else if (attribute == "device") {
                            node = text(hex(f->sysfsDevice(), 4));
                        } else if (attribute == "class") {
                            node = text(hex(f->sysfsClass(), 6));
                        } else if (attribute == "revision") {
                            node = text(hex(f->raw32(8) & 0xFF, 2));
                        } else if (attribute == "subsystem_vendor") {
                            node = text(hex(f->isBridge() ? 0 : f->raw16(0x2C), 4));
                        } else if (attribute == "subsystem_device") {
                            node = text(hex(f->isBridge() ? 0 : f->raw16(0x2E), 4));
                        } else if (attribute == "resource") {
                            node = text(f->resourceText());
                        }
                    }
                }
            }
        } else if (p[1] == "class") {
            if (p.size() == 2) {
                node = directory({"pci_bus"});
            } else if (p[2] == "pci_bus") {
                std::vector<std::string> names;
                for (const auto& [segment, bus] : m.pci().buses()) {
                    char name[16];
                    std::snprintf(name, sizeof name, "%04x:%02x", segment, bus);
                    names.push_back(name);
                }
                if (p.size() == 3)
                    node = directory(names);
                else if (p.size() == 4 && std::find(names.begin(), names.end(), p[3]) != names.end())
                    node = directory({});
            }
        } else if (p[1] == "devices") {
            const CpuModel& cpus = m.cpus();
            if (p.size() == 2) {
                node = directory({"system"});
            } else if (p[2] == "system") {
                if (p.size() == 3) {
                    node = directory({"cpu"});
                } else if (p[3] == "cpu") {
                    if (p.size() == 4) {
                        std::vector<std::string> names = {"online", "possible", "present"};
                        for (const LogicalCpu& cpu : cpus.cpus())
                            names.push_back("cpu" + std::to_string(cpu.number));
                        node = directory(names);
                    } else if (p.size() == 5 && p[4] == "online") {
                        node = text(cpus.cpuListText(true));
                    } else if (p.size() == 5 && (p[4] == "possible" || p[4] == "present")) {
                        node = text(cpus.cpuListText(false));
                    } else if (unsigned n = 0; p[4].compare(0, 3, "cpu") == 0 && parseUnsigned(p[4].substr(3), n) &&
                                               cpus.cpu(n) != nullptr) {
                        const LogicalCpu& cpu = *cpus.cpu(n);
                        if (p.size() == 5) {
                            std::vector<std::string> names;
                            if (n != 0)
                                names.push_back("online");
                            if (cpu.online)
                                names.push_back("topology");
                            node = directory(names);
                        } else if (p.size() == 6 && p[5] == "online" && n != 0) {
                            node = text(cpu.online ? "1\n" : "0\n");
                        } else if (p[5] == "topology" && cpu.online) {
                            auto files = cpus.topologyFiles(n);
                            if (p.size() == 6) {
                                std::vector<std::string> names;
                                for (const auto& entry : files)
                                    names.push_back(entry.first);
                                node = directory(names);
                            } else if (p.size() == 7 && files.count(p[6])) {
                                node = text(files[p[6]]);
                            }
                        }
                    }
                }
            }
        } else if (p[1] == "firmware") {
            bool acpi = !m.acpiTable("RSDP").empty();
            bool efi = !m.m_efiSystabText.empty();
            if (p.size() == 2) {
                std::vector<std::string> names;
                if (acpi)
                    names.push_back("acpi");
                if (efi)
                    names.push_back("efi");
                node = directory(names);
            } else if (p[2] == "acpi" && acpi) {
                std::vector<std::string> tables;
                for (const auto& entry : m.m_tables)
                    if (entry.first != "RSDP" && entry.first != "XSDT" && entry.first != "RSDT")
                        tables.push_back(entry.first);
                if (p.size() == 3)
                    node = directory({"tables"});
                else if (p[3] == "tables" && p.size() == 4)
                    node = directory(tables);
                else if (p[3] == "tables" && p.size() == 5 &&
                         std::find(tables.begin(), tables.end(), p[4]) != tables.end()) {
                    const auto& bytes = m.m_tables[p[4]];
                    node = text(std::string(bytes.begin(), bytes.end()), bytes.size());
                }
            } else if (p[2] == "efi" && efi) {
                if (p.size() == 3)
                    node = directory({"systab"});
                else if (p.size() == 4 && p[3] == "systab")
                    node = text(m.m_efiSystabText);
            }
        }
    } else if (root == "proc") {
        if (p.size() == 1)
            node = directory({"cpuinfo"});
        else if (p.size() == 2 && p[1] == "cpuinfo")
            node = text(m.cpus().procCpuinfo(), 0);
    } else if (root == "dev") {
        std::set<unsigned> cpuDirs(m.m_msrNodes.begin(), m.m_msrNodes.end());
        for (const std::string& dir : m.m_devDirectories) {
            unsigned n = 0;
            if (dir.compare(0, 9, "/dev/cpu/") == 0 && parseUnsigned(dir.substr(9), n))
                cpuDirs.insert(n);
        }
        bool cpuDir = !cpuDirs.empty() || m.m_devDirectories.count("/dev/cpu") != 0;
        if (p.size() == 1) {
            std::vector<std::string> names = {"mem"};
            if (m.m_platformDevice)
                names.push_back("kyv-platsw");
            if (cpuDir)
                names.push_back("cpu");
            for (const std::string& dir : m.m_devDirectories)
                if (split(dir).size() == 2)
                    names.push_back(split(dir)[1]);
            node = directory(names);
        } else if (p.size() == 2 && (p[1] == "mem" || (p[1] == "kyv-platsw" && m.m_platformDevice))) {
            node.type = Node::Memory;
            node.major = 1;
            node.minor = p[1] == "mem" ? 1 : 0;
            node.writable = true;
        } else if (p[1] == "cpu" && cpuDir) {
            unsigned n = 0;
            if (p.size() == 2) {
                std::vector<std::string> names;
                for (unsigned cpu : cpuDirs)
                    names.push_back(std::to_string(cpu));
                node = directory(names);
            } else if (parseUnsigned(p[2], n) && cpuDirs.count(n)) {
                bool msr = m.m_msrNodes.count(n) != 0;
                if (p.size() == 3) {
                    node = directory(msr ? std::vector<std::string>{"msr"} : std::vector<std::string>{});
                } else if (p.size() == 4 && p[3] == "msr" && msr) {
                    node.type = Node::Msr;
                    node.major = kMsrMajor;
                    node.minor = n;
                    node.key = n;
                    node.writable = true;
                }
            }
        } else if (m.m_devDirectories.count(path)) {
            node = directory({});
        }
    }
    // Extra files from the description, and the directories that lead to them.
    auto file = m.m_files.find(path);
    if (file != m.m_files.end())
        return text(file->second, file->second.size());
    std::string prefix = path + "/";
    for (auto it = m.m_files.lower_bound(prefix);
         it != m.m_files.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        if (node.type == Node::None)
            node.type = Node::Directory;
        if (node.type != Node::Directory)
            break;
        std::string rest = it->first.substr(prefix.size());
        node.children.push_back(rest.substr(0, rest.find('/')));
    }
    if (node.type == Node::Directory) {
        std::sort(node.children.begin(), node.children.end());
        node.children.erase(std::unique(node.children.begin(), node.children.end()), node.children.end());
        std::vector<std::string> kept;
        for (const std::string& child : node.children)
            if (!m.removed(path + "/" + child))
                kept.push_back(child);
        node.children = std::move(kept);
    }
    return node;
}

int SimFileSystem::open(const std::string& rawPath, int flags, std::unique_ptr<File>& file, mode_t mode)
{
    std::string path = normalise(rawPath);
    if (int error = m_machine.faults().openError(path))
        return error;
    if (!modelled(path))
        return m_host.open(path, flags, file, mode);
    if (m_machine.sysfsDrivers().handles(path))
        return m_machine.sysfsDrivers().open(path, flags, file);
    std::lock_guard<std::recursive_mutex> lock(m_machine.core().mutex);
    Node node = lookupUnlocked(path);
    int access = flags & O_ACCMODE;
    bool write = access != O_RDONLY;
    if (node.type == Node::None)
        return (flags & O_CREAT) ? EACCES : ENOENT;
    if (node.type == Node::Directory)
        return write ? EISDIR : ENOTDIR; // directories are listed, not opened
    if (write && !node.writable)
        return EACCES;
    if (m_machine.trace().enabled())
        m_machine.trace().record(AccessKind::File, 0, 0, static_cast<std::uint64_t>(flags), write, -1, path);
    switch (node.type) {
    case Node::Text:
        file = std::make_unique<TextFile>(node.text, static_cast<std::int64_t>(node.size));
        return 0;
    case Node::Config: {
        PciAddress address{node.key >> 16, (node.key >> 8) & 0xFF, (node.key >> 3) & 0x1F, node.key & 7};
        file = std::make_unique<ConfigFile>(m_machine, address, static_cast<unsigned>(node.size), write);
        return 0;
    }
    case Node::Msr: {
        const LogicalCpu* cpu = m_machine.cpus().cpu(node.key);
        if (!m_machine.msrDriverLoaded() || cpu == nullptr || !cpu->online)
            return ENXIO;
        file = std::make_unique<MsrFile>(m_machine, node.key, write);
        return 0;
    }
    case Node::Memory:
        file = std::make_unique<MemoryFile>(m_machine, write);
        return 0;
    default:
        return ENOENT;
    }
}

int SimFileSystem::listDirectory(const std::string& rawPath, std::vector<std::string>& names)
{
    std::string path = normalise(rawPath);
    if (int error = m_machine.faults().openError(path))
        return error;
    if (!modelled(path))
        return m_host.listDirectory(path, names);
    if (m_machine.sysfsDrivers().handles(path))
        return m_machine.sysfsDrivers().list(path, names);
    Node node = lookup(path);
    if (node.type == Node::None)
        return ENOENT;
    if (node.type != Node::Directory)
        return ENOTDIR;
    names = node.children;
    return 0;
}

int SimFileSystem::readText(const std::string& rawPath, std::string& content)
{
    std::string path = normalise(rawPath);
    if (!modelled(path)) {
        if (int error = m_machine.faults().openError(path))
            return error;
        return m_host.readText(path, content);
    }
    std::unique_ptr<File> file;
    if (int error = open(path, O_RDONLY, file))
        return error;
    content.clear();
    char buffer[4096];
    for (std::uint64_t offset = 0;;) {
        ssize_t n = file->pread(buffer, sizeof buffer, offset);
        if (n < 0)
            return static_cast<int>(-n);
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return 0;
}

int SimFileSystem::writeText(const std::string& rawPath, const std::string& content)
{
    std::string path = normalise(rawPath);
    if (!modelled(path)) {
        if (int error = m_machine.faults().openError(path))
            return error;
        return m_host.writeText(path, content);
    }
    std::unique_ptr<File> file;
    if (int error = open(path, O_WRONLY, file))
        return error;
    ssize_t n = file->pwrite(content.data(), content.size(), 0);
    return n < 0 ? static_cast<int>(-n) : 0;
}

int SimFileSystem::stat(const std::string& rawPath, FileStatus& status)
{
    std::string path = normalise(rawPath);
    if (!modelled(path))
        return m_host.stat(path, status);
    if (m_machine.sysfsDrivers().handles(path))
        return m_machine.sysfsDrivers().stat(path, status);
    status = FileStatus();
    Node node = lookup(path);
    switch (node.type) {
    case Node::None:
        return ENOENT;
    case Node::Directory:
        status.isDirectory = true;
        status.mode = S_IFDIR | 0755;
        break;
    case Node::Text:
    case Node::Config:
        status.isRegular = true;
        status.size = node.size;
        status.mode = S_IFREG | (node.writable ? 0644 : 0444);
        break;
    case Node::Msr:
    case Node::Memory:
        status.isCharDevice = true;
        status.deviceMajor = node.major;
        status.deviceMinor = node.minor;
        status.mode = S_IFCHR | 0600;
        break;
    }
    status.exists = true;
    return 0;
}

int SimFileSystem::lstat(const std::string& rawPath, FileStatus& status)
{
    std::string path = normalise(rawPath);
    if (!modelled(path))
        return m_host.lstat(path, status);
    return stat(path, status);
}

int SimFileSystem::mkdir(const std::string& rawPath, mode_t mode)
{
    std::string path = normalise(rawPath);
    if (!modelled(path))
        return m_host.mkdir(path, mode);
    std::lock_guard<std::recursive_mutex> lock(m_machine.core().mutex);
    if (lookupUnlocked(path).type != Node::None)
        return EEXIST;
    if (path.compare(0, 5, "/dev/") != 0)
        return EPERM;
    std::string parent = path.substr(0, path.rfind('/'));
    if (lookupUnlocked(parent).type != Node::Directory)
        return ENOENT;
    m_machine.m_devDirectories.insert(path);
    return 0;
}

int SimFileSystem::mknod(const std::string& rawPath, mode_t mode, unsigned major, unsigned minor)
{
    std::string path = normalise(rawPath);
    if (!modelled(path))
        return m_host.mknod(path, mode, major, minor);
    std::lock_guard<std::recursive_mutex> lock(m_machine.core().mutex);
    if (lookupUnlocked(path).type != Node::None)
        return EEXIST;
    std::vector<std::string> p = split(path);
    unsigned cpu = 0;
    if (p.size() != 4 || p[0] != "dev" || p[1] != "cpu" || p[3] != "msr" || !parseUnsigned(p[2], cpu))
        return EPERM;
    if (lookupUnlocked("/dev/cpu/" + p[2]).type != Node::Directory)
        return ENOENT;
    if (!S_ISCHR(mode) || major != kMsrMajor || minor != cpu)
        return EPERM; // only the MSR driver's nodes are modelled
    m_machine.m_msrNodes.insert(cpu);
    return 0;
}

int SimFileSystem::unlink(const std::string& rawPath)
{
    std::string path = normalise(rawPath);
    if (!modelled(path))
        return m_host.unlink(path);
    std::lock_guard<std::recursive_mutex> lock(m_machine.core().mutex);
    Node node = lookupUnlocked(path);
    if (node.type == Node::None)
        return ENOENT;
    if (node.type != Node::Msr)
        return EPERM;
    m_machine.m_msrNodes.erase(node.key);
    return 0;
}

int SimFileSystem::rename(const std::string& rawFrom, const std::string& rawTo)
{
    std::string from = normalise(rawFrom), to = normalise(rawTo);
    if (!modelled(from) && !modelled(to))
        return m_host.rename(from, to);
    return EPERM;
}

} // namespace hvx::platform::sim
