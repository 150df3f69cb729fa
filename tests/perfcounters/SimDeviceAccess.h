// A graphics device's register access for the counter groups, served by a register file of the
// simulated machine in place of the device library (SMN and PCIe indirect registers).
#pragma once

#include "api/ELNDG_DeviceList.h"
#include "platform/sim/RegisterSpace.h"

#include <map>
#include <utility>
#include <vector>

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

    // PCIe indirect and port registers: two register files by number.
    std::uint32_t PCIERegRead32(std::uint32_t index) override { return read(pcie, index); }
    std::uint32_t PCIERegWrite32(std::uint32_t index, std::uint32_t value) override
    {
        return write(pcie, index, value);
    }
    std::uint32_t PCIEPortRegRead32(std::uint32_t index) override { return read(port, index); }
    std::uint32_t PCIEPortRegWrite32(std::uint32_t index, std::uint32_t value) override
    {
        return write(port, index, value);
    }
    std::map<std::uint32_t, std::uint32_t> pcie, port;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> writes; // PCIe indirect and port writes in order

private:
    std::uint32_t read(std::map<std::uint32_t, std::uint32_t>& m, std::uint32_t index)
    {
        auto it = m.find(index);
        return it == m.end() ? 0 : it->second;
    }
    std::uint32_t write(std::map<std::uint32_t, std::uint32_t>& m, std::uint32_t index, std::uint32_t value)
    {
        m[index] = value;
        writes.push_back({index, value});
        return 0;
    }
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
