// The second-generation flat interface: devices named by 32-bit handles, C linkage.
#pragma once

#include <stdint.h>

#include "api/MQ2DataInterfaces.h"
#include "api/MQ2Features.h"

#ifdef __cplusplus
extern "C" {
#endif

// Configuration switches of MQ2_CONFIG_SetFlags; a set bit sets its switch, a clear bit changes nothing.
#define MQ2_CONFIG_USE_VBIOS_IMAGE 0x2u
#define MQ2_CONFIG_DV_DRIVER_DISABLED 0x4u
#define MQ2_CONFIG_SKIP_REGISTER_APERTURE_CHECK 0x8u
#define MQ2_CONFIG_SKIP_ULPS_CHECK 0x10u
#define MQ2_CONFIG_ENABLE_DEVICE_REENUMERATION 0x20u
#define MQ2_CONFIG_SKIP_VBIOS_SEARCH 0x40u
#define MQ2_CONFIG_SKIP_VBIOS_POST 0x80u
#define MQ2_CONFIG_FORCE_VBIOS_POST 0x100u
#define MQ2_CONFIG_SKIP_SECURE_PART_CHECK 0x200u
#define MQ2_CONFIG_DISABLE_RESOURCE_LOCKS 0x400u
#define MQ2_CONFIG_SKIP_MC_UCODE_LOADING 0x800u
#define MQ2_CONFIG_FILE_RESOURCE_LOCKERS 0x1000u
#define MQ2_CONFIG_DISABLE_VF_ENUMERATION 0x2000u
#define MQ2_CONFIG_DISABLE_CPU_ENUMERATION 0x4000u
#define MQ2_CONFIG_DISABLE_AID_ENUMERATION 0x8000u
#define MQ2_CONFIG_VF_ENUMERATION_ENABLED 0x10000u

// Device kinds, one bit each.
typedef int32_t MQJ_DEVICE_TYPE;
#define MQJ_DEVICE_TYPE_GRAPHICS 1
#define MQJ_DEVICE_TYPE_PLATFORM 64
#define MQJ_DEVICE_TYPE_PACKAGE 128
#define MQJ_DEVICE_TYPE_DIE 256
#define MQJ_DEVICE_TYPE_CCD 512
#define MQJ_DEVICE_TYPE_CCX 1024
#define MQJ_DEVICE_TYPE_CORE 2048
#define MQJ_DEVICE_TYPE_THREAD 4096
#define MQJ_DEVICE_TYPE_UNKNOWN ((int32_t)0x80000000u)

int32_t MQ2_Initialize(void);
int32_t MQ2_DeInitialize(void);
int32_t MQ2_CONFIG_SetFlags(uint32_t flags);
int32_t MQ2_CONFIG_SetDriverPath(const char* path);
int32_t MQ2_CONFIG_SetLogLevel(uint32_t level);
int32_t MQ2_CONFIG_SetLogPath(const char* directory);
int32_t MQ2_CONFIG_SetLogFileName(const char* fileName);
int32_t MQ2_CONFIG_SetConsoleOutput(int32_t enable);
int32_t MQ2_CONFIG_SetEndOfBusNo(uint32_t busCount);
int32_t MQ2_GetVersionString(char* buffer, int32_t length);
int32_t MQ2_GetLastErrorText(char* buffer, uint32_t length);

int32_t MQ2_DEVICE_GetCount(MQJ_DEVICE_TYPE kind, uint32_t* count);
int32_t MQ2_DEVICE_GetHandle(MQJ_DEVICE_TYPE kind, uint32_t index, uint32_t* handle);
int32_t MQ2_DEVICE_GetType(uint32_t handle, MQJ_DEVICE_TYPE* kind);
int32_t MQ2_DEVICE_GetChildInfo(uint32_t handle, MQJ_DEVICE_TYPE* childKind, uint32_t* childCount);
int32_t MQ2_DEVICE_GetChildHandle(uint32_t handle, uint32_t childIndex, uint32_t* childHandle);

int32_t MQ2_GetDeviceInfo(uint32_t handle, uint32_t item, uint32_t* value);
int32_t MQ2_GetDeviceIDString(uint32_t handle, char* buffer, int32_t length);
int32_t GetInitializationStatus(uint32_t handle, uint32_t* status);
int32_t MQ2_DEVICE_IsIdGroup75C0(uint32_t handle);
int32_t MQ2_DEVICE_IsClockDataAllowed(uint32_t handle);
int32_t MQ2_DEVICE_IsPMLogAllowed(uint32_t handle);

int32_t MQ2_REG_MMRegRead32(uint32_t handle, uint32_t index, uint32_t* value);
int32_t MQ2_REG_MMRegWrite32(uint32_t handle, uint32_t index, uint32_t value);
int32_t MQ2_REG_PCIConfigRegRead32(uint32_t handle, uint8_t offset, uint32_t* value);
int32_t MQ2_REG_PCIConfigRegWrite32(uint32_t handle, uint8_t offset, uint32_t value);
int32_t MQ2_REG_PCIERegRead32(uint32_t handle, uint32_t index, uint32_t* value);
int32_t MQ2_REG_PCIERegWrite32(uint32_t handle, uint32_t index, uint32_t value);
int32_t MQ2_REG_PCIEPortRegRead32(uint32_t handle, uint32_t index, uint32_t* value);
int32_t MQ2_REG_PCIEPortRegWrite32(uint32_t handle, uint32_t index, uint32_t value);
int32_t MQ2_REG_SMNRead(uint32_t handle, uint32_t address, uint32_t size, uint32_t* value);
int32_t MQ2_REG_SMNWrite(uint32_t handle, uint32_t address, uint32_t size, uint32_t value);
int32_t MQ2_REG_SMNRead32(uint32_t handle, uint32_t address, uint32_t* value);
int32_t MQ2_REG_SMNWrite32(uint32_t handle, uint32_t address, uint32_t value);
int32_t MQ2_SMUINDRead32(uint32_t handle, uint32_t index, uint32_t* value);
int32_t MQ2_SMUINDWrite32(uint32_t handle, uint32_t index, uint32_t value);
int32_t MQ2_REG_PCIConfigRead32(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint32_t* value);
int32_t MQ2_REG_PCIConfigWrite32(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint32_t value);
int32_t MQ2_REG_PCIConfigRead16(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint16_t* value);
int32_t MQ2_REG_PCIConfigWrite16(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint16_t value);
int32_t MQ2_REG_PCIConfigRead8(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint8_t* value);
int32_t MQ2_REG_PCIConfigWrite8(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint8_t value);
// A dword of a configuration-space block named by text ("PCIE_HEADER...", "PCIE_CAP", "PCIE_SRIOV_ENH_CAP" ...)
// at an offset inside the block. 1 for an absent function, an unknown name or a block the function lacks.
int32_t MQ2_REG_PCICapRead32(uint8_t bus, uint8_t device, uint8_t function, const char* blockName, uint16_t offset,
                             uint32_t* value);
// With a mask other than 0 the bits outside the mask keep their current state.
int32_t MQ2_REG_PCICapWrite32(uint8_t bus, uint8_t device, uint8_t function, const char* blockName, uint16_t offset,
                              uint32_t value, uint32_t mask);

// Model-specific registers of a CPU core or thread.
int32_t MQ2_REG_MSRRead64(uint32_t handle, uint32_t msr, uint64_t* value);
int32_t MQ2_REG_MSRWrite64(uint32_t handle, uint32_t msr, uint64_t value);
// 64-bit memory-mapped registers of a graphics device by byte offset.
int32_t MQ2_REG_MMIORead64(uint32_t handle, uint32_t offset, uint64_t* value);
int32_t MQ2_REG_MMIOWrite64(uint32_t handle, uint32_t offset, uint64_t value);
// Data-fabric registers of a graphics device: fabric instance, function and register offset.
int32_t MQ2_REG_DFRead32(uint32_t handle, uint8_t instance, uint8_t function, uint16_t offset, uint32_t* value);
int32_t MQ2_REG_DFWrite32(uint32_t handle, uint8_t instance, uint8_t function, uint16_t offset, uint32_t value);
int32_t MQ2_REG_DFRead64(uint32_t handle, uint8_t instance, uint8_t function, uint16_t offset, uint64_t* value);
int32_t MQ2_REG_DFWrite64(uint32_t handle, uint8_t instance, uint8_t function, uint16_t offset, uint64_t value);
// Frame-buffer memory of a graphics device; unit 1 bytes, 2 16-bit words, 3 32-bit words.
int32_t MQ2_GPU_MemRead(uint32_t handle, uint64_t address, void* buffer, uint32_t length, uint32_t unit);
int32_t MQ2_GPU_MemWrite(uint32_t handle, uint64_t address, const void* buffer, uint32_t length, uint32_t unit);

// Video BIOS texts, items 1..9 (1 file name, 2 board name, 3..6 boot-up lines 0..3, 7 ROM information,
// 8 BIOS version, 9 first line of boot-up message 6).
int32_t MQ2_GetVBIOSInfo(uint32_t handle, uint32_t item, char* buffer, uint32_t length);
// Copies the 64 KiB video BIOS image after loading it from a source (1 held image, 2 image file,
// 3 shadow copy at C0000h, 4 ROM, 5 accepted but never served). The buffer must hold 0x10000 bytes.
#define MQ2_VBIOS_IMAGE_SIZE 0x10000u
int32_t MQ2_RetrieveVBIOSImage(uint32_t handle, uint8_t* buffer, uint32_t length, uint32_t* size, int32_t source);
// Writes the device's image to the named file (opened as given), or, for an empty text, to
// "branox<device id in four hex digits>.bin" in the working directory, whose name is copied back into the
// buffer (at most length - 1 characters). 1 for a null buffer, length 0 or a failed write.
int32_t MQ2_DumpVBIOSImage(uint32_t handle, char* buffer, uint32_t length);
// The name of the file the device's image was read from; 1 when it came from another source.
int32_t MQ2_RetrieveVBIOSFilename(uint32_t handle, char* buffer, uint32_t length);
int32_t MQ2_QueryRegistryEntry(uint32_t handle, const char* name, uint32_t* value);
int32_t MQ2_WriteRegistryEntry(uint32_t handle, const char* name, uint32_t value);
int32_t MQ2_QueryRegistryPath(uint32_t handle, char* buffer, uint32_t length);
int32_t MQ2_DEVICE_SetDataAgentEnable(uint32_t handle, uint32_t property, uint32_t enable);
int32_t MQ2_DEVICE_QueryProperty(uint32_t handle, uint32_t property, uint32_t kind, int32_t* first, int32_t* second,
                                 uint8_t* flag);
int32_t MQ2_DEVICE_ControlClockGating(uint32_t handle, uint32_t enable);
int32_t MQ2_DEVICE_ControlPrysMessage(uint32_t handle, uint32_t value);
int32_t MQ2_DEVICE_IsMCMDevice(uint32_t handle, uint32_t* answer);
int32_t MQ2_DEVICE_IsMCMMaster(uint32_t handle, uint32_t* answer);
int32_t MQ2_DEVICE_IsMCMSlave(uint32_t handle, uint32_t* answer);
int32_t MQ2_DEVICE_GetInstanceCount(uint32_t handle, uint32_t* count);
int32_t MQ2_DEVICE_SelectInstance(uint32_t handle, uint32_t instance);
// The per-device word in which pages mark the firmware-data logging they started.
int32_t MQ2_DEVICE_GetActiveLoggers(uint32_t handle, uint32_t* word);
int32_t MQ2_DEVICE_SetActiveLoggers(uint32_t handle, uint32_t word);
// PCIe ports of a die or graphics device (the chip's port hook answers; none by default). 1 for a
// handle that names neither, or an item the port does not serve.
int32_t QueryDevicePortCount(uint32_t handle, uint32_t* count);
int32_t QueryDevicePortItem(uint32_t handle, uint32_t port, uint32_t item, void* buffer);


/* Clocks of a graphics device or CPU die (a die uses its own clock control). Clock ids are public ids
   0..137 (0 SCLK, 1 MCLK, 2 LCLK, 4 DCLK, 5 VCLK, 9 DISPCLK, 11 REFCLK, 12 the main PLL, 94..128 and 137
   PLLs); frequencies are in units of 10 kHz, except the core clocks, which are in MHz. Status 0 done,
   1 failed, refused or a null pointer, 3 no device, no control or an id the call does not serve (3 comes
   before any other argument is looked at), 5 a clock value the control's check refuses (nothing set). No
   exception leaves a function: one that reaches it gives 1 and an Error line. */
typedef uint32_t MQJ_CLOCK_ID;
/* Capability bits: 0x1 readable, 0x2 settable, 0x4 either, 0x20, 0x40 divider readable, 0x80 DPM status,
   0x100, 0x200 divider settable, 0x1000, 0x200000..0x8000000, 0x10000000..0x80000000. */
int32_t MQ2_CLOCK_QueryClock(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* capability);
/* Read flags 0x20000..0x1000000 select the control's read options. */
int32_t MQ2_CLOCK_GetClocks(uint32_t handle, uint32_t* engine, uint32_t* memory, uint32_t flags);
int32_t MQ2_CLOCK_GetClocksInstance(uint32_t handle, uint32_t* engine0, uint32_t* engine1, uint32_t* memory,
                                    uint32_t flags);
/* Set flags: 0x2 restore the boot clocks, 0x10000000 nearest achievable value; a zero clock is not checked.
   Both set calls empty the tool log's message buffer first. */
int32_t MQ2_CLOCK_SetClocks(uint32_t handle, uint32_t engine, uint32_t* engineWord, uint32_t memory,
                            uint32_t* memoryWord, uint32_t flags);
int32_t MQ2_CLOCK_SetClocksInstance(uint32_t handle, uint32_t engine, uint32_t* engineWord, uint32_t memory,
                                    uint32_t* memoryWord, uint32_t flags, uint32_t instance);
int32_t MQ2_CLOCK_SetClock(uint32_t handle, MQJ_CLOCK_ID id, uint32_t frequency, uint32_t flags);
int32_t MQ2_CLOCK_GetClock(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* frequency, uint32_t flags);
/* The flags argument of the PLL and reference reads is ignored. */
int32_t MQ2_CLOCK_GetPLLClock(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* frequency, uint32_t flags);
/* PLL status bits: 0x2 powered, 0x4 powered down, 0x8 full speed, 0x10 bypass. */
int32_t MQ2_CLOCK_GetPLLStatus(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* status);
int32_t MQ2_CLOCK_GetRefClock(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* frequency, uint32_t flags);
/* A divider read above 512.0 gives 1. */
int32_t MQ2_CLOCK_GetClockDivider(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* code, double* value);
int32_t MQ2_CLOCK_SetClockDivider(uint32_t handle, MQJ_CLOCK_ID id, uint32_t flags, double value);
/* Items 1..10: 1 running (0 on, 1 off), 2 (2 when set), 3 (0 on, 1 off), 4..10 single status bits. */
int32_t MQ2_CLOCK_GetClockStatus(uint32_t handle, MQJ_CLOCK_ID id, uint32_t item, uint32_t* value);
/* Instances of a multi-instance clock (1 for others). The instance calls act on the plain clock when
   there is one instance; instance numbers are one byte. */
int32_t MQ2_CLOCK_GetJIRInstCount(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* count);
int32_t MQ2_CLOCK_SetClockInstance(uint32_t handle, MQJ_CLOCK_ID id, uint32_t instance, uint32_t frequency,
                                   uint32_t flags);
int32_t MQ2_CLOCK_GetClockInstance(uint32_t handle, MQJ_CLOCK_ID id, uint32_t instance, uint32_t* frequency,
                                   uint32_t flags);
int32_t MQ2_CLOCK_GetClockInstanceStatus(uint32_t handle, MQJ_CLOCK_ID id, uint32_t instance, uint32_t item,
                                         uint32_t* value);
/* The instance's measured frequency in MHz. */
int32_t MQ2_CLOCK_GetClockInstanceCounter(uint32_t handle, MQJ_CLOCK_ID id, uint32_t instance, uint32_t* value);
int32_t MQ2_CLOCK_EnableDisableClockFeature(uint32_t handle, MQJ_CLOCK_ID id, uint32_t feature,
                                            const uint32_t* enable);
int32_t MQ2_CLOCK_SetDeepSleepFrequency(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* frequency);
/* Graphics devices: items 1..7 one stretcher status byte each, item 8 the stretcher word. */
int32_t MQ2_CLOCK_GetClockStretcherStatus(uint32_t handle, uint32_t item, uint32_t* value);
/* The clock tree. Texts are copied with at most length - 1 characters and a NUL; length 0 gives 1. */
int32_t MQ2_CLOCK_GetClockName(uint32_t handle, MQJ_CLOCK_ID id, char* text, uint32_t length);
int32_t MQ2_CLOCK_GetClockInstanceName(uint32_t handle, MQJ_CLOCK_ID id, uint32_t instance, char* text,
                                       uint32_t length);
int32_t MQ2_CLOCK_GetClockChildCount(uint32_t handle, MQJ_CLOCK_ID id, uint32_t* count);
int32_t MQ2_CLOCK_GetClockChild(uint32_t handle, MQJ_CLOCK_ID id, uint32_t child, MQJ_CLOCK_ID* childId,
                                uint32_t* childInstance);
/* Core clocks of a CPU die, in MHz. Set flags 0x2, 0x4000000 and 0x8000000 become the control's three
   option bytes; the set empties the tool log's message buffer first. */
int32_t MQ2_CLOCK_GetCoreClock(uint32_t handle, uint32_t core, uint32_t* frequency);
int32_t MQ2_CLOCK_SetCoreClock(uint32_t handle, uint32_t core, uint32_t frequency, uint32_t flags);
/* Measured clock counters of the clock-observation control; an index at or above the count gives 1. */
int32_t MQ2_CLOCK_GetNoClockCounters(uint32_t handle, uint32_t* count);
int32_t MQ2_CLOCK_GetClockCounter(uint32_t handle, char* name, uint32_t length, uint16_t index, uint32_t* value);
int32_t MQ2_CLOCK_GetClockCounterInfo(uint32_t handle, uint16_t index, char* name, uint32_t length, uint32_t* word);
int32_t MQ2_CLOCK_GetClockCounterCount(uint32_t handle, uint16_t index, uint32_t* value);
/* Always 3. */
int32_t MQ2_CLOCK_Reserved(uint32_t handle);

/* DPM of a graphics device per component (1 LCLK, 2 SCLK, 3 MCLK, 4 PCIe, 5..17 further clocks, 90..100,
   128). Status 1 for a handle that names no graphics device (not 3). */
typedef int32_t MQJ_DPM_COMPONENT_ID;
/* The power-state control's clock index of a component; 0xFFFFFFFF for a component without one. */
uint32_t MQ2_CLOCK_TranslateClockId(MQJ_DPM_COMPONENT_ID component);
/* Control ids: 1 DPM on (2) or off (0), 2 current level, 5 level count, 8 state byte, 9 DPM off, 10 forced,
   11 activity (3 when not known). The value is set to 0 first. */
int32_t MQ2_CLOCK_GetDPMStatus(uint32_t handle, MQJ_DPM_COMPONENT_ID component, int32_t controlId, uint32_t* value);
/* Control id 1: DPM on for value 2, off for any other; 1 when the control refuses, 3 without a control. */
int32_t MQ2_CLOCK_SetDPMControl(uint32_t handle, MQJ_DPM_COMPONENT_ID component, int32_t controlId, uint32_t value);
/* Control id 6: the level's information text within length bytes; component 92 the level's voltage ("%.2f")
   with the colour word 0xFF000000 above and 0x0000FF00 below the fused reference. */
int32_t MQ2_CLOCK_GetDPMStateInfo(uint32_t handle, MQJ_DPM_COMPONENT_ID component, int32_t controlId, uint32_t state,
                                  char* text, uint32_t length, uint32_t* colour);
/* Control id 7: whether the level is enabled, and switching it. */
int32_t MQ2_CLOCK_GetDPMStateStatus(uint32_t handle, MQJ_DPM_COMPONENT_ID component, int32_t controlId, uint32_t state,
                                    uint8_t* active);
int32_t MQ2_CLOCK_SetDPMStateControl(uint32_t handle, MQJ_DPM_COMPONENT_ID component, int32_t controlId, uint32_t state,
                                     uint32_t enable);

/* Fuses of a graphics device. Status 1 without a device or fuse control, or when the control refuses; 3 for
   a device of another kind. */
int32_t MQ2_EFUSE_GetFuseCount(uint32_t handle, uint32_t* count);
/* The text (within length bytes) and word of one entry; the text starts empty, the word 0, the flag 1. */
int32_t MQ2_EFUSE_GetFuseInfo(uint32_t handle, uint32_t index, char* text, uint32_t length, uint32_t* word,
                              uint32_t* flag);
/* A dump of fuse bits firstBit..lastBit of a die. *text points at the calling thread's dump text, which its
   next call of this function replaces: copy the text before calling again. */
int32_t MQ2_EFUSE_ReadFuseByIndex(uint32_t handle, uint8_t mode, uint32_t dieType, uint32_t dieIndex, uint32_t firstBit,
                                  uint32_t lastBit, const char** text, uint32_t* length);
int32_t MQ2_EFUSE_SendFuseCommand(uint32_t handle, uint32_t first, uint32_t second);

/* PCIe debug of a graphics device or CPU die: public ids translated to the PCIe control's own; status 0 when
   the control's operation succeeds, 1 otherwise (no device, another kind, no control, an id the tables do
   not list, a refusal). */
int32_t MQ2_PCIE_GetDebugStatus(uint32_t handle, uint32_t id, uint32_t* buffer, uint32_t word);
int32_t MQ2_PCIE_SetDebugControl(uint32_t handle, uint32_t id, uint32_t value);
int32_t MQ2_PCIE_SetDebugParameter(uint32_t handle, uint32_t id, const int32_t* values, const char* text);
/* PHY eye capture: the control's parse of one lane's collected buffers (the eye parser's argument list:
   buffers, trailer, lane, file stem, minimum width in UI, write-report option (low byte), report text of
   1024 bytes, result of seven words, minimum height, pass flag). */
int32_t MQ2_PCIE_CapturePhyEye(uint32_t handle, const int32_t* pbuffer1, const int32_t* pbuffer2, const char* trailer,
                               int32_t lane, const char* fileStem, double minWidthUI, uint32_t writeReport,
                               char* reportText, uint32_t* result, uint32_t minHeight, int32_t* pass);
/* The parsed eye image: pixels (three bytes each, room for 2560 x 128), ten-word size record, and label
   texts of 512 bytes each; any may be null but the pixels. */
int32_t MQ2_PCIE_ParsePhyEye(uint32_t handle, uint8_t* pixels, uint32_t* sizeBuf, char* labelTop, char* labelBottom);
/* PHY margining: CPU dies only. PhyMargining hands (a, b as one byte, d, e, f, g, c as one byte) to the
   die's PCIe control: the third argument moves to the end. The parallel run reduces its last argument to
   one byte. */
int32_t MQ2_PCIE_PhyMargining(uint32_t handle, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f,
                              uint32_t g);
int32_t MQ2_PCIE_Phy2DMarginingParallel(uint32_t handle, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);
int32_t MQ2_PCIE_Phy2DMarginingSlice(uint32_t handle, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

/* Firmware test messages of a CPU-tree or graphics device's SMU debug control. Status 1 without a device,
   3 for another kind, no control or a message index at or past the count (GetMessageDescription: 1).
   Outputs are cleared first; texts are copied with at most length - 1 characters and a NUL. */
int32_t MQ2_SMUDEBUG_GetMessageCount(uint32_t handle, uint32_t* count);
int32_t MQ2_SMUDEBUG_GetMessageId(uint32_t handle, uint32_t index, uint32_t* id);
int32_t MQ2_SMUDEBUG_GetMessageName(uint32_t handle, uint32_t index, char* text, uint32_t length);
int32_t MQ2_SMUDEBUG_GetMessageDescription(uint32_t handle, uint32_t index, char* text, uint32_t length);
int32_t MQ2_SMUDEBUG_GetArgumentCount(uint32_t handle, uint32_t index, uint32_t* count);
int32_t MQ2_SMUDEBUG_GetArgumentInfo(uint32_t handle, uint32_t index, uint32_t argument, uint32_t* kind,
                                     uint32_t* valueList, uint32_t* minimum, uint32_t* maximum, uint32_t* hexadecimal,
                                     uint32_t* shift);
/* Also known to callers as MQ2_SMUDEBUG_GetMessageHasOutput. */
int32_t MQ2_SMUDEBUG_HasOutput(uint32_t handle, uint32_t index, uint32_t* flag);
/* Sends the catalogue message id with the caller's first min(count, the catalogue's count) words, the rest
   zero; null words with a count above 0 give 1. size is not used. */
int32_t MQ2_SMUDEBUG_SendMessage(uint32_t handle, uint32_t id, uint32_t count, const uint32_t* words, uint32_t size,
                                 uint32_t* responseLength);
int32_t MQ2_SMUDEBUG_GetMessageResponseText(uint32_t handle, uint32_t id, char* text, uint32_t length);
/* A raw message through mailbox kind 0..4 of the device's SMC control (2 the test mailbox); 1 for another
   kind, a mailbox the family lacks, null words with a count above 0 or a refusal. */
int32_t MQ2_SMC_SendMessage(uint32_t handle, uint32_t kind, uint32_t id, uint32_t count, const uint32_t* words,
                            uint32_t resultCount, uint32_t* results);
/* A firmware table from the file (opened as given) with the table message's value; graphics devices only. */
int32_t MQ2_SMC_TableSend(uint32_t handle, const char* path, uint32_t value);
/* AVFS lists 0 fuses, 1 VFT table, 2 margin table (the SMC control's; no family has items: 1), 3 the fuse
   entries of MQ2_EFUSE_GetFuseCount/GetFuseInfo. Also known to callers as GetTableEntryCount/GetTableEntry. */
int32_t MQ2_AVFS_GetItemCount(uint32_t handle, uint32_t list, uint32_t* count);
int32_t MQ2_AVFS_GetItemInfo(uint32_t handle, uint32_t list, uint32_t index, char* text, uint32_t length,
                             uint32_t* value, uint32_t* flag);

/* Thermal monitors, configuration, tuning and external sensors of a graphics device's thermal control.
   TMON control id 1 (the force switch) only. The TMON and configuration calls give 1 without a control; the
   tuning and sensor calls 3 (the sensor calls also for a sensor type the control lacks). */
int32_t MQ2_VCTF_GetTMONCapabilities(uint32_t handle, uint32_t tmon, uint32_t* capabilities);
int32_t MQ2_VCTF_GetTMONStatus(uint32_t handle, uint32_t tmon, uint32_t controlId, uint8_t* value);
int32_t MQ2_VCTF_SetTMONStatus(uint32_t handle, uint32_t tmon, uint32_t controlId, uint32_t value);
/* Parameter 1: the control's configuration word. */
int32_t MQ2_VCTF_ConfigThermalParameters(uint32_t handle, uint32_t parameter, int32_t value);
int32_t MQ2_VCTF_GetThermalTuneParamFromPPTable(uint32_t handle, int32_t parameter, uint32_t* value);
int32_t MQ2_VCTF_SetThermalTuneParam(uint32_t handle, int32_t parameter, uint32_t value);
/* Sensor kinds 1 and 2 the two external groups (types 157, 158), 3 the single sensor of type 39 (temperature
   only; no index). Names are copied with at most length - 1 characters and a NUL. */
int32_t MQ2_VCTF_GetExtSensorName(uint32_t handle, uint32_t kind, uint32_t index, char* text, uint32_t length);
int32_t MQ2_VCTF_GetExtSensorTemperature(uint32_t handle, uint32_t kind, uint32_t index, float* temperature);
int32_t MQ2_VCTF_GetExtTempSensorCount(uint32_t handle, uint32_t kind, uint32_t* count);

/* Voltages and currents. Voltage ids 0..84 and 255 (0 VDDC, 1 VDDCI, 2 MVDDC, 3 MVDDQ, 8 VDDGfx, 12 VDDCR_CPU,
   13 VDDCR_SOC, 16 VDDCI_MEM, 17 VDDIO_MEM, 18 VDDCR_HBM) map to the voltage controls' rails; volts and
   amperes as double. Methods: 0 every method in order, 1 hardware, 2 VID, 3 power state; the method used is
   reported as 1..3. Status 0 done, 1 failed, 3 not supported. */
typedef uint32_t MQJ_VCTF_VOLTAGE_ID;
/* The rail of a voltage id; 0xFFFFFFFF for an id without one. */
uint32_t MQ2_VCTF_MapVoltageIdToRail(MQJ_VCTF_VOLTAGE_ID id);
/* A control's rail capability bits as the interface passes them: bits 0..2 kept, 4..6 moved to 3..5. */
uint32_t MQ2_VCTF_PackRailCaps(uint32_t bits);
int32_t MQ2_VCTF_QueryVoltageControlCapability(uint32_t handle, uint32_t id);
int32_t MQ2_VCTF_DetectVoltageControlDevice(uint32_t handle, uint32_t kind);
int32_t MQ2_VCTF_GetVoltage(uint32_t handle, double* volts, MQJ_VCTF_VOLTAGE_ID id, uint32_t method, uint32_t* used);
int32_t MQ2_VCTF_SetVoltage(uint32_t handle, MQJ_VCTF_VOLTAGE_ID id, uint32_t method, uint32_t* used, double volts);
int32_t MQ2_VCTF_QueryVoltageCap(uint32_t handle, MQJ_VCTF_VOLTAGE_ID id, uint32_t method, uint32_t* word);
/* values must hold MQ2_VCTF_VOLTAGE_LIST_SIZE entries; a control with a longer list is refused. */
#define MQ2_VCTF_VOLTAGE_LIST_SIZE 256u
int32_t MQ2_VCTF_GetVoltageList(uint32_t handle, int32_t* values, int32_t* count, MQJ_VCTF_VOLTAGE_ID id,
                                uint32_t method);
int32_t MQ2_VCTF_GetVoltageTable(uint32_t handle, uint32_t* table, uint32_t capacity, MQJ_VCTF_VOLTAGE_ID id);
int32_t MQ2_VCTF_LoadVoltageLookupTable(uint32_t handle, const char* table, uint32_t unused, MQJ_VCTF_VOLTAGE_ID id);
int32_t MQ2_VCTF_QueryCurrentControlCapability(uint32_t handle, uint32_t id);
/* Current ids 0..6. */
int32_t MQ2_VCTF_GetCurrent(uint32_t handle, double* amperes, uint32_t id);
/* Also known to callers as MQ2_VCTF_QueryCurrentTelemetrySupport. 0 yes, 1 no. */
int32_t MQ2_VCTF_IsCurrentTelemetrySupported(uint32_t handle, uint32_t id);
int32_t MQ2_VCTF_QuerySvi2TelemetryCapability(uint32_t handle, MQJ_VCTF_VOLTAGE_ID id, uint32_t* word);
/* Parameters 0..3. */
int32_t MQ2_VCTF_GetSVITelemetry(uint32_t handle, MQJ_VCTF_VOLTAGE_ID id, uint32_t parameter, float* value);
/* The regulators' vendor information within length bytes (flag 0 only). */
int32_t MQ2_VCTF_QueryVRVendorInfo(uint32_t handle, uint32_t flag, char* info, uint32_t length);
int32_t MQ2_VCTF_IsDisplayVRPowerDetailsSupported(uint32_t handle, uint8_t* supported);
int32_t MQ2_VCTF_DisplayVRPowerDetails(uint32_t handle);
/* Reserved: 3. */
int32_t MQ2_VCTF_Reserved1(uint32_t handle);
int32_t MQ2_VCTF_Reserved2(uint32_t handle);
int32_t MQ2_VCTF_Reserved3(uint32_t handle);
int32_t MQ2_VCTF_Reserved4(uint32_t handle);
int32_t MQ2_VCTF_Reserved5(uint32_t handle);
int32_t MQ2_VCTF_Reserved6(uint32_t handle);
int32_t MQ2_VCTF_Reserved7(uint32_t handle);
int32_t MQ2_VCTF_Reserved8(uint32_t handle);
int32_t MQ2_VCTF_Reserved9(uint32_t handle);
int32_t MQ2_VCTF_Reserved10(uint32_t handle);

#ifdef __cplusplus
}

#include <string>

// Assigns the whole enumeration warning text and answers 0 when the last enumeration left warnings;
// 1 (text untouched) otherwise.
int32_t MQ2_GetEnumerationWarnings(std::string& warnings);
#endif
