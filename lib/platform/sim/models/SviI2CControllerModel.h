// A simulated SVI I2C controller (DesignWare APB I2C master) of a GPU: the registers at their byte
// offsets from the control register, the extra register outside the map, a receive FIFO and the abort
// state, carrying its transfers to the GPU's I2C bus on one line. The power-management firmware shares
// the controller: while the program has not borrowed the bus (and the firmware bypass is off), a write to
// the controller is an anomaly.
#pragma once

#include "platform/sim/RegisterSpace.h"
#include "platform/sim/models/I2CBusModel.h"

#include <cstdint>
#include <deque>
#include <memory>

#include <nlohmann/json_fwd.hpp>

namespace hvx::platform::sim {

struct SviI2CControllerSpec {
    std::uint32_t line = 8;
    std::uint32_t control = 0x16840; // dword index of the control register
    std::uint32_t extra = 0x168CC;   // dword index of the extra register
    // The firmware owns the bus unless the program borrowed it; off: the grant is not checked.
    bool checkGrant = false;
    unsigned busyActivityReads = 0; // clear-activity reads that still show bus activity
    bool stuckTransmit = false;     // the transmit FIFO never empties
    bool silentReceive = false;     // a read request never delivers a byte
};

class SviI2CControllerModel : public std::enable_shared_from_this<SviI2CControllerModel> {
public:
    static std::shared_ptr<SviI2CControllerModel> attach(RegisterSpace& mmio, I2CBus& bus, SviI2CControllerSpec spec);
    // {line, control, extra, checkGrant, busyActivityReads, stuckTransmit, silentReceive}; missing keys keep
    // their defaults.
    static SviI2CControllerSpec specFromJson(const nlohmann::json& description);

    SviI2CControllerModel(RegisterSpace& mmio, I2CBus& bus, SviI2CControllerSpec spec);

    // The firmware's grant: the program borrowed the bus (set by the SMC control's grant and release).
    void setBorrowed(bool on) { m_borrowed = on; }
    bool borrowed() const { return m_borrowed; }
    void setBusyActivityReads(unsigned n) { m_busyLeft = n; }
    void setStuckTransmit(bool on) { m_spec.stuckTransmit = on; }
    void setSilentReceive(bool on) { m_spec.silentReceive = on; }
    bool enabled() const { return m_enabled; }
    unsigned aborts() const { return m_aborts; }
    // Register value written last (0 when never written), by byte offset from the control register.
    std::uint32_t written(std::uint32_t offset) const;

private:
    std::uint64_t at(std::uint32_t offset) const { return (std::uint64_t(m_spec.control) * 4) + offset; }
    void hookAll();
    void checkGrant(const char* what);
    void writeEnable(std::uint32_t value);
    void writeDataCommand(std::uint32_t value);
    std::uint32_t readDataCommand();
    std::uint32_t readStatus();
    void abortTransfer(std::uint32_t source);
    void closeTransaction();

    RegisterSpace& m_mmio;
    I2CBus& m_bus;
    SviI2CControllerSpec m_spec;
    bool m_borrowed = false;
    bool m_enabled = false;
    std::uint32_t m_lastEnable = 0;
    bool m_open = false;
    bool m_openRead = false;
    std::deque<std::uint8_t> m_rx;
    std::uint32_t m_interrupts = 0;
    std::uint32_t m_abortSource = 0;
    bool m_aborted = false; // the FIFO is flushed until the next enable
    unsigned m_busyLeft = 0;
    unsigned m_aborts = 0;
};

} // namespace hvx::platform::sim
