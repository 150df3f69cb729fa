// The VID voltage control: rails set by VID codes and read back through the VID table of the rail. It
// speaks the voltage-control interface; a chip family that offers one derives from it.
#pragma once

#include "controls/VoltageControl.h"

class CVIDVoltageControl : public CVoltageControl {
public:
    using CVoltageControl::CVoltageControl;
    ~CVIDVoltageControl() override = default;
};
