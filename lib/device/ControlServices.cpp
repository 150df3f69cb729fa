// Hands the device operations the control bases use down to the controls layer when the library loads.
#include "controls/DeviceServices.h"
#include "device/Device.h"

namespace {

const bool g_installed = [] {
    hvx::controls::DeviceServices s;
    s.graphicsAsDevice = [](CGraphicsDevice* d) -> CDevice* { return d; };
    s.cpuAsDevice = [](CCPUDevice* d) -> CDevice* { return d; };
    s.mmRead32 = [](CGraphicsDevice* d, std::uint32_t index) { return d->MMRegRead32(index); };
    s.mmWrite32 = [](CGraphicsDevice* d, std::uint32_t index, std::uint32_t value) {
        return d->MMRegWrite32(index, value);
    };
    s.smcRead32 = [](CGraphicsDevice* d, std::uint32_t address) { return d->ReadSMCReg32(address); };
    s.smcWrite32 = [](CGraphicsDevice* d, std::uint32_t address, std::uint32_t value) {
        d->WriteSMCReg32(address, value);
    };
    s.vbiosImage = [](CGraphicsDevice* d) { return d->GetVBIOSImage(); };
    s.vbiosImageSize = [](CGraphicsDevice* d) { return d->GetVBIOSImage() ? d->GetVBIOSImageSize() : 0u; };
    s.segment = [](CGraphicsDevice* d) { return d->GetSegment(); };
    s.busNumber = [](CGraphicsDevice* d) { return d->GetBusNumber(); };
    s.devFn = [](CGraphicsDevice* d) { return d->GetDevFn(); };
    s.microSecondDelay = [](CGraphicsDevice* d, std::uint32_t us) { d->MicroSecondDelay(us); };
    s.storedLeakageID = [](CGraphicsDevice* d) { return d->GetStoredLeakageID(); };
    s.storedLeakageValue = [](CGraphicsDevice* d) { return d->GetStoredLeakageValue(); };
    s.storedSerialID = [](CGraphicsDevice* d) { return d->GetStoredSerialID(); };
    s.pciDevice = [](CDevice* d) { return d->GetPCIDevice(); };
    s.i2cControl = [](CGraphicsDevice* d) { return d->GetI2CControl(); };
    s.voltageControl = [](CGraphicsDevice* d) { return d->GetVoltageControl(); };
    hvx::controls::InstallDeviceServices(s);
    return true;
}();

} // namespace
