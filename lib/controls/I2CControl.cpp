// The I2C control base: line lists and selection, the base read path, default answers and statistics.
#include "controls/I2CControl.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "access/ToolLog.h"

namespace {

const std::vector<std::int32_t> kDefaultLines = {1, 2, 3};

} // namespace

CI2CControl::CI2CControl(CGraphicsDevice* device, std::uint32_t bus, std::uint32_t devfn,
                         const std::vector<std::int32_t>* lines, const std::vector<std::int32_t>* allLines)
    : m_pDevice(device)
{
    auto& log = CToolLog::Instance();
    if (lines) {
        log.Debug << "(" << bus << "," << devfn << ")"
                  << "CI2CControl::CI2CControl()"
                  << ", pI2Clines size = " << lines->size() << std::endl;
        m_vI2CLines = *lines;
    } else {
        m_vI2CLines = kDefaultLines;
    }
    if (allLines) {
        log.Debug << "(" << bus << "," << devfn << ")"
                  << "CI2CControl::CI2CControl()"
                  << ", pAllI2Clines size = " << allLines->size() << std::endl;
        m_vAllI2CLines = *allLines;
    } else {
        m_vAllI2CLines = kDefaultLines;
    }
    log.Debug << "m_vI2CLines size = " << m_vI2CLines.size() << std::endl;
    log.Debug << "m_vAllI2CLines size = " << m_vAllI2CLines.size() << std::endl;
}

CI2CControl::~CI2CControl()
{
    auto& log = CToolLog::Instance();
    log.Debug << "~CI2CControl() : Generic I2C transmit count    = " << m_nTransmitCount << std::endl;
    log.Debug << "~CI2CControl() : Generic I2C transmit timeouts = " << m_nTransmitTimeouts << std::endl;
    log.Debug << "~CI2CControl() : Generic I2C transmit NAKs     = " << m_nTransmitNAKs << std::endl;
    log.Debug << "~CI2CControl() : Generic I2C receive count     = " << m_nReceiveCount << std::endl;
    log.Debug << "~CI2CControl() : Generic I2C receive timeouts  = " << m_nReceiveTimeouts << std::endl;
    log.Debug << "~CI2CControl() : Generic I2C receive NAKs      = " << m_nReceiveNAKs << std::endl;
}

void CI2CControl::countTransfer(bool ok, std::uint32_t status, std::uint32_t& count, std::uint32_t& timeouts,
                                std::uint32_t& naks)
{
    ++count;
    if (ok)
        return;
    // A failure without the time-out flag is the slave not acknowledging.
    if (status & I2C_STATUS_SW_TIMEOUT)
        ++timeouts;
    else
        ++naks;
}

bool CI2CControl::HasValidLine() const
{
    return std::find(m_vI2CLines.begin(), m_vI2CLines.end(), m_nCurrentLine) != m_vI2CLines.end();
}

bool CI2CControl::RequireValidLine(std::uint32_t* status)
{
    if (HasValidLine())
        return true;
    std::printf("Valid I2C line not found\n");
    std::fflush(stdout);
    if (status)
        *status = I2C_STATUS_NO_VALID_LINE;
    return false;
}

bool CI2CControl::ReadI2CDataFromOffset(std::uint8_t address, std::uint8_t reg, std::uint8_t* buffer,
                                        std::uint16_t count, std::uint32_t, std::uint32_t* status)
{
    if (!HasValidLine()) {
        if (status)
            *status = I2C_STATUS_NO_VALID_LINE;
        return false;
    }
    std::uint32_t result = I2C_STATUS_OK;
    const std::uint8_t header[2] = {address, reg};
    bool ok = WriteLineData(2, header, &result) && result == I2C_STATUS_OK;
    countTransfer(ok, result, m_nTransmitCount, m_nTransmitTimeouts, m_nTransmitNAKs);
    if (ok) {
        result = I2C_STATUS_OK;
        ok = ReadLineData(static_cast<std::uint8_t>(address | 1u), count, buffer, &result) && result == I2C_STATUS_OK;
        countTransfer(ok, result, m_nReceiveCount, m_nReceiveTimeouts, m_nReceiveNAKs);
    }
    // A failed line operation that left no flags still reports a failure.
    if (!ok && result == I2C_STATUS_OK)
        result = I2C_STATUS_SW_TIMEOUT;
    if (status)
        *status = result;
    return ok;
}

bool CI2CControl::WriteI2CDataToOffset(std::uint8_t, std::uint8_t, const std::uint8_t*, std::uint16_t, std::uint32_t,
                                       std::uint32_t*)
{
    return false;
}

bool CI2CControl::ResetEngine()
{
    return false;
}

bool CI2CControl::DC_I2C_SetAndGetdata(std::uint16_t, const std::uint8_t*, std::uint16_t, std::uint8_t*, std::uint32_t,
                                       std::uint32_t*)
{
    return false;
}

bool CI2CControl::ReadI2CDataFromOffset_eeprom(std::uint8_t, std::uint16_t, std::uint8_t*, std::uint16_t, std::uint32_t,
                                               std::uint32_t*)
{
    return false;
}

bool CI2CControl::RestoreEngine()
{
    return false;
}

bool CI2CControl::SetDDCLine(std::int32_t line)
{
    if (std::find(m_vI2CLines.begin(), m_vI2CLines.end(), line) == m_vI2CLines.end()) {
        CToolLog::Instance().Error << "CI2CControl::SetDDCLine() - I2C line = " << line
                                   << " not available on the target device." << std::endl;
        return false;
    }
    m_nCurrentLine = line;
    return true;
}

bool CI2CControl::SetDDCLineDebug(std::int32_t line)
{
    return SetDDCLine(line);
}

bool CI2CControl::SetDDCLineDebugForEEPROM()
{
    CToolLog::Instance().Debug << "CI2CControl::SetDDCLineDebugForEEPROM() - using I2C line = " << std::dec
                               << m_ulEEPROMI2CLine << std::endl;
    return SetDDCLineDebug(static_cast<std::int32_t>(m_ulEEPROMI2CLine));
}

std::uint32_t CI2CControl::GetEEPROMSlaveAddress()
{
    return 0xA0;
}

bool CI2CControl::DC_I2C_Setdata_NVROM(std::uint16_t, const std::uint8_t*, std::uint32_t, std::uint32_t*)
{
    return false;
}

bool CI2CControl::DC_I2C_Getdata_NVROM(std::uint8_t, std::uint16_t, std::uint8_t*, std::uint32_t, std::uint32_t*)
{
    return false;
}

bool CI2CControl::RequestLock()
{
    m_bLocked = true;
    return true;
}

bool CI2CControl::ReleaseLock()
{
    m_bLocked = false;
    return true;
}

bool CI2CControl::ReleaseEngine()
{
    return false;
}

bool CI2CControl::GetTransferStatus(std::uint32_t* status)
{
    if (status)
        *status = 0;
    return true;
}

std::uint32_t CI2CControl::PublicLineId(std::int32_t hardwareLine)
{
    static const std::uint32_t kIds[10] = {0, 1, 2, 3, 5, 6, 7, 4, 8, 9};
    if (hardwareLine < 1 || hardwareLine > 10)
        return I2C_NO_PUBLIC_ID;
    return kIds[hardwareLine - 1];
}

std::uint32_t CI2CControl::GetOEMI2CLine(std::uint32_t index) const
{
    if (index >= m_vOEMI2CLines.size())
        return I2C_NO_PUBLIC_ID;
    return PublicLineId(m_vOEMI2CLines[index]);
}
