// Memory-mapped PCI configuration space: the ACPI search for the MCFG windows, per-bus mappings, access
// rules, and the sysfs segment and device scan.
#include "access/PciMmio.h"

#include "access/HWService.h"
#include "access/MemoryAccess.h"
#include "access/ToolLog.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <system_error>

using hvx::platform::FileStatus;
using hvx::platform::Mapping;
using hvx::platform::Platform;

namespace {

const char* const kPciBusDir = "/sys/class/pci_bus";
const char* const kPciDevicesDir = "/sys/bus/pci/devices";
const char* const kSystab = "/sys/firmware/efi/systab";
const char* const kMcfgSysfs = "/sys/firmware/acpi/tables/MCFG";

constexpr std::uint64_t kBusWindowSize = 0x100000;
constexpr std::size_t kFunctionSpace = 0x1000;
constexpr std::size_t kAcpiHeader = 36;
constexpr std::size_t kMaxTable = 0x20000;
constexpr std::uint64_t kLegacyArea = 0xE0000;
constexpr std::uint32_t kLegacyAreaLength = 0x1FFFF;

std::uint32_t le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t le64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

std::uint16_t le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

bool checksumZero(const std::uint8_t* p, std::size_t length)
{
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < length; ++i)
        sum = static_cast<std::uint8_t>(sum + p[i]);
    return sum == 0;
}

// A root pointer: the signature, the checksum of its first 20 bytes and, from revision 2 on, the checksum
// of the whole 36-byte structure.
bool validRootPointer(const std::uint8_t* p, std::size_t available)
{
    if (available < 20 || std::memcmp(p, "RSD PTR ", 8) != 0 || !checksumZero(p, 20))
        return false;
    if (p[15] >= 2) {
        if (available < kAcpiHeader)
            return false;
        std::uint32_t length = le32(p + 20);
        if (length < kAcpiHeader || length > available || !checksumZero(p, length))
            return false;
    }
    return true;
}

// The "ACPI20=<hex>" line of the EFI system table file; false when there is none.
bool systabAcpi20(const std::string& text, std::uint64_t& address)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 254)
            line.resize(254);
        std::vector<std::string> tokens;
        std::size_t at = 0;
        while (at <= line.size()) {
            std::size_t end = line.find_first_of("=\n\r", at);
            if (end == std::string::npos)
                end = line.size();
            if (end > at)
                tokens.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        if (tokens.size() < 2 || tokens[0] != "ACPI20")
            continue;
        char* rest = nullptr;
        errno = 0;
        unsigned long long value = std::strtoull(tokens[1].c_str(), &rest, 16);
        if (errno != 0 || rest == tokens[1].c_str() || *rest != '\0')
            continue;
        address = value;
        return true;
    }
    return false;
}

// Examines one directory of sysfs; ENOENT leaves `exists` false, any other error throws.
bool examineDirectory(const std::string& path, bool& exists)
{
    FileStatus status;
    int error = Platform::current().fileSystem().stat(path, status);
    if (error == ENOENT || (error == 0 && !status.exists)) {
        exists = false;
        return false;
    }
    if (error != 0)
        throw std::system_error(error, std::generic_category(), path);
    exists = true;
    return status.isDirectory;
}

// Entries of a sysfs directory that are (or lead to) directories.
std::vector<std::string> directoryEntries(const std::string& path)
{
    auto& fileSystem = Platform::current().fileSystem();
    std::vector<std::string> names;
    std::vector<std::string> result;
    int error = fileSystem.listDirectory(path, names);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), path);
    for (const auto& name : names) {
        std::string entry = path + "/" + name;
        FileStatus status;
        int statError = fileSystem.stat(entry, status);
        if (statError != 0) {
            std::cout << "\"" << entry << "\" " << std::strerror(statError) << std::endl;
            continue;
        }
        if (status.isDirectory)
            result.push_back(name);
    }
    return result;
}

// The root pointer the EFI system table file lists, as both root-pointer searches first look for it;
// logs the opening of the file.
bool systabRootPointer(std::uint64_t& address)
{
    auto& fileSystem = Platform::current().fileSystem();
    std::unique_ptr<hvx::platform::File> handle;
    fileSystem.open(kSystab, O_RDONLY, handle);
    CToolLog::Instance().Debug << "AcpiOsGetRootPointerLocal() - Unix/Linux, opening \"" << kSystab
                               << "\", result = " << static_cast<const void*>(handle.get()) << std::endl;
    std::string text;
    return handle && fileSystem.readText(kSystab, text) == 0 && systabAcpi20(text, address);
}

} // namespace

// ---- CPCIESegments ---------------------------------------------------------------------------------------

bool CPCIESegments::GetSegments(std::set<std::int32_t>& segments)
{
    bool exists = false;
    bool isDirectory = examineDirectory(kPciBusDir, exists);
    if (!exists) {
        segments.insert(0);
        return true;
    }
    if (!isDirectory)
        return true;
    for (const auto& name : directoryEntries(kPciBusDir)) {
        std::string domain = name.substr(0, name.find(':'));
        segments.insert(static_cast<std::int32_t>(std::strtol(domain.c_str(), nullptr, 16)));
    }
    return true;
}

bool CPCIESegments::GetDevices(std::set<std::uint32_t>& devices)
{
    bool exists = false;
    bool isDirectory = examineDirectory(kPciDevicesDir, exists);
    if (!exists)
        return PopulateDefaultDevices(devices);
    if (!isDirectory)
        return true;
    for (const auto& name : directoryEntries(kPciDevicesDir)) {
        std::uint32_t parts[3] = {0, 0, 0};
        std::size_t at = 0;
        for (int i = 0; i < 3 && at < name.size(); ++i) {
            std::size_t end = name.find_first_of(":.", at);
            if (end == std::string::npos)
                end = name.size();
            parts[i] = static_cast<std::uint32_t>(std::strtoul(name.substr(at, end - at).c_str(), nullptr, 16));
            at = end + 1;
        }
        devices.insert(parts[0] << 16 | (parts[1] & 0xFF) << 8 | (parts[2] & 0xFF));
    }
    return true;
}

bool CPCIESegments::PopulateDefaultDevices(std::set<std::uint32_t>& devices)
{
    std::int32_t count = 1;
    CHWService* service = m_pService != nullptr ? m_pService : &CHWService::GetInstance();
    if (!service->GetSegmentCount(count))
        CToolLog::Instance().Error
            << "CPCIESegments::PopulateDefaultDevices - failed. Cannot read no of segments successfully." << std::endl;
    for (std::int32_t segment = 0; segment < count; ++segment)
        for (std::uint32_t bus = 0; bus < 256; ++bus)
            for (std::uint32_t device = 0; device < 32; ++device)
                devices.insert(static_cast<std::uint32_t>(segment) << 16 | bus << 8 | device);
    return true;
}

// ---- pci_mmio: construction ------------------------------------------------------------------------------

pci_mmio::pci_mmio(const std::set<std::int32_t>& segments, const std::set<std::uint32_t>& devices, MMIO* mmio,
                   MemoryAccess* memory)
    : m_pMMIO(mmio), m_pMemory(memory), m_setSegments(segments)
{
    // Entries of the configuration file are read and logged, but only this object's own entries apply.
    m_Filter.Clear();
    if (!SetMCFGBaseAddress())
        throw std::runtime_error("PCI_MMIO() - cannot determine memory mapped space for PCIE ext config space");
    // A segment the system lists but the MCFG table does not describe has no window: it stays on sysfs
    // rather than reading all ones as if its buses were empty.
    for (std::int32_t segment : m_setSegments) {
        const bool described = std::any_of(m_allocations.begin(), m_allocations.end(),
                                           [segment](const Allocation& a) { return a.segment == segment; });
        if (described)
            continue;
        m_setSysfsSegments.insert(segment);
        CToolLog::Instance().Warning << "pci_mmio() - segment " << segment
                                     << " has no MCFG entry, its configuration space is accessed through sysfs."
                                     << std::endl;
    }
    MapWindows();
    FindHiddenBuses();
    BuildVFOverrides(devices);
    m_bFilterEnabled = true;
}

pci_mmio::~pci_mmio()
{
    for (auto& window : m_vBusWindow)
        if (window.mapping)
            m_pMMIO->Unmap(window.mapping, window.mappedLength);
}

int pci_mmio::ReadAcpiTable(std::uint64_t address, const char* signature, std::vector<std::uint8_t>& table,
                            const char* headerWhat, const char* tableWhat)
{
    auto& log = CToolLog::Instance().Error;
    std::uint8_t header[kAcpiHeader];
    if (!m_pMemory->Read(static_cast<std::uint32_t>(address >> 32), static_cast<std::uint32_t>(address), header,
                         kAcpiHeader, false)) {
        log << "pci_mmio::SetMCFGBaseAddress() - failed to read " << headerWhat << " at address = 0x" << std::hex
            << address << std::dec << ", size = " << kAcpiHeader << std::endl;
        return -1;
    }
    if (std::memcmp(header, signature, 4) != 0)
        return 0;
    std::uint32_t length = le32(header + 4);
    if (length > kMaxTable) {
        log << "pci_mmio::SetMCFGBaseAddress() - tabSize too large" << std::endl;
        return -1;
    }
    if (length < kAcpiHeader)
        return 0;
    table.assign(length, 0);
    if (!m_pMemory->Read(static_cast<std::uint32_t>(address >> 32), static_cast<std::uint32_t>(address), table.data(),
                         length, false)) {
        log << "pci_mmio::SetMCFGBaseAddress() - failed to read " << tableWhat << " at address = 0x" << std::hex
            << address << std::dec << ", size = " << length << std::endl;
        return -1;
    }
    // A table whose bytes do not sum to zero is not trusted.
    if (!checksumZero(table.data(), table.size())) {
        log << "pci_mmio::SetMCFGBaseAddress() - bad checksum of " << signature << " table at address = 0x" << std::hex
            << address << std::dec << std::endl;
        return 0;
    }
    return 1;
}

bool pci_mmio::ReadMCFGFromSysfs(std::vector<std::uint8_t>& table)
{
    std::unique_ptr<hvx::platform::File> file;
    if (Platform::current().fileSystem().open(kMcfgSysfs, O_RDONLY, file) != 0 || !file)
        return false;
    table.clear();
    std::uint8_t chunk[4096];
    while (table.size() < kMaxTable) {
        ssize_t done = file->pread(chunk, sizeof chunk, table.size());
        if (done < 0)
            return false;
        if (done == 0)
            break;
        table.insert(table.end(), chunk, chunk + done);
    }
    return true;
}

bool pci_mmio::TakeMCFG(const std::vector<std::uint8_t>& table)
{
    if (table.size() < 44 || std::memcmp(table.data(), "MCFG", 4) != 0)
        return false;
    std::uint32_t length = le32(table.data() + 4);
    if (length < 44 || length > table.size() || !checksumZero(table.data(), length))
        return false;
    m_allocations.clear();
    for (std::size_t at = 44; at + 16 <= length; at += 16) {
        Allocation a;
        a.base = le64(table.data() + at);
        a.segment = le16(table.data() + at + 8);
        a.startBus = table[at + 10];
        a.endBus = table[at + 11] == 0 ? 0xFF : table[at + 11];
        if (a.endBus < a.startBus || a.base == 0)
            continue;
        m_allocations.push_back(a);
    }
    // The windows are indexed by segment number.
    std::size_t count = m_setSegments.empty() ? 1 : static_cast<std::size_t>(*m_setSegments.rbegin()) + 1;
    if (!m_setSegments.empty() && (*m_setSegments.begin() < 0 || *m_setSegments.rbegin() > 0xFFFF))
        throw std::out_of_range("pci_mmio: segment number out of range");
    m_vBaseAddress.assign(count, 0);
    m_vStartBus.assign(count, 0);
    m_vEndBus.assign(count, 0);
    for (std::int32_t segment : m_setSegments) {
        bool first = true;
        for (const auto& a : m_allocations) {
            if (a.segment != segment)
                continue;
            if (first) {
                m_vBaseAddress[segment] = a.base;
                m_vStartBus[segment] = a.startBus;
                m_vEndBus[segment] = a.endBus;
                first = false;
            } else {
                m_vStartBus[segment] = std::min<std::uint16_t>(m_vStartBus[segment], a.startBus);
                m_vEndBus[segment] = std::max<std::uint16_t>(m_vEndBus[segment], a.endBus);
            }
        }
    }
    return true;
}

bool pci_mmio::SetMCFGBaseAddress()
{
    auto& debug = CToolLog::Instance().Debug;
    auto& error = CToolLog::Instance().Error;

    // The kernel's copy of the table, when it offers one, needs no search of physical memory.
    std::vector<std::uint8_t> mcfg;
    if (ReadMCFGFromSysfs(mcfg)) {
        if (TakeMCFG(mcfg)) {
            debug << "pci_mmio::SetMCFGBaseAddress() - MCFG table read from " << kMcfgSysfs << std::endl;
            return !m_vBaseAddress.empty() && m_vBaseAddress[0] != 0;
        }
        debug << "pci_mmio::SetMCFGBaseAddress() - " << kMcfgSysfs << " is not a valid MCFG table" << std::endl;
    }

    debug << "pci_mmio::SetMCFGBaseAddress() - searching for RSD PTR string" << std::endl;
    std::uint64_t root = AcpiOsGetRootPointerLocal();
    std::uint64_t tableAddress = 0;
    bool xsdt = false;
    if (root != 0) {
        std::uint8_t rsdp[kAcpiHeader] = {};
        if (!m_pMemory->Read(static_cast<std::uint32_t>(root >> 32), static_cast<std::uint32_t>(root), rsdp,
                             kAcpiHeader, false)) {
            error << "pci_mmio::SetMCFGBaseAddress() - failed to read ACPI root table at address = 0x" << std::hex
                  << root << std::dec << ", size = " << kAcpiHeader << std::endl;
            return false;
        }
        std::uint64_t xsdtAddress = le64(rsdp + 24);
        std::uint32_t rsdtAddress = le32(rsdp + 16);
        if (rsdp[15] > 1 && xsdtAddress != 0) {
            debug << "pci_mmio::SetMCFGBaseAddress() - rsdp_ptr is 64bit address in XsdtPhysicalAddress." << std::endl;
            tableAddress = xsdtAddress;
            xsdt = true;
        } else if (rsdtAddress != 0) {
            debug << "pci_mmio::SetMCFGBaseAddress() - rsdp_ptr is 32bit address in RsdtPhysicalAddress." << std::endl;
            tableAddress = rsdtAddress;
        } else {
            xsdt = GetAcpiXsdtAddress(tableAddress);
        }
    } else {
        debug << "pci_mmio::SetMCFGBaseAddress() - searching for R/XsdtPhysicalAddress when RSDP PTR not found under "
                 "1M boundary."
              << std::endl;
        xsdt = GetAcpiXsdtAddress(tableAddress);
    }
    if (tableAddress == 0) {
        error << "pci_mmio::SetMCFGBaseAddress() - cannot determine RSDT or XSDT physical address." << std::endl;
        return false;
    }

    std::vector<std::uint8_t> root_table;
    if (ReadAcpiTable(tableAddress, xsdt ? "XSDT" : "RSDT", root_table, "RSDT or XSDT table header", "RSDP table") !=
        1) {
        error << "pci_mmio::SetMCFGBaseAddress() - cannot determine RSDT or XSDT physical address." << std::endl;
        return false;
    }
    std::size_t step = xsdt ? 8 : 4;
    for (std::size_t at = kAcpiHeader; at + step <= root_table.size(); at += step) {
        std::uint64_t address = xsdt ? le64(root_table.data() + at) : le32(root_table.data() + at);
        debug << "pci_mmio::SetMCFGBaseAddress() - reading from table " << at << ", baseAddr = 0x" << std::hex
              << address << std::dec << std::endl;
        std::vector<std::uint8_t> table;
        int read = ReadAcpiTable(address, "MCFG", table, "MCFG table", "MCFG table");
        if (read < 0)
            return false;
        if (read == 0)
            continue;
        if (TakeMCFG(table))
            return !m_vBaseAddress.empty() && m_vBaseAddress[0] != 0;
    }
    return false;
}

bool pci_mmio::GetAcpiXsdtAddress(std::uint64_t& address)
{
    std::uint64_t fromFile = 0;
    if (systabRootPointer(fromFile)) {
        address = fromFile;
        CToolLog::Instance().Debug << "AcpiOsGetRootPointerLocal() - found table ACPI20, acpi_table_base = 0x"
                                   << std::hex << address << std::dec << std::endl;
    }
    std::uint8_t rsdp[kAcpiHeader] = {};
    if (!m_pMemory->Read(static_cast<std::uint32_t>(address >> 32), static_cast<std::uint32_t>(address), rsdp,
                         kAcpiHeader, false) ||
        !validRootPointer(rsdp, kAcpiHeader)) {
        address = 0;
        return false;
    }
    std::uint64_t xsdtAddress = le64(rsdp + 24);
    if (rsdp[15] >= 2 && xsdtAddress != 0) {
        address = xsdtAddress;
        return true;
    }
    address = le32(rsdp + 16);
    return false;
}

std::uint64_t pci_mmio::AcpiOsGetRootPointerLocal()
{
    auto& debug = CToolLog::Instance().Debug;
    debug << "AcpiOsGetRootPointerLocal() - begin" << std::endl;
    std::uint64_t start = kLegacyArea;
    std::uint32_t length = kLegacyAreaLength;
    std::uint64_t fromFile = 0;
    if (systabRootPointer(fromFile)) {
        start = fromFile;
        length = kAcpiHeader;
        debug << "AcpiOsGetRootPointerLocal() - found table ACPI20, acpi_table_base = 0x" << std::hex << start
              << std::dec << ", acpi_table_legnth = " << length << std::endl;
    }
    debug << "AcpiOsGetRootPointerLocal() - acpi_table_base = 0x" << std::hex << start << std::dec
          << ", acpi_table_legnth = " << length << std::endl;
    std::unique_ptr<Mapping> mapping;
    std::uint64_t mappedLength = 0;
    m_pMMIO->Map(start, length, mapping, mappedLength, 1);
    if (!mapping)
        return 0;
    debug << "AcpiOsGetRootPointerLocal() - mapping of memory mapped space for ACPI tablle completed." << std::endl;
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(length) + 7, 0);
    mapping->readBlock(MMIO::OffsetOf(*mapping, start), copy.data(), length);
    debug << "AcpiOsGetRootPointerLocal() - copied ACPI table to local memory for faster search." << std::endl;
    // A root pointer sits on a 16-byte boundary and carries valid checksums; a stray "RSD PTR" elsewhere in
    // the area is not one.
    std::uint64_t found = 0;
    for (std::size_t at = 0; at + 20 <= length; at += 16) {
        if (validRootPointer(copy.data() + at, length - at)) {
            found = start + at;
            break;
        }
    }
    m_pMMIO->Unmap(mapping, mappedLength);
    debug << "AcpiOsGetRootPointerLocal() - end" << std::endl;
    return found;
}

void pci_mmio::MapWindows()
{
    std::size_t count = m_vBaseAddress.size();
    m_vBusWindow.clear();
    m_vBusWindow.resize(256 * count);
    for (std::int32_t segment : m_setSegments) {
        for (const auto& a : m_allocations) {
            if (a.segment != segment)
                continue;
            for (unsigned bus = a.startBus; bus <= a.endBus; ++bus) {
                BusWindow& window = m_vBusWindow[static_cast<std::size_t>(segment) * 256 + bus];
                if (window.mapping)
                    continue; // an earlier allocation already serves this bus
                std::uint64_t address = a.base + bus * kBusWindowSize;
                m_pMMIO->Map(address, static_cast<std::uint32_t>(kBusWindowSize), window.mapping, window.mappedLength,
                             0);
                if (window.mapping)
                    window.accessOffset = MMIO::OffsetOf(*window.mapping, address);
            }
        }
    }
}

void pci_mmio::FindHiddenBuses()
{
    for (std::uint8_t function = 0; function < 4; ++function) {
        std::uint16_t vendor = 0, device = 0;
        std::uint8_t secondary = 0, subordinate = 0;
        if (!readWord(0, 0x15, function, 0x00, &vendor) || !readWord(0, 0x15, function, 0x02, &device) ||
            !readByte(0, 0x15, function, 0x19, &secondary) || !readByte(0, 0x15, function, 0x1A, &subordinate))
            continue;
        if (vendor != 0x1002 || device != 0x43A0 + function)
            continue;
        CToolLog::Instance().Debug << "pci_mmio() - JH800 RC port, secBN = " << unsigned(secondary)
                                   << ", subBN = " << unsigned(subordinate) << std::endl;
        for (unsigned bus = secondary; bus <= subordinate; ++bus)
            m_setHiddenDeviceBuses.insert(static_cast<std::uint16_t>(bus));
    }
}

// ---- pci_mmio: access ------------------------------------------------------------------------------------

namespace {
// The sysfs access of a segment without a window, by width.
bool sysfsRead(PCI& pci, std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
               std::uint8_t* v)
{
    return pci.readByteEx(s, b, d, f, o, v);
}
bool sysfsRead(PCI& pci, std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
               std::uint16_t* v)
{
    return pci.readWordEx(s, b, d, f, o, v);
}
bool sysfsRead(PCI& pci, std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
               std::uint32_t* v)
{
    return pci.readDWordEx(s, b, d, f, o, v);
}
bool sysfsWrite(PCI& pci, std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
                std::uint8_t v)
{
    return pci.writeByteEx(s, b, d, f, o, v);
}
bool sysfsWrite(PCI& pci, std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
                std::uint16_t v)
{
    return pci.writeWordEx(s, b, d, f, o, v);
}
bool sysfsWrite(PCI& pci, std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
                std::uint32_t v)
{
    return pci.writeDWordEx(s, b, d, f, o, v);
}
} // namespace

bool pci_mmio::checkAlignment(const char* name, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                              std::uint16_t offset, std::size_t width)
{
    if (width == 1 || offset % width == 0)
        return true;
    CToolLog::Instance().Warning << "pci_mmio::" << name << "() - bn = " << std::hex << unsigned(bus)
                                 << ", dn = " << unsigned(device) << ", fn = " << unsigned(function)
                                 << ", offset = " << offset << std::dec << " is not aligned at "
                                 << (width == 2 ? "word" : "dword") << " boundary!!" << std::endl;
    return false;
}

template <typename T>
pci_mmio::Access pci_mmio::rawRead(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                                   std::uint16_t offset, T* value, const char* name)
{
    if (!checkAlignment(name, bus, device, function, offset, sizeof(T))) {
        *value = static_cast<T>(~T(0));
        return Access::Failed;
    }
    if (m_setSysfsSegments.count(segment) != 0) {
        if (m_pSysfs && sysfsRead(*m_pSysfs, segment, bus, device, function, offset, value))
            return Access::Sysfs;
        *value = static_cast<T>(~T(0));
        return Access::Failed;
    }
    if (device != 0 && m_setHiddenDeviceBuses.count(bus) != 0) {
        *value = static_cast<T>(~T(0));
        return Access::Hidden;
    }
    if (m_setSegments.count(segment) == 0)
        return Access::Failed;
    std::uint8_t start = static_cast<std::uint8_t>(m_vStartBus[segment]);
    std::uint8_t end = static_cast<std::uint8_t>(m_vEndBus[segment]);
    if (bus < start || bus > end) {
        *value = static_cast<T>(~T(0));
        return Access::Done;
    }
    const BusWindow& window = m_vBusWindow[static_cast<std::size_t>(segment) * 256 + bus];
    // Neither a register past the function's 4 KiB nor a bus whose window is missing can be reached.
    if (device > 31 || function > 7 || offset + sizeof(T) > kFunctionSpace || !window.mapping) {
        *value = static_cast<T>(~T(0));
        return Access::Failed;
    }
    std::size_t at = window.accessOffset + static_cast<std::size_t>(device) * 0x8000 +
                     static_cast<std::size_t>(function) * 0x1000 + offset;
    if constexpr (sizeof(T) == 1)
        *value = window.mapping->read8(at);
    else if constexpr (sizeof(T) == 2)
        *value = window.mapping->read16(at);
    else
        *value = window.mapping->read32(at);
    return Access::Done;
}

template <typename T>
bool pci_mmio::rawWrite(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                        std::uint16_t offset, T value, const char* name)
{
    if (!checkAlignment(name, bus, device, function, offset, sizeof(T)))
        return false;
    if (m_setSysfsSegments.count(segment) != 0)
        return m_pSysfs && sysfsWrite(*m_pSysfs, segment, bus, device, function, offset, value);
    if (m_setSegments.count(segment) == 0)
        return false;
    std::uint8_t start = static_cast<std::uint8_t>(m_vStartBus[segment]);
    std::uint8_t end = static_cast<std::uint8_t>(m_vEndBus[segment]);
    if (bus < start || bus > end)
        return true;
    BusWindow& window = m_vBusWindow[static_cast<std::size_t>(segment) * 256 + bus];
    if (device > 31 || function > 7 || offset + sizeof(T) > kFunctionSpace || !window.mapping)
        return false;
    std::size_t at = window.accessOffset + static_cast<std::size_t>(device) * 0x8000 +
                     static_cast<std::size_t>(function) * 0x1000 + offset;
    if constexpr (sizeof(T) == 1)
        window.mapping->write8(at, value);
    else if constexpr (sizeof(T) == 2)
        window.mapping->write16(at, value);
    else
        window.mapping->write32(at, value);
    return true;
}

template <typename T>
bool pci_mmio::filtered(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::uint16_t offset, T* value)
{
    if (!m_bFilterEnabled)
        return true;
    if constexpr (sizeof(T) == 1)
        m_Filter.Apply8(bus, device, function, offset, value);
    else if constexpr (sizeof(T) == 2)
        m_Filter.Apply16(bus, device, function, offset, value);
    else
        m_Filter.Apply32(bus, device, function, offset, value);
    return true;
}

bool pci_mmio::readByteEx(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
                          std::uint8_t* v)
{
    Access a = rawRead(s, b, d, f, o, v, "readByteEx");
    return a == Access::Hidden || a == Access::Sysfs || (a == Access::Done && filtered(b, d, f, o, v));
}

bool pci_mmio::readWordEx(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
                          std::uint16_t* v)
{
    Access a = rawRead(s, b, d, f, o, v, "readWordEx");
    return a == Access::Hidden || a == Access::Sysfs || (a == Access::Done && filtered(b, d, f, o, v));
}

bool pci_mmio::readDWordEx(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
                           std::uint32_t* v)
{
    Access a = rawRead(s, b, d, f, o, v, "readDWordEx");
    return a == Access::Hidden || a == Access::Sysfs || (a == Access::Done && filtered(b, d, f, o, v));
}

bool pci_mmio::writeByteEx(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
                           std::uint8_t v)
{
    return rawWrite(s, b, d, f, o, v, "writeByteEx");
}

bool pci_mmio::writeWordEx(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
                           std::uint16_t v)
{
    return rawWrite(s, b, d, f, o, v, "writeWordEx");
}

bool pci_mmio::writeDWordEx(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint16_t o,
                            std::uint32_t v)
{
    return rawWrite(s, b, d, f, o, v, "writeDWordEx");
}

bool pci_mmio::readByte(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint8_t* v)
{
    Access a = rawRead<std::uint8_t>(0, b, d, f, o, v, "readByteEx");
    return a != Access::Failed && (a == Access::Sysfs || filtered(b, d, f, o, v));
}

bool pci_mmio::readWord(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint16_t* v)
{
    if (!checkAlignment("readWord", b, d, f, o, 2)) {
        rawRead<std::uint16_t>(0, b, d, f, o, v, "readWordEx");
        return false;
    }
    Access a = rawRead<std::uint16_t>(0, b, d, f, o, v, "readWordEx");
    return a != Access::Failed && (a == Access::Sysfs || filtered(b, d, f, o, v));
}

bool pci_mmio::readDWord(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint32_t* v)
{
    if (!checkAlignment("readDWord", b, d, f, o, 4)) {
        rawRead<std::uint32_t>(0, b, d, f, o, v, "readDWordEx");
        return false;
    }
    Access a = rawRead<std::uint32_t>(0, b, d, f, o, v, "readDWordEx");
    return a != Access::Failed && (a == Access::Sysfs || filtered(b, d, f, o, v));
}

bool pci_mmio::readConfig(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint32_t* v)
{
    return readDWord(b, d, f, o, v);
}

bool pci_mmio::writeByte(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint8_t v)
{
    return writeByteEx(0, b, d, f, o, v);
}

bool pci_mmio::writeWord(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint16_t v)
{
    checkAlignment("writeWord", b, d, f, o, 2);
    return writeWordEx(0, b, d, f, o, v);
}

bool pci_mmio::writeDWord(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint32_t v)
{
    checkAlignment("writeDWord", b, d, f, o, 4);
    return writeDWordEx(0, b, d, f, o, v);
}

bool pci_mmio::writeConfig(std::uint8_t b, std::uint8_t d, std::uint8_t f, std::uint8_t o, std::uint32_t v)
{
    return writeDWord(b, d, f, o, v);
}

bool pci_mmio::deviceExists(std::uint8_t b, std::uint8_t d, std::uint8_t f)
{
    std::uint32_t value = 0xFFFFFFFF;
    return readDWord(b, d, f, 0, &value) && value != 0xFFFFFFFF;
}

bool pci_mmio::deviceExistsEx(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint8_t f)
{
    std::uint32_t value = 0xFFFFFFFF;
    return readDWordEx(s, b, d, f, 0x100, &value) && value != 0xFFFFFFFF;
}
