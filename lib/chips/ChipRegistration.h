// Registers the device classes of every chip family built here with the device registry.
#pragma once

// Safe to call more than once; the flat interfaces call it before the first enumeration.
void RegisterChipDeviceClasses();
