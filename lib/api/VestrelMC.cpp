// The first-generation memory-controller entry points: each finds the device by its record, asks it for
// its memory-controller control and runs one operation.
#include "api/VestrelMC.h"

#include <exception>
#include <mutex>
#include <ostream>
#include <shared_mutex>

#include "access/ToolLog.h"
#include "api/ApiCore.h"
#include "api/McIdMaps.h"
#include "chips/tarsa2x/mc/McPowerSeam.h"
#include "controls/mc/McControl.h"
#include "device/Device.h"
#include "device/Environment.h"
#include "device/Tool.h"

namespace {

using hvx::api::FairSharedMutex;
namespace mc = hvx::api::mc;

// The library's lock around the operations that own the frame buffer or move it.
std::mutex& libraryLock()
{
    static std::mutex lock;
    return lock;
}

std::int32_t status(bool answered)
{
    return answered ? 0 : 1;
}

// Runs body(control) for a listed device with a memory controller; 1 otherwise, or when it throws.
template <class Body> std::int32_t withMc(DeviceData* handle, const char* name, Body&& body)
{
    std::shared_lock<FairSharedMutex> guard(hvx::api::deviceGuard());
    CGraphicsDevice* device = hvx::api::resolveVestrel(handle, name);
    if (device == nullptr)
        return 1;
    try {
        CMcControl* control = device->GetMcControl();
        if (control == nullptr)
            return 1;
        return body(*control, *device);
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << name << "() - exception: " << e.what() << std::endl;
    } catch (...) {
        CToolLog::Instance().Error << name << "() - unexpected exception occurred" << std::endl;
    }
    return 1;
}

// Runs op under the library lock between the environment's memory-controller brackets.
template <class Op> bool locked(Op&& op)
{
    std::lock_guard<std::mutex> lock(libraryLock());
    CEnvironment* environment = CTool::Instance().GetEnvironment();
    if (environment)
        environment->EnterMcAccess();
    bool answer = false;
    try {
        answer = op();
    } catch (...) {
        if (environment)
            environment->LeaveMcAccess();
        throw;
    }
    if (environment)
        environment->LeaveMcAccess();
    return answer;
}

} // namespace

extern "C" {

int32_t VESTREL_MC_GetMemoryType(DeviceData* device, uint32_t* type)
{
    if (type == nullptr)
        return 1;
    *type = 255;
    return withMc(device, "VESTREL_MC_GetMemoryType", [&](CMcControl& control, CGraphicsDevice&) -> std::int32_t {
        std::uint32_t reported = 0;
        if (!control.GetConfig(24, &reported))
            return 1;
        switch (reported) {
        case 1: case 2: case 4: case 5: case 6: case 7: *type = reported; break;
        case 48: *type = 3; break;
        case 49: *type = 0; break;
        default: break;
        }
        return 0;
    });
}

int32_t VESTREL_MC_GetConfig(DeviceData* device, uint32_t id, void* value)
{
    return withMc(device, "VESTREL_MC_GetConfig", [&](CMcControl& control, CGraphicsDevice&) -> std::int32_t {
        std::uint32_t internal = 0;
        if (value == nullptr || !mc::MapConfigId(static_cast<std::int32_t>(id), &internal))
            return 1;
        if (internal == 2 || internal == 26 || internal == 27)
            return status(locked([&] { return control.GetConfig(internal, value); }));
        return status(control.GetConfig(internal, value));
    });
}

int32_t VESTREL_MC_SetConfig(DeviceData* device, uint32_t id, uint32_t value)
{
    return withMc(device, "VESTREL_MC_SetConfig", [&](CMcControl& control, CGraphicsDevice&) -> std::int32_t {
        std::uint32_t internal = 0;
        if (!mc::MapConfigId(static_cast<std::int32_t>(id), &internal))
            return 1;
        if (internal == 1 || internal == 4)
            return status(locked([&] { return control.SetConfig(internal, value); }));
        return status(control.SetConfig(internal, value));
    });
}

#define HVX_MC_ENTRY(entry, params, call)                                                                   \
    int32_t entry params                                                                                    \
    {                                                                                                       \
        return withMc(device, #entry, [&](CMcControl& control, CGraphicsDevice&) -> std::int32_t { call; }); \
    }

HVX_MC_ENTRY(VESTREL_MC_GetChannel, (DeviceData * device, char* text),
             return text ? status(control.GetChannel(text)) : 1)
HVX_MC_ENTRY(VESTREL_MC_SetChannel, (DeviceData * device, uint32_t channel),
             return status(locked([&] { return control.SetChannel(channel); })))
HVX_MC_ENTRY(VESTREL_MC_ReadReg, (DeviceData * device, uint32_t offset, uint32_t* value),
             return value ? status(control.ReadReg(offset, value)) : 1)
HVX_MC_ENTRY(VESTREL_MC_WriteReg, (DeviceData * device, uint32_t offset, uint32_t value),
             return status(control.WriteReg(offset, value)))
HVX_MC_ENTRY(VESTREL_MC_RegOffToName,
             (DeviceData * device, uint32_t offset, uint32_t type, uint32_t length, char* name),
             return name ? status(control.RegOffToName(offset, type, length, name)) : 1)
HVX_MC_ENTRY(VESTREL_MC_RegNameToOff, (DeviceData * device, const char* name, uint32_t* offset),
             return name && offset ? status(control.RegNameToOff(name, offset)) : 1)
HVX_MC_ENTRY(VESTREL_MC_GetRegList,
             (DeviceData * device, uint32_t* offsets, uint32_t* types, uint32_t all, uint32_t* count),
             return offsets && types && count ? status(control.GetRegList(offsets, types, all != 0, count)) : 1)
HVX_MC_ENTRY(VESTREL_MC_ReadRegList,
             (DeviceData * device, const uint32_t* offsets, const uint32_t* types, uint32_t flag, uint32_t* values,
              uint32_t* count),
             return offsets && types && values && count
                        ? status(control.ReadRegList(offsets, types, flag, values, count))
                        : 1)
HVX_MC_ENTRY(VESTREL_MC_WriteRegList,
             (DeviceData * device, const uint32_t* offsets, const uint32_t* types, const uint32_t* values,
              uint32_t* count),
             return offsets && types && values && count ? status(control.WriteRegList(offsets, types, values, count))
                                                        : 1)
HVX_MC_ENTRY(VESTREL_MC_ReadRegGroup,
             (DeviceData * device, uint32_t offset, uint32_t* offsets, uint32_t* types, uint32_t all,
              uint32_t* values, uint32_t* count),
             return offsets && types && values && count
                        ? status(control.ReadRegGroup(offset, offsets, types, all != 0, values, count))
                        : 1)
HVX_MC_ENTRY(VESTREL_MC_WriteRegGroup,
             (DeviceData * device, uint32_t offset, uint32_t value, uint32_t* offsets, uint32_t* types, uint32_t all,
              uint32_t* count),
             return offsets && types && count
                        ? status(control.WriteRegGroup(offset, value, offsets, types, all != 0, count))
                        : 1)
HVX_MC_ENTRY(VESTREL_MC_RegOffToGroupName, (DeviceData * device, uint32_t offset, uint32_t all, char* name),
             return name ? status(control.RegOffToGroupName(offset, all != 0, name)) : 1)
HVX_MC_ENTRY(VESTREL_MC_RegGroupNameToOff, (DeviceData * device, const char* name, uint32_t* offset, uint32_t all),
             return name && offset ? status(control.RegGroupNameToOff(name, offset, all != 0)) : 1)
HVX_MC_ENTRY(VESTREL_MC_MEM_Read, (DeviceData * device, uint64_t address, uint32_t* value),
             if (!value) return 1;
             *value = control.MEM_Read(address); return 0)
HVX_MC_ENTRY(VESTREL_MC_MEM_Write, (DeviceData * device, uint64_t address, uint32_t value),
             control.MEM_Write(address, value);
             return 0)
HVX_MC_ENTRY(VESTREL_MC_IODEBUGIND_Read, (DeviceData * device, uint32_t address, uint32_t* value),
             if (!value) return 1;
             *value = control.IODEBUGIND_Read(address); return 0)
HVX_MC_ENTRY(VESTREL_MC_IODEBUGIND_Write, (DeviceData * device, uint32_t address, uint32_t value),
             control.IODEBUGIND_Write(address, value);
             return 0)
HVX_MC_ENTRY(VESTREL_MC_ApbPhyCsrRead,
             (DeviceData * device, uint32_t address, uint32_t umc, uint32_t selector, uint32_t* value),
             if (!value) return 1;
             *value = control.ApbPhyCsrRead(address, umc, selector); return 0)
HVX_MC_ENTRY(VESTREL_MC_ApbPhyCsrWrite,
             (DeviceData * device, uint32_t address, uint32_t value, uint32_t umc, uint32_t selector),
             control.ApbPhyCsrWrite(address, value, umc, selector);
             return 0)
HVX_MC_ENTRY(VESTREL_MC_SramRead, (DeviceData * device, uint32_t address, uint32_t umc, uint32_t* value),
             if (!value) return 1;
             *value = control.SramRead(address, umc); return 0)
HVX_MC_ENTRY(VESTREL_MC_SramWrite, (DeviceData * device, uint32_t address, uint32_t value, uint32_t umc),
             control.SramWrite(address, value, umc);
             return 0)
HVX_MC_ENTRY(VESTREL_MC_Help, (DeviceData * device, uint32_t internal), return status(control.Help(internal != 0)))
HVX_MC_ENTRY(VESTREL_MC_DisplaySettings, (DeviceData * device, uint32_t argument),
             return status(control.DisplaySettings(argument)))
HVX_MC_ENTRY(VESTREL_MC_DisplayAcParams, (DeviceData * device, const char* selector),
             return status(control.DisplayAcParams(selector)))
HVX_MC_ENTRY(VESTREL_MC_UpdateAcParams, (DeviceData * device, uint32_t argument, uint32_t value),
             return status(control.UpdateAcParams(argument, value)))
HVX_MC_ENTRY(VESTREL_MC_Gddr5Functions, (DeviceData * device, uint32_t command, void* input, uint32_t argument),
             return status(control.Gddr5Functions(command, input, argument)))
HVX_MC_ENTRY(VESTREL_MC_MiscFunctions, (DeviceData * device, uint32_t command, void* input, void* output),
             std::uint32_t internal = 0;
             if (!mc::MapMiscFunctionId(static_cast<std::int32_t>(command), &internal)) return 1;
             return status(control.MiscFunctions(internal, input, output)))
HVX_MC_ENTRY(VESTREL_MC_UMCFunctions, (DeviceData * device, uint32_t function, void* input, void* output),
             std::uint32_t internal = 0;
             if (!mc::MapUMCFunctionId(static_cast<std::int32_t>(function), &internal)) return 1;
             return status(control.UMCFunctions(internal, input, output)))
HVX_MC_ENTRY(VESTREL_MC_GetPerfCounterInfo, (DeviceData * device, uint32_t type, void* input, void* output),
             return status(control.GetPerfCounterInfo(type, input, output)))
HVX_MC_ENTRY(VESTREL_MC_SaveMCTileConfig, (DeviceData * device), control.SaveMCTileConfig(); return 0)
HVX_MC_ENTRY(VESTREL_MC_RestoreMCTileConfig, (DeviceData * device), control.RestoreMCTileConfig(); return 0)
HVX_MC_ENTRY(VESTREL_MC_GetMCDTileCount, (DeviceData * device, uint32_t* count),
             if (!count) return 1;
             *count = control.GetMCDTileCount(); return 0)
HVX_MC_ENTRY(VESTREL_MC_SelectMCDTile, (DeviceData * device, uint32_t tile), control.SelectMCDTile(tile); return 0)
HVX_MC_ENTRY(VESTREL_MC_IsMCDTileEnabled, (DeviceData * device, uint32_t tile, uint32_t* enabled),
             if (!enabled) return 1;
             *enabled = control.IsMCDTileEnabled(tile) ? 1 : 0; return 0)
HVX_MC_ENTRY(VESTREL_MC_IODEBUGIND_Read_Tile, (DeviceData * device, uint32_t address, uint32_t* value, uint32_t tile),
             return value ? status(control.IODEBUGIND_Read_Tile(address, value, tile)) : 1)
HVX_MC_ENTRY(VESTREL_MC_IODEBUGIND_Write_Tile, (DeviceData * device, uint32_t address, uint32_t value, uint32_t tile),
             return status(control.IODEBUGIND_Write_Tile(address, value, tile)))
HVX_MC_ENTRY(VESTREL_MC_REG_Read_Tile, (DeviceData * device, uint32_t address, uint32_t* value, uint32_t tile),
             return value ? status(control.REG_Read_Tile(address, value, tile)) : 1)
HVX_MC_ENTRY(VESTREL_MC_REG_Write_Tile, (DeviceData * device, uint32_t address, uint32_t value, uint32_t tile),
             return status(control.REG_Write_Tile(address, value, tile)))
HVX_MC_ENTRY(VESTREL_MC_GetChannelNumberFromAddress,
             (DeviceData * device, uint64_t address, uint32_t* channel, char* text, uint32_t length),
             return status(control.GetChannelNumberFromAddress(address, channel, text, length)))
HVX_MC_ENTRY(VESTREL_MC_Retrain, (DeviceData * device), return control.MCUcodeTrain() ? 0 : 3)
HVX_MC_ENTRY(VESTREL_MC_Ucode_FunctionCall, (DeviceData * device, uint32_t function, uint32_t* done),
             std::uint32_t answered = 0;
             if (!control.Call_McUcode_Function(function, &answered)) return 1;
             if (done) *done = answered;
             return answered == 1 ? 0 : 1)
HVX_MC_ENTRY(VESTREL_MC_SetShmooParaFunctions, (DeviceData * device, uint32_t id, uint32_t kind, uint32_t* value),
             std::uint32_t internal = 0;
             if (!mc::MapShmooParameterId(static_cast<std::int32_t>(id), &internal)) return 1;
             return status(control.SetShmooParaFunctions(internal, kind, value)))
HVX_MC_ENTRY(VESTREL_MC_GetShmooParaFunctions, (DeviceData * device, uint32_t id, uint32_t kind, uint32_t* value),
             std::uint32_t internal = 0;
             if (!mc::MapShmooParameterId(static_cast<std::int32_t>(id), &internal)) return 1;
             return status(control.GetShmooParaFunctions(internal, kind, value)))
HVX_MC_ENTRY(VESTREL_MC_ApplyPhySetting, (DeviceData * device), return status(control.ApplyPhySetting()))
HVX_MC_ENTRY(VESTREL_MC_StartEDCMonitor, (DeviceData * device, uint32_t monitor),
             return status(control.StartEDCMonitor(monitor)))
HVX_MC_ENTRY(VESTREL_MC_GetDefaultUMCAddressSize, (DeviceData * device, uint32_t* size),
             if (!size) return 1;
             *size = control.GetDefaultUMCAddressSize(); return 0)
HVX_MC_ENTRY(VESTREL_MC_Get_Reserve_Location, (DeviceData * device, void* first, void* second),
             return status(control.GetReserveRegionDetails(first, second)))
HVX_MC_ENTRY(VESTREL_PP_DumpMCUcode, (DeviceData * device, const char* path),
             return path ? status(control.DumpMCUcode(path)) : 1)

#undef HVX_MC_ENTRY

int32_t VESTREL_MC_TrainingDebugFunction(DeviceData* device, uint32_t type, uint32_t a, uint32_t b, uint32_t c)
{
    if (type > 4)
        return 3;
    return withMc(device, "VESTREL_MC_TrainingDebugFunction",
                  [&](CMcControl& control, CGraphicsDevice&) -> std::int32_t {
                      switch (type) {
                      case 0: return status(control.TrainingDebugFunctionType0(a));
                      case 1: return status(control.TrainingDebugFunctionType1(a, c));
                      case 2: return status(control.TrainingDebugFunctionType2(a));
                      case 3: return status(control.TrainingDebugFunctionType3(a, b, c));
                      default: return status(control.TrainingDebugFunctionType4(b, c));
                      }
                  });
}

int32_t VESTREL_PP_OverrideMCUcode(DeviceData* device, const char* path)
{
    if (path == nullptr)
        return 1;
    return withMc(device, "VESTREL_PP_OverrideMCUcode", [&](CMcControl& control, CGraphicsDevice& gpu) -> std::int32_t {
        if (control.OverrideMCUcode(path))
            return 0;
        // The power-management control overrides the microcode itself (".jtg" files among others).
        hvx::mc::McPowerQueries* power = hvx::mc::PowerQueriesOf(&gpu);
        return status(power != nullptr && power->OverrideMCUcode(path));
    });
}

} // extern "C"
