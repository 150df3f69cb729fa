// What the control bases ask of their device. The device model sits above this layer, so it hands these
// services down at start-up (lib/device/ControlServices.cpp); until then every answer says "not there".
#pragma once

#include <cstdint>

class CDevice;
class CGraphicsDevice;
class CCPUDevice;
class CI2CControl;
class CVoltageControl;
namespace vestrel {
class CPCIDevice;
}

namespace hvx::controls {

// One entry per device operation the control bases use. A null entry answers as a device without it.
struct DeviceServices {
    CDevice* (*graphicsAsDevice)(CGraphicsDevice*) = nullptr;
    CDevice* (*cpuAsDevice)(CCPUDevice*) = nullptr;
    std::uint32_t (*mmRead32)(CGraphicsDevice*, std::uint32_t index) = nullptr;
    bool (*mmWrite32)(CGraphicsDevice*, std::uint32_t index, std::uint32_t value) = nullptr;
    // The firmware's SMC space; a device without one throws std::logic_error "Not supported".
    std::uint32_t (*smcRead32)(CGraphicsDevice*, std::uint32_t address) = nullptr;
    void (*smcWrite32)(CGraphicsDevice*, std::uint32_t address, std::uint32_t value) = nullptr;
    const std::uint8_t* (*vbiosImage)(CGraphicsDevice*) = nullptr;
    std::uint32_t (*vbiosImageSize)(CGraphicsDevice*) = nullptr;
    std::uint32_t (*segment)(CGraphicsDevice*) = nullptr;
    std::uint32_t (*busNumber)(CGraphicsDevice*) = nullptr;
    std::uint32_t (*devFn)(CGraphicsDevice*) = nullptr;
    void (*microSecondDelay)(CGraphicsDevice*, std::uint32_t microseconds) = nullptr;
    std::uint32_t (*storedLeakageID)(CGraphicsDevice*) = nullptr;
    float (*storedLeakageValue)(CGraphicsDevice*) = nullptr;
    std::uint64_t (*storedSerialID)(CGraphicsDevice*) = nullptr;
    vestrel::CPCIDevice* (*pciDevice)(CDevice*) = nullptr;
    CI2CControl* (*i2cControl)(CGraphicsDevice*) = nullptr;
    CVoltageControl* (*voltageControl)(CGraphicsDevice*) = nullptr;
};

// Installed once by the device layer.
void InstallDeviceServices(const DeviceServices& services);
const DeviceServices& Services();

// The calls the controls make; a null device or a missing entry gives the "not there" answer.
CDevice* AsDevice(CGraphicsDevice* device);
CDevice* AsDevice(CCPUDevice* device);
std::uint32_t MMRead32(CGraphicsDevice* device, std::uint32_t index);
bool MMWrite32(CGraphicsDevice* device, std::uint32_t index, std::uint32_t value);
std::uint32_t SMCRead32(CGraphicsDevice* device, std::uint32_t address);
void SMCWrite32(CGraphicsDevice* device, std::uint32_t address, std::uint32_t value);
const std::uint8_t* VBIOSImage(CGraphicsDevice* device);
std::uint32_t VBIOSImageSize(CGraphicsDevice* device);
std::uint32_t Segment(CGraphicsDevice* device);
std::uint32_t BusNumber(CGraphicsDevice* device);
std::uint32_t DevFn(CGraphicsDevice* device);
void MicroSecondDelay(CGraphicsDevice* device, std::uint32_t microseconds);
std::uint32_t StoredLeakageID(CGraphicsDevice* device);
float StoredLeakageValue(CGraphicsDevice* device);
std::uint64_t StoredSerialID(CGraphicsDevice* device);
vestrel::CPCIDevice* PCIDeviceOf(CDevice* device);
CI2CControl* I2CControlOf(CGraphicsDevice* device);
CVoltageControl* VoltageControlOf(CGraphicsDevice* device);

} // namespace hvx::controls
