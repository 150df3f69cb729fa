// The video decoder and encoder PLL control bases: the UPLL behind the decoder clocks and the encoder PLL.
#pragma once

#include <cstdint>

// Clocks in units of 10 kHz. Every operation a subclass does not replace answers false and changes nothing.
class CJOQPllControl {
public:
    virtual ~CJOQPllControl() = default;
    virtual bool GetJOQCLK(std::uint32_t* /*vclk*/, std::uint32_t* /*dclk*/) { return false; }
    virtual bool GetUPLLVCO(std::uint32_t* /*frequency*/) { return false; }
    virtual bool GetUPLLMaxVCO(std::uint32_t* /*frequency*/) { return false; }
    virtual bool SetUPLLMaxVCO(std::uint32_t /*frequency*/) { return false; }
    // preference: 2 exact, 1 nearest, 0 none.
    virtual bool SetJOQCLK(std::uint32_t /*vclk*/, std::uint32_t* /*vclkWord*/, std::uint32_t /*dclk*/,
                           std::uint32_t* /*dclkWord*/, std::uint32_t /*preference*/)
    {
        return false;
    }
    // true applies the new settings.
    virtual bool UpdateUPLL(bool /*apply*/) { return false; }
    // state: 1 enabled, 2 disabled; false when the PLL has no spread spectrum.
    virtual bool GetUPLLSpreadSpectrumStatus(std::uint32_t* /*state*/) { return false; }
    virtual bool SetUPLLSpreadSpectrumStatus(bool /*enable*/) { return false; }
    // Fs in kHz, Ds in percent.
    virtual bool GetUPLLSpreadSpectrum(std::uint32_t* /*fs*/, double* /*ds*/) { return false; }
    virtual bool SetUPLLSpreadSpectrum(std::uint32_t /*fs*/, double /*ds*/) { return false; }
};

// The encoder twin, with the same conventions.
class CJEZPllControl {
public:
    virtual ~CJEZPllControl() = default;
    virtual bool GetJEZCLK(std::uint32_t* /*evclk*/, std::uint32_t* /*ecclk*/) { return false; }
    virtual bool GetJEZPLLVCO(std::uint32_t* /*frequency*/) { return false; }
    virtual bool GetJEZPLLMaxVCO(std::uint32_t* /*frequency*/) { return false; }
    virtual bool SetJEZPLLMaxVCO(std::uint32_t /*frequency*/) { return false; }
    virtual bool SetJEZCLK(std::uint32_t /*evclk*/, std::uint32_t* /*evclkWord*/, std::uint32_t /*ecclk*/,
                           std::uint32_t* /*ecclkWord*/, std::uint32_t /*preference*/)
    {
        return false;
    }
    virtual bool UpdateJEZPLL(bool /*apply*/) { return false; }
    virtual bool GetJEZPLLSpreadSpectrumStatus(std::uint32_t* /*state*/) { return false; }
    virtual bool SetJEZPLLSpreadSpectrumStatus(bool /*enable*/) { return false; }
    virtual bool GetJEZPLLSpreadSpectrum(std::uint32_t* /*fs*/, double* /*ds*/) { return false; }
    virtual bool SetJEZPLLSpreadSpectrum(std::uint32_t /*fs*/, double /*ds*/) { return false; }
};
