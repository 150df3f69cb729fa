// The first-generation entry points of the memory pages beyond the memory-controller family: the
// error-detection counters (VESTREL_EDC_*), EDC injection, training times, channel names and the training
// quality check (VESTREL_MC_*), the DPM monitor status, one SMC message and the serial-id bytes.
// Statuses: 0 done, 1 bad handle or failure, 3 the device has no control for it.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DeviceData DeviceData;

/* Error-detection counters; names are copied with at most length - 1 characters and a NUL. */
int32_t VESTREL_EDC_GetMCTiles(DeviceData* device, uint32_t* count);
int32_t VESTREL_EDC_GetMCTileName(DeviceData* device, uint32_t tile, char* buffer, uint32_t length);
int32_t VESTREL_EDC_GetNoOfCounters(DeviceData* device, uint32_t* counters, uint32_t* fields, uint32_t* third);
int32_t VESTREL_EDC_GetCounterProperty(DeviceData* device, uint32_t tile, uint32_t counter, uint32_t* bits);
int32_t VESTREL_EDC_GetCounterName(DeviceData* device, uint32_t tile, uint32_t counter, char* buffer,
                                   uint32_t length);
int32_t VESTREL_EDC_GetCounterEventName(DeviceData* device, uint32_t tile, uint32_t counter, char* buffer,
                                        uint32_t length);
int32_t VESTREL_EDC_GetErrorRateFieldName(DeviceData* device, uint32_t tile, uint32_t field, char* buffer,
                                          uint32_t length);
int32_t VESTREL_EDC_SetEventID(DeviceData* device, uint32_t tile, uint32_t counter, uint32_t event);
int32_t VESTREL_EDC_ResetCounters(DeviceData* device, uint32_t tile);
/* 3 also when the control could not latch. */
int32_t VESTREL_EDC_LatchCounters(DeviceData* device, uint32_t tile);
int32_t VESTREL_EDC_ReadCounter(DeviceData* device, uint32_t tile, uint32_t counter, uint64_t* value);
int32_t VESTREL_EDC_ReadErrorRateField(DeviceData* device, uint32_t tile, uint32_t field, double* value);
int32_t VESTREL_EDC_HasEDCHardwareCountBug(DeviceData* device, uint32_t* flag);
int32_t VESTREL_EDC_HasARBCounters(DeviceData* device, uint32_t* flag);

/* EDC error injection (index ignored): counter and channel of the read or write side. */
int32_t VESTREL_MC_GetEDCReadErrorInjection(DeviceData* device, uint32_t index, uint32_t* counter, uint32_t* channel);
int32_t VESTREL_MC_SetEDCReadErrorInjection(DeviceData* device, uint32_t index, uint32_t counter, uint32_t channel);
int32_t VESTREL_MC_GetEDCWriteErrorInjection(DeviceData* device, uint32_t index, uint32_t* counter, uint32_t* channel);
int32_t VESTREL_MC_SetEDCWriteErrorInjection(DeviceData* device, uint32_t index, uint32_t counter, uint32_t channel);
/* The longest training time and the XCLK period; 3 also when the control reports a failure. */
int32_t VESTREL_MC_GetMaxTrainigTime(DeviceData* device, uint32_t* time, uint32_t* xclkPeriod);
int32_t VESTREL_MC_MaxTrainigTimeReset(DeviceData* device, uint32_t unused);
int32_t VESTREL_MC_GetChannels(DeviceData* device, uint32_t* count);
int32_t VESTREL_MC_GetSubChannels(DeviceData* device, uint32_t* count);
int32_t VESTREL_MC_GetChannelName(DeviceData* device, uint32_t channel, char* buffer, uint32_t length);
int32_t VESTREL_MC_GetSubChannelName(DeviceData* device, uint32_t subChannel, char* buffer, uint32_t length);
/* Control 1 the quality-check size, 2 its enable; other ids give 1. */
int32_t VESTREL_MC_SetQualityCheckControl(DeviceData* device, uint32_t control, uint32_t channel, uint32_t value);
int32_t VESTREL_MC_GetQualityCheckControl(DeviceData* device, uint32_t control, uint32_t channel, uint32_t* value);
/* Type 1 trainings, 2 retrainings; other types give 1. */
int32_t VESTREL_MC_GetTrainingCount(DeviceData* device, uint32_t channel, uint32_t type, uint32_t* count);
int32_t VESTREL_MC_ResetTrainingCount(DeviceData* device, uint32_t channel, uint32_t type);
/* Counters 1..4: failures, failing DATA, EDC and DBI bits; other ids give 1. */
int32_t VESTREL_MC_GetQualityCheckCounter(DeviceData* device, uint32_t subChannel, uint32_t counter, uint32_t* value);
int32_t VESTREL_MC_ResetQualityCheckCounter(DeviceData* device, uint32_t subChannel, uint32_t counter);

/* Public DPM-monitor status ids 1..10, read through the clock control. */
int32_t VESTREL_DPM_GetDPMMonitorStatus(DeviceData* device, uint32_t id, uint32_t* value);
/* One SMC message; argument and result may be null (the message alone). 0 when the firmware did it. */
int32_t VESTREL_SMC_SendMsg(DeviceData* device, uint32_t message, uint32_t* argument, uint32_t* result);
/* The serial-id data of the device's second-generation twin. */
int32_t VESTREL_SID_GetSerialIdDataSizeInBytes(DeviceData* device, int32_t* size);
int32_t VESTREL_SID_GetSerialIDData(DeviceData* device, uint32_t index, uint8_t* byte);

#ifdef __cplusplus
}
#endif
