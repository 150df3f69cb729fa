// A test I2C control that carries every transfer to the simulated I2C bus model, until the chips' I2C
// engines front the same model. Lines a test marks as broken cannot be selected.
#pragma once

#include "controls/I2CControl.h"
#include "platform/sim/models/I2CBusModel.h"

#include <set>
#include <vector>

namespace hvx::test {

class SimI2CControl : public CI2CControl {
public:
    SimI2CControl(CGraphicsDevice* device, hvx::platform::sim::I2CBus& bus, const std::vector<std::int32_t>& lines)
        : CI2CControl(device, 0, 0, &lines, &lines), m_bus(bus)
    {
    }

    void SetI2CClock(std::uint32_t setting) override { m_clock = setting; }
    std::uint32_t GetI2CClock() override { return m_clock; }
    bool SetDDCLine(std::int32_t line) override
    {
        if (m_broken.count(line))
            return false;
        return CI2CControl::SetDDCLine(line);
    }
    bool SetDDCLineDebug(std::int32_t line) override
    {
        if (m_broken.count(line))
            return false;
        m_nCurrentLine = line;
        return true;
    }
    bool FreeBus(std::uint32_t* status) override
    {
        ++m_frees;
        if (status)
            *status = m_freeStatus;
        return m_freeStatus == 0;
    }
    bool DC_I2C_Setdata(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t, std::uint32_t* status) override
    {
        std::uint32_t result = hvx::platform::sim::kI2CNak;
        if (count >= 1)
            result = m_bus.write(static_cast<std::uint32_t>(m_nCurrentLine), bytes[0],
                                 std::vector<std::uint8_t>(bytes + 1, bytes + count));
        if (status)
            *status = result;
        return result == 0;
    }
    bool DC_I2C_Getdata(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer, std::uint32_t,
                        std::uint32_t* status) override
    {
        std::vector<std::uint8_t> bytes;
        const std::uint32_t result = m_bus.read(static_cast<std::uint32_t>(m_nCurrentLine), address, count, bytes);
        for (std::size_t i = 0; i < bytes.size() && i < count; ++i)
            buffer[i] = bytes[i];
        if (status)
            *status = result;
        return result == 0;
    }
    bool ReadLineData(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer, std::uint32_t* status) override
    {
        return DC_I2C_Getdata(address, count, buffer, 0, status);
    }
    bool WriteLineData(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t* status) override
    {
        return DC_I2C_Setdata(count, bytes, 0, status);
    }

    // Fault switches.
    void breakLine(std::int32_t line) { m_broken.insert(line); }
    void setFreeStatus(std::uint32_t status) { m_freeStatus = status; }
    unsigned frees() const { return m_frees; }

private:
    hvx::platform::sim::I2CBus& m_bus;
    std::uint32_t m_clock = 100;
    std::set<std::int32_t> m_broken;
    std::uint32_t m_freeStatus = 0;
    unsigned m_frees = 0;
};

} // namespace hvx::test
