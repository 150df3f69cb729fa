// The I2C thermal and fan control: an LM63/LM64/LM89-class part or an EMC2103 on one of the GPU's DDC
// lines, found once by probing.
#pragma once

#include <cstdint>

#include "controls/ThermalControl.h"

class CI2CControl;

class CI2CThermalControl : public CThermalControl {
public:
    // Probes the candidate addresses on every usable DDC line when asked to, then checks the diode.
    CI2CThermalControl(CGraphicsDevice* device, bool probe);
    ~CI2CThermalControl() override;

    bool GetRemoteTemperature(double* celsius) override;
    bool GetSecondaryRemoteTemperature(double* celsius) override;
    std::int32_t GetRPMs() override;
    bool GetManualRPMControl() override;
    bool SetManualRPMControl(bool on) override;
    std::uint32_t GetFanSpeedSetting() override;
    // Refuses more than 100 % with an Error line.
    bool SetFanSpeedSetting(std::uint8_t percent) override;

    // Sets the capability flags after a detection; true.
    bool CheckTDiodeConnection();
    // One register transfer with the detected part, under the I2C control's lock; a failed read gives no
    // byte (the value is cleared first).
    bool ReadReg(std::uint8_t reg, std::uint8_t* value);
    bool WriteReg(std::uint8_t reg, std::uint8_t value);

    std::uint32_t GetI2CLine() const { return m_I2CLine; }
    std::uint8_t GetI2CAddress() const { return I2CAddress; }

protected:
    bool Probe();
    // Reads one byte as a transaction; false with the step's Error line (texts of the operation).
    enum class Step { Ok, Line, Write, Read, Release };
    Step Transfer(std::uint8_t reg, std::uint8_t* value, bool selectLine);
    bool ReadTemperature(const char* operation, std::uint8_t fractionReg, std::uint8_t integerReg, bool emc,
                         bool secondary, double* celsius);
    CI2CControl* I2C();

    std::uint32_t m_I2CLine = 0;
    std::uint8_t I2CAddress = 0;
};
