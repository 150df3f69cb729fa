// The host bridges of a machine with one north-bridge function per node: 00:00.0 and every bus whose
// device 0, function 0 carries the same ids, in bus order.
#pragma once

#include <cstdint>
#include <vector>

class CNBDetect {
public:
    struct Entry {
        std::uint16_t segment = 0;
        std::uint8_t bus = 0;
        std::uint8_t device = 0;
        std::uint8_t function = 0;
        std::uint16_t vendorId = 0;
        std::uint16_t deviceId = 0;
    };

    CNBDetect();
    virtual ~CNBDetect() = default;
    // Rebuilds the list; empty when the ids of 00:00.0 cannot be read.
    void Detect();
    // The shared list, detected on the first call only.
    static CNBDetect& Instance();
    const std::vector<Entry>& GetList() const { return m_list; }

private:
    std::vector<Entry> m_list;
};
