// Makes the register access objects of a device on first use.
#include "kmd/RegAccessor.h"

#include "kmd/KMDDev.h"
#include "kmd/loaders/RegAccess.h"
#include "kmd/loaders/RegInfo.h"

CRegAccessor::~CRegAccessor()
{
    delete m_pMMRegAccess;
    delete m_pSMNRegAccess;
    delete m_pPCIRegAccess;
}

MMRegAccess* CRegAccessor::GetMMRegAccess()
{
    if (!m_pMMRegAccess)
        m_pMMRegAccess = new MMRegAccess(m_pDevice);
    return m_pMMRegAccess;
}

CSMNRegAccess* CRegAccessor::GetSMNRegAccess()
{
    if (m_pSMNRegAccess)
        return m_pSMNRegAccess;
    CKMDDevRegInfo* regInfo = m_pDevice ? m_pDevice->GetRegInfo() : nullptr;
    if (!regInfo)
        return nullptr;
    m_pSMNRegAccess =
        new CSMNRegAccess(m_pDevice, GetMMRegAccess(), static_cast<std::uint32_t>(regInfo->GetRegister(REG_SMN_INDEX)),
                          static_cast<std::uint32_t>(regInfo->GetRegister(REG_SMN_INDEX_HI)),
                          static_cast<std::uint32_t>(regInfo->GetRegister(REG_SMN_DATA)), m_pDevice->GetLockIndex());
    return m_pSMNRegAccess;
}

CPCIRegAccess* CRegAccessor::GetPCIRegAccess()
{
    if (!m_pPCIRegAccess)
        m_pPCIRegAccess = new CPCIRegAccess(m_pDevice ? m_pDevice->GetPCIDevice() : nullptr);
    return m_pPCIRegAccess;
}
