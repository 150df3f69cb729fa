// The PCI Express link between a downstream port and the function below it: training on virtual
// time after Retrain Link, a secondary bus reset or a speed/width change of the link controller, the
// trained speed and width in both ends' Link Status, equalisation status, and link faults.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace hvx::platform::sim {

class PciFunction;
class VirtualClock;

struct PcieLinkSpec {
    unsigned portCapability = 0;      // PCI Express capability offset of the downstream port
    unsigned belowCapability = 0;     // of the function below
    std::uint64_t trainNs = 20000000; // how long Link Status bit 11 stays set
    unsigned eq16Status = 0;          // offset of the port's 16 GT/s status register (0: none)
    unsigned eq32Status = 0;          // offset of the port's 32 GT/s status register (0: none)
    unsigned linkControl3 = 0;        // offset of the port's Link Control 3 (bit 0 Perform Equalization; 0: none)
};

enum class LinkFault { None, NeverTrains, LowerSpeed, LinkDown };

class PcieLinkModel {
public:
    // Trains at once to the speed and width both ends allow.
    PcieLinkModel(VirtualClock& clock, PciFunction& port, PciFunction& below, PcieLinkSpec spec);

    // Starts training: Link Status bit 11 set for the configured time, then the new speed and width.
    void startTraining();
    // Writes Target Link Speed (PCI Express encoding) into the port's Link Control 2, then trains.
    void trainTo(unsigned encoding);
    // Target Link Speed (PCI Express encoding) in Link Control 2 of the port or of the function below;
    // 0 where that end has no capability.
    unsigned targetSpeed(bool below) const;
    // The width the link controller asks for, in lanes (0: the lower maximum of both ends).
    void setControllerWidth(unsigned lanes);
    void setFault(LinkFault fault, unsigned lowerSpeed = 1);
    bool training() const;
    // PCI Express encodings (1 = 2.5 GT/s) and lanes of the trained link; 0 while down.
    unsigned speed() const;
    unsigned width() const;
    // Whether the last training equalised: at 8 GT/s or faster, when the speed rose or Perform Equalization
    // was set. Fault: trainings never equalise.
    bool equalised() const;
    void skipEqualisation(bool on = true);
    // Called whenever a training brings the link up, with whether it equalised; the listener must not keep
    // the link alive (hold it weakly).
    void onTrained(std::function<void(bool equalised)> listener);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace hvx::platform::sim
