// The operating-system factory of the device model: environment, driver interface and device-access objects.
#pragma once

#include <cstdint>
#include <memory>

class CDeviceAccess;
class CEnvironment;

// The registry's link to the installed GPU driver. It offers no operations yet: nothing in the device
// model talks to the driver beyond what the environment answers.
class CDriverInterface {
public:
    virtual ~CDriverInterface() = default;
};

// Makes the operating-system dependent objects of the device model.
class COSDepFactory {
public:
    virtual ~COSDepFactory() = default;
    // The process-wide factory (the Linux one), made on the first call.
    static COSDepFactory* GetInstance();
    virtual std::unique_ptr<CDeviceAccess> CreateDeviceAccess(std::uint64_t registerBase, std::uint16_t ioBase) = 0;
    virtual std::unique_ptr<CEnvironment> CreateEnvironment() = 0;
    virtual std::unique_ptr<CDriverInterface> CreateDriverInterface() = 0;

protected:
    static COSDepFactory* m_pInstance;
};

// The Linux factory. Its environment is the open-source-driver one when that driver is bound to a display
// function of the maker (the function's sysfs directory offers "pp_table"), else the Linux one.
class CQuenbyFactory : public COSDepFactory {
public:
    std::unique_ptr<CDeviceAccess> CreateDeviceAccess(std::uint64_t registerBase, std::uint16_t ioBase) override;
    std::unique_ptr<CEnvironment> CreateEnvironment() override;
    std::unique_ptr<CDriverInterface> CreateDriverInterface() override;
};
