// The Tarsa2x I2C control: engine choice per line and the transfers of the selected line.
#include "chips/tarsa2x/i2c/Tarsa21I2CControl.h"

#include <iostream>
#include <ostream>
#include <stdexcept>

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "controls/i2c/DCI2CControl.h"
#include "device/DevicePredicates.h"

Tarsa2xI2CEngineMakers& Tarsa2xI2CEngines()
{
    static Tarsa2xI2CEngineMakers makers;
    return makers;
}

CTarsa21I2CControl::CTarsa21I2CControl(CTarsa21GraphicsDevice* device, const std::vector<std::int32_t>* lines,
                                       const std::vector<std::int32_t>* allLines)
    : CI2CControl(device, lines, allLines), m_pTarsaDevice(device)
{
    if (device == nullptr || device->GetReferenceClock() == 0)
        throw std::runtime_error("CTarsa21I2CControl() - Valid reference clock not available!");
    // The board's fan and thermal parts belong to the firmware: no line is offered for probing.
    m_vI2CLines.clear();
    m_vAllI2CLines.clear();
    m_vOEMI2CLines.clear();
    m_vOEMI2CLines.push_back(9);
    CreateI2CControls();
    m_nClock = DEFAULT_CLOCK_KHZ;
    m_ulTargetI2CLine = NO_LINE;
    const DeviceIdentity id = device->GetDeviceIdentity();
    if (IsTarsa21Device(id) || IsTarsa23Device(id))
        m_AllowedNVROMAddresses = {0xA0, 0xA1};
    m_ulMaxSMUI2CCommands = 24;
    m_nEepromSlaveAddress = 0xA0;
}

CTarsa21I2CControl::~CTarsa21I2CControl()
{
    auto& log = CToolLog::Instance();
    const std::uint32_t bus = m_pTarsaDevice ? m_pTarsaDevice->GetBusNumber() : 0;
    const std::uint32_t devfn = m_pTarsaDevice ? m_pTarsaDevice->GetDevFn() : 0;
    log.Debug << "(" << bus << "," << devfn << ")" << " Total No of I2C reads (bytes) = " << m_nReadBytes << std::endl;
    log.Debug << "(" << bus << "," << devfn << ")" << " Total No of I2C writes (bytes) = " << m_nWriteBytes
              << std::endl;
}

void CTarsa21I2CControl::CreateI2CControls()
{
    auto& log = CToolLog::Instance();
    log.Debug << "CreateI2CControls" << std::endl;
    const auto& makers = Tarsa2xI2CEngines();
    std::uint32_t state = 0;
    const bool secured = m_pTarsaDevice->GetSecureASICState(state) && state == 2;
    bool dpm = false;
    if (m_pTarsaDevice->GetGavrelControl() != nullptr)
        dpm = makers.isDpmEnabled != nullptr && makers.isDpmEnabled(m_pTarsaDevice, 0);
    auto keep = [this](std::int32_t line, I2CControlInterface* engine) {
        if (engine != nullptr)
            m_engines[line].reset(engine);
    };
    if (!secured && !dpm) {
        log.Debug << "CreateI2CControls not secure/DPM not enabled" << std::endl;
        m_pTarsaDevice->MMRegWrite32(0x16966, m_pTarsaDevice->MMRegRead32(0x16966) | 0x4000);
        m_pTarsaDevice->MMRegWrite32(0x16967, m_pTarsaDevice->MMRegRead32(0x16967) | 0x40);
        if (makers.makeSviEngine) {
            keep(10, makers.makeSviEngine(m_pTarsaDevice, 1));
            keep(8, makers.makeSviEngine(m_pTarsaDevice, 0));
        }
        if (HasEngine(8))
            m_engines[8]->SetI2CClock(DEFAULT_CLOCK_KHZ);
        m_pTarsaDevice->MMRegWrite32(0x168CC, 0);
        m_pTarsaDevice->MMRegWrite32(0x1688E, 0x17);
        m_pTarsaDevice->MMRegWrite32(0x1684E, 0x17);
    } else {
        m_bThroughFirmware = true;
        log.Debug << "I2C through SMU is enabled!" << std::endl;
        if (makers.makeFirmwareEngine) {
            keep(8, makers.makeFirmwareEngine(m_pTarsaDevice, 0));
            if (HasEngine(8))
                m_engines[8]->SetI2CClock(DEFAULT_CLOCK_KHZ);
            keep(10, makers.makeFirmwareEngine(m_pTarsaDevice, 1));
        }
    }
    log.Debug << "CreateI2CControls normal DDCVGA" << std::endl;
    DCI2CRegisterSet registers;
    registers.line = {0x5374, 0x5375};
    registers.mask = {0x5DA8, 0x5373};
    registers.engine = {0x5359, 0x5358, 0x536E, 0x5372, 0x535B, 0x535A, 0x13B, 0, 0};
    m_engines[9] = std::make_unique<CDCI2CControl>(m_pTarsaDevice, 9, registers);
}

I2CControlInterface* CTarsa21I2CControl::SelectedEngine() const
{
    auto it = m_engines.find(m_ulTargetI2CLine);
    return it == m_engines.end() ? nullptr : it->second.get();
}

void CTarsa21I2CControl::SetI2CClock(std::uint32_t setting)
{
    m_nClock = setting;
    if (I2CControlInterface* engine = SelectedEngine())
        engine->SetI2CClock(setting);
}

bool CTarsa21I2CControl::SetDDCLine(std::int32_t line)
{
    if (!HasEngine(line)) {
        m_ulTargetI2CLine = NO_LINE;
        return false;
    }
    m_ulTargetI2CLine = line;
    m_nCurrentLine = line;
    CToolLog::Instance().Debug << "CTarsa21I2CControl::SetDDCLine() cachine DDC line = " << line
                               << " for deferred SetDDCLine action in read/write calls. m_ulTargetI2CLine = " << line
                               << std::endl;
    return true;
}

bool CTarsa21I2CControl::SetDDCLineDebug(std::int32_t line)
{
    if (!HasEngine(line)) {
        m_ulTargetI2CLine = NO_LINE;
        return false;
    }
    m_ulTargetI2CLine = line;
    m_nCurrentLine = line;
    CToolLog::Instance().Debug << "CTarsa21I2CControl::SetDDCLineDebug() cachine DDC line = " << line
                               << " for deferred SetDDCLine action in read/write calls. m_ulTargetI2CLine = " << line
                               << std::endl;
    return true;
}

std::uint32_t CTarsa21I2CControl::ReadI2CBytes(std::uint8_t address, std::uint8_t* buffer, std::uint16_t count,
                                               std::uint32_t mode)
{
    I2CControlInterface* engine = SelectedEngine();
    if (engine == nullptr)
        return I2C_STATUS_NO_VALID_LINE;
    std::uint32_t done = 0;
    return engine->ReadData(address, buffer, count, mode, &done);
}

std::uint32_t CTarsa21I2CControl::WriteI2CBytes(const std::uint8_t* bytes, std::uint16_t count, std::uint32_t mode)
{
    I2CControlInterface* engine = SelectedEngine();
    if (engine == nullptr)
        return I2C_STATUS_NO_VALID_LINE;
    if (bytes == nullptr || count == 0)
        return I2C_NAK;
    std::uint32_t done = 0;
    return engine->WriteData(bytes[0], bytes + 1, count - 1u, mode, &done);
}

bool CTarsa21I2CControl::DC_I2C_Getdata(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer,
                                        std::uint32_t mode, std::uint32_t* status)
{
    std::uint32_t local = 0;
    std::uint32_t& result = status ? *status : local;
    if (SelectedEngine() == nullptr) {
        std::cout << "Valid I2C line not found" << std::endl;
        result = I2C_STATUS_NO_VALID_LINE;
        return false;
    }
    if (buffer == nullptr)
        return false;
    auto& log = CToolLog::Instance();
    log.Warning << "Inside CTarsa21I2CControl::DC_I2C_Getdata, slave addr = " << static_cast<unsigned>(address)
                << " , offset = " << static_cast<unsigned>(count > 1 ? buffer[1] : 0)
                << static_cast<unsigned>(count > 2 ? buffer[2] : 0) << std::endl;
    result = ReadI2CBytes(address, buffer, count, mode);
    m_nReadBytes += count;
    if (result & I2C_STATUS_SW_TIMEOUT)
        log.Warning << "I2C SW TIMEOUT occurred on read operation, on line = " << m_ulTargetI2CLine
                    << ", removing it from the list" << std::endl;
    return result == 0;
}

bool CTarsa21I2CControl::DC_I2C_Setdata(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t mode,
                                        std::uint32_t* status)
{
    std::uint32_t local = 0;
    std::uint32_t& result = status ? *status : local;
    if (SelectedEngine() == nullptr) {
        std::cout << "Valid I2C line not found" << std::endl;
        result = I2C_STATUS_NO_VALID_LINE;
        return false;
    }
    if (bytes == nullptr || count == 0)
        return false;
    auto& log = CToolLog::Instance();
    log.Warning << "Inside CTarsa21I2CControl::DC_I2C_Setdata, slave addr = " << static_cast<unsigned>(bytes[0])
                << " , offset = " << static_cast<unsigned>(count > 1 ? bytes[1] : 0)
                << static_cast<unsigned>(count > 2 ? bytes[2] : 0) << std::endl;
    result = WriteI2CBytes(bytes, count, mode);
    m_nWriteBytes += count - 1u;
    for (std::uint16_t i = 0; i < count; ++i)
        log.Debug << " 0x" << std::hex << static_cast<unsigned>(bytes[i]) << std::dec;
    log.Debug << std::endl;
    if (result & I2C_STATUS_SW_TIMEOUT)
        log.Warning << "I2C SW TIMEOUT occurred on write operation, on line = " << m_ulTargetI2CLine
                    << ", removing it from the list" << std::endl;
    return result == 0;
}

bool CTarsa21I2CControl::IsAllowedNVROMSlaveAddr(std::uint8_t address)
{
    bool valid = false;
    for (std::uint8_t allowed : m_AllowedNVROMAddresses)
        valid = valid || allowed == address;
    CToolLog::Instance().Debug << "Inside CTarsa21I2CControl::IsAllowedNVROMSlaveAddr, valid = " << (valid ? 1 : 0)
                               << std::endl;
    return valid;
}

bool CTarsa21I2CControl::DC_I2C_Getdata_NVROM(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer,
                                              std::uint32_t mode, std::uint32_t* status)
{
    auto& log = CToolLog::Instance();
    log.Debug << "Inside CTarsa21I2CControl::DC_I2C_Getdata_NVROM" << std::endl;
    if (!IsAllowedNVROMSlaveAddr(address))
        return false;
    log.Debug << "Inside CTarsa21I2CControl::DC_I2C_Getdata_NVROM, invoking DC_I2C_Getdata" << std::endl;
    return DC_I2C_Getdata(address, count, buffer, mode, status);
}

bool CTarsa21I2CControl::DC_I2C_Setdata_NVROM(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t mode,
                                              std::uint32_t* status)
{
    auto& log = CToolLog::Instance();
    log.Debug << "Inside CTarsa21I2CControl::DC_I2C_Setdata_NVROM" << std::endl;
    if (bytes == nullptr || count == 0 || !IsAllowedNVROMSlaveAddr(bytes[0]))
        return false;
    log.Debug << "Inside CTarsa21I2CControl::DC_I2C_Setdata_NVROM, invoking DC_I2C_Setdata" << std::endl;
    return DC_I2C_Setdata(count, bytes, mode, status);
}

bool CTarsa21I2CControl::ReadI2CDataFromOffset(std::uint8_t address, std::uint8_t reg, std::uint8_t* buffer,
                                               std::uint16_t count, std::uint32_t mode, std::uint32_t* status)
{
    I2CControlInterface* engine = SelectedEngine();
    if (engine == nullptr) {
        if (status)
            *status = I2C_STATUS_NO_VALID_LINE;
        return false;
    }
    auto& log = CToolLog::Instance();
    log.Debug << "CTarsa21I2CControl::ReadI2CDataFromOffset() Before I2C read " << 0 << std::endl;
    std::uint32_t local = 0;
    const bool ok = engine->ReadDataFromOffset(address, reg, buffer, count, mode, status ? status : &local);
    m_nReadBytes += count;
    log.Debug << "CTarsa21I2CControl::ReadI2CDataFromOffset() After I2C read " << (ok ? 1 : 0) << std::endl;
    return ok;
}

bool CTarsa21I2CControl::ReadI2CDataFromOffset_eeprom(std::uint8_t, std::uint16_t offset, std::uint8_t* buffer,
                                                      std::uint16_t count, std::uint32_t mode, std::uint32_t* status)
{
    I2CControlInterface* engine = SelectedEngine();
    if (engine == nullptr)
        return false;
    std::uint32_t local = 0;
    const std::uint32_t result = engine->ReadI2CDataFromOffset_Eeprom(m_nEepromSlaveAddress, buffer, count, mode,
                                                                      status ? status : &local, offset, &mode);
    m_nReadBytes += count;
    if (result & I2C_STATUS_SW_TIMEOUT)
        CToolLog::Instance().Warning << "I2C SW TIMEOUT occurred on ReadI2CDataFromOffset_eeprom operation, on line = "
                                     << m_ulTargetI2CLine << ", removing it from the list" << std::endl;
    return result == 0;
}

bool CTarsa21I2CControl::FreeBus(std::uint32_t* status)
{
    if (status)
        *status = 0;
    return true;
}

bool CTarsa21I2CControl::ReadLineData(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer,
                                      std::uint32_t* status)
{
    const std::uint32_t result = ReadI2CBytes(address, buffer, count, I2C_MODE_COMPLETE);
    if (status)
        *status = result;
    return result == 0;
}

bool CTarsa21I2CControl::WriteLineData(std::uint16_t count, const std::uint8_t* bytes, std::uint32_t* status)
{
    const std::uint32_t result = WriteI2CBytes(bytes, count, I2C_MODE_COMPLETE);
    if (status)
        *status = result;
    return result == 0;
}
