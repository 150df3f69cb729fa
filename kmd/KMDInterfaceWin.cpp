// CKMDInterfaceWin: the SMU interface of the device interface driven through the service libraries.
#include "kmd/KMDDev.h"
#include "kmd/KMDInterface.h"
#include "kmd/MicrocodeLoader.h"
#include "kmd/SmuInterface.h"

#include <mutex>

CKMDInterfaceWin::~CKMDInterfaceWin()
{
    // The loader was handed this interface's SMU service; it must not keep a dangling one.
    if (m_pMicroEngine && m_pSmuInterface)
        if (CMicrocodeLoader* loader = m_pDevice->GetMicrocodeLoader())
            loader->SetSmuInterface(nullptr);
    delete m_pSmuInterface;
}

CSmuInterface* CKMDInterfaceWin::GetSmuInterface()
{
    std::lock_guard<std::recursive_mutex> lock(m_pDevice->GetMutex());
    if (m_pDevice->IsVirtualFunction() || m_pSmuInterface)
        return m_pSmuInterface;
    auto* smu = new CSmuInterfaceWin(m_pDevice, this);
    m_pSmuInterface = smu;
    smu->Initialize(m_pCosTable, m_pCgsTable);
    return m_pSmuInterface;
}
