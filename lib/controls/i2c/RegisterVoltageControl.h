// The I2C access every register-based regulator driver shares: its address byte and line, the detected
// flag, one-byte register reads and three-byte register writes through the device's I2C control.
#pragma once

#include "controls/I2CVoltageControl.h"

#include <cstdint>
#include <string>

class CI2CRegisterVoltageControl : public CI2CVoltageControl {
public:
    CI2CRegisterVoltageControl(CI2CControl* i2c, std::int32_t line, std::uint8_t address, const char* className);

    bool IsDetected() const { return m_bDetected; }

protected:
    // SetDDCLine; its result is not checked (a transfer on an unusable line fails by itself).
    void SelectLine();
    // count bytes (1 or 2) of a register; true on success.
    bool ReadRegister(std::uint8_t reg, std::uint8_t* buffer, std::uint16_t count = 1, std::uint32_t* status = nullptr);
    // [address, register, value]; true on success.
    bool WriteRegister(std::uint8_t reg, std::uint8_t value, std::uint32_t* status = nullptr);
    // The write followed by GetTransferStatus; true when both status words are 0.
    bool WriteRegisterChecked(std::uint8_t reg, std::uint8_t value);
    // A code that does not fit the register field it goes to: one Error line naming the class, the
    // voltage and the field; the caller sends nothing.
    bool Fits(double volts, double code, double low, double high, const char* field) const;

    static void Debug(const std::string& text);
    static void Warning(const std::string& text);
    static void Error(const std::string& text);
    static std::string Hex(unsigned value);

    std::uint8_t m_nAddress;
    std::int32_t m_nLine;
    bool m_bDetected = false;
    const char* m_className;
};
