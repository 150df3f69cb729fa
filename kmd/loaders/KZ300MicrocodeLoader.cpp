// The KZ300-class loader: its load paths on the family core, the SMU table buffer, the VF register
// mailbox, and the die bring-up over every AID and present XCD.
#include "kmd/loaders/KZ300MicrocodeLoader.h"

#include "access/ToolLog.h"
#include "kmd/KMDDev.h"
#include "kmd/FirmwareConfig.h"
#include "kmd/KmdLog.h"
#include "kmd/MemAccess.h"
#include "kmd/MemManager.h"
#include "kmd/Poll.h"
#include "kmd/loaders/KZ200MicrocodeLoader.h"
#include "kmd/loaders/KZ300FirmwareLists.h"
#include "kmd/loaders/RegAccess.h"
#include "pci/PCIDevice.h"

using kmd::Debug;
using kmd::Error;
using kmd::hex;

namespace {

// The 20 ids in the order the security processor receives them.
const std::vector<osk_firmware_id> kKZ300Order = {97, 1, 9, 21, 22, 23, 19, 10, 11, 32, 33, 27, 7, 5, 8, 6, 20, 12, 38, 98};
constexpr std::uint32_t kXcdStride = 0x40000;
constexpr std::uint32_t kSdmaHalt[] = {0x4988, 0x6188, 0x65008, 0x66008};
constexpr std::uint32_t kRlc = 0x3B000, kRlcSrm = 0x3B200, kRlcV = 0x3ED18, kHandshake = 0x3B10C;

} // namespace

CKZ300MicrocodeLoader::CKZ300MicrocodeLoader(CKMDDev* device)
    : CKZ300MicrocodeLoader(device, "CKZ300MicrocodeLoader", DieTraits())
{
}

CKZ300MicrocodeLoader::CKZ300MicrocodeLoader(CKMDDev* device, const char* className, DieTraits dies)
    : CFamilyMicrocodeLoader(device,
                             [className] {
                                 FamilyLoaderTraits t{className, kKZ300Order};
                                 t.sriovHostLoadsSriovSet = true;
                                 t.skipsImagelessIds = true;
                                 return t;
                             }()),
      m_dies(dies)
{
}

CMicrocodeLoader* MakeKZ300MicrocodeLoader(CKMDDev* device)
{
    return new CKZ300MicrocodeLoader(device);
}

CKZ200MicrocodeLoadHelper* CKZ300MicrocodeLoader::KZ200Helper()
{
    return dynamic_cast<CKZ200MicrocodeLoadHelper*>(Helper());
}

bool CKZ300MicrocodeLoader::Initialize()
{
    const int family = m_pDevice->GetFamilyCode();
    // Without its helper the loader could not give the security processor its boot images: refused.
    if (!m_pDevice->IsKZ300Family()) {
        Error() << "Unsupported family " << family << std::endl;
        return false;
    }
    auto helper = std::make_unique<CKZ200MicrocodeLoadHelper>(m_pDevice);
    helper->m_bProductionKeys = m_bProductionKeys;
    const bool ok = InitializeOsk(std::move(helper), false);
    if (!ok || !m_pDevice->GetRegAccessor())
        return ok;
    const kz300::ChipFirmware chip = kz300::BuildChipFirmware(family);
    Debug() << chip.initLine << std::endl;
    // This family's entries carry no start address.
    AddFirmwareListToImageTable(chip.list, m_imageTable, false);
    AssignLoadMap(m_defaultLoadMap, chip.native);
    AssignLoadMap(m_vfLoadMap, chip.vf);
    AssignLoadMap(m_sriovLoadMap, chip.sriov);
    SetNumberOfVfs(1);
    LoadFirmwareConfig("firmware.ucfg");
    return ok;
}

bool CKZ300MicrocodeLoader::Ready(const char* operation)
{
    if (m_pOsk && m_pHelper && m_pMMIO && m_pSMN && m_pState)
        return true;
    Error() << Text("::") << operation << " - the loader was not initialised; nothing is done." << std::endl;
    return false;
}

bool CKZ300MicrocodeLoader::LoadMicroEngineUcodes(SOC_UCODE_ID mask, std::uint32_t flags)
{
    return Ready("LoadMicroEngineUcodes") && CFamilyMicrocodeLoader::LoadMicroEngineUcodes(mask, flags);
}

bool CKZ300MicrocodeLoader::LoadSRIOVUcodes(std::uint32_t)
{
    if (!Ready("LoadSRIOVUcodes"))
        return false;
    Debug() << "LoadSRIOVUcodes :Entry." << std::endl;
    if (StateItem(2) != 0) {
        Debug() << Text("::LoadSRIOVUcodes() - Ucodes are already loaded. Skip.") << std::endl;
        return true;
    }
    RequestSet request;
    for (const auto& [id, flag] : m_sriovLoadMap)
        if (flag)
            request[id] = 1;
    std::uint16_t command = 0;
    const bool guarded = SetBusMaster(command);
    if (KZ200Helper())
        KZ200Helper()->m_loadState = 1;
    bool result = LoadMicroEngineUcodesLFB(request, m_sriovLoadMap, true);
    Debug() << Text("::LoadSRIOVUcodes() - Signed/Unsigned UCODE firmware loading: bResult: 0x")
            << (result ? 1 : 0) << std::endl;
    if (result) {
        SetStateItem(2, 1);
        result = AreSriovMicroEnginesRunning();
    }
    if (guarded)
        RestoreBusMaster(command);
    return result;
}

bool CKZ300MicrocodeLoader::LoadFirmwareBuffer(SOC_UCODE_ID mask, const std::uint8_t* buffer, std::uint32_t size)
{
    if (mask == 0x100000) {
        // The SMU firmware of this family is never reloaded here.
        Debug() << Text("::LoadFirmwareBuffer. SMU Firmware is running already ") << std::endl;
        return true;
    }
    return Ready("LoadFirmwareBuffer") && CFamilyMicrocodeLoader::LoadFirmwareBuffer(mask, buffer, size);
}

bool CKZ300MicrocodeLoader::LoadBootLoaderBuffer(std::uint32_t id, const std::uint8_t* buffer, std::uint32_t size)
{
    return Ready("LoadBootLoaderBuffer") && CFamilyMicrocodeLoader::LoadBootLoaderBuffer(id, buffer, size);
}

bool CKZ300MicrocodeLoader::LoadAsd(const std::uint8_t* image, std::uint32_t size)
{
    if (!Ready("LoadAsd"))
        return false;
    if (StateItem(8) != 0) {
        Debug() << " Asd already loaded " << std::endl;
        return true;
    }
    const bool ok = m_pOsk->LoadAsd(image, size, &m_asdSession);
    if (ok)
        SetStateItem(8, 1);
    return ok;
}

bool CKZ300MicrocodeLoader::UnloadAsd()
{
    return Ready("UnloadAsd") && CFamilyMicrocodeLoader::UnloadAsd();
}

bool CKZ300MicrocodeLoader::SriovSpatialPartMode(std::uint32_t mode)
{
    return m_pOsk && m_pOsk->SriovSpatialPartMode(mode);
}
bool CKZ300MicrocodeLoader::NpsMode(std::uint32_t parts)
{
    return m_pOsk && m_pOsk->NpsMode(parts);
}
bool CKZ300MicrocodeLoader::CopyVfChipletRegs(std::uint32_t sourceVf)
{
    return m_pOsk && m_pOsk->CopyVfChipletRegs(sourceVf);
}
bool CKZ300MicrocodeLoader::SetQOLTSpeed(std::uint32_t speed)
{
    return m_pOsk && m_pOsk->SetQOLTSpeed(speed);
}
bool CKZ300MicrocodeLoader::SetULDOVoltage(std::uint32_t voltage)
{
    return m_pOsk && m_pOsk->SetULDOVoltage(voltage);
}
bool CKZ300MicrocodeLoader::SendPbAPICmd(std::uint32_t request, std::uint32_t requestSize, std::uint32_t response,
                                         std::uint32_t* responseSize)
{
    Debug() << "SendPbAPICmd" << std::endl;
    return m_pOsk && m_pOsk->SendPbAPICmd(request, requestSize, response, responseSize);
}

void CKZ300MicrocodeLoader::SetProductionKeys(bool production)
{
    CFamilyMicrocodeLoader::SetProductionKeys(production);
    if (KZ200Helper())
        KZ200Helper()->m_bProductionKeys = production;
}

bool CKZ300MicrocodeLoader::IsForceLoadAllowed(SOC_UCODE_ID mask)
{
    const bool vf = m_pDevice->IsVirtualFunction();
    const bool allowed = AcceleratorForceAllowed(vf, vf ? 0 : StateItem(4), mask);
    Debug() << " Force load requested for microcodes  " << hex(mask) << " Allowed: " << (allowed ? 1 : 0) << std::endl;
    return allowed;
}

bool CKZ300MicrocodeLoader::FinishFrameBufferLoad(const RequestSet& request, const std::vector<OskFirmwareEntry>& loaded)
{
    RecordLoadAddresses(loaded);
    SetProductionKeys(m_bProductionKeys);
    Debug() << "LoadMicroEngineUcodesOsk" << m_dies.finishLine << "  UnHaltCPMEC ." << std::endl;
    UnHaltMicroEngines(request);
    return true;
}

void CKZ300MicrocodeLoader::AfterFrameBufferLoad(bool)
{
    if (NeedsSmuTableBuffer())
        PrepareSmuTableBuffer();
}

bool CKZ300MicrocodeLoader::NeedsSmuTableBuffer()
{
    return m_dies.tableBufferOnEveryChip ||
           !(m_pDevice->GetPCIDevice() && m_pDevice->GetPCIDevice()->GetDeviceID() == 0x74A0);
}

bool CKZ300MicrocodeLoader::PrepareSmuTableBuffer()
{
    // One block per loader: the pool's blocks outlive the run, so a new one per load would exhaust it.
    if (m_smuTableBuffer == 0) {
        CMemManager* memory = m_pDevice->GetMemManager();
        FbAllocationRequest request;
        request.size = 0x4000;
        request.alignment = 0x1000;
        FbAllocationResult result;
        if (memory && memory->AllocateFbMemory(request, result))
            m_smuTableBuffer = result.gpuAddress;
    }
    Debug() << " PrepareSmuTableBuffer() : Allocating memory for table transfer : 0x" << hex(m_smuTableBuffer)
            << std::endl;
    if (m_smuTableBuffer != 0 && m_pSmuHolder && *m_pSmuHolder) {
        SendSmuMessage(15, static_cast<std::uint32_t>(m_smuTableBuffer >> 32));
        SendSmuMessage(16, static_cast<std::uint32_t>(m_smuTableBuffer));
    }
    return true;
}

bool CKZ300MicrocodeLoader::WriteMMRegister(std::uint32_t reg, std::uint32_t value, bool throughMailbox)
{
    if (!throughMailbox)
        return CFamilyMicrocodeLoader::WriteMMRegister(reg, value);
    const bool sent = CFamilyMicrocodeLoader::WriteMMRegister(0xC040, value) &&
                      CFamilyMicrocodeLoader::WriteMMRegister(0xC041, reg | 0x80000000u) &&
                      CFamilyMicrocodeLoader::WriteMMRegister(MailboxDoorbell(), 1);
    const bool done = sent && kmd::PollUntil([&] { return (ReadMMRegister(0xC041) & 0x80000000u) == 0; },
                                             std::chrono::seconds(1), std::chrono::milliseconds(1));
    if (!done) {
        // This line carries no library prefix.
        CToolLog::Instance().Error << "WriteMMRegister" << MailboxTimeoutLine() << Text("::WriteMMRegister() - ")
                                   << (sent ? "Timeout writing to VF register" : "VF register mailbox write failed")
                                   << std::endl;
    }
    return done;
}

bool CKZ300MicrocodeLoader::ReadDie(std::uint32_t aid, std::uint32_t address, std::uint32_t& value)
{
    value = 0xFFFFFFFF;
    return m_pSMN && m_pSMN->ReadRegister32Die(address, value, aid) == 0;
}

bool CKZ300MicrocodeLoader::WriteDie(std::uint32_t aid, std::uint32_t address, std::uint32_t value)
{
    return m_pSMN && m_pSMN->WriteRegister32Die(address, value, aid) == 0;
}

std::uint32_t CKZ300MicrocodeLoader::ApplyXcdRegisterSettings()
{
    if (!m_dies.registerSettings)
        return 0;
    const std::uint32_t aids = m_pDevice->GetAidCount();
    static const std::pair<std::uint32_t, std::uint32_t> kSettings[] = {
        {0xABE8, 0x0D48BFF0}, {0xA0C0, 0x60E40FEB}, {0x98F8, 0x2A114042}, {0x9C44, 0x00000D38}};
    for (std::uint32_t a = 0; a < aids; ++a)
        for (std::uint32_t x = 0; x < 2; ++x) {
            if (!m_pDevice->IsXcdPresent(a, x))
                continue;
            if (a != 0)
                WriteDie(a, 0x3E81C + x * kXcdStride, 4);
            for (auto [reg, value] : kSettings)
                WriteDie(a, reg + x * kXcdStride, value);
        }
    return aids;
}

std::uint32_t CKZ300MicrocodeLoader::ApplyAidRegisterSettings()
{
    if (!m_dies.registerSettings)
        return 0;
    const std::uint32_t aids = m_pDevice->GetAidCount();
    for (std::uint32_t a = 0; a < aids; ++a)
        for (std::uint32_t reg : {0x4B3C, 0x633C, 0x651BC, 0x661BC, 0x4B40, 0x6340, 0x651C0, 0x661C0}) {
            std::uint32_t value = 0;
            ReadDie(a, reg, value);
            WriteDie(a, reg, (value & 0xFFFF8FC7) | 0x4000);
        }
    return aids;
}

std::uint32_t CKZ300MicrocodeLoader::DisableRlcSmuHandshake()
{
    const std::uint32_t aids = m_pDevice->GetAidCount();
    for (std::uint32_t a = 0; a < aids; ++a)
        for (std::uint32_t x = 0; x < 2; ++x) {
            if (!m_pDevice->IsXcdPresent(a, x))
                continue;
            std::uint32_t value = 0;
            ReadDie(a, kHandshake + x * kXcdStride, value);
            value |= 1u << 23;
            WriteDie(a, kHandshake + x * kXcdStride, value);
            Debug() << "DisableRlcSmuHandshake" << " AID" << a << " XCD" << x << " 0x" << hex(value) << std::endl;
        }
    return aids;
}

bool CKZ300MicrocodeLoader::UnHaltMicroEngines(const RequestSet&)
{
    ApplyXcdRegisterSettings();
    ApplyAidRegisterSettings();
    Debug() << "UnHaltMicroEngines" << m_dies.unhaltEntryLine << "  entry." << std::endl;
    bool ok = true;
    const std::uint32_t aids = m_pDevice->GetAidCount();
    for (std::uint32_t a = 0; a < aids; ++a) {
        for (std::uint32_t s = 0; s < (m_dies.sdmaAndRlcV ? 4u : 0u); ++s) {
            std::uint32_t value = 0;
            if (!ReadDie(a, kSdmaHalt[s], value) || !(value & 1u))
                continue;
            value &= ~1u;
            ok &= WriteDie(a, kSdmaHalt[s], value);
            ok &= WriteMMRegister(0x1262, value, false);
            Debug() << Text("::UnHaltMicroEngines(AID") << a << "): SDMA" << s << " not running: Unhalting 0x" << hex(value)
                    << std::endl;
        }
        for (std::uint32_t x = 0; x < 2; ++x) {
            if (!m_pDevice->IsXcdPresent(a, x))
                continue;
            const std::uint32_t offset = x * kXcdStride;
            std::uint32_t value = 0;
            ReadDie(a, kRlc + offset, value);
            if (!(value & 1u)) {
                value |= 1u;
                ok &= WriteDie(a, kRlc + offset, value);
            }
            Debug() << "UnHaltMicroEngines" << "Unhalting RLCG (AID" << a << ":XCD" << x << ")" << hex(value) << std::endl;
            ReadDie(a, m_dies.mec + offset, value);
            if (value & (1u << 30)) {
                value &= ~((1u << 30) | (1u << 28));
                ok &= WriteDie(a, m_dies.mec + offset, value);
            }
            Debug() << "UnHaltMicroEngines" << "Unhalting CP MEC (AID" << a << ":XCD" << x << ")" << hex(value)
                    << std::endl;
            ReadDie(a, kRlcSrm + offset, value);
            value |= 1u;
            ok &= WriteDie(a, kRlcSrm + offset, value);
            Debug() << "UnHaltMicroEngines" << "Unhalting RLC SRM (AID" << a << ":XCD" << x << ")" << hex(value)
                    << std::endl;
        }
    }
    Debug() << "UnHaltMicroEngines" << m_dies.unhaltExitLine << "  exit." << std::endl;
    if (!ok)
        Error() << Text("::UnHaltMicroEngines - a register write failed; engines may stay halted.") << std::endl;
    return ok;
}

bool CKZ300MicrocodeLoader::IsMicroEngineRunning(osk_firmware_id id)
{
    const std::string p = Text("::IsMicroEngineRunning: ");
    bool running = true;
    const std::uint32_t aids = m_pDevice->GetAidCount();
    const osk_firmware_id sdmaIds[] = {10, 11, 32, 33};
    for (std::uint32_t a = 0; a < aids; ++a) {
        for (std::uint32_t s = 0; s < (m_dies.sdmaAndRlcV ? 4u : 0u); ++s) {
            std::uint32_t value = 0;
            if (id == sdmaIds[s] && ReadDie(a, kSdmaHalt[s], value) && (value & 1u)) {
                Debug() << p << "SDMA" << s << " not running on AID " << a << std::endl;
                running = false;
            }
        }
        for (std::uint32_t x = 0; x < 2; ++x) {
            if (!m_pDevice->IsXcdPresent(a, x))
                continue;
            const std::uint32_t offset = x * kXcdStride;
            std::uint32_t value = 0;
            if (id == 9 && ReadDie(a, kRlc + offset, value) && !(value & 1u)) {
                Debug() << p << "RLC_G not running on AID " << a << " - XCD" << x << std::endl;
                running = false;
            } else if (id == 7 && ReadDie(a, m_dies.mec + offset, value) && (value & (1u << 30))) {
                Debug() << p << "MEC not running on AID " << a << " - XCD" << x << std::endl;
                running = false;
            } else if (id == 19 && m_dies.sdmaAndRlcV && ReadDie(a, kRlcV + offset, value) && !(value & 1u)) {
                Debug() << p << "RLC_V not running on AID " << a << " - XCD" << x << std::endl;
                running = false;
            }
        }
    }
    return running;
}

bool CKZ300MicrocodeLoader::AreSriovMicroEnginesRunning()
{
    bool running = true;
    for (osk_firmware_id id : {1, 2, 3, 4, 5, 7, 9, 10, 11, 19, 20, 22, 23}) {
        auto flagged = m_sriovLoadMap.find(id);
        if (flagged != m_sriovLoadMap.end() && flagged->second && !IsMicroEngineRunning(id)) {
            running = false;
            break;
        }
    }
    Debug() << Text("::AreSriovMicroEnginesRunning: Exit. Status:  ") << (running ? 1 : 0) << std::endl;
    return running;
}

bool CKZ300MicrocodeLoader::AreAllMicroEnginesRunning()
{
    bool running = true;
    for (SOC_UCODE_ID mask : {0x2ull, 0x4ull, 0x1ull, 0x100000ull, 0x8ull, 0x10ull, 0x20ull, 0x40ull}) {
        osk_firmware_id id = 0;
        if (!GetOskFirmwareId(mask, &id))
            continue;
        auto flagged = m_defaultLoadMap.find(id);
        if (flagged != m_defaultLoadMap.end() && flagged->second && !IsMicroEngineRunning(id)) {
            running = false;
            break;
        }
    }
    Debug() << Text("::AreAllMicroEnginesRunning: Exit. Status:  ") << (running ? 1 : 0) << std::endl;
    return running;
}

bool CKZ300MicrocodeLoader::StartMicroEngines(SOC_UCODE_ID mask, std::uint32_t)
{
    if (!Ready("StartMicroEngines"))
        return false;
    RequestSet request;
    if (mask == kAllEngines) {
        for (const auto& [id, flag] : m_defaultLoadMap)
            if (flag)
                request[id] = 1;
    } else {
        for (SOC_UCODE_ID rest = mask; rest;) {
            const SOC_UCODE_ID bit = rest & (~rest + 1);
            rest &= ~bit;
            osk_firmware_id id = 0;
            if (!GetOskFirmwareId(bit, &id))
                continue;
            auto found = m_defaultLoadMap.find(id);
            if (found == m_defaultLoadMap.end() || !found->second) {
                Error() << Text(" Ucodes not supported.") << hex(bit) << std::endl;
                break;
            }
            request[id] = 1;
        }
    }
    return UnHaltMicroEngines(request);
}

bool CKZ300MicrocodeLoader::GetSpecialUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version)
{
    if (!version)
        return false;
    *version = -1;
    if (mask == 0x200000)
        *version = static_cast<std::int32_t>(ReadMMRegister(0x1607A));
    else if (mask == 0x800000)
        *version = static_cast<std::int32_t>(ReadMMRegister(0x1607B));
    else
        return false;
    return true;
}

bool CKZ300MicrocodeLoader::GetRunningUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version)
{
    if (!version)
        return false;
    *version = -1;
    if (mask != 1)
        return false;
    const std::uint32_t aids = m_pDevice->GetAidCount();
    for (std::uint32_t a = 0; a < aids; ++a) {
        if (!m_pDevice->IsXcdPresent(a, 0) && !m_pDevice->IsXcdPresent(a, 1))
            continue;
        std::uint32_t value = 0;
        ReadDie(a, 0x3B1A4, value);
        *version = static_cast<std::int32_t>(value & 0xFFFF);
        return true;
    }
    return false;
}

// ---- Register-access-policy trusted application ----

namespace {

constexpr std::uint32_t kRapBlock = 7, kRapCommandBuffer = 4096;
constexpr std::uint32_t kRapLoaded = 17, kRapSession = 18, kRapOffsetLo = 19, kRapOffsetHi = 20;

// The 64-byte command record in the TA's shared memory.
struct RapTaCommand {
    std::uint32_t cmdId = 0;
    std::uint32_t validationMethodId = 0;
    std::uint32_t respId = 0;
    std::int32_t rapStatus = 0;
    std::uint32_t unused0[2] = {};
    std::uint32_t lastSubsection = 0;
    std::uint32_t numTotalRegRbk = 0;
    std::uint32_t numValidRegRbk = 0;
    std::uint32_t lastRegRbkAddr = 0;
    std::uint32_t lastRegRbkVal = 0;
    std::uint32_t lastRegRbkValExptd = 0;
    std::uint32_t teeStatus = 0;
    std::uint32_t unused1[3] = {};
};
static_assert(sizeof(RapTaCommand) == 64, "the RAP TA command record is 64 bytes");

} // namespace

bool CKZ300MicrocodeLoader::RapAlreadyLoaded(bool& result)
{
    if (StateItem(kRapLoaded) == 0)
        return false;
    Debug() << Text("::LoadRapTa - RAP TA already loaded") << std::endl;
    result = !RapReloadSendsInit() || InvokeRapCmd(1);
    return true;
}

bool CKZ300MicrocodeLoader::LoadRapTa(const char* path)
{
    if (!Ready("LoadRapTa"))
        return false;
    bool result = false;
    if (RapAlreadyLoaded(result))
        return result;
    FbBlockRecord block;
    if (!m_pDevice->GetMemManager() || !m_pDevice->GetMemManager()->GetAllocationInfo(kRapBlock, block)) {
        Debug() << Text("::LoadRapTa - Could not allocate memory for TA") << std::endl;
        return false;
    }
    // The file passes the checks of every image file, against the size of the TA's block; its bytes live
    // only until the security processor has taken them.
    std::vector<std::uint8_t> bytes;
    if (!path || !kmd::ReadReplacementFile(path, block.size, bytes) || bytes.empty()) {
        Error() << Text("::LoadRapTa - the RAP TA file ") << (path ? path : "(none)")
                << " is missing, unreadable, empty or larger than its block; nothing loaded." << std::endl;
        return false;
    }
    return LoadRapTa(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

bool CKZ300MicrocodeLoader::LoadRapTa(const std::uint8_t* image, std::uint32_t size)
{
    if (!Ready("LoadRapTa"))
        return false;
    bool result = false;
    if (RapAlreadyLoaded(result))
        return result;
    std::uint16_t command = 0;
    const bool guarded = SetBusMaster(command);
    FbBlockRecord block;
    if (!m_pDevice->GetMemManager() || !m_pDevice->GetMemManager()->GetAllocationInfo(kRapBlock, block)) {
        Debug() << Text("::LoadRapTa - Could not allocate memory for TA") << std::endl;
    } else {
        std::uint32_t session = 0;
        if (image && size && m_pOsk->LoadTrustedApplication(image, size, block.mcAddress, kRapCommandBuffer, &session)) {
            SetStateItem(kRapLoaded, 1);
            SetStateItem(kRapSession, session);
            SetStateItem(kRapOffsetLo, static_cast<std::uint32_t>(block.fbOffset));
            SetStateItem(kRapOffsetHi, static_cast<std::uint32_t>(block.fbOffset >> 32));
            Debug() << Text("::LoadRapTa - Succesfully loaded TA") << std::endl;
            Debug() << Text("::LoadRapTa - Session_handle : ") << session << std::endl;
            Debug() << Text("::LoadRapTa - shared memory FB_Offset : 0x") << hex(block.fbOffset) << std::endl;
            result = InvokeRapCmd(1);
        } else {
            Debug() << Text("::LoadRapTa - Failed to load trusted application") << std::endl;
        }
    }
    if (guarded)
        RestoreBusMaster(command);
    return result;
}

bool CKZ300MicrocodeLoader::InvokeRapCmd(std::uint32_t commandId)
{
    if (!Ready("InvokeRapCmd"))
        return false;
    std::uint16_t command = 0;
    const bool guarded = SetBusMaster(command);
    auto done = [&](bool result) {
        if (guarded)
            RestoreBusMaster(command);
        return result;
    };
    if (StateItem(kRapLoaded) == 0) {
        Debug() << Text("::InvokeRapCmd - RAP TA not loaded") << std::endl;
        return done(false);
    }
    const std::uint32_t session = StateItem(kRapSession);
    const std::uint64_t offset = (std::uint64_t{StateItem(kRapOffsetHi)} << 32) | StateItem(kRapOffsetLo);
    Debug() << Text("::InvokeRapCmd - session handle : ") << session << std::endl;
    Debug() << Text("::InvokeRapCmd - shared memory FB_Offset : 0x") << hex(offset) << std::endl;
    CMemAccess* memory = m_pDevice->GetMemAccess();
    RapTaCommand record;
    record.cmdId = commandId;
    record.validationMethodId = 1;
    if (!memory || !memory->WriteFb(offset, &record, sizeof record, 4)) {
        Error() << Text("::InvokeRapCmd - the command record could not be written; nothing sent.") << std::endl;
        return done(false);
    }
    const bool invoked = m_pOsk->InvokeTrustedApplicationCommand(session, commandId);
    memory->ReadFb(offset, &record, sizeof record, 4);
    if (!invoked)
        Debug() << Text("::InvokeRapCmd - failed to invoke RAP command : 0x") << hex(commandId) << std::endl;
    if (commandId == 1) {
        if (invoked)
            Debug() << Text("::InvokeRapCmd -  successfully initialized TA ") << std::endl;
        return done(invoked);
    }
    const std::pair<const char*, std::uint32_t> fields[] = {
        {"cmd_id", record.cmdId},
        {"resp_id", record.respId},
        {"validation_method_id", record.validationMethodId},
        {"rap_status", static_cast<std::uint32_t>(record.rapStatus)},
        {"rap_out_message.last_subsection", record.lastSubsection},
        {"rap_out_message.num_total_reg_rbk", record.numTotalRegRbk},
        {"rap_out_message.num_valid_reg_rbk", record.numValidRegRbk},
        {"rap_out_message.last_reg_rbk_addr", record.lastRegRbkAddr},
        {"rap_out_message.last_reg_rbk_val", record.lastRegRbkVal},
        {"rap_out_message.last_reg_rbk_val_exptd", record.lastRegRbkValExptd},
        {"rap_out_message.tee_status", record.teeStatus},
    };
    auto label = [](const char* field) {
        std::string text = std::string("TaCmd.") + field;
        text.resize(std::max<std::size_t>(text.size(), 46), ' ');
        return text + ": 0x";
    };
    if (invoked) {
        kmd::StdOut() << "\n     Read back TA command content:\n";
        for (const auto& [field, value] : fields)
            kmd::StdOut() << "     " << label(field) << hex(value) << "\n";
        kmd::StdOut().flush();
    }
    Debug() << Text("::InvokeRapCmd -  Read back TA command content") << std::endl;
    for (const auto& [field, value] : fields)
        Debug() << Text("::InvokeRapCmd  ") << label(field) << hex(value) << std::endl;
    return done(invoked);
}
