// The CGS driver-service callbacks handed to the graphics-core and SMU code.
#include "kmd/KMDInterface.h"

bool CgsFillServicesTable(CgsServicesTable* table, CgsHandle* handle) { return table && handle; }
