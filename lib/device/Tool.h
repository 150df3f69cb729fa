// The device registry: device lists, look-ups, start and stop, and graphics-device detection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/Environment.h"
#include "device/OSDepFactory.h"

class CDevice;
class CDeviceAccess;
class CGraphicsDevice;
struct DeviceIdentity;
namespace vestrel {
class CPCIDevice;
}

// Chip families in the fixed detection order; detection asks their predicates in this order.
enum class DeviceFamily : int {
    Pallix,
    Tarsa21VF,
    Tolmira,
    Tarsa2x,
    KZ200VF,
    KZ200,
    Corvel,
    Tarsa32VF,
    Tarsa3x,
    KZ300VF,
    KZ300,
    Refused75C0,
    Tarsa4x,
    Count
};

// Builds the device object of one family: PCI function, register base, memory base, I/O base.
using GraphicsDeviceFactory = std::unique_ptr<CGraphicsDevice> (*)(vestrel::CPCIDevice* function,
                                                                   std::uint64_t registerBase, std::uint64_t memoryBase,
                                                                   std::uint16_t ioBase);

// The device registry: the device lists, the environment and the registry's own access object.
class CTool {
public:
    // The process-wide registry, built on the first call.
    static CTool& Instance();
    // Tests only: destroys the registry so the next Instance() builds a fresh one.
    static void ResetForTests();

    // Process-wide switches the configuration flags change.
    static bool m_bEnableVFEnumeration;
    static bool m_bEnableCPUEnumeration;
    static bool m_bEnableAIDEnumeration;
    static bool m_bEnableDeviceReEnumeration;
    // Tests only: the switches back to their start values.
    static void ResetSwitchesForTests();

    // The chips layer registers the device class of each family it builds.
    static void RegisterDeviceClass(DeviceFamily family, GraphicsDeviceFactory factory);
    static const char* GetFamilyName(DeviceFamily family);

    ~CTool();
    CTool(const CTool&) = delete;
    CTool& operator=(const CTool&) = delete;

    // Made by the OS factory with the registry; never null.
    CEnvironment* GetEnvironment() { return m_pEnvironment.get(); }
    CDriverInterface* GetDriverInterface() { return m_pDriverInterface.get(); }
    COSDepFactory& GetFactory();
    CDeviceAccess* GetDeviceAccess() { return m_pDeviceAccess.get(); }

    // Appends a graphics device (owned) and stores in it its index in the list.
    CGraphicsDevice* AddGraphicsDevice(std::unique_ptr<CGraphicsDevice> device);
    // Appends a device of the CPU tree (owned); it is found by its handle and counted by its kind.
    CDevice* AddDevice(std::unique_ptr<CDevice> device);
    std::size_t GetGraphicsDeviceCount() const { return m_graphicsDevices.size(); }
    CGraphicsDevice* GetGraphicsDevice(std::size_t index) const;
    // Releases every device.
    void ReleaseDevices();
    // Tests only: lists a device object as the enumeration lists one it found (a graphics device gets its
    // graphics index and stays found by its live record; every kind is found by its handle and counted by
    // its kind) and marks the registry enumerated. ResetForTests releases it with the rest.
    CDevice* AdoptForTests(std::unique_ptr<CDevice> device);

    // Look-ups.
    CDevice* GetDeviceFromHandle(std::uint32_t handle) const;
    std::uint32_t GetDeviceCount(std::int32_t kind) const;
    CDevice* GetDeviceByTypeIndex(std::int32_t kind, std::uint32_t index) const;
    bool ContainsGraphicsDevice(const CGraphicsDevice* device) const;
    // The graphics device whose record is at this address; null for any other address (never read).
    CGraphicsDevice* FindByVestrelHandle(const void* record) const;
    std::size_t GetAllDeviceCount() const { return m_allDevices.size(); }

    // Start and stop.
    void InitializeEnvironment();
    void EnumerateDevices();
    void Deinitialize();
    bool IsEnumerated() const { return m_bEnumerated; }

    // Detection.
    void SearchDeviceAt(vestrel::CPCIDevice* function);
    std::unique_ptr<CGraphicsDevice> DetectDevice(vestrel::CPCIDevice* function);
    bool InitializePFDevice(CGraphicsDevice* vf);

    // Texts.
    void SetErrorMessage(const std::string& text);
    const std::string& GetErrorMessage() const { return m_sErrorMessage; }
    bool HasError() const { return m_bError; }
    const std::string& GetWarnings() const { return m_sWarnings; }
    bool HasWarnings() const { return m_bWarnings; }
    void ClearFlags()
    {
        m_bError = false;
        m_bWarnings = false;
    }
    // A count up to 256 limits the bus scan; larger values are refused and logged.
    void SetEndOfBusNo(std::uint32_t busCount);

private:
    CTool();
    // Appends the "WARNING!! Device:0x" line of a device that failed its register-aperture test.
    void AddApertureWarning(CGraphicsDevice* device);
    // Takes a device out of both lists and deletes it.
    void RemoveDevice(CGraphicsDevice* device);
    // Initialises a listed device; a failure removes and deletes it.
    bool InitializeListed(CGraphicsDevice* device);

    std::unique_ptr<CEnvironment> m_pEnvironment;
    std::unique_ptr<CDriverInterface> m_pDriverInterface;
    std::unique_ptr<CDeviceAccess> m_pDeviceAccess;
    // Owning list of every device in creation order; the graphics list points into it.
    std::vector<std::unique_ptr<CDevice>> m_allDevices;
    std::vector<CGraphicsDevice*> m_graphicsDevices;
    std::string m_sErrorMessage;
    bool m_bError = false;
    std::string m_sWarnings;
    bool m_bWarnings = false;
    bool m_bEnumerated = false;
};
