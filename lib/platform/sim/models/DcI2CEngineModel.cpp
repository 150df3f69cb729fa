// The simulated display-controller I2C engine.
#include "platform/sim/models/DcI2CEngineModel.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace hvx::platform::sim {
namespace {

std::uint64_t addr(std::uint32_t index)
{
    return std::uint64_t(index) * 4;
}

std::uint32_t numberOf(const nlohmann::json& value)
{
    if (value.is_string())
        return static_cast<std::uint32_t>(std::stoul(value.get<std::string>(), nullptr, 0));
    if (value.is_number_integer() || value.is_number_unsigned())
        return value.get<std::uint32_t>();
    throw std::runtime_error("display I2C engine: a value is not a number");
}

} // namespace

DcI2CEngineSpec DcI2CEngineModel::specFromJson(const nlohmann::json& d)
{
    DcI2CEngineSpec s;
    auto take = [&](const char* key, std::uint32_t& field) {
        if (d.contains(key))
            field = numberOf(d.at(key));
    };
    take("arbitration", s.arbitration);
    take("control", s.control);
    take("transaction0", s.transaction0);
    take("data", s.data);
    take("status", s.status);
    take("interrupt", s.interrupt);
    take("referenceDivider", s.referenceDivider);
    take("speed", s.speed);
    take("setup", s.setup);
    take("mask", s.mask);
    take("untouchable", s.untouchable);
    take("referenceDividerValue", s.referenceDividerValue);
    std::uint32_t n = 0;
    if (d.contains("grantAfterReads"))
        s.grantAfterReads = (take("grantAfterReads", n), n);
    if (d.contains("busyReads"))
        s.busyReads = (take("busyReads", n), n);
    s.neverGrant = d.value("neverGrant", false);
    s.stuckBusy = d.value("stuckBusy", false);
    s.timeOut = d.value("timeOut", false);
    s.hang = d.value("hang", false);
    return s;
}

std::shared_ptr<DcI2CEngineModel> DcI2CEngineModel::attach(RegisterSpace& mmio, I2CBus& bus, DcI2CEngineSpec spec)
{
    auto model = std::make_shared<DcI2CEngineModel>(mmio, bus, spec);
    model->hookAll();
    return model;
}

DcI2CEngineModel::DcI2CEngineModel(RegisterSpace& mmio, I2CBus& bus, DcI2CEngineSpec spec)
    : m_mmio(mmio), m_bus(bus), m_spec(spec), m_busyLeft(spec.busyReads)
{
}

std::uint32_t DcI2CEngineModel::selectedLine() const
{
    static const std::uint32_t lines[8] = {0, 2, 3, 4, 5, 6, 9, 0};
    return lines[(m_control >> 8) & 7];
}

void DcI2CEngineModel::hookAll()
{
    auto self = shared_from_this();
    m_mmio.reg(addr(m_spec.referenceDivider)).value(m_spec.referenceDividerValue).readOnly();
    m_mmio.hook(addr(m_spec.status), [self](std::uint64_t, unsigned) { return self->readStatus(); }, {});
    m_mmio.hook(
        addr(m_spec.arbitration), [self](std::uint64_t, unsigned) { return self->readArbitration(); },
        [self](std::uint64_t, unsigned, std::uint64_t v) { self->writeArbitration(static_cast<std::uint32_t>(v)); });
    m_mmio.hook(
        addr(m_spec.control), [self](std::uint64_t, unsigned) { return self->m_control; },
        [self](std::uint64_t, unsigned, std::uint64_t v) { self->writeControl(static_cast<std::uint32_t>(v)); });
    m_mmio.hook(
        addr(m_spec.data), [self](std::uint64_t, unsigned) { return self->readData(); },
        [self](std::uint64_t, unsigned, std::uint64_t v) { self->writeData(static_cast<std::uint32_t>(v)); });
    auto& mmio = m_mmio;
    const std::uint64_t untouchable = addr(m_spec.untouchable);
    m_mmio.hook(
        untouchable,
        [self, &mmio, untouchable](std::uint64_t, unsigned) {
            self->m_bus.addAnomaly("display I2C engine: register 0x5373 read");
            return mmio.peek(untouchable);
        },
        [self](std::uint64_t, unsigned, std::uint64_t) {
            self->m_bus.addAnomaly("display I2C engine: register 0x5373 written");
        });
    // Writes to the engine's other registers while the program does not own it. The line setup register
    // is saved and restored around the grant, so it is not among them.
    for (std::uint32_t index : {m_spec.transaction0, m_spec.interrupt, m_spec.speed}) {
        const std::uint64_t a = addr(index);
        m_mmio.hook(a, {}, [self, &mmio, a](std::uint64_t, unsigned, std::uint64_t v) {
            if (!self->m_granted)
                self->m_bus.addAnomaly("display I2C engine: register written without the grant");
            mmio.poke(a, v);
        });
    }
}

std::uint32_t DcI2CEngineModel::readStatus()
{
    if (m_spec.stuckBusy)
        return m_status | 1;
    if (m_busyLeft > 0) {
        --m_busyLeft;
        return (m_status & ~4u) | 1;
    }
    return m_status;
}

std::uint32_t DcI2CEngineModel::readArbitration()
{
    std::uint32_t value = m_arbitration & ~0xCu;
    if (m_requested && !m_granted && !m_spec.neverGrant) {
        if (m_grantReads >= m_spec.grantAfterReads)
            m_granted = true;
        else
            ++m_grantReads;
    }
    if (m_granted)
        value |= 4;
    else if (m_spec.neverGrant || m_requested)
        value |= 8; // the display driver holds it
    return value;
}

void DcI2CEngineModel::writeArbitration(std::uint32_t value)
{
    if (value & (1u << 21)) {
        if (m_bus.isOpen(selectedLine()))
            m_bus.addAnomaly("display I2C engine: transaction still open when the engine was handed back");
        m_granted = false;
        m_requested = false;
        m_arbitration = value & ~(1u << 21) & ~3u & ~(1u << 20);
        return;
    }
    if ((value & 3) == 1) {
        if (!m_requested)
            m_grantReads = 0;
        m_requested = true;
    }
    m_arbitration = value;
}

void DcI2CEngineModel::writeControl(std::uint32_t value)
{
    if (value == 0x0A) {
        ++m_resets;
        m_status = 0;
        m_control = 0;
        return;
    }
    if (!m_granted)
        m_bus.addAnomaly("display I2C engine: control written without the grant");
    m_control = value & ~1u;
    if (value & 1)
        go();
}

void DcI2CEngineModel::writeData(std::uint32_t value)
{
    if (!m_granted)
        m_bus.addAnomaly("display I2C engine: data written without the grant");
    if (value & 0x80000000u) {
        m_index = (value >> 16) & 0x3FF;
        if (value & 1)
            return; // a read position
    }
    if (m_index < 128)
        m_buffer[m_index] = static_cast<std::uint8_t>(value >> 8);
    ++m_index;
}

std::uint32_t DcI2CEngineModel::readData()
{
    const std::uint32_t value = m_index < 128 ? std::uint32_t(m_buffer[m_index]) << 8 : 0;
    ++m_index;
    return value;
}

void DcI2CEngineModel::go()
{
    ++m_transactions;
    m_busyLeft = m_spec.busyReads;
    const std::uint32_t t = static_cast<std::uint32_t>(m_mmio.peek(addr(m_spec.transaction0)));
    const std::uint32_t n = (t >> 16) & 0x3FF;
    const bool readBit = (t & 1) != 0;
    const bool start = (t & (1u << 12)) != 0;
    const bool stop = (t & (1u << 13)) != 0;
    const std::uint32_t line = selectedLine();
    m_log.push_back(t);
    if (m_spec.hang) {
        m_status = 0;
        return;
    }
    if (m_spec.timeOut) {
        m_status = 0x20;
        return;
    }
    bool ok = true;
    std::uint32_t first = 0;
    bool read = readBit;
    if (start) {
        const std::uint8_t address = m_buffer[0];
        // The direction on the wire is the address byte's bit 0.
        read = (address & 1) != 0;
        if (read != readBit)
            m_bus.addAnomaly("display I2C engine: address byte's R/W bit disagrees with the transaction");
        ok = m_bus.begin(line, address);
        first = 1;
    } else if (!m_bus.isOpen(line)) {
        m_bus.addAnomaly("display I2C engine: transaction without a START on a closed line");
        ok = false;
    }
    if (ok && n > 0 && first + n <= 128) {
        if (read) {
            std::vector<std::uint8_t> bytes;
            ok = m_bus.receive(line, n, bytes);
            for (std::size_t i = 0; i < bytes.size(); ++i)
                m_buffer[first + i] = bytes[i];
        } else {
            ok = m_bus.send(line, std::vector<std::uint8_t>(m_buffer + first, m_buffer + first + n));
        }
    } else if (first + n > 128) {
        ok = false;
    }
    if (stop || !ok) {
        const bool delivered = m_bus.stop(line);
        ok = ok && delivered;
    }
    m_status = ok ? 4 : 0x100;
}

} // namespace hvx::platform::sim
