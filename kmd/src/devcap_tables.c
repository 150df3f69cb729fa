/* The built-in capability database and mobile list: the rows known to this build. Devices without an
 * entry have no capability record and no golden-settings lists. */
#include "devcap_tables.h"

const device_capability_entry DeviceCapabilityTbl[] = {
    {0x82, 0x3C, 0x7300, DEVCAP_WILDCARD, DEVCAP_WILDCARD, {0, 0}, 0, 0, 0},
    {0, 0, 0, 0, 0, {0, 0}, 0, 0, 0},
};

const devcap_mobile_pair TtlMobileAsicTbl[] = {
    {0x66AF, 0xF3},
    {0x66AF, 0xF6},
    {0x67DF, 0x3E},
    {0, 0},
};
