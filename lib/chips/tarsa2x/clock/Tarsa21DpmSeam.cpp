// The DPM seam of the Tarsa2x clock control over the device's Gavrel control.
#include "chips/tarsa2x/clock/Tarsa21DpmSeam.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"

ITarsa21Dpm* GetTarsa21Dpm(CTarsa21GraphicsDevice* device)
{
    // The family's Gavrel control answers here once it is part of the build; asking the getter now keeps the
    // device's heading and creation order as they will be.
    if (device == nullptr || device->GetGavrelControl() == nullptr)
        return nullptr;
    return nullptr;
}
