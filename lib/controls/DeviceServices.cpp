// The device services the control bases use, as the device layer installed them.
#include "controls/DeviceServices.h"

#include <stdexcept>

namespace hvx::controls {
namespace {

DeviceServices& table()
{
    static DeviceServices services;
    return services;
}

} // namespace

void InstallDeviceServices(const DeviceServices& services)
{
    table() = services;
}

const DeviceServices& Services()
{
    return table();
}

CDevice* AsDevice(CGraphicsDevice* device)
{
    return device && table().graphicsAsDevice ? table().graphicsAsDevice(device) : nullptr;
}
CDevice* AsDevice(CCPUDevice* device)
{
    return device && table().cpuAsDevice ? table().cpuAsDevice(device) : nullptr;
}
std::uint32_t MMRead32(CGraphicsDevice* device, std::uint32_t index)
{
    return device && table().mmRead32 ? table().mmRead32(device, index) : 0xFFFFFFFFu;
}
bool MMWrite32(CGraphicsDevice* device, std::uint32_t index, std::uint32_t value)
{
    return device && table().mmWrite32 && table().mmWrite32(device, index, value);
}
std::uint32_t SMCRead32(CGraphicsDevice* device, std::uint32_t address)
{
    if (!device || !table().smcRead32)
        throw std::logic_error("Not supported");
    return table().smcRead32(device, address);
}
void SMCWrite32(CGraphicsDevice* device, std::uint32_t address, std::uint32_t value)
{
    if (!device || !table().smcWrite32)
        throw std::logic_error("Not supported");
    table().smcWrite32(device, address, value);
}
const std::uint8_t* VBIOSImage(CGraphicsDevice* device)
{
    return device && table().vbiosImage ? table().vbiosImage(device) : nullptr;
}
std::uint32_t VBIOSImageSize(CGraphicsDevice* device)
{
    return device && table().vbiosImageSize ? table().vbiosImageSize(device) : 0;
}
std::uint32_t Segment(CGraphicsDevice* device)
{
    return device && table().segment ? table().segment(device) : 0;
}
std::uint32_t BusNumber(CGraphicsDevice* device)
{
    return device && table().busNumber ? table().busNumber(device) : 0;
}
std::uint32_t DevFn(CGraphicsDevice* device)
{
    return device && table().devFn ? table().devFn(device) : 0;
}
void MicroSecondDelay(CGraphicsDevice* device, std::uint32_t microseconds)
{
    if (device && table().microSecondDelay)
        table().microSecondDelay(device, microseconds);
}
std::uint32_t StoredLeakageID(CGraphicsDevice* device)
{
    return device && table().storedLeakageID ? table().storedLeakageID(device) : 0;
}
float StoredLeakageValue(CGraphicsDevice* device)
{
    return device && table().storedLeakageValue ? table().storedLeakageValue(device) : 0.0f;
}
std::uint64_t StoredSerialID(CGraphicsDevice* device)
{
    return device && table().storedSerialID ? table().storedSerialID(device) : 0;
}
vestrel::CPCIDevice* PCIDeviceOf(CDevice* device)
{
    return device && table().pciDevice ? table().pciDevice(device) : nullptr;
}
CI2CControl* I2CControlOf(CGraphicsDevice* device)
{
    return device && table().i2cControl ? table().i2cControl(device) : nullptr;
}
CVoltageControl* VoltageControlOf(CGraphicsDevice* device)
{
    return device && table().voltageControl ? table().voltageControl(device) : nullptr;
}

} // namespace hvx::controls
