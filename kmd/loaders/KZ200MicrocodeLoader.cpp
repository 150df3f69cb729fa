// The KZ200 loader: the SMU image first, the frame-buffer load followed at once by the start of SDMA0-4,
// RLC and MEC (through the VF register window on a virtual function), the SMU driver buffer, the SR-IOV
// host set; and the accelerators' load helper.
#include "kmd/loaders/KZ200MicrocodeLoader.h"

#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/MemManager.h"
#include "kmd/Poll.h"
#include "kmd/RegAccessor.h"
#include "kmd/loaders/KZ200FirmwareLists.h"
#include "kmd/loaders/RegAccess.h"

using kmd::Debug;
using kmd::Error;
using kmd::hex;

namespace {

// The 30 ids in the order the security processor receives them.
const std::vector<osk_firmware_id> kKZ200Order = {1,  9,  21, 22, 23, 28, 29, 19, 25, 26, 10, 11, 32, 33, 34,
                                                  35, 36, 37, 27, 4,  3,  2,  7,  5,  8,  6,  20, 12, 38, 39};
constexpr std::uint32_t kRlcCntl = 0xEC00, kRlcSrmCntl = 0xEC80, kCpMecCntl = 0x208D;
constexpr std::uint32_t kF32MeCntl = 0x21B6;

} // namespace

// ---- Load helper ----

CKZ200MicrocodeLoadHelper::CKZ200MicrocodeLoadHelper(CKMDDev* device) : CMicrocodeLoadHelper(device)
{
    DetectAlternateBootImages();
    LoadOSKConfig("firmware.ucfg");
}

void CKZ200MicrocodeLoadHelper::DetectAlternateBootImages()
{
    if (!m_pDevice || m_pDevice->GetFamilyCode() != 8)
        return;
    std::uint32_t value = 0;
    if (!ReadMM(0x160A4, value))
        return;
    if (((value >> 16) & 0xFF) == 0xA0)
        m_bAlternateBootImages = true;
    else if (!m_bAlternateBootImages && ReadMM(0x1ACBB, value))
        m_bAlternateBootImages = (value & 1) != 0;
}

bool CKZ200MicrocodeLoadHelper::GetSosImage(const std::uint8_t** image, std::uint32_t* size)
{
    if (GetOskItemBuffer(2, image, size) || !m_pDevice)
        return false;
    const kz200::BootImageSizes* sizes = kz200::BootImages(m_pDevice->GetFamilyCode());
    if (!sizes)
        return false;
    // The alternate image is the chip's second secure OS, told apart by its size.
    *size = m_bAlternateBootImages ? sizes->sosAlternate : sizes->sos;
    *image = kmd::BuiltInImage(m_pDevice->GetFamilyCode(), kmd::ImageKind::BootItem, 2, *size, "SOS");
    return true;
}

bool CKZ200MicrocodeLoadHelper::GetSysDrvImage(const std::uint8_t** image, std::uint32_t* size)
{
    if (GetOskItemBuffer(1, image, size) || !m_pDevice)
        return false;
    const kz200::BootImageSizes* sizes = kz200::BootImages(m_pDevice->GetFamilyCode());
    if (!sizes)
        return false;
    *size = m_bAlternateBootImages ? sizes->sysDrvAlternate : sizes->sysDrv;
    *image = kmd::BuiltInImage(m_pDevice->GetFamilyCode(), kmd::ImageKind::BootItem, 1, *size, "SYS_DRV");
    return true;
}

bool CKZ200MicrocodeLoadHelper::GetKeyDatabaseImage(const std::uint8_t** image, std::uint32_t* size)
{
    if (GetOskItemBuffer(40000, image, size))
        return true;
    const kz200::BootImageSizes* sizes = m_pDevice ? kz200::BootImages(m_pDevice->GetFamilyCode()) : nullptr;
    if (!sizes)
        return false;
    *size = m_bProductionKeys ? sizes->keyDbProduction : sizes->keyDbNonProduction;
    *image = kmd::BuiltInImage(m_pDevice->GetFamilyCode(), kmd::ImageKind::BootItem, 40000, *size, "KEY_DB",
                               m_bProductionKeys);
    return true;
}

int CKZ200MicrocodeLoadHelper::Driver(std::uint32_t type, std::uint32_t bytes, const char* name,
                                      const std::uint8_t** image, std::uint32_t* size)
{
    if (GetOskItemBuffer(type, image, size))
        return 0;
    if (bytes == 0)
        return -2;
    *size = bytes;
    *image = kmd::BuiltInImage(m_pDevice->GetFamilyCode(), kmd::ImageKind::BootItem, type, bytes, name);
    return 0;
}

int CKZ200MicrocodeLoadHelper::GetSocDrvImage(const std::uint8_t** image, std::uint32_t* size)
{
    const auto* s = m_pDevice ? kz200::BootImages(m_pDevice->GetFamilyCode()) : nullptr;
    return Driver(80001, s ? s->socDrv : 0, "SOC_DRV", image, size);
}

int CKZ200MicrocodeLoadHelper::GetIntfDrvImage(const std::uint8_t** image, std::uint32_t* size)
{
    const auto* s = m_pDevice ? kz200::BootImages(m_pDevice->GetFamilyCode()) : nullptr;
    return Driver(80002, s ? s->intfDrv : 0, "INTF_DRV", image, size);
}

int CKZ200MicrocodeLoadHelper::GetRasDrvImage(const std::uint8_t** image, std::uint32_t* size)
{
    const auto* s = m_pDevice ? kz200::BootImages(m_pDevice->GetFamilyCode()) : nullptr;
    return Driver(80004, s ? s->rasDrv : 0, "RAS_DRV", image, size);
}

int CKZ200MicrocodeLoadHelper::GetHadDrvImage(const std::uint8_t** image, std::uint32_t* size)
{
    const auto* s = m_pDevice ? kz200::BootImages(m_pDevice->GetFamilyCode()) : nullptr;
    return Driver(80005, s ? s->hadDrv : 0, "HAD_DRV", image, size);
}

bool CKZ200MicrocodeLoadHelper::ProgramSriovRegister()
{
    WriteMM(0xC040, m_loadState);
    return true;
}

bool AcceleratorForceAllowed(bool virtualFunction, std::uint32_t forceItem, std::uint64_t mask)
{
    if (virtualFunction)
        return mask == 0x2000 || mask == 0x8000000000ull;
    return forceItem != 0 && ((mask & 0x8000002000ull) != 0 || (mask & 0xE000000C7ull) != 0);
}

// ---- Loader ----

CKZ200MicrocodeLoader::CKZ200MicrocodeLoader(CKMDDev* device)
    : CFamilyMicrocodeLoader(device, [] {
          FamilyLoaderTraits t{"CKZ200MicrocodeLoader", kKZ200Order};
          return t;
      }())
{
}

CMicrocodeLoader* MakeKZ200MicrocodeLoader(CKMDDev* device)
{
    return new CKZ200MicrocodeLoader(device);
}

bool CKZ200MicrocodeLoader::Initialize()
{
    const int family = m_pDevice->GetFamilyCode();
    // Without its helper the loader could not give the security processor its boot images: refused.
    if (family != 8) {
        Error() << "Unsupported family " << family << std::endl;
        return false;
    }
    auto helper = std::make_unique<CKZ200MicrocodeLoadHelper>(m_pDevice);
    helper->m_bProductionKeys = m_bProductionKeys;
    const bool ok = InitializeOsk(std::move(helper), false);
    if (!ok || !m_pDevice->GetRegAccessor())
        return ok;
    Debug() << " KZ200: Initializing A0 microcodes " << std::endl;
    const kz200::ChipFirmware chip = kz200::BuildChipFirmware(family);
    FillFirmwareTable(chip.list);
    AssignLoadMap(m_defaultLoadMap, chip.native);
    AssignLoadMap(m_vfLoadMap, chip.vf);
    AssignLoadMap(m_sriovLoadMap, chip.sriov);
    SetNumberOfVfs(4);
    LoadFirmwareConfig("firmware.ucfg");
    return ok;
}

bool CKZ200MicrocodeLoader::Ready(const char* operation)
{
    if (m_pOsk && m_pHelper && m_pMMIO && m_pState)
        return true;
    Error() << Text("::") << operation << " - the loader was not initialised; nothing is done." << std::endl;
    return false;
}

bool CKZ200MicrocodeLoader::LoadMicroEngineUcodes(SOC_UCODE_ID mask, std::uint32_t flags)
{
    return Ready("LoadMicroEngineUcodes") && CFamilyMicrocodeLoader::LoadMicroEngineUcodes(mask, flags);
}

bool CKZ200MicrocodeLoader::LoadFirmwareBuffer(SOC_UCODE_ID mask, const std::uint8_t* buffer, std::uint32_t size)
{
    return Ready("LoadFirmwareBuffer") && CFamilyMicrocodeLoader::LoadFirmwareBuffer(mask, buffer, size);
}

bool CKZ200MicrocodeLoader::LoadBootLoaderBuffer(std::uint32_t id, const std::uint8_t* buffer, std::uint32_t size)
{
    return Ready("LoadBootLoaderBuffer") && CFamilyMicrocodeLoader::LoadBootLoaderBuffer(id, buffer, size);
}

bool CKZ200MicrocodeLoader::LoadAsd(const std::uint8_t* image, std::uint32_t size)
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

bool CKZ200MicrocodeLoader::UnloadAsd()
{
    return Ready("UnloadAsd") && CFamilyMicrocodeLoader::UnloadAsd();
}

void CKZ200MicrocodeLoader::SetProductionKeys(bool production)
{
    CFamilyMicrocodeLoader::SetProductionKeys(production);
    if (KZ200Helper())
        KZ200Helper()->m_bProductionKeys = production;
}

bool CKZ200MicrocodeLoader::GetSpecialUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version)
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

bool CKZ200MicrocodeLoader::IsForceLoadAllowed(SOC_UCODE_ID mask)
{
    const bool vf = m_pDevice->IsVirtualFunction();
    const bool allowed = AcceleratorForceAllowed(vf, vf ? 0 : StateItem(4), mask);
    Debug() << " Force load requested for microcodes  " << hex(mask) << " Allowed: " << (allowed ? 1 : 0) << std::endl;
    return allowed;
}

bool CKZ200MicrocodeLoader::IsSmuActive()
{
    std::uint32_t flags = 0, scratch = 0;
    ReadSmn(0x3B10024, flags);
    Debug() << "CKZ200MicrocodeLoader::IsSmuActive() - smnMP1_FIRMWARE_FLAGS = 0x" << hex(flags) << std::endl;
    if (!(flags & 1))
        return false;
    ReadSmn(0x3B10078, scratch);
    Debug() << "CTarsa21MicrocodeLoader::IsSmuActive() - MP1_PUB_SCRATCH0 = 0x" << hex(scratch) << std::endl;
    if (m_pDevice->GetFamilyCode() != 8) {
        Debug() << "CTarsa21MicrocodeLoader::IsSmuActive() - Not supported family" << std::endl;
        return false;
    }
    if (((scratch >> 16) & 0xFF) == 0x48) {
        Debug() << "CTarsa21MicrocodeLoader::IsSmuActive() - Mini PMFW is running" << std::endl;
        return false;
    }
    return true;
}

bool CKZ200MicrocodeLoader::SetupSmuDriverBuffer()
{
    // One block per loader: a later SMU load hands the SMU the same address.
    if (m_smuDriverBuffer == 0) {
        CMemManager* memory = m_pDevice->GetMemManager();
        FbAllocationRequest request;
        request.size = 0x4000;
        request.alignment = 0x1000;
        FbAllocationResult result;
        if (!memory || !memory->AllocateFbMemory(request, result))
            return true;
        m_smuDriverBuffer = result.gpuAddress;
    }
    if (m_pSmuHolder && *m_pSmuHolder) {
        SendSmuMessage(17, static_cast<std::uint32_t>(m_smuDriverBuffer >> 32));
        SendSmuMessage(18, static_cast<std::uint32_t>(m_smuDriverBuffer));
    }
    return true;
}

bool CKZ200MicrocodeLoader::LoadSRIOVUcodes(std::uint32_t)
{
    if (!Ready("LoadSRIOVUcodes"))
        return false;
    Debug() << "LoadSRIOVUcodes :Entry." << std::endl;
    if (StateItem(2) != 0) {
        Debug() << "CKZ200MicrocodeLoader::LoadSRIOVUcodes() - Ucodes are already loaded. Skip." << std::endl;
        return true;
    }
    RequestSet request;
    for (const auto& [id, flag] : m_sriovLoadMap)
        if (flag)
            request[id] = 1;
    std::uint16_t command = 0;
    const bool guarded = SetBusMaster(command);
    KZ200Helper()->m_loadState = 4;
    bool result = LoadMicroEngineUcodesLFB(request, m_sriovLoadMap, true);
    Debug() << "CKZ200MicrocodeLoader::LoadSRIOVUcodes() - Signed/Unsigned UCODE firmware loading: bResult: 0x"
            << (result ? 1 : 0) << std::endl;
    if (result) {
        SetStateItem(2, 1);
        result = AreSriovMicroEnginesRunning();
    }
    if (guarded)
        RestoreBusMaster(command);
    return result;
}

bool CKZ200MicrocodeLoader::FinishFrameBufferLoad(const RequestSet& request, const std::vector<OskFirmwareEntry>& loaded)
{
    // No autoload on this chip: the engines start at once.
    RecordLoadAddresses(loaded);
    SetProductionKeys(m_bProductionKeys);
    Debug() << "LoadMicroEngineUcodesOsk" << 414 << "  UnHaltCPMEC ." << std::endl;
    UnHaltMicroEngines(request);
    return true;
}

bool CKZ200MicrocodeLoader::WriteVfRegister(std::uint32_t reg, std::uint32_t value)
{
    bool ok = WriteMMRegister(0xC040, value);
    ok = ok && WriteMMRegister(0xC041, reg | 0x80000000u);
    ok = ok && WriteMMRegister(0xECCC, 1);
    if (!ok) {
        Error() << "WriteMMRegister" << 1374 << "CKZ200MicrocodeLoader::WriteMMRegister() - VF register mailbox write failed"
                << std::endl;
        return false;
    }
    const bool done = kmd::PollUntil([&] { return (ReadMMRegister(0xC041) & 0x80000000u) == 0; },
                                     std::chrono::seconds(1), std::chrono::milliseconds(1));
    if (!done)
        Error() << "WriteMMRegister" << 1374 << "CKZ100MicrocodeLoader::WriteMMRegister() - Timeout writing to VF register"
                << std::endl;
    return done;
}

bool CKZ200MicrocodeLoader::UnHaltMicroEngines(const RequestSet& request)
{
    auto wanted = [&](osk_firmware_id id) {
        auto found = request.find(id);
        return found != request.end() && found->second == 1;
    };
    const std::string p = "CKZ200MicrocodeLoader::UnHaltMicroEngines: ";
    bool ok = true;
    Debug() << "UnHaltMicroEngines" << 1131 << "  entry." << std::endl;
    auto unhalt = [&](std::uint32_t reg, std::uint32_t bit, std::uint32_t keep, const std::string& halted,
                      const std::string& running, bool window) {
        const std::uint32_t value = ReadMMRegister(reg);
        if ((value >> bit) & 1u) {
            ok &= window ? WriteVfRegister(reg, value & keep) : WriteMMRegister(reg, value & keep);
            Debug() << p << halted << hex(value & keep) << std::endl;
        }
        Debug() << p << running << hex(ReadMMRegister(reg)) << std::endl;
    };
    struct Sdma {
        osk_firmware_id id;
        std::uint32_t reg;
        bool always;
        const char* name;
    };
    const Sdma sdmas[] = {{10, 0x128A, false, "SDMA0"},
                          {11, 0x188A, true, "SDMA1"},
                          {32, 0x1E02A, true, "SDMA2"},
                          {33, 0x1E42A, true, "SDMA3"},
                          {34, 0x1E82A, false, "SDMA4"}};
    for (const auto& s : sdmas)
        if (s.always || wanted(s.id))
            unhalt(s.reg, 0, ~1u, std::string(s.name) + " not running: Unhalting 0x", std::string(s.name) + " Running: 0x ",
                   false);
    if (wanted(9)) {
        Debug() << "UnHaltMicroEngines" << "Reseting RLC_G " << std::endl;
        const std::uint32_t value = ReadMMRegister(kRlcCntl);
        if (!(value & 1u)) {
            Debug() << "UnHaltMicroEngines" << "Unhalting RLCG " << std::endl;
            ok &= WriteMMRegister(kRlcCntl, value | 1u);
        }
    }
    if (wanted(2))
        unhalt(kF32MeCntl, 24, 0xFEFFFFFF, "CP CE F32 MCU not running: Unhalting 0x", "CP CE F32 MCU Running: 0x ", false);
    if (wanted(3))
        unhalt(kF32MeCntl, 26, 0xFBFFFFFF, "CP PFP F32 MCU not running: unhalting 0x", "CP PFP F32 MCU Running: 0x ",
               false);
    if (wanted(4))
        unhalt(kF32MeCntl, 28, 0xEFFFFFFF, "CP ME F32 MCU not running: unhalting 0x", "CP ME F32 MCU Running: 0x", false);
    // A virtual function reaches the MEC control register only through its register window.
    if (wanted(7))
        unhalt(kCpMecCntl, 30, 0xAFFFFFFF, "CP MEC F32 MCU not running: unhalting 0x", "CP MEC F32 MCU Running: 0x",
               m_pDevice->IsVirtualFunction());
    if (wanted(22))
        ok &= WriteMMRegister(kRlcSrmCntl, ReadMMRegister(kRlcSrmCntl) | 1u);
    Debug() << "UnHaltMicroEngines" << 1343 << "  exit." << std::endl;
    if (!ok)
        Error() << p << "a register write failed; engines may stay halted." << std::endl;
    return ok;
}

bool CKZ200MicrocodeLoader::StartMicroEngines(SOC_UCODE_ID mask, std::uint32_t)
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
                Error() << "CKZ200MicrocodeLoader Ucodes not supported." << hex(bit) << std::endl;
                break;
            }
            request[id] = 1;
        }
    }
    return UnHaltMicroEngines(request);
}

bool CKZ200MicrocodeLoader::IsMicroEngineRunning(osk_firmware_id id)
{
    const std::string p = "CKZ200MicrocodeLoader::IsMicroEngineRunning: ";
    auto clear = [&](std::uint32_t reg, std::uint32_t bit, const char* name) {
        const bool running = !((ReadMMRegister(reg) >> bit) & 1u);
        Debug() << p << name << (running ? " Running: UcodeId " : " not running: UcodeId ") << id << std::endl;
        return running;
    };
    switch (id) {
    case 1:
        if (!IsSmuActive())
            return false;
        Debug() << p << "SOC_UCODE_ID_SMU_FW (Running): status " << 1 << std::endl;
        return true;
    case 7:
        return clear(kCpMecCntl, 30, "CP MEC F32 MCU");
    case 9:
        if (ReadMMRegister(kRlcCntl) & 1u) {
            Debug() << p << "RLC_G MCU Running: UcodeId " << 9 << std::endl;
            return true;
        }
        Debug() << p << "RLC_G MCU not running: UcodeId " << 9 << "ReadMMRegister( mmRLC_CNTL ):0X"
                << hex(ReadMMRegister(kRlcCntl)) << std::endl;
        return false;
    case 10:
        return clear(0x128A, 0, "SDMA0");
    case 11:
        return clear(0x188A, 0, "SDMA1");
    case 19:
        ReadMMRegister(0xFB46);
        Debug() << p << "SOC_UCODE_ID_RLC_V (Running): status " << 1 << std::endl;
        return true;
    case 21:
    case 22:
    case 23:
        ReadMMRegister(kRlcSrmCntl);
        Debug() << p << "SOC_UCODE_ID_RLC_RESTORE_LIST_GPM_MEM (Running): status " << 1 << std::endl;
        return true;
    default:
        return true;
    }
}

bool CKZ200MicrocodeLoader::AreAllMicroEnginesRunning()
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
    Debug() << "CKZ200MicrocodeLoader::AreAllMicroEnginesRunning: Exit. Status:  " << (running ? 1 : 0) << std::endl;
    return running;
}

bool CKZ200MicrocodeLoader::AreSriovMicroEnginesRunning()
{
    bool running = true;
    for (osk_firmware_id id : {1, 2, 3, 4, 5, 7, 9, 10, 11, 19, 20, 22, 23}) {
        auto flagged = m_sriovLoadMap.find(id);
        if (flagged != m_sriovLoadMap.end() && flagged->second && !IsMicroEngineRunning(id)) {
            running = false;
            break;
        }
    }
    Debug() << "CKZ200MicrocodeLoader::AreSriovMicroEnginesRunning: Exit. Status:  " << (running ? 1 : 0) << std::endl;
    return running;
}
