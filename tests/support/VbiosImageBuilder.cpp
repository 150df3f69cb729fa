// Synthetic video BIOS images written byte by byte from the image layout.
#include "support/VbiosImageBuilder.h"

#include <cstring>
#include <stdexcept>

namespace hvx::test {

Bytes& Bytes::u8(std::uint8_t v)
{
    m_bytes.push_back(v);
    return *this;
}
Bytes& Bytes::u16(std::uint16_t v)
{
    return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8));
}
Bytes& Bytes::u32(std::uint32_t v)
{
    return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16));
}
Bytes& Bytes::raw(const std::vector<std::uint8_t>& v)
{
    m_bytes.insert(m_bytes.end(), v.begin(), v.end());
    return *this;
}
Bytes& Bytes::text(const std::string& s, bool terminate)
{
    m_bytes.insert(m_bytes.end(), s.begin(), s.end());
    if (terminate)
        m_bytes.push_back(0);
    return *this;
}
Bytes& Bytes::put8(std::size_t at, std::uint8_t v)
{
    if (m_bytes.size() < at + 1)
        m_bytes.resize(at + 1, 0);
    m_bytes[at] = v;
    return *this;
}
Bytes& Bytes::put16(std::size_t at, std::uint16_t v)
{
    return put8(at, static_cast<std::uint8_t>(v)).put8(at + 1, static_cast<std::uint8_t>(v >> 8));
}
Bytes& Bytes::put32(std::size_t at, std::uint32_t v)
{
    return put16(at, static_cast<std::uint16_t>(v)).put16(at + 2, static_cast<std::uint16_t>(v >> 16));
}

std::vector<std::uint8_t> VbiosAsm::src(std::uint8_t kind, std::uint32_t value, std::uint8_t alignment)
{
    Bytes b;
    if (kind == kReg || kind == kData)
        b.u16(static_cast<std::uint16_t>(value));
    else if (kind == kImm)
        alignment == 0 ? b.u32(value) : alignment <= 3 ? b.u16(static_cast<std::uint16_t>(value))
                                                       : b.u8(static_cast<std::uint8_t>(value));
    else
        b.u8(static_cast<std::uint8_t>(value));
    return b.data();
}

VbiosAsm& VbiosAsm::ins(Family family, std::uint8_t destKind, std::uint8_t attribute, std::uint16_t dest,
                        const std::vector<std::uint8_t>& source)
{
    m_code.u8(static_cast<std::uint8_t>(family + destKind)).u8(attribute);
    if (destKind == 0)
        m_code.u16(dest);
    else
        m_code.u8(static_cast<std::uint8_t>(dest));
    m_code.raw(source);
    return *this;
}

namespace {
void put16(std::vector<std::uint8_t>& image, std::uint32_t at, std::uint16_t v)
{
    image.at(at) = static_cast<std::uint8_t>(v);
    image.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
} // namespace

VbiosImageBuilder::VbiosImageBuilder(std::uint16_t deviceId, std::uint32_t size)
    : m_deviceId(deviceId), m_size(size), m_image(size, 0)
{
    if (size % 512 != 0 || size / 512 > 255 || size < 0x800)
        throw std::invalid_argument("image size must be a multiple of 512 between 2 KiB and 127.5 KiB");
    m_image[0] = 0x55;
    m_image[1] = 0xAA;
    m_image[2] = static_cast<std::uint8_t>(size / 512);
    std::memcpy(&m_image[0x30], " 761295520", 10);
    put16(m_image, 0x18, 0x80);
    std::memcpy(&m_image[0x80], "PCIR", 4);
    put16(m_image, 0x84, 0x1002);
    put16(m_image, 0x86, deviceId);
    put16(m_image, 0x48, kRomHeader);
    // ROM header: common header, then the fields the system reads.
    put16(m_image, kRomHeader, 0x24);
    m_image[kRomHeader + 2] = 1;
    m_image[kRomHeader + 3] = 1;
    put16(m_image, kRomHeader + 0x1E, kMasterCommand);
    put16(m_image, kRomHeader + 0x20, kMasterData);
    put16(m_image, kMasterCommand, 4 + 256 * 2);
    m_image[kMasterCommand + 2] = 1;
    m_image[kMasterCommand + 3] = 1;
    put16(m_image, kMasterData, 4 + 34 * 2);
    m_image[kMasterData + 2] = 1;
    m_image[kMasterData + 3] = 1;
}

VbiosImageBuilder& VbiosImageBuilder::romHeaderRevision(std::uint8_t format, std::uint8_t content)
{
    m_image[kRomHeader + 2] = format;
    m_image[kRomHeader + 3] = content;
    return *this;
}

std::uint32_t VbiosImageBuilder::place(const std::vector<std::uint8_t>& bytes)
{
    // The last byte carries the checksum.
    if (m_next + bytes.size() > m_size - 1)
        throw std::length_error("synthetic image is full");
    const std::uint32_t at = m_next;
    std::memcpy(&m_image[at], bytes.data(), bytes.size());
    m_next += static_cast<std::uint32_t>(bytes.size());
    m_next = (m_next + 1) & ~1u;
    return at;
}

VbiosImageBuilder& VbiosImageBuilder::boardId(const std::string& text)
{
    put16(m_image, kRomHeader + 0x0C, static_cast<std::uint16_t>(place(Bytes().text(text).data())));
    return *this;
}

VbiosImageBuilder& VbiosImageBuilder::bootMessages(const std::vector<std::string>& lines)
{
    Bytes b;
    for (const auto& line : lines)
        b.text(line);
    put16(m_image, kRomHeader + 0x10, static_cast<std::uint16_t>(place(b.data())));
    return *this;
}

VbiosImageBuilder& VbiosImageBuilder::commandTable(std::uint8_t index, std::uint8_t workBytes, std::uint8_t paramBytes,
                                                   const std::vector<std::uint8_t>& code, std::uint8_t format,
                                                   std::uint8_t content)
{
    Bytes b;
    b.u16(static_cast<std::uint16_t>(6 + code.size())).u8(format).u8(content).u8(workBytes).u8(paramBytes).raw(code);
    const std::uint32_t at = place(b.data());
    return commandEntry(index, static_cast<std::uint16_t>(at));
}

VbiosImageBuilder& VbiosImageBuilder::dataTable(std::uint8_t index, std::uint8_t format, std::uint8_t content,
                                                const Bytes& body, std::uint16_t length)
{
    Bytes b;
    b.u16(length ? length : static_cast<std::uint16_t>(4 + body.size())).u8(format).u8(content).raw(body.data());
    const std::uint32_t at = place(b.data());
    return dataEntry(index, static_cast<std::uint16_t>(at));
}

VbiosImageBuilder& VbiosImageBuilder::commandEntry(std::uint8_t index, std::uint16_t offset)
{
    m_commands[index] = offset;
    put16(m_image, kMasterCommand + 4 + 2u * index, offset);
    return *this;
}

VbiosImageBuilder& VbiosImageBuilder::dataEntry(std::uint8_t index, std::uint16_t offset)
{
    if (index >= 34)
        throw std::out_of_range("master data table has 34 entries");
    m_data[index] = offset;
    put16(m_image, kMasterData + 4 + 2u * index, offset);
    return *this;
}

VbiosImageBuilder& VbiosImageBuilder::raw(std::uint32_t offset, const std::vector<std::uint8_t>& bytes)
{
    if (offset + bytes.size() > m_size - 1)
        throw std::length_error("raw bytes past the image");
    std::memcpy(&m_image[offset], bytes.data(), bytes.size());
    return *this;
}

VbiosImageBuilder& VbiosImageBuilder::firmwareInfoBootClocks(std::uint32_t engine, std::uint32_t memory)
{
    Bytes body;
    body.put32(8 - 4, engine).put32(12 - 4, memory).put32(16 - 4, 0);
    return dataTable(4, 2, 2, body);
}

VbiosImageBuilder& VbiosImageBuilder::firmwareInfoClockControl(std::uint8_t format, std::uint8_t content,
                                                               std::uint32_t engine, std::uint32_t memory,
                                                               std::uint32_t pll, std::uint32_t maxMemory,
                                                               std::uint16_t minEngine, std::uint16_t minMemory,
                                                               std::uint16_t reference)
{
    Bytes body;
    body.put32(12 - 4, engine).put32(20 - 4, memory).put32(36 - 4, pll).put32(52 - 4, maxMemory);
    body.put16(116 - 4, minEngine).put16(122 - 4, minMemory).put16(134 - 4, reference).put16(136 - 4, 0);
    return dataTable(4, format, content, body);
}

VbiosImageBuilder& VbiosImageBuilder::firmwareInfoPower(std::uint32_t engine, std::uint32_t memory,
                                                        const std::array<std::uint16_t, 4>& voltages,
                                                        std::uint32_t driverTableId, std::uint8_t format,
                                                        std::uint8_t content)
{
    Bytes body;
    body.put32(8 - 4, engine).put32(12 - 4, memory);
    for (std::size_t i = 0; i < voltages.size(); ++i)
        body.put16(28 - 4 + 2 * i, voltages[i]);
    body.put32(60 - 4, driverTableId);
    return dataTable(4, format, content, body);
}

VbiosImageBuilder& VbiosImageBuilder::powerTable(const std::vector<std::uint8_t>& image)
{
    Bytes body;
    body.raw(std::vector<std::uint8_t>(image.begin() + 4, image.end()));
    const std::uint16_t length = static_cast<std::uint16_t>(image[0] | image[1] << 8);
    return dataTable(15, image[2], image[3], body, length);
}

VbiosImageBuilder& VbiosImageBuilder::smuInfo(std::uint32_t referenceClock)
{
    Bytes body;
    body.put32(16 - 4, referenceClock);
    return dataTable(8, 2, 1, body);
}

VbiosImageBuilder& VbiosImageBuilder::voltageInfo(std::uint8_t index, std::uint16_t base, std::uint8_t bytesPerEntry,
                                                  std::uint8_t step, std::uint8_t line, std::uint8_t address,
                                                  std::uint8_t reg, const std::vector<std::uint8_t>& entries)
{
    Bytes body;
    body.put16(4 - 4, base);
    body.put8(8 - 4, static_cast<std::uint8_t>(bytesPerEntry ? entries.size() / bytesPerEntry : entries.size()));
    body.put8(9 - 4, bytesPerEntry);
    body.put8(10 - 4, step);
    body.put8(12 - 4, line);
    body.put8(13 - 4, address);
    body.put8(14 - 4, reg);
    for (std::size_t i = 0; i < entries.size(); ++i)
        body.put8(15 - 4 + i, entries[i]);
    return dataTable(index, 1, 1, body);
}

VbiosImageBuilder& VbiosImageBuilder::voltageObjects(std::uint8_t format, const std::vector<VoltageObject>& objects,
                                                     std::uint16_t length)
{
    Bytes body;
    std::size_t at = 0;
    for (const VoltageObject& o : objects) {
        const std::size_t size = 26 + o.entries.size();
        body.put8(at, o.type);
        body.put8(at + 1, static_cast<std::uint8_t>(size));
        body.put8(at + 2, o.kind);
        body.put8(at + 3, o.line);
        body.put8(at + 4, o.address);
        body.put8(at + 5, o.reg);
        body.put16(at + 6, o.gpioReg);
        for (std::size_t i = 0; i < 8; ++i)
            body.put8(at + 8 + i, i < o.bits.size() ? o.bits[i] : 0xFF);
        body.put16(at + 18, o.base);
        body.put16(at + 20, o.step);
        body.put8(at + 22, static_cast<std::uint8_t>(o.entries.size()));
        body.put8(at + 23, o.halfStep);
        body.put8(at + 24, o.baseCode);
        body.put8(at + 25, 0);
        for (std::size_t i = 0; i < o.entries.size(); ++i)
            body.put8(at + 26 + i, o.entries[i]);
        at += size;
    }
    return dataTable(32, format, 1, body, length);
}

VbiosImageBuilder& VbiosImageBuilder::vramUsage(std::uint32_t startKb)
{
    Bytes body;
    body.put32(4 - 4, startKb).put32(8 - 4, 0);
    return dataTable(11, 2, 1, body);
}

VbiosImageBuilder& VbiosImageBuilder::indirectPrograms(const std::vector<std::uint8_t>& commands)
{
    Bytes body;
    body.raw(commands);
    return dataTable(23, 1, 1, body);
}

std::uint32_t VbiosImageBuilder::offsetOfCommandTable(std::uint8_t index) const
{
    auto found = m_commands.find(index);
    return found == m_commands.end() ? 0 : found->second;
}

std::uint32_t VbiosImageBuilder::offsetOfDataTable(std::uint8_t index) const
{
    auto found = m_data.find(index);
    return found == m_data.end() ? 0 : found->second;
}

std::vector<std::uint8_t> VbiosImageBuilder::build() const
{
    std::vector<std::uint8_t> image = m_image;
    image[m_size - 1] = 0;
    std::uint8_t sum = 0;
    for (std::uint8_t byte : image)
        sum = static_cast<std::uint8_t>(sum + byte);
    image[m_size - 1] = static_cast<std::uint8_t>(0x100 - sum);
    return image;
}

} // namespace hvx::test
