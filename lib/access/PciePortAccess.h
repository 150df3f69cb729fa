// PCIe root-port and core registers in SMN space: per-platform factories, the generic NBIO layout and
// the address variants of two-core and four-NBIO parts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// ---- Entry points.
std::uint32_t PCIE_ReadPortReg(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset);
void PCIE_WritePortReg(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value);
std::uint32_t PCIE_ReadCoreReg(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint8_t selector);
void PCIE_WriteCoreReg(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value,
                       std::uint8_t selector);
// 4, 1 or -1.
std::int32_t PCIE_GetNbioCount(std::uint8_t bus);
// The NBIO whose first bus is the largest one not above bus, or -1.
std::int32_t PCIE_GetNbioIndex(std::uint8_t bus);

// ---- Port-access entries: one per host bridge a factory found.
class CPciePortAccessEntry {
public:
    CPciePortAccessEntry(std::int32_t bus, std::int32_t instance) : m_nBus(bus), m_nInstance(instance) {}
    virtual ~CPciePortAccessEntry() = default;
    virtual bool LookupPort(std::uint8_t bus, std::uint8_t devfn, std::uint32_t& portIndex);
    std::uint32_t ReadPortReg(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset);
    void WritePortReg(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value);
    std::uint32_t ReadCoreReg(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint8_t selector);
    void WriteCoreReg(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value,
                      std::uint8_t selector);
    // SMN through the entry's own host bridge, under the SMN pair lock; the pair's index and target are
    // put back. 1 on success; 0 when the lock is refused (reads then leave all ones).
    int ReadSMN32(std::uint32_t address, std::uint32_t* value);
    int WriteSMN32(std::uint32_t address, std::uint32_t value);
    int ReadSMN16(std::uint32_t address, std::uint16_t* value);
    int WriteSMN16(std::uint32_t address, std::uint16_t value);
    int ReadSMN8(std::uint32_t address, std::uint8_t* value);
    int WriteSMN8(std::uint32_t address, std::uint8_t value);
    void BuildPortMap();

    std::int32_t GetBus() const { return m_nBus; }
    std::int32_t GetInstance() const { return m_nInstance; }
    const std::map<std::uint16_t, std::uint32_t>& GetPortMap() const { return m_portMap; }

protected:
    virtual std::uint32_t PortTableAddress() const { return 0x13B100B8; }
    virtual std::uint32_t PortCount() const = 0;
    virtual std::uint32_t PortBase(std::uint32_t index) const = 0;
    virtual std::uint32_t CoreBase(std::uint32_t index) const = 0;

    std::int32_t m_nBus;
    std::int32_t m_nInstance;
    std::map<std::uint16_t, std::uint32_t> m_portMap;
};

class CVendralPortAccess : public CPciePortAccessEntry {
public:
    CVendralPortAccess(std::int32_t bus, std::uint32_t busKey, std::int32_t instance)
        : CPciePortAccessEntry(bus, instance), m_nBusKey(busKey)
    {
    }
    bool LookupPort(std::uint8_t bus, std::uint8_t devfn, std::uint32_t& portIndex) override;
    std::uint32_t GetBusKey() const { return m_nBusKey; }

protected:
    std::uint32_t PortTableAddress() const override { return 0x13E100B8; }
    std::uint32_t PortCount() const override { return 16; }
    std::uint32_t PortBase(std::uint32_t d) const override;
    std::uint32_t CoreBase(std::uint32_t d) const override;

private:
    std::uint32_t m_nBusKey;
};

#define HVX_PORT_ENTRY(Name)                                                                                           \
    class Name : public CPciePortAccessEntry {                                                                         \
    public:                                                                                                            \
        using CPciePortAccessEntry::CPciePortAccessEntry;                                                              \
                                                                                                                       \
    protected:                                                                                                         \
        std::uint32_t PortCount() const override;                                                                      \
        std::uint32_t PortBase(std::uint32_t d) const override;                                                        \
        std::uint32_t CoreBase(std::uint32_t d) const override;                                                        \
    };
HVX_PORT_ENTRY(CPallixPortAccess)
HVX_PORT_ENTRY(CTolmiraPortAccess)
HVX_PORT_ENTRY(CVessarnPortAccess)
HVX_PORT_ENTRY(CCorvelPortAccess)
HVX_PORT_ENTRY(CXerrinPortAccess)
HVX_PORT_ENTRY(CZorvatPortAccess)
#undef HVX_PORT_ENTRY

// ---- Factories: one process-wide instance each, populated on first use.
class CPciePortFactory {
public:
    virtual ~CPciePortFactory() = default;
    bool IsPopulated() const { return !m_entries.empty(); }
    // The first entry, or null.
    CPciePortAccessEntry* GetPortAccess() const { return m_entries.empty() ? nullptr : m_entries.front().get(); }
    const std::vector<std::unique_ptr<CPciePortAccessEntry>>& Entries() const { return m_entries; }

protected:
    void PopulateSingle(std::initializer_list<std::uint16_t> hostIds, std::unique_ptr<CPciePortAccessEntry> (*make)());
    bool PortIdMatches(std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                       std::initializer_list<std::uint16_t> ids) const;
    std::vector<std::unique_ptr<CPciePortAccessEntry>> m_entries;
    bool m_bPopulated = false;
};

class CVendralFactory : public CPciePortFactory {
public:
    static CVendralFactory& Instance();
    CVendralPortAccess* FindPort(std::uint8_t bus, std::uint8_t devfn) const;
    bool IsVendralPort(std::uint8_t bus, std::uint8_t device, std::uint8_t function) const;

private:
    void Populate();
};
bool IsVendralHostBridge(std::uint16_t deviceId, std::uint16_t vendorId);

#define HVX_PORT_FACTORY(Name, Family)                                                                                 \
    class Name : public CPciePortFactory {                                                                             \
    public:                                                                                                            \
        static Name& Instance();                                                                                       \
        static bool Is##Family##BridgeId(std::uint16_t deviceId, std::uint16_t vendorId);                              \
        bool Is##Family##Port(std::uint8_t bus, std::uint8_t device, std::uint8_t function) const;                     \
                                                                                                                       \
    private:                                                                                                           \
        void Populate();                                                                                               \
    };
HVX_PORT_FACTORY(CPallixFactory, Pallix)
HVX_PORT_FACTORY(CTolmiraFactory, Tolmira)
HVX_PORT_FACTORY(CVessarnFactory, Vessarn)
HVX_PORT_FACTORY(CCorvelFactory, Corvel)
HVX_PORT_FACTORY(CXerrinFactory, Xerrin)
HVX_PORT_FACTORY(CZorvatFactory, Zorvat)
#undef HVX_PORT_FACTORY

// ---- Two-core parts.
bool PCIE_GetDualPortCount(std::uint8_t bus, std::uint8_t devfn, std::uint32_t* count);
std::uint32_t PCIE_ReadPortRegDual(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset);
void PCIE_WritePortRegDual(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value);
std::uint32_t PCIE_ReadCoreRegDual(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint8_t selector);
void PCIE_WriteCoreRegDual(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value,
                           std::uint8_t selector);

// ---- Four-NBIO parts.
std::int32_t PCIE_GetNbioCountMulti(std::uint8_t bus);
std::int32_t PCIE_MapBusToNbio(std::uint8_t bus);
// The quadrant (0 to 3) of the NBIO that owns the bus on a one- or four-NBIO processor, or -1.
std::int32_t PCIE_CheckBusMapping(std::uint8_t bus);
std::int32_t PCIE_GetPortIndexByDevfn(std::uint8_t bus, std::uint8_t devfn);
// Index 0-23 of the port whose strap entry on the NBIO of that bus holds devfn; -1 for none.
std::int32_t PCIE_GetPortIndexByBus(std::uint8_t bus, std::uint8_t devfn);
std::uint32_t PCIE_ReadCoreRegMulti(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint8_t selector);
void PCIE_WriteCoreRegMulti(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value,
                            std::uint8_t selector);
std::uint32_t PCIE_GetCoreBaseMulti(std::uint8_t bus, std::uint8_t devfn, std::uint8_t selector);
std::uint32_t PCIE_GetCoreBaseByGroup(std::uint8_t bus, std::uint8_t selector);
std::uint32_t PCIE_GetPortBaseMulti(std::uint8_t bus, std::uint8_t devfn);
bool PCIE_IsPortMulti(std::uint8_t bus, std::uint8_t devfn);
bool PCIE_IsPort(std::uint8_t bus, std::uint8_t devfn);

// ---- Port-to-core map. Throws std::runtime_error "Unable to map KYV port to PCIe core" for a bridge
// whose bus pair is in no port's configuration header.
std::uint64_t PCIE_GetPortCoreBases(std::uint8_t bus, std::uint8_t devfn);
std::uint32_t PCIE_ReadPortRegByMap(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset);
std::uint32_t PCIE_ReadCoreRegByMap(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset);
void PCIE_WritePortRegByMap(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value);
void PCIE_WriteCoreRegByMap(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value);

namespace hvx::access {
// Tests only: drops every factory and cache so the next access starts afresh.
void ResetPciePortAccessForTests();
} // namespace hvx::access
