// The Tarsa4x microcode loader: its lists, the power-play table override, the start behind the autoload
// hook, RS64 and MES program counters, doorbells, and the load helper's boot images.
#include "kmd/loaders/Tarsa4xMicrocodeLoader.h"

#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/MemManager.h"
#include "kmd/Poll.h"
#include "kmd/RegAccessor.h"
#include "kmd/VbiosService.h"
#include "kmd/loaders/RegAccess.h"
#include "kmd/loaders/Tarsa4xFirmwareLists.h"

using kmd::Debug;
using kmd::Error;
using kmd::hex;

namespace {

// The 37 ids in the order the security processor receives them.
const std::vector<osk_firmware_id> kLoadOrder = {1,  42, 43, 21, 22, 9,  4,  3,  7,  58, 62, 63, 57,
                                                 60, 61, 59, 64, 65, 66, 67, 19, 27, 28, 29, 68, 69,
                                                 44, 25, 26, 52, 53, 55, 54, 20, 12, 38, 39};

constexpr std::uint32_t kGrbmGfxCntl = 0xA900, kCpMeCntl = 0xA803, kCpMecCntl = 0xA802, kMecRs64Cntl = 0xC904;
constexpr std::uint32_t kHook = 0xE010;

const char* ChipName(int family)
{
    return family == 21 ? "Tarsa48" : family == 22 ? "Tarsa44" : nullptr;
}

} // namespace

// ---- Load helper ----

CTarsa4xMicrocodeLoadHelper::CTarsa4xMicrocodeLoadHelper(CKMDDev* device) : CMicrocodeLoadHelper(device)
{
    LoadOSKConfig("firmware.ucfg");
}

bool CTarsa4xMicrocodeLoadHelper::Serves() const
{
    return m_pDevice && ChipName(m_pDevice->GetFamilyCode());
}

bool CTarsa4xMicrocodeLoadHelper::GetTocImage(const std::uint8_t** image, std::uint32_t* size)
{
    if (GetOskItemBuffer(80010, image, size))
        return false;
    if (!Serves())
        return false;
    // Both chips have one TOC, whatever the SR-IOV mode.
    *size = tarsa4x::kTocBytes;
    *image = kmd::BuiltInImage(m_pDevice->GetFamilyCode(), kmd::ImageKind::BootItem, 80010, *size, "TOC");
    return true;
}

bool CTarsa4xMicrocodeLoadHelper::GetSosImage(const std::uint8_t** image, std::uint32_t* size)
{
    if (GetOskItemBuffer(2, image, size) || !Serves())
        return false;
    *size = tarsa4x::kSosBytes;
    *image = kmd::BuiltInImage(m_pDevice->GetFamilyCode(), kmd::ImageKind::BootItem, 2, *size, "SOS");
    return true;
}

bool CTarsa4xMicrocodeLoadHelper::GetSysDrvImage(const std::uint8_t** image, std::uint32_t* size)
{
    if (GetOskItemBuffer(1, image, size) || !Serves())
        return false;
    *size = tarsa4x::kSysDrvBytes;
    *image = kmd::BuiltInImage(m_pDevice->GetFamilyCode(), kmd::ImageKind::BootItem, 1, *size, "SYS_DRV");
    return true;
}

bool CTarsa4xMicrocodeLoadHelper::GetKeyDatabaseImage(const std::uint8_t** image, std::uint32_t* size)
{
    if (GetOskItemBuffer(40000, image, size))
        return true;
    if (!Serves())
        return false;
    const int family = m_pDevice->GetFamilyCode();
    Debug() << ChipName(family) << " OskKeyDb...Loading " << (m_bProductionKeys ? "Production" : "NonProduction")
            << " keyDB..." << std::endl;
    *size = m_bProductionKeys ? tarsa4x::kKeyDbProductionBytes : tarsa4x::kKeyDbNonProductionBytes;
    *image = kmd::BuiltInImage(family, kmd::ImageKind::BootItem, 40000, *size, "KEY_DB", m_bProductionKeys);
    return true;
}

int CTarsa4xMicrocodeLoadHelper::Optional(std::uint32_t type, std::uint32_t bytes, const char* name,
                                          const std::uint8_t** image, std::uint32_t* size)
{
    if (GetOskItemBuffer(type, image, size))
        return 0;
    if (!Serves())
        return -2;
    *size = bytes;
    *image = kmd::BuiltInImage(m_pDevice->GetFamilyCode(), kmd::ImageKind::BootItem, type, bytes, name);
    return 0;
}

int CTarsa4xMicrocodeLoadHelper::GetSplTableImage(const std::uint8_t** image, std::uint32_t* size)
{
    return Optional(80000, tarsa4x::kSplBytes, "SPL", image, size);
}

int CTarsa4xMicrocodeLoadHelper::GetSocDrvImage(const std::uint8_t** image, std::uint32_t* size)
{
    return Optional(80001, tarsa4x::kSocDrvBytes, "SOC_DRV", image, size);
}

int CTarsa4xMicrocodeLoadHelper::GetIntfDrvImage(const std::uint8_t** image, std::uint32_t* size)
{
    return Optional(80002, tarsa4x::kIntfDrvBytes, "INTF_DRV", image, size);
}

int CTarsa4xMicrocodeLoadHelper::GetHadDrvImage(const std::uint8_t** image, std::uint32_t* size)
{
    return Optional(80005, tarsa4x::kHadDrvBytes, "HAD_DRV", image, size);
}

int CTarsa4xMicrocodeLoadHelper::GetIpKeyMgrDrvImage(const std::uint8_t** image, std::uint32_t* size)
{
    return Optional(80006, tarsa4x::kIpKeyMgrDrvBytes, "IPKEYMGR_DRV", image, size);
}

bool CTarsa4xMicrocodeLoadHelper::ProgramSriovRegister()
{
    WriteMM(0xC040, m_sriovRegisterValue);
    return true;
}

std::uint32_t CTarsa4xMicrocodeLoadHelper::SaveDisplayState()
{
    return SaveDisplayStateAt(0x5003);
}

std::uint32_t CTarsa4xMicrocodeLoadHelper::RestoreDisplayState()
{
    return RestoreDisplayStateAt(0x5003);
}

void CTarsa4xMicrocodeLoadHelper::PreAutoLoad()
{
    std::uint32_t value = 0;
    if (m_bAutoLoadHooks && ReadMM(kHook, value))
        WriteMM(kHook, value | 1);
}

void CTarsa4xMicrocodeLoadHelper::PostAutoLoad()
{
    std::uint32_t value = 0;
    if (m_bAutoLoadHooks && ReadMM(kHook, value))
        WriteMM(kHook, value & ~1u);
}

bool CTarsa4xMicrocodeLoadHelper::AutoLoadHookSet()
{
    std::uint32_t value = 0;
    return ReadMM(kHook, value) && (value & 1);
}

std::uint32_t CTarsa4xMicrocodeLoadHelper::LoadSdmaLite()
{
    std::uint32_t value = 0;
    if (!ReadMM(0x11429, value))
        return 1;
    if (value != 0) {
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

CTarsa4xMicrocodeLoader::CTarsa4xMicrocodeLoader(CKMDDev* device)
    : CFamilyMicrocodeLoader(device, [] {
          FamilyLoaderTraits t{"CTarsa4xMicrocodeLoader", kLoadOrder};
          t.forceMasks = {0x2000, 0x8000000000ull, 0x80000000000000ull, 0x100000000000000ull, 0x200000000000000ull};
          t.sriovHostLoadsSriovSet = true;
          t.smuFirstText = "::LoadMicroEngineUcodes() - LoadFirmwareBuffer(OSK_FIRMWARE_ID__SMU, NULL, 0) default SMC "
                           "firmware loading";
          t.smuFirstTextShowsMask = false;
          return t;
      }())
{
}

CMicrocodeLoader* MakeTarsa4xMicrocodeLoader(CKMDDev* device)
{
    return new CTarsa4xMicrocodeLoader(device);
}

bool CTarsa4xMicrocodeLoader::Initialize()
{
    const int family = m_pDevice->GetFamilyCode();
    if (!ChipName(family)) {
        Error() << "Unsupported family " << family << std::endl;
        return false;
    }
    auto helper = std::make_unique<CTarsa4xMicrocodeLoadHelper>(m_pDevice);
    helper->m_bProductionKeys = m_bProductionKeys;
    const bool ok = InitializeOsk(std::move(helper));
    if (!ok || !m_pDevice->GetRegAccessor())
        return ok;
    InitializeMicrocodes();
    return ok;
}

void CTarsa4xMicrocodeLoader::InitializeMicrocodes()
{
    const int family = m_pDevice->GetFamilyCode();
    Debug() << (family == 21 ? " TARSA48: Initializing A0 microcodes " : " TARSA44: Initializing A0 microcodes ")
            << std::endl;
    const tarsa4x::ChipFirmware chip = tarsa4x::BuildChipFirmware(family);
    AssignLoadMap(m_defaultLoadMap, chip.native);
    FillFirmwareTable(chip.list);
    SetNumberOfVfs(4);
    LoadFirmwareConfig("firmware.ucfg");
    if (m_bUseF32Ucodes) {
        Debug() << "Using F32 ucodes : " << 1 << std::endl;
        AssignLoadMap(m_defaultLoadMap, chip.f32);
    }
}

void CTarsa4xMicrocodeLoader::SetProductionKeys(bool production)
{
    CFamilyMicrocodeLoader::SetProductionKeys(production);
    if (Tarsa4xHelper())
        Tarsa4xHelper()->m_bProductionKeys = production;
}

bool CTarsa4xMicrocodeLoader::LoadFirmwareBuffer(SOC_UCODE_ID mask, const std::uint8_t* buffer, std::uint32_t size)
{
    // The power-play table needs the SMU firmware underneath it.
    if (mask == 0x800000000000ull && !LoadFirmwareBuffer(0x100000, nullptr, 0)) {
        Debug() << "CTarsa4xMicrocodeLoader::LoadFirmwareBuffer. SMU Firmware not running " << std::endl;
        return false;
    }
    return CFamilyMicrocodeLoader::LoadFirmwareBuffer(mask, buffer, size);
}

void CTarsa4xMicrocodeLoader::SingleImageLoaded(const OskFirmwareEntry& entry)
{
    Debug() << "CTarsa4xMicrocodeLoader::LoadFirmwareBuffer. Looking for 0x" << hex(static_cast<std::uint32_t>(entry.firmwareId))
            << std::endl;
}

bool CTarsa4xMicrocodeLoader::ForceSingleImageLoad()
{
    if (!m_bSriovPf)
        return false;
    if (m_bTmrRelocated)
        SetStateItem(21, 1);
    return true;
}

void CTarsa4xMicrocodeLoader::BeforeSriovLoad()
{
    if (m_bTmrRelocated)
        SetStateItem(21, 1);
    if (Tarsa4xHelper())
        Tarsa4xHelper()->m_bSriovMode = true;
}

bool CTarsa4xMicrocodeLoader::LoadBootLoaderBuffer(std::uint32_t id, const std::uint8_t* buffer, std::uint32_t size)
{
    std::uint32_t type = 0;
    if (!GetBootloaderSwType(id, &type)) {
        Error() << " LoadBootLoaderBuffer, not a valid id: " << id << std::endl;
        return false;
    }
    if (id == 0 && !buffer && Helper())
        Helper()->GetKeyDatabaseImage(&buffer, &size);
    if (!buffer || !size) {
        Error() << " LoadBootLoaderBuffer, Invalid buffer passed for id: " << id << std::endl;
        return false;
    }
    const bool ok = Osk() && Osk()->OskBootloaderLoadSw(type, buffer, size);
    if (id == 0)
        SetProductionKeys(true);
    else if (id == 3)
        SetProductionKeys(false);
    return ok;
}

bool CTarsa4xMicrocodeLoader::LoadAsd(const std::uint8_t* image, std::uint32_t size)
{
    // The family has no built-in ASD: only a caller's image is loaded.
    if (StateItem(8) == 0 && !image)
        return false;
    return CFamilyMicrocodeLoader::LoadAsd(image, size);
}

bool CTarsa4xMicrocodeLoader::FinishFrameBufferLoad(const RequestSet& request,
                                                    const std::vector<OskFirmwareEntry>& loaded)
{
    RecordLoadAddresses(loaded);
    SetProductionKeys(m_bProductionKeys);
    const bool vf = m_pDevice->IsVirtualFunction();
    // Without the autoload hook the engines start later, in StartMicroEngines.
    if (!vf && !(Tarsa4xHelper() && Tarsa4xHelper()->AutoLoadHookSet()))
        return true;
    if (!WaitForAutoLoadComplete())
        return false;
    bool ok = UnHaltMicroEngines(request, false);
    if (!vf)
        ok &= ProgramDoorbells();
    return ok;
}

bool CTarsa4xMicrocodeLoader::AfterNativeLoad(bool)
{
    return !m_bPpTableOverride || LoadPpTableOverride();
}

int CTarsa4xMicrocodeLoader::ChoosePpTable()
{
    std::uint32_t f0 = 0, f1 = 0;
    ReadSmn(0x3820940, f0);
    ReadSmn(0x3820944, f1);
    const std::uint32_t memory = ReadMMRegister(0xDE3);
    const std::uint32_t p = (f0 >> 8) & 0xFFFF, q = f0 & 0xFF, r = (f1 >> 16) & 0xFF;
    Debug() << "Fuse ID: 0x" << hex(p) << "/0x" << hex(q) << "/0x" << hex(r) << std::endl;
    Debug() << "VRAM size: 0x" << hex(memory) << std::endl;
    std::uint16_t device = 0, revisionWord = 0;
    if (m_pPCI) {
        m_pPCI->ReadRegister16(2, device);
        m_pPCI->ReadRegister16(8, revisionWord);
    }
    const std::uint32_t revision = revisionWord & 0xFF;
    std::uint32_t bios = 0;
    CVbiosService* vbios = m_pDevice->GetVbiosService();
    if (!vbios || !vbios->GetFirmwareInfoValue(bios))
        bios = 0;
    struct RowRule {
        bool (*matches)(std::uint32_t d, std::uint32_t v, std::uint32_t p, std::uint32_t q, std::uint32_t b,
                        std::uint32_t m);
        int forR0, forR60;
    };
    static const RowRule kRows[] = {
        {[](auto d, auto v, auto p, auto q, auto b, auto) {
             return d == 0x748F && v == 0xF3 && p == 0x7590 && q == 0xC7 && b == 0x1162;
         },
         1, 2},
        {[](auto d, auto v, auto p, auto q, auto b, auto) {
             return d == 0x748F && v == 0xF3 && p == 0x7590 && q == 0xC7 && b == 0x11B7;
         },
         3, 4},
        {[](auto d, auto v, auto p, auto, auto, auto m) { return m > 0x3EFF && d == 0x748F && v == 0xF0 && p == 0x7590; },
         5, 6},
        {[](auto d, auto v, auto p, auto, auto, auto m) { return m > 0x3EFF && d == 0x746F && v == 0xF6 && p == 0x7551; },
         7, 8},
        {[](auto d, auto v, auto p, auto, auto, auto m) { return m <= 0x3EFF && d == 0x748F && v == 0xF0 && p == 0x7590; },
         9, 10},
        {[](auto d, auto v, auto p, auto, auto, auto m) { return m <= 0x3EFF && d == 0x746F && v == 0xF3 && p == 0x7550; },
         11, 12},
    };
    int chosen = 0;
    for (const auto& row : kRows) {
        if (!row.matches(device, revision, p, q, bios, memory))
            continue;
        // A later matching row replaces the choice; an R other than 0 and 0x60 gives no image from it.
        chosen = r == 0 ? row.forR0 : r == 0x60 ? row.forR60 : 0;
    }
    return chosen;
}

bool CTarsa4xMicrocodeLoader::LoadPpTableOverride()
{
    const int table = ChoosePpTable();
    if (table == 0)
        return true;
    const std::uint8_t* image = kmd::BuiltInImage(m_pDevice->GetFamilyCode(), kmd::ImageKind::MicroEngine,
                                                  0x10000 + static_cast<std::uint32_t>(table), tarsa4x::kPpTableBytes,
                                                  "PPTABLE");
    const bool ok = image && LoadFirmwareBuffer(0x800000000000ull, image, tarsa4x::kPpTableBytes);
    Debug() << (ok ? "PPTable override success." : "PPTable override failed.") << std::endl;
    return ok;
}

bool CTarsa4xMicrocodeLoader::SetupSmuDriverBuffer()
{
    CMemManager* memory = m_pDevice->GetMemManager();
    FbAllocationRequest request;
    request.size = 0x4000;
    request.alignment = 0x1000;
    FbAllocationResult result;
    if (memory && memory->AllocateFbMemory(request, result) && m_pSmuHolder && *m_pSmuHolder) {
        SendSmuMessage(0x10, static_cast<std::uint32_t>(result.gpuAddress >> 32));
        SendSmuMessage(0x11, static_cast<std::uint32_t>(result.gpuAddress));
    }
    return true;
}

bool CTarsa4xMicrocodeLoader::IsSmuActive()
{
    std::uint32_t flags = 0, scratch = 0;
    ReadSmn(0x3B10024, flags);
    ReadSmn(0x3B10050, scratch);
    const int family = m_pDevice->GetFamilyCode();
    if (!ChipName(family)) {
        Debug() << "CTarsa4xMicrocodeLoader::IsSmuActive() - Not supported family" << std::endl;
        return false;
    }
    Debug() << "CTarsa4xMicrocodeLoader::IsSmuActive() - smnMP1_FIRMWARE_FLAGS = 0x" << hex(flags) << std::endl;
    if (!(flags & 1))
        return false;
    Debug() << "CTarsa4xMicrocodeLoader::IsSmuActive() - MP1_PUB_SCRATCH0 = 0x" << hex(scratch) << std::endl;
    // The signature the minimal power-management firmware leaves in bits 16-23.
    const std::uint32_t signature = family == 21 ? 0x69 : 0x67;
    if (((scratch >> 16) & 0xFF) != signature)
        return true;
    Debug() << "CTarsa4xMicrocodeLoader::IsSmuActive() - Mini PMFW is running" << std::endl;
    return false;
}

bool CTarsa4xMicrocodeLoader::BacoCheck()
{
    const std::uint32_t value = ReadMMRegister(0x50);
    Debug() << "CTarsa4xMicrocodeLoader::BacoCheck() " << hex(value) << std::endl;
    return (value >> 25) & 1;
}

bool CTarsa4xMicrocodeLoader::WaitForAutoLoadComplete()
{
    std::uint32_t bootload = 0, rlc = 0;
    const bool vf = m_pDevice->IsVirtualFunction();
    // An emulated chip takes as long as it takes: the wait then ends only at the library's one-hour cap.
    const auto limit = m_pDevice->GetContext().emulationEnabled ? std::chrono::nanoseconds(0)
                                                                 : std::chrono::nanoseconds(std::chrono::seconds(10));
    const bool done = kmd::PollUntil(
        [&] {
            bootload = ReadMMRegister(0xEE7C);
            rlc = ReadMMRegister(0xEC04);
            const bool loaded = vf ? (bootload & 0x80000000u) != 0 : (bootload & 0x80000008u) == 0x80000008u;
            return rlc == 0 && loaded;
        },
        limit, std::chrono::milliseconds(1));
    if (!done) {
        Error() << "WaitForAutoLoadComplete" << 630
                << "CTarsa4xMicrocodeLoader::WaitForAutoLoadComplete() - Timeout waiting for autoload completion."
                << std::endl;
        Debug() << "WaitForAutoLoadComplete" << 631 << " RLC_Status: " << hex(rlc) << " RLC_RLCS_BOOTLOAD_STATUS: "
                << hex(bootload) << std::endl;
        return false;
    }
    Debug() << "WaitForAutoLoadComplete" << 649 << " Successful : RLC_Status: " << 0 << " RLC_RLCS_BOOTLOAD_STATUS: "
            << hex(bootload) << " CP Status " << hex(ReadMMRegister(0x21A0)) << std::endl;
    return true;
}

bool CTarsa4xMicrocodeLoader::UnHaltMicroEngines(const RequestSet& request, bool restart)
{
    auto wanted = [&](osk_firmware_id id) {
        auto found = request.find(id);
        return found != request.end() && found->second == 1;
    };
    const std::string p = "CTarsa4xMicrocodeLoader::UnHaltMicroEngines: ";
    bool ok = true;
    Debug() << "UnHaltMicroEngines" << 1373 << "  entry." << std::endl;
    if (m_bSriovPf && (restart || wanted(19))) {
        Debug() << "UnHaltMicroEngines" << "Reseting RLCV " << std::endl;
        kmd::SleepForMicroseconds(1000);
        Debug() << "UnHaltMicroEngines" << "Unhalting RLCV " << std::endl;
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
        // PFP and ME: one pipe each.
        ok &= WriteLogged(kGrbmGfxCntl, 0, p + "GRBM_GFX_CNTL : 0x");
        ok &= WriteProgramCounter(0x30A4, 0x30B9, StartAddress(57), p + "CP_PFP_PRGRM_CNTR_START : 0x",
                                  p + "CP_PFP_PRGRM_CNTR_START_HI : 0x");
        ok &= WriteMMRegister(kGrbmGfxCntl, 0);
        Debug() << p << "GRBM_GFX_CNTL : 0x0" << std::endl;
        ok &= PulseMeCntl(0xC0000);
        ok &= WriteLogged(kGrbmGfxCntl, 0, p + "GRBM_GFX_CNTL : 0x");
        ok &= WriteProgramCounter(0x30A5, 0x30D9, StartAddress(58), p + "CP_ME_PRGRM_CNTR_START : 0x",
                                  p + "CP_ME_PRGRM_CNTR_START_HI : 0x");
        ok &= WriteMMRegister(kGrbmGfxCntl, 0);
        Debug() << p << "GRBM_GFX_CNTL : 0x0" << std::endl;
        ok &= PulseMeCntl(0x300000);
        ok &= WriteLogged(kCpMeCntl, ReadMMRegister(kCpMeCntl) & ~((1u << 26) | (1u << 28)), p + "CP_ME_CNTL : 0x");
        // MEC: pipes 0 and 1.
        const std::uint64_t mec = StartAddress(59);
        for (std::uint32_t pipe = 0; pipe < 2; ++pipe) {
            ok &= WriteLogged(kGrbmGfxCntl, 4 | pipe, p + "GRBM_GFX_CNTL : 0x");
            ok &= WriteProgramCounter(0xC900, 0xC938, mec, p + "CP_MEC_RS64_PRGRM_CNTR_START : 0x",
                                      p + "CP_MEC_RS64_PRGRM_CNTR_START_HI : 0x");
        }
        ok &= WriteLogged(kMecRs64Cntl, (ReadMMRegister(kMecRs64Cntl) & 0xBFF0FFEF) | 0x3C000000,
                          p + "CP_MEC_RS64_CNTL : 0x");
        ok &= WriteMMRegister(kGrbmGfxCntl, 0);
        Debug() << p << "GRBM_GFX_CNTL : 0x0" << std::endl;
    }
    if (wanted(22))
        ok &= WriteMMRegister(0xEC80, ReadMMRegister(0xEC80) | 1);
    if (restart || wanted(25))
        ok &= StartMesPipes();
    Debug() << "UnHaltMicroEngines" << 1641 << "  exit." << std::endl;
    kmd::SleepForMicroseconds(1000);
    // A write the accessor refused leaves an engine halted: reported instead of answering success.
    if (!ok)
        Error() << "CTarsa4xMicrocodeLoader::UnHaltMicroEngines - a register write failed; engines may stay halted."
                << std::endl;
    return ok;
}

bool CTarsa4xMicrocodeLoader::ProgramDoorbells()
{
    if (!ChipName(m_pDevice->GetFamilyCode()))
        return true;
    static const std::pair<std::uint32_t, std::uint32_t> kDoorbells[] = {
        {0x1403BAC, 0x30000007}, {0x1403BB0, 0x1}, {0x1403BB4, 0x3000001D}, {0x1403BB8, 0x3000000D}, {0x1403BBC, 0x40000009}};
    bool ok = m_pSMN != nullptr;
    for (auto [address, value] : kDoorbells)
        ok &= m_pSMN && m_pSMN->WriteRegister32(address, value, false) == 0;
    Debug() << "Doorbell registers programmed for Tarsa4x" << std::endl;
    if (!ok)
        Error() << "CTarsa4xMicrocodeLoader::ProgramDoorbells - a doorbell register write failed." << std::endl;
    return ok;
}

bool CTarsa4xMicrocodeLoader::PowerUpJIR()
{
    if (!m_pSmuHolder || !*m_pSmuHolder)
        return true;
    Debug() << "CTarsa4xMicrocodeLoader::PowerUpJIR" << std::endl;
    const bool ok = SendSmuMessage(42, 2) && SendSmuMessage(42, 0x10000);
    if (!ok)
        Error() << "CTarsa4xMicrocodeLoader::PowerUpJIR - the SMU did not take the power-up message." << std::endl;
    return ok;
}

bool CTarsa4xMicrocodeLoader::StartMicroEngines(SOC_UCODE_ID, std::uint32_t)
{
    if (!(Tarsa4xHelper() && Tarsa4xHelper()->AutoLoadHookSet())) {
        if (!WaitForAutoLoadComplete())
            return false;
        const bool unhalted = UnHaltMicroEngines(RequestSet(), true);
        const bool doorbells = ProgramDoorbells();
        if (!unhalted || !doorbells)
            return false;
    }
    if (m_bSriovPf && m_sriovLoadMap.count(20)) {
        PowerUpJIR();
        if (!LoadFirmwareBuffer(0x8000, nullptr, 0)) {
            Error() << "Failed to load MMSCH" << std::endl;
            return false;
        }
    }
    return true;
}

bool CTarsa4xMicrocodeLoader::FinishMicroEngineStart()
{
    return WriteMMRegister(0x3049, 0x3C0000);
}

bool CTarsa4xMicrocodeLoader::EnableAutoLoadHooks(bool)
{
    if (Tarsa4xHelper())
        Tarsa4xHelper()->m_bAutoLoadHooks = true;
    return true;
}

bool CTarsa4xMicrocodeLoader::GetRunningUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version)
{
    if (!version)
        return false;
    *version = -1;
    std::uint32_t value = 0;
    if (mask == 0x1)
        value = ReadMMRegister(0xEC03) & 0x3FF;
    else if (mask == 0x10000000 || mask == 0x20000000)
        value = ReadMMRegister(0xEDCC) & 0xFFFFFFF;
    else if (mask == (1ull << 43) || mask == (1ull << 44))
        value = ReadMMRegister(0xE068) & 0xFFFFFFF;
    else
        return false;
    *version = static_cast<std::int32_t>(value);
    return true;
}

bool CTarsa4xMicrocodeLoader::GetSpecialUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version)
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
