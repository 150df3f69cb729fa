// PCI configuration images with QEMU-style byte masks, BAR sizing, bridges and SR-IOV virtual functions.
#include "platform/sim/PciModel.h"

#include <cctype>
#include <cstdio>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace hvx::platform::sim {

namespace {

std::uint64_t widthMask(unsigned width)
{
    return width >= 8 ? ~0ull : ((1ull << (width * 8)) - 1);
}

bool isHexByte(const std::string& token)
{
    return token.size() == 2 && std::isxdigit(static_cast<unsigned char>(token[0])) &&
           std::isxdigit(static_cast<unsigned char>(token[1]));
}

// "off: b0 b1 ..." -> offset and bytes; false when the line is not a data line.
bool parseDataLine(const std::string& line, unsigned& offset, std::vector<std::uint8_t>& bytes)
{
    std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 4)
        return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(line[i])))
            return false;
    if (colon + 1 < line.size() && !std::isspace(static_cast<unsigned char>(line[colon + 1])))
        return false;
    offset = static_cast<unsigned>(std::stoul(line.substr(0, colon), nullptr, 16));
    std::istringstream rest(line.substr(colon + 1));
    std::string token;
    bytes.clear();
    while (rest >> token) {
        if (!isHexByte(token))
            return false;
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    }
    return !bytes.empty() && bytes.size() <= 16;
}

} // namespace

std::string PciAddress::name() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%04x:%02x:%02x.%u", segment, bus, device, function);
    return text;
}

std::array<std::uint8_t, 4096> parseConfigDump(const std::string& text, unsigned* highestByte)
{
    std::array<std::uint8_t, 4096> image{};
    std::istringstream in(text);
    std::string line;
    bool seenData = false;
    unsigned highest = 0;
    unsigned lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        while (!line.empty() && (line.back() == '\r' || std::isspace(static_cast<unsigned char>(line.back()))))
            line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        line = line.substr(start);
        unsigned offset = 0;
        std::vector<std::uint8_t> bytes;
        if (!parseDataLine(line, offset, bytes)) {
            if (!seenData)
                continue; // header line naming the function
            throw std::runtime_error("configuration dump line " + std::to_string(lineNumber) +
                                     " is malformed: " + line);
        }
        seenData = true;
        if (offset + bytes.size() > image.size())
            throw std::runtime_error("configuration dump line " + std::to_string(lineNumber) +
                                     " lies beyond 4096 bytes");
        for (std::size_t i = 0; i < bytes.size(); ++i)
            image[offset + i] = bytes[i];
        highest = std::max<unsigned>(highest, offset + static_cast<unsigned>(bytes.size()));
    }
    if (highestByte != nullptr)
        *highestByte = highest;
    return image;
}

std::string formatConfigDump(const std::uint8_t* image, unsigned length, const std::string& header)
{
    std::string text;
    if (!header.empty())
        text += header + "\n";
    char line[80];
    for (unsigned offset = 0; offset < length; offset += 16) {
        int n = std::snprintf(line, sizeof line, "%03x:", offset);
        for (unsigned i = 0; i < 16 && offset + i < length; ++i)
            n += std::snprintf(line + n, sizeof line - n, " %02x", image[offset + i]);
        text += line;
        text += "\n";
    }
    return text;
}

PciFunction::PciFunction(Core& core, PciModel& model, PciAddress address)
    : m_core(core), m_model(model), m_address(address)
{
}

PciFunction& PciFunction::config(const std::string& hexDump)
{
    m_config = parseConfigDump(hexDump);
    return *this;
}

PciFunction& PciFunction::bytes(unsigned offset, const std::vector<std::uint8_t>& data)
{
    if (offset + data.size() > m_config.size())
        throw std::out_of_range("configuration bytes beyond 4096");
    for (std::size_t i = 0; i < data.size(); ++i)
        m_config[offset + i] = data[i];
    return *this;
}

PciFunction& PciFunction::set8(unsigned offset, std::uint8_t value)
{
    return bytes(offset, {value});
}

PciFunction& PciFunction::set16(unsigned offset, std::uint16_t value)
{
    return bytes(offset, {std::uint8_t(value), std::uint8_t(value >> 8)});
}

PciFunction& PciFunction::set32(unsigned offset, std::uint32_t value)
{
    return bytes(offset,
                 {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16), std::uint8_t(value >> 24)});
}

PciFunction& PciFunction::ids(std::uint16_t vendor, std::uint16_t device)
{
    set16(0, vendor);
    return set16(2, device);
}

PciFunction& PciFunction::classCode(std::uint32_t code, std::uint8_t revision)
{
    set8(8, revision);
    set8(9, std::uint8_t(code));
    set8(10, std::uint8_t(code >> 8));
    return set8(11, std::uint8_t(code >> 16));
}

PciFunction& PciFunction::subsystem(std::uint16_t vendor, std::uint16_t device)
{
    set16(0x2C, vendor);
    return set16(0x2E, device);
}

PciFunction& PciFunction::bar(unsigned index, std::uint64_t address, std::uint64_t size, BarKind kind)
{
    bool is64 = kind == BarKind::Mem64 || kind == BarKind::Mem64Prefetch;
    if (index > 5 || (is64 && index > 4))
        throw std::out_of_range("BAR index");
    if (size == 0 || (size & (size - 1)) != 0)
        throw std::invalid_argument("BAR size must be a power of two");
    if (size < (kind == BarKind::Io ? 4u : 16u))
        throw std::invalid_argument("BAR size too small");
    m_bars[index] = Bar{kind, address, size};
    std::uint32_t low = static_cast<std::uint32_t>(address);
    switch (kind) {
    case BarKind::Io:
        low = (low & ~3u) | 1;
        break;
    case BarKind::Mem32:
        low &= ~0xFu;
        break;
    case BarKind::Mem32Prefetch:
        low = (low & ~0xFu) | 0x8;
        break;
    case BarKind::Mem64:
        low = (low & ~0xFu) | 0x4;
        break;
    case BarKind::Mem64Prefetch:
        low = (low & ~0xFu) | 0xC;
        break;
    case BarKind::None:
        low = 0;
        break;
    }
    set32(0x10 + index * 4, low);
    if (is64) {
        set32(0x14 + index * 4, static_cast<std::uint32_t>(address >> 32));
        m_bars[index + 1] = Bar{};
    }
    return *this;
}

PciFunction& PciFunction::rom(std::uint64_t address, std::uint64_t size)
{
    if (size < 2048 || (size & (size - 1)) != 0)
        throw std::invalid_argument("ROM size must be a power of two of at least 2 KiB");
    m_rom = Bar{BarKind::Mem32, address, size};
    set32(isBridge() ? 0x38 : 0x30, static_cast<std::uint32_t>(address) & ~0x7FFu);
    return *this;
}

PciFunction& PciFunction::bridge(unsigned primary, unsigned secondary, unsigned subordinate)
{
    m_config[0x0E] = (m_config[0x0E] & 0x80) | 1;
    set8(0x18, std::uint8_t(primary));
    set8(0x19, std::uint8_t(secondary));
    return set8(0x1A, std::uint8_t(subordinate));
}

PciFunction& PciFunction::sriov(const SriovSpec& spec)
{
    unsigned cap = spec.capability;
    if (cap < 0x100 || cap + 0x40 > 0x1000)
        throw std::out_of_range("SR-IOV capability offset");
    if (raw32(cap) == 0)
        set32(cap, 0x00010010); // id 0x10, version 1, last in the list
    // Link it into the extended capability list so that list walkers find it.
    if (cap != 0x100) {
        unsigned offset = 0x100;
        std::set<unsigned> seen;
        for (;;) {
            std::uint32_t header = raw32(offset);
            if (header == 0 || header == 0xFFFFFFFF)
                throw std::invalid_argument("SR-IOV capability is not reachable: no extended capability at 0x100");
            unsigned next = header >> 20;
            if (next == cap)
                break;
            if (next < 0x100 || !seen.insert(offset).second) {
                set32(offset, (header & 0x000FFFFF) | std::uint32_t(cap) << 20);
                break;
            }
            offset = next;
        }
    }
    set16(cap + 0x0C, std::uint16_t(spec.totalVfs)); // InitialVFs
    set16(cap + 0x0E, std::uint16_t(spec.totalVfs)); // TotalVFs
    set16(cap + 0x14, std::uint16_t(spec.firstVfOffset));
    set16(cap + 0x16, std::uint16_t(spec.vfStride));
    set16(cap + 0x1A, spec.vfDeviceId);
    set32(cap + 0x1C, 0x553); // supported page sizes
    set32(cap + 0x20, 1);     // system page size 4 KiB
    for (unsigned i = 0; i < 6; ++i) {
        const Bar& bar = spec.vfBars[i];
        if (bar.kind == BarKind::None)
            continue;
        bool is64 = bar.kind == BarKind::Mem64 || bar.kind == BarKind::Mem64Prefetch;
        std::uint32_t type = bar.kind == BarKind::Mem64           ? 4
                             : bar.kind == BarKind::Mem64Prefetch ? 0xC
                             : bar.kind == BarKind::Mem32Prefetch ? 8
                                                                  : 0;
        set32(cap + 0x24 + i * 4, (static_cast<std::uint32_t>(bar.address) & ~0xFu) | type);
        if (is64 && i < 5)
            set32(cap + 0x28 + i * 4, static_cast<std::uint32_t>(bar.address >> 32));
    }
    m_sriov = spec;
    return *this;
}

PciFunction& PciFunction::configLength(unsigned length)
{
    if (length != 256 && length != 4096)
        throw std::invalid_argument("configuration length must be 256 or 4096");
    m_configLength = length;
    return *this;
}

PciFunction& PciFunction::writable(unsigned offset, unsigned length, std::uint8_t mask)
{
    m_overrides.push_back({offset, length, mask, 0});
    return *this;
}

PciFunction& PciFunction::w1c(unsigned offset, unsigned length, std::uint8_t mask)
{
    m_overrides.push_back({offset, length, 0, mask});
    return *this;
}

PciFunction& PciFunction::readOnly(unsigned offset, unsigned length)
{
    m_overrides.push_back({offset, length, 0, 0});
    return *this;
}

std::uint32_t PciFunction::raw32(unsigned offset) const
{
    return offset + 4 > 4096
               ? 0xFFFFFFFF
               : std::uint32_t(m_config[offset]) | std::uint32_t(m_config[offset + 1]) << 8 |
                     std::uint32_t(m_config[offset + 2]) << 16 | std::uint32_t(m_config[offset + 3]) << 24;
}

std::uint16_t PciFunction::raw16(unsigned offset) const
{
    return offset + 2 > 4096 ? 0xFFFF : std::uint16_t(m_config[offset] | m_config[offset + 1] << 8);
}

void PciFunction::setBarMasks(unsigned offset, const Bar& bar)
{
    bool is64 = bar.kind == BarKind::Mem64 || bar.kind == BarKind::Mem64Prefetch;
    std::uint64_t sizeMask = ~(bar.size - 1);
    std::uint32_t low = static_cast<std::uint32_t>(sizeMask) & (bar.kind == BarKind::Io ? ~3u : ~0xFu);
    if (!is64 && bar.kind != BarKind::Io && bar.size > 0xFFFFFFFFull)
        low = 0;
    for (unsigned i = 0; i < 4; ++i)
        m_wmask[offset + i] = std::uint8_t(low >> (8 * i));
    if (is64) {
        std::uint32_t high = static_cast<std::uint32_t>(sizeMask >> 32);
        for (unsigned i = 0; i < 4; ++i)
            m_wmask[offset + 4 + i] = std::uint8_t(high >> (8 * i));
    }
}

void PciFunction::applyDefaultMasks()
{
    m_wmask.fill(0);
    m_w1cmask.fill(0);
    auto rw = [this](unsigned offset, std::initializer_list<std::uint8_t> masks) {
        for (std::uint8_t m : masks)
            m_wmask[offset++] = m;
    };
    auto rw1c = [this](unsigned offset, std::initializer_list<std::uint8_t> masks) {
        for (std::uint8_t m : masks)
            m_w1cmask[offset++] = m;
    };
    bool bridge = isBridge();
    rw(0x04, {0x47, 0x05}); // I/O, memory, bus master, parity; SERR, INTx disable
    rw1c(0x06, {0x00, 0xF9});
    rw(0x0C, {0xFF, 0xFF}); // cache line size, latency timer
    rw(0x3C, {0xFF});       // interrupt line
    unsigned barCount = bridge ? 2 : 6;
    if (!isVirtualFunction())
        for (unsigned i = 0; i < barCount; ++i)
            if (m_bars[i].kind != BarKind::None)
                setBarMasks(0x10 + i * 4, m_bars[i]);
    if (m_rom.size != 0) {
        std::uint32_t mask = (static_cast<std::uint32_t>(~(m_rom.size - 1)) & 0xFFFFF800u) | 1;
        unsigned offset = bridge ? 0x38 : 0x30;
        for (unsigned i = 0; i < 4; ++i)
            m_wmask[offset + i] = std::uint8_t(mask >> (8 * i));
    }
    if (bridge) {
        rw(0x18, {0xFF, 0xFF, 0xFF, 0xFF}); // primary, secondary, subordinate, latency
        rw(0x1C, {0xF0, 0xF0});             // I/O base and limit
        rw1c(0x1E, {0x00, 0xF9});           // secondary status
        rw(0x20, {0xF0, 0xFF, 0xF0, 0xFF}); // memory base and limit
        rw(0x24, {0xF0, 0xFF, 0xF0, 0xFF}); // prefetchable base and limit
        rw(0x28, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        rw(0x30, {0xFF, 0xFF, 0xFF, 0xFF}); // I/O upper halves
        rw(0x3E, {0xFF, 0x0F});             // bridge control
    }
    // Standard capabilities, at most 48.
    if (m_config[0x06] & 0x10) {
        unsigned pointer = m_config[0x34] & 0xFC;
        std::set<unsigned> seen;
        for (int step = 0; step < 48 && pointer >= 0x40 && pointer < 0x100 && seen.insert(pointer).second; ++step) {
            unsigned id = m_config[pointer];
            unsigned cap = pointer;
            switch (id) {
            case 0x01: // power management
                rw(cap + 4, {0x03, 0x01});
                rw1c(cap + 4, {0x00, 0x80});
                break;
            case 0x05: { // MSI
                bool is64 = m_config[cap + 2] & 0x80;
                rw(cap + 2, {0x71});
                rw(cap + 4, {0xFC, 0xFF, 0xFF, 0xFF});
                if (is64)
                    rw(cap + 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
                else
                    rw(cap + 8, {0xFF, 0xFF});
                break;
            }
            case 0x10: // PCI Express
                rw(cap + 0x08, {0xFF, 0x7F});
                rw1c(cap + 0x0A, {0x0F});
                rw(cap + 0x10, {0xFB, 0x0F});
                rw1c(cap + 0x12, {0x00, 0xC0});
                rw(cap + 0x18, {0xFF, 0x1F});
                rw1c(cap + 0x1A, {0x1F, 0x01});
                rw(cap + 0x1C, {0x1F});
                rw1c(cap + 0x22, {0x01});
                rw(cap + 0x28, {0xFF, 0xFF});
                rw(cap + 0x30, {0xFF, 0xFF});
                rw1c(cap + 0x32, {0x00, 0x00});
                break;
            default:
                break;
            }
            pointer = m_config[pointer + 1] & 0xFC;
        }
    }
    // Extended capabilities, at most 480.
    unsigned offset = 0x100;
    std::set<unsigned> seen;
    for (int step = 0; step < 480 && offset >= 0x100 && offset + 4 <= 0x1000 && seen.insert(offset).second; ++step) {
        std::uint32_t header = raw32(offset);
        if (header == 0 || header == 0xFFFFFFFF)
            break;
        unsigned id = header & 0xFFFF;
        if (id == 0x0001 && offset + 0x1C <= 0x1000) { // advanced error reporting
            rw1c(offset + 0x04, {0xFF, 0xFF, 0xFF, 0xFF});
            rw(offset + 0x08, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
            rw1c(offset + 0x10, {0xFF, 0xFF, 0xFF, 0xFF});
            rw(offset + 0x14, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        } else if (id == 0x0010 && offset + 0x40 <= 0x1000) { // SR-IOV
            rw(offset + 0x08, {0x1F, 0x00});
            rw(offset + 0x10, {0xFF, 0xFF});
            rw(offset + 0x20, {0xFF, 0xFF, 0xFF, 0xFF});
        }
        offset = header >> 20;
    }
    if (m_sriov) {
        unsigned cap = m_sriov->capability;
        rw(cap + 0x08, {0x1F, 0x00}); // VF Enable, migration, MSE, ARI hierarchy
        rw(cap + 0x10, {0xFF, 0xFF}); // NumVFs
        rw(cap + 0x20, {0xFF, 0xFF, 0xFF, 0xFF});
        for (unsigned i = 0; i < 6; ++i)
            if (m_sriov->vfBars[i].kind != BarKind::None)
                setBarMasks(cap + 0x24 + i * 4, m_sriov->vfBars[i]);
    }
    for (const MaskOverride& o : m_overrides)
        for (unsigned i = o.offset; i < o.offset + o.length && i < 4096; ++i) {
            m_wmask[i] = o.w;
            m_w1cmask[i] = o.c;
        }
}

std::uint8_t PciFunction::byteOf(unsigned offset) const
{
    return m_config[offset];
}

void PciFunction::writeByte(unsigned offset, std::uint8_t value)
{
    std::uint8_t w = m_wmask[offset];
    std::uint8_t c = m_w1cmask[offset];
    std::uint8_t cfg = m_config[offset];
    cfg = std::uint8_t((cfg & ~w) | (value & w));
    cfg = std::uint8_t(cfg & ~(value & c));
    m_config[offset] = cfg;
}

bool PciFunction::read(std::uint64_t offset, unsigned width, std::uint64_t& value)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    std::uint64_t result = 0;
    if (offset + width > 4096) {
        result = widthMask(width);
    } else {
        unsigned done = 0;
        while (done < width) {
            unsigned at = static_cast<unsigned>(offset) + done;
            unsigned room = 4 - (at & 3);
            unsigned part = width - done < room ? width - done : room;
            std::uint64_t piece = 0;
            auto hook = m_hooks.empty() ? m_hooks.end() : m_hooks.find(at & ~3u);
            if (hook != m_hooks.end() && hook->second.first) {
                piece = hook->second.first(at, part) & widthMask(part);
            } else {
                for (unsigned i = 0; i < part; ++i)
                    piece |= std::uint64_t(m_config[at + i]) << (8 * i);
            }
            result |= piece << (8 * done);
            done += part;
        }
    }
    value = result;
    if (m_core.trace.enabled())
        m_core.trace.record(AccessKind::Config,
                            configTraceAddress(m_address.segment, m_address.bus, m_address.device, m_address.function,
                                               static_cast<unsigned>(offset)),
                            width, result, false);
    return true;
}

bool PciFunction::write(std::uint64_t offset, unsigned width, std::uint64_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    value &= widthMask(width);
    if (m_core.trace.enabled())
        m_core.trace.record(AccessKind::Config,
                            configTraceAddress(m_address.segment, m_address.bus, m_address.device, m_address.function,
                                               static_cast<unsigned>(offset)),
                            width, value, true);
    if (offset + width > 4096)
        return true;
    unsigned done = 0;
    while (done < width) {
        unsigned at = static_cast<unsigned>(offset) + done;
        unsigned room = 4 - (at & 3);
        unsigned part = width - done < room ? width - done : room;
        std::uint64_t piece = (value >> (8 * done)) & widthMask(part);
        auto hook = m_hooks.empty() ? m_hooks.end() : m_hooks.find(at & ~3u);
        if (hook != m_hooks.end() && hook->second.second) {
            hook->second.second(at, part, piece);
        } else {
            for (unsigned i = 0; i < part; ++i)
                writeByte(at + i, std::uint8_t(piece >> (8 * i)));
        }
        done += part;
    }
    if (m_sriov) {
        unsigned control = m_sriov->capability + 0x08;
        unsigned numVfs = m_sriov->capability + 0x10;
        bool touches = [&](unsigned first, unsigned last) {
            return offset <= last && offset + width > first;
        }(control, numVfs + 1);
        if (touches)
            refreshVirtualFunctions();
    }
    return true;
}

void PciFunction::hook(std::uint64_t offset, ReadHook onRead, WriteHook onWrite)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    auto& entry = m_hooks[static_cast<unsigned>(offset) & ~3u];
    if (onRead)
        entry.first = std::move(onRead);
    if (onWrite)
        entry.second = std::move(onWrite);
}

void PciFunction::refreshVirtualFunctions()
{
    const SriovSpec& spec = *m_sriov;
    unsigned cap = spec.capability;
    bool enabled = raw16(cap + 0x08) & 1;
    unsigned count = std::min<unsigned>(raw16(cap + 0x10), spec.totalVfs);
    if (!enabled)
        count = 0;
    if (count == m_vfs.size())
        return;
    for (auto& vf : m_vfs)
        m_model.detach(vf->address());
    m_vfs.clear();
    std::array<std::uint8_t, 4096> image{};
    if (!spec.vfConfig.empty()) {
        image = parseConfigDump(spec.vfConfig);
    } else {
        for (unsigned i = 0; i < 0x40; ++i)
            image[i] = m_config[i];
        image[0x06] &= ~0x10; // no capability list of its own
        image[0x34] = 0;
        image[0x0E] = 0;
    }
    for (unsigned i = 0; i < 4; ++i)
        image[i] = 0xFF; // a VF's vendor and device id read all ones
    for (unsigned i = 0x10; i < 0x28; ++i)
        image[i] = 0; // its BARs read 0
    for (unsigned i = 0x30; i < 0x34; ++i)
        image[i] = 0;
    image[0x04] = 0;
    image[0x05] = 0;
    std::uint16_t rid = static_cast<std::uint16_t>(m_address.bus << 8 | m_address.device << 3 | m_address.function);
    for (unsigned k = 0; k < count; ++k) {
        std::uint16_t vfRid = static_cast<std::uint16_t>(rid + spec.firstVfOffset + k * spec.vfStride);
        PciAddress address{m_address.segment, unsigned(vfRid >> 8), unsigned((vfRid >> 3) & 0x1F), unsigned(vfRid & 7)};
        auto vf = std::make_shared<PciFunction>(m_core, m_model, address);
        vf->m_config = image;
        vf->m_physical = this;
        vf->m_vfIndex = k;
        vf->m_configLength = 4096;
        for (unsigned i = 0; i < 6; ++i) {
            const Bar& bar = spec.vfBars[i];
            if (bar.kind != BarKind::None)
                vf->m_bars[i] = Bar{bar.kind, bar.address + k * bar.size, bar.size};
        }
        vf->applyDefaultMasks();
        vf->m_wmask[0x04] = 0x04; // only bus master is a VF's own
        vf->m_wmask[0x05] = 0;
        m_model.attach(vf);
        m_vfs.push_back(vf);
    }
}

std::uint16_t PciFunction::sysfsVendor() const
{
    return m_physical ? m_physical->raw16(0) : raw16(0);
}

std::uint16_t PciFunction::sysfsDevice() const
{
    return m_physical ? m_physical->m_sriov->vfDeviceId : raw16(2);
}

std::uint32_t PciFunction::sysfsClass() const
{
    return raw32(8) >> 8;
}

std::string PciFunction::resourceText() const
{
    auto line = [](std::uint64_t start, std::uint64_t size, std::uint64_t flags) {
        char text[80];
        std::uint64_t end = size ? start + size - 1 : 0;
        if (!size)
            start = flags = 0;
        std::snprintf(text, sizeof text, "0x%016llx 0x%016llx 0x%016llx\n", static_cast<unsigned long long>(start),
                      static_cast<unsigned long long>(end), static_cast<unsigned long long>(flags));
        return std::string(text);
    };
    auto flagsOf = [](const Bar& bar) -> std::uint64_t {
        switch (bar.kind) {
        case BarKind::Io:
            return 0x40101;
        case BarKind::Mem32:
            return 0x40200;
        case BarKind::Mem32Prefetch:
            return 0x42208;
        case BarKind::Mem64:
            return 0x140204;
        case BarKind::Mem64Prefetch:
            return 0x14220C;
        case BarKind::None:
            return 0;
        }
        return 0;
    };
    std::string text;
    for (const Bar& bar : m_bars)
        text += line(bar.address, bar.kind == BarKind::None ? 0 : bar.size, flagsOf(bar));
    text += line(m_rom.address, m_rom.size, 0x46200);
    for (unsigned i = 0; i < 6; ++i) {
        if (m_sriov && m_sriov->vfBars[i].kind != BarKind::None) {
            const Bar& bar = m_sriov->vfBars[i];
            text += line(bar.address, bar.size * m_sriov->totalVfs, flagsOf(bar));
        } else {
            text += line(0, 0, 0);
        }
    }
    if (isBridge())
        for (unsigned i = 0; i < 4; ++i)
            text += line(0, 0, 0);
    return text;
}

PciFunction& PciModel::add(PciAddress address)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    auto it = m_functions.find(address.key());
    if (it != m_functions.end())
        return *it->second;
    auto function = std::make_shared<PciFunction>(m_core, *this, address);
    m_functions[address.key()] = function;
    return *function;
}

void PciModel::attach(std::shared_ptr<PciFunction> function)
{
    m_functions[function->address().key()] = std::move(function);
}

void PciModel::detach(const PciAddress& address)
{
    m_functions.erase(address.key());
}

namespace {

// The function at an address in a model's function map; the caller holds the core's lock.
template <class Functions>
PciFunction* functionIn(const Functions& functions, unsigned segment, unsigned bus, unsigned device, unsigned function)
{
    const PciAddress address{segment, bus & 0xFF, device & 0x1F, function & 7};
    auto it = functions.find(address.key());
    return it == functions.end() ? nullptr : it->second.get();
}

} // namespace

PciFunction* PciModel::find(unsigned segment, unsigned bus, unsigned device, unsigned function) const
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    return functionIn(m_functions, segment, bus, device, function);
}

std::vector<PciFunction*> PciModel::functions() const
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    std::vector<PciFunction*> result;
    for (const auto& entry : m_functions)
        result.push_back(entry.second.get());
    return result;
}

std::uint64_t PciModel::configRead(unsigned segment, unsigned bus, unsigned device, unsigned function, unsigned offset,
                                   unsigned width)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    if (PciFunction* f = functionIn(m_functions, segment, bus, device, function)) {
        std::uint64_t value = 0;
        f->read(offset, width, value);
        return value;
    }
    std::uint64_t value = widthMask(width);
    if (m_core.trace.enabled())
        m_core.trace.record(AccessKind::Config, configTraceAddress(segment, bus, device, function, offset), width,
                            value, false);
    return value;
}

void PciModel::configWrite(unsigned segment, unsigned bus, unsigned device, unsigned function, unsigned offset,
                           unsigned width, std::uint64_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    if (PciFunction* f = functionIn(m_functions, segment, bus, device, function)) {
        f->write(offset, width, value);
        return;
    }
    if (m_core.trace.enabled())
        m_core.trace.record(AccessKind::Config, configTraceAddress(segment, bus, device, function, offset), width,
                            value & widthMask(width), true);
}

std::vector<std::pair<unsigned, unsigned>> PciModel::buses() const
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    std::set<std::pair<unsigned, unsigned>> set;
    for (const auto& entry : m_functions) {
        const PciFunction& f = *entry.second;
        set.insert({f.address().segment, f.address().bus});
        if (f.isBridge())
            set.insert({f.address().segment, f.raw16(0x18) >> 8 & 0xFF});
    }
    return {set.begin(), set.end()};
}

void PciModel::finish()
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    for (auto& entry : m_functions)
        entry.second->applyDefaultMasks();
    for (auto& entry : m_functions)
        if (entry.second->m_sriov)
            entry.second->refreshVirtualFunctions();
}

} // namespace hvx::platform::sim
