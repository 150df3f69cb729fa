// The Linux factory of the device model's operating-system dependent objects.
#include "device/OSDepFactory.h"

#include <mutex>

#include "access/DeviceAccess.h"
#include "device/Environment.h"

COSDepFactory* COSDepFactory::m_pInstance = nullptr;

COSDepFactory* COSDepFactory::GetInstance()
{
    static CQuenbyFactory factory;
    static std::once_flag once;
    std::call_once(once, [] { m_pInstance = &factory; });
    return m_pInstance;
}

std::unique_ptr<CDeviceAccess> CQuenbyFactory::CreateDeviceAccess(std::uint64_t registerBase, std::uint16_t ioBase)
{
    return std::make_unique<CDeviceAccessQuenby>(registerBase, ioBase);
}

std::unique_ptr<CEnvironment> CQuenbyFactory::CreateEnvironment()
{
    if (CEnvironmentLINUXOpenSourceDriver::IsDriverPresent())
        return std::make_unique<CEnvironmentLINUXOpenSourceDriver>();
    return std::make_unique<CEnvironmentLINUX>();
}

std::unique_ptr<CDriverInterface> CQuenbyFactory::CreateDriverInterface()
{
    return std::make_unique<CDriverInterface>();
}
