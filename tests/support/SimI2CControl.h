// A test I2C control that carries every transfer to the simulated I2C bus model: straight to the bus, or,
// for a line given an engine, through that I2C engine (and so through the simulated engine registers), the
// way the chip families' I2C controls forward to their engines. Lines a test marks as broken cannot be
// selected.
#pragma once

#include "controls/I2CControl.h"
#include "controls/i2c/I2CEngine.h"
#include "platform/sim/models/I2CBusModel.h"

#include <map>
#include <set>
#include <vector>

namespace hvx::test {

class SimI2CControl : public CI2CControl {
public:
    SimI2CControl(CGraphicsDevice* device, hvx::platform::sim::I2CBus& bus, const std::vector<std::int32_t>& lines)
        : CI2CControl(device, 0, 0, &lines, &lines), m_bus(bus)
    {
    }

    // From now on transfers on the line go through the engine (not owned).
    void useEngine(std::int32_t line, I2CControlInterface* engine) { m_engines[line] = engine; }

    void SetI2CClock(std::uint32_t setting) override
    {
        m_clock = setting;
        if (I2CControlInterface* e = engine())
            e->SetI2CClock(setting);
    }
    std::uint32_t GetI2CClock() override { return m_clock; }
    bool SetDDCLine(std::int32_t line) override
    {
        if (m_broken.count(line))
            return false;
        if (!m_engines.empty() && !m_engines.count(line))
            return false;
        return CI2CControl::SetDDCLine(line);
    }
    bool ReadI2CDataFromOffset(std::uint8_t address, std::uint8_t reg, std::uint8_t* buffer, std::uint16_t count,
                               std::uint32_t mode, std::uint32_t* status) override
    {
        I2CControlInterface* e = engine();
        if (!e)
            return CI2CControl::ReadI2CDataFromOffset(address, reg, buffer, count, mode, status);
        if (!HasValidLine()) {
            if (status)
                *status = I2C_STATUS_NO_VALID_LINE;
            return false;
        }
        std::uint32_t result = 0;
        const bool ok = e->ReadDataFromOffset(address, reg, buffer, count, mode, &result);
        if (status)
            *status = ok ? 0 : (result == 0 ? I2C_STATUS_SW_TIMEOUT : result);
        return ok;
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
    bool DC_I2C_Setdata(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t mode,
                        std::uint32_t* status) override
    {
        if (I2CControlInterface* e = engine()) {
            std::uint32_t done = 0;
            const std::uint32_t result = count == 0 || !bytes
                                             ? I2C_NAK
                                             : e->WriteData(bytes[0], bytes + 1, count - 1u, modeOf(mode), &done);
            if (status)
                *status = result;
            return result == 0;
        }
        std::uint32_t result = hvx::platform::sim::kI2CNak;
        if (count >= 1)
            result = m_bus.write(static_cast<std::uint32_t>(m_nCurrentLine), bytes[0],
                                 std::vector<std::uint8_t>(bytes + 1, bytes + count));
        if (status)
            *status = result;
        return result == 0;
    }
    bool DC_I2C_Getdata(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer, std::uint32_t mode,
                        std::uint32_t* status) override
    {
        if (I2CControlInterface* e = engine()) {
            std::uint32_t done = 0;
            const std::uint32_t result = e->ReadData(address, buffer, count, modeOf(mode), &done);
            if (status)
                *status = result;
            return result == 0;
        }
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
    I2CControlInterface* engine() const
    {
        auto found = m_engines.find(m_nCurrentLine);
        return found == m_engines.end() ? nullptr : found->second;
    }
    // The callers' flag 0 asks for a whole transaction.
    static std::uint32_t modeOf(std::uint32_t mode) { return mode == 0 ? I2C_MODE_COMPLETE : mode; }

    std::map<std::int32_t, I2CControlInterface*> m_engines;
    hvx::platform::sim::I2CBus& m_bus;
    std::uint32_t m_clock = 100;
    std::set<std::int32_t> m_broken;
    std::uint32_t m_freeStatus = 0;
    unsigned m_frees = 0;
};

} // namespace hvx::test
