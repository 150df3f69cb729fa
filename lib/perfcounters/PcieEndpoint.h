// The PCIe endpoint counters of a graphics device (the GPU's own PCIe core) and the factory that picks
// the class of a device's generation.
#pragma once

#include "perfcounters/EventTables.h"
#include "perfcounters/PerformanceCounters.h"

#include <memory>
#include <string>

class CELNDG_ResourceAccess;

// Fourteen counters over SMN: 0 NAK received, 1 NAK generated, 2-5 TXCLK, 6-9 TXCLK DL, 10-13 SCLK,
// with 40-bit event counts. While the mode flag is set the group has 6 counters and offers the reduced
// TXCLK table.
class CPC_PCIEEP_PELM20 : public CPerformanceCounters {
public:
    explicit CPC_PCIEEP_PELM20(CELNDG_ResourceAccess* access);
    ~CPC_PCIEEP_PELM20() override;

    void SetMode(bool mode) override;
    bool SelectEvent(int index, int event) override;
    bool GetSelectedEvent(int index, std::uint32_t* event) override;
    void ReadCounter(int index, std::uint32_t* low, std::uint32_t* high) override;
    void StopCounter(int index) override;
    void InitCounter(int index) override;
    bool GetEventName(int index, int event, char* text) override;
    int GetNumberOfEvents(int index) override;
    void GetCounterName(int index, char* text) override;
    int EventIDToNameIndex(int index, int eventCode) override;

protected:
    CPC_PCIEEP_PELM20(CELNDG_ResourceAccess* access, const char* full, const char* reduced, const char* dl,
                      const char* sclk, const char* groupPrefix, const char* className);
    const EventTable* TableOf(int index) const;
    std::uint32_t Read(std::uint32_t address) const;
    void Write(std::uint32_t address, std::uint32_t value) const;

    CELNDG_ResourceAccess* m_pAccess;
    const EventTable* m_pFull;
    const EventTable* m_pReduced;
    const EventTable* m_pDl;
    const EventTable* m_pSclk;
    const char* m_sClassName;
};

class CPC_PCIEEP_TARSA2X : public CPC_PCIEEP_PELM20 {
public:
    explicit CPC_PCIEEP_TARSA2X(CELNDG_ResourceAccess* access);
};

bool IsTarsa31CounterDevice(std::uint16_t deviceId, std::uint16_t revision);
bool IsTarsa32CounterDevice(std::uint16_t deviceId, std::uint16_t revision);
bool IsTarsa33CounterDevice(std::uint16_t deviceId, std::uint16_t revision);

class PC_PCIEEP_factory {
public:
    PC_PCIEEP_factory() = default;
    virtual ~PC_PCIEEP_factory() = default;
    // The class name the device's generation has for the selector; empty for none.
    static std::string ClassFor(CELNDG_ResourceAccess* access, std::uint8_t selector);
    // A new group that the caller owns, or none (classes come through the creation table).
    std::unique_ptr<CPerformanceCounters> Create(CELNDG_ResourceAccess* access, std::uint8_t selector);
};
