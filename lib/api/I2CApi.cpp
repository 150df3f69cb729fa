// First-generation I2C entry points over the device's I2C control.
#include "api/VestrelI2C.h"

#include "api/ApiCore.h"
#include "controls/I2CControl.h"
#include "device/Device.h"

#include <mutex>
#include <shared_mutex>

using namespace hvx::api;

namespace {
// The device's I2C control under the device guard, or null (3 in `missing` for a bad handle).
template <typename Body> int32_t withControl(DeviceData* device, const char* name, Body body)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, name);
    if (resolved == nullptr)
        return 3;
    CI2CControl* i2c = resolved->GetI2CControl();
    if (i2c == nullptr)
        return 1;
    return body(*i2c);
}

// Width 0, 1, 2 reach the control as 1, 2, 4; another width is refused.
bool widthMode(uint32_t width, uint32_t& mode)
{
    if (width > 2)
        return false;
    mode = 1u << width;
    return true;
}

constexpr int32_t kHardwareLines[10] = {1, 2, 3, 4, 8, 5, 6, 7, 9, 10};
} // namespace

extern "C" {

int32_t VESTREL_I2C_SetLine(DeviceData* device, uint32_t line)
{
    return withControl(device, "VESTREL_I2C_SetLine", [&](CI2CControl& i2c) {
        const int32_t hardware = line < 10 ? kHardwareLines[line] : 255;
        return i2c.SetDDCLine(hardware) ? 0 : 1;
    });
}

int32_t VESTREL_I2C_SetLine_Debug(DeviceData* device, uint32_t line)
{
    return withControl(device, "VESTREL_I2C_SetLine_Debug", [&](CI2CControl& i2c) {
        const int32_t hardware = line < 10 ? kHardwareLines[line] : 255;
        return i2c.SetDDCLineDebug(hardware) ? 0 : 1;
    });
}

int32_t VESTREL_I2C_SetData(DeviceData* device, int16_t count, uint8_t* data, uint32_t width, uint32_t* status)
{
    if (count < 0 || (data == nullptr && count > 0))
        return 1;
    uint32_t mode = 0;
    if (!widthMode(width, mode)) {
        if (status)
            *status = 1;
        return 1;
    }
    return withControl(device, "VESTREL_I2C_SetData", [&](CI2CControl& i2c) {
        uint32_t bus = 0;
        if (!i2c.DC_I2C_Setdata(static_cast<uint16_t>(count), data, mode, &bus))
            return 1;
        if (status)
            *status = bus;
        return 0;
    });
}

int32_t VESTREL_I2C_GetData(DeviceData* device, uint8_t address, int16_t count, uint8_t* buffer, uint32_t width,
                            uint32_t* status)
{
    if (count < 0 || (buffer == nullptr && count > 0))
        return 1;
    uint32_t mode = 0;
    if (!widthMode(width, mode))
        return 1;
    return withControl(device, "VESTREL_I2C_GetData", [&](CI2CControl& i2c) {
        uint32_t bus = 0;
        if (!i2c.DC_I2C_Getdata(address, static_cast<uint16_t>(count), buffer, mode, &bus))
            return 1;
        if (status)
            *status = bus;
        return 0;
    });
}

int32_t VESTREL_I2C_ReadDataFromOffset(DeviceData* device, uint8_t address, uint8_t offset, int16_t count,
                                       uint8_t* buffer, uint32_t width, uint32_t* status)
{
    if (count < 0 || (buffer == nullptr && count > 0))
        return 1;
    uint32_t mode = 0;
    if (!widthMode(width, mode)) {
        if (status)
            *status = 1;
        return 1;
    }
    return withControl(device, "VESTREL_I2C_ReadDataFromOffset", [&](CI2CControl& i2c) {
        uint32_t bus = 0;
        // The controls take the slave's write address and set the read bit themselves for the read phase.
        const uint8_t slave = static_cast<uint8_t>(address & 0xFEu);
        if (!i2c.ReadI2CDataFromOffset(slave, offset, buffer, static_cast<uint16_t>(count), mode, &bus))
            return 1;
        if (status)
            *status = bus;
        return 0;
    });
}

int32_t VESTREL_I2C_FreeBus(DeviceData* device)
{
    return withControl(device, "VESTREL_I2C_FreeBus", [](CI2CControl& i2c) {
        uint32_t status = 0;
        return i2c.FreeBus(&status) ? 0 : 1;
    });
}

int32_t VESTREL_I2C_SetI2CClock(DeviceData* device, uint32_t clock, uint32_t* newClock)
{
    return withControl(device, "VESTREL_I2C_SetI2CClock", [&](CI2CControl& i2c) {
        i2c.SetI2CClock(clock);
        if (newClock)
            *newClock = i2c.GetI2CClock();
        return 0;
    });
}

int32_t VESTREL_I2C_GetI2CClock(DeviceData* device, uint32_t* clock)
{
    return withControl(device, "VESTREL_I2C_GetI2CClock", [&](CI2CControl& i2c) {
        if (clock)
            *clock = i2c.GetI2CClock();
        return 0;
    });
}

int32_t VESTREL_I2C_RequestLock(DeviceData* device)
{
    return withControl(device, "VESTREL_I2C_RequestLock", [](CI2CControl& i2c) { return i2c.RequestLock() ? 0 : 1; });
}

int32_t VESTREL_I2C_ReleaseLock(DeviceData* device)
{
    return withControl(device, "VESTREL_I2C_ReleaseLock", [](CI2CControl& i2c) { return i2c.ReleaseLock() ? 0 : 1; });
}

} // extern "C"
