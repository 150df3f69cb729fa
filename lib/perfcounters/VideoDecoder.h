// The video decoder's (JOQ) counters of two SoCs: one selectable memory-request counter and eight
// fixed counters, on the memory-mapped registers of the SoC's graphics device.
#pragma once

#include "perfcounters/DeviceScan.h"
#include "perfcounters/PerformanceCounters.h"

class CPC_JOQ_FERRITH : public CPerformanceCounters {
public:
    CPC_JOQ_FERRITH(std::uint8_t flag0, std::uint8_t flag1, PerfAsicTypeLookup lookup = PerfDefaultAsicType);
    ~CPC_JOQ_FERRITH() override;

    bool IsSupported() override;
    bool SelectEvent(int index, int event) override;
    bool GetSelectedEvent(int index, std::uint32_t* event) override;
    void ReadCounter(int index, std::uint32_t* low, std::uint32_t* high) override;
    void StopCounter(int index) override;
    void InitCounter(int index) override;
    bool GetEventName(int index, int event, char* text) override;
    int GetNumberOfEvents(int index) override;
    void GetCounterName(int index, char* text) override;

    bool Found() const { return m_bFound; }

protected:
    std::uint32_t Read(std::uint32_t address) const;
    void Write(std::uint32_t address, std::uint32_t value) const;

    std::uint8_t m_nFlag0;
    std::uint8_t m_nFlag1;
    std::unique_ptr<CELNDG_ResourceAccess> m_pAccess;
    bool m_bFound = false;
    PerfAsicTypeLookup m_lookup;
};

class CPC_JOQ_ORVANTA : public CPC_JOQ_FERRITH {
public:
    CPC_JOQ_ORVANTA(std::uint8_t flag0, std::uint8_t flag1, PerfAsicTypeLookup lookup = PerfDefaultAsicType);
    bool IsSupported() override;
};
