// The clock-observation control base: no pins and no counters.
#include "controls/ClockObservationControl.h"

CClockObservationControl::~CClockObservationControl() = default;

bool CClockObservationControl::SetCGClockOutputPinControl(std::uint32_t, std::uint32_t)
{
    return false;
}
bool CClockObservationControl::GetCGOutputClockDescription(std::uint32_t, std::uint32_t, std::string&)
{
    return false;
}
bool CClockObservationControl::DisableCGCLKOutputPin()
{
    return false;
}
bool CClockObservationControl::QueryCapability()
{
    return false;
}
bool CClockObservationControl::QueryOutputCapability(std::uint32_t)
{
    return false;
}
bool CClockObservationControl::IsObservationSupported()
{
    return false;
}
std::uint32_t CClockObservationControl::GetClockCounterCount()
{
    return 0;
}
bool CClockObservationControl::GetClockCounterName(std::uint32_t, std::string&)
{
    return false;
}

bool CClockObservationControl::IsClockCounterValid(std::uint32_t counterId)
{
    return (counterId & 0xFFFFu) < GetClockCounterCount();
}

bool CClockObservationControl::GetClockMeasured(std::uint32_t, std::uint32_t*)
{
    return false;
}
bool CClockObservationControl::GetRealTimeClockInfo(std::int32_t*, std::int32_t*)
{
    return false;
}
