// The PCI access filter: loading "pciflt.cfg", adding entries and applying them to values read.
#include "access/PciFilter.h"

#include "access/ToolLog.h"
#include "platform/Platform.h"

#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace {

const char* const kFilterFile = "pciflt.cfg";
constexpr std::size_t kMaxLine = 127;

// A hexadecimal field as strtoul reads it (leading blanks and "0x" allowed); text that is not a number
// gives 0.
unsigned long hexField(const std::string& text)
{
    return std::strtoul(text.c_str(), nullptr, 16);
}

void logEntry(std::ostream& out, std::size_t position, const PCIAccessFilterEntry& e)
{
    out << "Index = " << position << std::endl;
    out << std::hex;
    out << "     bn_mask = 0x" << e.bn_mask << std::endl;
    out << "     dn_mask = 0x" << e.dn_mask << std::endl;
    out << "     fn_mask = 0x" << e.fn_mask << std::endl;
    out << "     bn = 0x" << e.bn << std::endl;
    out << "     dn = 0x" << e.dn << std::endl;
    out << "     fn = 0x" << e.fn << std::endl;
    out << "     offset = 0x" << e.offset << std::endl;
    out << "     size = 0x" << e.size << std::endl;
    out << "     mask = 0x" << e.mask << std::endl;
    out << "     src = 0x" << e.src << std::endl;
    out << "     dst = 0x" << e.dst << std::endl;
    out << std::dec;
}

template <typename T>
bool applyWidth(const char* name, const PCIAccessFilterEntry* entry, std::uint16_t bus, std::uint16_t device,
                std::uint16_t function, std::uint16_t offset, T* value)
{
    if (entry == nullptr)
        return false;
    auto& log = CToolLog::Instance().Debug;
    std::uint32_t current = *value;
    log << "CPCIAccessFilter::" << name << "() - match found for (" << std::hex << std::setfill('0') << std::setw(2)
        << bus << ":" << std::setw(2) << device << "." << std::setw(1) << function << "), offset = 0x" << offset
        << ", current value = 0x" << current << std::dec << std::setfill(' ') << std::endl;
    std::uint32_t changed = (current & ~entry->mask) | (entry->dst & entry->mask);
    *value = static_cast<T>(changed);
    log << "CPCIAccessFilter::" << name << "() - new value = 0x" << std::hex << static_cast<std::uint32_t>(*value)
        << std::dec << std::endl;
    return true;
}

} // namespace

CPCIAccessFilter::CPCIAccessFilter()
{
    std::string text;
    if (hvx::platform::Platform::current().fileSystem().readText(kFilterFile, text) != 0)
        return;
    Load(text);
}

CPCIAccessFilter::~CPCIAccessFilter() = default;

void CPCIAccessFilter::Load(const std::string& text)
{
    auto& log = CToolLog::Instance().Debug;
    log << "PCI access filter configuration file detected... " << std::endl;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Lines are at most 127 characters; the rest of a longer line is dropped.
        if (line.size() > kMaxLine)
            line.resize(kMaxLine);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '/')
            continue;
        std::vector<std::string> tokens;
        Tokenize(line, tokens, ":.,");
        if (tokens.size() < 12) {
            log << "CPCIAccessFilter - Parsing error at string = " << line << std::endl;
            continue;
        }
        PCIAccessFilterEntry entry;
        // The function selectors are bare hexadecimal digits: "0x" is put in front of them.
        entry.bn_mask = static_cast<std::uint16_t>(hexField("0x" + tokens[1]));
        entry.dn_mask = static_cast<std::uint16_t>(hexField("0x" + tokens[2]));
        entry.fn_mask = static_cast<std::uint16_t>(hexField("0x" + tokens[3]));
        entry.bn = static_cast<std::uint16_t>(hexField("0x" + tokens[4]));
        entry.dn = static_cast<std::uint16_t>(hexField("0x" + tokens[5]));
        entry.fn = static_cast<std::uint16_t>(hexField("0x" + tokens[6]));
        entry.offset = static_cast<std::uint16_t>(hexField(tokens[7]));
        entry.size = static_cast<std::uint16_t>(hexField(tokens[8]));
        entry.mask = static_cast<std::uint32_t>(hexField(tokens[9]));
        entry.src = static_cast<std::uint32_t>(hexField(tokens[10]));
        entry.dst = static_cast<std::uint32_t>(hexField(tokens[11]));
        m_entries.push_back(entry);
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        logEntry(log, i, m_entries[i]);
}

void CPCIAccessFilter::Tokenize(const std::string& line, std::vector<std::string>& tokens,
                                const std::string& separators)
{
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t begin = line.find_first_not_of(separators, at);
        if (begin == std::string::npos)
            break;
        std::size_t end = line.find_first_of(separators, begin);
        if (end == std::string::npos)
            end = line.size();
        tokens.push_back(line.substr(begin, end - begin));
        at = end;
    }
    auto& log = CToolLog::Instance().Debug;
    log << "Tokens = ";
    for (const auto& token : tokens)
        log << token << " :: ";
    log << std::endl;
}

void CPCIAccessFilter::AddFilter(std::uint16_t bus, std::uint16_t device, std::uint16_t function, std::uint16_t offset,
                                 std::uint16_t size, std::uint32_t mask, std::uint32_t src, std::uint32_t dst)
{
    PCIAccessFilterEntry entry;
    entry.bn_mask = 0xFF;
    entry.dn_mask = 0x1F;
    entry.fn_mask = 0x07;
    entry.bn = bus;
    entry.dn = device;
    entry.fn = function;
    entry.offset = offset;
    entry.size = size;
    entry.mask = mask;
    entry.src = src;
    entry.dst = dst;
    m_entries.push_back(entry);
}

const PCIAccessFilterEntry* CPCIAccessFilter::Find(std::uint16_t bus, std::uint16_t device, std::uint16_t function,
                                                   std::uint16_t offset, std::uint16_t size, std::uint32_t value) const
{
    for (const auto& e : m_entries) {
        if ((bus & e.bn_mask) == e.bn && (device & e.dn_mask) == e.dn && (function & e.fn_mask) == e.fn &&
            e.size == size && e.offset == offset && (e.mask & e.src) == (e.mask & value))
            return &e;
    }
    return nullptr;
}

bool CPCIAccessFilter::Apply8(std::uint16_t bus, std::uint16_t device, std::uint16_t function, std::uint16_t offset,
                              std::uint8_t* value)
{
    if (m_entries.empty())
        return false;
    return applyWidth("Apply8", Find(bus, device, function, offset, 1, *value), bus, device, function, offset, value);
}

bool CPCIAccessFilter::Apply16(std::uint16_t bus, std::uint16_t device, std::uint16_t function, std::uint16_t offset,
                               std::uint16_t* value)
{
    if (m_entries.empty())
        return false;
    return applyWidth("Apply16", Find(bus, device, function, offset, 2, *value), bus, device, function, offset, value);
}

bool CPCIAccessFilter::Apply32(std::uint16_t bus, std::uint16_t device, std::uint16_t function, std::uint16_t offset,
                               std::uint32_t* value)
{
    if (m_entries.empty())
        return false;
    return applyWidth("Apply32", Find(bus, device, function, offset, 4, *value), bus, device, function, offset, value);
}
