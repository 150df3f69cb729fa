// The first-generation flat interface: device records as handles, C linkage.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A device's record; callers hold its address as the device handle and never look inside.
typedef struct DeviceData DeviceData;

// Starts the library; the first start detects every device. failureText (may be null, else at
// least VESTREL_FAILURE_TEXT_SIZE bytes) receives the reason when the start fails. 0 or 1.
#define VESTREL_FAILURE_TEXT_SIZE 256
int32_t VESTREL_Initialize(char* failureText);
// Stops the library; the last stop releases every device. Always 0.
int32_t VESTREL_DeInitialize(void);

// Stores the next device handle and answers 0; past the last device, rewinds and answers 1.
int32_t VESTREL_EnumerateDevices(DeviceData** device);
int32_t VESTREL_GetMQ2HandleFromDevice(DeviceData* device, uint32_t* mq2Handle);
int32_t VESTREL_GetDeviceInfo(DeviceData* device, uint32_t item, uint32_t* value);
int32_t VESTREL_GetDeviceIDString(DeviceData* device, char* buffer, int32_t length);
int32_t VESTREL_GetLastErrorText(char* buffer, uint32_t length);

int32_t VESTREL_SetDebugLevel(uint32_t level);
int32_t VESTREL_SetEndOfBusNo(uint32_t busCount);
// The forced board id, handed to the board-identification controls of the devices the next enumerating
// start finds (null or empty: none). 0.
int32_t VESTREL_SetBoardID(const char* boardId);

// Registers by dword index (byte offset / 4).
int32_t VESTREL_MMRegRead32(DeviceData* device, uint32_t index, uint32_t* value);
int32_t VESTREL_MMRegWrite32(DeviceData* device, uint32_t index, uint32_t value);
int32_t VESTREL_PCIERegRead32(DeviceData* device, uint32_t index, uint32_t* value);
int32_t VESTREL_PCIERegWrite32(DeviceData* device, uint32_t index, uint32_t value);
int32_t VESTREL_PCIEPortRegRead32(DeviceData* device, uint32_t index, uint32_t* value);
int32_t VESTREL_PCIEPortRegWrite32(DeviceData* device, uint32_t index, uint32_t value);
int32_t VESTREL_SMNRegRead32(DeviceData* device, uint32_t address, uint32_t* value);
int32_t VESTREL_SMNRegWrite32(DeviceData* device, uint32_t address, uint32_t value);
int32_t VESTREL_SMUINDRead32(DeviceData* device, uint32_t address, uint32_t* value);
int32_t VESTREL_MicroSecondDelay(DeviceData* device, uint32_t microseconds);

// Video BIOS and device facts.
int32_t VESTREL_GetVBIOSInfo(DeviceData* device, uint32_t item, char* buffer, uint32_t length);
// The ISR number stored at the end of the video BIOS image.
int32_t VESTREL_GetISRNumber(DeviceData* device, uint32_t* first, uint32_t* second);
// The ASIC type text: up to 16 characters, with no NUL when it has 16; pass VESTREL_ASIC_TYPE_SIZE
// zero-filled bytes.
#define VESTREL_ASIC_TYPE_SIZE 17
int32_t VESTREL_GetASICType(DeviceData* device, char* buffer);
int32_t VESTREL_RetrieveVBIOSImage(DeviceData* device, uint8_t* buffer, uint32_t length, uint32_t* size,
                                   int32_t source);
int32_t VESTREL_DumpVBIOSImage(DeviceData* device, char* buffer, uint32_t length);
int32_t VESTREL_RetrieveVBIOSFilename(DeviceData* device, char* buffer, uint32_t length);
int32_t VESTREL_GetHWInfo(DeviceData* device, uint32_t item, uint32_t* value);
int32_t VESTREL_GetCUConfig(DeviceData* device, char* buffer, uint32_t length);
int32_t VESTREL_GetEVVParameter(DeviceData* device, uint32_t id, float* value);
// High and low byte of the firmware's 16-bit version word.
int32_t VESTREL_Get_SMUGenerationNumber(DeviceData* device, uint32_t* generation, uint32_t* second);
int32_t VESTREL_QueryRegistryEntry(DeviceData* device, const char* name, uint32_t* value);
int32_t VESTREL_QueryRegistryPath(DeviceData* device, char* buffer, uint32_t length);
// Register-space code, byte offset and first and last bit of a register or field name.
int32_t VESTREL_RetrieveRegisterDetails(DeviceData* device, const char* name, uint32_t* space, uint32_t* offset,
                                        uint32_t* firstBit, uint32_t* lastBit);

// Register capture. Status 0 done, 1 failed (the reason is the last-error text), 3 when the device has no
// register-capture control ("Register capture not supported on this device").
int32_t VESTREL_RegCaptureLoadInputFile(DeviceData* device, const char* fileName, uint32_t options);
int32_t VESTREL_RegCaptureOutput(DeviceData* device, const char* fileName);
// Item 1: the application version recorded in captures and reports; other items 1.
int32_t VESTREL_RegCaptureSetConfig(DeviceData* device, uint32_t item, const char* text);
// 1 reset and begin a capture, 2 flush the capture file, 3 take one sample, 4 close the capture file.
int32_t VESTREL_RegCaptureControl(DeviceData* device, uint32_t command);
int32_t VESTREL_RegCaptureLoadGoldenFile(DeviceData* device, const char* fileName);
// Replays the capture against the golden file and, only when that succeeds, writes the CSV report.
int32_t VESTREL_RegCaptureGenerateReport(DeviceData* device, const char* logFileName, const char* reportFileName);
int32_t VESTREL_RegCaptureDumpLogFile(DeviceData* device, const char* logFileName, const char* outputFileName);
// Reads or writes one register expression; valueName (may be null, else nameLength bytes) receives the
// name of the value, read is 1 for a read and 0 for a write.
int32_t VESTREL_EvaluateRegisterExpression(DeviceData* device, const char* expression, uint32_t* offset,
                                           uint32_t* value, char* valueName, uint32_t nameLength, int32_t* read);

// Device status items.
#define MQJ_DEVICE_STATUS_ID_GFX_BUSY 16
// 0 with the item's value; 1 for a bad handle or an item not served; 3 when the device cannot tell.
int32_t VESTREL_DEVICE_GetStatus(DeviceData* device, uint32_t item, uint32_t* value);
// 0 when the status item can be read on this device, 3 when not.
int32_t VESTREL_DEVICE_QueryStatus(DeviceData* device, uint32_t item);
// Property 1: the clock stretcher on engine-clock changes, on for value 1. 0 when the device took it.
#define VESTREL_DEVICE_PROPERTY_CKS 1
int32_t VESTREL_DEVICE_SetProperty(DeviceData* device, uint32_t property, uint32_t value);
// 1 allowed, 0 not allowed (1 also for a handle that names no device).
int32_t VESTREL_DEVICE_IsPMLogAllowed(DeviceData* device);
int32_t VESTREL_DEVICE_IsClockDataAllowed(DeviceData* device);
int32_t VESTREL_DEVICE_GetActiveLoggers(DeviceData* device, uint32_t* word);
int32_t VESTREL_DEVICE_SetActiveLoggers(DeviceData* device, uint32_t word);


/* Clocks (units of 10 kHz). The calls that name a second-generation twin forward to it with the device's
   second-generation handle and pass its status on; a bad or stale handle gives 1. No exception leaves a
   function: one that reaches it gives 1 and an Error line. */
/* Texts without a length argument are copied with at most VESTREL_CLOCK_NAME_SIZE bytes, the NUL included;
   callers pass buffers of that size. */
#define VESTREL_CLOCK_NAME_SIZE 256
int32_t VESTREL_CLOCK_GetDefaultClocks(DeviceData* device, uint32_t* engine, uint32_t* memory);
int32_t VESTREL_CLOCK_GetClocks(DeviceData* device, uint32_t* engine, uint32_t* memory, uint32_t flags);
/* The last-error text receives the clock controls' messages of the set. */
int32_t VESTREL_CLOCK_SetClocks(DeviceData* device, uint32_t engine, uint32_t* engineWord, uint32_t memory,
                                uint32_t* memoryWord, uint32_t flags);
int32_t VESTREL_CLOCK_SetClock(DeviceData* device, uint32_t id, uint32_t frequency, uint32_t flags);
int32_t VESTREL_CLOCK_GetClock(DeviceData* device, uint32_t id, uint32_t* frequency, uint32_t flags);
int32_t VESTREL_CLOCK_GetClockStatus(DeviceData* device, uint32_t id, uint32_t item, uint32_t* value);
int32_t VESTREL_CLOCK_QueryClock(DeviceData* device, uint32_t id, uint32_t* capability);
int32_t VESTREL_CLOCK_GetPLLClock(DeviceData* device, uint32_t id, uint32_t* frequency, uint32_t flags);
int32_t VESTREL_CLOCK_GetRefClock(DeviceData* device, uint32_t id, uint32_t* frequency, uint32_t flags);
int32_t VESTREL_CLOCK_GetClockDivider(DeviceData* device, uint32_t id, uint32_t* code, double* value);
int32_t VESTREL_CLOCK_SetClockDivider(DeviceData* device, uint32_t id, uint32_t flags, double value);
int32_t VESTREL_CLOCK_GetClockStretcherStatus(DeviceData* device, uint32_t item, uint32_t* value);
int32_t VESTREL_CLOCK_GetJIRInstCount(DeviceData* device, uint32_t id, uint32_t* count);
int32_t VESTREL_CLOCK_EnableDisableClockFeature(DeviceData* device, uint32_t id, uint32_t feature,
                                                const uint32_t* enable);
int32_t VESTREL_CLOCK_SetDeepSleepFrequency(DeviceData* device, uint32_t id, uint32_t* frequency);
int32_t VESTREL_CLOCK_GetNoClockCounters(DeviceData* device, uint32_t* count);
int32_t VESTREL_CLOCK_GetClockCounterInfo(DeviceData* device, uint16_t index, char* name, uint32_t* word);
int32_t VESTREL_CLOCK_GetClockCounter(DeviceData* device, char* name, uint16_t index, uint32_t* value);
int32_t VESTREL_CLOCK_GetClockCounterCount(DeviceData* device, uint16_t index, uint32_t* value);
/* Capability ids 0..6 of the clock observation: 0 available, 3 not (1 for id 3 and other ids). */
int32_t VESTREL_CLOCK_QueryCapability(DeviceData* device, uint32_t id);
/* Clock-generator outputs 1..10: the description of one entry, and routing an entry to the output. */
int32_t VESTREL_CLOCK_GetCGOutputClockDescription(DeviceData* device, uint32_t output, uint32_t index, char* text);
int32_t VESTREL_CLOCK_SetCGClockOutputPinControl(DeviceData* device, uint32_t output, uint32_t value);
/* 3 without a clock-observation control, 1 when the refresh fails, else 0. */
int32_t VESTREL_CLOCK_RealTimeClockInfo(DeviceData* device);
int32_t VESTREL_CLOCK_GetRealTimeClockInfo(DeviceData* device, int32_t* first, int32_t* second, uint32_t flags);
/* The LCLK DPM group: no device has an LCLK DPM control, so a good handle gives 3. */
int32_t VESTREL_CLOCK_UpdateLCLKDPMTable(DeviceData* device, uint32_t operation);
int32_t VESTREL_CLOCK_GetLCLKDPMStateInfo(DeviceData* device, uint32_t state, uint32_t field, uint32_t* value);
int32_t VESTREL_CLOCK_SetLCLKDPMStateInfo(DeviceData* device, uint32_t state, uint32_t field, uint32_t value);
int32_t VESTREL_CLOCK_GetLCLKDPMPCIEStateInfo(DeviceData* device, uint32_t state, uint32_t field, uint32_t* value);
int32_t VESTREL_CLOCK_SetLCLKDPMPCIEStateInfo(DeviceData* device, uint32_t state, uint32_t field, uint32_t value);
int32_t VESTREL_CLOCK_GetLCLKDPMAMSetting(DeviceData* device, uint32_t index, uint32_t setting, uint32_t* value);
int32_t VESTREL_CLOCK_SetLCLKDPMAMSetting(DeviceData* device, uint32_t index, uint32_t setting, uint32_t value);
int32_t VESTREL_CLOCK_LCLKDPMLoadSettingsFromFile(DeviceData* device, const char* path);
int32_t VESTREL_CLOCK_LCLKDPMSaveSettingsToFile(DeviceData* device, const char* path);
/* DPM per component: forwarders of the second-generation DPM calls. */
int32_t VESTREL_CLOCK_GetDPMStatus(DeviceData* device, int32_t component, int32_t controlId, uint32_t* value);
int32_t VESTREL_CLOCK_SetDPMControl(DeviceData* device, int32_t component, int32_t controlId, uint32_t value);
int32_t VESTREL_CLOCK_GetDPMStateInfo(DeviceData* device, int32_t component, int32_t controlId, uint32_t state,
                                      char* text, uint32_t length, uint32_t* colour);
int32_t VESTREL_CLOCK_GetDPMStateStatus(DeviceData* device, int32_t component, int32_t controlId, uint32_t state,
                                        uint8_t* active);
int32_t VESTREL_CLOCK_SetDPMStateControl(DeviceData* device, int32_t component, int32_t controlId, uint32_t state,
                                         uint32_t enable);
/* Power-state support of kind 0..4: 0 supported, 1 not (also without a Gavrel control). Kind 3: the driver
   lets the tool control power management; kind 4: the SMC firmware runs. */
int32_t VESTREL_PP_QueryGavrelSupport(DeviceData* device, uint32_t kind);
/* Forcing a component's DPM level and the firmware's DPM sweep, by component id (translated to the
   power-state control's own id; 100 is the switch of the whole sweep). 0 done; 3 without a power-state
   control (the sweep calls also when the control has no sweep); 1 for every other failure. */
int32_t VESTREL_PP_ForceDPMState(DeviceData* device, int32_t component, uint32_t level);
int32_t VESTREL_PP_UnForceDPMState(DeviceData* device, int32_t component);
/* base and range: the sweep interval in ms. */
int32_t VESTREL_PP_DpmSweepPrepare(DeviceData* device, int32_t component, uint32_t base, uint32_t range);
int32_t VESTREL_PP_DpmSweepEnable(DeviceData* device, int32_t component, uint32_t enable);

/* Voltages and currents: forwarders of the second-generation calls of the same names. */
int32_t VESTREL_VCTF_QueryVoltageControlCapability(DeviceData* device, uint32_t id);
int32_t VESTREL_VCTF_DetectVoltageControlDevice(DeviceData* device, uint32_t kind);
int32_t VESTREL_VCTF_GetVoltage(DeviceData* device, double* volts, uint32_t id, uint32_t method, uint32_t* used);
int32_t VESTREL_VCTF_SetVoltage(DeviceData* device, uint32_t id, uint32_t method, uint32_t* used, double volts);
int32_t VESTREL_VCTF_QueryVoltageCap(DeviceData* device, uint32_t id, uint32_t method, uint32_t* word);
int32_t VESTREL_VCTF_GetVoltageList(DeviceData* device, int32_t* values, int32_t* count, uint32_t id, uint32_t method);
int32_t VESTREL_VCTF_LoadVoltageLookupTable(DeviceData* device, const char* table, uint32_t unused, uint32_t id);
int32_t VESTREL_VCTF_QueryCurrentControlCapability(DeviceData* device, uint32_t id);
int32_t VESTREL_VCTF_GetCurrent(DeviceData* device, double* amperes, uint32_t id);

/* PCIe debug status and controls: forwarders of the second-generation calls. */
int32_t VESTREL_PCIE_GetDebugStatus(DeviceData* device, uint32_t id, uint32_t* buffer, uint32_t word);
int32_t VESTREL_PCIE_SetDebugControl(DeviceData* device, uint32_t id, uint32_t value);

/* The video decoder (JOQ) and encoder (JEZ) PLLs. 1 without the PLL control or when it refuses, else 0.
   Set preference flags: 0x20 exact, 0x10 nearest. Spread-spectrum states: 1 enabled, 2 disabled, 4 none. */
int32_t VESTREL_JOQ_GetJOQCLK(DeviceData* device, uint32_t* vclk, uint32_t* dclk);
int32_t VESTREL_JOQ_GetUPLLVCO(DeviceData* device, uint32_t* frequency);
int32_t VESTREL_JOQ_GetUPLLMaxVCO(DeviceData* device, uint32_t* frequency);
int32_t VESTREL_JOQ_SetUPLLMaxVCO(DeviceData* device, uint32_t frequency);
int32_t VESTREL_JOQ_SetJOQCLK(DeviceData* device, uint32_t vclk, uint32_t* vclkWord, uint32_t dclk,
                              uint32_t* dclkWord, uint32_t flags);
int32_t VESTREL_JOQ_UpdateUPLL(DeviceData* device, uint32_t enable);
int32_t VESTREL_JOQ_GetUPLLSpreadSpectrumStatus(DeviceData* device, uint32_t* state);
int32_t VESTREL_JOQ_SetUPLLSpreadSpectrumStatus(DeviceData* device, uint32_t state);
int32_t VESTREL_JOQ_GetUPLLSpreadSpectrum(DeviceData* device, uint32_t* fs, double* ds);
int32_t VESTREL_JOQ_SetUPLLSpreadSpectrum(DeviceData* device, uint32_t fs, double ds);
int32_t VESTREL_JEZ_GetJEZCLK(DeviceData* device, uint32_t* evclk, uint32_t* ecclk);
int32_t VESTREL_JEZ_GetJEZPLLVCO(DeviceData* device, uint32_t* frequency);
int32_t VESTREL_JEZ_GetJEZPLLMaxVCO(DeviceData* device, uint32_t* frequency);
int32_t VESTREL_JEZ_SetJEZPLLMaxVCO(DeviceData* device, uint32_t frequency);
int32_t VESTREL_JEZ_SetJEZCLK(DeviceData* device, uint32_t evclk, uint32_t* evclkWord, uint32_t ecclk,
                              uint32_t* ecclkWord, uint32_t flags);
int32_t VESTREL_JEZ_UpdateJEZPLL(DeviceData* device, uint32_t enable);
int32_t VESTREL_JEZ_GetJEZPLLSpreadSpectrumStatus(DeviceData* device, uint32_t* state);
int32_t VESTREL_JEZ_SetJEZPLLSpreadSpectrumStatus(DeviceData* device, uint32_t state);
int32_t VESTREL_JEZ_GetJEZPLLSpreadSpectrum(DeviceData* device, uint32_t* fs, double* ds);
int32_t VESTREL_JEZ_SetJEZPLLSpreadSpectrum(DeviceData* device, uint32_t fs, double ds);

#ifdef __cplusplus
}
#endif

#include "api/VestrelI2C.h"
#include "api/VestrelSMBUS.h"
