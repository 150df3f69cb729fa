// The RLC of a simulated Tarsa2x GPU with its graphics DFLL: the RLC message mailbox (calibration points
// linear in the SVI2 code, DFLL start and set, clock-source switch, state and volt-code history), the RLC
// running bit, the DFLL-mode bits, and the GFX counters following the DFLL clock while it runs the clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/RegisterSpace.h"

namespace hvx::platform::sim {

struct RlcDfllSpec {
    bool running = true;  // 0xEC00 bit 0
    bool dfllMode = false; // 0xE809 bits 0-1
    // Calibration point of SVI2 code c: master = masterBase - c * masterStep, slave alike (10-bit codes).
    std::int32_t masterBase = 600, masterStep = 2;
    std::int32_t slaveBase = 590, slaveStep = 2;
};

class RlcDfllModel : public std::enable_shared_from_this<RlcDfllModel> {
public:
    static std::shared_ptr<RlcDfllModel> attach(RegisterSpace& space, RlcDfllSpec spec);
    static std::shared_ptr<RlcDfllModel> find(RegisterSpace& space);
    RlcDfllModel(RegisterSpace& space, RlcDfllSpec spec) : m_space(space), m_spec(spec) {}

    bool dfllMode() const;
    bool started() const { return m_started; }
    // The last DFLL word of message 17 or 19 (0 before any).
    std::uint32_t lastWord() const { return m_word; }
    std::uint32_t dfllMhz() const { return (m_word & 0x3FF) * 5; }
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> log() const { return m_log; }
    // Messages of this id answer with a failure code.
    void refuse(std::uint32_t id) { m_refused.push_back(id); }

private:
    void hook();
    void message(std::uint32_t id);
    std::uint32_t point(std::uint32_t code) const;
    void follow();

    RegisterSpace& m_space;
    RlcDfllSpec m_spec;
    bool m_started = false;
    std::uint32_t m_word = 0;
    std::uint32_t m_lowerCode = 0, m_upperCode = 0;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> m_log;
    std::vector<std::uint32_t> m_refused;
};

class MachineBuilder;
// Attaches a description's "rlcDfll" entry (a JSON object given as text).
void loadRlcDfll(const std::string& jsonObject, MachineBuilder& builder);

} // namespace hvx::platform::sim
