// The I2C bus model: register parts, the temperature and fan controllers, the EEPROM and the JSON form.
#include "platform/sim/models/I2CBusModel.h"

#include "platform/sim/Machine.h"
#include "platform/sim/models/DcI2CEngineModel.h"
#include "platform/sim/models/RegulatorParts.h"
#include "platform/sim/models/SviI2CControllerModel.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace hvx::platform::sim {
namespace {

void storeTemperature(std::uint8_t& integer, std::uint8_t& fraction, double celsius)
{
    const double eighths = std::floor(celsius * 8.0);
    const int whole = static_cast<int>(std::floor(eighths / 8.0));
    integer = static_cast<std::uint8_t>(whole & 0xFF);
    fraction = static_cast<std::uint8_t>((static_cast<int>(eighths) - whole * 8) << 5);
}

std::uint64_t number(const nlohmann::json& value, const std::string& what)
{
    if (value.is_number_unsigned() || value.is_number_integer())
        return value.get<std::uint64_t>();
    if (value.is_string())
        return std::stoull(value.get<std::string>(), nullptr, 0);
    throw std::runtime_error("I2C description: " + what + " is not a number");
}

} // namespace

bool I2CRegisterPart::write(const std::vector<std::uint8_t>& bytes, std::uint64_t)
{
    if (consumeNak())
        return false;
    if (bytes.empty())
        return true; // an address-only write acknowledges
    m_pointer = bytes[0];
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        const std::uint8_t reg = static_cast<std::uint8_t>(m_pointer + i - 1);
        m_writes.emplace_back(reg, bytes[i]);
        if (m_readOnly.count(reg) == 0) {
            m_regs[reg] = bytes[i];
            onWritten(reg);
        }
    }
    return true;
}

bool I2CRegisterPart::read(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t)
{
    if (consumeNak())
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t reg = static_cast<std::uint8_t>(m_pointer + i);
        auto ff = m_ffReads.find(reg);
        if (ff != m_ffReads.end() && ff->second > 0) {
            --ff->second;
            bytes.push_back(0xFF);
            continue;
        }
        beforeRead(reg);
        bytes.push_back(m_regs[reg]);
    }
    m_readNext = static_cast<std::uint8_t>(m_pointer + count);
    return true;
}

bool I2CRegisterPart::readMore(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t nowNs)
{
    const std::uint8_t pointer = m_pointer;
    m_pointer = m_readNext;
    const bool ok = read(bytes, count, nowNs);
    m_pointer = pointer;
    return ok;
}

Lm6xPart::Lm6xPart(double celsius, std::uint32_t rpmAtFullDuty) : m_rpmAtFullDuty(rpmAtFullDuty)
{
    m_regs[0xFE] = 0x01;
    m_regs[0x4D] = 0x17; // full scale 46
    m_regs[0x4C] = 0x17; // half duty
    setTemperature(celsius);
}

void Lm6xPart::setTemperature(double celsius)
{
    storeTemperature(m_regs[0x01], m_regs[0x10], celsius);
}

void Lm6xPart::beforeRead(std::uint8_t reg)
{
    if (!m_followDuty || (reg != 0x46 && reg != 0x47))
        return;
    std::uint32_t full = (2u * m_regs[0x4D]) % 256u;
    if (full == 0)
        full = 2;
    const double duty = std::min(1.0, static_cast<double>(m_regs[0x4C]) / full);
    const double rpm = duty * m_rpmAtFullDuty;
    const std::uint32_t count = rpm < 1.0 ? 0 : static_cast<std::uint32_t>(5400000.0 / rpm);
    m_regs[0x46] = static_cast<std::uint8_t>(count);
    m_regs[0x47] = static_cast<std::uint8_t>(count >> 8);
}

Emc2103Part::Emc2103Part(double celsius, double secondCelsius, std::uint32_t rpmAtFullDuty)
    : m_rpmAtFullDuty(rpmAtFullDuty)
{
    m_regs[0xFE] = 0x5D;
    m_regs[0x40] = 0x80;
    m_regs[0x42] = 0x20 | 0x80; // range exponent 1, RPM algorithm on
    setTemperatures(celsius, secondCelsius);
}

void Emc2103Part::setTemperatures(double first, double second)
{
    storeTemperature(m_regs[0x02], m_regs[0x03], first);
    storeTemperature(m_regs[0x04], m_regs[0x05], second);
}

void Emc2103Part::beforeRead(std::uint8_t reg)
{
    if (!m_followDuty || (reg != 0x4E && reg != 0x4F))
        return;
    const double rpm = m_regs[0x40] / 255.0 * m_rpmAtFullDuty;
    const double range = static_cast<double>(1u << ((m_regs[0x42] >> 5) & 3));
    const std::uint32_t count = rpm < 1.0 ? 0 : static_cast<std::uint32_t>(range * 3932160.0 / rpm) << 3;
    m_regs[0x4E] = static_cast<std::uint8_t>(count >> 8);
    m_regs[0x4F] = static_cast<std::uint8_t>(count);
}

Lm96163Part::Lm96163Part(double celsius) : Lm6xPart(celsius), m_celsius(celsius)
{
    m_regs[0x04] = 0x08;
    setTemperature(celsius);
}

void Lm96163Part::setTemperature(double celsius)
{
    m_celsius = celsius;
    beforeRead(0x01);
}

void Lm96163Part::onWritten(std::uint8_t reg)
{
    if (reg == 0x0F)
        m_regs[0x04] = m_regs[0x0F];
}

void Lm96163Part::beforeRead(std::uint8_t reg)
{
    if (reg == 0x01 || reg == 0x10) {
        const double offset = static_cast<std::int8_t>(m_regs[0x11]) + (m_regs[0x12] >> 5) * 0.125;
        storeTemperature(m_regs[0x01], m_regs[0x10], m_celsius + offset);
        return;
    }
    Lm6xPart::beforeRead(reg);
}

Emc1412Part::Emc1412Part(double celsius)
{
    m_regs[0xFD] = 0x20;
    m_regs[0xFE] = 0x5D;
    setTemperature(celsius);
}

void Emc1412Part::setTemperature(double celsius)
{
    const auto eighths = static_cast<std::int32_t>(std::floor(celsius * 8.0));
    m_regs[0x01] = static_cast<std::uint8_t>((eighths >> 3) & 0xFF);
    m_regs[0x10] = static_cast<std::uint8_t>((eighths & 7) << 5);
    m_regs[0x00] = m_regs[0x01];
}

Tmp102Part::Tmp102Part(double celsius)
{
    setTemperature(celsius);
}

void Tmp102Part::setTemperature(double celsius)
{
    const auto sixteenths = static_cast<std::int32_t>(std::floor(celsius * 16.0));
    m_regs[0] = static_cast<std::uint16_t>((sixteenths & 0xFFF) << 4);
}

bool Tmp102Part::write(const std::vector<std::uint8_t>& bytes, std::uint64_t)
{
    if (consumeNak())
        return false;
    if (bytes.empty())
        return true;
    m_pointer = bytes[0] & 3;
    if (bytes.size() >= 3 && m_pointer != 0)
        m_regs[m_pointer] = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
    return true;
}

bool Tmp102Part::read(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t)
{
    if (consumeNak())
        return false;
    bytes.clear();
    const std::uint16_t value = m_regs[m_pointer];
    for (std::size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i % 2 == 0 ? value >> 8 : value));
    return true;
}

I2CEeprom::I2CEeprom(std::size_t size, unsigned offsetBytes)
    : m_content(size, 0xFF), m_offsetBytes(offsetBytes == 2 ? 2 : 1)
{
}

bool I2CEeprom::write(const std::vector<std::uint8_t>& bytes, std::uint64_t nowNs)
{
    if (consumeNak() || nowNs < m_busyUntil || bytes.size() < m_offsetBytes || m_content.empty())
        return false;
    std::size_t offset = bytes[0];
    if (m_offsetBytes == 2)
        offset = (offset << 8) | bytes[1];
    const std::size_t data = bytes.size() - m_offsetBytes;
    for (std::size_t i = 0; i < data; ++i)
        m_content[(offset + i) % m_content.size()] = bytes[m_offsetBytes + i];
    m_position = (offset + data) % m_content.size();
    if (data != 0)
        m_busyUntil = nowNs + kWriteCycleNs * data;
    return true;
}

bool I2CEeprom::read(std::vector<std::uint8_t>& bytes, std::size_t count, std::uint64_t nowNs)
{
    if (consumeNak() || nowNs < m_busyUntil || m_content.empty())
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(m_content[m_position]);
        m_position = (m_position + 1) % m_content.size();
    }
    return true;
}

I2CBus::I2CBus(std::function<std::uint64_t()> clock) : m_clock(std::move(clock)) {}

I2CPart* I2CBus::part(std::uint32_t line, std::uint8_t address)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto found = m_parts.find({line, static_cast<std::uint8_t>(address & 0xFE)});
    return found == m_parts.end() ? nullptr : found->second.get();
}

std::uint32_t I2CBus::write(std::uint32_t line, std::uint8_t address, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto found = m_parts.find({line, static_cast<std::uint8_t>(address & 0xFE)});
    if (found == m_parts.end())
        flagAddressForm(line, address);
    const bool ok = found != m_parts.end() && found->second->write(bytes, now());
    const std::uint32_t status = ok ? kI2CAck : kI2CNak;
    m_transfers.push_back({line, address, false, bytes, status});
    return status;
}

std::uint32_t I2CBus::read(std::uint32_t line, std::uint8_t address, std::size_t count,
                           std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    bytes.clear();
    auto found = m_parts.find({line, static_cast<std::uint8_t>(address & 0xFE)});
    if (found == m_parts.end())
        flagAddressForm(line, static_cast<std::uint8_t>(address & 0xFE));
    const bool ok = found != m_parts.end() && found->second->read(bytes, count, now());
    if (!ok)
        bytes.clear();
    const std::uint32_t status = ok ? kI2CAck : kI2CNak;
    m_transfers.push_back({line, static_cast<std::uint8_t>(address | 1), true, bytes, status});
    return status;
}

void I2CBus::flagAddressForm(std::uint32_t line, std::uint8_t addressByte)
{
    // A 7-bit address sent where the 8-bit form was meant, or the other way round.
    for (unsigned other : {(addressByte << 1) & 0xFEu, (addressByte >> 1) & 0xFEu}) {
        if (other != 0 && m_parts.count({line, static_cast<std::uint8_t>(other)}) != 0) {
            char text[96];
            std::snprintf(text, sizeof text, "line %u: address byte 0x%02x finds no part; one answers at 0x%02x",
                          line, unsigned(addressByte), other);
            m_anomalies.push_back(text);
        }
    }
}

bool I2CBus::deliver(std::uint32_t line, OpenTransaction& open)
{
    if (open.read || !open.acked)
        return true;
    auto found = m_parts.find({line, static_cast<std::uint8_t>(open.address & 0xFE)});
    const bool ok = found != m_parts.end() && found->second->write(open.pending, now());
    m_transfers.push_back({line, open.address, false, open.pending, ok ? kI2CAck : kI2CNak});
    open.pending.clear();
    return ok;
}

bool I2CBus::begin(std::uint32_t line, std::uint8_t addressByte)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto open = m_open.find(line);
    const bool restart = open != m_open.end();
    if (restart) {
        deliver(line, open->second);
        m_open.erase(open);
    }
    m_events.push_back({line, restart ? I2CWireEvent::RepeatedStart : I2CWireEvent::Start, 0, true, false});
    const bool acked = m_parts.count({line, static_cast<std::uint8_t>(addressByte & 0xFE)}) != 0;
    m_events.push_back({line, I2CWireEvent::Address, addressByte, acked, false});
    if (!acked)
        flagAddressForm(line, addressByte);
    OpenTransaction transaction;
    transaction.address = addressByte;
    transaction.read = (addressByte & 1) != 0;
    transaction.acked = acked;
    m_open[line] = transaction;
    return acked;
}

bool I2CBus::send(std::uint32_t line, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto open = m_open.find(line);
    if (open == m_open.end()) {
        m_anomalies.push_back("line " + std::to_string(line) + ": data sent without a START");
        return false;
    }
    const bool ok = open->second.acked && !open->second.read;
    if (open->second.read)
        m_anomalies.push_back("line " + std::to_string(line) + ": data sent in a read transaction");
    for (std::uint8_t byte : bytes) {
        m_events.push_back({line, I2CWireEvent::Byte, byte, ok, false});
        if (!ok)
            break;
        open->second.pending.push_back(byte);
    }
    return ok;
}

bool I2CBus::receive(std::uint32_t line, std::size_t count, std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    bytes.clear();
    auto open = m_open.find(line);
    if (open == m_open.end()) {
        m_anomalies.push_back("line " + std::to_string(line) + ": data read without a START");
        return false;
    }
    OpenTransaction& t = open->second;
    if (!t.read) {
        m_anomalies.push_back("line " + std::to_string(line) + ": data read in a write transaction");
        return false;
    }
    if (!t.acked)
        return false;
    auto found = m_parts.find({line, static_cast<std::uint8_t>(t.address & 0xFE)});
    bool ok = found != m_parts.end();
    if (ok)
        ok = t.readStarted ? found->second->readMore(bytes, count, now()) : found->second->read(bytes, count, now());
    t.readStarted = true;
    if (!ok)
        bytes.clear();
    bytes.resize(ok ? count : 0, 0xFF);
    for (std::uint8_t byte : bytes)
        m_events.push_back({line, I2CWireEvent::Byte, byte, true, true});
    m_transfers.push_back({line, t.address, true, bytes, ok ? kI2CAck : kI2CNak});
    return ok;
}

bool I2CBus::stop(std::uint32_t line)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto open = m_open.find(line);
    bool ok = true;
    if (open != m_open.end()) {
        ok = deliver(line, open->second);
        m_open.erase(open);
    }
    m_events.push_back({line, I2CWireEvent::Stop, 0, true, false});
    return ok;
}

bool I2CBus::isOpen(std::uint32_t line) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_open.count(line) != 0;
}

std::vector<I2CBusEvent> I2CBus::events() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_events;
}

void I2CBus::clearEvents()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_events.clear();
}

void I2CBus::addAnomaly(const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_anomalies.push_back(text);
}

std::vector<std::string> I2CBus::anomalies() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_anomalies;
}

void I2CBus::clearAnomalies()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_anomalies.clear();
}

std::vector<I2CTransfer> I2CBus::transfers() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_transfers;
}

void I2CBus::clearTransfers()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_transfers.clear();
}

std::unique_ptr<I2CBus> I2CBus::fromJson(const nlohmann::json& description, std::function<std::uint64_t()> clock)
{
    auto bus = std::make_unique<I2CBus>(std::move(clock));
    bus->addParts(description);
    return bus;
}

void I2CBus::addParts(const nlohmann::json& description)
{
    I2CBus* bus = this;
    if (!description.contains("parts"))
        return;
    for (const auto& entry : description.at("parts")) {
        const auto line = static_cast<std::uint32_t>(number(entry.at("line"), "line"));
        const auto address = static_cast<std::uint8_t>(number(entry.at("address"), "address"));
        const std::string kind = entry.at("kind").get<std::string>();
        const double celsius = entry.value("celsius", 40.0);
        const auto rpm = static_cast<std::uint32_t>(
            entry.contains("rpmAtFullDuty") ? number(entry["rpmAtFullDuty"], "rpmAtFullDuty") : 6000);
        I2CPart* part = nullptr;
        I2CRegisterPart* registers = nullptr;
        if (kind == "LM96163") {
            registers = &bus->attach(line, address, std::make_unique<Lm96163Part>(celsius));
            part = registers;
        } else if (kind == "EMC1412") {
            registers = &bus->attach(line, address, std::make_unique<Emc1412Part>(celsius));
            part = registers;
        } else if (kind == "TMP102") {
            part = &bus->attach(line, address, std::make_unique<Tmp102Part>(celsius));
        } else if (kind == "LM63" || kind == "LM64" || kind == "LM89") {
            registers = &bus->attach(line, address, std::make_unique<Lm6xPart>(celsius, rpm));
            part = registers;
        } else if (kind == "EMC2103") {
            registers = &bus->attach(line, address,
                                     std::make_unique<Emc2103Part>(celsius, entry.value("secondCelsius", 35.0), rpm));
            part = registers;
        } else if (kind.rfind("24C", 0) == 0) {
            const auto size = static_cast<std::size_t>(number(entry.at("size"), "size"));
            const auto width = static_cast<unsigned>(
                entry.contains("offsetBytes") ? number(entry["offsetBytes"], "offsetBytes") : (size > 256 ? 2 : 1));
            auto& eeprom = bus->attach(line, address, std::make_unique<I2CEeprom>(size, width));
            if (entry.contains("content")) {
                std::size_t i = 0;
                for (const auto& byte : entry["content"])
                    if (i < eeprom.content().size())
                        eeprom.content()[i++] = static_cast<std::uint8_t>(number(byte, "content"));
            }
            part = &eeprom;
        } else if (attachRegulatorPart(*bus, line, address, kind, entry)) {
            continue;
        } else {
            throw std::runtime_error("I2C description: unknown part kind " + kind);
        }
        if (registers && entry.contains("registers"))
            for (auto it = entry["registers"].begin(); it != entry["registers"].end(); ++it)
                registers->reg(static_cast<std::uint8_t>(std::stoul(it.key(), nullptr, 0))) =
                    static_cast<std::uint8_t>(number(it.value(), "register " + it.key()));
        if (entry.contains("faults")) {
            const auto& faults = entry["faults"];
            if (faults.contains("nak"))
                part->nakNext(static_cast<unsigned>(number(faults["nak"], "nak")));
            if (registers && faults.contains("ffReads"))
                for (auto it = faults["ffReads"].begin(); it != faults["ffReads"].end(); ++it)
                    registers->readFFTimes(static_cast<std::uint8_t>(std::stoul(it.key(), nullptr, 0)),
                                           static_cast<unsigned>(number(it.value(), "ffReads")));
            if (registers && faults.contains("readOnly"))
                for (const auto& reg : faults["readOnly"])
                    registers->refuseWrites(static_cast<std::uint8_t>(number(reg, "readOnly")));
        }
    }
}

I2CBus& Machine::i2cBus(const std::string& gpu)
{
    std::lock_guard<std::recursive_mutex> lock(m_core.mutex);
    auto& bus = m_i2cBuses[gpu];
    if (!bus)
        bus = std::make_unique<I2CBus>([this] { return m_core.clock.now(); });
    return *bus;
}

void Machine::loadI2CBus(const std::string& gpu, const nlohmann::json& description)
{
    I2CBus& bus = i2cBus(gpu);
    bus.addParts(description);
    if (!description.contains("engines"))
        return;
    for (const auto& entry : description.at("engines")) {
        const std::string kind = entry.at("kind").get<std::string>();
        const std::string name = entry.at("space").get<std::string>();
        RegisterSpace* mmio = space(name);
        if (!mmio)
            throw std::runtime_error("I2C description: no register space " + name);
        if (kind == "display")
            DcI2CEngineModel::attach(*mmio, bus, DcI2CEngineModel::specFromJson(entry));
        else if (kind == "svi")
            SviI2CControllerModel::attach(*mmio, bus, SviI2CControllerModel::specFromJson(entry));
        else
            throw std::runtime_error("I2C description: unknown engine kind " + kind);
    }
}

} // namespace hvx::platform::sim
