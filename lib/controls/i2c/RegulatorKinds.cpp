// The video BIOS's regulator rule.
#include "controls/i2c/RegulatorKinds.h"

#include "controls/i2c/TableRegulators.h"
#include "controls/i2c/VIDRegulators.h"

namespace hvx::controls {

std::map<std::uint8_t, RegulatorFactory> VideoBiosRegulatorKinds()
{
    auto line = [](const RegulatorSpec& s) { return static_cast<std::int32_t>(s.line); };
    auto loop = [](const RegulatorSpec& s) { return static_cast<std::uint8_t>(s.loop); };
    RegulatorFactory uP6266 = [=](const RegulatorSpec& s) -> std::unique_ptr<CI2CVoltageControl> {
        return std::make_unique<CI2CVoltageControluP6266>(s.i2c, line(s), s.address);
    };
    RegulatorFactory stl6788a = [=](const RegulatorSpec& s) -> std::unique_ptr<CI2CVoltageControl> {
        return std::make_unique<CI2CVoltageControlSTL6788A>(s.device, s.i2c, line(s), s.address);
    };
    return {
        {3,
         [=](const RegulatorSpec& s) -> std::unique_ptr<CI2CVoltageControl> {
             return std::make_unique<CI2CVoltageControlVT1165>(s.i2c, line(s), s.address);
         }},
        {5, uP6266},
        {12, uP6266},
        {6, stl6788a},
        {13, stl6788a},
        {7,
         [=](const RegulatorSpec& s) -> std::unique_ptr<CI2CVoltageControl> {
             return std::make_unique<CI2CVoltageControlVT1556M>(s.i2c, line(s), s.address);
         }},
        {8,
         [=](const RegulatorSpec& s) -> std::unique_ptr<CI2CVoltageControl> {
             return std::make_unique<CI2CVoltageControlCHIL8228>(s.i2c, line(s), s.address);
         }},
        {11,
         [=](const RegulatorSpec& s) -> std::unique_ptr<CI2CVoltageControl> {
             return std::make_unique<CI2CVoltageControlCHIL8214>(s.i2c, line(s), s.address);
         }},
        {14,
         [=](const RegulatorSpec& s) -> std::unique_ptr<CI2CVoltageControl> {
             return std::make_unique<CI2CVoltageControlIR3564>(s.i2c, line(s), s.address, loop(s), 0,
                                                               CI2CVoltageControlIR3564::kNoBaseRegister);
         }},
        {15,
         [=](const RegulatorSpec& s) -> std::unique_ptr<CI2CVoltageControl> {
             return std::make_unique<CI2CVoltageControlIR3567>(s.i2c, line(s), s.address, loop(s));
         }},
    };
}

} // namespace hvx::controls
