// PCI configuration access through the kernel's sysfs configuration files, and the sysfs BAR reader.
#include "access/PciAccess.h"

#include "access/ToolLog.h"
#include "platform/Platform.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sstream>

using hvx::platform::File;
using hvx::platform::Platform;

namespace {

const char* const kDevicesDir = "/sys/bus/pci/devices";
constexpr std::size_t kBusTables = 256 * 256;

// Vendor ids of the maker's graphics and processor functions.
constexpr std::uint32_t kMakerGraphicsVendor = 0x1002;
constexpr std::uint32_t kMakerProcessorVendor = 0x1022;

} // namespace

PCI_lin::PCI_lin() : m_aConfigFd(new std::atomic<BusFiles*>[kBusTables])
{
    for (std::size_t i = 0; i < kBusTables; ++i)
        m_aConfigFd[i].store(nullptr, std::memory_order_relaxed);
}

PCI_lin::~PCI_lin()
{
    for (std::size_t i = 0; i < kBusTables; ++i) {
        BusFiles* bus = m_aConfigFd[i].load(std::memory_order_relaxed);
        if (bus == nullptr)
            continue;
        for (auto& slot : bus->files)
            delete slot.load(std::memory_order_relaxed);
        delete bus;
    }
}

std::string PCI_lin::ConfigPath(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function)
{
    char path[1024];
    int length = std::snprintf(path, sizeof path, "%s/%04x:%02x:%02x.%d/%s", kDevicesDir, segment, bus, device,
                               function, "config");
    if (length < 1 || length > 1023)
        return std::string();
    return std::string(path, static_cast<std::size_t>(length));
}

File* PCI_lin::GetConfigFile(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                             std::unique_ptr<File>& uncached)
{
    auto& fileSystem = Platform::current().fileSystem();
    if (segment > 255) {
        std::string path = ConfigPath(segment, bus, device, function);
        if (path.empty() || fileSystem.open(path, O_RDWR, uncached) != 0)
            uncached.reset();
        return uncached.get();
    }
    std::size_t busIndex = static_cast<std::size_t>(segment) << 8 | bus;
    std::size_t devfn = static_cast<std::size_t>(device & 0x1F) << 3 | (function & 7);
    BusFiles* table = m_aConfigFd[busIndex].load(std::memory_order_acquire);
    if (table != nullptr) {
        File* file = table->files[devfn].load(std::memory_order_acquire);
        if (file != nullptr)
            return file;
    }
    // First access: opening is serialised so that two threads never both open and cache the same file.
    std::lock_guard<std::mutex> lock(m_openMutex);
    table = m_aConfigFd[busIndex].load(std::memory_order_acquire);
    if (table == nullptr) {
        table = new BusFiles();
        m_aConfigFd[busIndex].store(table, std::memory_order_release);
    }
    File* file = table->files[devfn].load(std::memory_order_acquire);
    if (file != nullptr)
        return file;
    std::string path = ConfigPath(segment, bus, device, function);
    std::unique_ptr<File> opened;
    if (path.empty() || fileSystem.open(path, O_RDWR, opened) != 0 || !opened)
        return nullptr;
    file = opened.release();
    table->files[devfn].store(file, std::memory_order_release);
    return file;
}

bool PCI_lin::transferRead(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                           std::uint16_t offset, void* value, std::size_t width)
{
    std::unique_ptr<File> uncached;
    File* file = GetConfigFile(segment, bus, device, function, uncached);
    if (file == nullptr)
        return false;
    std::uint8_t bytes[4];
    ssize_t done = file->pread(bytes, width, offset);
    if (done < 0)
        return false;
    if (static_cast<std::size_t>(done) != width) {
        // Beyond the end of the file (no extended space): there is no register to report.
        std::memset(value, 0xFF, width);
        return false;
    }
    std::memcpy(value, bytes, width);
    return true;
}

bool PCI_lin::transferWrite(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                            std::uint16_t offset, const void* value, std::size_t width)
{
    std::unique_ptr<File> uncached;
    File* file = GetConfigFile(segment, bus, device, function, uncached);
    if (file == nullptr)
        return false;
    ssize_t done = file->pwrite(value, width, offset);
    return done >= 0 && static_cast<std::size_t>(done) == width;
}

bool PCI_lin::readConfig(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint32_t* v)
{
    return readDWord(b, d, f, o, v);
}

bool PCI_lin::writeConfig(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint32_t v)
{
    return writeDWord(b, d, f, o, v);
}

bool PCI_lin::readByte(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint8_t* v)
{
    return transferRead(0, b, d, f, o, v, 1);
}

bool PCI_lin::writeByte(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint8_t v)
{
    return transferWrite(0, b, d, f, o, &v, 1);
}

bool PCI_lin::readWord(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint16_t* v)
{
    return transferRead(0, b, d, f, o, v, 2);
}

bool PCI_lin::writeWord(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint16_t v)
{
    return transferWrite(0, b, d, f, o, &v, 2);
}

bool PCI_lin::readDWord(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint32_t* v)
{
    return transferRead(0, b, d, f, o, v, 4);
}

bool PCI_lin::writeDWord(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint32_t v)
{
    return transferWrite(0, b, d, f, o, &v, 4);
}

bool PCI_lin::readByteEx(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
                         std::uint8_t* v)
{
    return transferRead(s, b, d, f, o, v, 1);
}

bool PCI_lin::writeByteEx(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
                          std::uint8_t v)
{
    return transferWrite(s, b, d, f, o, &v, 1);
}

bool PCI_lin::readWordEx(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
                         std::uint16_t* v)
{
    return transferRead(s, b, d, f, o, v, 2);
}

bool PCI_lin::writeWordEx(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
                          std::uint16_t v)
{
    return transferWrite(s, b, d, f, o, &v, 2);
}

bool PCI_lin::readDWordEx(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
                          std::uint32_t* v)
{
    return transferRead(s, b, d, f, o, v, 4);
}

bool PCI_lin::writeDWordEx(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
                           std::uint32_t v)
{
    return transferWrite(s, b, d, f, o, &v, 4);
}

bool PCI::readConfigBlock(std::uint16_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint16_t, void*, std::size_t,
                          std::size_t& done)
{
    done = 0;
    return false;
}

bool PCI_lin::readConfigBlock(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t offset,
                              void* buffer, std::size_t length, std::size_t& done)
{
    done = 0;
    std::unique_ptr<File> uncached;
    File* file = GetConfigFile(s, b, d, f, uncached);
    if (file == nullptr)
        return true;
    // The kernel stops at the end of what the function has (256 or 4,096 bytes) and this user may read.
    const ssize_t count = file->pread(buffer, length, offset);
    if (count > 0)
        done = static_cast<std::size_t>(count);
    return true;
}

bool PCI_lin::deviceExists(std::uint8_t b, std::uint8_t d, std::uint8_t f)
{
    std::unique_ptr<File> uncached;
    return GetConfigFile(0, b, d, f, uncached) != nullptr;
}

bool PCI_lin::deviceExistsEx(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f)
{
    std::unique_ptr<File> uncached; // closed here for segments above 255
    return GetConfigFile(s, b, d, f, uncached) != nullptr;
}

// ---- CSysPciParser ---------------------------------------------------------------------------------------

bool CSysPciParser::GetBarInfo(const std::uint8_t location[4], int bar, std::uint64_t* address, std::uint64_t* size)
{
    char name[32];
    std::snprintf(name, sizeof name, "%04x:%02x:%02x.%01x", location[0], location[1], location[2], location[3]);
    std::string directory = std::string(kDevicesDir) + "/" + name;
    std::string vendorPath = directory + "/vendor";
    std::string configPath = directory + "/config";
    auto& fileSystem = Platform::current().fileSystem();

    std::string text;
    unsigned long vendor = 0;
    bool vendorRead = fileSystem.readText(vendorPath, text) == 0;
    if (vendorRead) {
        std::istringstream in(text);
        in >> std::hex >> vendor;
        vendorRead = !in.fail();
    }
    if (!vendorRead) {
        CToolLog::Instance().Error << "File not found in sysfs: " << vendorPath << std::endl;
        return false;
    }
    if (vendor != kMakerGraphicsVendor && vendor != kMakerProcessorVendor) {
        CToolLog::Instance().Debug << "Vendor Id not matching with KYV: " << std::hex << vendor << std::dec
                                   << std::endl;
        return false;
    }

    std::unique_ptr<File> config;
    if (fileSystem.open(configPath, O_RDONLY, config) != 0 || !config) {
        CToolLog::Instance().Error << "File not found in sysfs: " << configPath << std::endl;
        return false;
    }
    std::uint8_t classBytes[4] = {};
    ssize_t done = config->pread(classBytes, 4, 8);
    config.reset();
    if (done != 4 || classBytes[3] != 3)
        return false;
    if (bar < 0 || bar > 5)
        return false;
    return ReadResource(directory, bar, address, size);
}

bool CSysPciParser::ReadResource(const std::string& directory, int bar, std::uint64_t* address, std::uint64_t* size)
{
    std::string text;
    if (Platform::current().fileSystem().readText(directory + "/resource", text) != 0)
        return false;
    std::istringstream in(text);
    std::string line;
    for (int i = 0; i <= bar; ++i) {
        if (!std::getline(in, line))
            return false;
    }
    std::istringstream fields(line);
    std::uint64_t start = 0, end = 0;
    fields >> std::hex >> start >> end;
    if (fields.fail())
        return false;
    // The kernel lists a BAR the function does not implement as 0 to 0: there is no region to report.
    if ((start == 0 && end == 0) || end < start)
        return false;
    *address = start;
    *size = end - start + 1;
    CToolLog::Instance().Debug << "Details of device- " << directory << " BAR: " << bar << " Address: " << std::hex
                               << *address << " size: " << *size << std::dec << std::endl;
    return true;
}
