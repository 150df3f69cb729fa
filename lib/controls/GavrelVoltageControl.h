// The power-state voltage control: rails set and read through the power-management firmware's own voltage
// operations rather than through the regulators. It speaks the voltage-control interface; a chip family
// that offers one derives from it and overrides what its firmware supports.
#pragma once

#include "controls/VoltageControl.h"

class CGavrelVoltageControl : public CVoltageControl {
public:
    using CVoltageControl::CVoltageControl;
    ~CGavrelVoltageControl() override = default;
};
