// The table, SVID and DAC regulator drivers.
#include "controls/i2c/TableRegulators.h"

#include "controls/I2CControl.h"
#include "controls/i2c/VIDRegulators.h"

#include <cmath>
#include <sstream>

// ---- STL6788A

CI2CVoltageControlSTL6788A::CI2CVoltageControlSTL6788A(CGraphicsDevice* device, CI2CControl* i2c, std::int32_t line,
                                                       std::uint8_t address)
    : CI2CRegisterVoltageControl(i2c, line, address, "CI2CVoltageControlSTL6788A"), m_pDevice(device)
{
    for (int c = 0; c <= 62; ++c) {
        double volts = 1.35 - 0.0125 * c;
        if (c % 8 == 7)
            volts += 0.0025;
        m_table.emplace_back(static_cast<std::uint8_t>(c), volts);
    }
}

bool CI2CVoltageControlSTL6788A::Detect()
{
    Debug("CI2CVoltageControlSTL6788A::Detect()");
    SelectLine();
    std::uint8_t id = 0;
    if (!ReadRegister(0xD0, &id)) {
        Debug("CI2CVoltageControlSTL6788A::Detect() - Failed to read MFG_ID.");
        return false;
    }
    Debug("CI2CVoltageControlSTL6788A::Detect() - STL6788A MFG_ID = 0x" + Hex(id));
    if (id != 0x53 && id != 0x11)
        return false;
    m_bDetected = true;
    Debug("CI2CVoltageControlSTL6788A:Detect() - STL6788A (Marsk) device ID detected.");
    return true;
}

double CI2CVoltageControlSTL6788A::HexToVolt(std::uint8_t code, bool* found)
{
    for (const auto& [c, volts] : m_table) {
        std::ostringstream line;
        line << "CI2CVoltageControlSTL6788A::HexToVolt() = , hex 0x" << std::hex << unsigned(c) << std::dec
             << ", volt = " << volts;
        Debug(line.str());
        if (c == code) {
            if (found)
                *found = true;
            return volts;
        }
    }
    if (found)
        *found = false;
    return 0.0;
}

bool CI2CVoltageControlSTL6788A::SetVolt(double volts)
{
    if (!m_bDetected || std::isnan(volts))
        return false;
    std::uint8_t code = 62;
    for (const auto& [c, v] : m_table)
        if (v <= volts) {
            code = c;
            break;
        }
    std::ostringstream line;
    line << "CI2CVoltageControlSTL6788A::SetVolt() - volt = " << volts << ", code = 0x" << std::hex << unsigned(code)
         << ", ADDR = 0x" << unsigned(m_nAddress);
    Debug(line.str());
    SelectLine();
    return WriteRegisterChecked(0xD3, static_cast<std::uint8_t>(code | 0x80));
}

bool CI2CVoltageControlSTL6788A::GetVolt(double* volts)
{
    Debug("CI2CVoltageControlSTL6788A::GetVolt()");
    if (!m_bDetected || !volts)
        return false;
    SelectLine();
    std::uint8_t value = 0;
    if (!ReadRegister(0xD3, &value)) {
        Debug("CI2CVoltageControlSTL6788A::GetVolt() - Failed to read from device.");
        return false;
    }
    if ((value & 0x80) == 0) {
        Debug("CI2CVoltageControlSTL6788A::GetVolt() - Failed to read GPIO VID");
        return false;
    }
    bool found = false;
    *volts = HexToVolt(value & 0x3F, &found);
    return found;
}

bool CI2CVoltageControlSTL6788A::GetVoltagelist(std::int32_t* millivolts, std::int32_t* count)
{
    if (!millivolts || !count)
        return false;
    std::int32_t n = 0;
    for (const auto& entry : m_table)
        millivolts[n++] = static_cast<std::int32_t>(std::trunc(1000.0 * entry.second));
    *count = n;
    return true;
}

// ---- VT1165

CI2CVoltageControlVT1165::CI2CVoltageControlVT1165(CI2CControl* i2c, std::int32_t line, std::uint8_t address)
    : CI2CRegisterVoltageControl(i2c, line, address, "CI2CVoltageControlVT1165")
{
    const double offsets[31] = {0.011,   0.0094,  0.0078,  0.0062,  0.0048,  0.0032, 0.0016, 0,
                                -0.0016, -0.0032, -0.0048, -0.0062, -0.0078, -0.0094, -0.011, -0.011,
                                -0.011,  -0.0094, -0.0078, -0.0062, -0.0048, -0.0032, -0.0016, 0,
                                0.0016,  0.0032,  0.0048,  0.0062,  0.0078,  0.0094,  0.011};
    for (int c = 0; c < 31; ++c)
        m_offsets.emplace_back(static_cast<std::uint8_t>(c), offsets[c]);
    GetADCSetting(m_adc);
    std::uint8_t type = 0;
    if (GetVIDTypeCode(&type) && (type == 2 || type == 3))
        m_nMode = type;
}

bool CI2CVoltageControlVT1165::GetADCSetting(std::uint8_t* bytes)
{
    Debug("CI2CVoltageControlVT1165::GetADCSetting()");
    SelectLine();
    for (std::uint8_t reg = 2; reg <= 6; ++reg)
        if (!ReadRegister(reg, &bytes[reg - 2])) {
            Debug("CI2CVoltageControlVT1165::GetVIDCodeType() - Failed to read REG_ADC.");
            return false;
        }
    return true;
}

bool CI2CVoltageControlVT1165::GetVIDTypeCode(std::uint8_t* type)
{
    if (m_adc[2] & 0x08)
        return false;
    *type = static_cast<std::uint8_t>((m_adc[2] >> 1) & 3);
    Debug("CI2CVoltageControlVT1165::GetVIDTypeCode() = " + Hex(*type));
    return true;
}

bool CI2CVoltageControlVT1165::Detect()
{
    Debug("CI2CVoltageControlVT1165::Detect()");
    SelectLine();
    std::uint8_t id = 0;
    if (!ReadRegister(0x1A, &id)) {
        Debug("CI2CVoltageControlVT1165::Detect() - Failed to read DEVICE_ID.");
        return false;
    }
    Debug("CI2CVoltageControlVT1165::Detect() - VT1165 device ID = 0x" + Hex(id));
    if (id != 0x0A)
        return false;
    m_bDetected = true;
    Debug("CI2CVoltageControlVT1165::Detect() - VT1165M/VT1105M device ID detected.");
    return true;
}

void CI2CVoltageControlVT1165::Diagnose(const char* operation, std::uint8_t reg, std::uint32_t status,
                                        std::uint8_t byte, bool error)
{
    std::ostringstream line;
    line << "CI2CVoltageControlVT1165::" << operation << "() " << std::hex << ", ADDR = 0x" << unsigned(m_nAddress)
         << ", Reg Offset = 0x" << unsigned(reg) << ", status = " << status << ", buf[0] = 0x" << unsigned(byte);
    if (error)
        Error(line.str());
    else
        Debug(line.str());
}

bool CI2CVoltageControlVT1165::GetSVIDIndex(std::uint8_t* index)
{
    if (!m_bDetected || !index)
        return false;
    SelectLine();
    std::uint8_t override = 0, vid = 0;
    std::uint32_t status = 0;
    if (!ReadRegister(0x19, &override, 1, &status)) {
        Debug("CI2CVoltageControlVT1165::GetSVIDIndex() - Failed to read OVERRIDE bit.");
        Diagnose("GetSVIDIndex", 0x19, status, override, false);
        return false;
    }
    if (!ReadRegister(0x1C, &vid, 1, &status)) {
        Debug("CI2CVoltageControlVT1165::GetSVIDIndex() - Failed to read VID.");
        Diagnose("GetSVIDIndex", 0x1C, status, vid, false);
        return false;
    }
    *index = static_cast<std::uint8_t>((override & 1) ? (vid >> 4) & 3 : vid & 3);
    return true;
}

bool CI2CVoltageControlVT1165::GetSVIDVolt(std::uint8_t index, double* volts)
{
    if (!m_bDetected || index > 3 || !volts)
        return false;
    SelectLine();
    std::uint8_t override = 0, code = 0;
    std::uint32_t status = 0;
    if (!ReadRegister(0x19, &override, 1, &status)) {
        Debug("CI2CVoltageControlVT1165::GetSVIDVolt() - Failed to read OVERRIDE bit.");
        Diagnose("GetSVIDVolt", 0x19, status, override, false);
        return false;
    }
    if ((override & 1) == 0) {
        *volts = 1.0 + 0.05 * index;
        return true;
    }
    if (!ReadRegister(static_cast<std::uint8_t>(0x15 + index), &code, 1, &status)) {
        Debug("CI2CVoltageControlVT1165::GetSVIDVolt() - Failed to read SVID code.");
        Diagnose("GetSVIDVolt", static_cast<std::uint8_t>(0x15 + index), status, code, false);
        return false;
    }
    *volts = 0.45 + (code & 0x7F) * 0.0125;
    return true;
}

bool CI2CVoltageControlVT1165::SetSVIDVolt(std::uint8_t index, double volts)
{
    if (!m_bDetected || index > 3)
        return false;
    SelectLine();
    std::uint8_t override = 0;
    std::uint32_t status = 0;
    if (!ReadRegister(0x19, &override, 1, &status)) {
        Debug("CI2CVoltageControlVT1165::SetSVIDVolt() - Failed to read OVERRIDE bit.");
        Diagnose("SetSVIDVolt", 0x19, status, override, false);
        return false;
    }
    if ((override & 1) == 0) {
        Debug("CI2CVoltageControlVT1165::SetSVIDVolt() - Failed to set voltage using SVID because REF OVERRIDE is "
              "disabled.");
        return false;
    }
    if (!(volts >= 0.45)) {
        std::ostringstream line;
        line << "CI2CVoltageControlVT1165::SetSVIDVolt() - Failed to convert voltage = " << volts << " into SVID code.";
        Debug(line.str());
        return false;
    }
    const double code = std::trunc(std::trunc((volts - 0.45) * 10000) / 125);
    if (!Fits(volts, code, 0, 127, "the seven-bit SVID code"))
        return false;
    return WriteRegister(static_cast<std::uint8_t>(0x15 + index), static_cast<std::uint8_t>(code));
}

bool CI2CVoltageControlVT1165::DACCodeToVolt(std::uint8_t code, double* volts)
{
    *volts = (code & 0x7F) * 0.0125 + 0.45 * ((code >> 7) & 1);
    std::ostringstream line;
    line << "CI2CVoltageControlVT1165::DACCodeToVolt() - volt = " << *volts << " into SVID code.";
    Debug(line.str());
    return true;
}

bool CI2CVoltageControlVT1165::GetDACVolt(double* volts)
{
    if (!m_bDetected || !volts)
        return false;
    SelectLine();
    std::uint8_t code = 0;
    std::uint32_t status = 0;
    if (!ReadRegister(0x18, &code, 1, &status)) {
        Error("CI2CVoltageControlVT1165::GetDACVolt() - Failed to read OVERRIDE bit.");
        Diagnose("GetDACVolt", 0x18, status, code, true);
        return false;
    }
    return DACCodeToVolt(code, volts);
}

bool CI2CVoltageControlVT1165::GetVolt(double* volts)
{
    Debug("CI2CVoltageControlVT1165::GetVolt().");
    if (!m_bDetected || !volts)
        return false;
    *volts = 0.0;
    if (m_nMode == kModeSvid) {
        Debug("CI2CVoltageControlVT1165::GetVolt() - SVID mode ");
        std::uint8_t index = 0;
        const bool ok = GetSVIDIndex(&index);
        Debug("CI2CVoltageControlVT1165::GetVolt() - index = " + Hex(index));
        if (!ok) {
            Error("CI2CVoltageControlVT1165::GetVolt() - Failed to read SVID index.");
            return false;
        }
        if (!GetSVIDVolt(index, volts)) {
            Error("CI2CVoltageControlVT1165::GetVolt() - Failed to read SVIDvoltage value.");
            return false;
        }
        return true;
    }
    if (!GetDACVolt(volts)) {
        Error("CI2CVoltageControlVT1165::GetVolt() - Failed to read DAC voltage value.");
        return false;
    }
    return true;
}

bool CI2CVoltageControlVT1165::SetDACSequence(double volts)
{
    SelectLine();
    const unsigned index = (m_adc[1] & 3) * 8 + (m_adc[0] >> 5);
    if (index >= m_offsets.size())
        return false;
    const double x = volts - m_offsets[index].second;
    if (!(x >= 0.45))
        return false;
    const double raw = std::trunc(std::trunc((x - 0.45) * 10000 + 0.1) / 125);
    if (!Fits(volts, raw, 0, 127, "the seven-bit DAC code"))
        return false;
    const auto code = static_cast<std::uint8_t>((static_cast<unsigned>(raw) & 0xFF) | 0x80);
    SelectLine();
    if (!WriteRegister(0x1D, 0x55))
        return false;
    SelectLine();
    if (!WriteRegister(0x19, 0x01))
        return false;
    return WriteRegister(0x18, code);
}

bool CI2CVoltageControlVT1165::SetVolt(double volts)
{
    if (!m_bDetected)
        return false;
    if (m_nMode == kModeSvid) {
        for (std::uint8_t i = 0; i < 4; ++i)
            if (!SetSVIDVolt(i, volts)) {
                Debug("CI2CVoltageControlVT1165::SetVolt() - Fail to set voltage for SVID index = " +
                      std::to_string(i));
                return false;
            }
        return true;
    }
    if (!SetDACSequence(volts)) {
        Debug("CI2CVoltageControlVT1165::SetVolt() - Fail to set voltage in DAC mode ");
        return false;
    }
    return true;
}

bool CI2CVoltageControlVT1165::GetVoltagelist(std::int32_t* millivolts, std::int32_t* count)
{
    return FillVoltageList(millivolts, count, 128, 0.45, 0.0125);
}

// ---- VT1556M

CI2CVoltageControlVT1556M::CI2CVoltageControlVT1556M(CI2CControl* i2c, std::int32_t line, std::uint8_t address)
    : CI2CRegisterVoltageControl(i2c, line, address, "CI2CVoltageControlVT1556M")
{
    const double points[16] = {4.375, 3.75,   3.125, 2.5,  1.875,  1.25,   0.625,  0,
                               -0.625, -1.25, -1.875, -2.5, -3.125, -3.75, -4.375, -4.375};
    for (int c = 0; c < 16; ++c)
        m_table.emplace_back(static_cast<std::uint8_t>(c), points[c]);
}

bool CI2CVoltageControlVT1556M::Detect()
{
    Debug("CI2CVoltageControlVT1556M::Detect()");
    SelectLine();
    std::uint8_t id = 0;
    if (!ReadRegister(0x1A, &id)) {
        Error("CI2CVoltageControlVT1556M::Detect() - Failed to read DEVICE_ID.");
        return false;
    }
    Debug("CI2CVoltageControlVT1556M::Detect() - VT1556 device ID = 0x" + Hex(id));
    if (id != 0x02)
        return false;
    m_bDetected = true;
    Debug("CI2CVoltageControlVT1556M::Detect() - VT1556M device ID detected.");
    return true;
}

double CI2CVoltageControlVT1556M::HexToVolt(std::uint8_t code, bool* found)
{
    for (const auto& [c, volts] : m_table) {
        std::ostringstream line;
        line << "CI2CVoltageControlVT1556M::HexToVolt() = , hex 0x" << std::hex << unsigned(c) << std::dec
             << ", volt = " << volts;
        Debug(line.str());
        if (c == code) {
            if (found)
                *found = true;
            return volts;
        }
    }
    if (found)
        *found = false;
    return 0.0;
}

bool CI2CVoltageControlVT1556M::ReadSetPoint(double* setPoint, const char* caller)
{
    std::uint8_t value = 0;
    if (!ReadRegister(0x02, &value)) {
        Debug("CI2CVoltageControlVT1556M::SetVolt() - Failed to read SetPoint.");
        return false;
    }
    bool found = false;
    *setPoint = HexToVolt(value & 0x0F, &found);
    // The table's offsets are whole volts on a rail of about one volt: only the code without an offset
    // gives a voltage the rail can have.
    if ((value & 0x0F) != 7) {
        std::ostringstream line;
        line << "CI2CVoltageControlVT1556M::" << caller << "() - set point code " << unsigned(value & 0x0F)
             << " adds " << *setPoint << " V to the rail, refused.";
        Error(line.str());
        return false;
    }
    return found;
}

bool CI2CVoltageControlVT1556M::SetDACVolt(double volts)
{
    const double y = (volts + 0.001) * 100;
    const double f = y - std::trunc(y);
    const bool half = !(f < 0.5);
    const double code = std::trunc(half ? y - 25.5 : y - 25);
    if (!Fits(volts, code, 0, 255, "the DAC register"))
        return false;
    std::uint32_t first = 0, second = 0, third = 0, fourth = 0;
    WriteRegister(0x20, half ? 0x80 : 0x00, &first);
    m_pI2CControl->GetTransferStatus(&second);
    WriteRegister(0x18, static_cast<std::uint8_t>(code), &third);
    m_pI2CControl->GetTransferStatus(&fourth);
    if (first || second || third || fourth) {
        Error("CI2CVoltageControlVT1556M::SetDACVolt() - Failed to set DAC Voltage.");
        return false;
    }
    return true;
}

bool CI2CVoltageControlVT1556M::unBlock()
{
    if (!WriteRegisterChecked(0x1D, 0x55)) {
        Error("CI2CVoltageControlVT1556M::unBlock() - Failed to unBlock the write protection.");
        return false;
    }
    return true;
}

bool CI2CVoltageControlVT1556M::overrideDAC()
{
    if (!WriteRegisterChecked(0x19, 0x01)) {
        Error("CI2CVoltageControlVT1556M::overrideDAC() - Failed to override DAC.");
        return false;
    }
    return true;
}

bool CI2CVoltageControlVT1556M::SetVolt(double volts)
{
    if (!m_bDetected || std::isnan(volts) || !m_pI2CControl)
        return false;
    SelectLine();
    double setPoint = 0.0;
    if (!ReadSetPoint(&setPoint, "SetVolt") || volts < setPoint)
        return false;
    return SetDACVolt(volts - setPoint) && unBlock() && overrideDAC();
}

bool CI2CVoltageControlVT1556M::GetVolt(double* volts)
{
    Debug("CI2CVoltageControlVT1556M::GetVolt().");
    if (!m_bDetected || !volts || !m_pI2CControl)
        return false;
    SelectLine();
    if (!WriteRegisterChecked(0x87, 0x08)) {
        Error("CI2CVoltageControlVT1556M::GetVolt() - Failed to enable VErr.");
        return false;
    }
    std::uint8_t vnom[2] = {}, error[2] = {};
    if (!ReadRegister(0x1C, vnom, 2) || !ReadRegister(0x36, error, 2)) {
        Error("CI2CVoltageControlVT1556M::GetVolt() - Failed to read Vnom voltage.");
        return false;
    }
    double setPoint = 0.0;
    if (!ReadSetPoint(&setPoint, "GetVolt"))
        return false;
    *volts = vnom[1] * 0.01 + 0.25 + 0.005 * ((vnom[0] >> 7) & 1) + setPoint;
    return true;
}

bool CI2CVoltageControlVT1556M::GetVoltagelist(std::int32_t* millivolts, std::int32_t* count)
{
    return FillVoltageList(millivolts, count, 128, 0.6, 0.005);
}
