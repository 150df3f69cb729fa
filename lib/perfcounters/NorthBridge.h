// Counters inside a north bridge's configuration space: the HyperTransport link retry counter and the
// ORB block's eight 40-bit counters.
#pragma once

#include "perfcounters/EventTables.h"
#include "perfcounters/PerformanceCounters.h"

class CPC_NB_RetryCounters : public CPerformanceCounters {
public:
    CPC_NB_RetryCounters(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn);
    ~CPC_NB_RetryCounters() override;

    bool SelectEvent(int index, int event) override;
    bool GetSelectedEvent(int index, std::uint32_t* event) override;
    void ReadCounter(int index, std::uint32_t* low, std::uint32_t* high) override;
    void InitCounter(int index) override;
    bool GetEventName(int index, int event, char* text) override;
    int GetNumberOfEvents(int index) override;
    void GetCounterName(int index, char* text) override;

private:
    std::uint16_t m_nSegment;
    std::uint8_t m_nBus;
    std::uint8_t m_nDevFn;
};

class CPC_ORB_FERRITH : public CPerformanceCounters {
public:
    CPC_ORB_FERRITH(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn);
    ~CPC_ORB_FERRITH() override;

    bool SelectEvent(int index, int event) override;
    bool GetSelectedEvent(int index, std::uint32_t* event) override;
    void ReadCounter(int index, std::uint32_t* low, std::uint32_t* high) override;
    void StopCounter(int index) override;
    void InitCounter(int index) override;
    bool GetEventName(int index, int event, char* text) override;
    int GetNumberOfEvents(int index) override;
    void GetCounterName(int index, char* text) override;

private:
    const EventTable& TableOf(int index) const;
    std::uint16_t m_nSegment;
    std::uint8_t m_nBus;
    std::uint8_t m_nDevFn;
};
