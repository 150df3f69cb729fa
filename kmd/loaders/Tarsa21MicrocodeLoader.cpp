// The Tarsa2x microcode loader: its lists, boot images, engine start and the checks of a load.
#include "kmd/loaders/Tarsa21MicrocodeLoader.h"

#include "kmd/FirmwareDescriptor.h"
#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/MemManager.h"
#include "kmd/Poll.h"
#include "kmd/RegAccessor.h"
#include "kmd/SmuInterface.h"
#include "kmd/loaders/RegAccess.h"
#include "kmd/loaders/Tarsa2xFirmwareLists.h"

using kmd::Debug;
using kmd::Error;
using kmd::hex;

namespace {

struct ChipImages {
    const char* name;
    std::uint32_t sysDrv, keyProd, keyNonProd;
    bool twoTocs;
};
constexpr ChipImages kChips[] = {{"Tarsa21", 137072, 4880, 4208, true},
                                 {"Tarsa22", 128912, 4544, 3200, true},
                                 {"Tarsa23", 120720, 4208, 3200, false},
                                 {"Tarsa24", 116624, 3872, 2864, false}};
constexpr std::uint32_t kTocBytes = 1536, kSosBytes = 82768, kSplBytes = 928, kAsdBytes = 147712;

// Family 3's load order of the frame-buffer load.
const std::vector<osk_firmware_id> kLoadOrder = {1,  9,  41, 21, 22, 23, 28, 29, 19, 25, 26, 10, 11, 32, 33,
                                                 34, 35, 36, 37, 27, 4,  3,  2,  7,  5,  20, 12, 38, 39, 40};

} // namespace

// ---- Load helper ----

int CTarsa21MicrocodeLoadHelper::Chip() const
{
    const int code = m_pDevice ? m_pDevice->GetFamilyCode() : 0;
    return code >= 3 && code <= 6 ? code - 3 : -1;
}

bool CTarsa21MicrocodeLoadHelper::GetTocImage(const std::uint8_t** image, std::uint32_t* size)
{
    const int chip = Chip();
    if (chip < 0)
        return false;
    // Two chips carry a second table of contents for the SR-IOV load; the provider tells them apart by
    // its variant.
    const bool second = kChips[chip].twoTocs && !m_bSriov;
    *image = kmd::BuiltInImage(chip + 3, kmd::ImageKind::BootItem, 80010, kTocBytes, "TOC", !second);
    *size = kTocBytes;
    return true;
}

bool CTarsa21MicrocodeLoadHelper::GetSosImage(const std::uint8_t** image, std::uint32_t* size)
{
    const int chip = Chip();
    if (chip < 0)
        return false;
    *image = kmd::BuiltInImage(chip + 3, kmd::ImageKind::BootItem, 2, kSosBytes, "SOS");
    *size = kSosBytes;
    return true;
}

bool CTarsa21MicrocodeLoadHelper::GetSysDrvImage(const std::uint8_t** image, std::uint32_t* size)
{
    const int chip = Chip();
    if (chip < 0)
        return false;
    *size = kChips[chip].sysDrv;
    *image = kmd::BuiltInImage(chip + 3, kmd::ImageKind::BootItem, 1, *size, "SYS_DRV");
    return true;
}

bool CTarsa21MicrocodeLoadHelper::GetKeyDatabaseImage(const std::uint8_t** image, std::uint32_t* size)
{
    const int chip = Chip();
    if (chip < 0)
        return false;
    Debug() << "Tarsa21 OskKeyDb...Loading " << (m_bProductionKeys ? "Production" : "NonProduction") << " keyDB..."
            << std::endl;
    *size = m_bProductionKeys ? kChips[chip].keyProd : kChips[chip].keyNonProd;
    *image = kmd::BuiltInImage(chip + 3, kmd::ImageKind::BootItem, 40000, *size, "KEY_DB", m_bProductionKeys);
    return true;
}

int CTarsa21MicrocodeLoadHelper::GetSplTableImage(const std::uint8_t** image, std::uint32_t* size)
{
    const int chip = Chip();
    if (chip < 0)
        return -1;
    Debug() << "Tarsa21 Osk SplTable..Loading " << std::endl;
    if (chip == 0) {
        std::uint32_t version = 0xFFFFFFFF;
        if (!ReadMM(0x1607B, version))
            return -1;
        Debug() << "Tarsa21 Getting SplTable...BL version " << hex(version) << std::endl;
        if (version <= 0x210005)
            return -2;
    }
    Debug() << kChips[chip].name << " Getting SplTable... " << std::endl;
    *image = kmd::BuiltInImage(chip + 3, kmd::ImageKind::BootItem, 80000, kSplBytes, "SPL");
    *size = kSplBytes;
    return 0;
}

std::uint32_t CTarsa21MicrocodeLoadHelper::SaveDisplayState()
{
    return SaveDisplayStateAt(0x5001);
}

std::uint32_t CTarsa21MicrocodeLoadHelper::RestoreDisplayState()
{
    return RestoreDisplayStateAt(0x5001);
}

bool CTarsa21MicrocodeLoadHelper::SetUcodeLoadState(std::uint32_t word)
{
    WriteMM(0xC040, word);
    return true;
}

// ---- Loader ----

CTarsa21MicrocodeLoader::CTarsa21MicrocodeLoader(CKMDDev* device)
    : CFamilyMicrocodeLoader(device, FamilyLoaderTraits{"CTarsa21MicrocodeLoader", kLoadOrder, 2})
{
}

CMicrocodeLoader* MakeTarsa21MicrocodeLoader(CKMDDev* device)
{
    return new CTarsa21MicrocodeLoader(device);
}

bool CTarsa21MicrocodeLoader::Initialize()
{
    const int family = m_pDevice->GetFamilyCode();
    if (family < 3 || family > 6) {
        Error() << "Unsupported family " << family << std::endl;
        return false;
    }
    auto helper = std::make_unique<CTarsa21MicrocodeLoadHelper>(m_pDevice);
    helper->m_bProductionKeys = m_bProductionKeys;
    const bool ok = InitializeOsk(std::move(helper));
    if (!ok || !m_pDevice->GetRegAccessor())
        return ok;
    InitializeMicrocodes();
    return ok;
}

void CTarsa21MicrocodeLoader::InitializeMicrocodes()
{
    static const char* const kLines[] = {" TARSA21: Initializing A0 microcodes ", " TARSA22: Initializing A0 microcodes ",
                                         " TARSA23: Initializing A0 microcodes ", " TARSA24: Initializing A0 microcodes "};
    const int family = m_pDevice->GetFamilyCode();
    Debug() << kLines[family - 3] << std::endl;
    const tarsa2x::ChipFirmware chip = tarsa2x::BuildChipFirmware(family);
    AssignLoadMap(m_defaultLoadMap, chip.native);
    AssignLoadMap(m_vfLoadMap, chip.vf);
    AssignLoadMap(m_sriovLoadMap, chip.sriov);
    FillFirmwareTable(chip.list);
    SetNumberOfVfs(4);
    LoadFirmwareConfig("firmware.ucfg");
}

void CTarsa21MicrocodeLoader::SetProductionKeys(bool production)
{
    CFamilyMicrocodeLoader::SetProductionKeys(production);
    if (Tarsa21Helper())
        Tarsa21Helper()->m_bProductionKeys = production;
}

bool CTarsa21MicrocodeLoader::LoadSRIOVUcodes(std::uint32_t flags)
{
    if (Tarsa21Helper())
        Tarsa21Helper()->m_bSriov = true;
    return CFamilyMicrocodeLoader::LoadSRIOVUcodes(flags);
}

const std::uint8_t* CTarsa21MicrocodeLoader::GetAsdImage(std::uint32_t* size)
{
    *size = kAsdBytes;
    return kmd::BuiltInImage(3, kmd::ImageKind::BootItem, 90000, kAsdBytes, "ASD");
}

bool CTarsa21MicrocodeLoader::IsSmuActive()
{
    std::uint32_t flags = 0, scratch = 0;
    ReadSmn(0x3B10024, flags);
    Debug() << "CTarsa21MicrocodeLoader::IsSmuActive() - smnMP1_FIRMWARE_FLAGS = 0x" << hex(flags) << std::endl;
    if (!(flags & 1))
        return false;
    ReadSmn(0x3B10060, scratch);
    Debug() << "CTarsa21MicrocodeLoader::IsSmuActive() - MP1_PUB_SCRATCH0 = 0x" << hex(scratch) << std::endl;
    // The signature a running mini PMFW leaves in bits 16-23 of the scratch register, by family code 3..6.
    static const std::uint32_t kMiniCodes[] = {0x3C, 0x42, 0x3D, 0x4A};
    const int family = m_pDevice->GetFamilyCode();
    if (family < 3 || family > 6) {
        Debug() << "CTarsa21MicrocodeLoader::IsSmuActive() - Not supported family" << std::endl;
        return false;
    }
    if (((scratch >> 16) & 0xFF) == kMiniCodes[family - 3]) {
        Debug() << "CTarsa21MicrocodeLoader::IsSmuActive() - Mini PMFW is running" << std::endl;
        return false;
    }
    return true;
}

bool CTarsa21MicrocodeLoader::BacoCheck()
{
    const std::uint32_t value = ReadMMRegister(0x16681);
    Debug() << "CTarsa21MicrocodeLoader::BacoCheck() " << hex(value) << std::endl;
    return (value >> 8) & 1;
}

bool CTarsa21MicrocodeLoader::ReadFirmwareStatusRegister(SOC_UCODE_ID mask, std::uint32_t* value)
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

bool CTarsa21MicrocodeLoader::SetupSmuDriverBuffer()
{
    CMemManager* memory = m_pDevice->GetMemManager();
    FbAllocationRequest request;
    request.size = 0x4000;
    request.alignment = 0x1000;
    FbAllocationResult result;
    // The block stays allocated: the SMU keeps using it for as long as it runs.
    if (memory && memory->AllocateFbMemory(request, result) && m_pSmuHolder && *m_pSmuHolder) {
        SendSmuMessage(16, static_cast<std::uint32_t>(result.gpuAddress >> 32));
        SendSmuMessage(17, static_cast<std::uint32_t>(result.gpuAddress));
    }
    return true;
}

bool CTarsa21MicrocodeLoader::WaitForAutoLoadComplete()
{
    std::uint32_t bootload = 0, rlc = 0;
    const bool vf = m_pDevice->IsVirtualFunction();
    const bool done = kmd::PollUntil(
        [&] {
            bootload = ReadMMRegister(0xEE8D);
            rlc = ReadMMRegister(0xEC04);
            const bool loaded = vf ? (bootload & 0x80000000u) != 0 : (bootload & 0x80000001u) == 0x80000001u;
            return rlc == 0 && loaded;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(1));
    if (!done) {
        Error() << "WaitForAutoLoadComplete" << 530
                << "CTarsa21MicrocodeLoader::WaitForAutoLoadComplete() - Timeout waiting for autoload completion."
                << std::endl;
        Debug() << "WaitForAutoLoadComplete" << 531 << " RLC_Status: " << hex(rlc) << " RLC_RLCS_BOOTLOAD_STATUS: "
                << hex(bootload) << std::endl;
        return false;
    }
    Debug() << "WaitForAutoLoadComplete" << 548 << " Successful : RLC_Status: " << 0 << " RLC_RLCS_BOOTLOAD_STATUS: "
            << hex(bootload) << " CP Status " << hex(ReadMMRegister(0x21A0)) << std::endl;
    return true;
}

bool CTarsa21MicrocodeLoader::Unhalt(std::uint32_t reg, std::uint32_t haltBits, std::uint32_t clearMask,
                                     const std::string& stopped, const std::string& running)
{
    bool ok = true;
    std::uint32_t value = ReadMMRegister(reg);
    if (value & haltBits) {
        value &= clearMask;
        ok = WriteMMRegister(reg, value);
        Debug() << stopped << hex(value) << std::endl;
    }
    Debug() << running << hex(ReadMMRegister(reg)) << std::endl;
    return ok;
}

bool CTarsa21MicrocodeLoader::UnHaltMicroEngines(const RequestSet& request)
{
    auto wanted = [&](osk_firmware_id id) {
        auto found = request.find(id);
        return found != request.end() && found->second == 1;
    };
    const std::string prefix = "CTarsa21MicrocodeLoader::UnHaltMicroEngines: ";
    bool ok = true;
    Debug() << "UnHaltMicroEngines" << 1380 << "  entry." << std::endl;
    if (wanted(10)) {
        const std::pair<std::uint32_t, const char*> sdma[] = {
            {0x128A, "SDMA0"}, {0x188A, "SDMA1"}, {0x1C02A, "SDMA2"}, {0x1C42A, "SDMA3"}};
        for (auto [reg, name] : sdma)
            ok &= Unhalt(reg, 1, ~1u, prefix + name + " not running: Unhalting 0x", prefix + name + " Running: 0x ");
    }
    if (wanted(19)) {
        Debug() << "UnHaltMicroEngines" << "Reseting RLCV " << std::endl;
        ok &= WriteMMRegister(0xFB47, 1);
        kmd::SleepForMicroseconds(1000);
        ok &= WriteMMRegister(0xFB47, 0);
        Debug() << "UnHaltMicroEngines" << "Unhalting RLCV " << std::endl;
        ok &= WriteMMRegister(0xFB46, 1);
        ok &= WriteMMRegister(0xEC45, 0xF);
    }
    if (wanted(2))
        ok &= Unhalt(0x21B6, 1u << 24, 0xFEFFFFFF, prefix + "CP CE F32 MCU not running: Unhalting 0x",
                     prefix + "CP CE F32 MCU Running: 0x ");
    if (wanted(3))
        ok &= Unhalt(0x21B6, 1u << 26, 0xFBFFFFFF, prefix + "CP PFP F32 MCU not running: unhalting 0x",
                     prefix + "CP PFP F32 MCU Running: 0x ");
    if (wanted(4))
        ok &= Unhalt(0x21B6, 1u << 28, 0xEFFFFFFF, prefix + "CP ME F32 MCU not running: unhalting 0x",
                     prefix + "CP ME F32 MCU Running: 0x");
    if (wanted(7))
        ok &= Unhalt(0x21B5, 1u << 30, 0xAFFFFFFF, prefix + "CP MEC F32 MCU not running: unhalting 0x",
                     prefix + "CP MEC F32 MCU Running: 0x");
    if (wanted(22))
        ok &= WriteMMRegister(0xEC80, ReadMMRegister(0xEC80) | 1);
    Debug() << "UnHaltMicroEngines" << 1521 << "  exit." << std::endl;
    // A write the accessor refused leaves an engine halted: reported instead of answering success.
    if (!ok)
        Error() << "CTarsa21MicrocodeLoader::UnHaltMicroEngines - a register write failed; engines may stay halted."
                << std::endl;
    return ok;
}

bool CTarsa21MicrocodeLoader::IsMicroEngineRunning(osk_firmware_id id)
{
    const std::string p = "CTarsa21MicrocodeLoader::IsMicroEngineRunning: ";
    auto bitClear = [&](std::uint32_t reg, unsigned bit, const char* name) {
        const bool running = !((ReadMMRegister(reg) >> bit) & 1);
        Debug() << p << name << (running ? " Running: UcodeId " : " not running: UcodeId ") << id << std::endl;
        return running;
    };
    switch (id) {
    case 10:
        return bitClear(0x128A, 0, "SDMA0");
    case 11:
        return bitClear(0x188A, 0, "SDMA1");
    case 9:
        if (ReadMMRegister(0xEC00) & 1) {
            Debug() << p << "RLC_G MCU Running: UcodeId " << id << std::endl;
            return true;
        }
        Debug() << p << "RLC_G MCU not running: UcodeId " << id << "ReadMMRegister( mmRLC_CNTL ):0X"
                << hex(ReadMMRegister(0xEC00)) << std::endl;
        return false;
    case 2:
        return bitClear(0x21B6, 24, "CP CE F32 MCU");
    case 3:
        return bitClear(0x21B6, 26, "CP PFP F32 MCU");
    case 4:
        return bitClear(0x21B6, 28, "CP ME F32 MCU");
    case 7:
        return bitClear(0x21B5, 30, "CP MEC F32 MCU");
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

bool CTarsa21MicrocodeLoader::AreAllMicroEnginesRunning()
{
    bool result = true;
    for (SOC_UCODE_ID mask : {0x2ull, 0x4ull, 0x1ull, 0x100000ull, 0x8ull, 0x10ull, 0x20ull, 0x40ull}) {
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
    Debug() << "CTarsa21MicrocodeLoader::AreAllMicroEnginesRunning: Exit. Status:  " << (result ? 1 : 0) << std::endl;
    return result;
}

bool CTarsa21MicrocodeLoader::AreSriovMicroEnginesRunning()
{
    bool result = true;
    for (osk_firmware_id id : {1, 2, 3, 4, 5, 7, 9, 10, 11, 19, 20, 22, 23}) {
        auto found = m_sriovLoadMap.find(id);
        if (found == m_sriovLoadMap.end() || !found->second)
            continue;
        if (!IsMicroEngineRunning(id)) {
            result = false;
            break;
        }
    }
    Debug() << "CTarsa21MicrocodeLoader::AreSriovMicroEnginesRunning: Exit. Status:  " << (result ? 1 : 0) << std::endl;
    return result;
}
