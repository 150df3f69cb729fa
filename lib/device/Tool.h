// The device registry and its environment: delays on the platform clock and the OS factory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CDeviceAccess;
class CGraphicsDevice;

// Delays of the running environment; every wait goes through the platform clock.
class CEnvironment {
public:
    virtual ~CEnvironment() = default;
    void MilliSecondDelay(std::uint32_t milliseconds);
    void MicroSecondDelay(std::uint32_t microseconds);
};

// Makes the operating-system dependent objects of the device model.
class COSDepFactory {
public:
    virtual ~COSDepFactory() = default;
    virtual std::unique_ptr<CDeviceAccess> CreateDeviceAccess(std::uint64_t registerBase, std::uint16_t ioBase) = 0;
    virtual std::unique_ptr<CEnvironment> CreateEnvironment() = 0;
};

// The Linux factory.
class CQuenbyFactory : public COSDepFactory {
public:
    std::unique_ptr<CDeviceAccess> CreateDeviceAccess(std::uint64_t registerBase, std::uint16_t ioBase) override;
    std::unique_ptr<CEnvironment> CreateEnvironment() override;
};

// The device registry: the graphics-device list, the environment and the registry's own access object.
class CTool {
public:
    // The process-wide registry, built on the first call.
    static CTool& Instance();
    // Tests only: destroys the registry so the next Instance() builds a fresh one.
    static void ResetForTests();

    ~CTool();
    CTool(const CTool&) = delete;
    CTool& operator=(const CTool&) = delete;

    CEnvironment* GetEnvironment() { return m_pEnvironment.get(); }
    COSDepFactory& GetFactory() { return *m_pFactory; }
    CDeviceAccess* GetDeviceAccess() { return m_pDeviceAccess.get(); }

    // Appends a graphics device (owned) and stores in it its index in the list.
    CGraphicsDevice* AddGraphicsDevice(std::unique_ptr<CGraphicsDevice> device);
    std::size_t GetGraphicsDeviceCount() const { return m_graphicsDevices.size(); }
    CGraphicsDevice* GetGraphicsDevice(std::size_t index) const;
    // Releases every device.
    void ReleaseDevices();

private:
    CTool();
    std::unique_ptr<COSDepFactory> m_pFactory;
    std::unique_ptr<CEnvironment> m_pEnvironment;
    std::unique_ptr<CDeviceAccess> m_pDeviceAccess;
    std::vector<std::unique_ptr<CGraphicsDevice>> m_graphicsDevices;
};
