// The PCIe TXCLK family on SoC and CPU dies whose cores a small core table describes: the members behind
// the host bridge's index pair (Grelmont and its kin) and the members on PCIe core registers over SMN
// (Morvane, Nestrial).
#pragma once

#include "perfcounters/TxclkBlock.h"

struct TxclkCoreDescriptor {
    std::uint32_t IndexBase;
    std::uint32_t StrapIndex;
    const char* Name;
};

class CPC_PCIE_TXCLK_GRELMONT : public CTxclkSixCounterGroup {
public:
    CPC_PCIE_TXCLK_GRELMONT();
    int GetCoreCount() const { return CoreCount; }

protected:
    CPC_PCIE_TXCLK_GRELMONT(const TxclkCoreDescriptor* cores, int count, const char* fullTable, const char* name);
    std::uint32_t CoreSelect(int block) const override { return CoreTable[block % CoreCount].IndexBase; }
    std::string BlockName(int block) const override;
    std::vector<std::string> PortList(int block) const override;
    bool HasPortChoice(int index) const override { return IsValidCounter(index); }
    // "DN%dFN%d" of a north-bridge misc register's port-mapping value.
    static std::string MiscPortName(std::uint32_t reg);

    const TxclkCoreDescriptor* CoreTable;
    int CoreCount;
    static constexpr int CountersPerCore = 6;
};

class CPC_PCIE_TXCLK_HASKOR : public CPC_PCIE_TXCLK_GRELMONT {
public:
    CPC_PCIE_TXCLK_HASKOR();

protected:
    std::vector<std::string> PortList(int block) const override;
};

class CPC_PCIE_TXCLK_WISTMAR : public CPC_PCIE_TXCLK_GRELMONT {
public:
    CPC_PCIE_TXCLK_WISTMAR();

protected:
    std::vector<std::string> PortList(int block) const override;
};

class CPC_PCIE_TXCLK_GORRIN : public CPC_PCIE_TXCLK_GRELMONT {
public:
    CPC_PCIE_TXCLK_GORRIN();

protected:
    std::vector<std::string> PortList(int block) const override;
};

class CPC_PCIE_TXCLK_LURVANE : public CPC_PCIE_TXCLK_GRELMONT {
public:
    CPC_PCIE_TXCLK_LURVANE();

protected:
    CPC_PCIE_TXCLK_LURVANE(const TxclkCoreDescriptor* cores, int count, const char* name);
    std::vector<std::string> PortList(int block) const override;
};

class CPC_PCIE_TXCLK_MORREK : public CPC_PCIE_TXCLK_LURVANE {
public:
    CPC_PCIE_TXCLK_MORREK();
};

// The six-counter block as PCIe core registers (byte offset 4 x register number) of a die's two cores.
class CPC_PCIE_TXCLK_MORVANE : public CTxclkSixCounterGroup {
public:
    CPC_PCIE_TXCLK_MORVANE(std::uint8_t bus, std::uint8_t device);

protected:
    CPC_PCIE_TXCLK_MORVANE(std::uint8_t bus, const TxclkCoreDescriptor* cores, int count);
    std::unique_ptr<Sequence> Begin() const override;
    std::uint32_t CoreSelect(int) const override { return 0; }
    std::string BlockName(int block) const override;
    std::vector<std::string> PortList(int block) const override;
    bool HasPortChoice(int index) const override { return IsValidCounter(index); }

    std::uint8_t Bus;
    std::uint8_t Device = 0;
    const TxclkCoreDescriptor* CoreTable;
    int CoreCount;
};

class CPC_PCIE_TXCLK_NESTRIAL : public CPC_PCIE_TXCLK_MORVANE {
public:
    CPC_PCIE_TXCLK_NESTRIAL();

protected:
    std::string BlockName(int block) const override;
};
