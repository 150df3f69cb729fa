// The regulator-driver interface of the voltage regulators on a GPU's I2C lines, and the per-kind
// creation table that the regulator drivers fill.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class CGraphicsDevice;
class CI2CControl;

// One regulator part on one I2C line and address. A driver whose Detect answers false is dropped.
class CI2CVoltageControl {
public:
    virtual ~CI2CVoltageControl() = default;
    // True when the part answers on its address as expected.
    virtual bool Detect() = 0;
    virtual bool GetVolt(double* volts) = 0;
    virtual bool SetVolt(double volts) = 0;
    // The voltages the part accepts, in millivolts; false when more than capacity values would be written.
    virtual bool GetVoltageList(std::int32_t* values, std::uint32_t capacity, std::int32_t* count) = 0;
};

// What a driver is made with: the I2C control, the line and the part's address as the video BIOS gives it;
// the device and the loop number for the kinds that take them.
struct RegulatorSpec {
    CGraphicsDevice* device = nullptr;
    CI2CControl* i2c = nullptr;
    std::uint32_t line = 0;
    std::uint8_t address = 0;
    std::uint32_t loop = 1;
};

namespace hvx::controls {

using RegulatorFactory = std::function<std::unique_ptr<CI2CVoltageControl>(const RegulatorSpec&)>;

// The regulator kinds (the video BIOS's voltage controller ids) and the driver each creates: 3 VT1165,
// 5 and 12 uP6266, 6 and 13 STL6788A, 7 VT1556M, 8 CHIL8228, 11 CHIL8214, 14 IR3564, 15 IR3567. A kind
// without a registered factory creates nothing.
void RegisterRegulatorKind(std::uint8_t kind, RegulatorFactory factory);
// Forgets every factory (tests).
void ClearRegulatorKinds();
// A new driver of the kind, or null.
std::unique_ptr<CI2CVoltageControl> CreateRegulator(std::uint8_t kind, const RegulatorSpec& spec);

} // namespace hvx::controls
