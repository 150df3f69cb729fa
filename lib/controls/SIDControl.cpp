// The serial-id control bases: field table, range-checked accessors, the default decode and base 37.
#include "controls/SIDControl.h"

#include "controls/DeviceServices.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

const char kNotSupported[] = "Not supported";

} // namespace

CSIDControl::CSIDControl(CDevice* device)
    : m_pOwnerDevice(device), m_FieldNames{"FDRY", "FAB", "LOT", "WFR", "DIE", "YR", "WK"}, m_FieldValues(7),
      m_Data(8, 0)
{
}

CSIDControl::~CSIDControl() = default;

const std::string& CSIDControl::GetFieldName(std::uint32_t index)
{
    if (index >= m_nFieldCount)
        throw std::range_error("CSIDControl::GetFieldName() - id out of range");
    return m_FieldNames.at(index);
}

const std::string& CSIDControl::GetFieldValue(std::uint32_t index)
{
    if (index >= m_nFieldCount)
        throw std::range_error("CSIDControl::GetFieldValue() - id out of range");
    return m_FieldValues.at(index);
}

bool CSIDControl::GetSerialIdString(std::string& text)
{
    text.clear();
    return false;
}

std::uint8_t& CSIDControl::GetDataValue(std::uint32_t index)
{
    if (index >= m_nDataSize)
        throw std::range_error("CSIDControl::GetDataValue() - id out of range");
    return m_Data.at(index);
}

std::uint64_t CSIDControl::GetStoredWord()
{
    return m_nStoredWord;
}
bool CSIDControl::RefreshSerialID(bool)
{
    return false;
}
bool CSIDControl::RefreshSerialIDAlternate(bool)
{
    return false;
}
bool CSIDControl::IsSerialIdSupported()
{
    return true;
}
std::uint32_t CSIDControl::GetAIDCount()
{
    return 0;
}
std::uint32_t CSIDControl::GetGraphicsDieCount()
{
    return 0;
}
std::uint32_t CSIDControl::GetXCDCount()
{
    return 0;
}
std::uint32_t CSIDControl::GetCCDCount()
{
    return 0;
}
std::uint32_t CSIDControl::GetMCDCount()
{
    return 0;
}
std::string CSIDControl::GetAIDSerialNumber(std::uint32_t)
{
    return kNotSupported;
}
std::string CSIDControl::GetGraphicsSerialNumber(std::uint32_t)
{
    return kNotSupported;
}
std::string CSIDControl::GetXCDSerialNumber(std::uint32_t)
{
    return kNotSupported;
}
std::string CSIDControl::GetCCDSerialNumber(std::uint32_t)
{
    return kNotSupported;
}
std::string CSIDControl::GetMCDSerialNumber(std::uint32_t)
{
    return kNotSupported;
}

char CSIDControl::Base37DigitToChar(std::uint32_t digit)
{
    if (digit == 0)
        return ' ';
    if (digit <= 26)
        return static_cast<char>('A' + digit - 1);
    return static_cast<char>(digit + 21);
}

std::string CSIDControl::DecodeBase37(std::uint32_t value)
{
    std::string text;
    do {
        text += Base37DigitToChar(value % 37);
        value /= 37;
    } while (value != 0);
    std::reverse(text.begin(), text.end());
    return text;
}

CGraphicsSIDControl::CGraphicsSIDControl(CGraphicsDevice* device)
    : CSIDControl(hvx::controls::AsDevice(device)), m_pDevice(device)
{
}

CGraphicsSIDControl::~CGraphicsSIDControl() = default;

bool CGraphicsSIDControl::RefreshSerialID(bool force)
{
    if (m_bSerialIDRead && !force)
        return true;
    m_nSerialId = hvx::controls::StoredSerialID(m_pDevice);
    m_Data.resize(m_nDataSize);
    for (std::uint32_t i = 0; i < m_nDataSize; ++i)
        m_Data[i] = i < 8 ? static_cast<std::uint8_t>(m_nSerialId >> (8 * i)) : 0;
    struct Field {
        unsigned low, high, width;
    };
    static const Field kLayout[7] = {{37, 39, 1}, {31, 36, 2}, {13, 29, 5}, {8, 12, 4},
                                     {0, 7, 2},   {40, 43, 4}, {44, 49, 2}};
    m_FieldValues.resize(std::max<std::size_t>(m_FieldValues.size(), 7));
    for (std::size_t i = 0; i < 7; ++i) {
        const Field& f = kLayout[i];
        const std::uint64_t value = (m_nSerialId >> f.low) & ((std::uint64_t{1} << (f.high - f.low + 1)) - 1);
        char text[32];
        std::snprintf(text, sizeof text, "%0*llu", static_cast<int>(f.width), static_cast<unsigned long long>(value));
        m_FieldValues[i] = text;
    }
    m_bSerialIDRead = true;
    return true;
}
