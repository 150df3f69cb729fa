// The digital-potentiometer voltage driver.
#include "controls/i2c/AD5272.h"

#include "access/ToolLog.h"
#include "controls/I2CControl.h"
#include "controls/i2c/POTConfig.h"
#include "controls/i2c/VoltageLookupFile.h"

#include <cmath>
#include <sstream>

CI2CVoltageControlAD5272::CI2CVoltageControlAD5272(CGraphicsDevice* device, CI2CControl* i2c, std::int32_t line,
                                                   std::int32_t address, CVoltageLookupFile* lookup,
                                                   CPOTConfig* network, std::int32_t resolution)
    : CI2CVoltageControl(i2c), m_pDevice(device), m_nAddress(address), m_nLine(line), m_pNetwork(network),
      m_pLookup(lookup), m_nResolution(resolution)
{
}

CI2CVoltageControlAD5272::~CI2CVoltageControlAD5272() = default;

void CI2CVoltageControlAD5272::Error(const std::string& text)
{
    CToolLog::Instance().Error << text << std::endl;
}

bool CI2CVoltageControlAD5272::Command(std::uint8_t first, std::uint8_t second)
{
    if (!m_pI2CControl)
        return false;
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(2 * m_nAddress), first, second};
    std::uint32_t status = 0;
    return m_pI2CControl->DC_I2C_Setdata(3, bytes, 1, &status) && status == 0;
}

bool CI2CVoltageControlAD5272::Detect()
{
    m_bDetected = false;
    CToolLog::Instance().Debug << "CI2CVoltageControlAD527xM::Detect()." << std::endl;
    if (!m_pI2CControl)
        return false;
    m_pI2CControl->SetDDCLine(m_nLine);
    // Lock the wiper: control register 0.
    m_bDetected = Command(0x1C, 0x00);
    return m_bDetected;
}

bool CI2CVoltageControlAD5272::SetVolt(double volts)
{
    if (!m_bDetected || std::isnan(volts))
        return false;
    std::uint32_t fileCode = 0;
    double code;
    if (m_pLookup && m_pLookup->GetCodeForVoltage(volts, fileCode)) {
        code = fileCode;
    } else {
        if (!m_pNetwork)
            return false;
        double ohms = 0.0;
        if (!m_pNetwork->GetVoltToResistance(volts, &ohms))
            return false;
        code = std::trunc((m_nResolution == 1 ? 1024.0 : 256.0) * ohms / m_dEndToEnd);
    }
    // A code outside the wiper's range would reach the command bits of the frame.
    const double highest = m_nResolution == 1 ? 1023.0 : 255.0;
    if (!(code >= 0 && code <= highest) || (m_nResolution != 1 && m_nResolution != 2)) {
        std::ostringstream line;
        line << "CI2CVoltageControlAD527xM::SetVolt() - voltage " << volts << " gives wiper code " << code
             << ", outside 0.." << highest << "; nothing written.";
        Error(line.str());
        return false;
    }
    const auto c = static_cast<std::uint32_t>(code);
    m_pI2CControl->SetDDCLine(m_nLine);
    if (!Command(0x1C, 0x03))
        return false;
    if (m_nResolution == 1)
        return Command(static_cast<std::uint8_t>(0x04 | (c >> 8)), static_cast<std::uint8_t>(c & 0xFF));
    return Command(static_cast<std::uint8_t>(0x04 | (c >> 6)), static_cast<std::uint8_t>((c << 2) & 0xFF));
}

bool CI2CVoltageControlAD5272::GetVolt(double* volts)
{
    CToolLog::Instance().Debug << "CI2CVoltageControlAD527xM::GetVolt()." << std::endl;
    if (!m_pI2CControl || !volts)
        return false;
    m_pI2CControl->SetDDCLine(m_nLine);
    if (!Command(0x08, 0x00))
        return false;
    std::uint8_t bytes[2] = {};
    std::uint32_t status = 0;
    if (!m_pI2CControl->ReadI2CDataFromOffset(static_cast<std::uint8_t>(2 * m_nAddress), 0x08, bytes, 2, 1, &status) ||
        status != 0) {
        Error("CI2CVoltageControlAD527xM::GetVolt() - Failed to enable VErr.");
        return false;
    }
    const std::uint32_t code = m_nResolution == 1 ? (bytes[0] & 3u) * 256u + bytes[1]
                                                  : ((bytes[0] * 64u) & 0xFFu) + (bytes[1] >> 2);
    *volts = code;
    double fromFile = 0.0;
    if (m_pLookup && m_pLookup->GetVoltageForCode(static_cast<std::int32_t>(code), fromFile)) {
        *volts = fromFile;
        return true;
    }
    if (!m_pNetwork)
        return false;
    const double ohms = code / (m_nResolution == 1 ? 1024.0 : 256.0) * m_dEndToEnd;
    double result = 0.0;
    if (!m_pNetwork->GetResistanceToVolt(ohms, &result))
        return false;
    *volts = result;
    return true;
}
