// The VDDGfx reading an AFLL follows, taken from a graphics device's voltage control.
#pragma once

#include <optional>

#include "controls/VoltageControl.h"
#include "controls/clock/Afll.h"

namespace hvx::clock {

// A reader that asks the device for its voltage control on every call (so a control created later is
// found): nullopt without one, else its VDDGfx in volts (0.0: no reading).
template <class Device> VddGfxReader VddGfxFrom(Device* device)
{
    return [device]() -> std::optional<double> {
        CVoltageControl* control = device ? device->GetVoltageControl() : nullptr;
        if (control == nullptr)
            return std::nullopt;
        return control->GetVDDGfx();
    };
}

} // namespace hvx::clock
