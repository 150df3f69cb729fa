// Sensor-chip register access over the first-generation I2C entry points.
#include "api/ELNDG_I2C.h"

namespace {
const char* const kLineNames[15] = {"DDC NONE",    "DDC1 I2C",    "DDC2 I2C",    "DDC3 I2C",    "DDC4 I2C",
                                    "DDC1 SW I2C", "DDC2 SW I2C", "DDC3 SW I2C", "DDC4 SW I2C", "VIP I2C",
                                    "DDC5 I2C",    "DDC6 I2C",    "DDC7 I2C",    "DDCVGA I2C",  "SCL1SCA1 I2C"};
// Engine line of each line id; -1 for none.
const int kEngineLines[15] = {-1, 0, 1, 2, 3, -1, -1, -1, -1, 4, 5, 6, 7, 8, 9};

// Line, lock, pointer write, data read, unlock: the shape of every register read.
bool readUnderLock(CELNDG_I2C* bus, std::uint32_t lineId, std::uint8_t address, std::uint8_t reg,
                   std::uint32_t pointerWidth, std::uint8_t* out, std::uint16_t count)
{
    bus->SetLineId(lineId);
    if (!bus->SelectLine() || !bus->RequestLock())
        return false;
    std::uint8_t pointer[2] = {address, reg};
    bool ok = bus->Write(2, pointer, pointerWidth);
    if (ok)
        ok = bus->Read(address, count, out, 0);
    bus->ReleaseLock();
    return ok;
}
} // namespace

// ---- Bus.
bool CELNDG_I2C::Read(std::uint8_t address, std::uint16_t count, std::uint8_t* buffer, std::uint32_t width)
{
    std::uint32_t status = 0;
    return VESTREL_I2C_GetData(m_pDevice, static_cast<std::uint8_t>(address | 1), static_cast<std::int16_t>(count),
                               buffer, width, &status) == 0;
}

bool CELNDG_I2C::Write(std::uint16_t count, std::uint8_t* data, std::uint32_t width)
{
    std::uint32_t status = 0;
    return VESTREL_I2C_SetData(m_pDevice, static_cast<std::int16_t>(count), data, width, &status) == 0;
}

bool CELNDG_I2C::SelectLine()
{
    if (m_nLineId >= 15 || kEngineLines[m_nLineId] < 0)
        return false;
    if (VESTREL_I2C_SetLine(m_pDevice, static_cast<std::uint32_t>(kEngineLines[m_nLineId])) != 0)
        return false;
    m_nLastStatus = 0;
    return true;
}

bool CELNDG_I2C::FreeBus()
{
    const std::int32_t status = VESTREL_I2C_FreeBus(m_pDevice);
    m_nLastStatus = static_cast<std::uint32_t>(status);
    return status == 0;
}

bool CELNDG_I2C::SetClock(std::uint32_t clock)
{
    std::uint32_t now = 0;
    return VESTREL_I2C_SetI2CClock(m_pDevice, clock, &now) == 0;
}

std::uint32_t CELNDG_I2C::GetClock()
{
    std::uint32_t clock = 0;
    VESTREL_I2C_GetI2CClock(m_pDevice, &clock);
    return clock;
}

bool CELNDG_I2C::RequestLock()
{
    return VESTREL_I2C_RequestLock(m_pDevice) == 0;
}

bool CELNDG_I2C::ReleaseLock()
{
    return VESTREL_I2C_ReleaseLock(m_pDevice) == 0;
}

const char* CELNDG_I2C::GetLineName(std::uint32_t lineId)
{
    return lineId < 15 ? kLineNames[lineId] : kLineNames[0];
}

// ---- LM63-compatible.
bool CELNDG_I2C_LM63_compatible::ReadRegister(std::uint8_t reg, std::uint8_t& value)
{
    return readUnderLock(m_pBus, m_nLineId, m_nAddress, reg, 0, &value, 1);
}

bool CELNDG_I2C_LM63_compatible::WriteRegister(std::uint8_t reg, std::uint8_t value)
{
    m_pBus->SetLineId(m_nLineId);
    if (!m_pBus->SelectLine())
        return false;
    std::uint8_t bytes[3] = {m_nAddress, reg, value};
    return m_pBus->Write(3, bytes, 0);
}

bool CELNDG_I2C_LM63_compatible::DetectAt(std::uint8_t reg)
{
    std::uint8_t id = 0;
    return ReadRegister(reg, id) && id == m_nExpectedId && m_pBus->GetLastStatus() == 0;
}

// ---- TMP102.
CELNDG_I2C_TMP102::CELNDG_I2C_TMP102(CELNDG_I2C* bus, std::uint32_t lineId, std::uint8_t address)
    : m_pBus(bus), m_nLineId(lineId), m_nAddress(address), m_nClock(bus->GetClock())
{
}

bool CELNDG_I2C_TMP102::ReadRegister(std::uint8_t reg, std::uint8_t* twoBytes)
{
    const std::uint32_t previous = m_pBus->GetClock();
    m_pBus->SetClock(1);
    const bool ok = readUnderLock(m_pBus, m_nLineId, m_nAddress, reg, 1, twoBytes, 2);
    m_pBus->SetClock(previous); // no other user of the bus sees setting 1
    return ok;
}

bool CELNDG_I2C_TMP102::WriteRegister(std::uint8_t reg, const std::uint8_t* twoBytes)
{
    m_pBus->SetLineId(m_nLineId);
    if (!m_pBus->SelectLine())
        return false;
    std::uint8_t bytes[4] = {m_nAddress, reg, twoBytes[0], twoBytes[1]};
    return m_pBus->Write(4, bytes, 0);
}

bool CELNDG_I2C_TMP102::Detect()
{
    std::uint8_t b[2] = {};
    return ReadRegister(1, b) && b[0] == 0x60 && m_pBus->GetLastStatus() == 0;
}

bool CELNDG_I2C_TMP102::ReadTemperature(double& value)
{
    std::uint8_t b[2] = {};
    if (!ReadRegister(0, b)) {
        value = 0;
        return false;
    }
    const int v = b[0] * 16 + (b[1] >> 4);
    value = ((b[0] & 0x80) ? v - 4096 : v) * 0.0625;
    return true;
}

// ---- TMP4xx.
CELNDG_I2C_TMP4xx::CELNDG_I2C_TMP4xx(CELNDG_I2C* bus, std::uint32_t lineId, std::uint8_t address, std::uint8_t model)
    : m_pBus(bus), m_nLineId(lineId), m_nAddress(address),
      m_nModel(model), m_models{{0x21, {0x01, 0x11}}, {0x22, {0x02, 0x12}}, {0x23, {0x03, 0x13}}, {0x31, {0x01, 0x10}},
                                {0x32, {0x01, 0x10}}, {0x41, {0x01, 0x11}}, {0x42, {0x02, 0x12}}, {0x61, {0x01, 0x10}}}
{
    if (model == 0) {
        std::uint8_t id = 0;
        if (ReadRegister(0xFF, id))
            m_nModel = id;
    }
    SetModel(m_nModel);
}

bool CELNDG_I2C_TMP4xx::ReadRegister(std::uint8_t reg, std::uint8_t& value)
{
    return readUnderLock(m_pBus, m_nLineId, m_nAddress, reg, 1, &value, 1);
}

bool CELNDG_I2C_TMP4xx::WriteRegister(std::uint8_t reg, std::uint8_t value)
{
    m_pBus->SetLineId(m_nLineId);
    if (!m_pBus->SelectLine())
        return false;
    std::uint8_t bytes[3] = {m_nAddress, reg, value};
    return m_pBus->Write(3, bytes, 0);
}

void CELNDG_I2C_TMP4xx::SetModel(std::uint8_t model)
{
    m_nModel = model;
    auto it = m_models.find(model);
    if (it != m_models.end()) {
        m_nHigh = it->second.first;
        m_nLow = it->second.second;
    }
}

bool CELNDG_I2C_TMP4xx::Detect()
{
    std::uint8_t id = 0;
    return ReadRegister(0xFE, id) && id == 0x55 && m_pBus->GetLastStatus() == 0 && m_models.count(m_nModel) != 0;
}

bool CELNDG_I2C_TMP4xx::ReadTemperature(double& value)
{
    std::uint8_t high = 0, low = 0;
    if (m_nHigh == 0 || !ReadRegister(m_nHigh, high) || !ReadRegister(m_nLow, low)) {
        value = 0;
        return false;
    }
    value = high + (low >> 4) * 0.0625; // unsigned high byte
    return true;
}
