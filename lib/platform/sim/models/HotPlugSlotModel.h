// A hot-plug slot below a PCI Express downstream port: Slot Capabilities as described, Slot Control
// writes answered by Command Completed after a delay, presence detect and the slot events raised by a
// script at chosen virtual times; and the KT890 chipset's hot-plug spare registers, reachable only while
// the host bridge's enable bit is set.
#pragma once

#include <cstdint>
#include <memory>

namespace hvx::platform::sim {

class PciFunction;
class VirtualClock;

struct HotPlugSlotSpec {
    std::uint32_t slotCapabilities = 0x000825DF; // buttons, indicators, sensors, hot-plug capable, 75 W, slot 1
    bool present = true;                         // Presence Detect State at start
    std::uint64_t commandNs = 1000000;           // Slot Control write to Command Completed
};

enum class HotPlugEvent {
    AttentionButton, // Attention Button Pressed
    PowerFault,      // Power Fault Detected
    MrlToggle,       // MRL Sensor State flips, MRL Sensor Changed
    PresenceToggle,  // Presence Detect State flips, Presence Detect Changed
};

class HotPlugSlotModel {
public:
    // Marks the port's capability as having a slot and installs the slot registers. The port must have a
    // PCI Express capability (std::runtime_error otherwise).
    HotPlugSlotModel(VirtualClock& clock, PciFunction& port, HotPlugSlotSpec spec);

    // Raises the event when virtual time reaches `nanoseconds` (seen at the next slot register access).
    void at(std::uint64_t nanoseconds, HotPlugEvent event);
    // Slot Control writes seen so far.
    unsigned commands() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Function 1 of the KT890 host bridge: its registers 0xF0 (HOTPLUG_SPARE0), 0xF4 (HOTPLUG_SPARE1) and
// 0x90 (blink rate in bits 2:0, writable) read all ones and drop writes unless bit 0 of function 0's
// register 0x4C is set. Makes bit 0 of 0x4C writable.
void gateKT890HotPlugRegisters(PciFunction& function0, PciFunction& function1);

} // namespace hvx::platform::sim
