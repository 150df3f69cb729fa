// Plain register functions over the hardware service's access objects.
#include "access/RegFunctions.h"

#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <ostream>
#include <utility>

#include "access/HWService.h"
#include "access/MemoryAccess.h"
#include "access/PciAccess.h"
#include "access/PortIO.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "platform/Platform.h"

namespace {

CHWService& service()
{
    return CHWService::GetInstance();
}

std::uint8_t dev(std::uint8_t devfn)
{
    return (devfn >> 3) & 31;
}
std::uint8_t fn(std::uint8_t devfn)
{
    return devfn & 7;
}

// One in-process mutex per index/data pair, so that the sequences of this process never interleave on a
// pair. Keyed by (segment, bus, devfn, index offset); a second key space serves the GPU window.
std::mutex& pairMutex(std::uint64_t key)
{
    static std::mutex mapMutex;
    static std::map<std::uint64_t, std::unique_ptr<std::mutex>> mutexes;
    std::lock_guard<std::mutex> guard(mapMutex);
    auto& slot = mutexes[key];
    if (!slot)
        slot = std::make_unique<std::mutex>();
    return *slot;
}

std::uint64_t pairKey(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint16_t indexOffset)
{
    return (std::uint64_t(segment) << 32) | (std::uint64_t(bus) << 24) | (std::uint64_t(devfn) << 16) | indexOffset;
}

template <class T, class Op> int plainRead(const char* name, T* value, Op op)
{
    try {
        T read = T(~T(0));
        if (op(&read)) {
            *value = read;
            return 1;
        }
        *value = T(~T(0));
        return 0;
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << name << "() - failure : " << e.what() << std::endl;
        *value = T(~T(0));
        return 0;
    }
}

template <class Op> int plainWrite(const char* name, Op op)
{
    try {
        return op() ? 1 : 0;
    } catch (const std::exception& e) {
        CToolLog::Instance().Error << name << "() - failure : " << e.what() << std::endl;
        return 0;
    }
}

std::uint32_t g_nbVariant = 0;
bool g_wxfBaseSet = false;

} // namespace

std::uint32_t WXF_register_base_high = 0;
std::uint32_t WXF_register_base_low = 0;

int PCI_readbyte(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset, std::uint8_t* value)
{
    return plainRead<std::uint8_t>("PCI_readbyte", value, [&](std::uint8_t* v) {
        return service().m_pPCI->readByteEx(segment, bus, dev(devfn), fn(devfn), offset & 0xFF, v);
    });
}

int PCI_readword(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                 std::uint16_t* value)
{
    return plainRead<std::uint16_t>("PCI_readword", value, [&](std::uint16_t* v) {
        return service().m_pPCI->readWordEx(segment, bus, dev(devfn), fn(devfn), offset & 0xFF, v);
    });
}

int PCI_readdword(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                  std::uint32_t* value)
{
    return plainRead<std::uint32_t>("PCI_readdword", value, [&](std::uint32_t* v) {
        return service().m_pPCI->readDWordEx(segment, bus, dev(devfn), fn(devfn), offset & 0xFF, v);
    });
}

int PCI_writebyte(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                  std::uint32_t value)
{
    return plainWrite("PCI_writebyte", [&] {
        return service().m_pPCI->writeByteEx(segment, bus, dev(devfn), fn(devfn), offset & 0xFF, value & 0xFF);
    });
}

int PCI_writeword(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                  std::uint32_t value)
{
    return plainWrite("PCI_writeword", [&] {
        return service().m_pPCI->writeWordEx(segment, bus, dev(devfn), fn(devfn), offset & 0xFF, value & 0xFFFF);
    });
}

int PCI_writedword(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                   std::uint32_t value)
{
    return plainWrite("PCI_writedword", [&] {
        return service().m_pPCI->writeDWordEx(segment, bus, dev(devfn), fn(devfn), offset & 0xFF, value);
    });
}

bool PCI_readbyteEx(std::uint8_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                    std::uint8_t* value)
{
    if (service().m_pPCI->readByteEx(segment, bus, dev(devfn), fn(devfn), offset & 0xFFFF, value))
        return true;
    *value = 0xFF;
    return false;
}

bool PCI_readwordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                    std::uint16_t* value)
{
    if (service().m_pPCI->readWordEx(segment, bus, dev(devfn), fn(devfn), offset & 0xFFFF, value))
        return true;
    *value = 0xFFFF;
    return false;
}

bool PCI_readdwordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                     std::uint32_t* value)
{
    if (service().m_pPCI->readDWordEx(segment, bus, dev(devfn), fn(devfn), offset & 0xFFFF, value))
        return true;
    *value = 0xFFFFFFFFu;
    return false;
}

bool PCI_writebyteEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                     std::uint32_t value)
{
    return service().m_pPCI->writeByteEx(segment, bus, dev(devfn), fn(devfn), offset & 0xFFFF, value & 0xFF);
}

bool PCI_writewordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                     std::uint32_t value)
{
    return service().m_pPCI->writeWordEx(segment, bus, dev(devfn), fn(devfn), offset & 0xFFFF, value & 0xFFFF);
}

bool PCI_writedwordEx(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                      std::uint32_t value)
{
    return service().m_pPCI->writeDWordEx(segment, bus, dev(devfn), fn(devfn), offset & 0xFFFF, value);
}

// ---- Device-unhide sequence.
namespace {

// Runs access with the north-bridge control that hides (bus, devfn) opened, and puts the control back.
// restoring: the caller's segment is used for the north-bridge registers and their index is put back;
// otherwise segment 0 and the index is left at its select value.
template <class Access>
auto unhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, bool restoring, Access access,
              int* lastWrite = nullptr)
{
    const std::uint16_t nbSegment = restoring ? segment : 0;
    const bool hiddenPath = bus == 0 && (devfn == 0x11 || devfn == 0x21);
    const std::uint32_t indexReg = hiddenPath ? 0xC8 : 0x60;
    const std::uint32_t dataReg = hiddenPath ? 0xCC : 0x64;
    const std::uint32_t select = hiddenPath ? ((std::uint32_t(devfn) << 16) | 1) : 0x80;
    std::lock_guard<std::mutex> guard(pairMutex(pairKey(nbSegment, 0, 0, indexReg)));
    std::uint32_t savedIndex = 0;
    if (restoring)
        PCI_readdword(nbSegment, 0, 0, indexReg, &savedIndex);
    PCI_writedword(nbSegment, 0, 0, indexReg, select);
    std::uint32_t savedData = 0;
    PCI_readdword(nbSegment, 0, 0, dataReg, &savedData);
    PCI_writedword(nbSegment, 0, 0, dataReg, hiddenPath ? (savedData & 0xFFFFFFFAu) : (savedData | 0x40));
    auto result = access();
    PCI_writedword(nbSegment, 0, 0, indexReg, select);
    int last = PCI_writedword(nbSegment, 0, 0, dataReg, savedData);
    if (restoring)
        last = PCI_writedword(nbSegment, 0, 0, indexReg, savedIndex);
    if (lastWrite)
        *lastWrite = last;
    return result;
}

} // namespace

bool PCI_readbyteExUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                            std::uint8_t* value)
{
    return unhidden(segment, bus, devfn, false,
                    [&] { return PCI_readbyteEx(static_cast<std::uint8_t>(segment), bus, devfn, offset, value); });
}

bool PCI_readwordExUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                            std::uint16_t* value)
{
    return unhidden(segment, bus, devfn, false, [&] { return PCI_readwordEx(segment, bus, devfn, offset, value); });
}

bool PCI_readdwordExUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                             std::uint32_t* value)
{
    return unhidden(segment, bus, devfn, false, [&] { return PCI_readdwordEx(segment, bus, devfn, offset, value); });
}

bool PCI_writebyteExUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                             std::uint32_t value)
{
    return unhidden(segment, bus, devfn, false, [&] { return PCI_writebyteEx(segment, bus, devfn, offset, value); });
}

bool PCI_writewordExUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                             std::uint32_t value)
{
    return unhidden(segment, bus, devfn, false, [&] { return PCI_writewordEx(segment, bus, devfn, offset, value); });
}

bool PCI_writedwordExUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                              std::uint32_t value)
{
    return unhidden(segment, bus, devfn, false, [&] { return PCI_writedwordEx(segment, bus, devfn, offset, value); });
}

std::uint8_t PCI_readbyteUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset)
{
    std::uint8_t value = 0xFF;
    unhidden(segment, bus, devfn, true, [&] { return PCI_readbyte(segment, bus, devfn, offset, &value); });
    return value;
}

std::uint16_t PCI_readwordUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset)
{
    std::uint16_t value = 0xFFFF;
    unhidden(segment, bus, devfn, true, [&] { return PCI_readword(segment, bus, devfn, offset, &value); });
    return value;
}

std::uint32_t PCI_readdwordUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset)
{
    std::uint32_t value = 0xFFFFFFFFu;
    unhidden(segment, bus, devfn, true, [&] { return PCI_readdword(segment, bus, devfn, offset, &value); });
    return value;
}

// The plain write forms answer the result of the last configuration write of the sequence.
namespace {
template <class Access> int unhiddenWrite(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, Access access)
{
    int last = 0;
    unhidden(segment, bus, devfn, true, access, &last);
    return last;
}
} // namespace

int PCI_writebyteUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                          std::uint32_t value)
{
    return unhiddenWrite(segment, bus, devfn, [&] { return PCI_writebyte(segment, bus, devfn, offset, value); });
}

int PCI_writewordUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                          std::uint32_t value)
{
    return unhiddenWrite(segment, bus, devfn, [&] { return PCI_writeword(segment, bus, devfn, offset, value); });
}

int PCI_writedwordUnhidden(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t offset,
                           std::uint32_t value)
{
    return unhiddenWrite(segment, bus, devfn, [&] { return PCI_writedword(segment, bus, devfn, offset, value); });
}

// ---- I/O ports.
std::uint8_t IO_readbyte(std::uint16_t port)
{
    std::uint8_t value = 0xFF;
    service().m_pIO->Read8(port, &value, false);
    return value;
}

std::uint16_t IO_readword(std::uint16_t port)
{
    std::uint16_t value = 0xFFFF;
    service().m_pIO->Read16(port, &value, false);
    return value;
}

std::uint32_t IO_readdword(std::uint16_t port)
{
    std::uint32_t value = 0xFFFFFFFFu;
    service().m_pIO->Read32(port, &value, false);
    return value;
}

void IO_writebyte(std::uint16_t port, std::uint32_t value)
{
    service().m_pIO->Write8(port, value & 0xFF, false);
}
void IO_writeword(std::uint16_t port, std::uint32_t value)
{
    service().m_pIO->Write16(port, value & 0xFFFF, false);
}
void IO_writedword(std::uint16_t port, std::uint32_t value)
{
    service().m_pIO->Write32(port, value, false);
}

// ---- MSRs.
namespace {
bool msrRead(MSR* access, std::uint32_t msr, MsrValue* record, bool useSelector)
{
    if (!access)
        return false;
    std::uint32_t high = record->high, low = record->low;
    const bool ok =
        access->Read(msr, &high, &low, useSelector ? record->selector1 : 0, useSelector ? record->selector2 : 0, 0);
    record->low = low;
    record->high = high;
    return ok;
}

bool msrWrite(MSR* access, std::uint32_t msr, std::uint64_t value, std::uint64_t selector, bool useSelector)
{
    if (!access)
        return false;
    return access->Write(msr, static_cast<std::uint32_t>(value >> 32), static_cast<std::uint32_t>(value),
                         useSelector ? static_cast<std::uint32_t>(selector) : 0,
                         useSelector ? static_cast<std::uint32_t>(selector >> 32) : 0, 0);
}
} // namespace

bool MSR_read(std::uint32_t msr, MsrValue* record, bool useSelector)
{
    return msrRead(service().m_pMSR, msr, record, useSelector);
}

bool MSR_write(std::uint32_t msr, std::uint64_t value, std::uint64_t selector, bool useSelector)
{
    return msrWrite(service().m_pMSR, msr, value, selector, useSelector);
}

// The CPU's own MSR object of the service, so that the shared CPU-0 object stays on CPU 0 for every
// other caller. Its exception (no device file for the CPU) passes on.
bool MSR_readOnCpu(std::uint32_t msr, MsrValue* record, std::int32_t cpu, bool useSelector)
{
    return msrRead(service().GetMSRAccess(cpu), msr, record, useSelector);
}

bool MSR_writeOnCpu(std::uint32_t msr, std::uint64_t value, std::uint64_t selector, std::int32_t cpu, bool useSelector)
{
    return msrWrite(service().GetMSRAccess(cpu), msr, value, selector, useSelector);
}

// ---- Physical memory through a temporary mapping.
namespace {
template <bool Write>
int transferMapped(std::uint64_t address, std::uint8_t dataSize, std::uint8_t* buffer, std::uint8_t accessSize)
{
    if (accessSize == 0)
        return 0;
    const std::uint8_t count = static_cast<std::uint8_t>(dataSize / accessSize);
    if (count == 0)
        return 0;
    auto& mmio = *service().m_pMMIO;
    std::unique_ptr<hvx::platform::Mapping> mapping;
    std::uint64_t mappedLength = 0;
    mmio.Map(address, dataSize < 5 ? 4u : dataSize, mapping, mappedLength, 0);
    if (!Write)
        CToolLog::Instance().Debug << "MMReadData, address = 0x" << std::hex << address << std::dec
                                   << ", data_size = " << unsigned(dataSize)
                                   << ", access_size = " << unsigned(accessSize) << ", status = " << (mapping ? 1 : 0)
                                   << std::endl;
    if (!mapping)
        return 0;
    if (accessSize != 1 && accessSize != 2 && accessSize != 4) {
        mmio.Unmap(mapping, mappedLength);
        return 0;
    }
    const std::size_t base = MMIO::OffsetOf(*mapping, address);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t at = base + std::size_t(i) * accessSize;
        std::uint8_t* item = buffer + std::size_t(i) * accessSize;
        if (accessSize == 4) {
            std::uint32_t v;
            if (Write) {
                std::memcpy(&v, item, 4);
                mapping->write32(at, v);
            } else {
                v = mapping->read32(at);
                std::memcpy(item, &v, 4);
            }
        } else if (accessSize == 2) {
            std::uint16_t v;
            if (Write) {
                std::memcpy(&v, item, 2);
                mapping->write16(at, v);
            } else {
                v = mapping->read16(at);
                std::memcpy(item, &v, 2);
            }
        } else {
            if (Write)
                mapping->write8(at, *item);
            else
                *item = mapping->read8(at);
        }
    }
    mmio.Unmap(mapping, mappedLength);
    return 1;
}
} // namespace

int MMReadData(std::uint64_t address, std::uint8_t dataSize, void* buffer, std::uint8_t accessSize)
{
    return transferMapped<false>(address, dataSize, static_cast<std::uint8_t*>(buffer), accessSize);
}

int MMWriteData(std::uint64_t address, std::uint8_t dataSize, const void* buffer, std::uint8_t accessSize)
{
    return transferMapped<true>(address, dataSize, const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(buffer)),
                                accessSize);
}

bool MEM_readphys(std::uint64_t address, std::uint32_t length, void* buffer)
{
    return service().m_pMemory->Read(static_cast<std::uint32_t>(address >> 32), static_cast<std::uint32_t>(address),
                                     buffer, length, false);
}

bool MEM_writephys(std::uint64_t address, std::uint32_t length, const void* buffer)
{
    return service().m_pMemory->Write(static_cast<std::uint32_t>(address >> 32), static_cast<std::uint32_t>(address),
                                      buffer, length, false);
}

// ---- GPU register window.
void WXF_SetRegisterBase(std::uint64_t base)
{
    WXF_register_base_high = static_cast<std::uint32_t>(base >> 32);
    WXF_register_base_low = static_cast<std::uint32_t>(base);
    g_wxfBaseSet = true;
}

namespace {
bool wxfAddress(const char* name, std::uint32_t offset, std::uint64_t& address)
{
    if (!g_wxfBaseSet) {
        CToolLog::Instance().Error << name << "() - register base not set, access refused" << std::endl;
        return false;
    }
    address = ((std::uint64_t(WXF_register_base_high) << 32) | WXF_register_base_low) + offset;
    return true;
}
} // namespace

std::uint32_t WXF_regr32(std::uint32_t offset)
{
    std::uint64_t address = 0;
    std::uint32_t value = 0xFFFFFFFFu;
    if (!wxfAddress("WXF_regr32", offset, address))
        return value;
    service().m_pMMIO->Read32(static_cast<std::uint32_t>(address >> 32), static_cast<std::uint32_t>(address), &value,
                              false);
    return value;
}

void WXF_regw32(std::uint32_t offset, std::uint32_t value)
{
    std::uint64_t address = 0;
    if (!wxfAddress("WXF_regw32", offset, address))
        return;
    service().m_pMMIO->Write32(static_cast<std::uint32_t>(address >> 32), static_cast<std::uint32_t>(address), value,
                               false);
}

namespace {
constexpr std::uint64_t kWxfPairKey = 0xFFFF000000000030ull;
}

std::uint32_t WXF_indregr32(std::uint32_t index)
{
    std::lock_guard<std::mutex> guard(pairMutex(kWxfPairKey));
    const std::uint32_t saved = WXF_regr32(0x30);
    WXF_regw32(0x30, index);
    const std::uint32_t value = WXF_regr32(0x34);
    WXF_regw32(0x30, saved);
    return value;
}

void WXF_indregw32(std::uint32_t index, std::uint32_t value)
{
    std::lock_guard<std::mutex> guard(pairMutex(kWxfPairKey));
    const std::uint32_t saved = WXF_regr32(0x30);
    WXF_regw32(0x30, index);
    WXF_regw32(0x34, value);
    WXF_regw32(0x30, saved);
}

// ---- North-bridge index/data pairs.
void NB_SetVariant(std::uint32_t variant)
{
    g_nbVariant = variant;
}
std::uint32_t NB_GetVariant()
{
    return g_nbVariant;
}

namespace {
bool variantRestricted()
{
    return g_nbVariant >= 1 && g_nbVariant <= 4;
}

std::uint32_t indRead(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t indexReg,
                      std::uint32_t dataReg, std::uint32_t indexValue)
{
    std::uint32_t saved = 0, value = 0xFFFFFFFFu;
    PCI_readdword(segment, bus, devfn, indexReg, &saved);
    PCI_writedword(segment, bus, devfn, indexReg, indexValue);
    PCI_readdword(segment, bus, devfn, dataReg, &value);
    PCI_writedword(segment, bus, devfn, indexReg, saved);
    return value;
}

void indWrite(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, std::uint32_t indexReg,
              std::uint32_t dataReg, std::uint32_t indexValue, std::uint32_t value)
{
    std::uint32_t saved = 0;
    PCI_readdword(segment, bus, devfn, indexReg, &saved);
    PCI_writedword(segment, bus, devfn, indexReg, indexValue);
    PCI_writedword(segment, bus, devfn, dataReg, value);
    PCI_writedword(segment, bus, devfn, indexReg, saved);
}
} // namespace

std::uint32_t NB_ReadMCReg(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint32_t r)
{
    return indRead(s, b, d, 0xE8, 0xEC, r);
}
void NB_WriteMCReg(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint32_t r, std::uint32_t v)
{
    indWrite(s, b, d, 0xE8, 0xEC, r | (variantRestricted() ? 0x200 : 0x100), v);
}
std::uint32_t NB_ReadMiscReg(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint32_t r)
{
    return indRead(s, b, d, 0x60, 0x64, r);
}
void NB_WriteMiscReg(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint32_t r, std::uint32_t v)
{
    indWrite(s, b, d, 0x60, 0x64, r | 0x80, v);
}
void NB_WriteMiscRegRaw(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint32_t r, std::uint32_t v)
{
    indWrite(s, b, d, 0x60, 0x64, r, v);
}
std::uint32_t NB_ReadIndRegC8(std::uint32_t r)
{
    return variantRestricted() ? 0 : indRead(0, 0, 0, 0xC8, 0xCC, r);
}
void NB_WriteIndRegC8(std::uint32_t r, std::uint32_t v)
{
    if (!variantRestricted())
        indWrite(0, 0, 0, 0xC8, 0xCC, r | 0x100, v);
}
std::uint32_t NB_ReadIndRegA8(std::uint8_t b, std::uint8_t d, std::uint32_t r)
{
    return indRead(0, b, d, 0xA8, 0xAC, r);
}
void NB_WriteIndRegA8(std::uint8_t b, std::uint8_t d, std::uint32_t r, std::uint32_t v)
{
    indWrite(0, b, d, 0xA8, 0xAC, r | 0x100, v);
}
std::uint32_t NB_ReadIndReg94(std::uint8_t b, std::uint8_t d, std::uint32_t r)
{
    return indRead(0, b, d, 0x94, 0x98, r);
}
void NB_WriteIndReg94(std::uint8_t b, std::uint8_t d, std::uint32_t r, std::uint32_t v)
{
    indWrite(0, b, d, 0x94, 0x98, r | 0x100, v);
}
std::uint32_t NB_ReadIndReg94Alt(std::uint8_t b, std::uint8_t d, std::uint32_t r)
{
    return NB_ReadIndReg94(b, d, r);
}
void NB_WriteIndReg94Alt(std::uint8_t b, std::uint8_t d, std::uint32_t r, std::uint32_t v)
{
    NB_WriteIndReg94(b, d, r, v);
}
std::uint32_t NB_ReadIndRegE8(std::uint8_t b, std::uint8_t d, std::uint32_t r)
{
    return indRead(0, b, d, 0xE8, 0xEC, r);
}
void NB_WriteIndRegE8(std::uint8_t b, std::uint8_t d, std::uint32_t r, std::uint32_t v)
{
    indWrite(0, b, d, 0xE8, 0xEC, r | 0x100, v);
}

namespace {
bool isHostBridgeCached(std::uint8_t bus);

// The node whose SMN pair a port pair at 0xE0/0xE4 is: a host bridge's function 0 on segment 0 drives the
// same index/data pair as SMN, so it needs that pair's lock. -1 for every other function.
int portPairNode(std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn)
{
    if (segment != 0 || devfn != 0 || !isHostBridgeCached(bus))
        return -1;
    return hvx::access::SmnPairNode(bus);
}

// Runs access under the SMN pair lock when the pair is a host bridge's; refused gives false (logged).
template <class Access>
bool underPortPairLock(const char* name, std::uint16_t segment, std::uint8_t bus, std::uint8_t devfn, Access access)
{
    const int node = portPairNode(segment, bus, devfn);
    if (node < 0) {
        access();
        return true;
    }
    if (!hvx::access::LockSmnPair(static_cast<std::uint8_t>(node))) {
        CToolLog::Instance().Error << name << "() - Failed to get lock" << std::endl;
        return false;
    }
    access();
    hvx::access::UnlockSmnPair(static_cast<std::uint8_t>(node));
    return true;
}
} // namespace

std::uint32_t PCIE_ReadPortIndReg(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint32_t r)
{
    std::uint32_t value = 0;
    underPortPairLock("PCIE_ReadPortIndReg", s, b, d, [&] { value = indRead(s, b, d, 0xE0, 0xE4, r); });
    return value;
}
void PCIE_WritePortIndReg(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint32_t r, std::uint32_t v)
{
    underPortPairLock("PCIE_WritePortIndReg", s, b, d, [&] { indWrite(s, b, d, 0xE0, 0xE4, r, v); });
}
std::uint32_t PCIE_ReadPortIndReg2(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint32_t r)
{
    return PCIE_ReadPortIndReg(s, b, d, r);
}
void PCIE_WritePortIndReg2(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint32_t r, std::uint32_t v)
{
    PCIE_WritePortIndReg(s, b, d, r, v);
}

std::uint32_t NB_ReadPcieIndRegCore1(std::uint32_t reg)
{
    if (!hvx::access::LockSmnPair(0)) {
        CToolLog::Instance().Error << "NB_ReadPcieIndRegCore1() - Failed to get lock" << std::endl;
        return 0;
    }
    const std::uint32_t value = indRead(0, 0, 0, 0xE0, 0xE4, reg | 0x10000);
    hvx::access::UnlockSmnPair(0);
    return value;
}

void NB_WritePcieIndRegCore1(std::uint32_t reg, std::uint32_t value)
{
    if (!hvx::access::LockSmnPair(0)) {
        CToolLog::Instance().Error << "NB_WritePcieIndRegCore1() - Failed to get lock" << std::endl;
        return;
    }
    indWrite(0, 0, 0, 0xE0, 0xE4, reg | 0x10000, value);
    hvx::access::UnlockSmnPair(0);
}

std::uint32_t NB_ReadPCIECoreIndReg(std::uint32_t reg)
{
    return NB_ReadPcieIndRegCore1(reg);
}

void NB_WritePCIECoreIndReg(std::uint32_t reg, std::uint32_t value)
{
    NB_WritePcieIndRegCore1(reg, value);
}

std::uint32_t PCIE_ReadPortIndRegUnhidden(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint32_t r)
{
    std::uint32_t value = 0xFFFFFFFFu;
    // The pair lock is taken before the unhide sequence opens anything, so a refusal changes nothing.
    if (!underPortPairLock("PCIE_ReadPortIndRegUnhidden", s, b, d, [&] {
            unhidden(s, b, d, true, [&] {
                std::uint32_t saved = 0;
                PCI_readdword(s, b, d, 0xE0, &saved);
                PCI_writedword(s, b, d, 0xE0, r);
                PCI_readdword(s, b, d, 0xE4, &value);
                return PCI_writedword(s, b, d, 0xE0, saved);
            });
        }))
        return 0;
    return value;
}

int PCIE_WritePortIndRegUnhidden(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint32_t r, std::uint32_t v)
{
    int last = 0;
    underPortPairLock("PCIE_WritePortIndRegUnhidden", s, b, d, [&] {
        unhidden(
            s, b, d, true,
            [&] {
                std::uint32_t saved = 0;
                PCI_readdword(s, b, d, 0xE0, &saved);
                PCI_writedword(s, b, d, 0xE0, r);
                PCI_writedword(s, b, d, 0xE4, v);
                return PCI_writedword(s, b, d, 0xE0, saved);
            },
            &last);
    });
    return last;
}

std::uint32_t NB_ReadHiddenFuncReg(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint32_t r)
{
    std::uint32_t control = 0, value = 0xFFFFFFFFu;
    PCI_readdword(s, b, d, 0x4C, &control);
    PCI_writedword(s, b, d, 0x4C, control | 1);
    PCI_readdword(s, b, static_cast<std::uint8_t>(d | 1), r & 0xFC, &value);
    PCI_writedword(s, b, d, 0x4C, control);
    return value;
}

void NB_WriteHiddenFuncReg(std::uint16_t s, std::uint8_t b, std::uint8_t d, std::uint32_t r, std::uint32_t v)
{
    std::uint32_t control = 0;
    PCI_readdword(s, b, d, 0x4C, &control);
    PCI_writedword(s, b, d, 0x4C, control | 1);
    PCI_writedword(s, b, static_cast<std::uint8_t>(d | 1), r & 0xFC, v);
    PCI_writedword(s, b, d, 0x4C, control);
}

// ---- SMN.
namespace {
// Node of each bus's SMN pair, found once per bus (a scan of the buses below it).
std::mutex g_pairNodeMutex;
std::map<std::uint8_t, std::uint8_t> g_pairNodes;

bool isHostBridge(std::uint8_t bus)
{
    std::uint32_t id = 0, classWord = 0;
    if (!PCI_readdword(0, bus, 0, 0x00, &id) || (id & 0xFFFF) == 0xFFFF)
        return false;
    if (!PCI_readdword(0, bus, 0, 0x08, &classWord))
        return false;
    return (classWord >> 16) == 0x0600;
}

// Whether a bus's function 0 is a host bridge, found once per bus and kept.
std::map<std::uint8_t, bool> g_hostBridges;

bool isHostBridgeCached(std::uint8_t bus)
{
    {
        std::lock_guard<std::mutex> guard(g_pairNodeMutex);
        auto found = g_hostBridges.find(bus);
        if (found != g_hostBridges.end())
            return found->second;
    }
    const bool hostBridge = isHostBridge(bus);
    std::lock_guard<std::mutex> guard(g_pairNodeMutex);
    g_hostBridges[bus] = hostBridge;
    return hostBridge;
}

// The two names in the order every path takes them: lower id first.
std::pair<std::uint8_t, std::uint8_t> smnNames(std::uint8_t node, std::uint8_t name)
{
    return node <= name ? std::make_pair(node, name) : std::make_pair(name, node);
}
} // namespace

namespace hvx::access {
bool LockSmnPair(std::uint8_t node)
{
    return service().m_pResourceManager->Lock(RESOURCE_LOCK_SMN + node);
}
void UnlockSmnPair(std::uint8_t node)
{
    service().m_pResourceManager->Unlock(RESOURCE_LOCK_SMN + node);
}

std::uint8_t SmnPairNode(std::uint8_t bus)
{
    if (bus == 0)
        return 0;
    {
        std::lock_guard<std::mutex> guard(g_pairNodeMutex);
        auto found = g_pairNodes.find(bus);
        if (found != g_pairNodes.end())
            return found->second;
    }
    unsigned below = 0;
    for (unsigned b = 0; b < bus; ++b)
        if (isHostBridgeCached(static_cast<std::uint8_t>(b)))
            ++below;
    const auto node = static_cast<std::uint8_t>(below);
    std::lock_guard<std::mutex> guard(g_pairNodeMutex);
    g_pairNodes[bus] = node;
    return node;
}

void LearnSmnTopology(const std::set<std::uint8_t>& hostBridgeBuses)
{
    std::lock_guard<std::mutex> guard(g_pairNodeMutex);
    g_pairNodes.clear();
    g_hostBridges.clear();
    for (unsigned bus = 0; bus < 256; ++bus)
        g_hostBridges[static_cast<std::uint8_t>(bus)] = hostBridgeBuses.count(static_cast<std::uint8_t>(bus)) != 0;
}

bool LockSmnPairAndName(std::uint8_t node, std::uint8_t name)
{
    const auto [first, second] = smnNames(node, name);
    if (!LockSmnPair(first))
        return false;
    if (first == second)
        return true;
    if (LockSmnPair(second))
        return true;
    UnlockSmnPair(first);
    return false;
}

void UnlockSmnPairAndName(std::uint8_t node, std::uint8_t name)
{
    const auto [first, second] = smnNames(node, name);
    if (first != second)
        UnlockSmnPair(second);
    UnlockSmnPair(first);
}

void ResetRegFunctionsForTests()
{
    g_nbVariant = 0;
    g_wxfBaseSet = false;
    WXF_register_base_high = 0;
    WXF_register_base_low = 0;
    std::lock_guard<std::mutex> guard(g_pairNodeMutex);
    g_pairNodes.clear();
    g_hostBridges.clear();
}
} // namespace hvx::access

namespace {
template <class Access> void smnSequence(std::uint8_t bus, std::uint8_t instance, std::uint32_t address, Access access)
{
    std::uint8_t savedTarget = 0;
    std::uint32_t savedIndex = 0;
    PCI_readbyte(0, bus, 0, 0xDC, &savedTarget);
    PCI_readdword(0, bus, 0, 0xE0, &savedIndex);
    PCI_writebyte(0, bus, 0, 0xDC, instance & 0xF);
    PCI_writedword(0, bus, 0, 0xE0, address);
    access();
    PCI_writebyte(0, bus, 0, 0xDC, savedTarget);
    PCI_writedword(0, bus, 0, 0xE0, savedIndex);
}
} // namespace

// The lock of the bus's pair serialises every path through that pair, whatever target it selects; the
// instance's own name is held as well, since other programs meet on it.
std::uint32_t SMN_read(std::uint8_t bus, std::uint8_t instance, std::uint32_t address)
{
    std::uint32_t value = 0;
    const std::uint8_t node = hvx::access::SmnPairNode(bus);
    if (!hvx::access::LockSmnPairAndName(node, instance)) {
        CToolLog::Instance().Error << "SMN_read() - Failed to get lock, address = 0x" << std::hex << address << std::dec
                                   << std::endl;
        return 0;
    }
    smnSequence(bus, instance, address, [&] {
        if (!PCI_readdword(0, bus, 0, 0xE4, &value))
            value = 0;
    });
    hvx::access::UnlockSmnPairAndName(node, instance);
    return value;
}

void SMN_write(std::uint8_t bus, std::uint8_t instance, std::uint32_t address, std::uint32_t value)
{
    const std::uint8_t node = hvx::access::SmnPairNode(bus);
    if (!hvx::access::LockSmnPairAndName(node, instance)) {
        CToolLog::Instance().Error << "SMN_write() - Failed to get lock, address = 0x" << std::hex << address
                                   << std::dec << std::endl;
        return;
    }
    smnSequence(bus, instance, address, [&] { PCI_writedword(0, bus, 0, 0xE4, value); });
    hvx::access::UnlockSmnPairAndName(node, instance);
}
