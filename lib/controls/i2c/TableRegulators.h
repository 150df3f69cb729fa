// Regulators normally set by VID pins that the program takes over through an override register:
// STL6788A (63-entry VID table), VT1165 (four SVID set points or a DAC with an offset) and VT1556M (a
// set-point offset plus a write-protected DAC).
#pragma once

#include "controls/i2c/RegisterVoltageControl.h"

#include <cstdint>
#include <utility>
#include <vector>

class CGraphicsDevice;

class CI2CVoltageControlSTL6788A : public CI2CRegisterVoltageControl {
public:
    CI2CVoltageControlSTL6788A(CGraphicsDevice* device, CI2CControl* i2c, std::int32_t line, std::uint8_t address);
    bool SetVolt(double volts) override;
    bool GetVolt(double* volts) override;
    bool Detect() override;
    bool GetVoltagelist(std::int32_t* millivolts, std::int32_t* count) override;
    // The volts of the entry with that code; found false and 0 when there is none.
    double HexToVolt(std::uint8_t code, bool* found);

private:
    CGraphicsDevice* m_pDevice;
    std::vector<std::pair<std::uint8_t, double>> m_table;
};

class CI2CVoltageControlVT1165 : public CI2CRegisterVoltageControl {
public:
    static constexpr std::int32_t kModeSvid = 3;
    static constexpr std::int32_t kModeDac = 2;

    // Reads the ADC setting registers at once; their VID type chooses SVID or DAC mode.
    CI2CVoltageControlVT1165(CI2CControl* i2c, std::int32_t line, std::uint8_t address);
    bool SetVolt(double volts) override;
    bool GetVolt(double* volts) override;
    bool Detect() override;
    bool GetVoltagelist(std::int32_t* millivolts, std::int32_t* count) override;

    bool GetADCSetting(std::uint8_t* bytes);
    bool GetVIDTypeCode(std::uint8_t* type);
    bool GetSVIDIndex(std::uint8_t* index);
    bool GetSVIDVolt(std::uint8_t index, double* volts);
    bool SetSVIDVolt(std::uint8_t index, double volts);
    bool GetDACVolt(double* volts);
    bool DACCodeToVolt(std::uint8_t code, double* volts);
    std::int32_t GetMode() const { return m_nMode; }

private:
    void Diagnose(const char* operation, std::uint8_t reg, std::uint32_t status, std::uint8_t byte, bool error);
    bool SetDACSequence(double volts);

    std::int32_t m_nMode = kModeSvid;
    std::uint8_t m_adc[5] = {};
    std::vector<std::pair<std::uint8_t, double>> m_offsets;
};

class CI2CVoltageControlVT1556M : public CI2CRegisterVoltageControl {
public:
    CI2CVoltageControlVT1556M(CI2CControl* i2c, std::int32_t line, std::uint8_t address);
    bool SetVolt(double volts) override;
    bool GetVolt(double* volts) override;
    bool Detect() override;
    bool GetVoltagelist(std::int32_t* millivolts, std::int32_t* count) override;
    bool SetDACVolt(double volts);
    bool unBlock();
    bool overrideDAC();
    double HexToVolt(std::uint8_t code, bool* found);

private:
    // The set point of register 0x02; only code 7 (no offset) is a voltage this driver can work with.
    bool ReadSetPoint(double* setPoint, const char* caller);
    std::vector<std::pair<std::uint8_t, double>> m_table;
};
