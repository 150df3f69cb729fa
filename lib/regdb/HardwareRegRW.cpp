// Register accessors on the hardware service's configuration, I/O and memory-mapped access objects.
#include "regdb/HardwareRegRW.h"

#include "access/HWService.h"
#include "access/MemoryAccess.h"
#include "access/PciAccess.h"
#include "access/PortIO.h"

namespace hvx::regdb {

ConfigSpaceRegRW::ConfigSpaceRegRW(std::uint16_t segment, std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                                   PCI* pci)
    : CREGRW(REGRW_CFG), m_segment(segment), m_bus(bus), m_device(device), m_function(function), m_pci(pci)
{
}

PCI* ConfigSpaceRegRW::access() const
{
    return m_pci != nullptr ? m_pci : CHWService::GetInstance().m_pPCI;
}

bool ConfigSpaceRegRW::Read(std::uint32_t offset, std::uint32_t& value)
{
    PCI* pci = access();
    if (pci == nullptr || offset > 0xFFC)
        return false;
    return pci->readDWordEx(m_segment, m_bus, m_device, m_function, static_cast<std::uint16_t>(offset), &value);
}

bool ConfigSpaceRegRW::Write(std::uint32_t offset, std::uint32_t value)
{
    PCI* pci = access();
    if (pci == nullptr || offset > 0xFFC)
        return false;
    return pci->writeDWordEx(m_segment, m_bus, m_device, m_function, static_cast<std::uint16_t>(offset), value);
}

IoSpaceRegRW::IoSpaceRegRW(std::uint16_t base, IO* io) : CREGRW(REGRW_IO), m_base(base), m_io(io) {}

IO* IoSpaceRegRW::access() const
{
    return m_io != nullptr ? m_io : CHWService::GetInstance().m_pIO;
}

bool IoSpaceRegRW::Read(std::uint32_t offset, std::uint32_t& value)
{
    IO* io = access();
    if (io == nullptr || offset > 0xFFFCu - m_base)
        return false;
    return io->Read32(static_cast<std::uint16_t>(m_base + offset), &value);
}

bool IoSpaceRegRW::Write(std::uint32_t offset, std::uint32_t value)
{
    IO* io = access();
    if (io == nullptr || offset > 0xFFFCu - m_base)
        return false;
    return io->Write32(static_cast<std::uint16_t>(m_base + offset), value);
}

MmioSpaceRegRW::MmioSpaceRegRW(std::uint64_t base, MMIO* mmio) : CREGRW(REGRW_MM), m_base(base), m_mmio(mmio) {}

MMIO* MmioSpaceRegRW::access() const
{
    return m_mmio != nullptr ? m_mmio : CHWService::GetInstance().m_pMMIO;
}

bool MmioSpaceRegRW::Read(std::uint32_t offset, std::uint32_t& value)
{
    MMIO* mmio = access();
    if (mmio == nullptr)
        return false;
    std::uint64_t address = m_base + offset;
    return mmio->Read32(static_cast<std::uint32_t>(address >> 32), static_cast<std::uint32_t>(address), &value);
}

bool MmioSpaceRegRW::Write(std::uint32_t offset, std::uint32_t value)
{
    MMIO* mmio = access();
    if (mmio == nullptr)
        return false;
    std::uint64_t address = m_base + offset;
    return mmio->Write32(static_cast<std::uint32_t>(address >> 32), static_cast<std::uint32_t>(address), value);
}

} // namespace hvx::regdb
