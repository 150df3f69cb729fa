// The PCIe root-complex counters of four north-bridge chipsets: a pair of 32-bit counters per core
// behind the host bridge's PCIe index pair.
#pragma once

#include "perfcounters/EventTables.h"
#include "perfcounters/PerformanceCounters.h"

#include <string>
#include <vector>

class CPC_PCIERC_KF410 : public CPerformanceCounters {
public:
    CPC_PCIERC_KF410();
    ~CPC_PCIERC_KF410() override;

    bool SelectEvent(int index, int event) override;
    bool SelectPort(int index, int port) override;
    bool GetSelectedEvent(int index, std::uint32_t* event) override;
    bool GetSelectedPort(int index, std::uint32_t* port) override;
    void ReadCounter(int index, std::uint32_t* low, std::uint32_t* high) override;
    void StopCounter(int index) override;
    void InitCounter(int index) override;
    bool GetPortName(int index, int port, char* text) override;
    int GetNumberOfPorts(int index) override;
    bool GetEventName(int index, int event, char* text) override;
    int GetNumberOfEvents(int index) override;
    void GetCounterName(int index, char* text) override;

protected:
    CPC_PCIERC_KF410(const char* full, const char* reduced, const char* name, int counters);
    const EventTable& Table() const { return m_bMode ? m_reduced : m_full; }
    virtual std::uint32_t CoreSelect(int index) const;
    virtual std::vector<std::string> PortList(int index) const;
    std::uint32_t Read(int index, std::uint32_t reg) const;
    void Write(int index, std::uint32_t reg, std::uint32_t value) const;

    const EventTable& m_full;
    const EventTable& m_reduced;
};

class CPC_PCIERC_KT580 : public CPC_PCIERC_KF410 {
public:
    CPC_PCIERC_KT580();
    int GetNumberOfPorts(int index) override;
    void GetCounterName(int index, char* text) override;

protected:
    std::uint32_t CoreSelect(int index) const override;
    std::vector<std::string> PortList(int index) const override;
};

class CPC_PCIERC_KW400 : public CPC_PCIERC_KF410 {
public:
    CPC_PCIERC_KW400();
};

class CPC_PCIERC_KW600 : public CPC_PCIERC_KF410 {
public:
    CPC_PCIERC_KW600();

protected:
    std::vector<std::string> PortList(int index) const override;
};
