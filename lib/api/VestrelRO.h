// The ring-oscillator capture calls of the first-generation interface. A handle whose device has no
// ring-oscillator capture control answers 3 ("RO Capture control not supported on this device" as the
// last error); a refusal of the control answers 1; an exception inside the control is logged and answers 1.
#pragma once

#include <stdint.h>

#include "api/Vestrel.h"

#ifdef __cplusplus
extern "C" {
#endif

int32_t VESTREL_RO_GetROSTypeCount(DeviceData* device, uint32_t* count);
int32_t VESTREL_RO_GetROSTypeInfo(DeviceData* device, uint32_t type, uint32_t* id, char* name, int32_t length);
// enable 1 enables the type, any other value disables it.
int32_t VESTREL_RO_EnableROSType(DeviceData* device, uint32_t type, uint32_t enable);
int32_t VESTREL_RO_GetROSTypeConfigCount(DeviceData* device, uint32_t type, uint32_t* count);
int32_t VESTREL_RO_GetROSTypeConfigName(DeviceData* device, uint32_t type, uint32_t config, char* name,
                                        int32_t length);
int32_t VESTREL_RO_GetROSTypeConfig(DeviceData* device, uint32_t type, uint32_t* config, uint32_t* gateCount);
int32_t VESTREL_RO_SetROSTypeConfig(DeviceData* device, uint32_t type, uint32_t config);
int32_t VESTREL_RO_GetROSTypeEnableCount(DeviceData* device, uint32_t type, uint32_t* current, uint32_t* minimum,
                                         uint32_t* maximum);
int32_t VESTREL_RO_SetROSTypeEnableCount(DeviceData* device, uint32_t type, uint32_t count);
// format 1: raw counts; any other value: processed values. Always 0.
int32_t VESTREL_RO_CaptureFormat(DeviceData* device, uint32_t format);
// The directory of the capture files a later start creates (empty: the working directory). Always 0.
int32_t VESTREL_RO_SetOutputDirectory(DeviceData* device, const char* directory);
int32_t VESTREL_RO_GetROSInstanceCount(DeviceData* device, uint32_t* count);
int32_t VESTREL_RO_GetROSInstanceInfo(DeviceData* device, uint32_t instance, int32_t* id, char* name,
                                      uint32_t length, double* x, double* y);
// kind 1: the raw counter; any other kind: the counter over the capture's time base (MHz).
int32_t VESTREL_RO_GetROSInstanceData(DeviceData* device, uint32_t instance, int32_t kind, double* value);
int32_t VESTREL_RO_UpdateROSInstanceData(DeviceData* device, uint32_t type, uint32_t config, uint32_t enableCount);
// control 0 probe, 1 start (log reset), 2 flush, 3 one sample with text as its time stamp, 4 close.
int32_t VESTREL_RO_CaptureControl(DeviceData* device, uint32_t control, const char* text);

#ifdef __cplusplus
}
#endif
