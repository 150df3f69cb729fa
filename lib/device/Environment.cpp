// The Linux environments: delays on the platform clock, BARs and driver entries from sysfs.
#include "device/Environment.h"

#include "access/ToolLog.h"
#include "controls/PowerManagementLINUX.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "device/Device.h"
#include "pci/VendorIds.h"
#include "platform/Platform.h"

namespace {
constexpr const char* kPciDevices = "/sys/bus/pci/devices/";

std::uint64_t programStartNs()
{
    static const std::uint64_t start = hvx::platform::Platform::current().clock().monotonicNanoseconds();
    return start;
}

bool exists(const std::string& path)
{
    hvx::platform::FileStatus status;
    return hvx::platform::Platform::current().fileSystem().stat(path, status) == 0 && status.exists;
}

// A hexadecimal sysfs attribute ("0x1002\n"); false when unreadable.
bool readHex(const std::string& path, unsigned long& value)
{
    std::string text;
    if (hvx::platform::Platform::current().fileSystem().readText(path, text) != 0)
        return false;
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, 16);
    return end != text.c_str();
}
} // namespace

void CEnvironment::MilliSecondDelay(std::uint32_t milliseconds)
{
    if (milliseconds == 0)
        return;
    hvx::platform::Platform::current().clock().sleepMilliseconds(milliseconds);
}

void CEnvironment::MicroSecondDelay(std::uint32_t microseconds)
{
    if (microseconds == 0)
        return;
    hvx::platform::Platform::current().clock().sleepMicroseconds(microseconds);
}

std::uint64_t CEnvironment::GetTickCount()
{
    const std::uint64_t start = programStartNs();
    const std::uint64_t now = hvx::platform::Platform::current().clock().monotonicNanoseconds();
    return now > start ? (now - start) / 1000 : 0;
}

bool CEnvironment::GetPCIResource(const PCILocation& location, std::uint32_t kind, std::uint64_t& base,
                                  std::uint64_t& size)
{
    static constexpr int kLineOfKind[] = {0, 5, 4};
    if (kind > 2)
        return false;
    char path[96];
    std::snprintf(path, sizeof path, "%s%04x:%02x:%02x.%x/resource", kPciDevices, location.segment, location.bus,
                  location.device, location.function & 7);
    std::string text;
    if (hvx::platform::Platform::current().fileSystem().readText(path, text) != 0)
        return false;
    std::istringstream lines(text);
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n != kLineOfKind[kind])
            continue;
        unsigned long long start = 0, end = 0, flags = 0;
        if (std::sscanf(line.c_str(), "%llx %llx %llx", &start, &end, &flags) != 3)
            return false;
        base = start;
        size = (end >= start && (start != 0 || end != 0)) ? end - start + 1 : 0;
        return true;
    }
    return false;
}

std::uint32_t CEnvironmentLINUX::GetDriverKind()
{
    std::call_once(m_kindOnce, [this] { m_nDriverKind = DetectProprietaryDriver() ? 1 : 2; });
    return m_nDriverKind;
}

std::uint64_t CEnvironmentLINUX::DiagEnvSysMemSize()
{
    std::string cmdline;
    if (hvx::platform::Platform::current().fileSystem().readText("/proc/cmdline", cmdline) != 0)
        return 0;
    std::istringstream words(cmdline);
    std::string word;
    while (words >> word) {
        if (word.rfind("mem=", 0) != 0)
            continue;
        const std::string value = word.substr(4);
        char* end = nullptr;
        const unsigned long long number = std::strtoull(value.c_str(), &end, 10);
        if (end == value.c_str())
            return 0;
        const bool gib = *end == 'G' || *end == 'g';
        return static_cast<std::uint64_t>(number) << (gib ? 30 : 20);
    }
    return 0;
}

bool CEnvironmentLINUX::DetectProprietaryDriver()
{
    // The proprietary driver is recognised by its configuration database file, whose location the tool
    // does not know; until it does, the driver is reported as not installed.
    return false;
}

bool CEnvironmentLINUXOpenSourceDriver::OffersDriverTable(const std::string& deviceDirectory)
{
    return exists(deviceDirectory + "/driver") && exists(deviceDirectory + "/pp_table");
}

bool CEnvironmentLINUXOpenSourceDriver::IsDriverPresent()
{
    std::vector<std::string> names;
    if (hvx::platform::Platform::current().fileSystem().listDirectory(kPciDevices, names) != 0)
        return false;
    for (const std::string& name : names) {
        const std::string directory = kPciDevices + name;
        unsigned long vendor = 0, classCode = 0;
        if (!readHex(directory + "/vendor", vendor) || vendor != hvx::KYV_GFX_VENDOR_ID)
            continue;
        if (!readHex(directory + "/class", classCode) || (classCode >> 16) != 0x03)
            continue;
        if (OffersDriverTable(directory))
            return true;
    }
    return false;
}

bool CEnvironmentLINUXOpenSourceDriver::isDriverGavrelControlSupported(CGraphicsDevice* device)
{
    if (m_bGavrelControlOverride)
        return true;
    if (device == nullptr || device->GetPCIDevice() == nullptr)
        return false;
    char directory[64];
    std::snprintf(directory, sizeof directory, "%s%04x:%02x:%02x.%x", kPciDevices, device->GetSegment() & 0xFFFF,
                  device->GetBusNumber() & 0xFF, (device->GetDevFn() >> 3) & 0x1F, device->GetDevFn() & 7);
    return OffersDriverTable(directory);
}

namespace {

// The start-up hook: a file-system error ends the power-management set-up, never the library's start.
void StartPowerManagement(CPowerManagementLINUX& pm)
{
    try {
        pm.Initialize();
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << "CPowerManagementLINUX::Initialize() - " << e.what() << std::endl;
    }
}

void StopPowerManagement(CPowerManagementLINUX& pm)
{
    try {
        pm.Deinitialize();
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << "CPowerManagementLINUX::Deinitialize() - " << e.what() << std::endl;
    }
}

} // namespace

CEnvironmentLINUX::CEnvironmentLINUX() : m_pPowerManagement(std::make_unique<CPowerManagementLINUX>()) {}
CEnvironmentLINUX::~CEnvironmentLINUX() = default;
void CEnvironmentLINUX::Initialize()
{
    StartPowerManagement(*m_pPowerManagement);
}
void CEnvironmentLINUX::Deinitialize()
{
    StopPowerManagement(*m_pPowerManagement);
}

CEnvironmentLINUXOpenSourceDriver::CEnvironmentLINUXOpenSourceDriver()
    : m_nDriverKind(1), m_pPowerManagement(std::make_unique<CPowerManagementLINUX>())
{
}
CEnvironmentLINUXOpenSourceDriver::~CEnvironmentLINUXOpenSourceDriver() = default;
void CEnvironmentLINUXOpenSourceDriver::Initialize()
{
    StartPowerManagement(*m_pPowerManagement);
}
void CEnvironmentLINUXOpenSourceDriver::Deinitialize()
{
    StopPowerManagement(*m_pPowerManagement);
}
