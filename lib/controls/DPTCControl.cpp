// The DPTC control base: no DPTC.
#include "controls/DPTCControl.h"

CDPTCControl::~CDPTCControl() = default;

bool CDPTCControl::IsDPTCSupported()
{
    return false;
}
std::uint32_t CDPTCControl::GetParameterSupport(std::uint32_t)
{
    return 0;
}
bool CDPTCControl::GetParameter(std::uint32_t, double*)
{
    return false;
}
bool CDPTCControl::SetParameter(std::uint32_t, double)
{
    return false;
}
bool CDPTCControl::GetParameterName(std::uint32_t, std::string&)
{
    return false;
}
