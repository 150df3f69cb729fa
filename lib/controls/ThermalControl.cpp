// The thermal control base: answers of a device without a thermal sensor or fan controller.
#include "controls/ThermalControl.h"

CThermalControl::~CThermalControl() = default;

bool CThermalControl::GetRemoteTemperature(double* celsius)
{
    if (celsius)
        *celsius = 0.0;
    return false;
}
bool CThermalControl::GetSecondaryRemoteTemperature(double* celsius)
{
    if (celsius)
        *celsius = 0.0;
    return false;
}
std::int32_t CThermalControl::GetRPMs()
{
    return 0;
}
bool CThermalControl::SetManualRPMControl(bool)
{
    return false;
}
std::uint32_t CThermalControl::GetFanSpeedSetting()
{
    return 0;
}
void CThermalControl::SetFanSpeedSetting(std::uint8_t) {}
