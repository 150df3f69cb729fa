// CKMDInterfaceLin: graphics-core set-up and clock gating through the built-in graphics-core backend,
// the SDMA engines, and the SMU interface of the device.
#include "kmd/KMDDev.h"
#include "kmd/KMDInterface.h"
#include "kmd/KmdLog.h"
#include "kmd/MicrocodeLoader.h"
#include "kmd/SmuInterface.h"
#include "kmd/loaders/DevState.h"
#include "kmd/loaders/HwIpTable.h"
#include "kmd/src/lnx/gc_lnx.h"
#include "kmd/src/sdma_reg_defaults.h"

#include <cstddef>
#include <cstring>
#include <mutex>

namespace {

constexpr std::uint32_t kItemGcInitialised = 0;

static_assert(sizeof(lnx_gc_create_request) == LNX_GC_CREATE_REQUEST_SIZE);
static_assert(offsetof(lnx_gc_create_request, cgs) == 2072 && offsetof(lnx_gc_create_request, cos) == 2080);
static_assert(sizeof(lnx_gc_create_result) == LNX_GC_CREATE_RESULT_SIZE);
static_assert(offsetof(lnx_gc_create_result, context) == 8);

// Locks the device's mutex when there is a device (tests build interfaces without one).
std::unique_lock<std::recursive_mutex> lockDevice(CKMDDev* device)
{
    return device ? std::unique_lock<std::recursive_mutex>(device->GetMutex())
                  : std::unique_lock<std::recursive_mutex>();
}

} // namespace

CKMDInterfaceLin::~CKMDInterfaceLin()
{
    // The loader was handed this interface's SMU service; it must not keep a dangling one.
    if (m_pMicroEngine && m_pSmuInterface && m_pDevice)
        if (CMicrocodeLoader* loader = m_pDevice->GetMicrocodeLoader())
            loader->SetSmuInterface(nullptr);
    delete m_pSmuInterface;
    for (sdma_instance* instance : m_sdmaInstances)
        sdma_destroy_instance(instance);
    lnx_gc_destroy_context(m_pGcContext);
}

CSmuInterface* CKMDInterfaceLin::GetSmuInterface()
{
    auto lock = lockDevice(m_pDevice);
    if (!m_pDevice || m_pDevice->IsVirtualFunction() || m_pSmuInterface)
        return m_pSmuInterface;
    auto* smu = new CSmuInterfaceLin(m_pDevice, this);
    m_pSmuInterface = smu;
    smu->Initialize(m_pCosTable, m_pCgsTable);
    return m_pSmuInterface;
}

bool CKMDInterfaceLin::CreateGcContext()
{
    if (m_pGcContext)
        return true;
    if (!m_pHwIpTable && m_pDevice)
        FetchHwIpTable();
    const HwIpRecord* gc = FindHwIpRecord(m_pHwIpTable, 11);
    if (!gc)
        return false;
    lnx_gc_create_request request;
    std::memset(&request, 0, sizeof request);
    request.size = LNX_GC_CREATE_REQUEST_SIZE;
    std::memcpy(request.gc_record, gc->words, sizeof request.gc_record);
    if (const HwIpRecord* die = FindHwIpRecord(m_pHwIpTable, 7))
        std::memcpy(request.die_record, die->words, sizeof request.die_record);
    if (const HwIpRecord* hash = FindHwIpRecord(m_pHwIpTable, 39))
        std::memcpy(request.hash_record, hash->words, sizeof request.hash_record);
    request.cgs = reinterpret_cast<const cgs_services*>(m_pCgsTable);
    request.cos = m_pCosTable;
    lnx_gc_create_result result;
    std::memset(&result, 0, sizeof result);
    result.size = LNX_GC_CREATE_RESULT_SIZE;
    if (lnx_gc_create_context(&request, &result))
        m_pGcContext = result.context;
    return m_pGcContext != nullptr;
}

bool CKMDInterfaceLin::InitGc()
{
    auto lock = lockDevice(m_pDevice);
    if (!CreateGcContext())
        return false;
    const bool ok = lnx_gc_initialize(m_pGcContext);
    if (ok)
        kmd::Info() << " Initialized GC successfully" << std::endl;
    return ok;
}

bool CKMDInterfaceLin::PrysInit(bool force)
{
    auto lock = lockDevice(m_pDevice);
    if (m_pDevice && m_pDevice->IsVirtualFunction()) {
        kmd::Debug() << "VF Device, Init hardware is not supported" << std::endl;
        return true;
    }
    CKMDDevState* state = m_pDevice ? m_pDevice->GetDevState() : nullptr;
    std::uint32_t initialised = 0;
    if (!force && state && state->GetItem(kItemGcInitialised, initialised) && initialised != 0)
        return true;
    bool ok = InitGc();
    if (ok)
        ok = InitSdma();
    if (ok && state)
        state->SetItem(kItemGcInitialised, 1);
    return ok;
}

bool CKMDInterfaceLin::ControlGcClockGating(bool enable)
{
    auto lock = lockDevice(m_pDevice);
    if (m_pDevice && m_pDevice->IsVirtualFunction()) {
        kmd::Debug() << "VF Device, Init hardware is not supported" << std::endl;
        return true;
    }
    if (!CreateGcContext()) {
        kmd::Debug() << "CKMDInterfaceLin ControlGcClockGating: : Failed to get gc context " << std::endl;
        return false;
    }
    const std::uint32_t flags = GetClockGatingFlags();
    kmd::Debug() << "CKMDInterfaceLin ControlGcClockGating: clock gating flags: 0x" << kmd::hex(flags)
                 << " clock gating op: " << (enable ? 1 : 0) << std::endl;
    const bool result = lnx_gc_control_clock_gating(m_pGcContext, flags, enable);
    kmd::Debug() << "gc_enable_clock_gating return " << (result ? 1 : 0) << std::endl;
    return result;
}
