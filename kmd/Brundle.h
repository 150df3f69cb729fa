// The front of the firmware bring-up library: creates a bring-up device per PCI function and hands
// out its device interface.
#pragma once

#include "kmd/KmdTypes.h"

#include <cstdint>
#include <map>

class CKMDDev;
class CKMDInterface;

class CBRUNDLE {
public:
    static CBRUNDLE& GetInstance();
    // Tests only: forgets every handle and interface and resets the topology (which deletes the devices).
    static void ResetForTests();

    CBRUNDLE() = default;
    virtual ~CBRUNDLE();
    CBRUNDLE(const CBRUNDLE&) = delete;
    CBRUNDLE& operator=(const CBRUNDLE&) = delete;

    // A function that already has a device answers its existing handle; a failure uses no handle.
    virtual bool CreateDevice(vestrel::CPCIDevice* function, const KmdDeviceContext& context, std::uint64_t& handle);
    // Looks the function up in the process-wide PCI device tree; false when there is none.
    virtual bool CreateDeviceAtAddress(const KmdPciAddress& address, const KmdDeviceContext& context,
                                       std::uint64_t& handle);
    // Made and initialised once per handle; a failed initialisation is retried on the next call.
    virtual bool GetDeviceInterface(std::uint64_t handle, CKMDInterface*& kmdInterface);

    CKMDDev* GetDevice(std::uint64_t handle);

private:
    std::map<std::uint64_t, CKMDDev*> m_devices;
    std::map<std::uint64_t, CKMDInterface*> m_interfaces;
    std::map<vestrel::CPCIDevice*, std::uint64_t> m_handleOfFunction;
};
