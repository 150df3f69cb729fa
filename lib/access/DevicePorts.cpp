// Default operations of the device-port interfaces.
#include "access/DevicePorts.h"

#include "platform/Platform.h"

namespace hvx::access {

void GpuDevicePort::MicroSecondDelay(std::uint32_t microseconds)
{
    if (microseconds != 0)
        hvx::platform::Platform::current().clock().sleepMicroseconds(microseconds);
}

bool GpuDevicePort::MemRead(std::uint64_t, void*, std::uint32_t, std::uint32_t)
{
    return false;
}

std::uint32_t CpuDevicePort::ReadSMNReg32(std::uint32_t, std::uint8_t)
{
    return 0;
}

void CpuDevicePort::WriteSMNReg32(std::uint32_t, std::uint32_t, std::uint8_t) {}

void CpuDevicePort::MicroSecondDelay(std::uint32_t microseconds)
{
    if (microseconds != 0)
        hvx::platform::Platform::current().clock().sleepMicroseconds(microseconds);
}

} // namespace hvx::access
