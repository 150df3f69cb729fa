// CKMDInterfaceWin: graphics-core set-up and clock gating through the GC service library, and the SMU
// interface of the device.
#include "kmd/KMDDev.h"
#include "kmd/KMDInterface.h"
#include "kmd/KmdLog.h"
#include "kmd/MicrocodeLoader.h"
#include "kmd/SmuInterface.h"
#include "kmd/loaders/DevState.h"
#include "kmd/loaders/HwIpTable.h"
#include "kmd/src/gc_internal.h"

#include <cstring>
#include <mutex>

namespace {

constexpr std::uint32_t kItemGcInitialised = 0;

// A 4-byte PRYS setting; 0 when missing, unreadable or 0.
std::uint32_t readSetting(OsServices* services, const char* key)
{
    std::uint32_t value = 0;
    std::uint32_t length = sizeof value;
    if (!services || services->ReadRegistryPath(&value, key, &length) != 0 || length != sizeof value)
        return 0;
    return value;
}

} // namespace

CKMDInterfaceWin::~CKMDInterfaceWin()
{
    // The loader was handed this interface's SMU service; it must not keep a dangling one.
    if (m_pMicroEngine && m_pSmuInterface)
        if (CMicrocodeLoader* loader = m_pDevice->GetMicrocodeLoader())
            loader->SetSmuInterface(nullptr);
    delete m_pSmuInterface;
    if (m_pGcContext)
        gc_sw_fini(m_pGcContext);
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

bool CKMDInterfaceWin::CreateGcContext()
{
    if (m_pGcContext)
        return true;
    const HwIpRecord* record = FindHwIpRecord(m_pHwIpTable ? m_pHwIpTable : m_pDevice->GetHwIpTable(), 11);
    if (!record)
        return false;
    gc_init_input input;
    std::memset(&input, 0, sizeof input);
    input.size = GC_INIT_INPUT_SIZE;
    std::memcpy(&input.ip_block, record->words, sizeof input.ip_block);
    input.cgs = reinterpret_cast<const cgs_interface*>(m_pCgsTable);
    input.cos = reinterpret_cast<const cos_interface*>(m_pCosTable);
    gc_init_output output;
    std::memset(&output, 0, sizeof output);
    output.size = GC_INIT_OUTPUT_SIZE;
    if (gc_sw_init(&input, &output))
        m_pGcContext = output.context;
    return m_pGcContext != nullptr;
}

void CKMDInterfaceWin::ApplyGcQosOptions()
{
    CreateOsServices();
    const std::uint64_t qos = readSetting(m_pOsServices, "EnableswGcQosMeasurement");
    const std::uint64_t spi = readSetting(m_pOsServices, "swGcEnableSPIWaveThrottle");
    const std::uint32_t spp = readSetting(m_pOsServices, "ForceEnableswGcSpp");
    gc_set_config_flags(m_pGcContext, (qos ? 1u : 0u) | ((spi ? 1ull : 0ull) << 32), spp ? 1u : 0u);
}

bool CKMDInterfaceWin::InitGc()
{
    std::lock_guard<std::recursive_mutex> lock(m_pDevice->GetMutex());
    if (!CreateGcContext())
        return false;
    ApplyGcQosOptions();
    const bool ok = gc_hw_init(m_pGcContext);
    if (ok)
        kmd::StdOut() << " Initialized GC successfully" << std::endl;
    return ok;
}

bool CKMDInterfaceWin::PrysInit(bool force)
{
    std::lock_guard<std::recursive_mutex> lock(m_pDevice->GetMutex());
    if (m_pDevice->IsVirtualFunction()) {
        kmd::Debug() << "VF Device, Init hardware is not supported" << std::endl;
        return true;
    }
    CKMDDevState* state = m_pDevice->GetDevState();
    std::uint32_t initialised = 0;
    if (!force && state && state->GetItem(kItemGcInitialised, initialised) && initialised != 0)
        return true;
    const bool ok = InitGc();
    if (ok && state)
        state->SetItem(kItemGcInitialised, 1);
    return ok;
}

bool CKMDInterfaceWin::ControlGcClockGating(bool enable)
{
    std::lock_guard<std::recursive_mutex> lock(m_pDevice->GetMutex());
    if (m_pDevice->IsVirtualFunction()) {
        kmd::Debug() << "VF Device, Init hardware is not supported" << std::endl;
        return true;
    }
    if (!CreateGcContext()) {
        kmd::Debug() << "CKMDInterfaceWin ControlGcClockGating: : Failed to get gc context " << std::endl;
        return false;
    }
    const std::uint32_t flags = GetClockGatingFlags();
    kmd::Debug() << "CKMDInterfaceWin ControlGcClockGating: clock gating flags: 0x" << kmd::hex(flags)
                 << " clock gating op: " << (enable ? 1 : 0) << std::endl;
    const bool result = gc_enable_clock_gating(m_pGcContext, flags, enable ? 1 : 0);
    kmd::Debug() << "gc_enable_clock_gating return " << (result ? 1 : 0) << std::endl;
    return result;
}
