// The error-detection counter control of a memory controller: tiles, counters with their events and
// property bits, error-rate fields, latching, and the controller's counter flags. No device class makes
// one; the flat interface answers "not supported" without it.
#pragma once

#include <cstdint>
#include <string>

class CEdcCounterControl {
public:
    virtual ~CEdcCounterControl() = default;
    virtual std::uint32_t GetMCTiles() = 0;
    virtual std::string GetMCTileName(std::uint32_t tile) = 0;
    // Counters per tile, error-rate fields per tile, and the third count the controller reports.
    virtual void GetNoOfCounters(std::uint32_t& counters, std::uint32_t& fields, std::uint32_t& third) = 0;
    // Property bits 0x1, 0x2 and 0x4 of a counter.
    virtual std::uint32_t GetCounterProperty(std::uint32_t tile, std::uint32_t counter) = 0;
    virtual std::string GetCounterName(std::uint32_t tile, std::uint32_t counter) = 0;
    virtual std::string GetCounterEventName(std::uint32_t tile, std::uint32_t counter) = 0;
    virtual std::string GetErrorRateFieldName(std::uint32_t tile, std::uint32_t field) = 0;
    virtual void SetEventID(std::uint32_t tile, std::uint32_t counter, std::uint32_t event) = 0;
    virtual void ResetCounters(std::uint32_t tile) = 0;
    // False when the tile's counters could not be latched.
    virtual bool LatchCounters(std::uint32_t tile) = 0;
    virtual std::uint64_t ReadCounter(std::uint32_t tile, std::uint32_t counter) = 0;
    virtual double ReadErrorRateField(std::uint32_t tile, std::uint32_t field) = 0;
    virtual bool HasEDCHardwareCountBug() = 0;
    virtual bool HasARBCounters() = 0;
};
