// The DPTC control base: support and the parameters of the firmware's dynamic power and thermal control.
#pragma once

#include <cstdint>
#include <string>

class CDPTCControl {
public:
    // Bits of a parameter's support word.
    static constexpr std::uint32_t PARAMETER_READABLE = 0x1;
    static constexpr std::uint32_t PARAMETER_SETTABLE = 0x2;

    CDPTCControl() = default;
    virtual ~CDPTCControl();

    virtual bool IsDPTCSupported();
    virtual std::uint32_t GetParameterSupport(std::uint32_t id);
    virtual bool GetParameter(std::uint32_t id, double* value);
    virtual bool SetParameter(std::uint32_t id, double value);
    virtual bool GetParameterName(std::uint32_t id, std::string& name);
};
