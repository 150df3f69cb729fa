// Lane Margining at the Receiver on a downstream port's extended capability (id 0x27): the port's
// margining registers, and per lane the answers of the port's own receiver (1) and of the upstream port
// below it (6) on virtual time: parameter reports, error-count limit, go to normal settings, clear error
// log, and timing and voltage steps whose error count grows with the distance beyond the lane's eye.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace hvx::platform::sim {

class PciFunction;
class VirtualClock;

// A lane's eye in margin steps from the centre: the last passing step of each direction.
struct LaneEye {
    unsigned right = 10, left = 10, up = 10, down = 10;
};

// What one receiver reports (payloads 0x88-0x90) and how it behaves.
struct MarginReceiverSpec {
    std::uint8_t capabilities = 0x07; // bit 0 voltage, 1 independent up/down, 2 independent left/right ...
    std::uint8_t voltageSteps = 32;
    std::uint8_t timingSteps = 20;
    std::uint8_t maxTimingOffset = 50; // percent of a UI
    std::uint8_t maxVoltageOffset = 50;
    std::uint8_t sampleRateVoltage = 0x3F;
    std::uint8_t sampleRateTiming = 0x3F;
    std::uint8_t sampleCount = 0;
    std::uint8_t maxLanes = 15;
    LaneEye eye;                                  // every lane without its own
    std::map<unsigned, LaneEye> laneEyes;         // by logical lane
    std::map<unsigned, std::uint8_t> laneCapabilities; // per-lane answers to 0x88
    std::set<unsigned> nakTimingSteps;            // timing steps answered with execution status 11
    std::set<unsigned> nakVoltageSteps;
    bool present = true;                          // false: never answers
};

enum class MarginFault {
    None,
    SilentReceiver, // no receiver answers any more
    WrongType,      // answers carry another margin type
    WrongReceiver,  // answers carry another receiver number
};

struct LaneMarginingSpec {
    unsigned offset = 0x440;            // of the extended capability
    unsigned pcieCapability = 0x58;     // the port's PCI Express capability (Link Capabilities, Link Status)
    std::uint16_t portCapabilities = 0; // bit 0: driver software does the margining
    std::uint16_t portStatus = 0x3;     // bit 0 ready, bit 1 software ready
    std::uint64_t latencyNs = 2000;     // until the status answers a command
    std::uint64_t setupNs = 1000000;    // execution status 01 before 10 for a step
    double errorRate = 1e-9;            // errors per bit and step beyond the eye
    bool reversed = false;              // register lane r holds logical lane width - 1 - r
    MarginReceiverSpec receiver1, receiver6;
    // Link speed drop: at this timing step (of the logical lane, or any lane for -1) Link Status falls
    // to `dropToSpeed`.
    int dropSpeedAtStep = -1;
    int dropSpeedLane = -1;
    unsigned dropToSpeed = 3;
};

class LaneMarginingModel {
public:
    // Joins the capability to the end of the function's extended capability list (which must not be
    // empty unless the capability lies at 0x100) and serves its registers.
    LaneMarginingModel(VirtualClock& clock, PciFunction& port, LaneMarginingSpec spec);

    void setFault(MarginFault fault);
    MarginReceiverSpec& receiver(unsigned number); // 1 or 6
    void setDropSpeedAtStep(int step, int lane = -1, unsigned speed = 3);
    unsigned errorLimit(unsigned registerLane) const;
    unsigned laneCount() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace hvx::platform::sim
