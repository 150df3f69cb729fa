// The PCIe TXCLK counter family on six-counter blocks behind a north bridge's PCIe index/data pair
// (configuration offsets 0xE0/0xE4): the shared block engine and the chipset members.
#pragma once

#include "perfcounters/EmbeddedPortID.h"
#include "perfcounters/EventTables.h"
#include "perfcounters/PerformanceCounters.h"

#include <memory>
#include <string>
#include <vector>

// The index/data pair of one bridge, held for one sequence: takes the pair's lock and writes the index
// it found back at the end. While the lock is refused reads answer 0 and writes are dropped.
class CTxclkPairSession {
public:
    CTxclkPairSession(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn);
    ~CTxclkPairSession();
    CTxclkPairSession(const CTxclkPairSession&) = delete;
    CTxclkPairSession& operator=(const CTxclkPairSession&) = delete;
    std::uint32_t Read(std::uint32_t index);
    void Write(std::uint32_t index, std::uint32_t value);

private:
    std::uint16_t m_segment;
    std::uint8_t m_bus;
    std::uint8_t m_devfn;
    std::uint8_t m_node;
    bool m_locked;
    std::uint32_t m_oldIndex = 0;
};

// Six counters per block: roles 0-3 the TXCLK counters A-D, 4 NAK received, 5 NAK generated.
class CTxclkSixCounterGroup : public CPerformanceCounters {
public:
    ~CTxclkSixCounterGroup() override;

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

    // One index/data sequence on the blocks' registers (by register number); the access path holds its
    // lock and puts the index back when the sequence ends.
    class Sequence {
    public:
        virtual ~Sequence() = default;
        virtual std::uint32_t Read(int block, std::uint32_t reg) = 0;
        virtual void Write(int block, std::uint32_t reg, std::uint32_t value) = 0;
    };
    std::uint32_t BlockIndex(int block, std::uint32_t reg) const;

protected:
    CTxclkSixCounterGroup(const char* fullTable, const char* shortTable, bool fortyBit);
    virtual std::unique_ptr<Sequence> Begin() const;
    // The bridge whose pair carries the blocks (the host bridge unless a member says otherwise).
    virtual std::uint8_t PairBus() const { return 0; }
    virtual std::uint8_t PairDevFn() const { return 0; }
    virtual std::uint32_t CoreSelect(int block) const = 0;
    virtual std::string BlockName(int block) const = 0;
    // The port names of a block; empty for a block without ports.
    virtual std::vector<std::string> PortList(int block) const = 0;
    virtual bool HasPortChoice(int index) const = 0;
    // Counters whose port the member refuses to select at all.
    virtual bool PortSelectRefused(int) const { return false; }
    // Port-carrying event codes (one member has them).
    virtual const CPerfEmbeddedPortID* PortIds() const { return nullptr; }

    const EventTable& Table() const;
    std::uint32_t EventSelectRegister(int index) const;
    // A strap of the host bridge: index written to 0xE0, 0xE4 read, the old index put back.
    static std::uint32_t ReadStrap(std::uint32_t strap);

    const EventTable& m_full;
    const EventTable& m_short;
    bool m_bFortyBit;
    std::vector<std::int32_t> m_selectedPorts; // per counter; used where events carry their port
};

class CPC_PCIE_TXCLK_KT790 : public CTxclkSixCounterGroup {
public:
    CPC_PCIE_TXCLK_KT790();

protected:
    std::uint32_t CoreSelect(int block) const override;
    std::string BlockName(int block) const override;
    std::vector<std::string> PortList(int block) const override;
    bool HasPortChoice(int index) const override { return index >= 6 && IsValidCounter(index); }
    bool PortSelectRefused(int index) const override { return index < 6; }
};

class CPC_PCIE_TXCLK_KP790 : public CTxclkSixCounterGroup {
public:
    CPC_PCIE_TXCLK_KP790();

protected:
    std::uint32_t CoreSelect(int block) const override;
    std::string BlockName(int block) const override;
    std::vector<std::string> PortList(int block) const override;
    bool HasPortChoice(int index) const override { return index >= 6 && IsValidCounter(index); }
    bool PortSelectRefused(int index) const override { return index < 6; }
};

class CPC_PCIE_TXCLK_KW780 : public CTxclkSixCounterGroup {
public:
    CPC_PCIE_TXCLK_KW780();
    bool SelectEvent(int index, int event) override;
    bool SelectPort(int index, int port) override;
    bool GetSelectedEvent(int index, std::uint32_t* event) override;
    bool GetSelectedPort(int index, std::uint32_t* port) override;

protected:
    std::uint32_t CoreSelect(int block) const override;
    std::string BlockName(int block) const override;
    std::vector<std::string> PortList(int block) const override;
    bool HasPortChoice(int index) const override { return IsValidCounter(index); }
    const CPerfEmbeddedPortID* PortIds() const override { return &PortIdList; }

public:
    CPerfEmbeddedPortID PortIdList;
};

class CPC_PCIE_TXCLK_FERRITH : public CTxclkSixCounterGroup {
public:
    CPC_PCIE_TXCLK_FERRITH();

protected:
    std::uint32_t CoreSelect(int block) const override;
    std::string BlockName(int block) const override;
    std::vector<std::string> PortList(int block) const override;
    bool HasPortChoice(int index) const override { return IsValidCounter(index); }
};

class CPC_PCIE_TXCLK_YORVANE : public CPC_PCIE_TXCLK_FERRITH {
public:
    CPC_PCIE_TXCLK_YORVANE();
};

class CPC_PCIE_TXCLK_KT890 : public CTxclkSixCounterGroup {
public:
    CPC_PCIE_TXCLK_KT890(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn);
    const std::vector<std::uint8_t>& GetBlockKinds() const { return BlockKinds; }

protected:
    std::uint8_t PairBus() const override { return Bus; }
    std::uint8_t PairDevFn() const override { return DevFn; }
    std::uint32_t CoreSelect(int block) const override;
    std::string BlockName(int block) const override;
    std::vector<std::string> PortList(int block) const override;
    bool HasPortChoice(int index) const override;

private:
    std::uint16_t Segment;
    std::uint8_t Bus;
    std::uint8_t DevFn;
    std::vector<std::uint8_t> BlockKinds;
};
