// CSmuInterfaceWin: the SMU interface of the graphics families driven through the SMU service library.
#include "kmd/SmuInterface.h"

#include "kmd/KMDDev.h"
#include "kmd/KMDInterface.h"
#include "kmd/KmdLog.h"
#include "kmd/MicroEngineInterface.h"
#include "kmd/Poll.h"
#include "kmd/VbiosService.h"
#include "kmd/loaders/DevState.h"
#include "kmd/loaders/HwIpTable.h"
#include "kmd/src/smu.h"

#include <cstring>

namespace {

constexpr std::uint32_t kItemGavrelMode = 1;
constexpr std::uint32_t kItemHwManager = 5;

} // namespace

CSmuInterfaceWin::~CSmuInterfaceWin()
{
    if (m_pContext)
        smu_if_sw_exit(m_pContext);
}

bool CSmuInterfaceWin::ReadItem(std::uint32_t item, std::uint32_t& value)
{
    return m_pState && m_pState->GetItem(item, value);
}

bool CSmuInterfaceWin::WriteItem(std::uint32_t item, std::uint32_t value)
{
    return m_pState && m_pState->SetItem(item, value);
}

bool CSmuInterfaceWin::Initialize(KmdCosTable* os, CgsServicesTable* cgs)
{
    m_pOs = os;
    m_pCgs = cgs;
    m_pState = m_pDevice->GetDevState();
    m_bScpm = m_pDevice->IsSecureAsic();
    m_nFamilyCode = m_pDevice->GetFamilyCode();
    CreateSmuContext();
    return true;
}

bool CSmuInterfaceWin::CreateSmuContext()
{
    if (m_pContext)
        return true;
    const HwIpRecord* record = FindHwIpRecord(m_pDevice->GetHwIpTable(), 4);
    if (!record)
        return false;

    // The request as a byte image: the flag word, revision and control code sit at fixed offsets.
    smu_init_input input;
    std::memset(&input, 0, sizeof input);
    input.size = SMU_INIT_INPUT_SIZE;
    static_assert(sizeof input.ip_block == sizeof record->words - sizeof record->words[0]);
    std::memcpy(&input.ip_block, record->words, sizeof input.ip_block);
    input.flags_b = m_bScpm ? SMU_INIT_B_SCPM_ALLOWED : 0; // bit 9 of the request's flag word
    input.device.pci_revision_id = m_pDevice->GetExternalRev();
    input.device.board_control_code = m_pDevice->GetControlCode();
    input.cgs = reinterpret_cast<const cgs_interface*>(m_pCgs);
    input.cos = reinterpret_cast<const cos_interface*>(m_pOs);
    smu_init_output output;
    std::memset(&output, 0, sizeof output);
    output.size = SMU_INIT_OUTPUT_SIZE;
    if (!smu_if_sw_init(&input, &output) || !output.context)
        return false;
    m_pContext = output.context;

    CVbiosService* vbios = m_pDevice->GetVbiosService();
    std::uint32_t id = 0;
    if (!vbios || !vbios->GetGavrelTableId(id))
        return true;
    if (m_nFamilyCode == 5 && id != 0)
        id = 2478;
    m_nGavrelTableId = id;
    if (id != 0 && !m_bScpm) {
        void* table = nullptr;
        std::uint32_t size = 0;
        if (GetGavrelTable(&table, &size, id))
            LoadGavrelTable(table, size);
    }
    return true;
}

bool CSmuInterfaceWin::GetGavrelMode(std::uint32_t* mode)
{
    return mode && ReadItem(kItemGavrelMode, *mode);
}

void CSmuInterfaceWin::LoadGavrelTable(const void* data, std::uint32_t size)
{
    if (m_bScpm) {
        if (CMicroEngineInterface* engines = m_pOwner->GetMicroEngineInterface())
            engines->LoadFirmwareBuffer(kPpTableUcodeId, static_cast<const std::uint8_t*>(data), size);
        return;
    }
    CVbiosService* vbios = m_pDevice->GetVbiosService();
    if (vbios && size != 0)
        vbios->SetGavrelTableOverride(data, size);
    // The library then takes the table from the device rather than from its own sources.
    if (m_pContext)
        m_pContext->pptable_source = 1;
}

bool CSmuInterfaceWin::GetGavrelTable(void** data, std::uint32_t* size, std::uint32_t id)
{
    return m_pContext && smu_if_get_pptable(m_pContext, data, size, id);
}

bool CSmuInterfaceWin::InitializeDpm()
{
    bool ok = CreateSmuContext();
    void* table = nullptr;
    std::uint32_t size = 0;
    if (m_bScpm && GetGavrelTable(&table, &size, m_nGavrelTableId)) {
        if (CMicroEngineInterface* engines = m_pOwner->GetMicroEngineInterface())
            engines->LoadFirmwareBuffer(kPpTableUcodeId, static_cast<const std::uint8_t*>(table), size);
    }
    if (ok) {
        std::uint32_t zero = 0;
        smu_entry_table entries;
        std::memset(&entries, 0, sizeof entries);
        ok = smu_if_hw_init(m_pContext, &zero, &entries);
    }
    return ok;
}

bool CSmuInterfaceWin::ControlDpm(bool enable)
{
    return m_pContext && smu_if_enable_features(m_pContext, enable ? 1 : 0);
}

bool CSmuInterfaceWin::SendSmuMessage(std::uint32_t message, std::uint32_t argument)
{
    kmd::Debug() << "CSmuInterfaceWin Sending SMU message: msgid: " << message << " argument: " << argument
                 << std::endl;
    bool status = false;
    if (message > 0xFFFF) {
        // The mailbox takes 16-bit ids; a wider id would reach the firmware as another message.
        kmd::Error() << "CSmuInterfaceWin SMU message id out of range: msgid: " << message << std::endl;
    } else if (m_pContext) {
        status = smu_if_send_message(m_pContext, static_cast<std::uint16_t>(message), argument);
    }
    kmd::Debug() << "CSmuInterfaceWin SMU message sent: msgid: " << message << " argument: " << argument
                 << " status : " << (status ? 1 : 0) << std::endl;
    return status;
}

bool CSmuInterfaceWin::ReinitializeSmuContext()
{
    kmd::Debug() << "CSmuInterfaceWin Reinitializing SMU context " << std::endl;
    if (m_pContext) {
        const bool destroyed = smu_if_sw_exit(m_pContext);
        kmd::Debug() << "CSmuInterfaceWin SMU destroy context returned: " << (destroyed ? 1 : 0) << std::endl;
        m_pContext = nullptr;
    }
    return CreateSmuContext();
}

bool CSmuInterfaceWin::InitializeHardwareManager()
{
    std::uint32_t initialised = 0;
    if (ReadItem(kItemHwManager, initialised) && initialised != 0)
        return true;
    if (!m_pOwner->PrysInit()) {
        kmd::Debug() << "CSmuInterfaceWin::InitializeHardwareManager() - PrysInit() failed" << std::endl;
        return false;
    }
    CMicroEngineInterface* engines = m_pOwner->GetMicroEngineInterface();
    if (!engines) {
        kmd::Error() << "CSmuInterfaceWin::InitializeHardwareManager() - Failed to get ME interface" << std::endl;
        return false;
    }
    if (!engines->LoadMicroEngineUcodes(0x3FFFFFFF, 0)) {
        kmd::Error() << "CSmuInterfaceWin::InitializeHardwareManager() - Failed to load ucodes" << std::endl;
        return false;
    }
    if (!InitializeDpm()) {
        kmd::Error() << "CSmuInterfaceWin::InitializeHardwareManager() - Failed to initialize DPM" << std::endl;
        return false;
    }
    WriteItem(kItemHwManager, 1);
    return true;
}

bool CSmuInterfaceWin::DeinitializeHardwareManager()
{
    std::uint32_t initialised = 0;
    if (ReadItem(kItemHwManager, initialised) && initialised != 0) {
        WriteItem(kItemHwManager, 0);
        return true;
    }
    kmd::Debug() << "CSmuInterfaceWin::DeinitializeHardwareManager() : deinitialization of hardware manager was not "
                    "necessary as hardware manager has not been initialized."
                 << std::endl;
    return false;
}

bool CSmuInterfaceWin::SetGavrelMode(std::uint16_t mode)
{
    if (mode >= 2) {
        kmd::Error() << "CSmuInterfaceWin ::SetGavrelMode() - ppmode >= no_of_pp_entries " << std::endl;
        return false;
    }
    kmd::Debug() << "CSmuInterfaceWin ::SetGavrelMode() PP mode = " << mode << " is valid !!" << std::endl;
    std::uint32_t current = 0;
    if (!GetGavrelMode(&current)) {
        // Nothing was changed, so the switch is not reported as done.
        kmd::Error() << " CSmuInterfaceWin ::SetGavrelMode - cannot obtain current PP mode." << std::endl;
        return false;
    }
    if (current == 0 && mode == 0) {
        kmd::Debug() << "CSmuInterfaceWin ::SetGavrelMode() - Target mode = " << mode
                     << " is boot state and current Gavrel mode is also boot state. No action taken." << std::endl;
        return true;
    }
    if (current == 1 && mode == 1) {
        kmd::Debug() << "CSmuInterfaceWin ::SetGavrelMode() - Target mode = " << mode
                     << " is perf state and current Gavrel mode is also perf state. No action taken." << std::endl;
        return true;
    }
    if (!InitializeHardwareManager()) {
        kmd::Error() << "CSmuInterfaceWin ::SetGavrelMode() - failed to initialize HW Manager." << std::endl;
        return false;
    }
    bool ok = true;
    if (current == 0) {
        kmd::SleepForMicroseconds(1000);
        if (ControlDpm(true)) {
            kmd::Debug() << "CSmuInterfaceWin ::SetGavrelMode - Ttl Enable DPM  : result = " << 1 << std::endl;
        } else {
            kmd::Error() << "CSmuInterfaceWin ::SetGavrelMode - Ttl Enable DPM : result = " << 0 << std::endl;
            ok = false;
        }
    }
    kmd::Debug() << "CSmuInterfaceWin ::SetGavrelMode - CURRENT PP MODE = " << current << std::endl;
    if (ok) {
        kmd::Debug() << "CSmuInterfaceWin ::SetGavrelMode - from = " << current << ", to = " << mode << std::endl;
        if (mode != 0) {
            WriteItem(kItemGavrelMode, mode);
        } else {
            kmd::Debug() << "CSmuInterfaceWin ::SetGavrelMode - Disable DPM : Ttl Disable DPM " << std::endl;
            const bool disabled = ControlDpm(false);
            kmd::Debug() << " CSmuInterfaceWin ::SetGavrelMode - Disable DPM : Ttl Disable DPM: result = "
                         << (disabled ? 1 : 0) << std::endl;
            if (disabled) {
                WriteItem(kItemGavrelMode, 0);
            } else {
                kmd::Error() << "CSmuInterfaceWin ::SetGavrelMode - Ttl Disable DPM() : Call returned failure."
                             << std::endl;
                ok = false;
            }
        }
    } else {
        kmd::Error() << "CSmuInterfaceWin ::SetGavrelMode - not ready to set new PP mode!!" << std::endl;
    }
    bool deinitFailed = false;
    if (mode == 0) {
        kmd::Debug() << "CSmuInterfaceWin ::SetGavrelMode() : target PP mode is 0, deinitializing hardware manager."
                     << std::endl;
        if (!DeinitializeHardwareManager()) {
            kmd::Error() << "CSmuInterfaceWin ::SetGavrelMode() : target PP mode is 0 but failed to deinitialize "
                            "hardware manager."
                         << std::endl;
            ok = false;
            deinitFailed = true;
        }
    }
    if (ok && !deinitFailed)
        kmd::Debug() << "CSmuInterfaceWin ::SetGavrelMode() : completed successfully " << std::endl;
    CMicroEngineInterface* engines = m_pOwner->GetMicroEngineInterface();
    if (!engines) {
        kmd::Error() << "CSmuInterfaceWin::InitializeHardwareManager() - Failed to get ME interface" << std::endl;
        return false;
    }
    if (!engines->FinishAfterLoad(0, 0)) {
        kmd::Error() << "CSmuInterfaceWin - Failed to unhalt micro engines" << std::endl;
        return false;
    }
    return ok;
}
