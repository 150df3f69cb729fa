// The PCIe TXCLK family on fourteen-counter cores reached as PCIe core registers over SMN: one server
// CPU die (Yennick), one SoC (Pallix) and the entries of the Vendral port factory.
#pragma once

#include "perfcounters/EventTables.h"
#include "perfcounters/PerformanceCounters.h"

#include <string>
#include <vector>

class CVendralPortAccess;

// Roles of a core: 0-3 TXCLK LC, 4 NAK received, 5 NAK generated, 6-9 TXCLK DL, 10-13 SCLK.
class CTxclkFourteenCounterGroup : public CPerformanceCounters {
public:
    ~CTxclkFourteenCounterGroup() override;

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

    int GetCoreCount() const { return CoreCount; }
    static constexpr int CountersPerCore = 14;

protected:
    CTxclkFourteenCounterGroup(const char* lc, const char* dl, const char* sclk);
    void Setup(int cores);
    virtual std::uint8_t CoreBus() const = 0;
    virtual std::uint8_t CoreSelector(int core) const = 0;
    // Format of a counter kind's name (0 LC, 1 NAK, 2 DL, 3 SCLK) with the core and the BN number.
    virtual std::string CounterName(int core, int kind) const = 0;
    // The SMN addresses of a core's port-mapping values, one per port.
    virtual std::vector<std::uint32_t> PortAddresses(int core) const = 0;
    virtual std::uint8_t PortBus() const { return CoreBus(); }

    const EventTable& TableOf(int index) const;
    std::uint32_t Read(int index, std::uint32_t offset) const;
    void Write(int index, std::uint32_t offset, std::uint32_t value) const;

    int CoreCount = 0;
    const EventTable& m_lc;
    const EventTable& m_dl;
    const EventTable& m_sclk;
};

class CPC_PCIE_TXCLK_YENNICK : public CTxclkFourteenCounterGroup {
public:
    CPC_PCIE_TXCLK_YENNICK(std::uint8_t bus, std::uint8_t device);
    std::int32_t GetNbioIndex() const { return NbioIndex; }

protected:
    std::uint8_t CoreBus() const override { return Bus; }
    std::uint8_t CoreSelector(int core) const override;
    std::string CounterName(int core, int kind) const override;
    std::vector<std::uint32_t> PortAddresses(int core) const override;

private:
    std::uint8_t Bus;
    std::uint8_t Device;
    std::int32_t NbioIndex;
};

class CPC_PCIE_TXCLK_PALLIX : public CTxclkFourteenCounterGroup {
public:
    CPC_PCIE_TXCLK_PALLIX(std::uint8_t bus, std::uint8_t device);

protected:
    std::uint8_t CoreBus() const override { return Bus; }
    std::uint8_t CoreSelector(int core) const override { return static_cast<std::uint8_t>(core + 1); }
    std::string CounterName(int core, int kind) const override;
    std::vector<std::uint32_t> PortAddresses(int core) const override;

private:
    std::uint8_t Bus;
    std::uint8_t Device;
};

class CPC_PCIE_TXCLK_VENDRAL : public CTxclkFourteenCounterGroup {
public:
    explicit CPC_PCIE_TXCLK_VENDRAL(CVendralPortAccess* portAccess);

protected:
    std::uint8_t CoreBus() const override;
    std::uint8_t CoreSelector(int core) const override { return static_cast<std::uint8_t>(4 * core + 4); }
    std::string CounterName(int core, int kind) const override;
    std::vector<std::uint32_t> PortAddresses(int core) const override;
    std::uint8_t PortBus() const override;

private:
    CVendralPortAccess* PortAccess;
};
