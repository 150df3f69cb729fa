// The device-interface base: its tables, reserved regions, state reset and micro-engine interface.
#include "kmd/KMDInterface.h"

#include "kmd/CgsServices.h"
#include "kmd/KMDDev.h"
#include "kmd/MemManager.h"
#include "kmd/MicroEngineInterface.h"
#include "kmd/loaders/DevState.h"

#include <mutex>

CKMDInterface::~CKMDInterface()
{
    delete m_pMicroEngine;
    delete m_pOsServices;
    kmd_destroy_cgs_handle(m_pCgsHandle);
    delete m_pCgsTable;
    delete m_pCosTable;
}

bool CKMDInterface::Initialize()
{
    std::lock_guard<std::recursive_mutex> lock(m_pDevice->GetMutex());
    CreateOsServices();
    CreateCgsHandle();
    FetchHwIpTable();
    if (!m_pCgsTable) {
        m_pCgsTable = new CgsServicesTable{};
        if (m_pCgsHandle)
            CgsFillServicesTable(m_pCgsTable, m_pCgsHandle);
    }
    if (!m_pCosTable) {
        m_pCosTable = new KmdCosTable{};
        m_pCosTable->slots[1] = reinterpret_cast<std::uint64_t>(m_pOsServices);
        KmdCosFillTable(m_pCosTable);
    }
    return true;
}

void CKMDInterface::CreateOsServices()
{
    if (!m_pOsServices)
        m_pOsServices = new OsServices(m_pDevice);
}

void CKMDInterface::CreateCgsHandle()
{
    if (!m_pCgsHandle && m_pDevice)
        m_pCgsHandle = kmd_create_cgs_handle(m_pDevice, m_pDevice->GetMemBaseAddress());
}

void CKMDInterface::FetchHwIpTable()
{
    if (!m_pHwIpTable && m_pDevice)
        m_pHwIpTable = m_pDevice->GetHwIpTable();
}

bool CKMDInterface::GetReservedRegion(std::uint64_t& fbStart, std::uint32_t& reserveSize)
{
    std::lock_guard<std::recursive_mutex> lock(m_pDevice->GetMutex());
    CMemManager* memory = m_pDevice->GetMemManager();
    if (!memory)
        return false;
    const bool result = memory->GetFbTop(fbStart);
    reserveSize = memory->GetReservedRegionSize();
    return result;
}

bool CKMDInterface::GetSecondReservedRegion(std::uint64_t& start, std::uint32_t& size)
{
    std::lock_guard<std::recursive_mutex> lock(m_pDevice->GetMutex());
    CMemManager* memory = m_pDevice->GetMemManager();
    start = 0;
    size = 0;
    if (!memory)
        return false;
    const bool result = memory->GetSecondReservedRegionStart(start);
    size = memory->GetSecondReservedRegionSize();
    return result;
}

bool CKMDInterface::ResetDeviceState()
{
    std::lock_guard<std::recursive_mutex> lock(m_pDevice->GetMutex());
    CKMDDevState* state = m_pDevice->GetDevState();
    return state && state->Reset();
}

CMicroEngineInterface* CKMDInterface::GetMicroEngineInterface()
{
    std::lock_guard<std::recursive_mutex> lock(m_pDevice->GetMutex());
    if (m_pMicroEngine)
        return m_pMicroEngine;
    m_pMicroEngine = new CMicroEngineInterface(this, m_pDevice);
    if (!m_pMicroEngine->Initialize()) {
        delete m_pMicroEngine;
        m_pMicroEngine = nullptr;
    }
    return m_pMicroEngine;
}
