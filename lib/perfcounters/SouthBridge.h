// The PCIe counters of the south bridges: two counters of one core behind the AB ports (JH400 family)
// and two six-counter cores, AX and RC, behind the AB window (JH800, JH900).
#pragma once

#include "perfcounters/EventTables.h"
#include "perfcounters/PerformanceCounters.h"

class CPC_PCIE_JH400 : public CPerformanceCounters {
public:
    CPC_PCIE_JH400();
    ~CPC_PCIE_JH400() override;

    bool SelectEvent(int index, int event) override;
    bool GetSelectedEvent(int index, std::uint32_t* event) override;
    void ReadCounter(int index, std::uint32_t* low, std::uint32_t* high) override;
    void StopCounter(int index) override;
    void InitCounter(int index) override;
    bool GetEventName(int index, int event, char* text) override;
    int GetNumberOfEvents(int index) override;
    void GetCounterName(int index, char* text) override;

protected:
    CPC_PCIE_JH400(const char* table, const char* name, const char* counterName);
    static std::uint32_t Read(std::uint32_t reg);
    static void Write(std::uint32_t reg, std::uint32_t value);

    const EventTable& m_table;
    const char* m_sCounterName;
};

class CPC_PCIE_JH450 : public CPC_PCIE_JH400 {
public:
    CPC_PCIE_JH450();
};
class CPC_PCIE_JH600 : public CPC_PCIE_JH400 {
public:
    CPC_PCIE_JH600();
};
class CPC_PCIE_JH700 : public CPC_PCIE_JH400 {
public:
    CPC_PCIE_JH700();
};

class CPC_PCIE_JH800 : public CPerformanceCounters {
public:
    // Throws std::runtime_error when the AB window's base reads 0 or all ones.
    CPC_PCIE_JH800();
    ~CPC_PCIE_JH800() override;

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

    std::uint32_t ABregBar = 0;

protected:
    CPC_PCIE_JH800(const char* chip, const char* table);
    // A core register of the counter's core (AX for 0-5, RC for 6-11), with the two Debug lines.
    std::uint32_t Read(int index, std::uint32_t reg) const;
    void Write(int index, std::uint32_t reg, std::uint32_t value) const;

    const char* m_sChip;
    const EventTable& m_table;
};

class CPC_PCIE_JH900 : public CPC_PCIE_JH800 {
public:
    CPC_PCIE_JH900();
};
