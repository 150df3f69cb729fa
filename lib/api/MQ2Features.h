/* Feature families of the second-generation interface: power and clock gating, power-management registers
   and levels, video decoder and codec status, display-controller counters, DPTC parameters, PCIe
   margining and PHY equalisation, RAS error counts, USR link counters and serial ids. C linkage, 32-bit
   status: 0 done, 1 failed or refused, 3 no such device or no control for the feature (unless a function
   says otherwise). Outputs are written only when the function succeeds as described. No exception leaves
   a function: one that reaches it gives 1. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Power gating. Public ids 0..34; an id outside the table reaches the control as an unknown feature and
   every answer is "no" with status 0. */
int32_t MQ2_PM_QueryPowerGatingInstanceCount(uint32_t handle, int32_t id, uint32_t* count);
/* Capability bits: 0x1 status readable, 0x8, 0x4 state readable, 0x10. */
int32_t MQ2_PM_QueryPowerGating(uint32_t handle, int32_t id, uint32_t* bits);
/* The display name padded with blanks to 38 characters; 1 for an id outside 0..34. The handle is unused. */
int32_t MQ2_PM_QueryPowerGatingIpBlockName(uint32_t handle, int32_t id, const char** name);
int32_t MQ2_PM_GetPowerGatingStatus(uint32_t handle, int32_t id, uint32_t* status);
int32_t MQ2_PM_GetPowerGatingInstanceStatus(uint32_t handle, int32_t id, uint32_t instance, uint32_t* status);
/* 1 dynamic, 0 static, -1 unknown; any other answer leaves the cell as it was. */
int32_t MQ2_PM_GetPowerGatingType(uint32_t handle, int32_t id, int32_t* type);
int32_t MQ2_PM_GetPowerGatingInstanceType(uint32_t handle, int32_t id, uint32_t instance, int32_t* type);
/* 1 gated (powered off), 0 powered on. */
int32_t MQ2_PM_GetPowerGatingState(uint32_t handle, int32_t id, uint32_t* state);
int32_t VESTREL_PM_GetPowerGatingInstanceState(uint32_t handle, int32_t id, uint32_t instance, uint32_t* state);
int32_t MQ2_PM_SetPowerGatingControl(uint32_t handle, int32_t id, int32_t enable);
int32_t MQ2_PM_GetPowerGatingCount(uint32_t handle, int32_t id, uint32_t* count);
/* Count and comma-separated tile names of a powered block; a gated block leaves both untouched. */
int32_t MQ2_PM_GetPowerGatingPoweredOnTiles(uint32_t handle, int32_t id, uint32_t* count, char* buffer,
                                            uint32_t length);
int32_t MQ2_PM_GetPowerGatingInstancePoweredOnTiles(uint32_t handle, int32_t id, uint32_t instance, uint32_t* count,
                                                    char* buffer, uint32_t length);

/* Clock gating. Public ids 0..28 (0, 2, 5, 6, 7 and 11 have no feature). */
/* Capability bits: 0x1 status readable, 0x2 state readable, 0x4 switchable. */
int32_t MQ2_PM_QueryClockGating(uint32_t handle, int32_t id, uint32_t* bits);
int32_t MQ2_PM_QueryClockGatingInstanceCount(uint32_t handle, int32_t id, uint32_t* count);
/* The display name padded with blanks to 32 characters; 1 for an id without one or a handle that names no
   graphics device. */
int32_t MQ2_PM_QueryClockGatingIpBlockName(uint32_t handle, int32_t id, const char** name);
int32_t MQ2_PM_GetClockGatingStatus(uint32_t handle, int32_t id, uint32_t* status);
int32_t MQ2_PM_GetClockGatingInstanceStatus(uint32_t handle, int32_t id, uint32_t instance, uint32_t* status);
int32_t MQ2_PM_GetClockGatingState(uint32_t handle, int32_t id, uint32_t* state);
int32_t MQ2_PM_GetClockGatingInstanceState(uint32_t handle, int32_t id, uint32_t instance, uint32_t* state);
int32_t MQ2_PM_SetClockGatingControl(uint32_t handle, int32_t id, int32_t enable);

/* The power-management register list, its fields, power levels, power limit and PCC. */
int32_t MQ2_PM_GetRegCount(uint32_t handle, uint32_t* count);
/* Text copies write at most length - 1 characters and a NUL; length 0 or a null buffer gives 1. */
int32_t MQ2_PM_GetRegName(uint32_t handle, uint32_t index, char* buffer, uint32_t length);
int32_t MQ2_PM_ReadReg(uint32_t handle, uint32_t index);
int32_t MQ2_PM_WriteReg(uint32_t handle, uint32_t index);
int32_t MQ2_PM_GetRegFieldCount(uint32_t handle, uint32_t index, uint32_t* count);
int32_t MQ2_PM_GetRegFieldInfo(uint32_t handle, uint32_t index, uint32_t field, char* buffer, uint32_t length);
int32_t MQ2_PM_GetRegFieldVal(uint32_t handle, uint32_t index, uint32_t field, uint32_t* value);
int32_t MQ2_PM_SetRegFieldVal(uint32_t handle, uint32_t index, uint32_t field, uint32_t value);
int32_t MQ2_PP_SetPowerLevel(uint32_t handle, uint32_t level);
/* which 0 or 1 selects the first or second power-level query. */
int32_t MQ2_PP_GetPowerLevel(uint32_t handle, uint32_t* level, int32_t which);
int32_t MQ2_PM_SetPowerLimit(uint32_t handle, uint32_t limit);
/* Modes 1 and 2 only. */
int32_t MQ2_PM_PCCSetControl(uint32_t handle, int32_t mode);
/* Kind 3 only. */
int32_t MQ2_PM_PCCGetStatus(uint32_t handle, int32_t kind, uint32_t* status);

/* Video decoder (JOQ): status ids 1 supported, 2 activity (0 idle, 1 active, 2 powered off), 3 decode error
   (0 none, 2 detected), 4 software counter enabled, 5 number of instances. */
int32_t MQ2_JOQ_GetJOQStatus(uint32_t handle, uint32_t id, uint32_t instance, uint32_t* value);
/* Commands 1 enable and 2 disable the decode-error software counter, 3 refresh, 4 reset it, 5 clear the
   hardware decode error. */
int32_t MQ2_JOQ_SetJOQControl(uint32_t handle, uint32_t command, uint32_t instance);
/* Counter 1: the decode-error software counter. */
int32_t MQ2_JOQ_GetCounter(uint32_t handle, int32_t counter, uint32_t instance, uint32_t* value);

/* Video codec (JIR) activity, ids 0..5; the value cell receives a 32-bit count. */
int32_t MQ2_JIR_QueryActivitySupport(uint32_t handle, int32_t id, uint32_t* supported);
int32_t MQ2_JIR_GetActivity(uint32_t handle, int32_t id, void* value);
int32_t MQ2_JIR_GetInstanceActivity(uint32_t handle, int32_t id, uint32_t instance, void* value);
int32_t MQ2_JIR_EnableActivityMonitor(uint32_t handle, int32_t enable);

/* Display-controller counters. Yes/no answers are 1 (yes) and 2 (no). */
int32_t MQ2_DC_GetNoOfControllers(uint32_t handle, uint32_t* count);
int32_t MQ2_DC_GetNoOfCounters(uint32_t handle, uint32_t* count);
int32_t MQ2_DC_GetCounterName(uint32_t handle, uint32_t counter, char* buffer, uint32_t length);
int32_t MQ2_DC_RefreshCounters(uint32_t handle, uint32_t controller);
int32_t MQ2_DC_ReadCounter(uint32_t handle, uint32_t controller, uint32_t counter, uint32_t* value);
int32_t MQ2_DC_ResetCounter(uint32_t handle, uint32_t controller);
int32_t MQ2_DC_EnableCounter(uint32_t handle, uint32_t controller, int32_t enable);
int32_t MQ2_DC_GetCounterStatus(uint32_t handle, uint32_t controller, uint32_t* status);
int32_t MQ2_DC_GetNoOfCommonCounters(uint32_t handle, uint32_t* count);
int32_t MQ2_DC_GetCommonCounterName(uint32_t handle, uint32_t counter, char* buffer, uint32_t length);
int32_t MQ2_DC_RefreshCommonCounters(uint32_t handle);
int32_t MQ2_DC_ReadCommonCounter(uint32_t handle, uint32_t counter, uint32_t* value);
int32_t MQ2_DC_ResetCommonCounter(uint32_t handle);
int32_t MQ2_DC_EnableCommonCounter(uint32_t handle, int32_t enable);
int32_t MQ2_DC_GetCommonCounterStatus(uint32_t handle, uint32_t* status);
int32_t MQ2_DC_SetSWCounterStatus(uint32_t handle, int32_t enable);
int32_t MQ2_DC_GetSWCounterStatus(uint32_t handle, uint32_t* status);
int32_t MQ2_DC_GetCommonCounterSourceSelSupport(uint32_t handle, uint32_t* status);
int32_t MQ2_DC_SetCommonCounterSource(uint32_t handle, uint32_t source);
int32_t MQ2_DC_SetCommonCounterUrgentOnly(uint32_t handle, int32_t urgent);
int32_t MQ2_DC_GetCommonCounterUrgentOnly(uint32_t handle, uint32_t* status);

/* DPTC limit parameters of a CPU die, ids 0..39. Status 1 for another device kind, no control, an id
   above 39 or a refusal. Values are in the unit the parameter's name states. */
int32_t MQ2_DPTC_QueryDPTCSupport(uint32_t handle);
/* The DPTC page's name of the call above: 0 when the die's control exists and reports support. */
int32_t MQ2_DPTC_IsSupported(uint32_t handle);
/* Support word: 0x1 readable, 0x2 settable. */
int32_t MQ2_DPTC_QueryParameterSupport(uint32_t handle, uint32_t id, uint32_t* bits);
int32_t MQ2_DPTC_GetParameterValue(uint32_t handle, uint32_t id, double* value);
int32_t MQ2_DPTC_SetParameterValue(uint32_t handle, uint32_t id, const double* value);
/* The buffer must hold 256 bytes: at most 255 characters and a NUL are written. */
int32_t MQ2_DPTC_GetParameterName(uint32_t handle, uint32_t id, char* buffer);

/* The security processor (OSK) of a GPU or CPU die. Status 1 without a control or when the control
   refuses. The output cells of the capability, count and field reads are cleared first. */
/* Capability bits 0..14 (0x1 to 0x4000). */
int32_t MQ2_OSK_GetCapabilities(uint32_t handle, uint32_t* bits);
int32_t MQ2_OSK_GetViolationCount(uint32_t handle, uint32_t* count);
/* Latches violation record index for the field reads; out is not written. */
int32_t MQ2_OSK_SaveRawViolationData(uint32_t handle, uint32_t index, void* out);
int32_t MQ2_OSK_SaveRawViolationDeviceData(uint32_t handle, uint32_t index);
/* Field ids 0..15 of the latched record; a larger id gives 1 and leaves the cell untouched. */
int32_t MQ2_OSK_GetViolationField(uint32_t handle, uint32_t field, uint32_t* value);
/* The buffer must hold 256 bytes: at most 255 characters and a NUL are written. */
int32_t MQ2_OSK_GetClientName(uint32_t handle, uint32_t client, char* buffer);
int32_t MQ2_OSK_BootConfigControl(uint32_t handle, uint32_t a, uint32_t b, uint64_t c);

/* The memory-controller pass-through of a GPU or CPU die. Status 3 without a control, 1 for a refused id,
   a null output or a 64-bit value the control takes as 32 bits, else 0 when the control answers yes and
   1 when it answers no. Addresses of caller arrays and cells are passed as 64-bit numbers. */
/* 6 or 7 as configuration item 24 reports it, 255 for any other; 1 without a control. */
int32_t MQ2_MC_GetMemoryType(uint32_t handle, uint32_t* type);
/* Configuration items 1..40. */
int32_t MQ2_MC_GetConfig(uint32_t handle, int32_t item, void* value);
int32_t MQ2_MC_SetConfig(uint32_t handle, int32_t item, uint32_t value);
int32_t MQ2_MC_GetChannel(uint32_t handle, void* channel);
int32_t MQ2_MC_SetChannel(uint32_t handle, uint64_t channel);
/* 1 without a control. */
int32_t MQ2_MC_Help(uint32_t handle, uint32_t topic);
int32_t MQ2_MC_DisplaySettings(uint32_t handle, uint32_t a);
int32_t MQ2_MC_DisplayAcParams(uint32_t handle, uint64_t a);
int32_t MQ2_MC_GetVrefInt(uint32_t handle, uint64_t a, uint64_t b, uint64_t c, uint64_t d);
int32_t MQ2_MC_SetVref(uint32_t handle, uint32_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e);
/* Miscellaneous functions 0..108, HBM functions 0..43, UMC functions 0..18, BIST tests 0..8, shmoo
   parameters 1..20, 30..64 and 100..168. */
int32_t MQ2_MC_MiscFunctions(uint32_t handle, int32_t id, uint64_t p1, uint64_t p2);
int32_t MQ2_MC_MiscFunctionsEx(uint32_t handle, int32_t id, uint64_t p1, uint32_t p2, uint64_t p3);
int32_t MQ2_MC_HBMFunctions(uint32_t handle, int32_t id, uint64_t p1, uint64_t p2);
int32_t MQ2_MC_UMCFunctions(uint32_t handle, int32_t id, uint64_t p1, uint64_t p2);
int32_t MQ2_MC_HBM_BIST_Test(uint32_t handle, int32_t id, uint32_t a, uint64_t b);
int32_t MQ2_MC_GetShmooParaFunctions(uint32_t handle, int32_t id, uint32_t a, uint64_t b);
int32_t MQ2_MC_SetShmooParaFunctions(uint32_t handle, int32_t id, uint32_t a, uint64_t b);
/* 0 when the microcode function ran with a non-zero result, 1 with result 0, 3 when it did not run. */
int32_t MQ2_MC_Ucode_FunctionCall(uint32_t handle, uint32_t function);
int32_t MQ2_MC_ApplyPhySetting(uint32_t handle);
/* 0 when retrained, else 3. */
int32_t MQ2_MC_Retrain(uint32_t handle);
/* 1 or 0 into the cleared cell; status 1 without a control. */
int32_t MQ2_MC_IfNamedHighBandwidthCache(uint32_t handle, uint32_t* named);
/* The buffer must hold the register name. */
int32_t MQ2_MC_GetRegName(uint32_t handle, uint32_t space, uint32_t offset, uint32_t a, char* buffer);
int32_t MQ2_MC_GetRegList(uint32_t handle, uint64_t spaces, uint64_t offsets, uint32_t all, uint64_t count);
int32_t MQ2_MC_ReadRegs(uint32_t handle, uint64_t a, uint64_t b, uint32_t c, uint64_t d, uint64_t e);
int32_t MQ2_MC_WriteRegs(uint32_t handle, uint64_t a, uint64_t b, uint64_t c, uint64_t d);
/* The read, write and tile-count functions give 0 whenever the control exists. */
int32_t MQ2_MC_IODEBUGIND_Read(uint32_t handle, uint64_t address, int32_t* value);
int32_t MQ2_MC_IODEBUGIND_Write(uint32_t handle, uint32_t address, uint32_t value);
int32_t MQ2_MC_IODEBUGIND_Read_Tile(uint32_t handle, uint32_t a, uint64_t b, uint32_t c);
int32_t MQ2_MC_IODEBUGIND_Write_Tile(uint32_t handle, uint32_t a, uint32_t b, uint32_t c);
int32_t MQ2_MC_REG_Read_Tile(uint32_t handle, uint32_t a, uint64_t b, uint32_t c);
int32_t MQ2_MC_REG_Write_Tile(uint32_t handle, uint32_t a, uint32_t b, uint32_t c);
int32_t MQ2_MC_MEM_Read(uint32_t handle, uint64_t address, int32_t* value);
int32_t MQ2_MC_MEM_Write(uint32_t handle, uint64_t address, uint32_t value);
int32_t MQ2_MC_GetMCDTileCount(uint32_t handle, int32_t* count);

/* PCIe lane margining of a GPU or CPU die. Ports, receivers and port counts are 8-bit values: a larger one
   gives 1 without calling the control; so does a 64-bit value that the control takes as 32 bits. Addresses are
   passed as 64-bit numbers; address 0 where the function writes through it gives 1. */
int32_t MQ2_PCIEMARGIN_GetPortCount(uint32_t handle, uint32_t* count);
/* Items 57 (bus << 16 | device << 8 | function), 14, 11, 8, 3, 80, 61, 66, 67, 68, 76, 77, 78, 79, 82. */
int32_t MQ2_PCIEMARGIN_GetPortInfo(uint32_t handle, uint32_t port, uint32_t item, uint32_t* value);
/* The runs give 0 when the run completed (result 0 or more), 3 when the control does not support it, 1
   otherwise. a is the address of the report name (0 gives 1), b the margin BER exponent; c and d of the
   2-D run are handed on unchanged. */
int32_t MQ2_PCIEMARGIN_MarginPort(uint32_t handle, uint32_t port, uint32_t receiver, uint32_t laneMask, uint64_t a,
                                  uint32_t b);
int32_t MQ2_PCIEMARGIN_MarginPort2D(uint32_t handle, uint32_t port, uint32_t receiver, uint32_t laneMask, uint64_t a,
                                    uint32_t b, uint64_t c, int32_t d);
/* Runs over several ports: a is the address of b (8-bit) port indexes, c the lane mask, d the chip's data,
   e the BER exponent, f the address of the margin parameters (may be 0), g whether to use them. */
int32_t MQ2_PCIEMARGIN_MarginPortsParallel(uint32_t handle, uint64_t a, uint32_t b, uint32_t c, uint64_t d, uint32_t e,
                                           uint64_t f, int32_t g);
int32_t MQ2_PCIEMARGIN_MarginPortsPerPcs(uint32_t handle, uint64_t a, uint32_t b, uint32_t c, uint64_t d, uint32_t e,
                                         uint64_t f, int32_t g);
/* Port operations; 0 when the control answers yes, 1 when no, for an out-of-range kind or without a control.
   Status (kinds 0..5): a lane, b rate, c the address of the caller's 32-bit result, d (8-bit) asks for the
   equalisation preset report. Query (kinds 0..3) and setting (kinds 0..8): the other arguments are the
   chip's, e 8-bit. */
int32_t MQ2_PCIEMARGIN_PortOperation(uint32_t handle, uint32_t port, uint32_t a, uint32_t b, uint32_t kind, uint64_t c,
                                     uint32_t d);
int32_t MQ2_PCIEMARGIN_PortQuery(uint32_t handle, uint32_t port, uint32_t a, int32_t b, int32_t kind, uint64_t c,
                                 uint64_t d, uint32_t e);
int32_t MQ2_PCIEMARGIN_PortSetting(uint32_t handle, uint32_t port, uint32_t a, int32_t b, uint32_t kind, uint64_t c,
                                   uint64_t d);
int32_t MQ2_PCIEMARGIN_LinkRetrain(uint32_t handle, uint32_t port, uint64_t target);
int32_t MQ2_PCIEMARGIN_SetParameter(uint32_t handle, uint32_t id, uint64_t c, double value);
/* Kinds 13..16; count is the address of the caller's 64-bit counter. */
int32_t MQ2_PCIEMARGIN_GetLinkPerfCount(uint32_t handle, uint32_t port, int32_t kind, uint64_t count, uint32_t d);
int32_t MQ2_PCIEMARGIN_GetPortValue(uint32_t handle, uint32_t a, uint32_t b, int32_t* value);
/* d is the address of the caller's 32-bit error word. */
int32_t MQ2_PCIEMARGIN_GetAERError(uint32_t handle, uint32_t port, uint32_t a, uint64_t b, uint64_t c, uint64_t d);
/* PHY equalisation of a lane through the device's PCIe control; 1 without one. The report always gives 0;
   the query gives 0 when the control answers yes, else 1. */
int32_t MQ2_PCIE_PhyEqReport(uint32_t handle, uint32_t lane, uint64_t value);
int32_t MQ2_PCIE_PhyEqQuery(uint32_t handle, uint32_t lane, uint64_t value);

/* RAS error counts of a GPU's blocks. Status 1 for an unknown handle, 3 for another device kind or no RAS
   control; the byte outputs are cleared first. */
int32_t MQ2_RAS_QueryRASSupport(uint32_t handle, char* supported);
/* 0 when the control read the count (ok 1), else 3. */
int32_t MQ2_RAS_GetErrorCount(uint32_t handle, uint32_t block, uint32_t sub, const char* text, uint32_t* count,
                              char* ok);
int32_t MQ2_RAS_LogErrorCounts(uint32_t handle, uint32_t a, uint32_t b, const char* file, void* state, char* ok);
int32_t MQ2_RAS_ClearErrorCount(uint32_t handle, uint32_t block, char* ok);
/* The error-counter page's names of the calls above: support, a block's error-kind mask (option byte and
   log file name go to the control), and clearing the counts of a block mask. */
int32_t MQ2_RAS_IsSupported(uint32_t handle, char* supported);
int32_t MQ2_RAS_GetErrorStatus(uint32_t handle, uint32_t block, uint8_t option, const char* file, uint32_t* mask,
                               char* ok);
int32_t MQ2_RAS_ClearErrorCounts(uint32_t handle, uint32_t mask, char* ok);

/* USR link counters of a GPU. Status 3 for an unknown handle, another device kind or no USR control; link
   kinds 1, 2, 4 and 5 are accepted, any other gives 1 without calling the control. */
int32_t MQ2_USR_StopLogging(uint32_t handle);
/* The interval in seconds, at most 4294967 (it is kept in 32-bit milliseconds); a longer one gives 1. */
int32_t MQ2_USR_SetLogInterval(uint32_t handle, uint32_t seconds);
int32_t MQ2_USR_ConfigureCounters(uint32_t handle, uint32_t a, uint32_t b);
int32_t MQ2_USR_ClearCounters(uint32_t handle);
int32_t MQ2_USR_StartLogging(uint32_t handle);
int32_t MQ2_USR_SetupPerfEvent(uint32_t handle, int32_t kind, uint32_t a, uint32_t b);
int32_t MQ2_USR_PulseCounterControl(uint32_t handle, int32_t kind);
int32_t MQ2_USR_LogCounters(uint32_t handle, int32_t kind);
int32_t MQ2_USR_PrintEventList(uint32_t handle, int32_t kind);
/* in points to the caller's 32-bit event id. The buffer must hold 256 bytes: at most 255 characters and a
   NUL are written. */
int32_t MQ2_USR_GetEventDescription(uint32_t handle, int32_t kind, void* in, char* buffer);

/* Serial ids of a GPU or CPU die. Status 1 for an unknown handle, another device kind, no serial-id
   control, a null output, a buffer length of 0, or a field, byte or die index at or past the control's
   count. Texts are cut to length - 1 characters and end in a NUL. */
int32_t MQ2_SID_GetNoOfFields(uint32_t handle, uint32_t* count);
/* 0 when the fields are supported, else 3. */
int32_t MQ2_SID_QuerySupport(uint32_t handle);
int32_t MQ2_SID_GetFieldName(uint32_t handle, uint32_t index, char* buffer, uint32_t length);
int32_t MQ2_SID_GetFieldValue(uint32_t handle, uint32_t index, char* buffer, uint32_t length);
int32_t MQ2_SID_GetSerialIdDataSizeInBytes(uint32_t handle, uint32_t* size);
int32_t MQ2_SID_GetSerialIDData(uint32_t handle, uint32_t index, uint8_t* byte);
/* Reads the fuses again first; 3 when that fails. */
int32_t MQ2_SID_ReadSerialIDData(uint32_t handle, uint32_t index, uint8_t* byte);
int32_t MQ2_SID_GetSLTValue(uint32_t handle, char* buffer, uint32_t length);
/* Die counts and serial numbers. A device without a serial-id control gets 0 stored and status 1; a
   serial text that reports an error gives 1 and leaves the output unchanged. */
int32_t MQ2_SID_GetAIDCount(uint32_t handle, uint32_t* count);
int32_t MQ2_SID_GetGfxDieCount(uint32_t handle, uint32_t* count);
int32_t MQ2_SID_GetXCDCount(uint32_t handle, uint32_t* count);
int32_t MQ2_SID_GetCCDCount(uint32_t handle, uint32_t* count);
int32_t MQ2_SID_GetMCDCount(uint32_t handle, uint32_t* count);
int32_t MQ2_SID_GetAIDSerialNumber(uint32_t handle, uint32_t index, uint64_t* serial);
int32_t MQ2_SID_GetGfxDieSerialNumber(uint32_t handle, uint32_t index, uint64_t* serial);
int32_t MQ2_SID_GetXCDSerialNumber(uint32_t handle, uint32_t index, uint64_t* serial);
int32_t MQ2_SID_GetCCDSerialNumber(uint32_t handle, uint32_t index, uint64_t* serial);
int32_t MQ2_SID_GetMCDSerialNumber(uint32_t handle, uint32_t index, uint64_t* serial);

#ifdef __cplusplus
}

#include <string>

/* Restores saved margining data from a file: kind "PCIe" through the margin control, "Qolt" through a CPU
   die's PCIe control; 1 for any other kind. */
int32_t MQ2_PCIEMARGIN_RestoreData(uint32_t handle, const char* file, const std::string& kind);
#endif
