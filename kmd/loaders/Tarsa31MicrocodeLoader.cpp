// The Tarsa3x microcode loader: its lists, the deferred start behind the autoload marker, the RS64 and
// MES program counters, SDMA threads, doorbells and the load helper's boot images.
#include "kmd/loaders/Tarsa31MicrocodeLoader.h"

#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/MemManager.h"
#include "kmd/Poll.h"
#include "kmd/RegAccessor.h"
#include "kmd/loaders/RegAccess.h"
#include "kmd/loaders/Tarsa3xFirmwareLists.h"

using kmd::Debug;
using kmd::Error;
using kmd::hex;

namespace {

// The 38 ids in the order the security processor receives them.
const std::vector<osk_firmware_id> kLoadOrder = {1,  42, 43, 21, 22, 9,  4,  3,  7,  58, 62, 63, 57,
                                                 60, 61, 59, 64, 65, 66, 67, 19, 27, 28, 29, 68, 69,
                                                 44, 45, 25, 26, 52, 53, 55, 54, 12, 38, 39, 46};

constexpr std::uint32_t kGrbmGfxCntl = 0xA900, kCpMeCntl = 0xA803, kCpMecCntl = 0xA802;
constexpr std::uint32_t kMecRs64Cntl = 0xC904;
constexpr std::uint32_t kMarker = 0xE010;

const char* ChipName(int family)
{
    return family == 11 ? "Tarsa31" : family == 12 ? "Tarsa33" : family == 18 ? "Tarsa32" : nullptr;
}

} // namespace

// ---- Load helper ----

CTarsa31MicrocodeLoadHelper::CTarsa31MicrocodeLoadHelper(CKMDDev* device) : CMicrocodeLoadHelper(device)
{
    LoadOSKConfig("firmware.ucfg");
}

int CTarsa31MicrocodeLoadHelper::Family() const
{
    const int code = m_pDevice ? m_pDevice->GetFamilyCode() : 0;
    return code == 11 || code == 12 || code == 18 ? code : 0;
}

bool CTarsa31MicrocodeLoadHelper::GetTocImage(const std::uint8_t** image, std::uint32_t* size)
{
    const auto* sizes = tarsa3x::BootImages(Family());
    if (!sizes)
        return false;
    *size = sizes->toc;
    *image = kmd::BuiltInImage(Family(), kmd::ImageKind::BootItem, 80010, sizes->toc, "TOC");
    return true;
}

bool CTarsa31MicrocodeLoadHelper::GetSosImage(const std::uint8_t** image, std::uint32_t* size)
{
    if (GetOskItemBuffer(2, image, size))
        return false;
    const auto* sizes = tarsa3x::BootImages(Family());
    if (!sizes)
        return false;
    *size = sizes->sos;
    *image = kmd::BuiltInImage(Family(), kmd::ImageKind::BootItem, 2, sizes->sos, "SOS");
    return true;
}

bool CTarsa31MicrocodeLoadHelper::GetSysDrvImage(const std::uint8_t** image, std::uint32_t* size)
{
    if (GetOskItemBuffer(1, image, size))
        return false;
    const auto* sizes = tarsa3x::BootImages(Family());
    if (!sizes)
        return false;
    *size = sizes->sysDrv;
    *image = kmd::BuiltInImage(Family(), kmd::ImageKind::BootItem, 1, sizes->sysDrv, "SYS_DRV");
    return true;
}

bool CTarsa31MicrocodeLoadHelper::GetKeyDatabaseImage(const std::uint8_t** image, std::uint32_t* size)
{
    if (GetOskItemBuffer(40000, image, size))
        return true;
    const auto* sizes = tarsa3x::BootImages(Family());
    if (!sizes)
        return false;
    Debug() << ChipName(Family()) << " OskKeyDb...Loading " << (m_bProductionKeys ? "Production" : "NonProduction")
            << " keyDB..." << std::endl;
    *size = m_bProductionKeys ? sizes->keyDbProduction : sizes->keyDbNonProduction;
    *image = kmd::BuiltInImage(Family(), kmd::ImageKind::BootItem, 40000, *size, "KEY_DB", m_bProductionKeys);
    return true;
}

int CTarsa31MicrocodeLoadHelper::GetSplTableImage(const std::uint8_t** image, std::uint32_t* size)
{
    if (GetOskItemBuffer(80000, image, size))
        return 0;
    Debug() << "Tarsa3x Osk SplTable..Loading " << std::endl;
    const int family = Family();
    if (family == 18)
        return -2;
    if (family == 0)
        return -1;
    Debug() << ChipName(family) << " Getting SplTable... " << std::endl;
    *size = tarsa3x::BootImages(family)->splTable;
    *image = kmd::BuiltInImage(family, kmd::ImageKind::BootItem, 80000, *size, "SPL");
    return 0;
}

int CTarsa31MicrocodeLoadHelper::Driver(std::uint32_t type, std::uint32_t bytes, const char* name,
                                        const std::uint8_t** image, std::uint32_t* size)
{
    if (GetOskItemBuffer(type, image, size))
        return 0;
    if (Family() != 18)
        return -2;
    *size = bytes;
    *image = kmd::BuiltInImage(18, kmd::ImageKind::BootItem, type, bytes, name);
    return 0;
}

int CTarsa31MicrocodeLoadHelper::GetSocDrvImage(const std::uint8_t** image, std::uint32_t* size)
{
    return Driver(80001, tarsa3x::BootImages(18)->socDrv, "SOC_DRV", image, size);
}

int CTarsa31MicrocodeLoadHelper::GetIntfDrvImage(const std::uint8_t** image, std::uint32_t* size)
{
    return Driver(80002, tarsa3x::BootImages(18)->intfDrv, "INTF_DRV", image, size);
}

int CTarsa31MicrocodeLoadHelper::GetDbgDrvImage(const std::uint8_t** image, std::uint32_t* size)
{
    return Driver(80003, tarsa3x::BootImages(18)->dbgDrv, "DBG_DRV", image, size);
}

int CTarsa31MicrocodeLoadHelper::GetRasDrvImage(const std::uint8_t** image, std::uint32_t* size)
{
    return Driver(80004, tarsa3x::BootImages(18)->rasDrv, "RAS_DRV", image, size);
}

std::uint32_t CTarsa31MicrocodeLoadHelper::SaveDisplayState()
{
    return SaveDisplayStateAt(0x5001);
}

std::uint32_t CTarsa31MicrocodeLoadHelper::RestoreDisplayState()
{
    return RestoreDisplayStateAt(0x5001);
}

void CTarsa31MicrocodeLoadHelper::PreAutoLoad()
{
    std::uint32_t value = 0;
    if (m_bMarkerSwitch && ReadMM(kMarker, value))
        WriteMM(kMarker, value | 1);
}

bool CTarsa31MicrocodeLoadHelper::AutoLoadMarkerSet()
{
    std::uint32_t value = 0;
    return ReadMM(kMarker, value) && (value & 1);
}

bool CTarsa31MicrocodeLoadHelper::SetUcodeLoadState(std::uint32_t word)
{
    m_loadStateWord = word;
    WriteMM(0xC040, word);
    return true;
}

std::uint32_t CTarsa31MicrocodeLoadHelper::LoadSdmaLite()
{
    std::uint32_t value = 0;
    if (!ReadMM(0x11480, value))
        return 1;
    if (value & 1) {
        Debug() << "LSDMA already loaded " << std::endl;
        return 1;
    }
    WriteMM(0x16061, 0xA0000);
    Debug() << "Waiting for LSDMA load to complete..." << std::endl;
    const bool done = kmd::PollUntil(
        [&] {
            std::uint32_t status = 0;
            return ReadMM(0x16061, status) && status == 0x80000000u;
        },
        std::chrono::seconds(2), std::chrono::milliseconds(1));
    if (!done) {
        Error() << " LoadSDMALite() - Timeout waiting for loading SDMA Lite to complete." << std::endl;
        return 0;
    }
    Debug() << "LSDMA load complete!" << std::endl;
    return 1;
}

// ---- Loader ----

CTarsa31MicrocodeLoader::CTarsa31MicrocodeLoader(CKMDDev* device)
    : CFamilyMicrocodeLoader(device, FamilyLoaderTraits{"CTarsa31MicrocodeLoader",
                                                        kLoadOrder,
                                                        2,
                                                        {0x2000, 0x8000000000ull, 0x80000000000000ull,
                                                         0x100000000000000ull, 0x200000000000000ull},
                                                        true})
{
}

CMicrocodeLoader* MakeTarsa31MicrocodeLoader(CKMDDev* device)
{
    return new CTarsa31MicrocodeLoader(device);
}

bool CTarsa31MicrocodeLoader::Initialize()
{
    const int family = m_pDevice->GetFamilyCode();
    if (!ChipName(family)) {
        Error() << "Unsupported family " << family << std::endl;
        return false;
    }
    auto helper = std::make_unique<CTarsa31MicrocodeLoadHelper>(m_pDevice);
    helper->m_bProductionKeys = m_bProductionKeys;
    const bool ok = InitializeOsk(std::move(helper));
    if (!ok || !m_pDevice->GetRegAccessor())
        return ok;
    InitializeMicrocodes();
    return ok;
}

void CTarsa31MicrocodeLoader::InitializeMicrocodes()
{
    const int family = m_pDevice->GetFamilyCode();
    Debug() << (family == 11 ? " TARSA31: Initializing A0 microcodes "
                             : family == 12 ? " TARSA33: Initializing A0 microcodes "
                                            : " TARSA32: Initializing A0 microcodes ")
            << std::endl;
    const tarsa3x::ChipFirmware chip = tarsa3x::BuildChipFirmware(family, m_pDevice->GetExternalRev());
    AssignLoadMap(m_defaultLoadMap, chip.native);
    AssignLoadMap(m_vfLoadMap, chip.vf);
    AssignLoadMap(m_sriovLoadMap, chip.sriov);
    FillFirmwareTable(chip.list);
    SetNumberOfVfs(4);
    LoadFirmwareConfig("firmware.ucfg");
    if (m_bUseF32Ucodes) {
        Debug() << "Using F32 ucodes : " << 1 << std::endl;
        AssignLoadMap(m_defaultLoadMap, chip.f32);
    }
}

void CTarsa31MicrocodeLoader::SetProductionKeys(bool production)
{
    CFamilyMicrocodeLoader::SetProductionKeys(production);
    if (Tarsa31Helper())
        Tarsa31Helper()->m_bProductionKeys = production;
}

bool CTarsa31MicrocodeLoader::LoadFirmwareBuffer(SOC_UCODE_ID mask, const std::uint8_t* buffer, std::uint32_t size)
{
    // The power-play table needs the SMU firmware underneath it.
    if (mask == 0x800000000000ull && !LoadFirmwareBuffer(0x100000, nullptr, 0)) {
        Debug() << "CTarsa31MicrocodeLoader::LoadFirmwareBuffer. SMU Firmware not running " << std::endl;
        return false;
    }
    return CFamilyMicrocodeLoader::LoadFirmwareBuffer(mask, buffer, size);
}

bool CTarsa31MicrocodeLoader::ForceSingleImageLoad()
{
    if (!m_bSriovPf)
        return false;
    if (m_bTmrRelocated)
        SetStateItem(21, 1);
    return true;
}

void CTarsa31MicrocodeLoader::BeforeSriovLoad()
{
    if (m_bTmrRelocated)
        SetStateItem(21, 1);
    if (Tarsa31Helper())
        Tarsa31Helper()->m_bTocSwitch = true;
}

bool CTarsa31MicrocodeLoader::FinishFrameBufferLoad(const RequestSet& request,
                                                    const std::vector<OskFirmwareEntry>& loaded)
{
    RecordLoadAddresses(loaded);
    SetProductionKeys(m_bProductionKeys);
    const bool vf = m_pDevice->IsVirtualFunction();
    // Without the autoload marker the engines start later, in StartMicroEngines.
    if (!vf && !(Tarsa31Helper() && Tarsa31Helper()->AutoLoadMarkerSet()))
        return true;
    if (!WaitForAutoLoadComplete())
        return false;
    bool ok = UnHaltMicroEngines(request, false);
    if (!vf)
        ok &= ProgramDoorbells();
    return ok;
}

bool CTarsa31MicrocodeLoader::SetupSmuDriverBuffer()
{
    CMemManager* memory = m_pDevice->GetMemManager();
    FbAllocationRequest request;
    request.size = 0x4000;
    request.alignment = 0x1000;
    FbAllocationResult result;
    if (memory && memory->AllocateFbMemory(request, result) && m_pSmuHolder && *m_pSmuHolder) {
        SendSmuMessage(16, static_cast<std::uint32_t>(result.gpuAddress >> 32));
        SendSmuMessage(17, static_cast<std::uint32_t>(result.gpuAddress));
    }
    return true;
}

bool CTarsa31MicrocodeLoader::IsSmuActive()
{
    const int family = m_pDevice->GetFamilyCode();
    if (family != 11 && family != 12 && family != 18) {
        Debug() << "CTarsa3MicrocodeLoader::IsSmuActive() - Not supported family" << std::endl;
        return false;
    }
    std::uint32_t flags = 0, scratch = 0;
    ReadSmn(family == 12 ? 0x3B10028 : 0x3B10024, flags);
    ReadSmn(family == 12 ? 0x3B10090 : 0x3B10088, scratch);
    Debug() << "CTarsa31MicrocodeLoader::IsSmuActive() - smnMP1_FIRMWARE_FLAGS = 0x" << hex(flags) << std::endl;
    if (!(flags & 1))
        return false;
    Debug() << "CTarsa31MicrocodeLoader::IsSmuActive() - MP1_PUB_SCRATCH0 = 0x" << hex(scratch) << std::endl;
    // The signature a running mini PMFW leaves in byte 2 of the scratch register.
    const std::uint32_t signature = family == 11 ? 0x4F : family == 18 ? 0x51 : 0x53;
    if (((scratch >> 16) & 0xFF) != signature)
        return true;
    Debug() << "CTarsa31MicrocodeLoader::IsSmuActive() - Mini PMFW is running" << std::endl;
    return false;
}

bool CTarsa31MicrocodeLoader::BacoCheck()
{
    const std::uint32_t value = ReadMMRegister(0x50);
    Debug() << "CTarsa31MicrocodeLoader::BacoCheck() " << hex(value) << std::endl;
    return (value >> 25) & 1;
}

bool CTarsa31MicrocodeLoader::IsMicroEngineRunning(osk_firmware_id id)
{
    const std::string p = "CTarsa31MicrocodeLoader::IsMicroEngineRunning: ";
    auto bitClear = [&](std::uint32_t reg, unsigned bit, const char* name) {
        const bool running = !((ReadMMRegister(reg) >> bit) & 1);
        Debug() << p << name << (running ? " Running: UcodeId " : " not running: UcodeId ") << id << std::endl;
        return running;
    };
    switch (id) {
    case 44:
        return bitClear(0xF89A, 0, "SDMA_TH0");
    case 45:
        return bitClear(0xF8BA, 0, "SDMA_TH1");
    case 9:
        if (ReadMMRegister(0xEC00) & 1) {
            Debug() << p << "RLC_G MCU Running: UcodeId " << id << std::endl;
            return true;
        }
        Debug() << p << "RLC_G MCU not running: UcodeId " << id << "ReadMMRegister( mmRLC_CNTL ):0X"
                << hex(ReadMMRegister(0xEC00)) << std::endl;
        return false;
    case 2:
        return bitClear(kCpMeCntl, 24, "CP CE F32 MCU");
    case 3:
        return bitClear(kCpMeCntl, 26, "CP PFP F32 MCU");
    case 4:
        return bitClear(kCpMeCntl, 28, "CP ME F32 MCU");
    case 7:
        return bitClear(kCpMecCntl, 30, "CP MEC F32 MCU");
    case 1:
        if (!IsSmuActive())
            return false;
        Debug() << p << "SOC_UCODE_ID_SMU_FW (Running): status " << 1 << std::endl;
        return true;
    case 19:
        ReadMMRegister(0xFB46);
        Debug() << p << "SOC_UCODE_ID_RLC_V (Running): status " << 1 << std::endl;
        return true;
    case 21:
    case 22:
    case 23:
        ReadMMRegister(0xEC80);
        Debug() << p << "SOC_UCODE_ID_RLC_RESTORE_LIST_GPM_MEM (Running): status " << 1 << std::endl;
        return true;
    default:
        return true;
    }
}

bool CTarsa31MicrocodeLoader::AreAllMicroEnginesRunning()
{
    bool result = true;
    for (SOC_UCODE_ID mask : {0x200000000000ull, 0x400000000000ull, 0x1ull, 0x100000ull, 0x8ull, 0x10ull, 0x20ull,
                              0x40ull}) {
        osk_firmware_id id = 0;
        if (!GetOskFirmwareId(mask, &id))
            continue;
        auto found = m_defaultLoadMap.find(id);
        if (found == m_defaultLoadMap.end() || !found->second)
            continue;
        if (!IsMicroEngineRunning(id)) {
            result = false;
            break;
        }
    }
    Debug() << "CTarsa31MicrocodeLoader::AreAllMicroEnginesRunning: Exit. Status:  " << (result ? 1 : 0) << std::endl;
    return result;
}

bool CTarsa31MicrocodeLoader::WaitForAutoLoadComplete()
{
    std::uint32_t bootload = 0, rlc = 0;
    const bool vf = m_pDevice->IsVirtualFunction();
    const bool done = kmd::PollUntil(
        [&] {
            bootload = ReadMMRegister(0xEE82);
            rlc = ReadMMRegister(0xEC04);
            const bool loaded = vf ? (bootload & 0x80000000u) != 0 : (bootload & 0x80000008u) == 0x80000008u;
            return rlc == 0 && loaded;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(1));
    if (!done) {
        Error() << "WaitForAutoLoadComplete" << 560
                << "CTarsa31MicrocodeLoader::WaitForAutoLoadComplete() - Timeout waiting for autoload completion."
                << std::endl;
        Debug() << "WaitForAutoLoadComplete" << 561 << " RLC_Status: " << hex(rlc) << " RLC_RLCS_BOOTLOAD_STATUS: "
                << hex(bootload) << std::endl;
        return false;
    }
    Debug() << "WaitForAutoLoadComplete" << 578 << " Successful : RLC_Status: " << 0 << " RLC_RLCS_BOOTLOAD_STATUS: "
            << hex(bootload) << " CP Status " << hex(ReadMMRegister(0x21A0)) << std::endl;
    return true;
}

bool CTarsa31MicrocodeLoader::UnHaltMicroEngines(const RequestSet& request, bool force)
{
    auto wanted = [&](osk_firmware_id id) {
        auto found = request.find(id);
        return found != request.end() && found->second == 1;
    };
    const std::string p = "CTarsa31MicrocodeLoader::UnHaltMicroEngines: ";
    bool ok = true;
    Debug() << "UnHaltMicroEngines" << 1484 << "  entry." << std::endl;
    if (force || wanted(44)) {
        // Both SDMA threads start with the first one's image.
        for (auto [reg, name] : {std::pair<std::uint32_t, const char*>{0xF89A, "SDMA_CTX"}, {0xF8BA, "SDMA_CTL"}}) {
            const std::uint32_t value = ReadMMRegister(reg);
            if (value & 1)
                ok &= WriteMMRegister(reg, value & 0xFFFFDFFE);
            Debug() << p << name << " Running: 0x" << hex(ReadMMRegister(reg)) << std::endl;
        }
    }
    if (m_bSriovPf && (force || wanted(19))) {
        Debug() << "UnHaltMicroEngines" << "Reseting RLCV " << std::endl;
        ok &= WriteMMRegister(0xFB47, 1);
        kmd::SleepForMicroseconds(1000);
        ok &= WriteMMRegister(0xFB47, 0);
        Debug() << "UnHaltMicroEngines" << "Unhalting RLCV " << std::endl;
        ok &= WriteMMRegister(0xFB46, 1);
        ok &= WriteMMRegister(0xEC45, 0xF);
    }
    if (m_bUseF32Ucodes) {
        ok &= WriteMMRegister(kCpMeCntl, ReadMMRegister(kCpMeCntl) & ~((1u << 26) | (1u << 28)));
        Debug() << p << "CP_ME_CNTL : 0x" << hex(ReadMMRegister(kCpMeCntl)) << std::endl;
        const std::uint32_t mec = ReadMMRegister(kCpMecCntl);
        if (mec & (1u << 30)) {
            ok &= WriteMMRegister(kCpMecCntl, mec & ~(1u << 30));
            Debug() << p << "CP_MEC_CNTL : 0x" << hex(ReadMMRegister(kCpMecCntl)) << std::endl;
        }
    } else {
        const std::uint64_t pfp = StartAddress(57);
        for (std::uint32_t pipe = 0; pipe < 2; ++pipe) {
            ok &= WriteLogged(kGrbmGfxCntl, pipe, p + "GRBM_GFX_CNTL : 0x");
            ok &= WriteProgramCounter(0x30A4, 0x30B9, pfp, p + "CP_PFP_PRGRM_CNTR_START : 0x", p + "CP_PFP_PRGRM_CNTR_START_HI : 0x");
        }
        ok &= WriteMMRegister(kGrbmGfxCntl, 0);
        Debug() << p << "GRBM_GFX_CNTL : 0x0" << std::endl;
        ok &= PulseMeCntl(0xC0000);
        const std::uint64_t me = StartAddress(58);
        for (std::uint32_t pipe = 0; pipe < 2; ++pipe) {
            ok &= WriteLogged(kGrbmGfxCntl, pipe, p + "GRBM_GFX_CNTL : 0x");
            ok &= WriteProgramCounter(0x30A5, 0x30D9, me, p + "CP_ME_PRGRM_CNTR_START : 0x", p + "CP_ME_PRGRM_CNTR_START_HI : 0x");
        }
        ok &= WriteMMRegister(kGrbmGfxCntl, 0);
        Debug() << p << "GRBM_GFX_CNTL : 0x0" << std::endl;
        ok &= PulseMeCntl(0x300000);
        ok &= WriteLogged(kCpMeCntl, ReadMMRegister(kCpMeCntl) & ~((1u << 26) | (1u << 28)), p + "CP_ME_CNTL : 0x");
        const std::uint64_t mec = StartAddress(59);
        for (std::uint32_t pipe = 0; pipe < 4; ++pipe) {
            ok &= WriteLogged(kGrbmGfxCntl, 4 | pipe, p + "GRBM_GFX_CNTL : 0x");
            ok &= WriteProgramCounter(0xC900, 0xC938, mec, p + "CP_MEC_RS64_PRGRM_CNTR_START : 0x",
                             p + "CP_MEC_RS64_PRGRM_CNTR_START_HI : 0x");
        }
        ok &= WriteLogged(kMecRs64Cntl, (ReadMMRegister(kMecRs64Cntl) & 0xBFF0FFEF) | 0x3C000000, p + "CP_MEC_RS64_CNTL : 0x");
        ok &= WriteMMRegister(kGrbmGfxCntl, 0);
        Debug() << p << "GRBM_GFX_CNTL : 0x0" << std::endl;
    }
    if (wanted(22))
        ok &= WriteMMRegister(0xEC80, ReadMMRegister(0xEC80) | 1);
    if (force || wanted(25))
        ok &= StartMesPipes();
    Debug() << "UnHaltMicroEngines" << 1756 << "  exit." << std::endl;
    kmd::SleepForMicroseconds(1000);
    // A write the accessor refused leaves an engine halted: reported instead of answering success.
    if (!ok)
        Error() << "CTarsa31MicrocodeLoader::UnHaltMicroEngines - a register write failed; engines may stay halted."
                << std::endl;
    return ok;
}

bool CTarsa31MicrocodeLoader::ProgramDoorbells()
{
    const int family = m_pDevice->GetFamilyCode();
    static const std::pair<std::uint32_t, std::uint32_t> kDoorbells[] = {
        {0x141E900, 0x30000007}, {0x141E904, 1},          {0x141E908, 0x3000001D},
        {0x141E90C, 0x3000000D}, {0x141E910, 0x40000009}, {0x141E914, 0x7000000F}};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
    if (family == 18) {
        writes.emplace_back(0x3880, 3);
        writes.emplace_back(0x1410008, 0x2713);
    }
    if (family == 11 || family == 18)
        writes.insert(writes.end(), std::begin(kDoorbells), std::end(kDoorbells));
    else if (family == 12)
        writes.insert(writes.end(), std::begin(kDoorbells), std::end(kDoorbells) - 1);
    else
        return true;
    bool ok = m_pSMN != nullptr;
    for (auto [address, value] : writes)
        ok &= m_pSMN && m_pSMN->WriteRegister32(address, value, false) == 0;
    Debug() << "Doorbell registers programmed for " << ChipName(family) << std::endl;
    if (!ok)
        Error() << "CTarsa31MicrocodeLoader::ProgramDoorbells - a doorbell register write failed." << std::endl;
    return ok;
}

bool CTarsa31MicrocodeLoader::PowerUpJIR()
{
    if (!m_pSmuHolder || !*m_pSmuHolder)
        return true;
    Debug() << "CTarsa31MicrocodeLoader::PowerUpJIR" << std::endl;
    const bool ok = SendSmuMessage(42, 2) && SendSmuMessage(42, 0x10000);
    if (!ok)
        Error() << "CTarsa31MicrocodeLoader::PowerUpJIR - the SMU did not take the power-up message." << std::endl;
    return ok;
}

bool CTarsa31MicrocodeLoader::StartMicroEngines(SOC_UCODE_ID, std::uint32_t)
{
    if (!(Tarsa31Helper() && Tarsa31Helper()->AutoLoadMarkerSet())) {
        if (!WaitForAutoLoadComplete())
            return false;
        const bool unhalted = UnHaltMicroEngines(RequestSet(), true);
        const bool doorbells = ProgramDoorbells();
        if (!unhalted || !doorbells)
            return false;
    }
    if (!m_bSriovPf)
        return true;
    if (m_sriovLoadMap.count(20)) {
        PowerUpJIR();
        if (!LoadFirmwareBuffer(0x8000, nullptr, 0)) {
            Error() << "Failed to load MMSCH" << std::endl;
            return false;
        }
    }
    return true;
}

bool CTarsa31MicrocodeLoader::FinishMicroEngineStart()
{
    return WriteMMRegister(0x3049, 0x3C0000);
}

bool CTarsa31MicrocodeLoader::EnableAutoLoadHooks(bool)
{
    if (Tarsa31Helper())
        Tarsa31Helper()->m_bMarkerSwitch = true;
    return true;
}

bool CTarsa31MicrocodeLoader::ReadFirmwareStatusRegister(SOC_UCODE_ID mask, std::uint32_t* value)
{
    if (!value)
        return false;
    *value = 0xFFFFFFFF;
    if (mask == 0x200000) {
        *value = ReadMMRegister(0x1607A);
        return true;
    }
    if (mask == 0x800000) {
        *value = ReadMMRegister(0x1607B);
        return true;
    }
    return false;
}

bool CTarsa31MicrocodeLoader::GetMicroEngineVersion(SOC_UCODE_ID mask, std::uint32_t* value)
{
    if (!value)
        return false;
    *value = 0xFFFFFFFF;
    if (mask == 0x1) {
        *value = ReadMMRegister(0xEC03) & 0x3FF;
        return true;
    }
    if (mask == 0x10000000 || mask == 0x20000000) {
        *value = ReadMMRegister(0xEDCC) & 0xFFFFFFF;
        return true;
    }
    if (mask == 0x80000000000ull || mask == 0x100000000000ull) {
        *value = ReadMMRegister(0xE068) & 0xFFFFFFF;
        return true;
    }
    if ((mask == kExtendedBase + 12 || mask == kExtendedBase + 13) && m_bSriovPf) {
        const std::uint32_t raw = ReadMMRegister(0xEE31);
        if (raw == 0 || raw == 0xFFFFFFFF)
            return false;
        *value = raw & 0xFFFFFFF;
        return true;
    }
    return false;
}

bool CTarsa31MicrocodeLoader::GetSpecialUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version)
{
    std::uint32_t value = 0xFFFFFFFF;
    const bool ok = ReadFirmwareStatusRegister(mask, &value);
    if (version)
        *version = static_cast<std::int32_t>(value);
    return ok;
}

bool CTarsa31MicrocodeLoader::GetRunningUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version)
{
    std::uint32_t value = 0xFFFFFFFF;
    const bool ok = GetMicroEngineVersion(mask, &value);
    if (version)
        *version = static_cast<std::int32_t>(value);
    return ok;
}
