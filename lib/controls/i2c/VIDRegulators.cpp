// The VID-register regulator drivers.
#include "controls/i2c/VIDRegulators.h"

#include <cmath>
#include <sstream>

bool FillVoltageList(std::int32_t* millivolts, std::int32_t* count, std::int32_t n, double first, double step)
{
    if (!millivolts || !count)
        return false;
    for (std::int32_t i = 0; i < n; ++i)
        millivolts[i] = static_cast<std::int32_t>(std::trunc(1000.0 * (first + i * step)));
    *count = n;
    return true;
}

// ---- uP6266

CI2CVoltageControluP6266::CI2CVoltageControluP6266(CI2CControl* i2c, std::int32_t line, std::uint8_t address)
    : CI2CRegisterVoltageControl(i2c, line, address, "CI2CVoltageControluP6266")
{
}

bool CI2CVoltageControluP6266::Detect()
{
    Debug("CI2CVoltageControluP6266::Detect()");
    SelectLine();
    std::uint8_t id = 0;
    if (!ReadRegister(0xD0, &id)) {
        Debug("CI2CVoltageControluP6266::Detect() - Failed to read Chip ID");
        return false;
    }
    Debug("CI2CVoltageControluP6266::Detect() - uP6266 Chip ID = 0x" + Hex(id));
    if (id == 0x12) {
        m_bDetected = true;
        Debug("CI2CVoltageControluP6266:Detect() - uP6266 detected.");
    }
    return m_bDetected;
}

bool CI2CVoltageControluP6266::SetVolt(double volts)
{
    if (!m_bDetected || !(volts >= 0.6 && volts <= 1.875))
        return false;
    const auto svi = static_cast<std::uint32_t>(std::trunc((volts - 0.6) / 0.005 + 0.1));
    if (!Fits(volts, svi, 0, 255, "the SVI register"))
        return false;
    std::ostringstream line;
    line << "CI2CVoltageControluP6266::SetVolt() - volt = " << volts << ", svi = 0x" << std::hex << svi
         << ", ADDR = 0x" << unsigned(m_nAddress);
    Debug(line.str());
    SelectLine();
    if (!WriteRegisterChecked(0xD2, static_cast<std::uint8_t>(svi))) {
        Debug("CI2CVoltageControluP6266::SetVolt - Failed to write SVI value");
        return false;
    }
    std::uint8_t mode = 0;
    if (!ReadRegister(0xD3, &mode)) {
        Debug("CI2CVoltageControluP6266::SetVolt - Failed to read ILIM register");
        return false;
    }
    return WriteRegisterChecked(0xD3, static_cast<std::uint8_t>(mode | 0x80));
}

bool CI2CVoltageControluP6266::GetVolt(double* volts)
{
    Debug("CI2CVoltageControluP6266::GetVolt()");
    if (!m_bDetected || !volts)
        return false;
    SelectLine();
    std::uint8_t mode = 0;
    if (!ReadRegister(0xD3, &mode)) {
        Debug("CI2CVoltageControluP6266::GetVolt - Failed to read ILIM register");
        return false;
    }
    std::uint8_t reg;
    const char* name;
    if (mode & 0x80) {
        reg = 0xD2;
        name = "CI2CVoltageControluP6266::GetVolt - REG_SVI";
    } else if (mode & 0x40) {
        reg = static_cast<std::uint8_t>(0xD4 + (mode & 3));
        name = "CI2CVoltageControluP6266::GetVolt - REG_PVI";
    } else {
        reg = 0x8B;
        name = "CI2CVoltageControluP6266::GetVolt - REG_INI";
    }
    std::uint8_t value = 0;
    if (!ReadRegister(reg, &value)) {
        Debug("CI2CVoltageControluP6266::GetVolt - Failed to read from device.");
        return false;
    }
    Debug(name + std::to_string(value));
    *volts = 0.6 + value * 0.005;
    return true;
}

bool CI2CVoltageControluP6266::GetVoltagelist(std::int32_t* millivolts, std::int32_t* count)
{
    return FillVoltageList(millivolts, count, 255, 0.6, 0.005);
}

// ---- CHIL8214

CI2CVoltageControlCHIL8214::CI2CVoltageControlCHIL8214(CI2CControl* i2c, std::int32_t line, std::uint8_t address)
    : CI2CRegisterVoltageControl(i2c, line, address, "CI2CVoltageControlCHIL8214")
{
}

bool CI2CVoltageControlCHIL8214::Detect()
{
    Debug("CI2CVoltageControlCHIL8214::Detect()");
    SelectLine();
    std::uint8_t id = 0;
    if (!ReadRegister(0x92, &id)) {
        Debug("CI2CVoltageControlCHIL8214::Detect() - Failed to read MFG_ID.");
        return false;
    }
    Debug("CI2CVoltageControlCHIL8214::Detect() - CHIL8214 MFG_ID = 0x" + Hex(id));
    bool known = id == 0x43;
    if (!known) {
        std::uint8_t device = 0;
        if (!ReadRegister(0x8C, &device)) {
            Debug("CI2CVoltageControlCHIL8214::Detect() - Failed to read MFG_ID.");
            return false;
        }
        known = device == 0x16;
    }
    if (known) {
        m_bDetected = true;
        Debug("CI2CVoltageControlCHIL8214:Detect() - CHIL8214 device ID detected.");
    }
    return m_bDetected;
}

bool CI2CVoltageControlCHIL8214::EnableVIDControl()
{
    std::uint8_t value = 0;
    if (!ReadRegister(0x60, &value)) {
        Debug("CI2CVoltageControlCHIL8214::EnableVIDControl() - Failed to read from the VIDContorl register.");
        return false;
    }
    Debug("CI2CVoltageControlCHIL8214::EnableVIDControl() - Register 0x60h = 0x" + Hex(value));
    if (!WriteRegisterChecked(0x60, static_cast<std::uint8_t>(value | 0x02))) {
        Debug("CI2CVoltageControlCHIL8214::EnableVIDControl() - Failed to set the VIDContorl register.");
        return false;
    }
    return true;
}

bool CI2CVoltageControlCHIL8214::SetVolt(double volts)
{
    if (!m_bDetected || !(volts >= 0.3125 && volts <= 1.9))
        return false;
    const auto code = static_cast<std::uint32_t>(std::trunc((volts - 0.3125) / 0.00625 + 1 + 0.1));
    if (!Fits(volts, code, 0, 255, "the VID register"))
        return false;
    std::ostringstream line;
    line << "CI2CVoltageControlCHIL8214::SetVolt() - volt = " << volts << ", code = 0x" << std::hex << code
         << ", ADDR = 0x" << unsigned(m_nAddress);
    Debug(line.str());
    SelectLine();
    if (!WriteRegister(0x62, static_cast<std::uint8_t>(code)))
        return false;
    return EnableVIDControl();
}

bool CI2CVoltageControlCHIL8214::GetVolt(double* volts)
{
    Debug("CI2CVoltageControlCHIL8214::GetVolt()");
    if (!m_bDetected || !volts)
        return false;
    SelectLine();
    std::uint8_t value = 0;
    if (!ReadRegister(0x8D, &value)) {
        Debug("CI2CVoltageControlCHIL8214::GetVolt() - Failed to read from device.");
        return false;
    }
    *volts = value / 128.0;
    return true;
}

bool CI2CVoltageControlCHIL8214::GetVoltagelist(std::int32_t* millivolts, std::int32_t* count)
{
    return FillVoltageList(millivolts, count, 128, 0.3125, 0.00625);
}

// ---- CHIL8228

CI2CVoltageControlCHIL8228::CI2CVoltageControlCHIL8228(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                       std::uint8_t loop)
    : CI2CRegisterVoltageControl(i2c, line, address, "CI2CVoltageControlCHIL8228"), m_nLoop(loop)
{
}

bool CI2CVoltageControlCHIL8228::Detect()
{
    Debug("CI2CVoltageControlCHIL8228::Detect()");
    SelectLine();
    std::uint8_t id = 0;
    if (!ReadRegister(0x8C, &id))
        return false; // a part that does not answer is not recognised
    Debug("CI2CVoltageControlCHIL8228::Detect() - CHIL8228 MFG_ID = 0x" + Hex(id));
    if (id == 0x0E) {
        m_bDetected = true;
        Debug("CI2CVoltageControlCHIL8228:Detect() - CHIL8228 device ID detected.");
    } else if (id == 0x03 || id == 0x04) {
        m_bDetected = true;
        Debug("CI2CVoltageControlCHIL8228:Detect() - CHIL8225 device ID detected.");
    }
    return m_bDetected;
}

bool CI2CVoltageControlCHIL8228::SetVolt(double volts)
{
    if (!m_bDetected || !(volts >= 0.3125 && volts <= 1.9) || (m_nLoop != 1 && m_nLoop != 2))
        return false;
    const auto code = static_cast<std::uint32_t>(std::trunc((volts - 0.3125) / 0.00625 + 1 + 0.1));
    if (!Fits(volts, code, 0, 255, "the VID registers"))
        return false;
    std::ostringstream line;
    line << "CI2CVoltageControlCHIL8228::SetVolt() - volt = " << volts << ", code = 0x" << std::hex << code
         << ", ADDR = 0x" << unsigned(m_nAddress);
    Debug(line.str());
    SelectLine();
    const std::uint8_t first = m_nLoop == 1 ? 0xC6 : 0xCA;
    for (std::uint8_t reg = first; reg < first + 4; ++reg)
        if (!WriteRegister(reg, static_cast<std::uint8_t>(code)))
            return false;
    return true;
}

bool CI2CVoltageControlCHIL8228::GetVolt(double* volts)
{
    Debug("CI2CVoltageControlCHIL8228::GetVolt()");
    if (!m_bDetected || !volts || (m_nLoop != 1 && m_nLoop != 2))
        return false;
    SelectLine();
    std::uint8_t format = 0;
    if (!ReadRegister(0xCE, &format) || (format & 1) == 0)
        return GetVoltLinear(volts);
    *volts = 0.0;
    std::uint8_t value = 0;
    if (!ReadRegister(m_nLoop == 1 ? 0x40 : 0x41, &value)) {
        Debug("CI2CVoltageControlCHIL8228:GetVolt() - Failed to read VID.");
        return false;
    }
    *volts = (value - 1) * 0.00625 + 0.3125;
    return true;
}

bool CI2CVoltageControlCHIL8228::GetVoltLinear(double* volts)
{
    Debug("CI2CVoltageControlCHIL8228::GetVolt()");
    if (!m_bDetected || !volts || (m_nLoop != 1 && m_nLoop != 2))
        return false;
    SelectLine();
    std::uint8_t high = 0, low = 0;
    if (!ReadRegister(m_nLoop == 1 ? 0x5C : 0x5E, &high) || !ReadRegister(m_nLoop == 1 ? 0x5B : 0x5D, &low)) {
        Debug("CI2CVoltageControlCHIL8228:GetVolt() - Failed to read from device.");
        return false;
    }
    const int mantissa = (high & 7) * 256 + low;
    int exponent = (high >> 3) & 0xF;
    if (high & 0x80)
        exponent -= 16;
    *volts = std::ldexp(static_cast<double>(mantissa), exponent);
    return true;
}

bool CI2CVoltageControlCHIL8228::GetVoltagelist(std::int32_t* millivolts, std::int32_t* count)
{
    return FillVoltageList(millivolts, count, 255, 0.3125, 0.00625);
}

// ---- NCP81022

CI2CVoltageControlNCP81022::CI2CVoltageControlNCP81022(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                       std::uint8_t loop)
    : CI2CRegisterVoltageControl(i2c, line, address, "CI2CVoltageControlNCP81022"), m_nLoop(loop)
{
}

bool CI2CVoltageControlNCP81022::Detect()
{
    Debug("CI2CVoltageControlNCP81022::Detect()");
    SelectLine();
    std::uint8_t value = 0;
    // An idle bus reads 0xFF: that is no part.
    if (ReadRegister(0xD2, &value) && value != 0xFF)
        m_bDetected = true;
    return m_bDetected;
}

bool CI2CVoltageControlNCP81022::SelectRail()
{
    if (m_nLoop != 1 && m_nLoop != 2)
        return false;
    std::uint8_t value = 0;
    if (!ReadRegister(0xD2, &value))
        return false;
    value = static_cast<std::uint8_t>((value | 1) & ~4u);
    if (m_nLoop != 1)
        value |= 4;
    return WriteRegister(0xD2, value);
}

bool CI2CVoltageControlNCP81022::SetVolt(double volts)
{
    Debug("CI2CVoltageControlNCP81022M::SetVolt().");
    if (!m_bDetected || std::isnan(volts) || (m_nLoop != 1 && m_nLoop != 2))
        return false;
    const double code = std::trunc((1.55 - volts) / 0.00625);
    if (!Fits(volts, code, 0, 255, "the VID register"))
        return false;
    SelectLine();
    if (!SelectRail())
        return false;
    return WriteRegister(0x21, static_cast<std::uint8_t>(code));
}

bool CI2CVoltageControlNCP81022::GetVolt(double* volts)
{
    Debug("CI2CVoltageControlNCP81022M::GetVolt().");
    if (!m_bDetected || !volts)
        return false;
    SelectLine();
    if (!SelectRail())
        return false;
    std::uint8_t value = 0;
    if (!ReadRegister(0x8B, &value))
        return false;
    *volts = 1.55 - value * 0.00625;
    return true;
}

bool CI2CVoltageControlNCP81022::GetVoltagelist(std::int32_t* millivolts, std::int32_t* count)
{
    return FillVoltageList(millivolts, count, 144, 1.55, -0.00625);
}

// ---- IR3564

CI2CVoltageControlIR3564::CI2CVoltageControlIR3564(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                   std::uint8_t loop, std::int32_t mode, std::uint8_t baseRegister)
    : CI2CRegisterVoltageControl(i2c, line, address, "CI2CVoltageControlIR3564M"), m_nLoop(loop), m_nMode(mode),
      m_nBaseRegister(baseRegister)
{
}

bool CI2CVoltageControlIR3564::Detect()
{
    Debug("CI2CVoltageControlIR3564M::Detect()");
    SelectLine();
    std::uint8_t id = 0;
    if (!ReadRegister(0xCD, &id)) {
        Warning("CI2CVoltageControlIR3564M::Detect() - Failed to read DEVICE_ID.");
        return false;
    }
    Debug("CI2CVoltageControlIR3564M::Detect() - IR3564 device ID = 0x" + Hex(id));
    if (id != 0x25 && !(id >= 0x40 && id <= 0x45))
        return false;
    m_bDetected = true;
    Debug("CI2CVoltageControlIR3564M::Detect() - IR3564M device ID detected.");
    return ReadBaseVoltage();
}

bool CI2CVoltageControlIR3564::ReadBaseVoltage()
{
    Debug("CI2CVoltageControlIR3564M::GetVolt().");
    SelectLine();
    std::uint8_t code = 0;
    if (m_nBaseRegister != kNoBaseRegister && !ReadRegister(m_nBaseRegister, &code)) {
        Error("CI2CVoltageControlIR3564M::GetVolt() - Failed to enable VErr.");
        return false;
    }
    const double millivolts = (static_cast<int>(code) - 1) * 10 + 500;
    if (m_nMode == 1)
        m_dBaseVoltage = millivolts / 1000.0;
    else if (m_nMode == 2)
        m_dBaseVoltage = millivolts * 1.2000000476837158 / 1000.0;
    else
        m_dBaseVoltage = 1.0;
    return true;
}

bool CI2CVoltageControlIR3564::SetVolt(double volts)
{
    if (!m_bDetected || (m_nLoop != 1 && m_nLoop != 2))
        return false;
    double code;
    bool fits;
    if (m_nMode == 1) {
        code = volts > m_dBaseVoltage ? std::trunc((volts + 0.00001 - m_dBaseVoltage) * 1000 / 10)
                                      : std::trunc((volts - m_dBaseVoltage) * 1000 / 10);
        fits = Fits(volts, code, -128, 127, "the signed offset register");
    } else if (m_nMode == 2) {
        code = std::trunc((volts - m_dBaseVoltage) / 1.2000000476837158 * 1000 / 10);
        fits = Fits(volts, code, -128, 127, "the signed offset register");
    } else {
        code = 248 - std::trunc(volts / 0.00625);
        fits = Fits(volts, code, 0, 255, "the VID registers");
    }
    if (!fits)
        return false;
    const auto byte = static_cast<std::uint8_t>(static_cast<int>(code) & 0xFF);
    SelectLine();
    if (m_nMode == 1 || m_nMode == 2)
        return WriteRegister(m_nLoop == 1 ? 0x8D : 0x8E, byte);
    if (m_nLoop == 2)
        return WriteRegister(0x46, byte);
    for (std::uint8_t reg = 0x42; reg <= 0x45; ++reg)
        if (!WriteRegister(reg, byte))
            return false;
    return true;
}

bool CI2CVoltageControlIR3564::GetVolt(double* volts)
{
    Debug("CI2CVoltageControlIR3564M::GetVolt().");
    if (!m_bDetected || !volts || (m_nLoop != 1 && m_nLoop != 2))
        return false;
    SelectLine();
    std::uint8_t value = 0;
    const std::uint8_t reg = m_nMode == 2 ? (m_nLoop == 1 ? 0x8D : 0x8E) : (m_nLoop == 1 ? 0x9A : 0x9B);
    if (!ReadRegister(reg, &value)) {
        Error("CI2CVoltageControlIR3564M::GetVolt() - Failed to enable VErr.");
        return false;
    }
    if (m_nMode == 2) {
        const float offset = static_cast<float>(static_cast<std::int8_t>(value)) * 1.2f * 10.0f / 1000.0f;
        *volts = static_cast<double>(offset) + m_dBaseVoltage;
    } else {
        *volts = value / 128.0;
    }
    return true;
}

bool CI2CVoltageControlIR3564::GetVoltagelist(std::int32_t* millivolts, std::int32_t* count)
{
    return FillVoltageList(millivolts, count, 128, 0.6, 0.00625);
}

// ---- IR3567

CI2CVoltageControlIR3567::CI2CVoltageControlIR3567(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                   std::uint8_t loop)
    : CI2CRegisterVoltageControl(i2c, line, address, "CI2CVoltageControlIR3567M"), m_nLoop(loop)
{
}

bool CI2CVoltageControlIR3567::Detect()
{
    Debug("CI2CVoltageControlIR3567M::Detect()");
    SelectLine();
    std::uint8_t id = 0;
    if (!ReadRegister(0xCD, &id)) {
        Warning("CI2CVoltageControlIR3567M::Detect() - Failed to read DEVICE_ID.");
        return false;
    }
    Debug("CI2CVoltageControlIR3567M::Detect() - IR3567 device ID = 0x" + Hex(id));
    if (id >= 0x40 && id <= 0x45) {
        m_bDetected = true;
        Debug("CI2CVoltageControlIR3567M::Detect() - IR3567M device ID detected.");
    }
    return m_bDetected;
}

bool CI2CVoltageControlIR3567::SetVolt(double volts)
{
    if (!m_bDetected || (m_nLoop != 1 && m_nLoop != 2))
        return false;
    const double code = 248 - std::trunc(volts / 0.00625);
    if (!Fits(volts, code, 0, 255, "the VID registers"))
        return false;
    const auto byte = static_cast<std::uint8_t>(code);
    SelectLine();
    if (m_nLoop == 2)
        return WriteRegister(0x46, byte);
    for (std::uint8_t reg = 0x42; reg <= 0x45; ++reg)
        if (!WriteRegister(reg, byte))
            return false;
    return true;
}

bool CI2CVoltageControlIR3567::GetVolt(double* volts)
{
    Debug("CI2CVoltageControlIR3567M::GetVolt().");
    if (!m_bDetected || !volts || (m_nLoop != 1 && m_nLoop != 2))
        return false;
    SelectLine();
    std::uint8_t value = 0;
    if (!ReadRegister(m_nLoop == 1 ? 0x42 : 0x46, &value)) {
        Error("CI2CVoltageControlIR3567M::GetVolt() - Failed to enable VErr.");
        return false;
    }
    *volts = (248 - value) * 0.00625;
    return true;
}

bool CI2CVoltageControlIR3567::GetVoltageMeasured(double* volts)
{
    Debug("CI2CVoltageControlIR3567M::GetVoltageMEasured().");
    if (!m_bDetected || !volts || (m_nLoop != 1 && m_nLoop != 2))
        return false;
    SelectLine();
    std::uint8_t value = 0;
    if (!ReadRegister(m_nLoop == 1 ? 0x9A : 0x9B, &value)) {
        Error("GetVoltageMEasured::GetVolt() - Failed to enable VErr.");
        return false;
    }
    *volts = value / 128.0;
    return true;
}

bool CI2CVoltageControlIR3567::GetVoltagelist(std::int32_t* millivolts, std::int32_t* count)
{
    return FillVoltageList(millivolts, count, 128, 0.6, 0.00625);
}
