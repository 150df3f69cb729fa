/* The built-in tables behind the capability accessors. */
#ifndef KMD_SRC_DEVCAP_TABLES_H
#define KMD_SRC_DEVCAP_TABLES_H

#include "devcap.h"

extern const device_capability_entry DeviceCapabilityTbl[];
extern const devcap_mobile_pair TtlMobileAsicTbl[];

#endif
