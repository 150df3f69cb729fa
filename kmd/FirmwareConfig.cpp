// The reader of "firmware.ucfg".
#include "kmd/MicrocodeLoader.h"

#include "kmd/KmdLog.h"

bool CMicrocodeLoader::LoadFirmwareConfig(const char*) { return false; }
