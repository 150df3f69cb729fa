// Delays, registers and frame buffer for the video BIOS interpreter.
#include "kmd/loaders/BranoxParserService.h"

#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/MemAccess.h"
#include "kmd/Poll.h"
#include "kmd/RegAccessor.h"
#include "kmd/loaders/RegAccess.h"

bool CKmdBranoxParserService::Initialize()
{
    if (m_pDevice && m_pDevice->GetRegAccessor())
        m_pMMIO = m_pDevice->GetRegAccessor()->GetMMRegAccess();
    m_pMemAccess = m_pDevice ? m_pDevice->GetMemAccess() : nullptr;
    return true;
}

void CKmdBranoxParserService::Delay(std::uint32_t microseconds)
{
    kmd::SleepForMicroseconds(microseconds);
}

std::uint32_t CKmdBranoxParserService::ReadMMReg32(std::uint32_t index)
{
    std::uint32_t value = 0xFFFFFFFF;
    if (!m_pMMIO || m_pMMIO->ReadRegister32(index, value, false) != KMD_ACCESS_OK)
        return 0xFFFFFFFF;
    return value;
}

std::uint32_t CKmdBranoxParserService::WriteMMReg32(std::uint32_t index, std::uint32_t value)
{
    return m_pMMIO ? m_pMMIO->WriteRegister32(index, value, false) : KMD_ACCESS_FAILED;
}

std::uint32_t CKmdBranoxParserService::ReadIOReg32(std::uint32_t)
{
    kmd::Error() << " KMD Branox Parser Service: ReadIOReg32 not supported" << std::endl;
    return 0xFFFFFFFF;
}

void CKmdBranoxParserService::WriteIOReg32(std::uint32_t, std::uint32_t)
{
    kmd::Error() << " KMD Branox Parser Service: WriteIOReg32 not supported" << std::endl;
}

bool CKmdBranoxParserService::ReadFrameBuffer(std::uint64_t address, void* buffer, std::uint32_t count,
                                              std::uint16_t unit)
{
    if (!m_pMemAccess && m_pDevice)
        m_pMemAccess = m_pDevice->GetMemAccess();
    return m_pMemAccess && m_pMemAccess->ReadFb(address, buffer, count, unit);
}

bool CKmdBranoxParserService::WriteFrameBuffer(std::uint64_t address, const void* buffer, std::uint32_t count,
                                               std::uint16_t unit)
{
    if (!m_pMemAccess && m_pDevice)
        m_pMemAccess = m_pDevice->GetMemAccess();
    return m_pMemAccess && m_pMemAccess->WriteFb(address, buffer, count, unit);
}
