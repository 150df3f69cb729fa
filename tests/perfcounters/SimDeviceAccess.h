// A graphics device's register access for the counter groups, served by a register file of the
// simulated machine in place of the device library (SMN and PCIe indirect registers).
#pragma once

#include "api/ELNDG_DeviceList.h"
#include "platform/sim/RegisterSpace.h"

namespace hvx::test {

class SimDeviceAccess : public CELNDG_ResourceAccess {
public:
    SimDeviceAccess(DeviceRecord record, hvx::platform::sim::RegisterSpace& smn)
        : CELNDG_ResourceAccess(record), m_smn(smn)
    {
    }
    std::uint32_t SMNRegRead32(std::uint32_t address) override
    {
        std::uint64_t v = 0;
        m_smn.read(address, 4, v);
        return static_cast<std::uint32_t>(v);
    }
    std::uint32_t SMNRegWrite32(std::uint32_t address, std::uint32_t value) override
    {
        m_smn.write(address, 4, value);
        return 0;
    }

private:
    hvx::platform::sim::RegisterSpace& m_smn;
};

inline DeviceRecord deviceRecord(std::uint8_t bus, std::uint8_t devfn, std::uint16_t deviceId, std::uint16_t revision)
{
    DeviceRecord r;
    r.bus = bus;
    r.devFn = devfn;
    r.device = static_cast<std::uint8_t>(devfn >> 3);
    r.function = static_cast<std::uint8_t>(devfn & 7);
    r.deviceId = deviceId;
    r.vendorId = 0x1002;
    r.revisionId = revision;
    return r;
}

} // namespace hvx::test
