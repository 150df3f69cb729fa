// The Linux device access object: forwards to the hardware service and keeps the open mappings.
#include "access/DeviceAccess.h"

#include <algorithm>

#include "access/HWService.h"
#include "access/MemoryAccess.h"
#include "access/PciAccess.h"
#include "access/PortIO.h"
#include "platform/Platform.h"

namespace {
CHWService& service()
{
    return CHWService::GetInstance();
}
std::uint8_t devOf(std::uint32_t devfn)
{
    return (devfn >> 3) & 0x1F;
}
std::uint8_t fnOf(std::uint32_t devfn)
{
    return devfn & 7;
}
} // namespace

CDeviceAccessQuenby::CDeviceAccessQuenby(std::uint64_t registerBase, std::uint16_t ioBase)
    : m_nRegisterBase(registerBase), m_nIOBase(ioBase)
{
}

// The owner unmaps its mappings; records left over are released with the object.
CDeviceAccessQuenby::~CDeviceAccessQuenby() = default;

bool CDeviceAccessQuenby::ReadMMIO32(std::uint32_t offset, std::uint32_t* value)
{
    const std::uint64_t a = m_nRegisterBase + offset;
    return service().m_pMMIO->Read32(static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a), value, false);
}

bool CDeviceAccessQuenby::WriteMMIO32(std::uint32_t offset, std::uint32_t value)
{
    const std::uint64_t a = m_nRegisterBase + offset;
    return service().m_pMMIO->Write32(static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a), value, false);
}

#define HVX_PORT(offset) static_cast<std::uint16_t>((offset) + m_nIOBase)
bool CDeviceAccessQuenby::ReadIO32(std::uint32_t o, std::uint32_t* v)
{
    return service().m_pIO->Read32(HVX_PORT(o), v, false);
}
bool CDeviceAccessQuenby::ReadIO16(std::uint32_t o, std::uint16_t* v)
{
    return service().m_pIO->Read16(HVX_PORT(o), v, false);
}
bool CDeviceAccessQuenby::ReadIO8(std::uint32_t o, std::uint8_t* v)
{
    return service().m_pIO->Read8(HVX_PORT(o), v, false);
}
bool CDeviceAccessQuenby::WriteIO32(std::uint32_t o, std::uint32_t v)
{
    return service().m_pIO->Write32(HVX_PORT(o), v, false);
}
bool CDeviceAccessQuenby::WriteIO16(std::uint32_t o, std::uint32_t v)
{
    return service().m_pIO->Write16(HVX_PORT(o), v & 0xFFFF, false);
}
bool CDeviceAccessQuenby::WriteIO8(std::uint32_t o, std::uint32_t v)
{
    return service().m_pIO->Write8(HVX_PORT(o), v & 0xFF, false);
}
#undef HVX_PORT

bool CDeviceAccessQuenby::ReadPCI32(std::uint32_t b, std::uint32_t d, std::uint32_t o, std::uint32_t* v)
{
    return service().m_pPCI->readDWord(b & 0xFF, devOf(d), fnOf(d), o & 0xFF, v);
}
bool CDeviceAccessQuenby::ReadPCI16(std::uint32_t b, std::uint32_t d, std::uint32_t o, std::uint16_t* v)
{
    return service().m_pPCI->readWord(b & 0xFF, devOf(d), fnOf(d), o & 0xFF, v);
}
bool CDeviceAccessQuenby::ReadPCI8(std::uint32_t b, std::uint32_t d, std::uint32_t o, std::uint8_t* v)
{
    return service().m_pPCI->readByte(b & 0xFF, devOf(d), fnOf(d), o & 0xFF, v);
}
bool CDeviceAccessQuenby::WritePCI32(std::uint32_t b, std::uint32_t d, std::uint32_t o, std::uint32_t v)
{
    return service().m_pPCI->writeDWord(b & 0xFF, devOf(d), fnOf(d), o & 0xFF, v);
}
bool CDeviceAccessQuenby::WritePCI16(std::uint32_t b, std::uint32_t d, std::uint32_t o, std::uint32_t v)
{
    return service().m_pPCI->writeWord(b & 0xFF, devOf(d), fnOf(d), o & 0xFF, v & 0xFFFF);
}
bool CDeviceAccessQuenby::WritePCI8(std::uint32_t b, std::uint32_t d, std::uint32_t o, std::uint32_t v)
{
    return service().m_pPCI->writeByte(b & 0xFF, devOf(d), fnOf(d), o & 0xFF, v & 0xFF);
}
bool CDeviceAccessQuenby::ReadPCIEx32(std::uint32_t b, std::uint32_t d, std::uint32_t o, std::uint32_t* v)
{
    return service().m_pPCI->readDWordEx(0, b & 0xFF, devOf(d), fnOf(d), o & 0xFFFF, v);
}
bool CDeviceAccessQuenby::WritePCIEx32(std::uint32_t b, std::uint32_t d, std::uint32_t o, std::uint32_t v)
{
    return service().m_pPCI->writeDWordEx(0, b & 0xFF, devOf(d), fnOf(d), o & 0xFFFF, v);
}
bool CDeviceAccessQuenby::ReadPCIEx16(std::uint32_t b, std::uint32_t d, std::uint32_t o, std::uint16_t* v)
{
    return service().m_pPCI->readWordEx(0, b & 0xFF, devOf(d), fnOf(d), o & 0xFFFF, v);
}
bool CDeviceAccessQuenby::WritePCIEx16(std::uint32_t b, std::uint32_t d, std::uint32_t o, std::uint32_t v)
{
    return service().m_pPCI->writeWordEx(0, b & 0xFF, devOf(d), fnOf(d), o & 0xFFFF, v & 0xFFFF);
}
bool CDeviceAccessQuenby::ReadPCIEx8(std::uint32_t b, std::uint32_t d, std::uint32_t o, std::uint8_t* v)
{
    return service().m_pPCI->readByteEx(0, b & 0xFF, devOf(d), fnOf(d), o & 0xFFFF, v);
}
bool CDeviceAccessQuenby::WritePCIEx8(std::uint32_t b, std::uint32_t d, std::uint32_t o, std::uint32_t v)
{
    return service().m_pPCI->writeByteEx(0, b & 0xFF, devOf(d), fnOf(d), o & 0xFFFF, v & 0xFF);
}

bool CDeviceAccessQuenby::ReadPhysicalMemory(std::uint64_t address, std::uint32_t length, void* buffer)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (length != 0) {
        const std::uint32_t chunk = std::min<std::uint32_t>(length, 0x8000);
        if (!service().m_pMemory->Read(static_cast<std::uint32_t>(address >> 32), static_cast<std::uint32_t>(address),
                                       out, chunk, false))
            return false;
        address += chunk;
        out += chunk;
        length -= chunk;
    }
    return true;
}

bool CDeviceAccessQuenby::WritePhysicalMemory(std::uint64_t address, std::uint32_t length, const void* buffer)
{
    return service().m_pMemory->Write(static_cast<std::uint32_t>(address >> 32), static_cast<std::uint32_t>(address),
                                      buffer, length, false);
}

std::int32_t CDeviceAccessQuenby::MapPhysicalMemory(std::uint64_t address, std::uint32_t length,
                                                    hvx::platform::Mapping** mapping)
{
    const std::int32_t id = ++m_nLastMappingId;
    MappingRecord record{id, nullptr, 0};
    service().m_pMMIO->Map(address, length, record.mapping, record.length, 0);
    *mapping = record.mapping.get();
    m_mappings.push_back(std::move(record));
    return id;
}

bool CDeviceAccessQuenby::UnmapPhysicalMemory(std::int32_t id)
{
    auto it = std::find_if(m_mappings.begin(), m_mappings.end(), [id](const MappingRecord& r) { return r.id == id; });
    if (it == m_mappings.end())
        return false;
    if (it->mapping)
        service().m_pMMIO->Unmap(it->mapping, it->length);
    m_mappings.erase(it);
    return true;
}
