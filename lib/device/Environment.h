// The operating-system environment of the device model: delays, time, BARs, driver queries, start-up hooks.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CGraphicsDevice;
class CPowerManagementLINUX;

// PCI location of a device for the environment's BAR query.
struct PCILocation {
    std::uint16_t deviceId = 0;
    std::uint8_t segment = 0;
    std::uint8_t bus = 0;
    std::uint8_t device = 0;
    std::uint8_t function = 0;
};

// The running environment: delays and time on the platform clock, BARs from sysfs, driver queries.
// The base answers as an environment without any GPU driver; the Linux environments refine it.
class CEnvironment {
public:
    virtual ~CEnvironment() = default;
    // Block the calling thread at least that long; 0 returns at once.
    virtual void MilliSecondDelay(std::uint32_t milliseconds);
    virtual void MicroSecondDelay(std::uint32_t microseconds);
    // Microseconds since program start.
    virtual std::uint64_t GetTickCount();
    // 1 the proprietary driver (or the open-source one under its own environment), 2 no such driver.
    virtual std::uint32_t GetDriverKind() { return 2; }
    // System memory size in bytes that the kernel command line's "mem=" sets; 0 here.
    virtual std::uint64_t DiagEnvSysMemSize() { return 0; }
    std::uint32_t GetDriverType() { return GetDriverKind(); }
    // Whether the installed driver lets the tool control power management of the device.
    virtual bool isDriverGavrelControlSupported(CGraphicsDevice*) { return false; }
    // Linux keeps no driver settings: false, value untouched.
    virtual bool ReadDriverSetting(CGraphicsDevice*, const std::string&, std::uint32_t&) { return false; }
    bool GetDeviceRegistryValue(CGraphicsDevice* device, const std::string& key, std::uint32_t& value)
    {
        return ReadDriverSetting(device, key, value);
    }
    virtual bool IsULPSEnabled(CGraphicsDevice*) { return false; }
    // Kind 0 frame buffer, 1 registers, 2 I/O: base and size (end - start + 1) from the function's sysfs
    // resource list (lines 0, 5 and 4). False for another kind, a missing file or a missing line.
    virtual bool GetPCIResource(const PCILocation& location, std::uint32_t kind, std::uint64_t& base,
                                std::uint64_t& size);
    virtual bool QueryRegistryEntry(CGraphicsDevice*, const std::string&, std::uint32_t&) { return false; }
    virtual bool WriteRegistryEntry(CGraphicsDevice*, const std::string&, std::uint32_t) { return false; }
    virtual bool QueryRegistryPath(CGraphicsDevice*, std::string&) { return false; }
    // Bracket around memory-controller configuration accesses; nothing to do on Linux.
    virtual std::int32_t EnterMcAccess() { return 0; }
    virtual std::int32_t LeaveMcAccess() { return 0; }
    // The facts of the running system that register capture records. No part of the system places the
    // driver's configuration database, so the driver version is not known; the names are not looked up.
    virtual bool GetDriverVersion(char*, std::uint32_t) { return false; }
    virtual bool GetCPUName(std::string& text) { text = "Not implemented."; return true; }
    virtual bool GetMotherboardName(std::string& text) { text = "Not implemented."; return true; }
    virtual bool GetOSName(std::string& text) { text = "Not implemented."; return true; }
    virtual bool GetDisplayName(std::string& text) { text = "Not implemented."; return true; }
    // System memory in MB; unknown here.
    virtual bool GetSystemMemorySize(std::uint32_t&) { return false; }
    // Start-up and shut-down hooks of the device model.
    virtual void Initialize() {}
    virtual void Deinitialize() {}
};

// Linux with the maker's proprietary driver, or with no GPU driver the tool knows.
class CEnvironmentLINUX : public CEnvironment {
public:
    CEnvironmentLINUX();
    ~CEnvironmentLINUX() override;
    // 1 when the proprietary driver is detected, else 2; decided on the first call and kept.
    std::uint32_t GetDriverKind() override;
    // Runtime power management of the bound GPUs on at start-up, restored at shut-down.
    void Initialize() override;
    void Deinitialize() override;
    CPowerManagementLINUX* GetPowerManagement() const { return m_pPowerManagement.get(); }
    // From "mem=" of "/proc/cmdline" (MiB, or GiB with a G or g suffix); 0 without the file or option.
    std::uint64_t DiagEnvSysMemSize() override;

protected:
    // Whether the proprietary driver is installed (its configuration database file is there).
    virtual bool DetectProprietaryDriver();

private:
    std::once_flag m_kindOnce;
    std::uint32_t m_nDriverKind = 2;
    std::unique_ptr<CPowerManagementLINUX> m_pPowerManagement;
};

// Linux with the open-source GPU driver bound to the maker's display function.
class CEnvironmentLINUXOpenSourceDriver : public CEnvironment {
public:
    CEnvironmentLINUXOpenSourceDriver();
    ~CEnvironmentLINUXOpenSourceDriver() override;
    std::uint32_t GetDriverKind() override { return m_nDriverKind; }
    // True when the override is set or the driver's power-management table entry of the device is there.
    bool isDriverGavrelControlSupported(CGraphicsDevice* device) override;
    void SetGavrelControlOverride(bool enable) { m_bGavrelControlOverride = enable; }
    // Runtime power management of the bound GPUs on at start-up, restored at shut-down.
    void Initialize() override;
    void Deinitialize() override;
    CPowerManagementLINUX* GetPowerManagement() const { return m_pPowerManagement.get(); }

    // Whether some display-class function of the maker has a bound driver whose sysfs directory offers
    // the "pp_table" entry of the open-source driver.
    static bool IsDriverPresent();
    // Whether the function at this sysfs device directory has a bound driver offering "pp_table".
    static bool OffersDriverTable(const std::string& deviceDirectory);

private:
    std::uint32_t m_nDriverKind;
    bool m_bGavrelControlOverride = false;
    std::unique_ptr<CPowerManagementLINUX> m_pPowerManagement;
};
