// Register access of the I2C regulator drivers.
#include "controls/i2c/RegisterVoltageControl.h"

#include "access/ToolLog.h"
#include "controls/I2CControl.h"

#include <cmath>
#include <sstream>

CI2CRegisterVoltageControl::CI2CRegisterVoltageControl(CI2CControl* i2c, std::int32_t line, std::uint8_t address,
                                                       const char* className)
    : CI2CVoltageControl(i2c), m_nAddress(address), m_nLine(line), m_className(className)
{
}

void CI2CRegisterVoltageControl::SelectLine()
{
    if (m_pI2CControl)
        m_pI2CControl->SetDDCLine(m_nLine);
}

bool CI2CRegisterVoltageControl::ReadRegister(std::uint8_t reg, std::uint8_t* buffer, std::uint16_t count,
                                              std::uint32_t* status)
{
    std::uint32_t scratch = 0;
    std::uint32_t* word = status ? status : &scratch;
    if (!m_pI2CControl || !buffer) {
        *word = 1;
        return false;
    }
    return m_pI2CControl->ReadI2CDataFromOffset(m_nAddress, reg, buffer, count, 1, word) && *word == 0;
}

bool CI2CRegisterVoltageControl::WriteRegister(std::uint8_t reg, std::uint8_t value, std::uint32_t* status)
{
    std::uint32_t scratch = 0;
    std::uint32_t* word = status ? status : &scratch;
    if (!m_pI2CControl) {
        *word = 1;
        return false;
    }
    const std::uint8_t bytes[3] = {m_nAddress, reg, value};
    return m_pI2CControl->DC_I2C_Setdata(3, bytes, 1, word) && *word == 0;
}

bool CI2CRegisterVoltageControl::WriteRegisterChecked(std::uint8_t reg, std::uint8_t value)
{
    std::uint32_t first = 0, second = 0;
    WriteRegister(reg, value, &first);
    if (m_pI2CControl)
        m_pI2CControl->GetTransferStatus(&second);
    return first == 0 && second == 0;
}

bool CI2CRegisterVoltageControl::Fits(double volts, double code, double low, double high, const char* field) const
{
    if (std::isfinite(volts) && code >= low && code <= high)
        return true;
    std::ostringstream text;
    text << m_className << "::SetVolt() - voltage " << volts << " does not fit " << field << ", nothing written.";
    Error(text.str());
    return false;
}

void CI2CRegisterVoltageControl::Debug(const std::string& text)
{
    CToolLog::Instance().Debug << text << std::endl;
}

void CI2CRegisterVoltageControl::Warning(const std::string& text)
{
    CToolLog::Instance().Warning << text << std::endl;
}

void CI2CRegisterVoltageControl::Error(const std::string& text)
{
    CToolLog::Instance().Error << text << std::endl;
}

std::string CI2CRegisterVoltageControl::Hex(unsigned value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}
