// The serial-id control of the Tarsa2x GPUs.
#include "chips/tarsa2x/Tarsa21SIDControl.h"

#include <cmath>

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "controls/EfuseControl.h"
#include "device/DevicePredicates.h"

namespace {
struct FusePositions {
    std::uint32_t low, high, fallbackLow, fallbackHigh; // first bit of each 32-bit word
};
} // namespace

CTarsa21SIDControl::CTarsa21SIDControl(CTarsa21GraphicsDevice* device)
    : CGraphicsSIDControl(device), m_pTarsaDevice(device)
{
    m_nFieldCount = 5;
    m_FieldNames = {"LOT", "WFR", "WFRX", "WFRY", "FAB"};
    m_FieldValues.assign(5, std::string());
    m_nDataSize = 8;
    m_Data.assign(8, 0);
}

CTarsa21SIDControl::~CTarsa21SIDControl() = default;

bool CTarsa21SIDControl::GetSerialIdString(std::string& text)
{
    text.clear();
    return IsSerialIdSupported();
}

bool CTarsa21SIDControl::GetASICSerialID(std::uint64_t& id)
{
    const DeviceIdentity identity = m_pTarsaDevice->GetDeviceIdentity();
    FusePositions p{};
    if (IsTarsa21Device(identity))
        p = {32118, 32150, 44896, 44928};
    else if (IsTarsa22Device(identity))
        p = {32118, 32150, 44672, 44704};
    else if (IsTarsa23Device(identity))
        p = {16822, 16854, 26272, 26304};
    else if (IsTarsa24Device(identity))
        p = {7702, 7734, 15808, 15840};
    else
        return false;
    CEfuseControl* fuses = m_pTarsaDevice->GetEfuseControl();
    if (fuses == nullptr)
        return false;
    auto pair = [&](std::uint32_t low, std::uint32_t high) {
        std::uint64_t lo = 0, hi = 0;
        fuses->ReadByIndex(low, low + 31, lo);
        fuses->ReadByIndex(high, high + 31, hi);
        return (lo & 0xFFFFFFFFu) | (hi & 0xFFFFFFFFu) << 32;
    };
    std::uint64_t value = pair(p.low, p.high);
    if (value == 0)
        value = pair(p.fallbackLow, p.fallbackHigh);
    id = value;
    return true;
}

bool CTarsa21SIDControl::GetSecondaryASICSerialID(std::uint64_t& id)
{
    id = 0;
    return false;
}

void CTarsa21SIDControl::storeBytes(std::uint64_t id)
{
    m_Data.resize(8);
    for (unsigned i = 0; i < 8; ++i)
        m_Data[i] = static_cast<std::uint8_t>(id >> (8 * i));
}

bool CTarsa21SIDControl::RefreshSerialID(bool force)
{
    if (m_bSerialIDRead && !force)
        return true;
    std::uint64_t id = 0;
    if (!GetASICSerialID(id))
        return false;
    storeBytes(id);
    m_bSerialIDRead = true;
    return true;
}

bool CTarsa21SIDControl::RefreshSerialIDAlternate(bool)
{
    std::uint64_t id = 0;
    if (!GetASICSerialID(id))
        return false;
    storeBytes(id & ~0x1Full);
    return true;
}

std::string CTarsa21SIDControl::ToBase37Text8(std::uint64_t value)
{
    std::string text;
    for (int p = 7; p >= 0; --p) {
        const auto power = static_cast<std::uint64_t>(std::pow(37.0, p));
        const std::uint64_t digit = value / power;
        text += digit > 36 ? '?' : Base37DigitToChar(static_cast<std::uint32_t>(digit));
        value -= digit * power;
    }
    return text;
}
