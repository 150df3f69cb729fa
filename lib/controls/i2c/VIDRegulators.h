// Regulators whose output follows a VID code in one register (or a short run of registers): uP6266,
// CHIL8214, CHIL8228 (also the CHIL8225), NCP81022, IR3564 and IR3567.
#pragma once

#include "controls/i2c/RegisterVoltageControl.h"

#include <cstdint>

class CI2CVoltageControluP6266 : public CI2CRegisterVoltageControl {
public:
    CI2CVoltageControluP6266(CI2CControl* i2c, std::int32_t line, std::uint8_t address);
    bool SetVolt(double volts) override;
    bool GetVolt(double* volts) override;
    bool Detect() override;
    bool GetVoltagelist(std::int32_t* millivolts, std::int32_t* count) override;
};

class CI2CVoltageControlCHIL8214 : public CI2CRegisterVoltageControl {
public:
    CI2CVoltageControlCHIL8214(CI2CControl* i2c, std::int32_t line, std::uint8_t address);
    bool SetVolt(double volts) override;
    bool GetVolt(double* volts) override;
    bool Detect() override;
    bool GetVoltagelist(std::int32_t* millivolts, std::int32_t* count) override;

private:
    bool EnableVIDControl();
};

class CI2CVoltageControlCHIL8228 : public CI2CRegisterVoltageControl {
public:
    CI2CVoltageControlCHIL8228(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t loop = 1);
    bool SetVolt(double volts) override;
    bool GetVolt(double* volts) override;
    bool Detect() override;
    bool GetVoltagelist(std::int32_t* millivolts, std::int32_t* count) override;
    // The output voltage in the linear format (11-bit mantissa, five-bit exponent).
    virtual bool GetVoltLinear(double* volts);

private:
    std::uint8_t m_nLoop;
};

class CI2CVoltageControlNCP81022 : public CI2CRegisterVoltageControl {
public:
    CI2CVoltageControlNCP81022(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t loop);
    bool SetVolt(double volts) override;
    bool GetVolt(double* volts) override;
    bool Detect() override;
    bool GetVoltagelist(std::int32_t* millivolts, std::int32_t* count) override;

private:
    // Register 0xD2: bit 0 set, bit 2 the loop (clear for loop 1).
    bool SelectRail();
    std::uint8_t m_nLoop;
};

class CI2CVoltageControlIR3564 : public CI2CRegisterVoltageControl {
public:
    static constexpr std::uint8_t kNoBaseRegister = 255;
    // mode 0: absolute VID code; 1: signed offset from the base voltage in 10 mV steps; 2: in 12 mV steps.
    CI2CVoltageControlIR3564(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t loop,
                             std::int32_t mode, std::uint8_t baseRegister);
    bool SetVolt(double volts) override;
    bool GetVolt(double* volts) override;
    bool Detect() override;
    bool GetVoltagelist(std::int32_t* millivolts, std::int32_t* count) override;
    double GetBaseVoltage() const { return m_dBaseVoltage; }

private:
    bool ReadBaseVoltage();
    std::uint8_t m_nLoop;
    std::int32_t m_nMode;
    std::uint8_t m_nBaseRegister;
    double m_dBaseVoltage = 0.0;
};

class CI2CVoltageControlIR3567 : public CI2CRegisterVoltageControl {
public:
    CI2CVoltageControlIR3567(CI2CControl* i2c, std::int32_t line, std::uint8_t address, std::uint8_t loop);
    bool SetVolt(double volts) override;
    bool GetVolt(double* volts) override;
    bool Detect() override;
    bool GetVoltageMeasured(double* volts) override;
    bool GetVoltagelist(std::int32_t* millivolts, std::int32_t* count) override;

private:
    std::uint8_t m_nLoop;
};

// Entries i = 0 ... n-1 of trunc(1000 * (first + i * step)).
bool FillVoltageList(std::int32_t* millivolts, std::int32_t* count, std::int32_t n, double first, double step);
