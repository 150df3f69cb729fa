// I2C sensor-chip temperature quantities.
#include "thermal/I2CTemperature.h"

#include <cstdio>

namespace {
std::string lineName(std::uint32_t lineId)
{
    return CELNDG_I2C::GetLineName(lineId);
}

// Writes the conversion rate (at most 9) to registers 0x04 and 0x0F; the second write's result.
bool writeRate(CELNDG_I2C_LM63_compatible& chip, std::uint8_t& stored, std::uint8_t rate)
{
    if (rate > 9)
        rate = 9;
    chip.WriteRegister(0x04, rate);
    const bool ok = chip.WriteRegister(0x0F, rate);
    stored = rate;
    return ok;
}
} // namespace

// ---- LM96163.
CTSLM96163RemoteTemperature::CTSLM96163RemoteTemperature(CAbstractListUI* list, int index, CELNDG_I2C* bus,
                                                         std::uint32_t lineId, std::uint8_t address,
                                                         std::uint8_t expectedId)
    : CThermalBase(list, "ASIC Temperature via LM96163 on " + lineName(lineId) + " (C)", "C", TS_CATEGORY_TEMPERATURE,
                   index),
      m_pChip(std::make_unique<CELNDG_I2C_LM63_compatible>(bus, lineId, address, expectedId)), m_pBus(bus)
{
    m_bFeatures[0] = true;
    m_bFeatures[5] = true;
}

CTSLM96163RemoteTemperature::CTSLM96163RemoteTemperature(CAbstractListUI* list, int index, CELNDG_I2C* bus,
                                                         std::uint32_t lineId, const std::string& name,
                                                         std::uint8_t address, std::uint8_t expectedId)
    : CThermalBase(list, "ASIC Temperature via " + name + " (C)", "C", TS_CATEGORY_TEMPERATURE, index),
      m_pChip(std::make_unique<CELNDG_I2C_LM63_compatible>(bus, lineId, address, expectedId)), m_pBus(bus)
{
    m_bFeatures[0] = true;
    m_bFeatures[5] = true;
}

bool CTSLM96163RemoteTemperature::Detect()
{
    if (!m_pChip->Detect())
        return false;
    if (!m_pBus->RequestLock())
        return false;
    std::uint8_t high = 0, low = 0;
    const bool valid =
        m_pChip->ReadRegister(0x01, high) && m_pChip->ReadRegister(0x10, low) && !(high == 0x7F && low == 0x00);
    m_pBus->ReleaseLock();
    if (!valid)
        return false;
    // The mode-bit test writes the chip, so it runs under the bus lock as well.
    if (!m_pBus->RequestLock())
        return false;
    std::uint8_t saved = 0, probe = 0;
    const bool savedOk = m_pChip->ReadRegister(0x30, saved);
    m_pChip->WriteRegister(0x30, 0x02);
    const bool probeOk = m_pChip->ReadRegister(0x30, probe);
    if (savedOk)
        m_pChip->WriteRegister(0x30, saved);
    m_pBus->ReleaseLock();
    if (!savedOk || !probeOk || probe != 0x02)
        return false;
    std::uint8_t rate = 0;
    m_pChip->ReadRegister(0x04, rate);
    m_nConversionRate = rate;
    return true;
}

void CTSLM96163RemoteTemperature::Sample(std::FILE* file)
{
    if (!m_bEnabled)
        return;
    const bool locked = m_pBus->RequestLock();
    if (locked) {
        std::uint8_t high = 0, low = 0;
        if (!m_pChip->ReadRegister(0x01, high) || !m_pChip->ReadRegister(0x10, low)) {
            ++m_nTimeouts;
        } else {
            const float fraction = CELNDG_I2C_LM63_compatible::GetFraction(low);
            m_fCurrent = (high & 0x80) ? fraction + (high & 0x7F) - 128 : fraction + high;
        }
        m_pBus->ReleaseLock();
    }
    Update(file);
}

bool CTSLM96163RemoteTemperature::SetRate(std::uint8_t rate)
{
    return writeRate(*m_pChip, m_nConversionRate, rate);
}

bool CTSLM96163RemoteTemperature::SetModeBit(bool on)
{
    return m_pChip->WriteRegister(0x30, on ? 0x02 : 0x00);
}

bool CTSLM96163RemoteTemperature::IsModeBitSet()
{
    std::uint8_t value = 0;
    m_pChip->ReadRegister(0x30, value);
    return (value >> 1) == 1;
}

// ---- EMC1414.
CTSEMC1414RemoteTemperature::CTSEMC1414RemoteTemperature(CAbstractListUI* list, int index, CELNDG_I2C* bus,
                                                         std::uint32_t lineId, std::uint8_t address,
                                                         const std::string& name, std::int32_t channel,
                                                         std::uint8_t expectedId)
    : CThermalBase(list, name + " (C)", "C", TS_CATEGORY_TEMPERATURE, index),
      m_pChip(std::make_unique<CELNDG_I2C_LM63_compatible>(bus, lineId, address, expectedId)), m_pBus(bus),
      m_nChannel(channel)
{
    m_bFeatures[0] = true;
}

CTSEMC1414RemoteTemperature::CTSEMC1414RemoteTemperature(CAbstractListUI* list, int index, CELNDG_I2C* bus,
                                                         std::uint32_t lineId, std::uint8_t address,
                                                         std::uint8_t expectedId)
    : CThermalBase(list, "ASIC Temperature via EMC1414 on " + lineName(lineId) + " (C)", "C", TS_CATEGORY_TEMPERATURE,
                   index),
      m_pChip(std::make_unique<CELNDG_I2C_LM63_compatible>(bus, lineId, address, expectedId)), m_pBus(bus),
      m_nChannel(0)
{
    m_bFeatures[0] = true;
}

bool CTSEMC1414RemoteTemperature::Detect()
{
    if (!m_pChip->DetectAt(0xFD))
        return false;
    std::uint8_t config = 0;
    if (!m_pChip->ReadRegister(0x03, config) || (config & 0x40) || m_nChannel != 1)
        return true;
    std::uint8_t high = 0, low = 0;
    m_pChip->ReadRegister(0x01, high);
    m_pChip->ReadRegister(0x10, low);
    return high != 0 || low != 0;
}

void CTSEMC1414RemoteTemperature::Sample(std::FILE* file)
{
    if (!m_bEnabled)
        return;
    std::uint8_t config = 0;
    if (!m_pChip->ReadRegister(0x03, config)) {
        ++m_nTimeouts;
    } else if (config & 0x40) {
        m_fCurrent = 0; // standby: nothing converted
    } else {
        std::uint8_t high = 0, low = 0;
        const bool remote = m_nChannel == 1;
        if (!m_pChip->ReadRegister(remote ? 0x01 : 0x00, high) || !m_pChip->ReadRegister(remote ? 0x10 : 0x29, low))
            ++m_nTimeouts;
        else
            m_fCurrent = static_cast<float>(high + (low >> 5) * 0.125);
    }
    Update(file);
}

bool CTSEMC1414RemoteTemperature::SetRate(std::uint8_t rate)
{
    return writeRate(*m_pChip, m_nConversionRate, rate);
}

// ---- TMP102.
CTSTMP102RemoteTemperature::CTSTMP102RemoteTemperature(CAbstractListUI* list, int index, DeviceData* device,
                                                       CELNDG_I2C* bus, std::uint32_t lineId, std::uint32_t address,
                                                       const std::string& name)
    : CThermalBase(list, name + " (C)", "C", TS_CATEGORY_TEMPERATURE, index), m_pDevice(device),
      m_pChip(std::make_unique<CELNDG_I2C_TMP102>(bus, lineId, static_cast<std::uint8_t>(address)))
{
}

void CTSTMP102RemoteTemperature::Sample(std::FILE* file)
{
    if (!m_bEnabled)
        return;
    double t = 0;
    if (m_pChip->ReadTemperature(t))
        m_fCurrent = static_cast<float>(t);
    else
        ++m_nTimeouts;
    Update(file);
}

// ---- TMP4xx.
CTSTMP4xxRemoteTemperature::CTSTMP4xxRemoteTemperature(CAbstractListUI* list, int index, CELNDG_I2C* bus,
                                                       std::uint32_t lineId, std::uint8_t address, std::uint8_t model)
    : CThermalBase(list, "ASIC Temperature via TMP4xx on " + lineName(lineId) + " (C)", "C", TS_CATEGORY_TEMPERATURE,
                   index),
      m_pChip(std::make_unique<CELNDG_I2C_TMP4xx>(bus, lineId, address, model))
{
    if (model == 0) {
        std::uint8_t id = 0;
        if (!m_pChip->Detect() || !m_pChip->ReadRegister(0xFF, id))
            return;
        m_pChip->SetModel(id);
        model = id;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", model);
    m_label = "ASIC Temperature via TMP4" + std::string(hex) + " on " + lineName(lineId) + " (C)";
}

void CTSTMP4xxRemoteTemperature::Sample(std::FILE* file)
{
    if (!m_bEnabled)
        return;
    double t = 0;
    if (m_pChip->ReadTemperature(t))
        m_fCurrent = static_cast<float>(t);
    else
        ++m_nTimeouts;
    Update(file);
}
