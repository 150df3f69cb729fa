// PCIe port and core register access in SMN space.
#include "access/PciePortAccess.h"

#include <iostream>
#include <mutex>
#include <stdexcept>

#include "access/RegFunctions.h"
#include "access/ToolLog.h"

namespace {

constexpr std::uint32_t kSignature = 0x5A86C;

bool makerVendor(std::uint16_t vendor)
{
    return vendor == 0x1002 || vendor == 0x1022;
}

bool idIn(std::uint16_t id, std::initializer_list<std::uint16_t> ids)
{
    for (auto i : ids)
        if (i == id)
            return true;
    return false;
}

// Guards the process-wide factories and caches of this file.
std::recursive_mutex& stateMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// ---- Signature caches (family, extended model); -1 while unknown.
struct SignatureCache {
    std::int32_t family = -1;
    std::int32_t extendedModel = -1;
    void fill(std::uint8_t bus)
    {
        if (family != -1 && extendedModel != -1)
            return;
        const std::uint32_t v = SMN_read(bus, 0, kSignature);
        family = static_cast<std::int32_t>(((v >> 8) & 0xF) + ((v >> 20) & 0xFF));
        if (v != 0xFFFFFFFFu)
            extendedModel = static_cast<std::int32_t>((v >> 16) & 0xF);
    }
};
SignatureCache g_genericSignature;
SignatureCache g_multiSignature;

// The NBIO whose first bus is the largest not above bus, over NBIOs 0 .. count - 1. report: print the
// line for first bus numbers met twice (the lower-numbered NBIO then owns the number).
std::int32_t nbioOfBus(std::uint8_t bus, std::int32_t count, bool report)
{
    if (count <= 0)
        return -1;
    std::map<std::uint32_t, std::int32_t> firstBus;
    for (std::int32_t k = count - 1; k >= 0; --k) {
        const std::uint32_t b = SMN_read(bus, 0, 0x13B10044u + (std::uint32_t(k) << 20)) & 0xFF;
        if (firstBus.count(b) && report)
            std::cout << "Device Mapping Failed." << std::endl;
        firstBus[b] = k;
    }
    auto it = firstBus.upper_bound(bus);
    if (it == firstBus.begin())
        return -1;
    return std::prev(it)->second;
}

// ---- SMN through an entry's own host bridge.
template <class Access> int entrySmn(std::int32_t busNumber, std::int32_t instance, Access access)
{
    const auto bus = static_cast<std::uint8_t>(busNumber);
    // The lock of the bus's pair (the one every path through it takes) and the name the port-access
    // peers meet on, in the common order.
    const std::uint8_t node = hvx::access::SmnPairNode(bus);
    const auto peerName = static_cast<std::uint8_t>(instance + 16);
    if (!hvx::access::LockSmnPairAndName(node, peerName))
        return 0;
    std::uint8_t savedTarget = 0;
    std::uint32_t savedIndex = 0;
    PCI_readbyte(0, bus, 0, 0xDC, &savedTarget);
    PCI_readdword(0, bus, 0, 0xE0, &savedIndex);
    PCI_writebyte(0, bus, 0, 0xDC, 0);
    access(bus);
    PCI_writebyte(0, bus, 0, 0xDC, savedTarget);
    PCI_writedword(0, bus, 0, 0xE0, savedIndex);
    hvx::access::UnlockSmnPairAndName(node, peerName);
    return 1;
}

} // namespace

// ---- Entries.
bool CPciePortAccessEntry::LookupPort(std::uint8_t, std::uint8_t devfn, std::uint32_t& portIndex)
{
    auto it = m_portMap.find(static_cast<std::uint16_t>(devfn));
    if (it == m_portMap.end())
        return false;
    portIndex = it->second;
    return true;
}

bool CVendralPortAccess::LookupPort(std::uint8_t bus, std::uint8_t devfn, std::uint32_t& portIndex)
{
    if (bus != m_nBusKey)
        return false;
    return CPciePortAccessEntry::LookupPort(bus, devfn, portIndex);
}

std::uint32_t CPciePortAccessEntry::ReadPortReg(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset)
{
    std::uint32_t index = 0, value = 0;
    if (!LookupPort(bus, devfn, index))
        return 0;
    if (!ReadSMN32(offset | PortBase(index), &value))
        return 0;
    return value;
}

void CPciePortAccessEntry::WritePortReg(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value)
{
    std::uint32_t index = 0;
    if (LookupPort(bus, devfn, index))
        WriteSMN32(offset | PortBase(index), value);
}

std::uint32_t CPciePortAccessEntry::ReadCoreReg(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                                                std::uint8_t selector)
{
    std::uint32_t base = 0, value = 0;
    if (selector == 255) {
        std::uint32_t index = 0;
        if (!LookupPort(bus, devfn, index))
            return 0;
        base = CoreBase(index);
    } else {
        base = (std::uint32_t(selector) << 20) | 0x11080000u;
    }
    if (!ReadSMN32(offset | base, &value))
        return 0;
    return value;
}

void CPciePortAccessEntry::WriteCoreReg(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value,
                                        std::uint8_t selector)
{
    std::uint32_t base = 0;
    if (selector == 255) {
        std::uint32_t index = 0;
        if (!LookupPort(bus, devfn, index))
            return;
        base = CoreBase(index);
    } else {
        base = (std::uint32_t(selector) << 20) | 0x11080000u;
    }
    WriteSMN32(offset | base, value);
}

int CPciePortAccessEntry::ReadSMN32(std::uint32_t address, std::uint32_t* value)
{
    *value = 0xFFFFFFFFu;
    return entrySmn(m_nBus, m_nInstance, [&](std::uint8_t bus) {
        PCI_writedword(0, bus, 0, 0xE0, address);
        PCI_readdword(0, bus, 0, 0xE4, value);
    });
}

int CPciePortAccessEntry::WriteSMN32(std::uint32_t address, std::uint32_t value)
{
    return entrySmn(m_nBus, m_nInstance, [&](std::uint8_t bus) {
        PCI_writedword(0, bus, 0, 0xE0, address);
        PCI_writedword(0, bus, 0, 0xE4, value);
    });
}

int CPciePortAccessEntry::ReadSMN16(std::uint32_t address, std::uint16_t* value)
{
    *value = 0xFFFF;
    return entrySmn(m_nBus, m_nInstance, [&](std::uint8_t bus) {
        PCI_writedword(0, bus, 0, 0xE0, address);
        PCI_readword(0, bus, 0, 0xE4 + (address & 2), value);
    });
}

int CPciePortAccessEntry::WriteSMN16(std::uint32_t address, std::uint16_t value)
{
    return entrySmn(m_nBus, m_nInstance, [&](std::uint8_t bus) {
        PCI_writedword(0, bus, 0, 0xE0, address);
        PCI_writeword(0, bus, 0, 0xE4 + (address & 2), value);
    });
}

int CPciePortAccessEntry::ReadSMN8(std::uint32_t address, std::uint8_t* value)
{
    *value = 0xFF;
    return entrySmn(m_nBus, m_nInstance, [&](std::uint8_t bus) {
        PCI_writedword(0, bus, 0, 0xE0, address);
        PCI_readbyte(0, bus, 0, 0xE4 + (address & 3), value);
    });
}

int CPciePortAccessEntry::WriteSMN8(std::uint32_t address, std::uint8_t value)
{
    return entrySmn(m_nBus, m_nInstance, [&](std::uint8_t bus) {
        PCI_writedword(0, bus, 0, 0xE0, address);
        PCI_writebyte(0, bus, 0, 0xE4 + (address & 3), value);
    });
}

void CPciePortAccessEntry::BuildPortMap()
{
    for (std::uint32_t i = 0; i < PortCount(); ++i) {
        std::uint32_t word = 0;
        ReadSMN32(PortTableAddress() + 4 * i, &word);
        m_portMap[static_cast<std::uint16_t>(word & 0xFFFF)] = i;
    }
}

// ---- Platform layouts (d is the port index; + n means + n * 0x1000).
namespace {
constexpr std::uint32_t page(std::uint32_t n)
{
    return n << 12;
}
} // namespace

std::uint32_t CVendralPortAccess::PortBase(std::uint32_t d) const
{
    return ((d & 7) << 12) | (d < 8 ? 0x11440000u : 0x11840000u);
}
std::uint32_t CVendralPortAccess::CoreBase(std::uint32_t d) const
{
    return d < 8 ? 0x11480000u : 0x11880000u;
}

std::uint32_t CPallixPortAccess::PortCount() const
{
    return 10;
}
std::uint32_t CPallixPortAccess::PortBase(std::uint32_t d) const
{
    return d < 3 ? 0x11140000u + page(d) : 0x11240000u + page(d - 3);
}
std::uint32_t CPallixPortAccess::CoreBase(std::uint32_t d) const
{
    return d < 3 ? 0x11180000u : 0x11280000u;
}

std::uint32_t CTolmiraPortAccess::PortCount() const
{
    return 7;
}
std::uint32_t CTolmiraPortAccess::PortBase(std::uint32_t d) const
{
    return 0x11140000u + page(d);
}
std::uint32_t CTolmiraPortAccess::CoreBase(std::uint32_t) const
{
    return 0x11180000u;
}

std::uint32_t CVessarnPortAccess::PortCount() const
{
    return 13;
}
std::uint32_t CVessarnPortAccess::PortBase(std::uint32_t d) const
{
    if (d < 5)
        return 0x11140000u + page(d);
    if (d < 11)
        return 0x11240000u + page(d - 5);
    return d == 11 ? 0x11340000u : 0x11440000u;
}
std::uint32_t CVessarnPortAccess::CoreBase(std::uint32_t d) const
{
    if (d < 5)
        return 0x11180000u;
    if (d < 11)
        return 0x11280000u;
    return d == 11 ? 0x11380000u : 0x11480000u;
}

std::uint32_t CCorvelPortAccess::PortCount() const
{
    return 18;
}
std::uint32_t CCorvelPortAccess::PortBase(std::uint32_t d) const
{
    return d < 9 ? 0x11140000u + page(d) : 0x11240000u + page(d - 9);
}
std::uint32_t CCorvelPortAccess::CoreBase(std::uint32_t d) const
{
    return d < 9 ? 0x11180000u : 0x11280000u;
}

std::uint32_t CXerrinPortAccess::PortCount() const
{
    return 17;
}
std::uint32_t CXerrinPortAccess::PortBase(std::uint32_t d) const
{
    if (d < 6)
        return 0x11140000u + page(d);
    if (d < 12)
        return 0x11240000u + page(d - 6);
    return d < 16 ? 0x11340000u : 0x11440000u;
}
std::uint32_t CXerrinPortAccess::CoreBase(std::uint32_t d) const
{
    if (d < 6)
        return 0x11180000u;
    if (d < 12)
        return 0x11280000u;
    return d < 16 ? 0x11380000u : 0x11480000u;
}

std::uint32_t CZorvatPortAccess::PortCount() const
{
    return 15;
}
std::uint32_t CZorvatPortAccess::PortBase(std::uint32_t d) const
{
    if (d < 3)
        return 0x11140000u + page(d);
    if (d < 9)
        return 0x11240000u + page(d - 3);
    return 0x11340000u + page(d - 9);
}
std::uint32_t CZorvatPortAccess::CoreBase(std::uint32_t d) const
{
    if (d < 3)
        return 0x11180000u;
    return d < 9 ? 0x11280000u : 0x11380000u;
}

// ---- Factories.
void CPciePortFactory::PopulateSingle(std::initializer_list<std::uint16_t> hostIds,
                                      std::unique_ptr<CPciePortAccessEntry> (*make)())
{
    m_bPopulated = true;
    std::uint32_t id = 0;
    if (!PCI_readdword(0, 0, 0, 0, &id))
        return;
    if (!makerVendor(id & 0xFFFF) || !idIn(static_cast<std::uint16_t>(id >> 16), hostIds))
        return;
    auto entry = make();
    entry->BuildPortMap();
    m_entries.push_back(std::move(entry));
}

bool CPciePortFactory::PortIdMatches(std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                                     std::initializer_list<std::uint16_t> ids) const
{
    if (m_entries.empty())
        return false;
    std::uint32_t id = 0;
    if (!PCI_readdword(0, bus, static_cast<std::uint8_t>((device << 3) | (function & 7)), 0, &id))
        return false;
    return makerVendor(id & 0xFFFF) && idIn(static_cast<std::uint16_t>(id >> 16), ids);
}

namespace {
template <class Factory> struct FactorySlot {
    static std::unique_ptr<Factory>& slot()
    {
        static std::unique_ptr<Factory> instance;
        return instance;
    }
};
} // namespace

bool IsVendralHostBridge(std::uint16_t deviceId, std::uint16_t vendorId)
{
    return makerVendor(vendorId) && idIn(deviceId, {0x148D, 0x57AD});
}

CVendralFactory& CVendralFactory::Instance()
{
    std::lock_guard<std::recursive_mutex> guard(stateMutex());
    auto& slot = FactorySlot<CVendralFactory>::slot();
    if (!slot) {
        slot.reset(new CVendralFactory());
        slot->Populate();
    }
    return *slot;
}

void CVendralFactory::Populate()
{
    m_bPopulated = true;
    for (unsigned b = 0; b < 256; ++b) {
        std::uint32_t id = 0;
        const auto bus = static_cast<std::uint8_t>(b);
        if (!PCI_readdword(0, bus, 0, 0, &id))
            continue;
        if (!IsVendralHostBridge(static_cast<std::uint16_t>(id >> 16), static_cast<std::uint16_t>(id & 0xFFFF)))
            continue;
        std::uint32_t buses = 0;
        PCI_readdword(0, bus, 0, 0x18, &buses);
        auto entry = std::make_unique<CVendralPortAccess>(static_cast<std::int32_t>(b), (buses >> 8) & 0xFF,
                                                          static_cast<std::int32_t>(m_entries.size()));
        entry->BuildPortMap();
        m_entries.push_back(std::move(entry));
    }
}

CVendralPortAccess* CVendralFactory::FindPort(std::uint8_t bus, std::uint8_t devfn) const
{
    for (const auto& entry : m_entries) {
        std::uint32_t index = 0;
        if (entry->LookupPort(bus, devfn, index))
            return static_cast<CVendralPortAccess*>(entry.get());
    }
    return nullptr;
}

bool CVendralFactory::IsVendralPort(std::uint8_t bus, std::uint8_t device, std::uint8_t function) const
{
    return PortIdMatches(bus, device, function, {0x1483, 0x57A3}) &&
           FindPort(bus, static_cast<std::uint8_t>((device << 3) | (function & 7))) != nullptr;
}

#define HVX_DEFINE_FACTORY(Name, Family, Entry, HostIds, BridgeIds, PortIds)                                           \
    Name& Name::Instance()                                                                                             \
    {                                                                                                                  \
        std::lock_guard<std::recursive_mutex> guard(stateMutex());                                                     \
        auto& slot = FactorySlot<Name>::slot();                                                                        \
        if (!slot) {                                                                                                   \
            slot.reset(new Name());                                                                                    \
            slot->Populate();                                                                                          \
        }                                                                                                              \
        return *slot;                                                                                                  \
    }                                                                                                                  \
    void Name::Populate()                                                                                              \
    {                                                                                                                  \
        PopulateSingle(HostIds, [] { return std::unique_ptr<CPciePortAccessEntry>(std::make_unique<Entry>(0, 0)); });  \
    }                                                                                                                  \
    bool Name::Is##Family##BridgeId(std::uint16_t deviceId, std::uint16_t vendorId)                                    \
    {                                                                                                                  \
        return makerVendor(vendorId) && idIn(deviceId, BridgeIds);                                                     \
    }                                                                                                                  \
    bool Name::Is##Family##Port(std::uint8_t bus, std::uint8_t device, std::uint8_t function) const                    \
    {                                                                                                                  \
        return PortIdMatches(bus, device, function, PortIds);                                                          \
    }

#define HVX_IDS(...)                                                                                                   \
    std::initializer_list<std::uint16_t>                                                                               \
    {                                                                                                                  \
        __VA_ARGS__                                                                                                    \
    }
HVX_DEFINE_FACTORY(CPallixFactory, Pallix, CPallixPortAccess, HVX_IDS(0x1630), HVX_IDS(0x1633, 0x1634),
                   HVX_IDS(0x1633, 0x1634))
HVX_DEFINE_FACTORY(CTolmiraFactory, Tolmira, CTolmiraPortAccess, HVX_IDS(0x1645), HVX_IDS(0x1647), HVX_IDS(0x1647))
HVX_DEFINE_FACTORY(CVessarnFactory, Vessarn, CVessarnPortAccess, HVX_IDS(0x14B5),
                   HVX_IDS(0x14B8, 0x14B9, 0x14BA, 0x14CD), HVX_IDS(0x14B8, 0x14BA, 0x14CD))
HVX_DEFINE_FACTORY(CCorvelFactory, Corvel, CCorvelPortAccess, HVX_IDS(0x14D8), HVX_IDS(0x14DB, 0x14DD, 0x14EF),
                   HVX_IDS(0x14DB, 0x14EF))
HVX_DEFINE_FACTORY(CXerrinFactory, Xerrin, CXerrinPortAccess, HVX_IDS(0x14E8), HVX_IDS(0x14BA, 0x14ED, 0x14EE, 0x14EF),
                   HVX_IDS(0x14BA, 0x14ED, 0x14EF))
HVX_DEFINE_FACTORY(CZorvatFactory, Zorvat, CZorvatPortAccess, HVX_IDS(0x1507, 0x1122),
                   HVX_IDS(0x1125, 0x1126, 0x150A, 0x150B), HVX_IDS(0x1125, 0x1126, 0x150A, 0x150B))
#undef HVX_IDS
#undef HVX_DEFINE_FACTORY

// ---- Dispatch.
namespace {
// The entry that answers for the port: a Vendral entry that knows it, else the first later factory
// that found its platform; null for the generic layout.
CPciePortAccessEntry* dispatch(std::uint8_t bus, std::uint8_t devfn)
{
    if (auto* entry = CVendralFactory::Instance().FindPort(bus, devfn))
        return entry;
    if (auto* e = CPallixFactory::Instance().GetPortAccess())
        return e;
    if (auto* e = CTolmiraFactory::Instance().GetPortAccess())
        return e;
    if (auto* e = CVessarnFactory::Instance().GetPortAccess())
        return e;
    if (auto* e = CCorvelFactory::Instance().GetPortAccess())
        return e;
    if (auto* e = CXerrinFactory::Instance().GetPortAccess())
        return e;
    if (auto* e = CZorvatFactory::Instance().GetPortAccess())
        return e;
    return nullptr;
}

// Generic layout: the port index of devfn in NBIO e's table, or -1.
std::int32_t genericPortIndex(std::uint8_t bus, std::int32_t e, std::uint8_t devfn)
{
    for (std::uint32_t i = 0; i < 18; ++i)
        if (SMN_read(bus, 0, 0x13B100B8u + (std::uint32_t(e) << 20) + 4 * i) == devfn)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::uint32_t genericPortAddress(std::int32_t e, std::uint32_t i, std::uint32_t offset)
{
    std::uint32_t base;
    if (i < 8)
        base = (std::uint32_t(e + 1) << 20) | 0x11040000u;
    else if (i < 16)
        base = (std::uint32_t(e + 5) << 20) | 0x11040000u;
    else
        base = 0x11940000u;
    return offset | ((i & 7) << 12) | base;
}

std::uint32_t genericCoreBase(std::int32_t e, std::uint32_t i)
{
    if (i < 8)
        return (std::uint32_t(e + 1) << 20) | 0x11080000u;
    if (i < 16)
        return (std::uint32_t(e + 5) << 20) | 0x11080000u;
    return 0x11980000u;
}

// The SMN address of a core register in the generic layout; false when the port is not found.
bool genericCoreAddress(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint8_t selector,
                        std::uint32_t& address)
{
    const std::int32_t e = PCIE_GetNbioIndex(bus);
    if (e < 0)
        return false;
    if (selector != 255) {
        address = offset | ((std::uint32_t(selector) << 20) | 0x11080000u);
        return true;
    }
    const std::int32_t i = genericPortIndex(bus, e, devfn);
    if (i < 0)
        return false;
    address = offset | genericCoreBase(e, static_cast<std::uint32_t>(i));
    return true;
}
} // namespace

std::uint32_t PCIE_ReadPortReg(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset)
{
    if (auto* entry = dispatch(bus, devfn))
        return entry->ReadPortReg(bus, devfn, offset);
    const std::int32_t e = PCIE_GetNbioIndex(bus);
    if (e < 0)
        return 0;
    const std::int32_t i = genericPortIndex(bus, e, devfn);
    if (i < 0)
        return 0;
    return SMN_read(bus, 0, genericPortAddress(e, static_cast<std::uint32_t>(i), offset));
}

void PCIE_WritePortReg(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value)
{
    if (auto* entry = dispatch(bus, devfn))
        return entry->WritePortReg(bus, devfn, offset, value);
    const std::int32_t e = PCIE_GetNbioIndex(bus);
    if (e < 0)
        return;
    const std::int32_t i = genericPortIndex(bus, e, devfn);
    if (i < 0)
        return;
    SMN_write(bus, 0, genericPortAddress(e, static_cast<std::uint32_t>(i), offset), value);
}

std::uint32_t PCIE_ReadCoreReg(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint8_t selector)
{
    if (auto* entry = dispatch(bus, devfn))
        return entry->ReadCoreReg(bus, devfn, offset, selector);
    std::uint32_t address = 0;
    return genericCoreAddress(bus, devfn, offset, selector, address) ? SMN_read(bus, 0, address) : 0;
}

void PCIE_WriteCoreReg(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value,
                       std::uint8_t selector)
{
    if (auto* entry = dispatch(bus, devfn))
        return entry->WriteCoreReg(bus, devfn, offset, value, selector);
    std::uint32_t address = 0;
    if (genericCoreAddress(bus, devfn, offset, selector, address))
        SMN_write(bus, 0, address, value);
}

std::int32_t PCIE_GetNbioCount(std::uint8_t bus)
{
    std::int32_t family, model;
    {
        std::lock_guard<std::recursive_mutex> guard(stateMutex());
        g_genericSignature.fill(bus);
        family = g_genericSignature.family;
        model = g_genericSignature.extendedModel;
    }
    if (family == 0x19)
        return (model == 0 || model == 1) ? 4 : 1;
    if (model == 3)
        return 4;
    if (model == 7)
        return 1;
    return -1;
}

std::int32_t PCIE_GetNbioIndex(std::uint8_t bus)
{
    return nbioOfBus(bus, PCIE_GetNbioCount(bus), false);
}

// ---- Two-core parts.
namespace {
std::map<std::uint16_t, std::uint32_t>& dualCountCache()
{
    static std::map<std::uint16_t, std::uint32_t> cache;
    return cache;
}

std::int32_t dualPortIndex(std::uint8_t bus, std::uint8_t devfn)
{
    std::uint32_t count = 0;
    if (!PCIE_GetDualPortCount(bus, devfn, &count))
        return -1;
    for (std::uint32_t i = 0; i < count; ++i)
        if (SMN_read(bus, 0, 0x13B100C0u + 4 * i) == devfn)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::uint32_t dualPortAddress(std::uint32_t i, std::uint32_t offset)
{
    return offset | ((i & 7) << 12) | (i < 8 ? 0x11140000u : 0x11240000u);
}

bool dualCoreAddress(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint8_t selector,
                     std::uint32_t& address)
{
    if (selector != 255) {
        address = offset | (selector == 0 ? 0x11180000u : 0x11280000u);
        return true;
    }
    const std::int32_t i = dualPortIndex(bus, devfn);
    if (i < 0)
        return false;
    address = offset | (i < 8 ? 0x11180000u : 0x11280000u);
    return true;
}
} // namespace

bool PCIE_GetDualPortCount(std::uint8_t bus, std::uint8_t devfn, std::uint32_t* count)
{
    const auto key = static_cast<std::uint16_t>((bus << 8) | devfn);
    std::lock_guard<std::recursive_mutex> guard(stateMutex());
    auto& cache = dualCountCache();
    auto it = cache.find(key);
    if (it != cache.end()) {
        *count = it->second;
        return true;
    }
    *count = 0;
    const std::uint32_t model = (SMN_read(bus, 0, kSignature) >> 16) & 0xF;
    std::uint32_t ports;
    if (model == 0)
        ports = 16;
    else if (model == 1)
        ports = 7;
    else if (model == 2)
        ports = 5;
    else
        return false;
    cache[key] = ports;
    *count = ports;
    return true;
}

std::uint32_t PCIE_ReadPortRegDual(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset)
{
    const std::int32_t i = dualPortIndex(bus, devfn);
    return i < 0 ? 0 : SMN_read(bus, 0, dualPortAddress(static_cast<std::uint32_t>(i), offset));
}

void PCIE_WritePortRegDual(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value)
{
    const std::int32_t i = dualPortIndex(bus, devfn);
    if (i >= 0)
        SMN_write(bus, 0, dualPortAddress(static_cast<std::uint32_t>(i), offset), value);
}

std::uint32_t PCIE_ReadCoreRegDual(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint8_t selector)
{
    std::uint32_t address = 0;
    return dualCoreAddress(bus, devfn, offset, selector, address) ? SMN_read(bus, 0, address) : 0;
}

void PCIE_WriteCoreRegDual(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value,
                           std::uint8_t selector)
{
    std::uint32_t address = 0;
    if (dualCoreAddress(bus, devfn, offset, selector, address))
        SMN_write(bus, 0, address, value);
}

// ---- Four-NBIO parts.
namespace {
std::uint32_t multiPortTableAddress(std::int32_t e, std::uint32_t i)
{
    const std::uint32_t nbio = std::uint32_t(e) << 20;
    return i < 20 ? 0x13B100B8u + nbio + 4 * i : 0x13B10338u + nbio + 4 * (i - 20);
}

std::int32_t multiPortIndex(std::uint8_t bus, std::int32_t e, std::uint8_t devfn, std::uint32_t words)
{
    for (std::uint32_t i = 0; i < words; ++i)
        if (SMN_read(bus, 0, multiPortTableAddress(e, i)) == devfn)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Core bases per NBIO: the three port groups and the five selectors (0: none).
struct NbioCores {
    std::uint32_t group[3];
    std::uint32_t selector[5];
};
constexpr NbioCores kNbioCores[4] = {
    {{0x1A380000, 0x1A780000, 0x1AB80000}, {0x1A380000, 0x1A780000, 0, 0, 0x1AB80000}},
    {{0x1A480000, 0x1A880000, 0}, {0, 0, 0x1A880000, 0x1A480000, 0}},
    {{0x1A580000, 0x1A980000, 0x1AD80000}, {0x1A580000, 0x1A980000, 0, 0, 0x1AD80000}},
    {{0x1A680000, 0x1AA80000, 0}, {0, 0, 0x1AA80000, 0x1A680000, 0}},
};

bool multiCoreAddress(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint8_t selector,
                      std::uint32_t& address)
{
    const std::int32_t e = PCIE_MapBusToNbio(bus);
    if (e < 0)
        return false;
    std::uint32_t base = 0;
    if (selector == 255) {
        const std::int32_t i = multiPortIndex(bus, e, devfn, 22);
        if (i < 0)
            return false;
        if (e <= 3)
            base = kNbioCores[e].group[i < 9 ? 0 : (i < 18 ? 1 : 2)];
    } else {
        base = PCIE_GetCoreBaseMulti(bus, devfn, selector);
    }
    address = offset | base;
    return true;
}

std::map<std::uint16_t, bool>& portCache(bool multi)
{
    static std::map<std::uint16_t, bool> generic, multiple;
    return multi ? multiple : generic;
}
} // namespace

std::int32_t PCIE_GetNbioCountMulti(std::uint8_t bus)
{
    std::int32_t family, model;
    {
        std::lock_guard<std::recursive_mutex> guard(stateMutex());
        g_multiSignature.fill(bus);
        family = g_multiSignature.family;
        model = g_multiSignature.extendedModel;
    }
    if (family != 0x19)
        return -1;
    return model == 1 ? 4 : 1;
}

std::int32_t PCIE_MapBusToNbio(std::uint8_t bus)
{
    return nbioOfBus(bus, PCIE_GetNbioCountMulti(bus), true);
}

std::int32_t PCIE_CheckBusMapping(std::uint8_t bus)
{
    return PCIE_MapBusToNbio(bus);
}

std::int32_t PCIE_GetPortIndexByDevfn(std::uint8_t bus, std::uint8_t devfn)
{
    if (PCIE_GetNbioCountMulti(bus) == -1)
        return -1;
    return multiPortIndex(bus, 0, devfn, 24);
}

std::uint32_t PCIE_ReadCoreRegMulti(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint8_t selector)
{
    std::uint32_t address = 0;
    return multiCoreAddress(bus, devfn, offset, selector, address) ? SMN_read(bus, 0, address) : 0;
}

void PCIE_WriteCoreRegMulti(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value,
                            std::uint8_t selector)
{
    std::uint32_t address = 0;
    if (multiCoreAddress(bus, devfn, offset, selector, address))
        SMN_write(bus, 0, address, value);
}

std::uint32_t PCIE_GetCoreBaseMulti(std::uint8_t bus, std::uint8_t, std::uint8_t selector)
{
    const std::int32_t e = PCIE_MapBusToNbio(bus);
    if (e < 0 || e > 3 || selector > 4)
        return 0;
    return kNbioCores[e].selector[selector];
}

std::uint32_t PCIE_GetCoreBaseByGroup(std::uint8_t bus, std::uint8_t selector)
{
    static constexpr std::uint32_t kLow[5] = {0x1A380000, 0x1A780000, 0x1A880000, 0x1A480000, 0x1AB80000};
    static constexpr std::uint32_t kHigh[5] = {0x1A580000, 0x1A980000, 0x1AA80000, 0x1A680000, 0x1AD80000};
    const std::int32_t e = PCIE_MapBusToNbio(bus);
    if (e < 0 || selector > 4)
        return 0;
    if (e <= 1)
        return kLow[selector];
    if (e <= 3)
        return kHigh[selector];
    return 0;
}

std::uint32_t PCIE_GetPortBaseMulti(std::uint8_t bus, std::uint8_t devfn)
{
    const std::int32_t e = PCIE_MapBusToNbio(bus);
    if (e < 0 || e > 3)
        return 0;
    const std::int32_t i = multiPortIndex(bus, e, devfn, 24);
    if (i < 0)
        return 0;
    static constexpr std::uint32_t kBases[4] = {0x1A340000, 0x1A440000, 0x1A540000, 0x1A640000};
    if (i < 18)
        return (std::uint32_t(i % 9) << 12) | kBases[e];
    return (std::uint32_t(i % 18) << 12) | (e <= 1 ? 0x1AB40000u : 0x1AD40000u);
}

bool PCIE_IsPort(std::uint8_t bus, std::uint8_t devfn)
{
    const auto key = static_cast<std::uint16_t>((bus << 8) | devfn);
    std::lock_guard<std::recursive_mutex> guard(stateMutex());
    auto& cache = portCache(false);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    const std::int32_t e = PCIE_GetNbioIndex(bus);
    if (e < 0)
        return false;
    return cache[key] = genericPortIndex(bus, e, devfn) >= 0;
}

bool PCIE_IsPortMulti(std::uint8_t bus, std::uint8_t devfn)
{
    const auto key = static_cast<std::uint16_t>((bus << 8) | devfn);
    std::lock_guard<std::recursive_mutex> guard(stateMutex());
    auto& cache = portCache(true);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    const std::int32_t e = PCIE_MapBusToNbio(bus);
    if (e < 0)
        return false;
    return cache[key] = multiPortIndex(bus, e, devfn, 24) >= 0;
}

// ---- Port-to-core map.
std::uint64_t PCIE_GetPortCoreBases(std::uint8_t bus, std::uint8_t devfn)
{
    struct Group {
        std::uint32_t group;
        std::uint32_t ports;
    };
    static constexpr Group kGroups[10] = {{0x1A3, 9}, {0x1A7, 9}, {0x1A8, 9}, {0x1A4, 9}, {0x1AB, 4},
                                          {0x1A5, 9}, {0x1A9, 9}, {0x1AA, 9}, {0x1A6, 9}, {0x1AD, 4}};
    std::map<std::uint16_t, std::uint32_t> headers;
    for (const auto& g : kGroups) {
        for (std::uint32_t port = 0; port < g.ports; ++port) {
            const std::uint32_t address = (g.group << 20) | (port << 12) | 0x018;
            const std::uint32_t word = SMN_read(bus, 0, address);
            headers.emplace(static_cast<std::uint16_t>(word & 0xFFFF), address & 0xFFFFF000u);
        }
    }
    std::uint32_t buses = 0;
    PCI_readdword(0, bus, devfn, 0x18, &buses);
    auto it = headers.find(static_cast<std::uint16_t>(buses & 0xFFFF));
    if (it == headers.end())
        throw std::runtime_error("Unable to map KYV port to PCIe core");
    const std::uint32_t v = it->second;
    const std::uint32_t portBase = v | 0x40000u;
    const std::uint32_t coreBase = (v & 0xFFF00000u) | 0x80000u;
    return (std::uint64_t(coreBase) << 32) | portBase;
}

std::uint32_t PCIE_ReadPortRegByMap(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset)
{
    return SMN_read(bus, 0, offset | static_cast<std::uint32_t>(PCIE_GetPortCoreBases(bus, devfn)));
}

std::uint32_t PCIE_ReadCoreRegByMap(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset)
{
    return SMN_read(bus, 0, offset | static_cast<std::uint32_t>(PCIE_GetPortCoreBases(bus, devfn) >> 32));
}

void PCIE_WritePortRegByMap(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value)
{
    SMN_write(bus, 0, offset | static_cast<std::uint32_t>(PCIE_GetPortCoreBases(bus, devfn)), value);
}

void PCIE_WriteCoreRegByMap(std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint32_t value)
{
    SMN_write(bus, 0, offset | static_cast<std::uint32_t>(PCIE_GetPortCoreBases(bus, devfn) >> 32), value);
}

std::int32_t PCIE_GetPortIndexByBus(std::uint8_t bus, std::uint8_t devfn)
{
    // Parts with the multi-NBIO strap tables (24 entries per NBIO), else the single-table layout.
    if (PCIE_GetNbioCountMulti(bus) != -1) {
        const std::int32_t e = nbioOfBus(bus, PCIE_GetNbioCountMulti(bus), false);
        return e < 0 ? -1 : multiPortIndex(bus, e, devfn, 24);
    }
    const std::int32_t e = PCIE_GetNbioIndex(bus);
    return e < 0 ? -1 : genericPortIndex(bus, e, devfn);
}

namespace hvx::access {
void ResetPciePortAccessForTests()
{
    std::lock_guard<std::recursive_mutex> guard(stateMutex());
    FactorySlot<CVendralFactory>::slot().reset();
    FactorySlot<CPallixFactory>::slot().reset();
    FactorySlot<CTolmiraFactory>::slot().reset();
    FactorySlot<CVessarnFactory>::slot().reset();
    FactorySlot<CCorvelFactory>::slot().reset();
    FactorySlot<CXerrinFactory>::slot().reset();
    FactorySlot<CZorvatFactory>::slot().reset();
    g_genericSignature = SignatureCache();
    g_multiSignature = SignatureCache();
    dualCountCache().clear();
    portCache(false).clear();
    portCache(true).clear();
}
} // namespace hvx::access
