// The north bridge's port state-machine monitor as a one-counter group.
#pragma once

#include "perfcounters/PerformanceCounters.h"

class CPC_PortStatus : public CPerformanceCounters {
public:
    CPC_PortStatus();
    ~CPC_PortStatus() override;

    bool SelectEvent(int index, int event) override;
    bool SelectPort(int index, int port) override;
    bool GetSelectedEvent(int index, std::uint32_t* event) override;
    bool GetSelectedPort(int index, std::uint32_t* port) override;
    bool GetMaxDelta(std::uint32_t* value, int index) override;
    bool GetDelta(std::uint32_t* value, int index) override;
    void ReadCounter(int index, std::uint32_t* low, std::uint32_t* high) override;
    void InitCounter(int index) override;
    bool GetPortName(int index, int port, char* text) override;
    int GetNumberOfPorts(int index) override;
    bool GetEventName(int index, int event, char* text) override;
    int GetNumberOfEvents(int index) override;
    void GetCounterName(int index, char* text) override;

    std::uint8_t GetPortDevFn() const { return m_nPortDevFn; }

private:
    std::uint8_t m_nBus = 0;
    std::uint8_t m_nPortDevFn = 0x40;
};
