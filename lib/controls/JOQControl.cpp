// The video decoder and encoder control bases: default answers.
#include "controls/JOQControl.h"

CJOQControl::~CJOQControl() = default;

std::uint8_t CJOQControl::GetJOQInstanceCount()
{
    return 1;
}
bool CJOQControl::IsJOQPoweredOff(std::uint32_t)
{
    return false;
}
bool CJOQControl::IsJpegPoweredOff(std::uint32_t)
{
    return false;
}
bool CJOQControl::GetJOQStatus(std::uint32_t)
{
    return false;
}
bool CJOQControl::IsJOQActive(std::uint32_t)
{
    return false;
}
bool CJOQControl::GetVCPUStatus(std::uint32_t, std::uint32_t*)
{
    return false;
}
bool CJOQControl::GetJpegDecodeStatus(std::uint32_t, std::uint32_t*)
{
    return false;
}
bool CJOQControl::IsDecodeErrorDetected(std::uint32_t)
{
    return false;
}
std::uint8_t CJOQControl::IsJOQFeatureSupported(std::uint32_t)
{
    return 0;
}
bool CJOQControl::ClearDecodeError(std::uint32_t)
{
    return true;
}
std::uint8_t CJOQControl::IsJOQControlSWCounterEnabled(std::uint32_t)
{
    return 0;
}
std::uint32_t CJOQControl::GetDecodeErrorSWCounter(std::uint32_t, std::uint32_t)
{
    return 0;
}
bool CJOQControl::RefreshDecodeErrorSWCounter(std::uint32_t)
{
    return false;
}
bool CJOQControl::ResetDecodeErrorSWCounter(std::uint32_t)
{
    return false;
}
bool CJOQControl::SetJOQControlSWCounterEnabled(bool, std::uint32_t)
{
    return false;
}

CJEZControl::~CJEZControl() = default;

std::uint8_t CJEZControl::GetJEZInstanceCount()
{
    return 1;
}
bool CJEZControl::IsJEZPoweredOff(std::uint32_t)
{
    return false;
}
bool CJEZControl::GetJEZStatus(std::uint32_t)
{
    return false;
}
bool CJEZControl::IsJEZActive(std::uint32_t)
{
    return false;
}
bool CJEZControl::IsJEZStatusAvailable(std::uint32_t)
{
    return true;
}
std::uint32_t CJEZControl::GetJEZPowerState(std::uint32_t)
{
    return 0;
}
