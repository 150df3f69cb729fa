// The video codec block of a simulated Tarsa2x GPU: per instance its power-gating status, VCPU report and
// JPEG ring status registers, the report and ring status scripted per millisecond of virtual time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/RegisterSpace.h"

namespace hvx::platform::sim {

struct CodecInstanceSpec {
    std::uint32_t pgfsm = 0;                  // power-gating status (bits 0-1 both set: off)
    std::vector<std::uint32_t> report{0};     // VCPU report, one value per millisecond, repeating
    std::vector<std::uint32_t> jrbc{0x2};     // JPEG ring status per millisecond (bit 1: idle)
};

struct CodecSpec {
    std::vector<CodecInstanceSpec> instances; // instance n at + n x 0xA200
};

class CodecModel : public std::enable_shared_from_this<CodecModel> {
public:
    static constexpr std::uint32_t kStride = 0xA200;
    static std::shared_ptr<CodecModel> attach(RegisterSpace& space, CodecSpec spec);
    CodecModel(RegisterSpace& space, CodecSpec spec) : m_space(space), m_spec(std::move(spec)) {}
    // How many writes cleared the decode-error bit of an instance.
    std::uint32_t errorClears(std::size_t instance) const { return m_clears.at(instance); }

private:
    void hook();
    std::uint64_t step() const; // the current millisecond of virtual time

    RegisterSpace& m_space;
    CodecSpec m_spec;
    std::vector<std::uint32_t> m_clears;
    std::vector<std::uint64_t> m_clearedStep; // the step whose error bit was cleared (~0: none)
};

class MachineBuilder;
// Attaches a description's "codec" entry (a JSON object given as text).
void loadCodec(const std::string& jsonObject, MachineBuilder& builder);

} // namespace hvx::platform::sim
