// The on-die temperature sensors of a simulated Tarsa2x GPU: registers 0x1660D to 0x16651 (dword indexes),
// each with its code in bits 12..23, drifting slowly over virtual time around a base code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sim/RegisterSpace.h"

namespace hvx::platform::sim {

struct TemperatureSensorsSpec {
    std::uint32_t code = 400;         // base code (1/8 degree steps on this family: 50 degrees)
    std::uint32_t span = 16;          // codes the drift covers
    std::uint32_t stepMilliseconds = 100; // virtual time per code step
};

class TemperatureSensorsModel : public std::enable_shared_from_this<TemperatureSensorsModel> {
public:
    static constexpr std::uint64_t kFirst = 0x1660D, kLast = 0x16651;
    static std::shared_ptr<TemperatureSensorsModel> attach(RegisterSpace& space, TemperatureSensorsSpec spec);
    TemperatureSensorsModel(RegisterSpace& space, TemperatureSensorsSpec spec) : m_space(space), m_spec(spec) {}
    // The code register `index` shows now.
    std::uint32_t code(std::uint64_t index) const;

private:
    void hook();
    RegisterSpace& m_space;
    TemperatureSensorsSpec m_spec;
};

class MachineBuilder;
// Attaches a description's "temperatures" entry (a JSON object given as text).
void loadTemperatureSensors(const std::string& jsonObject, MachineBuilder& builder);

} // namespace hvx::platform::sim
