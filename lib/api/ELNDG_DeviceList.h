// The graphics-device list and per-device register access that pages build on the flat interface.
#pragma once

#include <cstdint>
#include <vector>

#include "api/Vestrel.h"

// One listed device, filled from the device information items.
struct DeviceRecord {
    std::uint16_t segment = 0;
    std::uint8_t bus = 0;
    std::uint8_t devFn = 0;
    std::uint8_t device = 0;
    std::uint8_t function = 0;
    std::uint16_t deviceId = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t revisionId = 0;
    bool pciExpress = false;
    DeviceData* handle = nullptr;
};

// Starts the library for its life and lists every graphics device whose information is complete.
class CELNDG_DeviceList {
public:
    CELNDG_DeviceList();
    virtual ~CELNDG_DeviceList();
    CELNDG_DeviceList(const CELNDG_DeviceList&) = delete;
    CELNDG_DeviceList& operator=(const CELNDG_DeviceList&) = delete;

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_records.size()); }
    // False (out-pointer untouched) for an index outside the list.
    bool GetDevice(std::uint32_t index, DeviceRecord** record);

private:
    std::vector<DeviceRecord> m_records;
    std::int32_t m_nUnused = 0;
    bool m_bStarted = false;
};

// Register access to one listed device through its handle. Reads answer 0 when the call fails.
class CELNDG_ResourceAccess {
public:
    explicit CELNDG_ResourceAccess(DeviceRecord record) : m_record(record) {}
    virtual ~CELNDG_ResourceAccess() = default;

    virtual std::uint32_t WXF_PCIEregpr32(std::uint32_t index);
    virtual std::uint32_t WXF_PCIEregpw32(std::uint32_t index, std::uint32_t value);
    virtual std::uint32_t PCIERegRead32(std::uint32_t index);
    virtual std::uint32_t PCIERegWrite32(std::uint32_t index, std::uint32_t value);
    virtual std::uint32_t SMNRegRead32(std::uint32_t address);
    virtual std::uint32_t SMNRegWrite32(std::uint32_t address, std::uint32_t value);
    virtual std::uint32_t PCIEPortRegRead32(std::uint32_t index);
    virtual std::uint32_t PCIEPortRegWrite32(std::uint32_t index, std::uint32_t value);
    // Bit `bit` of the data register after selecting index value `index` at indexAddress.
    virtual std::uint32_t WXF_regir(std::uint32_t indexAddress, std::uint32_t index, std::uint32_t bit);
    // Writes data into bits first..last of the indexed register; the index register is restored.
    virtual void WXF_regiw(std::uint32_t indexAddress, std::uint32_t index, std::uint32_t data, std::uint32_t first,
                           std::uint32_t last);
    // Polls the graphics-busy status until the engine is idle or the query fails.
    virtual void WaitWhileGfxBusy();

    // By byte address.
    std::uint32_t MMRegRead32(std::uint32_t address);
    std::uint32_t MMRegWrite32(std::uint32_t address, std::uint32_t value);

    const DeviceRecord& GetRecord() const { return m_record; }

private:
    DeviceRecord m_record;
};
