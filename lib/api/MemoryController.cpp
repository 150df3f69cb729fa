// The memory-controller pass-through of a graphics device or a CPU die: configuration, channels, register
// lists and windows, memory access, training, BIST, shmoo parameters and the numbered function groups.
#include <cstdint>
#include <limits>

#include "api/MQ2.h"
#include "api/MQ2Features.h"
#include "api/MQ2Frame.h"
#include "api/McIdMaps.h"
#include "controls/mc/McControl.h"
#include "device/Environment.h"

namespace {

using hvx::api::mq2::Catch;
using hvx::api::mq2::fromAddress;
using hvx::api::mq2::Site;
namespace mc = hvx::api::mc;

// The configuration item that reports the memory type, and the types passed on.
constexpr std::uint32_t kMemoryTypeItem = 24;
constexpr std::uint32_t kUnknownMemoryType = 255;

template <class Body> std::int32_t withMc(const char* name, std::int32_t noControl, std::uint32_t handle, Body&& body)
{
    return hvx::api::mq2::callEither(Site{name, Catch::Silent, noControl}, handle, &CGraphicsDevice::GetMcControl,
                                     &CCPUDevice::GetMcControl, std::forward<Body>(body));
}

template <class Body> std::int32_t withMc(const char* name, std::uint32_t handle, Body&& body)
{
    return withMc(name, 3, handle, std::forward<Body>(body));
}

std::int32_t status(bool answered)
{
    return answered ? 0 : 1;
}

// Runs op between the environment's begin and end brackets of memory-controller accesses.
template <class Op> bool bracketed(Op&& op)
{
    CEnvironment* environment = CTool::Instance().GetEnvironment();
    if (environment)
        environment->EnterMcAccess();
    const bool answer = op();
    if (environment)
        environment->LeaveMcAccess();
    return answer;
}

// A 64-bit argument the control takes as 32 bits; false when it does not fit.
bool narrow(std::uint64_t value, std::uint32_t& out)
{
    if (value > std::numeric_limits<std::uint32_t>::max())
        return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

} // namespace

extern "C" {

int32_t MQ2_MC_GetMemoryType(uint32_t handle, uint32_t* type)
{
    if (!type)
        return 1;
    *type = kUnknownMemoryType;
    return withMc("MQ2_MC_GetMemoryType", 1, handle, [&](CMcControl& control) -> std::int32_t {
        std::uint32_t reported = 0;
        if (!control.GetConfig(kMemoryTypeItem, &reported))
            return 1;
        if (reported == 6 || reported == 7)
            *type = reported;
        return 0;
    });
}

int32_t MQ2_MC_GetConfig(uint32_t handle, int32_t item, void* value)
{
    return withMc("MQ2_MC_GetConfig", handle, [&](CMcControl& control) -> std::int32_t {
        std::uint32_t id = 0;
        if (!mc::MapConfigId(item, &id) || !value)
            return 1;
        if (id == 2 || id == 26 || id == 27)
            return status(bracketed([&] { return control.GetConfig(id, value); }));
        return status(control.GetConfig(id, value));
    });
}

int32_t MQ2_MC_SetConfig(uint32_t handle, int32_t item, uint32_t value)
{
    return withMc("MQ2_MC_SetConfig", handle, [&](CMcControl& control) -> std::int32_t {
        std::uint32_t id = 0;
        if (!mc::MapConfigId(item, &id))
            return 1;
        if (id == 1 || id == 4)
            return status(bracketed([&] { return control.SetConfig(id, value); }));
        return status(control.SetConfig(id, value));
    });
}

int32_t MQ2_MC_GetChannel(uint32_t handle, void* channel)
{
    return withMc("MQ2_MC_GetChannel", handle, [&](CMcControl& control) -> std::int32_t {
        if (!channel)
            return 1;
        return status(control.GetChannel(static_cast<char*>(channel)));
    });
}

int32_t MQ2_MC_SetChannel(uint32_t handle, uint64_t channel)
{
    return withMc("MQ2_MC_SetChannel", handle, [&](CMcControl& control) -> std::int32_t {
        std::uint32_t selected = 0;
        if (!narrow(channel, selected))
            return 1;
        return status(bracketed([&] { return control.SetChannel(selected); }));
    });
}

int32_t MQ2_MC_Help(uint32_t handle, uint32_t topic)
{
    return withMc("MQ2_MC_Help", 1, handle,
                  [&](CMcControl& control) { return status(control.Help(topic != 0)); });
}

int32_t MQ2_MC_DisplaySettings(uint32_t handle, uint32_t a)
{
    return withMc("MQ2_MC_DisplaySettings", handle,
                  [&](CMcControl& control) { return status(control.DisplaySettings(a)); });
}

int32_t MQ2_MC_DisplayAcParams(uint32_t handle, uint64_t a)
{
    return withMc("MQ2_MC_DisplayAcParams", handle,
                  [&](CMcControl& control) { return status(control.DisplayAcParams(fromAddress<const char>(a))); });
}

int32_t MQ2_MC_GetVrefInt(uint32_t handle, uint64_t a, uint64_t b, uint64_t c, uint64_t d)
{
    return withMc("MQ2_MC_GetVrefInt", handle, [&](CMcControl& control) -> std::int32_t {
        std::uint32_t n[4];
        if (!narrow(a, n[0]) || !narrow(b, n[1]) || !narrow(c, n[2]) || !narrow(d, n[3]))
            return 1;
        return status(control.GetVrefInt(n[0], n[1], n[2], n[3]));
    });
}

int32_t MQ2_MC_SetVref(uint32_t handle, uint32_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e)
{
    return withMc("MQ2_MC_SetVref", handle, [&](CMcControl& control) -> std::int32_t {
        std::uint32_t n[4];
        if (!narrow(b, n[0]) || !narrow(c, n[1]) || !narrow(d, n[2]) || !narrow(e, n[3]))
            return 1;
        return status(control.SetVref(a, n[0], n[1], n[2], n[3]));
    });
}

int32_t MQ2_MC_MiscFunctions(uint32_t handle, int32_t id, uint64_t p1, uint64_t p2)
{
    return withMc("MQ2_MC_MiscFunctions", handle, [&](CMcControl& control) -> std::int32_t {
        std::uint32_t command = 0;
        if (!mc::MapMiscFunctionId(id, &command))
            return 1;
        return status(control.MiscFunctions(command, fromAddress<void>(p1), fromAddress<void>(p2)));
    });
}

int32_t MQ2_MC_MiscFunctionsEx(uint32_t handle, int32_t id, uint64_t p1, uint32_t p2, uint64_t p3)
{
    return withMc("MQ2_MC_MiscFunctionsEx", handle, [&](CMcControl& control) -> std::int32_t {
        std::uint32_t command = 0;
        if (!mc::MapMiscFunctionId(id, &command))
            return 1;
        return status(control.MiscFunctionsEx(command, fromAddress<void>(p1), p2, fromAddress<void>(p3)));
    });
}

int32_t MQ2_MC_HBMFunctions(uint32_t handle, int32_t id, uint64_t p1, uint64_t p2)
{
    return withMc("MQ2_MC_HBMFunctions", handle, [&](CMcControl& control) -> std::int32_t {
        std::uint32_t command = 0;
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        if (!mc::MapHBMFunctionId(id, &command) || !narrow(p1, a) || !narrow(p2, b))
            return 1;
        return status(control.HBMFunctions(command, a, b));
    });
}

int32_t MQ2_MC_UMCFunctions(uint32_t handle, int32_t id, uint64_t p1, uint64_t p2)
{
    return withMc("MQ2_MC_UMCFunctions", handle, [&](CMcControl& control) -> std::int32_t {
        std::uint32_t command = 0;
        if (!mc::MapUMCFunctionId(id, &command))
            return 1;
        return status(control.UMCFunctions(command, fromAddress<void>(p1), fromAddress<void>(p2)));
    });
}

// Refused ids and failed tests are reported as failures, as in the sibling groups.
int32_t MQ2_MC_HBM_BIST_Test(uint32_t handle, int32_t id, uint32_t a, uint64_t b)
{
    return withMc("MQ2_MC_HBM_BIST_Test", handle, [&](CMcControl& control) -> std::int32_t {
        std::uint32_t test = 0;
        std::uint32_t argument = 0;
        if (!mc::MapBISTTestId(id, &test) || !narrow(b, argument))
            return 1;
        return status(control.HBM_BIST_Test(test, a, argument));
    });
}

int32_t MQ2_MC_GetShmooParaFunctions(uint32_t handle, int32_t id, uint32_t a, uint64_t b)
{
    return withMc("MQ2_MC_GetShmooParaFunctions", handle, [&](CMcControl& control) -> std::int32_t {
        std::uint32_t parameter = 0;
        if (!mc::MapShmooParameterId(id, &parameter))
            return 1;
        return status(control.GetShmooParaFunctions(parameter, a, fromAddress<void>(b)));
    });
}

int32_t MQ2_MC_SetShmooParaFunctions(uint32_t handle, int32_t id, uint32_t a, uint64_t b)
{
    return withMc("MQ2_MC_SetShmooParaFunctions", handle, [&](CMcControl& control) -> std::int32_t {
        std::uint32_t parameter = 0;
        if (!mc::MapShmooParameterId(id, &parameter))
            return 1;
        return status(control.SetShmooParaFunctions(parameter, a, fromAddress<void>(b)));
    });
}

int32_t MQ2_MC_Ucode_FunctionCall(uint32_t handle, uint32_t function)
{
    return withMc("MQ2_MC_Ucode_FunctionCall", handle, [&](CMcControl& control) -> std::int32_t {
        std::uint32_t result = 0;
        if (!control.Call_McUcode_Function(function, &result))
            return 3;
        return result != 0 ? 0 : 1;
    });
}

int32_t MQ2_MC_ApplyPhySetting(uint32_t handle)
{
    return withMc("MQ2_MC_ApplyPhySetting", handle,
                  [&](CMcControl& control) { return status(control.ApplyPhySetting()); });
}

int32_t MQ2_MC_Retrain(uint32_t handle)
{
    return withMc("MQ2_MC_Retrain", handle,
                  [&](CMcControl& control) -> std::int32_t { return control.MCUcodeTrain() ? 0 : 3; });
}

int32_t MQ2_MC_IfNamedHighBandwidthCache(uint32_t handle, uint32_t* named)
{
    if (!named)
        return 1;
    *named = 0;
    return withMc("MQ2_MC_IfNamedHighBandwidthCache", 1, handle, [&](CMcControl& control) -> std::int32_t {
        *named = hvx::api::mq2::yesNo(control.IfNamedHighBandwidthCache());
        return 0;
    });
}

int32_t MQ2_MC_GetRegName(uint32_t handle, uint32_t space, uint32_t offset, uint32_t a, char* buffer)
{
    return withMc("MQ2_MC_GetRegName", handle, [&](CMcControl& control) -> std::int32_t {
        if (!buffer)
            return 1;
        return status(control.RegOffToName(offset, space, a, buffer));
    });
}

int32_t MQ2_MC_GetRegList(uint32_t handle, uint64_t spaces, uint64_t offsets, uint32_t all, uint64_t count)
{
    return withMc("MQ2_MC_GetRegList", handle, [&](CMcControl& control) -> std::int32_t {
        if (!spaces || !offsets || !count)
            return 1;
        return status(control.GetRegList(fromAddress<std::uint32_t>(offsets), fromAddress<std::uint32_t>(spaces),
                                         all != 0, fromAddress<std::uint32_t>(count)));
    });
}

int32_t MQ2_MC_ReadRegs(uint32_t handle, uint64_t a, uint64_t b, uint32_t c, uint64_t d, uint64_t e)
{
    return withMc("MQ2_MC_ReadRegs", handle, [&](CMcControl& control) -> std::int32_t {
        if (!a || !b || !d || !e)
            return 1;
        return status(control.ReadRegList(fromAddress<const std::uint32_t>(a), fromAddress<const std::uint32_t>(b), c,
                                          fromAddress<std::uint32_t>(d), fromAddress<std::uint32_t>(e)));
    });
}

int32_t MQ2_MC_WriteRegs(uint32_t handle, uint64_t a, uint64_t b, uint64_t c, uint64_t d)
{
    return withMc("MQ2_MC_WriteRegs", handle, [&](CMcControl& control) -> std::int32_t {
        if (!a || !b || !c || !d)
            return 1;
        return status(control.WriteRegList(fromAddress<const std::uint32_t>(a), fromAddress<const std::uint32_t>(b),
                                           fromAddress<const std::uint32_t>(c), fromAddress<std::uint32_t>(d)));
    });
}

int32_t MQ2_MC_IODEBUGIND_Read(uint32_t handle, uint64_t address, int32_t* value)
{
    return withMc("MQ2_MC_IODEBUGIND_Read", handle, [&](CMcControl& control) -> std::int32_t {
        std::uint32_t at = 0;
        if (!value || !narrow(address, at))
            return 1;
        *value = static_cast<std::int32_t>(control.IODEBUGIND_Read(at));
        return 0;
    });
}

int32_t MQ2_MC_IODEBUGIND_Write(uint32_t handle, uint32_t address, uint32_t value)
{
    return withMc("MQ2_MC_IODEBUGIND_Write", handle, [&](CMcControl& control) -> std::int32_t {
        control.IODEBUGIND_Write(address, value);
        return 0;
    });
}

int32_t MQ2_MC_IODEBUGIND_Read_Tile(uint32_t handle, uint32_t a, uint64_t b, uint32_t c)
{
    return withMc("MQ2_MC_IODEBUGIND_Read_Tile", handle, [&](CMcControl& control) -> std::int32_t {
        if (!b)
            return 1;
        return status(control.IODEBUGIND_Read_Tile(a, fromAddress<std::uint32_t>(b), c));
    });
}

int32_t MQ2_MC_IODEBUGIND_Write_Tile(uint32_t handle, uint32_t a, uint32_t b, uint32_t c)
{
    return withMc("MQ2_MC_IODEBUGIND_Write_Tile", handle,
                  [&](CMcControl& control) { return status(control.IODEBUGIND_Write_Tile(a, b, c)); });
}

int32_t MQ2_MC_REG_Read_Tile(uint32_t handle, uint32_t a, uint64_t b, uint32_t c)
{
    return withMc("MQ2_MC_REG_Read_Tile", handle, [&](CMcControl& control) -> std::int32_t {
        if (!b)
            return 1;
        return status(control.REG_Read_Tile(a, fromAddress<std::uint32_t>(b), c));
    });
}

int32_t MQ2_MC_REG_Write_Tile(uint32_t handle, uint32_t a, uint32_t b, uint32_t c)
{
    return withMc("MQ2_MC_REG_Write_Tile", handle,
                  [&](CMcControl& control) { return status(control.REG_Write_Tile(a, b, c)); });
}

int32_t MQ2_MC_MEM_Read(uint32_t handle, uint64_t address, int32_t* value)
{
    return withMc("MQ2_MC_MEM_Read", handle, [&](CMcControl& control) -> std::int32_t {
        if (!value)
            return 1;
        *value = static_cast<std::int32_t>(control.MEM_Read(address));
        return 0;
    });
}

int32_t MQ2_MC_MEM_Write(uint32_t handle, uint64_t address, uint32_t value)
{
    return withMc("MQ2_MC_MEM_Write", handle, [&](CMcControl& control) -> std::int32_t {
        control.MEM_Write(address, value);
        return 0;
    });
}

int32_t MQ2_MC_GetMCDTileCount(uint32_t handle, int32_t* count)
{
    return withMc("MQ2_MC_GetMCDTileCount", handle, [&](CMcControl& control) -> std::int32_t {
        if (!count)
            return 1;
        *count = static_cast<std::int32_t>(control.GetMCDTileCount());
        return 0;
    });
}

} // extern "C"
