// The Vessar and Wyndral C10 PHY controls.
#include "chips/tolmira/VSRC10PHYControl.h"

#include "access/ToolLog.h"
#include "chips/tolmira/VSRLaneTables.h"
#include "device/Device.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace {

bool copyText(const std::string& text, char* buffer, std::size_t capacity)
{
    if (buffer == nullptr || capacity == 0)
        return false;
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return true;
}

} // namespace

CVSRC10PHYControl::CVSRC10PHYControl(CCPUDevice* device)
    : CVSRC10PHYControl(device, tolmira::VessarLaneTable(), tolmira::kVessarRows, 36, "CVSRC10PHYControl")
{
}

CVSRC10PHYControl::CVSRC10PHYControl(CCPUDevice* device, const VirtLinkDef* table, std::uint32_t rows,
                                     std::uint32_t maxSelection, const char* className)
    : CPCIEControl(device), m_pCpuDevice(device), m_table(table), m_rows(rows), m_maxSelection(maxSelection),
      m_className(className)
{
}

CVSRC10PHYControl::~CVSRC10PHYControl() = default;

CWDLC10PHYControl::CWDLC10PHYControl(CCPUDevice* device)
    : CVSRC10PHYControl(device, tolmira::WyndralLaneTable(), tolmira::kWyndralRows, 32, "CWDLC10PHYControl")
{
}

bool CVSRC10PHYControl::NotBuilt(const char* operation) const
{
    CToolLog::Instance().Error << m_className << "::" << operation << " - the C10 eye scan is not available"
                               << std::endl;
    return false;
}

std::uint32_t CVSRC10PHYControl::C10RegRead(std::uint32_t base, std::uint32_t reg, std::uint32_t width)
{
    const std::uint32_t r = CTarsa21C10PHYControl::C10Register(base, reg);
    const std::uint32_t address = (base | (r << 1)) & ~3u;
    const std::uint32_t word = m_pCpuDevice ? m_pCpuDevice->ReadSMNReg32(address, 1) : 0;
    if (width != 2)
        return word;
    return (r & 1) ? word >> 16 : word & 0xFFFF;
}

std::int32_t CVSRC10PHYControl::C10rxeq_read(std::uint32_t, std::uint32_t, const char*, RxEqRecord*)
{
    NotBuilt("C10rxeq_read");
    return 0;
}

bool CVSRC10PHYControl::C10GetRXTrainingSettings(char*, std::size_t, std::uint32_t)
{
    return NotBuilt("C10GetRXTrainingSettings");
}

bool CVSRC10PHYControl::C10GetRXEyeStart(std::uint32_t)
{
    return NotBuilt("C10GetRXEyeStart");
}

bool CVSRC10PHYControl::C10GetRXEyeCollect(std::int32_t*)
{
    return NotBuilt("C10GetRXEyeCollect");
}

std::uint32_t CVSRC10PHYControl::PCIEGetStatus(std::uint32_t id, std::uint32_t* out, std::uint32_t lane)
{
    const bool inTable = lane < m_rows;
    switch (id) {
    case 24: {
        if (!inTable)
            return 0;
        const VirtLinkDef& row = m_table[lane];
        if (!tolmira::IsType(row, "C10"))
            return 1;
        const std::uint32_t value = C10RegRead(row.phy_base_addr, row.lane * 0x100 + kStatusRegister, 2);
        CToolLog::Instance().Debug << m_className << "::PCIEGetStatus lane " << lane << " status 0x" << std::hex
                                   << value << std::dec << std::endl;
        if ((value & 0x4065) != 0x4004) {
            std::cout << " Not in valid power state. Lane : " << lane << std::endl;
            return 0;
        }
        return 1;
    }
    case 27:
        return C10GetRXEyeStart(lane) ? 1 : 0;
    case 28:
        return C10GetRXEyeCollect(reinterpret_cast<std::int32_t*>(out)) ? 1 : 0;
    case 18:
        return inTable && copyText(m_filePrefix + m_table[lane].name + m_fileSuffix, reinterpret_cast<char*>(out),
                                   kTextCapacity)
                   ? 1
                   : 0;
    case 25:
        return inTable && copyText(m_table[lane].name, reinterpret_cast<char*>(out), kTextCapacity) ? 1 : 0;
    case 26:
        return copyText(m_filePrefix + "phyeyereport" + m_fileSuffix + ".txt", reinterpret_cast<char*>(out),
                        kTextCapacity)
                   ? 1
                   : 0;
    case 40:
        if (out)
            *out = tolmira::kPhyC10;
        return 1;
    default:
        return 0;
    }
}

std::uint32_t CVSRC10PHYControl::PCIESetParameter(std::uint32_t id, const std::int32_t* words, const char* text)
{
    switch (id) {
    case 0:
        m_bDumpFiles = true;
        return 1;
    case 1:
    case 2: {
        if (text == nullptr)
            return 0;
        std::string affix(id == 1 ? text : "_");
        affix += id == 1 ? "_" : text;
        (id == 1 ? m_filePrefix : m_fileSuffix) = std::move(affix);
        return 1;
    }
    case 3: {
        if (words == nullptr || words[0] < 0 || static_cast<std::uint32_t>(words[0]) > m_maxSelection)
            return 0;
        m_selection.assign(words + 1, words + 1 + words[0]);
        return 1;
    }
    default:
        return 0;
    }
}
