// The simulated SVI I2C controller.
#include "platform/sim/models/SviI2CControllerModel.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace hvx::platform::sim {
namespace {

std::uint32_t numberOf(const nlohmann::json& value)
{
    if (value.is_string())
        return static_cast<std::uint32_t>(std::stoul(value.get<std::string>(), nullptr, 0));
    if (value.is_number_integer() || value.is_number_unsigned())
        return value.get<std::uint32_t>();
    throw std::runtime_error("SVI I2C controller: a value is not a number");
}

constexpr std::uint32_t kEnable = 0x6C;
constexpr std::uint32_t kEnableStatus = 0x9C;
constexpr std::uint32_t kTarget = 0x04;
constexpr std::uint32_t kDataCommand = 0x10;
constexpr std::uint32_t kInterruptStatus = 0x2C;
constexpr std::uint32_t kStatus = 0x70;
constexpr std::uint32_t kClearActivity = 0x5C;
constexpr std::uint32_t kAbortSource = 0x80;
constexpr std::uint32_t kClearInterrupts = 0x40;

} // namespace

SviI2CControllerSpec SviI2CControllerModel::specFromJson(const nlohmann::json& d)
{
    SviI2CControllerSpec s;
    if (d.contains("line"))
        s.line = numberOf(d.at("line"));
    if (d.contains("control"))
        s.control = numberOf(d.at("control"));
    if (d.contains("extra"))
        s.extra = numberOf(d.at("extra"));
    if (d.contains("busyActivityReads"))
        s.busyActivityReads = numberOf(d.at("busyActivityReads"));
    s.checkGrant = d.value("checkGrant", false);
    s.stuckTransmit = d.value("stuckTransmit", false);
    s.silentReceive = d.value("silentReceive", false);
    if (s.control > 0x3FFFFFFF || s.extra > 0x3FFFFFFF)
        throw std::runtime_error("SVI I2C controller: register index out of range");
    return s;
}

std::shared_ptr<SviI2CControllerModel> SviI2CControllerModel::attach(RegisterSpace& mmio, I2CBus& bus,
                                                                     SviI2CControllerSpec spec)
{
    auto model = std::make_shared<SviI2CControllerModel>(mmio, bus, spec);
    model->hookAll();
    return model;
}

SviI2CControllerModel::SviI2CControllerModel(RegisterSpace& mmio, I2CBus& bus, SviI2CControllerSpec spec)
    : m_mmio(mmio), m_bus(bus), m_spec(spec), m_busyLeft(spec.busyActivityReads)
{
}

std::uint32_t SviI2CControllerModel::written(std::uint32_t offset) const
{
    return static_cast<std::uint32_t>(m_mmio.peek(at(offset)));
}

void SviI2CControllerModel::checkGrant(const char* what)
{
    if (m_spec.checkGrant && !m_borrowed)
        m_bus.addAnomaly(std::string("SVI I2C controller: ") + what + " written while the firmware owns the bus");
}

void SviI2CControllerModel::hookAll()
{
    auto self = shared_from_this();
    auto& mmio = m_mmio;
    // Plain registers: kept as written, each write checked against the firmware's grant.
    for (std::uint32_t offset : {0x00u, kTarget, 0x14u, 0x18u, 0x1Cu, 0x20u, 0x7Cu, 0xA0u}) {
        const std::uint64_t a = at(offset);
        m_mmio.hook(a, {}, [self, &mmio, a](std::uint64_t, unsigned, std::uint64_t v) {
            self->checkGrant("a controller register");
            mmio.poke(a, v);
        });
    }
    const std::uint64_t extra = std::uint64_t(m_spec.extra) * 4;
    m_mmio.hook(extra, {}, [self, &mmio, extra](std::uint64_t, unsigned, std::uint64_t v) {
        self->checkGrant("the extra register");
        mmio.poke(extra, v);
    });
    m_mmio.hook(
        at(kEnable), [self](std::uint64_t, unsigned) { return std::uint64_t(self->m_enabled ? 1 : 0); },
        [self](std::uint64_t, unsigned, std::uint64_t v) { self->writeEnable(static_cast<std::uint32_t>(v)); });
    m_mmio.hook(at(kEnableStatus), [self](std::uint64_t, unsigned) { return std::uint64_t(self->m_enabled ? 1 : 0); },
                {});
    m_mmio.hook(
        at(kDataCommand), [self](std::uint64_t, unsigned) { return std::uint64_t(self->readDataCommand()); },
        [self](std::uint64_t, unsigned, std::uint64_t v) { self->writeDataCommand(static_cast<std::uint32_t>(v)); });
    m_mmio.hook(at(kStatus), [self](std::uint64_t, unsigned) { return std::uint64_t(self->readStatus()); }, {});
    m_mmio.hook(at(kInterruptStatus), [self](std::uint64_t, unsigned) { return std::uint64_t(self->m_interrupts); },
                {});
    m_mmio.hook(at(kAbortSource), [self](std::uint64_t, unsigned) { return std::uint64_t(self->m_abortSource); }, {});
    m_mmio.hook(at(kClearInterrupts),
                [self](std::uint64_t, unsigned) {
                    // Clearing the abort releases the flushed FIFO.
                    self->m_interrupts = 0;
                    self->m_abortSource = 0;
                    self->m_aborted = false;
                    return std::uint64_t(0);
                },
                {});
    m_mmio.hook(at(kClearActivity),
                [self](std::uint64_t, unsigned) {
                    if (self->m_busyLeft > 0) {
                        --self->m_busyLeft;
                        return std::uint64_t(1);
                    }
                    return std::uint64_t(0);
                },
                {});
}

void SviI2CControllerModel::closeTransaction()
{
    if (m_open)
        m_bus.stop(m_spec.line);
    m_open = false;
}

void SviI2CControllerModel::writeEnable(std::uint32_t value)
{
    checkGrant("the enable register");
    if (value == 3 && m_lastEnable == 1) {
        // Abort: the transfer ends with a STOP and the FIFOs are flushed.
        ++m_aborts;
        closeTransaction();
        m_rx.clear();
        m_enabled = false;
        m_lastEnable = value;
        return;
    }
    m_lastEnable = value;
    if ((value & 1) == 0) {
        if (m_open) {
            m_bus.addAnomaly("SVI I2C controller: transaction still open when the controller was disabled");
            closeTransaction();
        }
        m_rx.clear();
        m_enabled = false;
        return;
    }
    if (!m_enabled)
        m_aborted = false;
    m_enabled = true;
}

void SviI2CControllerModel::abortTransfer(std::uint32_t source)
{
    m_abortSource |= source;
    m_interrupts |= 0x40;
    m_aborted = true;
    m_rx.clear();
    closeTransaction();
}

void SviI2CControllerModel::writeDataCommand(std::uint32_t value)
{
    checkGrant("the data/command register");
    if (!m_enabled) {
        m_bus.addAnomaly("SVI I2C controller: data/command written while the controller is disabled");
        return;
    }
    if (m_aborted)
        return; // flushed until the controller is enabled again
    const bool read = (value & 0x100) != 0;
    const bool stop = (value & 0x200) != 0;
    const std::uint8_t target = static_cast<std::uint8_t>(m_mmio.peek(at(kTarget)) & 0x7F);
    if (!m_open || m_openRead != read) {
        // START for the first byte after enable, a repeated START at a change of direction.
        const std::uint8_t addressByte = static_cast<std::uint8_t>((target << 1) | (read ? 1 : 0));
        m_open = true;
        m_openRead = read;
        if (!m_bus.begin(m_spec.line, addressByte)) {
            abortTransfer(1);
            return;
        }
    }
    if (read) {
        std::vector<std::uint8_t> bytes;
        if (m_spec.silentReceive)
            return;
        if (!m_bus.receive(m_spec.line, 1, bytes) || bytes.empty()) {
            abortTransfer(8);
            return;
        }
        m_rx.push_back(bytes[0]);
    } else if (!m_bus.send(m_spec.line, {static_cast<std::uint8_t>(value & 0xFF)})) {
        abortTransfer(8);
        return;
    }
    if (stop) {
        m_open = false;
        if (!m_bus.stop(m_spec.line))
            abortTransfer(8);
    }
}

std::uint32_t SviI2CControllerModel::readDataCommand()
{
    if (m_rx.empty())
        return 0;
    const std::uint32_t value = m_rx.front();
    m_rx.pop_front();
    return value;
}

std::uint32_t SviI2CControllerModel::readStatus()
{
    std::uint32_t status = 0;
    if (!m_spec.stuckTransmit)
        status |= 4;
    if (!m_rx.empty())
        status |= 8;
    return status;
}

} // namespace hvx::platform::sim
