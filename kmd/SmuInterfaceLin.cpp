// CSmuInterfaceLin: the SMU interface of the accelerator families, driven through the built-in SMU core.
#include "kmd/SmuInterface.h"

#include "kmd/KMDDev.h"
#include "kmd/KMDInterface.h"
#include "kmd/KmdLog.h"
#include "kmd/MicroEngineInterface.h"
#include "kmd/VbiosService.h"
#include "kmd/loaders/DevState.h"
#include "kmd/loaders/HwIpTable.h"
#include "kmd/src/lnx/smu_core.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr std::uint32_t kItemGavrelMode = 1;
constexpr std::uint32_t kItemHwManager = 5;
constexpr std::uint32_t kItemDisableDpmOnBoot = 10;

static_assert(sizeof(smu_lnx_create_request) == SMU_LNX_CREATE_REQUEST_SIZE);
static_assert(offsetof(smu_lnx_create_request, cgs) == 696);
static_assert(sizeof(smu_lnx_create_result) == SMU_LNX_CREATE_RESULT_SIZE);
static_assert(offsetof(smu_lnx_create_result, context) == 8);

} // namespace

CSmuInterfaceLin::~CSmuInterfaceLin()
{
    if (m_pContext)
        smu_destroy(m_pContext);
}

bool CSmuInterfaceLin::ReadItem(std::uint32_t item, std::uint32_t& value)
{
    return m_pState && m_pState->GetItem(item, value);
}

bool CSmuInterfaceLin::WriteItem(std::uint32_t item, std::uint32_t value)
{
    return m_pState && m_pState->SetItem(item, value);
}

bool CSmuInterfaceLin::Initialize(KmdCosTable* os, CgsServicesTable* cgs)
{
    m_pOs = os;
    m_pCgs = cgs;
    m_pState = m_pDevice ? m_pDevice->GetDevState() : nullptr;
    return CreateSmuContext();
}

bool CSmuInterfaceLin::CreateSmuContext()
{
    if (m_pContext)
        return true;
    const HwIpRecord* record = m_pDevice ? FindHwIpRecord(m_pDevice->GetHwIpTable(), 4) : nullptr;
    if (!record)
        return false;
    smu_lnx_create_request request;
    std::memset(&request, 0, sizeof request);
    request.size = SMU_LNX_CREATE_REQUEST_SIZE;
    static_assert(sizeof request.ip_record <= sizeof record->words);
    std::memcpy(request.ip_record, record->words, sizeof request.ip_record);
    request.cgs = reinterpret_cast<const cgs_services*>(m_pCgs);
    smu_lnx_create_result result;
    std::memset(&result, 0, sizeof result);
    result.size = SMU_LNX_CREATE_RESULT_SIZE;
    if (!smu_create_context(&request, &result) || !result.context)
        return false;
    m_pContext = result.context;

    CVbiosService* vbios = m_pDevice->GetVbiosService();
    std::uint32_t id = 0;
    if (!vbios || !vbios->GetGavrelTableId(id))
        return true;
    if (id != 0) {
        void* table = nullptr;
        std::uint32_t size = 0;
        if (GetGavrelTable(&table, &size, id))
            LoadGavrelTable(table, size);
    }
    return true;
}

bool CSmuInterfaceLin::GetGavrelMode(std::uint32_t* mode)
{
    return mode && ReadItem(kItemGavrelMode, *mode);
}

void CSmuInterfaceLin::LoadGavrelTable(const void* data, std::uint32_t size)
{
    CVbiosService* vbios = m_pDevice ? m_pDevice->GetVbiosService() : nullptr;
    if (vbios && size != 0)
        vbios->SetGavrelTableOverride(data, size);
}

bool CSmuInterfaceLin::GetGavrelTable(void** data, std::uint32_t* size, std::uint32_t id)
{
    if (!m_pContext)
        return false;
    const void* table = nullptr;
    const bool ok = smu_get_builtin_gavrel_table(m_pContext, &table, size, id);
    if (ok && data)
        *data = const_cast<void*>(table);
    return ok;
}

bool CSmuInterfaceLin::InitializeDpm()
{
    bool ok = CreateSmuContext();
    if (ok)
        ok = smu_start(m_pContext, nullptr, nullptr);
    return ok;
}

bool CSmuInterfaceLin::ControlDpm(bool enable)
{
    return m_pContext && smu_core_dpm_control(m_pContext, enable ? 1 : 0);
}

bool CSmuInterfaceLin::SendSmuMessage(std::uint32_t message, std::uint32_t argument)
{
    kmd::Debug() << "CSmuInterfaceLin Sending SMU message: msgid: " << message << " argument: " << argument
                 << std::endl;
    bool status = false;
    if (message > 0xFFFF) {
        // The mailbox takes 16-bit ids; a wider id would reach the firmware as another message.
        kmd::Error() << "CSmuInterfaceLin SMU message id out of range: msgid: " << message << std::endl;
    } else if (m_pContext) {
        status = smu_send_message(m_pContext, static_cast<std::uint16_t>(message), argument);
    }
    kmd::Debug() << "CSmuInterfaceLin SMU message sent: msgid: " << message << " argument: " << argument
                 << " status : " << (status ? 1 : 0) << std::endl;
    return status;
}

bool CSmuInterfaceLin::ReinitializeSmuContext()
{
    kmd::Debug() << "CSmuInterfaceLin Reinitializing SMU context " << std::endl;
    if (m_pContext) {
        const bool destroyed = smu_destroy(m_pContext);
        kmd::Debug() << "CSmuInterfaceLin SMU destroy context returned: " << (destroyed ? 1 : 0) << std::endl;
        m_pContext = nullptr;
    }
    return CreateSmuContext();
}

bool CSmuInterfaceLin::InitializeHardwareManager()
{
    std::uint32_t initialised = 0;
    if (ReadItem(kItemHwManager, initialised) && initialised != 0)
        return true;
    if (!m_pOwner || !m_pOwner->PrysInit()) {
        kmd::Debug() << "CSmuInterfaceLin::InitializeHardwareManager() - PrysInit() failed" << std::endl;
        return false;
    }
    CMicroEngineInterface* engines = m_pOwner->GetMicroEngineInterface();
    if (!engines) {
        kmd::Debug() << "CSmuInterfaceLin::InitializeHardwareManager() - Failed to get ME interface" << std::endl;
        return false;
    }
    if (!engines->LoadMicroEngineUcodes(0x3FFFFFFF, 0)) {
        kmd::Debug() << "CSmuInterfaceLin::InitializeHardwareManager() - Failed to load ucodes" << std::endl;
        return false;
    }
    if (!InitializeDpm()) {
        kmd::Debug() << "CSmuInterfaceLin::InitializeHardwareManager() - Failed to initialize DPM" << std::endl;
        return false;
    }
    WriteItem(kItemHwManager, 1);
    return true;
}

bool CSmuInterfaceLin::DeinitializeHardwareManager()
{
    std::uint32_t initialised = 0;
    if (ReadItem(kItemHwManager, initialised) && initialised != 0) {
        WriteItem(kItemHwManager, 0);
        return true;
    }
    kmd::Debug() << "CSmuInterfaceLin::DeinitializeHardwareManager() : deinitialization of hardware manager was not "
                    "necessary as hardware manager has not been initialized."
                 << std::endl;
    return false;
}

bool CSmuInterfaceLin::SetGavrelMode(std::uint16_t mode)
{
    if (mode >= 2) {
        kmd::Debug() << "CSmuInterfaceLin ::SetGavrelMode() - ppmode >= no_of_pp_entries " << std::endl;
        return false;
    }
    kmd::Debug() << "CSmuInterfaceLin ::SetGavrelMode() PP mode = " << mode << " is valid !!" << std::endl;
    std::uint32_t current = 0;
    if (!GetGavrelMode(&current)) {
        // Nothing was changed, so the switch is not reported as done.
        kmd::Debug() << " CSmuInterfaceLin ::SetGavrelMode - cannot obtain current PP mode." << std::endl;
        return false;
    }
    if (current == 0 && mode == 0) {
        kmd::Debug() << "CSmuInterfaceLin ::SetGavrelMode() - Target mode = " << mode
                     << " is boot state and current Gavrel mode is also boot state. No action taken." << std::endl;
        return true;
    }
    if (current == 1 && mode == 1) {
        kmd::Debug() << "CSmuInterfaceLin ::SetGavrelMode() - Target mode = " << mode
                     << " is perf state and current Gavrel mode is also perf state. No action taken." << std::endl;
        return true;
    }
    if (!InitializeHardwareManager()) {
        kmd::Debug() << "CSmuInterfaceLin ::SetGavrelMode() - failed to initialize HW Manager." << std::endl;
        return false;
    }
    bool ok = true;
    if (current == 0) {
        if (ControlDpm(true)) {
            kmd::Debug() << "CSmuInterfaceLin ::SetGavrelMode - Ttl Enable DPM  : result = " << 1 << std::endl;
        } else {
            kmd::Debug() << "CSmuInterfaceLin ::SetGavrelMode - Ttl Enable DPM : result = " << 0 << std::endl;
            ok = false;
        }
    }
    kmd::Debug() << "CSmuInterfaceLin ::SetGavrelMode - CURRENT PP MODE = " << current << std::endl;
    if (!ok) {
        kmd::Debug() << "CSmuInterfaceLin ::SetGavrelMode - not ready to set new PP mode!!" << std::endl;
        return false;
    }
    kmd::Debug() << "CSmuInterfaceLin ::SetGavrelMode - from = " << current << ", to = " << mode << std::endl;
    std::uint32_t disableOnBoot = 0;
    ReadItem(kItemDisableDpmOnBoot, disableOnBoot);
    if (mode == 0 && disableOnBoot != 0) {
        kmd::Debug() << "CSmuInterfaceLin ::SetGavrelMode - Disable DPM : Ttl Disable DPM " << std::endl;
        const bool disabled = ControlDpm(false);
        kmd::Debug() << " CSmuInterfaceLin ::SetGavrelMode - Disable DPM : Ttl Disable DPM: result = "
                     << (disabled ? 1 : 0) << std::endl;
        if (!disabled) {
            kmd::Debug() << "CSmuInterfaceLin ::SetGavrelMode - Ttl Disable DPM() : Call returned failure."
                         << std::endl;
            return false;
        }
    }
    WriteItem(kItemGavrelMode, mode);
    kmd::Debug() << "CSmuInterfaceLin ::SetGavrelMode() : completed successfully " << std::endl;
    return true;
}
