// The AB register window of the south bridge: base discovery and the per-space accessors.
#include "access/SouthBridgeAB.h"

#include <mutex>
#include <optional>
#include <ostream>

#include "access/RegFunctions.h"
#include "access/ToolLog.h"

namespace {
std::mutex g_baseMutex;
// The power-management index/data pair at 0xCD6/0xCD7: one index for the whole process, so every user
// holds this lock around its pair and writes back the index it found.
std::mutex g_pmIndexMutex;
std::optional<std::uint32_t> g_base;
bool g_absentLogged = false;

bool findSouthBridge()
{
    for (unsigned devfn = 0; devfn < 256; ++devfn) {
        std::uint32_t id = 0;
        if (!PCI_readdword(0, 0, static_cast<std::uint8_t>(devfn), 0, &id) || id != 0x43851002u)
            continue;
        std::uint8_t revision = 0;
        if (PCI_readbyte(0, 0, static_cast<std::uint8_t>(devfn), 8, &revision) && revision >= 0x40)
            return true;
    }
    for (unsigned devfn = 0; devfn < 256; ++devfn) {
        std::uint32_t id = 0;
        if (PCI_readdword(0, 0, static_cast<std::uint8_t>(devfn), 0, &id) && id == 0x780B1022u)
            return true;
    }
    return false;
}

std::uint32_t discover()
{
    if (!findSouthBridge())
        return 0;
    std::uint32_t base = 0;
    std::lock_guard<std::mutex> pair(g_pmIndexMutex);
    const std::uint8_t savedIndex = IO_readbyte(0xCD6);
    for (unsigned k = 0; k < 4; ++k) {
        IO_writebyte(0xCD6, 0xE0 + k);
        base |= std::uint32_t(IO_readbyte(0xCD7)) << (8 * k);
    }
    IO_writebyte(0xCD6, savedIndex);
    if (base == 0 || base == 0xFFFFFFFFu)
        base = 0xCD8;
    return base;
}

// The window's ports, or false (logged once) when there is no window.
bool ports(std::uint16_t& index, std::uint16_t& data)
{
    const std::uint32_t base = SB_ABRegBar::IOBase();
    if (base == 0) {
        std::lock_guard<std::mutex> guard(g_baseMutex);
        if (!g_absentLogged) {
            g_absentLogged = true;
            CToolLog::Instance().Error << "SB_ABRegBar::IOBase() - No south bridge with an AB register window found"
                                       << std::endl;
        }
        return false;
    }
    index = static_cast<std::uint16_t>(base);
    data = static_cast<std::uint16_t>(base + 4);
    return true;
}

std::uint32_t read32(std::uint32_t indexWord)
{
    std::uint16_t i, d;
    if (!ports(i, d))
        return 0xFFFFFFFFu;
    IO_writedword(i, indexWord);
    return IO_readdword(d);
}

void write32(std::uint32_t indexWord, std::uint32_t value)
{
    std::uint16_t i, d;
    if (!ports(i, d))
        return;
    IO_writedword(i, indexWord);
    IO_writedword(d, value);
}

std::uint32_t read2(std::uint32_t indexReg, std::uint32_t dataReg, std::uint32_t reg)
{
    std::uint16_t i, d;
    if (!ports(i, d))
        return 0xFFFFFFFFu;
    IO_writedword(i, indexReg);
    IO_writedword(d, reg);
    IO_writedword(i, dataReg);
    return IO_readdword(d);
}

void write2(std::uint32_t indexReg, std::uint32_t dataReg, std::uint32_t reg, std::uint32_t value)
{
    std::uint16_t i, d;
    if (!ports(i, d))
        return;
    IO_writedword(i, indexReg);
    IO_writedword(d, reg);
    IO_writedword(i, dataReg);
    IO_writedword(d, value);
}

bool rootComplexPresent()
{
    return (ABCFGregr32(0xC0) & 0xF0) != 0;
}
} // namespace

std::uint32_t SB_ABRegBar::IOBase()
{
    std::lock_guard<std::mutex> guard(g_baseMutex);
    if (!g_base)
        g_base = discover();
    return *g_base;
}

void SB_ABRegBar::ResetForTests()
{
    std::lock_guard<std::mutex> guard(g_baseMutex);
    g_base.reset();
    g_absentLogged = false;
}

std::uint32_t AXINDCregr32(std::uint32_t reg)
{
    return read2(0x30, 0x34, reg);
}
void AXINDCregw32(std::uint32_t reg, std::uint32_t value)
{
    write2(0x30, 0x34, reg, value);
}
std::uint32_t AXINDPregr32(std::uint32_t reg)
{
    return read2(0x40000038, 0x4000003C, reg);
}
void AXINDPregw32(std::uint32_t reg, std::uint32_t value)
{
    write2(0x40000038, 0x4000003C, reg, value);
}
std::uint32_t AXCFGregr32(std::uint32_t reg)
{
    return read32(0x80000000u | reg);
}
void AXCFGregw32(std::uint32_t reg, std::uint32_t value)
{
    write32(0x80000000u | reg, value);
}

std::uint16_t AXCFGregr16(std::uint32_t reg)
{
    std::uint16_t i, d;
    if (!ports(i, d))
        return 0xFFFF;
    IO_writedword(i, 0x80000000u | reg);
    return IO_readword(d);
}

void AXCFGregw16(std::uint32_t reg, std::uint16_t value)
{
    std::uint16_t i, d;
    if (!ports(i, d))
        return;
    IO_writedword(i, 0x80000000u | reg);
    IO_writeword(d, value);
}

std::uint8_t AXCFGregr8(std::uint32_t reg)
{
    std::uint16_t i, d;
    if (!ports(i, d))
        return 0xFF;
    IO_writedword(i, 0x80000000u | reg);
    return IO_readbyte(d);
}

void AXCFGregw8(std::uint32_t reg, std::uint8_t value)
{
    std::uint16_t i, d;
    if (!ports(i, d))
        return;
    IO_writedword(i, 0x80000000u | reg);
    IO_writebyte(d, value);
}

std::uint32_t ABCFGregr32(std::uint32_t reg)
{
    return read32(0xC0000000u | reg);
}
void ABCFGregw32(std::uint32_t reg, std::uint32_t value)
{
    write32(0xC0000000u | reg, value);
}

std::uint32_t RCINDCregr32(std::uint32_t reg)
{
    return rootComplexPresent() ? read32(0x20000000u | reg) : 0;
}
void RCINDCregw32(std::uint32_t reg, std::uint32_t value)
{
    if (rootComplexPresent())
        write32(0x20000000u | reg, value);
}

std::uint32_t RCINDPregr32(std::uint32_t port, std::uint32_t reg)
{
    return rootComplexPresent() ? read32(0x60000000u | ((port & 3) << 24) | reg) : 0;
}

void RCINDPregw32(std::uint32_t port, std::uint32_t reg, std::uint32_t value)
{
    if (rootComplexPresent())
        write32(0x60000000u | ((port & 3) << 24) | reg, value);
}

namespace hvx::access {
std::uint8_t SB_ReadIndirectByte(std::uint8_t index)
{
    std::lock_guard<std::mutex> pair(g_pmIndexMutex);
    const std::uint8_t savedIndex = IO_readbyte(0xCD6);
    IO_writebyte(0xCD6, index);
    const std::uint8_t value = IO_readbyte(0xCD7);
    IO_writebyte(0xCD6, savedIndex);
    return value;
}

void SB_WriteIndirectByte(std::uint8_t index, std::uint8_t value)
{
    std::lock_guard<std::mutex> pair(g_pmIndexMutex);
    const std::uint8_t savedIndex = IO_readbyte(0xCD6);
    IO_writebyte(0xCD6, index);
    IO_writebyte(0xCD7, value);
    IO_writebyte(0xCD6, savedIndex);
}
} // namespace hvx::access
