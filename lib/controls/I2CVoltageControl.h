// The regulator-driver interface of the voltage regulators on a GPU's I2C lines, and the per-kind
// creation table that the regulator drivers fill.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class CGraphicsDevice;
class CI2CControl;

// A voltage regulator (or potentiometer) driver of one rail: recognises its part, reads and sets the
// rail voltage. Drivers hold the device's I2C control (not owned).
class CGenericVoltageControl {
public:
    // The longest voltage list a driver writes.
    static constexpr std::int32_t kMaxVoltageList = 255;

    explicit CGenericVoltageControl(CI2CControl* i2c = nullptr) : m_pI2CControl(i2c) {}
    virtual ~CGenericVoltageControl() = default;
    CGenericVoltageControl(const CGenericVoltageControl&) = delete;
    CGenericVoltageControl& operator=(const CGenericVoltageControl&) = delete;

    virtual bool SetVolt(double volts) = 0;
    virtual bool GetVolt(double* volts) = 0;
    // True when the part answers on its address as expected.
    virtual bool Detect() = 0;
    // The measured output where the part reports one; base: GetVolt.
    virtual bool GetVoltageMeasured(double* volts) { return GetVolt(volts); }
    // The voltages the driver can set, in millivolts, into an array of at least kMaxVoltageList entries;
    // base: false, nothing written.
    virtual bool GetVoltagelist(std::int32_t* millivolts, std::int32_t* count)
    {
        (void)millivolts, (void)count;
        return false;
    }
    // The list into a caller's array of the given capacity; false when the driver has none or more than
    // capacity values would be written.
    virtual bool GetVoltageList(std::int32_t* values, std::uint32_t capacity, std::int32_t* count);

protected:
    CI2CControl* m_pI2CControl;
};

// A driver of a part on one of the GPU's I2C lines.
class CI2CVoltageControl : public CGenericVoltageControl {
public:
    using CGenericVoltageControl::CGenericVoltageControl;
    virtual bool ReservedQuery() { return false; }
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
// Puts back the video BIOS's rule (every kind above with its driver).
void ResetRegulatorKinds();
// A new driver of the kind, or null.
std::unique_ptr<CI2CVoltageControl> CreateRegulator(std::uint8_t kind, const RegulatorSpec& spec);

} // namespace hvx::controls
