// The PCIe endpoint counters of the older graphics generations: the two-pair Torvik groups on PCIe port
// registers and the ten-counter Ulrow family on PCIe indirect registers (Costmar's offset, Pelm10's SMN
// map, ZQP's memory-mapped index pair).
#pragma once

#include "perfcounters/EventTables.h"
#include "perfcounters/PerformanceCounters.h"

#include <vector>

class CELNDG_ResourceAccess;

// One counter of an endpoint block: its kind, and for event counters the pair's select register, the
// byte in it and the count register; for NAK counters the count register.
struct EndpointCounter {
    enum Kind { NakReceived, NakGenerated, Txclk, MstRClk, SlvRClk } kind;
    std::uint32_t select;
    std::uint32_t count;
};

class CPcieEndpointGroup : public CPerformanceCounters {
public:
    ~CPcieEndpointGroup() override;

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
    CPcieEndpointGroup(CELNDG_ResourceAccess* access, std::vector<EndpointCounter> layout, std::uint32_t control);
    // The register numbers of the layout through the class's path.
    virtual std::uint32_t RegRead(std::uint32_t reg) const = 0;
    virtual void RegWrite(std::uint32_t reg, std::uint32_t value) const = 0;
    virtual std::string CounterName(const EndpointCounter& c) const;
    const EventTable* TableOf(int index) const;
    void SetName(const char* prefix);

    CELNDG_ResourceAccess* m_pAccess;
    std::vector<EndpointCounter> m_layout;
    std::uint32_t m_nControl;
    std::int64_t m_nNakReset = -1; // none
    const EventTable* m_pReduced = nullptr;
    const EventTable* m_pFull = nullptr;
    const EventTable* m_pMst = nullptr;
    const EventTable* m_pSlv = nullptr;
    int m_nSlvRows = -1;               // rows of the SLV table offered; -1 all
    bool m_bFortyBit = false;          // high bytes in the selects' bits 23:16 / 31:24
    bool m_bTorvik = false;            // select read between control and count; statistics reset last
    const char* m_sLogClass = nullptr; // EventIDToNameIndex's Debug lines
    bool m_bNakEventsAnyMode = true;
};

class CPC_PCIEEP_TORVIK1 : public CPcieEndpointGroup {
public:
    explicit CPC_PCIEEP_TORVIK1(CELNDG_ResourceAccess* access);

protected:
    std::uint32_t RegRead(std::uint32_t reg) const override;
    void RegWrite(std::uint32_t reg, std::uint32_t value) const override;
};

class CPC_PCIEEP_TORVIK3 : public CPC_PCIEEP_TORVIK1 {
public:
    explicit CPC_PCIEEP_TORVIK3(CELNDG_ResourceAccess* access);
};

class CPC_PCIEEP_ULROW : public CPcieEndpointGroup {
public:
    explicit CPC_PCIEEP_ULROW(CELNDG_ResourceAccess* access);
    void SetMode(bool mode) override;

protected:
    void Tables(const char* full, const char* reduced, const char* mst, const char* slv, int slvRows);
    std::uint32_t RegRead(std::uint32_t reg) const override;
    void RegWrite(std::uint32_t reg, std::uint32_t value) const override;
    std::uint32_t m_nOffset = 0;
};

class CPC_PCIEEP_MARROWIN : public CPC_PCIEEP_ULROW {
public:
    explicit CPC_PCIEEP_MARROWIN(CELNDG_ResourceAccess* access);
};
class CPC_PCIEEP_HALLON : public CPC_PCIEEP_ULROW {
public:
    explicit CPC_PCIEEP_HALLON(CELNDG_ResourceAccess* access);
};
class CPC_PCIEEP_COSTMAR : public CPC_PCIEEP_ULROW {
public:
    explicit CPC_PCIEEP_COSTMAR(CELNDG_ResourceAccess* access);
};
class CPC_PCIEEP_VOSTMAR : public CPC_PCIEEP_COSTMAR {
public:
    explicit CPC_PCIEEP_VOSTMAR(CELNDG_ResourceAccess* access);
};
class CPC_PCIEEP_AOSTMAR : public CPC_PCIEEP_VOSTMAR {
public:
    explicit CPC_PCIEEP_AOSTMAR(CELNDG_ResourceAccess* access);
};

class CPC_PCIEEP_PELM10 : public CPC_PCIEEP_ULROW {
public:
    explicit CPC_PCIEEP_PELM10(CELNDG_ResourceAccess* access);

protected:
    std::uint32_t RegRead(std::uint32_t reg) const override;
    void RegWrite(std::uint32_t reg, std::uint32_t value) const override;
};

class CPC_PCIEEP_ZQP : public CPC_PCIEEP_ULROW {
public:
    explicit CPC_PCIEEP_ZQP(CELNDG_ResourceAccess* access);
    void SetMode(bool mode) override;
    int GetNumberOfEvents(int index) override;
    int EventIDToNameIndex(int index, int eventCode) override;

protected:
    std::uint32_t RegRead(std::uint32_t reg) const override;
    void RegWrite(std::uint32_t reg, std::uint32_t value) const override;
    std::string CounterName(const EndpointCounter& c) const override;
};
