// The power-management firmware's software-I2C executor of a simulated GPU: it runs a 116-byte request
// record (controller port, speed code, slave address, command count, 24 commands of data and
// configuration) on the bus line of the record's port, stores the bytes it reads into the record and
// leaves a transaction open for the next request when the last command carried no STOP. The firmware
// reports no status: NAKs are seen only in the bus trace.
#pragma once

#include "platform/sim/models/I2CBusModel.h"

#include <cstdint>
#include <map>

#include <nlohmann/json_fwd.hpp>

namespace hvx::platform::sim {

class SwI2cExecutor {
public:
    static constexpr std::size_t kRecordSize = 116;
    static constexpr unsigned kCommands = 24;

    // ports: controller port -> bus line.
    SwI2cExecutor(I2CBus& bus, std::map<std::uint32_t, std::uint32_t> ports);
    // {"ports": {"0": 8, "1": 10}}.
    static std::map<std::uint32_t, std::uint32_t> portsFromJson(const nlohmann::json& description);

    // Runs one record in place; false when the record cannot be run (unknown port), with an anomaly.
    bool run(std::uint8_t* record);
    unsigned requests() const { return m_requests; }

private:
    I2CBus& m_bus;
    std::map<std::uint32_t, std::uint32_t> m_ports;
    // Per line: whether a transaction is open and in which direction.
    struct Open {
        bool open = false;
        bool read = false;
        std::uint8_t address = 0;
    };
    std::map<std::uint32_t, Open> m_open;
    unsigned m_requests = 0;
};

} // namespace hvx::platform::sim
