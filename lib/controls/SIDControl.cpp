// The serial-id control base: read-once refresh and the answers of a device without serial-id fuses.
#include "controls/SIDControl.h"

namespace {

const char kNotSupported[] = "Not supported";

} // namespace

CSIDControl::~CSIDControl() = default;

bool CSIDControl::RefreshSerialID(bool force)
{
    if (m_bSerialIDRead && !force)
        return true;
    m_bSerialIDRead = ReadAndDecodeSerialID();
    return m_bSerialIDRead;
}

bool CSIDControl::ReadAndDecodeSerialID()
{
    return false;
}
bool CSIDControl::RefreshRawData()
{
    return false;
}
bool CSIDControl::IsFieldSupported(std::uint32_t)
{
    return true;
}

bool CSIDControl::GetSLTValue(std::string& text)
{
    text.clear();
    return false;
}

std::uint8_t CSIDControl::GetAIDCount()
{
    return 0;
}
std::uint8_t CSIDControl::GetGraphicsDieCount()
{
    return 0;
}
std::uint8_t CSIDControl::GetXCDCount()
{
    return 0;
}
std::uint8_t CSIDControl::GetCCDCount()
{
    return 0;
}
std::uint8_t CSIDControl::GetMCDCount()
{
    return 0;
}
std::string CSIDControl::GetAIDSerialNumber(std::uint8_t)
{
    return kNotSupported;
}
std::string CSIDControl::GetGraphicsSerialNumber(std::uint8_t)
{
    return kNotSupported;
}
std::string CSIDControl::GetXCDSerialNumber(std::uint8_t)
{
    return kNotSupported;
}
std::string CSIDControl::GetCCDSerialNumber(std::uint8_t)
{
    return kNotSupported;
}
std::string CSIDControl::GetMCDSerialNumber(std::uint8_t)
{
    return kNotSupported;
}
