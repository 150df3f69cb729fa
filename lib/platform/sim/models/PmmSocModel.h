// The SMU side of an older SoC as its status page reaches it: the host bridge's misc index/data pair
// (0x60/0x64) with the north-bridge SMU registers behind misc 0x4D (control, bit 24 the request toggle)
// and 0x4E (read data); and, in the display function's register aperture, the SMC index/data pair
// (0x100/0x104) and the SMU message registers (0x120 request, 0x124 status: bit 0 done, bit 1 ready),
// which answer after a number of status polls or never. A firmware download through north-bridge SMU
// registers 1, 2, 11, 5 and 6 is rebuilt in memory; message 16 sets SMC 0x4EC bits 7:0, the closing
// 1 := 2 sets bits 15:8 and makes SMC 0x30C report the word the image holds at 0x9000.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace hvx::platform::sim {

class PciFunction;
class RegisterSpace;

struct PmmSocSpec {
    // Status polls a message takes to complete; negative: the SMU never answers.
    int messagePolls = 2;
    std::uint32_t installedVersion = 0x00010000;
};

class PmmSocModel {
public:
    PmmSocModel(PciFunction& hostBridge, RegisterSpace& aperture, const PmmSocSpec& spec);

    struct State {
        PmmSocSpec spec;
        std::uint32_t miscIndex = 0;
        std::map<std::uint32_t, std::uint32_t> misc;
        std::map<std::uint32_t, std::uint16_t> nbSmu;
        std::uint32_t smcIndex = 0;
        std::map<std::uint32_t, std::uint32_t> smc;
        std::uint32_t message = 0, status = 2;
        int pending = 0;
        std::vector<std::uint32_t> messages;
        // North-bridge SMU writes (register, data) in order, and the rebuilt image by address.
        std::vector<std::pair<std::uint32_t, std::uint16_t>> nbWrites;
        std::map<std::uint32_t, std::uint8_t> image;
        std::uint32_t cursor = 0;
    };
    std::shared_ptr<State> state() const { return m_state; }

private:
    std::shared_ptr<State> m_state;
};

} // namespace hvx::platform::sim
