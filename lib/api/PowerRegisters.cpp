// The power-management register list with its fields, the power levels, the power limit and PCC, through
// the power-management control of a GPU.
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>

#include "api/MQ2.h"
#include "api/MQ2Frame.h"
#include "controls/PowerManagementControl.h"

namespace {

using hvx::api::mq2::Site;
using PM = CPowerManagementControl;
using Register = CPowerManagementControl::CRegister;

constexpr auto kPM = &CGraphicsDevice::GetPowerManagementControl;

template <class Body> std::int32_t pm(const char* name, std::uint32_t handle, Body&& body)
{
    return hvx::api::mq2::call(Site{name}, handle, kPM, std::forward<Body>(body));
}

// The list entry at index; throws std::out_of_range past the end of the list, like a checked access.
Register* entryAt(PM& control, std::uint32_t index)
{
    const std::size_t size = control.GetRegisterCount();
    if (index >= size)
        throw std::out_of_range("register index " + std::to_string(index) + " out of range, the list has " +
                                std::to_string(size) + " registers");
    return control.GetRegister(index);
}

// Runs body on the register at index: the range check, then the null entry's line and 1.
template <class Body>
std::int32_t withRegister(const char* name, std::uint32_t handle, std::uint32_t index, Body&& body)
{
    return pm(name, handle, [&](PM& control) -> std::int32_t {
        Register* reg = entryAt(control, index);
        if (!reg) {
            CToolLog::Instance().Error << name << "() - can't find a register at index = " << index << std::endl;
            return 1;
        }
        return body(*reg);
    });
}

} // namespace

extern "C" {

int32_t MQ2_PM_GetRegCount(uint32_t handle, uint32_t* count)
{
    return pm("MQ2_PM_GetRegCount", handle, [&](PM& control) -> std::int32_t {
        if (!count)
            return 1;
        *count = static_cast<std::uint32_t>(control.GetRegisterCount());
        return 0;
    });
}

int32_t MQ2_PM_GetRegName(uint32_t handle, uint32_t index, char* buffer, uint32_t length)
{
    return withRegister("MQ2_PM_GetRegName", handle, index, [&](Register& reg) -> std::int32_t {
        return hvx::api::copyText(buffer, length, reg.m_sName) ? 0 : 1;
    });
}

int32_t MQ2_PM_ReadReg(uint32_t handle, uint32_t index)
{
    return withRegister("MQ2_PM_ReadReg", handle, index, [&](Register& reg) -> std::int32_t {
        if (reg.ReadFromHardware())
            return 0;
        CToolLog::Instance().Error << "MQ2_PM_ReadReg() - read from hardware failed, register index = " << index
                                   << std::endl;
        return 1;
    });
}

int32_t MQ2_PM_WriteReg(uint32_t handle, uint32_t index)
{
    return withRegister("MQ2_PM_WriteReg", handle, index, [&](Register& reg) -> std::int32_t {
        if (reg.WriteToHardware())
            return 0;
        CToolLog::Instance().Error << "MQ2_PM_WriteReg() - write to hardware failed, register index = " << index
                                   << std::endl;
        return 1;
    });
}

int32_t MQ2_PM_GetRegFieldCount(uint32_t handle, uint32_t index, uint32_t* count)
{
    return withRegister("MQ2_PM_GetRegFieldCount", handle, index, [&](Register& reg) -> std::int32_t {
        if (!count)
            return 1;
        *count = static_cast<std::uint32_t>(reg.m_Fields.size());
        return 0;
    });
}

int32_t MQ2_PM_GetRegFieldInfo(uint32_t handle, uint32_t index, uint32_t field, char* buffer, uint32_t length)
{
    return withRegister("MQ2_PM_GetRegFieldInfo", handle, index, [&](Register& reg) -> std::int32_t {
        return hvx::api::copyText(buffer, length, reg.GetField(field).name) ? 0 : 1;
    });
}

int32_t MQ2_PM_GetRegFieldVal(uint32_t handle, uint32_t index, uint32_t field, uint32_t* value)
{
    return withRegister("MQ2_PM_GetRegFieldVal", handle, index, [&](Register& reg) -> std::int32_t {
        reg.GetField(field); // a field index past the end throws here
        if (!value)
            return 1;
        if (reg.GetFieldValue(field, value))
            return 0;
        CToolLog::Instance().Error << "MQ2_PM_GetRegFieldVal() - failed to get field value, field_index = " << field
                                   << std::endl;
        return 1;
    });
}

int32_t MQ2_PM_SetRegFieldVal(uint32_t handle, uint32_t index, uint32_t field, uint32_t value)
{
    return withRegister("MQ2_PM_SetRegFieldVal", handle, index, [&](Register& reg) -> std::int32_t {
        reg.GetField(field);
        if (reg.SetFieldValue(field, value))
            return 0;
        CToolLog::Instance().Error << "MQ2_PM_SetRegFieldVal() - failed to set field value, field_index = " << field
                                   << std::endl;
        return 1;
    });
}

int32_t MQ2_PP_SetPowerLevel(uint32_t handle, uint32_t level)
{
    return pm("MQ2_PP_SetPowerLevel", handle, [&](PM& control) -> std::int32_t {
        CToolLog::Instance().Debug << "VESTREL_PP_SetPowerLevel() - using PP override method" << std::endl;
        return control.SetPowerLevel(level) ? 0 : 1;
    });
}

int32_t MQ2_PP_GetPowerLevel(uint32_t handle, uint32_t* level, int32_t which)
{
    return pm("MQ2_PP_GetPowerLevel", handle, [&](PM& control) -> std::int32_t {
        if (!level)
            return 1;
        if (which == 0)
            return control.GetPowerLevel(level) ? 0 : 1;
        if (which == 1)
            return control.GetPowerLevel1(level) ? 0 : 1;
        return 1;
    });
}

int32_t MQ2_PM_SetPowerLimit(uint32_t handle, uint32_t limit)
{
    return pm("MQ2_PM_SetPowerLimit", handle,
              [&](PM& control) -> std::int32_t { return control.SetPowerLimit(limit) ? 0 : 1; });
}

int32_t MQ2_PM_PCCSetControl(uint32_t handle, int32_t mode)
{
    return pm("MQ2_PM_PCCSetControl", handle, [&](PM& control) -> std::int32_t {
        if (mode != 1 && mode != 2)
            return 1;
        return control.PCCSetControl(static_cast<std::uint8_t>(mode)) ? 0 : 1;
    });
}

int32_t MQ2_PM_PCCGetStatus(uint32_t handle, int32_t kind, uint32_t* status)
{
    return pm("MQ2_PM_PCCGetStatus", handle, [&](PM& control) -> std::int32_t {
        if (kind != 3 || !status)
            return 1;
        return control.PCCGetStatus(3, status) ? 0 : 1;
    });
}

} // extern "C"
