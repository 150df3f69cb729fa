// Registers the device classes of every chip family built here with the device registry.
#include "chips/ChipRegistration.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"

void RegisterChipDeviceClasses()
{
    RegisterTarsa2xDeviceClasses();
}
