// What the Tarsa2x data agent needs of the family's thermal control: the conversion of an on-die temperature
// code. The family's thermal control implements it; a thermal control without it converts nothing.
#pragma once

#include <cstdint>

class ITarsa21TemperatureCodes {
public:
    virtual ~ITarsa21TemperatureCodes() = default;
    // code: bits 12..23 of a temperature register; false when it cannot be converted.
    virtual bool ConvertTemperatureCode(std::uint32_t code, double* celsius) = 0;
};
