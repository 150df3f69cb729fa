/* First-generation entry points of the display-controller counters, the video decoder's status and error
   counter, and the temperature configuration. The counter and decoder calls forward to the second-generation
   families with the device's second-generation handle; they answer 1 for a handle that names no device and
   leave their outputs untouched on any failure. */
#pragma once

#include <stdint.h>

#include "api/Vestrel.h"

#ifdef __cplusplus
extern "C" {
#endif

int32_t VESTREL_DC_SetSWCounterStatus(DeviceData* device, uint32_t on);
int32_t VESTREL_DC_GetNoOfControllers(DeviceData* device, uint32_t* count);
int32_t VESTREL_DC_GetNoOfCounters(DeviceData* device, uint32_t* count);
int32_t VESTREL_DC_GetCounterName(DeviceData* device, uint32_t counter, char* buffer, uint32_t length);
int32_t VESTREL_DC_RefreshCounters(DeviceData* device, uint32_t controller);
int32_t VESTREL_DC_ReadCounter(DeviceData* device, uint32_t controller, uint32_t counter, uint32_t* value);
int32_t VESTREL_DC_EnableCounter(DeviceData* device, uint32_t controller, uint32_t on);
int32_t VESTREL_DC_ResetCounter(DeviceData* device, uint32_t controller);
int32_t VESTREL_DC_GetNoOfCommonCounters(DeviceData* device, uint32_t* count);
int32_t VESTREL_DC_GetCommonCounterName(DeviceData* device, uint32_t counter, char* buffer, uint32_t length);
int32_t VESTREL_DC_RefreshCommonCounters(DeviceData* device);
int32_t VESTREL_DC_ReadCommonCounter(DeviceData* device, uint32_t counter, uint32_t* value);
int32_t VESTREL_DC_EnableCommonCounter(DeviceData* device, uint32_t on);
int32_t VESTREL_DC_ResetCommonCounter(DeviceData* device);

/* item 2 decoder state, 3 decode error state, 4 error counter available; of the decoder's first instance. */
int32_t VESTREL_JOQ_GetJOQStatus(DeviceData* device, uint32_t item, uint32_t* value);
/* Counter 1 only: the decode error counter; 1 otherwise or without a decoder control. */
int32_t VESTREL_JOQ_GetCounter(DeviceData* device, uint32_t counter, uint32_t* value);
/* Commands 1 to 5 on the decoder's first instance; 0 on success, 1 otherwise. */
int32_t VESTREL_JOQ_SetJOQControl(DeviceData* device, uint32_t command);

/* Item 1: software averaging of the on-die temperature readings on (value 1) or off; logged. 3 without a
   thermal control or for another item. */
int32_t VESTREL_VCTF_SetTemperatureConfig(DeviceData* device, uint32_t item, uint32_t value);

#ifdef __cplusplus
}
#endif
