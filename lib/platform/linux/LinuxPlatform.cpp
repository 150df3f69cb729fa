// The real machine as a Platform, and the process-wide instance of it.
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxSmbus.h"

#include "platform/linux/LinuxPhysical.h"

#include <sys/utsname.h>

namespace hvx::platform {

int LinuxPlatform::openPhysical(const std::string& path, int flags, std::unique_ptr<PhysicalDevice>& device)
{
    return LinuxPhysicalDevice::open(path, flags, device);
}

std::string LinuxPlatform::description() const
{
    utsname name{};
    if (::uname(&name) < 0)
        return "Linux";
    return std::string(name.sysname) + " " + name.release + " " + name.machine + " (" + name.nodename + ")";
}

std::shared_ptr<Platform> linuxPlatform()
{
    static const std::shared_ptr<Platform> instance = std::make_shared<LinuxPlatform>();
    return instance;
}

int LinuxPlatform::openSmbusAdapter(const std::string& node, std::unique_ptr<SmbusAdapter>& adapter)
{
    return openLinuxSmbusAdapter(node, adapter);
}

} // namespace hvx::platform
