// The display controller's I2C engine of a simulated GPU: arbiter, control, transaction, data buffer,
// status and interrupt registers on the GPU's MMIO space (dword indexes), carrying its transactions to
// the GPU's I2C bus. The display driver may own the engine, and faults a test arms make it busy, stuck,
// time out or never grant.
#pragma once

#include "platform/sim/RegisterSpace.h"
#include "platform/sim/models/I2CBusModel.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace hvx::platform::sim {

struct DcI2CEngineSpec {
    // Dword indexes.
    std::uint32_t arbitration = 0x5359;
    std::uint32_t control = 0x5358;
    std::uint32_t transaction0 = 0x536E;
    std::uint32_t data = 0x5372;
    std::uint32_t status = 0x535B;
    std::uint32_t interrupt = 0x535A;
    std::uint32_t referenceDivider = 0x13B;
    std::uint32_t speed = 0x5374;
    std::uint32_t setup = 0x5375;
    std::uint32_t mask = 0x5DA8;
    std::uint32_t untouchable = 0x5373; // no access expected; each one is an anomaly
    std::uint32_t referenceDividerValue = 0;
    unsigned grantAfterReads = 0;  // arbitration reads after a request that still show no grant
    bool neverGrant = false;       // the display driver keeps the engine
    unsigned busyReads = 0;        // status reads after go (and at start) that show busy
    bool stuckBusy = false;        // status always busy
    bool timeOut = false;          // every transaction ends with the time-out bit
    bool hang = false;             // a transaction never ends (no done, no error)
};

class DcI2CEngineModel : public std::enable_shared_from_this<DcI2CEngineModel> {
public:
    // Builds the model and hooks it onto the space (which keeps it alive).
    static std::shared_ptr<DcI2CEngineModel> attach(RegisterSpace& mmio, I2CBus& bus, DcI2CEngineSpec spec);
    // The form of a JSON description: {arbitration, control, ..., referenceDividerValue, grantAfterReads,
    // neverGrant, busyReads, stuckBusy, timeOut}; missing keys keep their defaults.
    static DcI2CEngineSpec specFromJson(const nlohmann::json& description);

    DcI2CEngineModel(RegisterSpace& mmio, I2CBus& bus, DcI2CEngineSpec spec);

    // Arms or clears faults at run time.
    void setNeverGrant(bool on) { m_spec.neverGrant = on; }
    void setStuckBusy(bool on) { m_spec.stuckBusy = on; }
    void setTimeOut(bool on) { m_spec.timeOut = on; }
    void setBusyReads(unsigned n) { m_busyLeft = n; m_spec.busyReads = n; }
    void setGrantAfterReads(unsigned n) { m_spec.grantAfterReads = n; }
    void setHang(bool on) { m_spec.hang = on; }
    // The transaction-register value of every go, in order.
    const std::vector<std::uint32_t>& transactionLog() const { return m_log; }

    bool granted() const { return m_granted; }
    unsigned resets() const { return m_resets; }
    unsigned transactions() const { return m_transactions; }
    // The line the control register selects (0 when none).
    std::uint32_t selectedLine() const;

private:
    void hookAll();
    std::uint32_t readStatus();
    void writeArbitration(std::uint32_t value);
    std::uint32_t readArbitration();
    void writeControl(std::uint32_t value);
    void writeData(std::uint32_t value);
    std::uint32_t readData();
    void go();

    RegisterSpace& m_mmio;
    I2CBus& m_bus;
    DcI2CEngineSpec m_spec;
    std::uint8_t m_buffer[128] = {};
    std::uint32_t m_index = 0;
    std::uint32_t m_status = 0;
    std::uint32_t m_control = 0;
    std::uint32_t m_arbitration = 0;
    bool m_requested = false;
    bool m_granted = false;
    unsigned m_grantReads = 0;
    unsigned m_busyLeft = 0;
    unsigned m_resets = 0;
    unsigned m_transactions = 0;
    std::vector<std::uint32_t> m_log;
};

} // namespace hvx::platform::sim
