// Register access of both flat interfaces: MMIO, PCIe indirect, SMN, SMU-indirect and PCI configuration.
#include <exception>
#include <ostream>

#include "access/ToolLog.h"
#include "api/ApiCore.h"
#include "api/MQ2.h"
#include "api/Vestrel.h"
#include "device/Device.h"
#include "device/Tool.h"
#include "pci/PlatformService.h"

namespace {
CGraphicsDevice* graphicsOf(CDevice* device)
{
    return device && device->GetDeviceType() == CDevice::CDEVICE_TYPE_GRAPHICS
               ? dynamic_cast<CGraphicsDevice*>(device)
               : nullptr;
}
}  // namespace

namespace hvx::api {

std::int32_t mmRegRead32(std::uint32_t handle, std::uint32_t index, std::uint32_t* value)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device) return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics) return 3;
    const std::uint32_t read = graphics->MMRegRead32(index);
    if (value) *value = read;
    return 0;
}

std::int32_t mmRegWrite32(std::uint32_t handle, std::uint32_t index, std::uint32_t value)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device) return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics) return 3;
    graphics->MMRegWrite32(index, value);
    return 0;
}

std::int32_t pcieRead(std::uint32_t handle, std::uint32_t index, std::uint32_t* value, bool port)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device) return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics) return 3;
    const std::uint32_t read = port ? graphics->ReadPCIEPortReg32(index) : graphics->ReadPCIEReg32(index);
    if (value) *value = read;
    return 0;
}

std::int32_t pcieWrite(std::uint32_t handle, std::uint32_t index, std::uint32_t value, bool port)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device) return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics) return 3;
    if (port)
        graphics->WritePCIEPortReg32(index, value);
    else
        graphics->WritePCIEReg32(index, value);
    return 0;
}

std::int32_t smnRead32(std::uint32_t handle, std::uint32_t address, std::uint32_t* value)
{
    auto& log = CToolLog::Instance();
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device) {
        log.Error << "MQ2_REG_SMNRead32() - valid pDevice not found, device handle = " << handle << std::endl;
        return 1;
    }
    try {
        if (CGraphicsDevice* graphics = graphicsOf(device)) {
            const std::uint32_t read = graphics->ReadSMNReg32(address);
            if (value) *value = read;
            return 0;
        }
        // CPU-tree devices reach SMN through their register control, which this build does not make.
        if (CDevice::IsCPUNodeType(device->GetDeviceType())) return 3;
        log.Error << "MQ2_REG_SMNRead32() - invalid device type." << std::endl;
        return 3;
    } catch (const std::exception& e) {
        log.Debug << "MQ2_REG_SMNRead32() - Operation not supported on this device: " << e.what() << std::endl;
        return 3;
    }
}

std::int32_t smnWrite32(std::uint32_t handle, std::uint32_t address, std::uint32_t value)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device) return 1;
    try {
        CGraphicsDevice* graphics = graphicsOf(device);
        if (!graphics) return 3;
        graphics->WriteSMNReg32(address, value);
        return 0;
    } catch (const std::exception& e) {
        CToolLog::Instance().Debug << "MQ2_REG_SMNWrite32() - Operation not supported on this device : " << e.what()
                                   << std::endl;
        return 3;
    }
}

std::int32_t smuIndRead32(std::uint32_t handle, std::uint32_t index, std::uint32_t* value)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device) return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics) return 3;
    try {
        const std::uint32_t read = graphics->ReadSMUIndReg32(index);
        if (value) *value = read;
        return 0;
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << "VESTREL_SMUINDRead32 : " << e.what() << std::endl;
        return 1;
    }
}

std::int32_t smuIndWrite32(std::uint32_t handle, std::uint32_t index, std::uint32_t value)
{
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device) return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics) return 3;
    try {
        graphics->WriteSMUIndReg32(index, value);
        return 0;
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << "VESTREL_SMUINDWrite32 : " << e.what() << std::endl;
        return 1;
    }
}

}  // namespace hvx::api

using namespace hvx::api;

namespace {
// The second-generation SMN access with an access size: sizes 1 and 2 are refused on a graphics device.
std::int32_t smnSized(std::uint32_t handle, std::uint32_t address, std::uint32_t size, std::uint32_t* readValue,
                      std::uint32_t writeValue, bool write)
{
    auto& log = CToolLog::Instance();
    const char* name = write ? "MQ2_REG_SMNWrite()" : "MQ2_REG_SMNRead()";
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device) {
        log.Error << name << " - valid pDevice not found, device handle = " << handle << std::endl;
        return 1;
    }
    try {
        if (CGraphicsDevice* graphics = graphicsOf(device)) {
            if (size == 1 || size == 2) {
                log.Debug << name << " - Operation not supported on this device for access size: " << size
                          << std::endl;
                return 3;
            }
            if (write)
                graphics->WriteSMNReg32(address, writeValue);
            else if (readValue)
                *readValue = graphics->ReadSMNReg32(address);
            else
                graphics->ReadSMNReg32(address);
            return 0;
        }
        if (CDevice::IsCPUNodeType(device->GetDeviceType())) return 3;  // no register control in this build
        log.Error << name << " - invalid device type." << std::endl;
        return 3;
    } catch (const std::exception& e) {
        log.Debug << name << " - Operation not supported on this device: " << e.what() << std::endl;
        return 3;
    }
}
}  // namespace

extern "C" {

int32_t MQ2_REG_MMRegRead32(uint32_t handle, uint32_t index, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return mmRegRead32(handle, index, value);
}

int32_t MQ2_REG_MMRegWrite32(uint32_t handle, uint32_t index, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return mmRegWrite32(handle, index, value);
}

int32_t MQ2_REG_PCIConfigRegRead32(uint32_t handle, uint8_t offset, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device) return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics) return 3;
    const std::uint32_t read = graphics->ReadPCIReg32(offset & 0xFCu);
    if (value) *value = read;
    return 0;
}

int32_t MQ2_REG_PCIConfigRegWrite32(uint32_t handle, uint8_t offset, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CDevice* device = CTool::Instance().GetDeviceFromHandle(handle);
    if (!device) return 1;
    CGraphicsDevice* graphics = graphicsOf(device);
    if (!graphics) return 3;
    graphics->WritePCIReg32(offset & 0xFCu, value);
    return 0;
}

int32_t MQ2_REG_PCIERegRead32(uint32_t handle, uint32_t index, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return pcieRead(handle, index, value, false);
}

int32_t MQ2_REG_PCIERegWrite32(uint32_t handle, uint32_t index, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return pcieWrite(handle, index, value, false);
}

int32_t MQ2_REG_PCIEPortRegRead32(uint32_t handle, uint32_t index, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return pcieRead(handle, index, value, true);
}

int32_t MQ2_REG_PCIEPortRegWrite32(uint32_t handle, uint32_t index, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return pcieWrite(handle, index, value, true);
}

int32_t MQ2_REG_SMNRead(uint32_t handle, uint32_t address, uint32_t size, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return smnSized(handle, address, size, value, 0, false);
}

int32_t MQ2_REG_SMNWrite(uint32_t handle, uint32_t address, uint32_t size, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return smnSized(handle, address, size, nullptr, value, true);
}

int32_t MQ2_REG_SMNRead32(uint32_t handle, uint32_t address, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return smnRead32(handle, address, value);
}

int32_t MQ2_REG_SMNWrite32(uint32_t handle, uint32_t address, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return smnWrite32(handle, address, value);
}

int32_t MQ2_SMUINDRead32(uint32_t handle, uint32_t index, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return smuIndRead32(handle, index, value);
}

int32_t MQ2_SMUINDWrite32(uint32_t handle, uint32_t index, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    return smuIndWrite32(handle, index, value);
}

int32_t MQ2_REG_PCIConfigRead32(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint32_t* value)
{
    std::uint32_t read = 0;
    const bool ok = CPlatformServiceHWService::Instance().PCIConfigRead32(0, bus, device, function, offset, read);
    if (value) *value = read;
    return ok ? 0 : 1;
}

int32_t MQ2_REG_PCIConfigWrite32(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint32_t value)
{
    return CPlatformServiceHWService::Instance().PCIConfigWrite32(0, bus, device, function, offset, value) ? 0 : 1;
}

int32_t MQ2_REG_PCIConfigRead16(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint16_t* value)
{
    std::uint16_t read = 0;
    const bool ok = CPlatformServiceHWService::Instance().PCIConfigRead16(0, bus, device, function, offset, read);
    if (value) *value = read;
    return ok ? 0 : 1;
}

int32_t MQ2_REG_PCIConfigWrite16(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint16_t value)
{
    return CPlatformServiceHWService::Instance().PCIConfigWrite16(0, bus, device, function, offset, value) ? 0 : 1;
}

int32_t MQ2_REG_PCIConfigRead8(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint8_t* value)
{
    std::uint8_t read = 0;
    const bool ok = CPlatformServiceHWService::Instance().PCIConfigRead8(0, bus, device, function, offset, read);
    if (value) *value = read;
    return ok ? 0 : 1;
}

int32_t MQ2_REG_PCIConfigWrite8(uint8_t bus, uint8_t device, uint8_t function, uint16_t offset, uint8_t value)
{
    return CPlatformServiceHWService::Instance().PCIConfigWrite8(0, bus, device, function, offset, value) ? 0 : 1;
}

// First generation: a bad handle gives 3 for the MMIO, PCIe and SMU-indirect paths, 1 for SMN.
int32_t VESTREL_MMRegRead32(DeviceData* device, uint32_t index, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_MMRegRead32");
    return resolved ? mmRegRead32(resolved->GetHandle(), index, value) : 3;
}

int32_t VESTREL_MMRegWrite32(DeviceData* device, uint32_t index, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_MMRegWrite32");
    return resolved ? mmRegWrite32(resolved->GetHandle(), index, value) : 3;
}

int32_t VESTREL_PCIERegRead32(DeviceData* device, uint32_t index, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_PCIERegRead32");
    return resolved ? pcieRead(resolved->GetHandle(), index, value, false) : 3;
}

int32_t VESTREL_PCIERegWrite32(DeviceData* device, uint32_t index, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_PCIERegWrite32");
    return resolved ? pcieWrite(resolved->GetHandle(), index, value, false) : 3;
}

int32_t VESTREL_PCIEPortRegRead32(DeviceData* device, uint32_t index, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_PCIEPortRegRead32");
    return resolved ? pcieRead(resolved->GetHandle(), index, value, true) : 3;
}

int32_t VESTREL_PCIEPortRegWrite32(DeviceData* device, uint32_t index, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_PCIEPortRegWrite32");
    return resolved ? pcieWrite(resolved->GetHandle(), index, value, true) : 3;
}

int32_t VESTREL_SMNRegRead32(DeviceData* device, uint32_t address, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_SMNRegRead32");
    return resolved ? smnRead32(resolved->GetHandle(), address, value) : 1;
}

int32_t VESTREL_SMNRegWrite32(DeviceData* device, uint32_t address, uint32_t value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_SMNRegWrite32");
    return resolved ? smnWrite32(resolved->GetHandle(), address, value) : 1;
}

int32_t VESTREL_SMUINDRead32(DeviceData* device, uint32_t address, uint32_t* value)
{
    std::shared_lock<FairSharedMutex> guard(deviceGuard());
    CGraphicsDevice* resolved = resolveVestrel(device, "VESTREL_SMUINDRead32");
    return resolved ? smuIndRead32(resolved->GetHandle(), address, value) : 3;
}

}  // extern "C"
