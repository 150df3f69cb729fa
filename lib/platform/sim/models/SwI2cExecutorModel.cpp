// The simulated firmware software-I2C executor.
#include "platform/sim/models/SwI2cExecutorModel.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace hvx::platform::sim {

SwI2cExecutor::SwI2cExecutor(I2CBus& bus, std::map<std::uint32_t, std::uint32_t> ports)
    : m_bus(bus), m_ports(std::move(ports))
{
}

std::map<std::uint32_t, std::uint32_t> SwI2cExecutor::portsFromJson(const nlohmann::json& d)
{
    std::map<std::uint32_t, std::uint32_t> ports;
    if (!d.contains("ports"))
        return ports;
    const auto& p = d.at("ports");
    if (!p.is_object() || p.size() > 16)
        throw std::runtime_error("software I2C executor: ports must be an object of at most 16 entries");
    for (auto it = p.begin(); it != p.end(); ++it) {
        const unsigned long port = std::stoul(it.key(), nullptr, 0);
        if (port > 255 || !it.value().is_number_unsigned())
            throw std::runtime_error("software I2C executor: port " + it.key() + " is not a port and a line");
        ports[static_cast<std::uint32_t>(port)] = it.value().get<std::uint32_t>();
    }
    return ports;
}

bool SwI2cExecutor::run(std::uint8_t* record)
{
    ++m_requests;
    const std::uint32_t port = record[0];
    const auto found = m_ports.find(port);
    if (found == m_ports.end()) {
        m_bus.addAnomaly("software I2C request for unknown controller port " + std::to_string(port));
        return false;
    }
    const std::uint32_t line = found->second;
    const std::uint8_t slave = record[2];
    unsigned count = record[3];
    if (slave & 1)
        m_bus.addAnomaly("software I2C request: slave address byte with the read bit set");
    if (count > kCommands) {
        m_bus.addAnomaly("software I2C request with more than 24 commands");
        count = kCommands;
    }
    Open& open = m_open[line];
    for (unsigned i = 0; i < count; ++i) {
        std::uint8_t& data = record[4 + 2 * i];
        const std::uint8_t config = record[5 + 2 * i];
        if (config & 2)
            m_bus.addAnomaly("software I2C request: command configuration bit 1 set");
        const bool write = (config & 4) != 0;
        if (!open.open || open.read == write || open.address != (slave & 0xFE)) {
            // START, or a repeated START when the direction turns.
            m_bus.begin(line, static_cast<std::uint8_t>((slave & 0xFE) | (write ? 0 : 1)));
            open = {true, !write, static_cast<std::uint8_t>(slave & 0xFE)};
        }
        if (write) {
            m_bus.send(line, {data});
        } else {
            std::vector<std::uint8_t> bytes;
            if (m_bus.receive(line, 1, bytes) && !bytes.empty())
                data = bytes[0];
        }
        if (config & 1) {
            m_bus.stop(line);
            open = {};
        }
    }
    return true;
}

} // namespace hvx::platform::sim
