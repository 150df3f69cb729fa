// Board temperature sensors on the GPU's I2C lines.
#include "controls/i2c/ExternalThermControl.h"

#include "access/ToolLog.h"
#include "controls/DeviceServices.h"
#include "controls/I2CControl.h"

#include <cmath>

namespace {
constexpr std::uint32_t kModeBegin = 2, kModeComplete = 1;

double signedByte(std::uint8_t b)
{
    return (b & 0x80) ? static_cast<double>(b) - 256 : b;
}

std::ostream& debug()
{
    return CToolLog::Instance().Debug;
}
} // namespace

CI2CControl* CI2CSensorBase::Control() const
{
    return hvx::controls::I2CControlOf(m_pDevice);
}

bool CI2CSensorBase::ReadRegister(std::uint8_t reg, std::uint8_t* buffer, std::uint16_t count)
{
    CI2CControl* i2c = Control();
    if (i2c == nullptr)
        return false;
    i2c->SetDDCLine(m_nLine);
    std::uint32_t status = 0;
    const bool ok = i2c->ReadI2CDataFromOffset(m_nAddress, reg, buffer, count, 0, &status);
    i2c->GetTransferStatus(&status);
    return ok;
}

// ---- LM96163.
bool CThermalLM96163Control::Detect()
{
    debug() << "CThermalLM96163Control::Detect() start" << std::endl;
    std::uint8_t id = m_nAddress;
    ReadRegister(0xFE, &id, 1);
    if (id != 0x01) {
        debug() << "CThermalLM96163Control::Detect() Fail LM63_MANUFACTURERS_ID_OFFSET byte0 <Not eq> "
                   "MANUFACTURER_ID_LM63 byte0 : "
                << static_cast<char>(id) << std::endl;
        return false;
    }
    debug() << "CThermalLM96163Control::Detect() LM63_MANUFACTURERS_ID_OFFSET byte0 == MANUFACTURER_ID_LM63 byte0 : "
            << static_cast<char>(id) << std::endl;
    std::uint8_t high = 0;
    ReadRegister(0x01, &high, 1);
    if (high == 0x7F) {
        debug() << "CThermalLM96163Control::Detect() Fail. byte1 = " << static_cast<char>(high) << std::endl;
        return false;
    }
    debug() << "CThermalLM96163Control::Detect() PASS. byte1 = " << static_cast<char>(high) << std::endl;
    m_bDetected = true;
    return true;
}

bool CThermalLM96163Control::GetTemperature(double& value)
{
    if (!m_bDetected)
        return false;
    debug() << "CThermalLM96163Control::GetTemperature() Start" << std::endl;
    int retries = 0;
    std::uint8_t low = 0xFF;
    bool ok = ReadRegister(0x10, &low, 1);
    while (low == 0xFF && retries < 10) {
        ++retries;
        low = 0xFF;
        ok = ReadRegister(0x10, &low, 1);
    }
    const double fraction = (low >> 5) * 0.125;
    std::uint8_t high = 0xFF;
    for (;;) {
        debug() << "CThermalLM96163Control::GetTemperature() Before I2C read " << ok << std::endl;
        high = 0xFF;
        ok = ReadRegister(0x01, &high, 1);
        debug() << "CThermalLM96163Control::GetTemperature() After I2C read " << ok << std::endl;
        if (high != 0xFF)
            break;
        if (retries >= 10)
            return false;
        ++retries;
    }
    value = fraction + signedByte(high);
    debug() << "CThermalLM96163Control::GetTemperature() End" << std::endl;
    return true;
}

bool CThermalLM96163Control::SetRemoteOffset(double offset)
{
    const int n = static_cast<int>(std::trunc(8 * offset));
    const std::uint8_t values[2][3] = {{m_nAddress, 0x11, static_cast<std::uint8_t>(n >> 3)},
                                       {m_nAddress, 0x12, static_cast<std::uint8_t>((n & 7) << 5)}};
    std::uint32_t status = 0;
    for (const auto& bytes : values) {
        CI2CControl* i2c = Control();
        if (i2c == nullptr || !i2c->DC_I2C_Setdata(3, bytes, kModeComplete, &status))
            return false;
    }
    if (CI2CControl* i2c = Control())
        i2c->GetTransferStatus(&status);
    return true;
}

// ---- EMC1412 / EMC1414.
bool CTHermalEMC1414Control::Detect()
{
    debug() << "CTHermalEMC1414Control::Detect() start" << std::endl;
    std::uint8_t id = m_nAddress;
    ReadRegister(0xFD, &id, 1);
    if (id != 0x20) {
        debug() << "CTHermalEMC1414Control::Detect() Fail EMC1414_MANUFACTURER_ID_OFFSET byte0 <Not eq> "
                   "MANUFACTURER_ID_EMC1414 byte0 : "
                << static_cast<char>(id) << std::endl;
        return false;
    }
    debug() << "CTHermalEMC1414Control::Detect() EMC1414_MANUFACTURER_ID_OFFSET byte0 == MANUFACTURER_ID_EMC1414 "
               "byte0 : "
            << static_cast<char>(id) << std::endl;
    std::uint8_t high = 0, low = 0;
    ReadRegister(0x01, &high, 1);
    ReadRegister(0x10, &low, 1);
    if (high == 0) {
        debug() << "CTHermalEMC1414Control::Detect() Fail. byte1 = " << static_cast<char>(0) << std::endl;
        return false;
    }
    debug() << "CTHermalEMC1414Control::Detect() PASS. byte1 = " << static_cast<char>(high) << std::endl;
    m_bDetected = true;
    return true;
}

bool CTHermalEMC1414Control::GetTemperature(double& value)
{
    debug() << "CTHermalEMC1414Control::GetTemperature() Start" << std::endl;
    if (!m_bDetected)
        return false;
    CI2CControl* i2c = Control();
    if (i2c == nullptr || !i2c->SetDDCLine(m_nLine))
        return false;
    std::uint32_t status = 0;
    std::uint8_t high = 0, low = 0;
    debug() << "CTHermalEMC1414Control::GetTemperature() Before I2C High read " << true << std::endl;
    const bool highOk = i2c->ReadI2CDataFromOffset(m_nAddress, 0x01, &high, 1, 0, &status);
    debug() << "CTHermalEMC1414Control::GetTemperature() After I2C High read " << highOk << std::endl;
    if (!highOk)
        return false;
    debug() << "CTHermalEMC1414Control::GetTemperature() Before I2C Low read " << highOk << std::endl;
    const bool lowOk = i2c->ReadI2CDataFromOffset(m_nAddress, 0x10, &low, 1, 0, &status);
    debug() << "CTHermalEMC1414Control::GetTemperature() After I2C Low read " << lowOk << std::endl;
    if (!lowOk || !i2c->GetTransferStatus(&status))
        return false;
    value = high + (low >> 5) * 0.125;
    debug() << "CTHermalEMC1414Control::GetTemperature() PASS. temperature : " << value << std::endl;
    return true;
}

bool CTHermalEMC1414Control::GetSensorName(std::string& name)
{
    if (!m_bDetected)
        return false;
    name = m_name;
    return true;
}

// ---- TMP102 / MAX31875.
bool CTwoByteSensor::ReadSensorRegister(std::uint8_t reg, std::uint8_t* buffer)
{
    CI2CControl* i2c = Control();
    if (i2c == nullptr)
        return false;
    i2c->SetDDCLine(m_nLine);
    const std::uint32_t previous = i2c->GetI2CClock();
    i2c->SetI2CClock(1);
    std::uint32_t status = 0;
    const bool ok = i2c->ReadI2CDataFromOffset(m_nAddress, reg, buffer, 2, 0, &status);
    i2c->SetI2CClock(previous); // nobody else sees setting 1
    i2c->GetTransferStatus(&status);
    return ok;
}

bool CTHermalTMP102Control::Detect()
{
    std::uint8_t b[2] = {};
    return ReadSensorRegister(0x01, b) && b[0] == 0x60;
}

bool CTHermalTMP102Control::GetTemperature(double& value)
{
    std::uint8_t b[2] = {};
    if (!ReadSensorRegister(0x00, b)) {
        value = 0;
        return false;
    }
    int count = (b[0] << 4) | (b[1] >> 4);
    if (count & 0x800)
        count -= 4096;
    value = count * 0.0625;
    return true;
}

bool CTHermalMAX31875Control::Detect()
{
    std::uint8_t b[2] = {};
    return ReadSensorRegister(0x02, b) && b[0] == 0x4B;
}

bool CTHermalMAX31875Control::GetTemperature(double& value)
{
    std::uint8_t b[2] = {};
    if (!ReadSensorRegister(0x00, b)) {
        value = 0;
        return false;
    }
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] << 8 | b[1])) / 256.0;
    return true;
}

// ---- TMP4xx.
CTHermalTMP4XXControl::CTHermalTMP4XXControl(CGraphicsDevice* device, std::int32_t line, std::uint8_t address,
                                             std::uint8_t deviceId)
    : CI2CSensorBase(device, line, address),
      m_nDeviceId(deviceId), m_channels{{0x21, {0x01, 0x11}}, {0x22, {0x02, 0x12}}, {0x23, {0x03, 0x13}},
                                        {0x31, {0x01, 0x10}}, {0x32, {0x01, 0x10}}, {0x41, {0x01, 0x11}},
                                        {0x42, {0x02, 0x12}}, {0x61, {0x01, 0x10}}}
{
    SetRegistersFor(deviceId);
    if (deviceId == 0) {
        std::uint8_t id = 0;
        if (ReadSensorRegister(0xFF, id)) {
            m_nDeviceId = id;
            SetRegistersFor(id);
        }
    }
}

bool CTHermalTMP4XXControl::SetRegistersFor(std::uint8_t deviceId)
{
    auto it = m_channels.find(deviceId);
    if (it == m_channels.end())
        return false;
    m_nHighRegister = it->second.first;
    m_nLowRegister = it->second.second;
    m_bRegistersSet = true;
    return true;
}

bool CTHermalTMP4XXControl::ReadSensorRegister(std::uint8_t reg, std::uint8_t& value)
{
    CI2CControl* i2c = Control();
    if (i2c == nullptr || !i2c->SetDDCLine(m_nLine))
        return false;
    std::uint32_t status = 0;
    const std::uint8_t pointer[2] = {m_nAddress, reg};
    if (!i2c->DC_I2C_Setdata(2, pointer, kModeBegin, &status))
        return false;
    return i2c->DC_I2C_Getdata(static_cast<std::uint8_t>(m_nAddress | 1), 1, &value, kModeComplete, &status);
}

bool CTHermalTMP4XXControl::Detect()
{
    std::uint8_t id = 0;
    return ReadSensorRegister(0xFE, id) && id == 0x55 && m_bRegistersSet && m_channels.count(m_nDeviceId) != 0;
}

bool CTHermalTMP4XXControl::GetTemperature(double& value)
{
    std::uint8_t high = 0, low = 0;
    if (!m_bRegistersSet || !ReadSensorRegister(m_nHighRegister, high) || !ReadSensorRegister(m_nLowRegister, low)) {
        value = 0;
        return false;
    }
    value = signedByte(high) + (low >> 4) * 0.0625;
    return true;
}
