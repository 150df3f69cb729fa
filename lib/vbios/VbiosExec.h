// Running a command table on a device: BRANOXBIOS_ExecCMD and the wrappers that fill one table's
// parameter space.
#pragma once

#include <cstdint>

#include "vbios/BranoxTypes.h"

namespace hvx::access {
class VbiosDevicePort;
}
using BranoxDevice = hvx::access::VbiosDevicePort;

// Runs the table of the index on the device under the device's "SMC indirect space" lock; true when the
// run ended with 0 (an absent table counts as success). An index above 255 is refused.
bool BRANOXBIOS_ExecCMD(BranoxDevice* device, BranoxExecParams* exec, std::uint32_t index);
// The same run with the caller's name in its Debug lines: "<prefix>, tblIndex = N<startSuffix>" before and
// "<prefix>, tblIndex = N, result = 0x<code>" after.
bool BranoxExecOnDevice(BranoxDevice* device, BranoxExecParams* exec, std::uint32_t index, const char* prefix,
                        const char* startSuffix);

bool BRANOXBIOS_ASIC_Init(BranoxDevice* device, std::uint32_t engineClock, std::uint32_t memoryClock,
                          std::uint8_t engineFlags, std::uint8_t memoryFlags);
bool BRANOXBIOS_ASIC_RegistersInit(BranoxDevice* device);
bool BRANOXBIOS_SpeedFanControlTable(BranoxDevice* device);
bool BRANOXBIOS_SetVoltageByIndex(BranoxDevice* device, std::uint8_t voltageType, std::uint8_t level);
bool BRANOXBIOS_SetVoltage(BranoxDevice* device, std::uint8_t voltageType, std::uint16_t millivolts);
bool BRANOXBIOS_SetEngineClock(BranoxDevice* device, std::uint32_t clock);
bool BRANOXBIOS_SetMemoryClock(BranoxDevice* device, std::uint32_t clock);
// The out value changes only on success.
bool BRANOXBIOS_GetEngineClock(BranoxDevice* device, std::uint32_t* clock);
bool BRANOXBIOS_GetMemoryClock(BranoxDevice* device, std::uint32_t* clock);
// False after a successful run that left 1 in byte 0.
bool BRANOXBIOS_ExecTable58(BranoxDevice* device);
bool BRANOXBIOS_ExecTable60(BranoxDevice* device, const std::uint32_t* value, std::uint8_t byte);
bool BRANOXBIOS_ExecTable34(BranoxDevice* device, std::uint8_t a, std::uint8_t b);
bool BRANOXBIOS_ExecTable35(BranoxDevice* device, std::uint8_t a, std::uint8_t b);
bool BRANOXBIOS_ExecTable23(BranoxDevice* device, std::uint8_t byte);
bool BRANOXBIOS_ExecTable68(BranoxDevice* device, std::uint8_t byte);
bool BRANOXBIOS_ExecTable69(BranoxDevice* device, std::uint8_t byte);
bool BRANOXBIOS_ExecTable66(BranoxDevice* device, std::uint8_t byte);
bool BRANOXBIOS_ExecTable51(BranoxDevice* device, std::uint8_t byte);
bool BRANOXBIOS_ExecTable26(BranoxDevice* device, std::uint8_t byte);
bool BRANOXBIOS_ExecTable19(BranoxDevice* device, std::uint8_t byte);
// The caller's parameter space (words, count in bytes) is used in place.
bool BRANOXBIOS_ExecTable12(BranoxDevice* device, std::uint32_t* parameters, std::uint32_t bytes);
bool BRANOXBIOS_ExecTable39(BranoxDevice* device, std::uint32_t* parameters, std::uint32_t bytes);
bool BRANOXBIOS_ExecTable42(BranoxDevice* device, std::uint32_t* parameters, std::uint32_t bytes);
bool BRANOXBIOS_ExecTable40(BranoxDevice* device, std::uint32_t* parameters, std::uint32_t bytes);
bool BRANOXBIOS_ExecTable24(BranoxDevice* device, std::uint32_t* parameters, std::uint32_t bytes);
bool BRANOXBIOS_ExecTable25(BranoxDevice* device, std::uint32_t* parameters, std::uint32_t bytes);
bool BRANOXBIOS_ExecTable31(BranoxDevice* device, std::uint32_t* parameters, std::uint32_t bytes);
bool BRANOXBIOS_ExecTable30(BranoxDevice* device, std::uint32_t* parameters, std::uint32_t bytes);
bool BRANOXBIOS_ExecTable22(BranoxDevice* device, std::uint32_t* parameters, std::uint32_t bytes);
bool BRANOXBIOS_ExecTable8(BranoxDevice* device, std::uint32_t* parameters, std::uint32_t bytes);
bool BRANOXBIOS_ExecTable29(BranoxDevice* device, std::uint32_t* parameters, std::uint32_t bytes);
bool BRANOXBIOS_ExecTable14(BranoxDevice* device);
bool BRANOXBIOS_ExecTable59(BranoxDevice* device);
bool BRANOXBIOS_ExecTable61(BranoxDevice* device);
bool BRANOXBIOS_ExecTable15(BranoxDevice* device);
bool BRANOXBIOS_ExecTable72(BranoxDevice* device);
// On success the out value = bytes 6-7 of the parameter space.
bool BRANOXBIOS_ExecTable80(BranoxDevice* device, std::uint8_t channel, std::uint32_t value, std::uint16_t* out);

// The format and content revisions (low 6 bits) of command table 11; false when the image has none.
bool BRANOXBIOS_GetMemoryClockTableRevision(BranoxDevice* device, std::uint8_t* format, std::uint8_t* content);
