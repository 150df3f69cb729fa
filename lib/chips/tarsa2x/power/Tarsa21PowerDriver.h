// The firmware bring-up library's power services of one Tarsa2x GPU as the power code uses them: the
// driver's power table, loading a table into the firmware and the driver's power mode. The library's
// SMU interface is not part of this build, so a device has these services only where a test installs them.
#pragma once

#include <cstdint>

class CGraphicsDevice;

class CTarsa21PowerDriver {
public:
    virtual ~CTarsa21PowerDriver() = default;
    // The driver's table for a video BIOS table id; a success may come without an address.
    virtual bool GetDriverPPTable(const std::uint8_t*& address, std::uint32_t& size, std::uint32_t id) = 0;
    virtual bool LoadPPTable(const std::uint8_t* bytes, std::uint32_t size) = 0;
    // Whether the driver offers its power-mode (Gavrel) sub-interface.
    virtual bool HasGavrelInterface() = 0;
    virtual bool GetPPMode(std::uint32_t& mode) = 0;
    virtual bool SetPPMode(std::uint32_t mode) = 0;
};

// The services installed for a device, or null.
CTarsa21PowerDriver* GetTarsa21PowerDriver(const CGraphicsDevice* device);
// Tests only: installs (or with null removes) a device's services; not owned.
void SetTarsa21PowerDriverForTests(const CGraphicsDevice* device, CTarsa21PowerDriver* driver);
