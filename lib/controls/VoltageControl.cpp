// The voltage-control bases: default answers.
#include "controls/VoltageControl.h"

CVoltageControl::~CVoltageControl() = default;

bool CVoltageControl::GetVoltagelist(std::vector<std::uint32_t>&)
{
    return false;
}
bool CVoltageControl::QuerySvi2TelemetryCapability(std::uint32_t*)
{
    return false;
}
bool CVoltageControl::QueryVoltage(std::uint32_t)
{
    return false;
}
double CVoltageControl::GetVoltage(std::uint32_t)
{
    return 0.0;
}
bool CVoltageControl::SetVoltage(std::uint32_t, double)
{
    return false;
}
double CVoltageControl::GetCurrent(std::uint32_t)
{
    return 0.0;
}
double CVoltageControl::GetPower(std::uint32_t)
{
    return 0.0;
}

CGraphicsVoltageControl::~CGraphicsVoltageControl() = default;
