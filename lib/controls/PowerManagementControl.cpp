// The power-management control base: default answers, the register list and its registers.
#include "controls/PowerManagementControl.h"

#include <stdexcept>

bool CPowerManagementControl::CRegister::ReadFromHardware()
{
    return false;
}
bool CPowerManagementControl::CRegister::WriteToHardware()
{
    return false;
}

CPowerManagementControl::CRegister::Field& CPowerManagementControl::CRegister::GetField(std::size_t index)
{
    if (index >= m_Fields.size())
        throw std::runtime_error("CPowerManagementControl::CRegister::GetField() - Index to field larger than "
                                 "number of fields available.");
    return m_Fields[index];
}

bool CPowerManagementControl::CRegister::GetFieldValue(std::size_t, std::uint32_t*)
{
    return false;
}
bool CPowerManagementControl::CRegister::SetFieldValue(std::size_t, std::uint32_t)
{
    return false;
}

CPowerManagementControl::~CPowerManagementControl()
{
    for (CRegister* reg : m_RegisterList)
        delete reg;
}

CPowerManagementControl::CRegister* CPowerManagementControl::GetRegister(std::size_t index) const
{
    return index < m_RegisterList.size() ? m_RegisterList[index] : nullptr;
}

bool CPowerManagementControl::QueryPowerNumber(std::uint32_t)
{
    return false;
}
bool CPowerManagementControl::GetPowerNumber(std::uint32_t, std::uint32_t*)
{
    return false;
}

bool CPowerManagementControl::QueryClockGatingInstanceCount(std::uint32_t, std::uint32_t* count)
{
    if (count)
        *count = 1;
    return true;
}

bool CPowerManagementControl::IsClockGatingStatusSupported(std::uint32_t)
{
    return false;
}
bool CPowerManagementControl::IsClockGatingStateSupported(std::uint32_t)
{
    return false;
}
bool CPowerManagementControl::IsClockGatingControlSupported(std::uint32_t)
{
    return false;
}
bool CPowerManagementControl::GetClockGatingStatus(std::uint32_t)
{
    return false;
}
bool CPowerManagementControl::GetClockGatingInstanceStatus(std::uint32_t, std::uint32_t)
{
    return false;
}
bool CPowerManagementControl::GetClockGatingState(std::uint32_t)
{
    return false;
}
bool CPowerManagementControl::GetClockGatingInstanceState(std::uint32_t, std::uint32_t)
{
    return false;
}
void CPowerManagementControl::SetClockGatingControl(std::uint32_t, bool) {}

bool CPowerManagementControl::QueryPowerGatingInstanceCount(std::uint32_t, std::uint32_t* count)
{
    if (count)
        *count = 1;
    return true;
}

bool CPowerManagementControl::IsPowerGatingStatusSupported(std::uint32_t)
{
    return false;
}
bool CPowerManagementControl::QueryPowerGatingFlag8(std::uint32_t)
{
    return false;
}
bool CPowerManagementControl::IsPowerGatingStateSupported(std::uint32_t)
{
    return false;
}
bool CPowerManagementControl::QueryPowerGatingFlag10(std::uint32_t)
{
    return false;
}
bool CPowerManagementControl::GetPowerGatingStatus(std::uint32_t)
{
    return false;
}
bool CPowerManagementControl::GetPowerGatingInstanceStatus(std::uint32_t, std::uint32_t)
{
    return false;
}
void CPowerManagementControl::SetPowerGatingControl(std::uint32_t, bool) {}
bool CPowerManagementControl::GetPowerGatingState(std::uint32_t)
{
    return false;
}
bool CPowerManagementControl::GetPowerGatingInstanceState(std::uint32_t, std::uint32_t)
{
    return false;
}
std::uint32_t CPowerManagementControl::GetPowerGatingCount(std::uint32_t)
{
    return 0;
}
std::int32_t CPowerManagementControl::GetPowerGatingType(std::uint32_t)
{
    return -1;
}
std::int32_t CPowerManagementControl::GetPowerGatingInstanceType(std::uint32_t, std::uint32_t)
{
    return -1;
}
std::int32_t CPowerManagementControl::GetPowerGatingPoweredOnTiles(std::uint32_t, char*, std::uint32_t)
{
    return -1;
}

std::int32_t CPowerManagementControl::GetPowerGatingInstancePoweredOnTiles(std::uint32_t, char*, std::uint32_t,
                                                                           std::uint32_t)
{
    return -1;
}

bool CPowerManagementControl::PCCSetControl(std::uint8_t)
{
    return false;
}
bool CPowerManagementControl::PCCGetStatus(std::uint32_t, std::uint32_t*)
{
    return false;
}
bool CPowerManagementControl::IsPCCSupported()
{
    return false;
}
bool CPowerManagementControl::SetPowerLevel(std::uint32_t)
{
    return false;
}
bool CPowerManagementControl::SetPowerLimit(std::uint32_t)
{
    return false;
}
bool CPowerManagementControl::GetPowerLevel(std::uint32_t*)
{
    return false;
}
bool CPowerManagementControl::GetPowerLevel1(std::uint32_t*)
{
    return false;
}
