// One loop of an IR35217 dual-loop regulator, in SVI2 mode (read only), manual mode (a 9-bit VID code in
// the regulator's own registers) or offset mode (signed VID steps above a base voltage).
#pragma once

#include "controls/i2c/RegisterVoltageControl.h"

#include <cstdint>

class CI2CVoltageControlIR35217 : public CI2CRegisterVoltageControl {
public:
    static constexpr std::int32_t kModeSvi2 = 0;
    static constexpr std::int32_t kModeManual = 1;
    static constexpr std::int32_t kModeOffset = 2;

    // step: the VID step in units of 10 uV (500 is 5 mV).
    CI2CVoltageControlIR35217(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t loop,
                              std::int32_t mode, std::uint32_t step);
    bool SetVolt(double volts) override;
    bool GetVolt(double* volts) override;
    bool Detect() override;
    bool GetVoltagelist(std::int32_t* millivolts, std::int32_t* count) override;
    bool GetVoltSVi2(double* volts);
    bool GetVoltManual(double* volts);
    double GetBaseVoltage() const { return m_dBaseVolts; }

private:
    bool GetVoltOffset(double* volts);
    bool LoopValid() const { return m_nLoop == 1 || m_nLoop == 2; }

    std::uint8_t m_nLoop;
    std::int32_t m_nMode;
    std::uint32_t m_nStep;
    double m_dStepVolts;
    double m_dBaseVolts = 0.0;
};
