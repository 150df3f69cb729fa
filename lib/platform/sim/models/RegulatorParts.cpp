// The regulator parts of the I2C bus model and their presets.
#include "platform/sim/models/RegulatorParts.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace hvx::platform::sim {
namespace {

std::uint64_t numberOf(const nlohmann::json& value, const std::string& what)
{
    if (value.is_number_unsigned() || value.is_number_integer())
        return value.get<std::uint64_t>();
    if (value.is_string())
        return std::stoull(value.get<std::string>(), nullptr, 0);
    throw std::runtime_error("I2C description: " + what + " is not a number");
}

std::uint8_t byteOf(const nlohmann::json& value, const std::string& what)
{
    const std::uint64_t n = numberOf(value, what);
    if (n > 0xFF)
        throw std::runtime_error("I2C description: " + what + " is not a byte");
    return static_cast<std::uint8_t>(n);
}

// The telemetry byte (volts * 128) of a VID code on the 1.55 V - 6.25 mV scale.
std::uint8_t telemetryOfVid(std::uint8_t code)
{
    const double volts = (248 - static_cast<int>(code)) * 0.00625;
    const double value = std::round(volts * 128);
    return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

} // namespace

// ---- byte-register regulators

bool ByteRegulatorPart::isPreset(const std::string& kind)
{
    static const std::set<std::string> kinds = {"uP6266", "CHIL8214", "CHIL8228", "NCP81022", "IR3564",
                                                "IR3567", "IR35217",  "STL6788A", "VT1165",   "VT1556M"};
    return kinds.count(kind) != 0;
}

std::unique_ptr<ByteRegulatorPart> ByteRegulatorPart::preset(const std::string& kind)
{
    auto p = std::make_unique<ByteRegulatorPart>();
    auto& r = *p;
    if (kind == "uP6266") {
        r.reg(0xD0) = 0x12;
        r.reg(0xD3) = 0x80; // the SVI register drives the output
        r.reg(0xD2) = 80;   // 1.0 V
    } else if (kind == "CHIL8214") {
        r.reg(0x92) = 0x43;
        r.reg(0x8D) = 128; // 1.0 V
        r.onWrite(0x62, [](ByteRegulatorPart& part, std::uint8_t code) {
            part.reg(0x8D) = static_cast<std::uint8_t>(std::lround(((code - 1) * 0.00625 + 0.3125) * 128) & 0xFF);
        });
    } else if (kind == "CHIL8228") {
        r.reg(0x8C) = 0x0E;
        r.reg(0xCE) = 0x01; // VID format
        r.reg(0x40) = 111;  // 1.0 V
        r.reg(0x41) = 111;
        r.onWrite(0xC6, [](ByteRegulatorPart& part, std::uint8_t code) { part.reg(0x40) = code; });
        r.onWrite(0xCA, [](ByteRegulatorPart& part, std::uint8_t code) { part.reg(0x41) = code; });
    } else if (kind == "NCP81022") {
        r.reg(0xD2) = 0x01;
        r.reg(0x8B) = 88; // 1.0 V
        r.onWrite(0x21, [](ByteRegulatorPart& part, std::uint8_t code) { part.reg(0x8B) = code; });
    } else if (kind == "IR3564" || kind == "IR3567") {
        r.reg(0xCD) = kind == "IR3564" ? 0x40 : 0x42;
        for (std::uint8_t reg = 0x42; reg <= 0x46; ++reg)
            r.reg(reg) = 0x58; // 1.0 V
        r.reg(0x9A) = 128;
        r.reg(0x9B) = 128;
        r.onWrite(0x42, [](ByteRegulatorPart& part, std::uint8_t code) { part.reg(0x9A) = telemetryOfVid(code); });
        r.onWrite(0x46, [](ByteRegulatorPart& part, std::uint8_t code) { part.reg(0x9B) = telemetryOfVid(code); });
    } else if (kind == "IR35217") {
        r.reg(0xFB) = 0x4D;
        r.reg(0xB0) = 0x58; // loop 1 at 1.0 V from the serial VID interface
        r.reg(0xB1) = 0x68; // loop 2 at 0.9 V
    } else if (kind == "STL6788A") {
        r.reg(0xD0) = 0x53;
        r.reg(0xD3) = 0x80 | 28; // 1.0 V
    } else if (kind == "VT1165") {
        r.reg(0x1A) = 0x0A;
        r.reg(0x04) = 0x08; // no VID type: SVID mode
        r.reg(0x19) = 0x01; // reference override
        r.reg(0x1C) = 0x00;
        for (std::uint8_t reg = 0x15; reg <= 0x18; ++reg)
            r.reg(reg) = 44; // 1.0 V
    } else if (kind == "VT1556M") {
        r.reg(0x1A) = 0x02;
        r.reg(0x02) = 0x07; // no set-point offset
        r.wordRegister(0x1C, 0x00, 75); // Vnom: half-step bit, DAC code; 1.0 V
        r.wordRegister(0x36, 0x00, 0x00);
        r.onWrite(0x18, [](ByteRegulatorPart& part, std::uint8_t code) {
            part.wordRegister(0x1C, static_cast<std::uint8_t>(part.reg(0x20) & 0x80), code);
        });
    } else {
        throw std::runtime_error("I2C description: unknown regulator part " + kind);
    }
    return p;
}

bool ByteRegulatorPart::write(const std::vector<std::uint8_t>& bytes, std::uint64_t nowNs)
{
    if (!bytes.empty() && m_nakRegisters.count(bytes[0]))
        return false;
    return I2CRegisterPart::write(bytes, nowNs);
}

bool ByteRegulatorPart::read(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t nowNs)
{
    if (m_nakRegisters.count(m_pointer))
        return false;
    auto word = m_words.find(m_pointer);
    m_inWord = word != m_words.end();
    if (m_inWord) {
        if (consumeNak())
            return false;
        bytes.assign(word->second.begin(), word->second.end());
        bytes.resize(count, 0xFF);
        m_wordNext = count;
        return true;
    }
    return I2CRegisterPart::read(bytes, count, nowNs);
}

bool ByteRegulatorPart::readMore(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t nowNs)
{
    if (!m_inWord)
        return I2CRegisterPart::readMore(bytes, count, nowNs);
    const auto& word = m_words[m_pointer];
    bytes.clear();
    for (std::size_t i = 0; i < count; ++i, ++m_wordNext)
        bytes.push_back(m_wordNext < word.size() ? word[m_wordNext] : 0xFF);
    return true;
}

void ByteRegulatorPart::onWritten(std::uint8_t reg)
{
    auto hook = m_hooks.find(reg);
    if (hook != m_hooks.end())
        hook->second(*this, m_regs[reg]);
}

void ByteRegulatorPart::beforeRead(std::uint8_t reg)
{
    auto sequence = m_sequences.find(reg);
    if (sequence == m_sequences.end() || sequence->second.empty())
        return;
    m_regs[reg] = sequence->second.front();
    if (sequence->second.size() > 1)
        sequence->second.erase(sequence->second.begin());
}

// ---- PMBus

bool PmBusPart::isPreset(const std::string& kind)
{
    static const std::set<std::string> kinds = {"ISL69147",   "ISL68301", "XDPE132G5A", "XDPE132G5D", "TDA38725",
                                                "XDPE192C3B", "MP2852",   "XDPE14286",  "MP2856G",    "MP2825",
                                                "MP2868",     "RAA22961", "RAA229200"};
    return kinds.count(kind) != 0;
}

std::unique_ptr<PmBusPart> PmBusPart::preset(const std::string& kind)
{
    auto p = std::make_unique<PmBusPart>();
    auto word = [](unsigned v) { return std::vector<std::uint8_t>{std::uint8_t(v & 0xFF), std::uint8_t(v >> 8)}; };
    p->readVoutFollowsCommand(true);
    if (kind == "ISL69147") {
        p->set(0xAD, {0x00, 0x26, 0xD2, 0x49});
        p->set(0x8B, word(1000));
    } else if (kind == "ISL68301") {
        p->setBlock(0xAD, {0x49, 0xA0, 0x2F, 0x00});
        p->set(0x20, {0x13}); // linear, exponent -13
        p->set(0x8B, word(6554));
    } else if (kind == "XDPE132G5A") {
        p->setBlock(0xAD, {0x7C});
        p->set(0x20, {0x18}); // linear, exponent -8
        p->set(0x8B, word(256));
    } else if (kind == "XDPE132G5D" || kind == "TDA38725" || kind == "XDPE192C3B") {
        p->setBlock(0xAD, {static_cast<std::uint8_t>(kind == "XDPE132G5D" ? 0x76 : kind == "TDA38725" ? 0x92 : 0x8C)});
        p->set(0x20, {0x1C}); // linear, exponent -4
        p->set(0x8B, word(16));
    } else if (kind == "MP2852") {
        p->setBlock(0x9A, {'M', 'P', 'S', '2', '8', '5', '2'});
        p->set(0xC1, {0x00, 0x40}); // VID step 1: 5 mV
        p->set(0x20, {0x40});       // direct
        p->set(0x29, {0x20});       // scale loop 1
        p->set(0x8B, word(200));
    } else if (kind == "XDPE14286") {
        p->setBlock(0x9A, {0x14, 0x28, 0x60, 0x01});
        p->set(0x8B, {88}); // 1.0 V on the VID scale
        p->readVoutFollowsCommand(false);
    } else if (kind == "MP2856G") {
        p->setBlock(0x9A, {0x00, 0x56});
        p->setBlock(0x5E, {0x00, 0x00}); // VID mode
        p->set(0x8B, word(200));
    } else if (kind == "MP2825") {
        p->set(0x85, {0x00, 0x25});
        p->set(0xA8, word(200));
    } else if (kind == "MP2868") {
        p->setBlock(0x9A, {0x68, 0x28});
        p->setBlock(0x5E, {0x08, 0x00}); // linear mode
        p->set(0x8B, word(256));
    } else if (kind == "RAA22961" || kind == "RAA229200") {
        p->setBlock(0xAD, {0x49, 0xD2, static_cast<std::uint8_t>(kind == "RAA22961" ? 0x8B : 0xD2), 0x00});
        p->set(0xF0, {0x00, 0x00, 0x00, 0x00});
        p->set(0x8B, word(1000));
    } else {
        throw std::runtime_error("I2C description: unknown PMBus part " + kind);
    }
    return p;
}

void PmBusPart::set(std::uint8_t command, std::vector<std::uint8_t> bytes, std::uint8_t page)
{
    m_regs[{page, command}] = std::move(bytes);
}

void PmBusPart::setBlock(std::uint8_t command, const std::vector<std::uint8_t>& data, std::uint8_t page)
{
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(data.size())};
    bytes.insert(bytes.end(), data.begin(), data.end());
    set(command, std::move(bytes), page);
}

std::vector<std::uint8_t> PmBusPart::get(std::uint8_t command, std::uint8_t page) const
{
    auto own = m_regs.find({page, command});
    if (own != m_regs.end())
        return own->second;
    auto shared = m_regs.find({0xFF, command});
    return shared == m_regs.end() ? std::vector<std::uint8_t>{} : shared->second;
}

bool PmBusPart::write(const std::vector<std::uint8_t>& bytes, std::uint64_t)
{
    if (consumeNak())
        return false;
    if (bytes.empty())
        return true;
    m_command = bytes[0];
    if (bytes.size() == 1)
        return true; // the command of a read that follows
    const std::vector<std::uint8_t> data(bytes.begin() + 1, bytes.end());
    m_writes.push_back({m_page, m_command, data});
    if (m_command == 0x00) {
        if (m_nakPage)
            return false;
        m_page = data[0];
        return true;
    }
    m_regs[{m_page, m_command}] = data;
    if (m_follow && m_command == 0x21)
        m_regs[{m_page, 0x8B}] = data;
    return true;
}

bool PmBusPart::read(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t)
{
    if (consumeNak())
        return false;
    bytes = get(m_command, m_page);
    if (m_command == 0x00)
        bytes = {m_page};
    bytes.resize(count, 0xFF);
    m_readNext = count;
    return true;
}

bool PmBusPart::readMore(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t)
{
    std::vector<std::uint8_t> all = get(m_command, m_page);
    if (m_command == 0x00)
        all = {m_page};
    bytes.clear();
    for (std::size_t i = 0; i < count; ++i, ++m_readNext)
        bytes.push_back(m_readNext < all.size() ? all[m_readNext] : 0xFF);
    return true;
}

// ---- AD5272

bool Ad5272Part::write(const std::vector<std::uint8_t>& bytes, std::uint64_t)
{
    if (consumeNak())
        return false;
    if (bytes.empty())
        return true;
    const unsigned command = (bytes[0] >> 2) & 0xF;
    const unsigned data = ((bytes[0] & 3u) << 8) | (bytes.size() > 1 ? bytes[1] : 0u);
    switch (command) {
    case 1:
        if (!locked())
            m_wiper = static_cast<std::uint16_t>(data);
        return true;
    case 2:
        return true; // the next read returns the wiper
    case 7:
        m_control = static_cast<std::uint8_t>(data & 0xF);
        return true;
    default:
        if (m_bus)
            m_bus->addAnomaly("AD5272: unknown command " + std::to_string(command));
        return true;
    }
}

bool Ad5272Part::read(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t)
{
    if (consumeNak())
        return false;
    bytes = {static_cast<std::uint8_t>((m_wiper >> 8) & 3), static_cast<std::uint8_t>(m_wiper & 0xFF)};
    bytes.resize(count, 0xFF);
    m_readNext = count;
    return true;
}

bool Ad5272Part::readMore(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t)
{
    const std::uint8_t word[2] = {static_cast<std::uint8_t>((m_wiper >> 8) & 3),
                                  static_cast<std::uint8_t>(m_wiper & 0xFF)};
    bytes.clear();
    for (std::size_t i = 0; i < count; ++i, ++m_readNext)
        bytes.push_back(m_readNext < 2 ? word[m_readNext] : 0xFF);
    return true;
}

bool attachRegulatorPart(I2CBus& bus, std::uint32_t line, std::uint8_t address, const std::string& kind,
                         const nlohmann::json& entry)
{
    if (kind == "AD5272") {
        const auto wiper = entry.contains("wiper") ? numberOf(entry["wiper"], "wiper") : 512;
        if (wiper > 1023)
            throw std::runtime_error("I2C description: wiper above 1023");
        bus.attach(line, address, std::make_unique<Ad5272Part>(&bus, static_cast<std::uint16_t>(wiper)));
        return true;
    }
    if (ByteRegulatorPart::isPreset(kind)) {
        auto& part = bus.attach(line, address, ByteRegulatorPart::preset(kind));
        if (entry.contains("registers"))
            for (auto it = entry["registers"].begin(); it != entry["registers"].end(); ++it)
                part.reg(byteOf(nlohmann::json(it.key()), "register")) = byteOf(it.value(), "register " + it.key());
        if (entry.contains("nakRegisters"))
            for (const auto& reg : entry["nakRegisters"])
                part.nakRegister(byteOf(reg, "nakRegisters"));
        return true;
    }
    if (PmBusPart::isPreset(kind)) {
        auto& part = bus.attach(line, address, PmBusPart::preset(kind));
        if (entry.contains("pmbus"))
            for (auto it = entry["pmbus"].begin(); it != entry["pmbus"].end(); ++it) {
                std::vector<std::uint8_t> bytes;
                if (!it.value().is_array() || it.value().size() > 32)
                    throw std::runtime_error("I2C description: PMBus command bytes must be a short list");
                for (const auto& b : it.value())
                    bytes.push_back(byteOf(b, "PMBus byte"));
                part.set(byteOf(nlohmann::json(it.key()), "PMBus command"), bytes);
            }
        if (entry.value("nakPage", false))
            part.nakPage(true);
        return true;
    }
    return false;
}

} // namespace hvx::platform::sim
