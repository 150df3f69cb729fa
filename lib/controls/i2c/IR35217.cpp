// The IR35217 regulator driver.
#include "controls/i2c/IR35217.h"

#include "controls/i2c/VIDRegulators.h"

#include <cmath>

CI2CVoltageControlIR35217::CI2CVoltageControlIR35217(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                     std::uint8_t loop, std::int32_t mode, std::uint32_t step)
    : CI2CRegisterVoltageControl(i2c, line, address, "CI2CVoltageControlIR35217"), m_nLoop(loop), m_nMode(mode),
      m_nStep(step), m_dStepVolts(step / 100000.0)
{
}

bool CI2CVoltageControlIR35217::Detect()
{
    Debug("CI2CVoltageControlIR35217::Detect()");
    SelectLine();
    std::uint8_t id = 0;
    if (!ReadRegister(0xFB, &id)) {
        Warning("CI2CVoltageControlIR35217::Detect() - Failed to read DEVICE_ID.");
        return false;
    }
    Debug("CI2CVoltageControlIR35217::Detect() - device ID = 0x" + Hex(id));
    if (!((id >= 0x4D && id <= 0x51) || id == 0x5F))
        return false;
    Debug("CI2CVoltageControlIR35217::Detect() - IR3564M device ID detected.");
    if (m_nMode == kModeOffset) {
        Debug("CI2CVoltageControlIR3564M::GetVolt().");
        SelectLine();
        std::uint8_t code = 0;
        if (!ReadRegister(m_nLoop == 1 ? 0xB0 : 0xB1, &code)) {
            Error("CI2CVoltageControlIR3564M::GetVolt() - Failed to enable VErr.");
            return false;
        }
        const int c = code;
        if (m_nStep == 500)
            m_dBaseVolts = ((c - 1) * 5 + 250) / 1000.0;
        else if (m_nStep == 1000)
            m_dBaseVolts = ((c - 1) * 10 + 500) / 1000.0;
        else
            m_dBaseVolts = 0.0;
    }
    m_bDetected = true;
    return true;
}

bool CI2CVoltageControlIR35217::GetVolt(double* volts)
{
    Debug("CI2CVoltageControlIR35217::GetVolt().");
    if (!m_bDetected || !volts || !LoopValid())
        return false;
    switch (m_nMode) {
    case kModeSvi2:
        return GetVoltSVi2(volts);
    case kModeManual:
        return GetVoltManual(volts);
    case kModeOffset:
        return GetVoltOffset(volts);
    default:
        return false;
    }
}

bool CI2CVoltageControlIR35217::GetVoltSVi2(double* volts)
{
    Debug("CI2CVoltageControlIR35217::GetVoltSVi2().");
    if (!volts || !LoopValid())
        return false;
    SelectLine();
    std::uint8_t value = 0;
    if (!ReadRegister(m_nLoop == 1 ? 0xB0 : 0xB1, &value)) {
        Error("CI2CVoltageControlIR35217::GetVolt() - Failed to enable VErr.");
        return false;
    }
    *volts = (248 - value) * 0.00625;
    return true;
}

bool CI2CVoltageControlIR35217::GetVoltManual(double* volts)
{
    Debug("CI2CVoltageControlIR35217::GetVoltManual().");
    if (!volts || !LoopValid())
        return false;
    SelectLine();
    std::uint8_t high = 0, shared = 0;
    if (!ReadRegister(m_nLoop == 1 ? 0xE3 : 0xE4, &high) || !ReadRegister(0xE5, &shared)) {
        Error("CI2CVoltageControlIR35217::GetVolt() - Failed to enable VErr.");
        return false;
    }
    const unsigned low = (shared >> (m_nLoop == 1 ? 7 : 6)) & 1;
    const unsigned n = high * 2u + low;
    if (n == 0)
        return false;
    *volts = (n + 1) * m_dStepVolts;
    return true;
}

bool CI2CVoltageControlIR35217::GetVoltOffset(double* volts)
{
    Debug("CI2CVoltageControlIR3564M::GetVolt().");
    if (!m_bDetected || !volts || !LoopValid())
        return false;
    SelectLine();
    std::uint8_t value = 0;
    if (!ReadRegister(m_nLoop == 1 ? 0xE1 : 0xE2, &value)) {
        Error("CI2CVoltageControlIR3564M::GetVolt() - Failed to enable VErr.");
        return false;
    }
    *volts = static_cast<std::int8_t>(value) * m_dStepVolts + m_dBaseVolts;
    return true;
}

bool CI2CVoltageControlIR35217::SetVolt(double volts)
{
    Debug("CI2CVoltageControlIR35217::SetVolt() not supported.");
    if (m_nMode == kModeSvi2 || !m_bDetected || !LoopValid() || m_dStepVolts <= 0.0)
        return false;
    if (m_nMode == kModeOffset) {
        const double code = volts > m_dBaseVolts ? std::trunc((volts + 0.00001 - m_dBaseVolts) / m_dStepVolts)
                                                 : std::trunc((volts - m_dBaseVolts) / m_dStepVolts);
        if (!Fits(volts, code, -128, 127, "the signed offset register"))
            return false;
        SelectLine();
        return WriteRegister(m_nLoop == 1 ? 0xE1 : 0xE2, static_cast<std::uint8_t>(static_cast<int>(code) & 0xFF));
    }
    if (m_nMode != kModeManual)
        return false;
    const double code = std::trunc((volts - m_dStepVolts) / m_dStepVolts);
    if (!Fits(volts, code, 0, 511, "the nine-bit manual VID code"))
        return false;
    SelectLine();
    std::uint8_t shared = 0;
    if (!ReadRegister(0xE5, &shared))
        return false;
    const unsigned n = static_cast<unsigned>(code);
    const std::uint8_t bit = m_nLoop == 1 ? 0x80 : 0x40;
    shared = static_cast<std::uint8_t>((n & 1) ? (shared | bit) : (shared & ~bit));
    if (!WriteRegister(0xE5, shared))
        return false;
    return WriteRegister(m_nLoop == 1 ? 0xE3 : 0xE4, static_cast<std::uint8_t>((n >> 1) & 0xFF));
}

bool CI2CVoltageControlIR35217::GetVoltagelist(std::int32_t* millivolts, std::int32_t* count)
{
    return FillVoltageList(millivolts, count, 128, 0.6, 0.00625);
}
