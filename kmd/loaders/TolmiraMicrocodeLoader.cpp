// The SoC loaders' shared part, the Tolmira loader's start of its F32 engines, and the load helper that
// hands the security processor the chip's TOC.
#include "kmd/loaders/TolmiraMicrocodeLoader.h"

#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/Poll.h"
#include "kmd/loaders/DevState.h"
#include "kmd/loaders/Osk11AutoLoad.h"
#include "kmd/loaders/SocFirmwareLists.h"

using kmd::Debug;
using kmd::Error;
using kmd::hex;

namespace {

// The 31 ids in the order the security processor receives them.
const std::vector<osk_firmware_id> kTolmiraOrder = {9,  21, 22, 23, 28, 29, 19, 25, 26, 52, 53, 10, 11, 32, 33, 34,
                                                    35, 36, 37, 27, 4,  3,  2,  7,  5,  44, 45, 20, 12, 38, 15};

constexpr std::uint32_t kTolmiraFamilies = (1u << 7) | (1u << 9) | (1u << 10) | (1u << 13);
constexpr std::uint32_t kRlcCntl = 0xEC00, kRlcStatus = 0xEC04, kRlcSrmCntl = 0xEC80, kCpStatus = 0x21A0;

} // namespace

// ---- Load helper ----

bool CTolmiraMicrocodeLoadHelper::GetTocImage(const std::uint8_t** image, std::uint32_t* size)
{
    if (!m_pDevice)
        return false;
    const int family = m_pDevice->GetFamilyCode();
    const std::uint32_t bytes = soc::TocBytes(family);
    if (bytes == 0)
        return false;
    // Zorvat1's B0 TOC is a second image of the chip.
    const std::uint32_t item = soc::IsZorvat1B0(family, m_pDevice->GetInternalRev()) ? 0x10000u | 80010u : 80010u;
    *size = bytes;
    *image = kmd::BuiltInImage(family, kmd::ImageKind::BootItem, item, bytes, "TOC");
    return true;
}

// ---- Shared SoC part ----

CSocMicrocodeLoader::CSocMicrocodeLoader(CKMDDev* device, FamilyLoaderTraits traits, Registers registers,
                                         std::uint32_t families)
    : CFamilyMicrocodeLoader(device, std::move(traits)), m_regs(registers), m_families(families)
{
}

bool CSocMicrocodeLoader::Initialize()
{
    const int family = m_pDevice->GetFamilyCode();
    if (family < 0 || family > 31 || !((m_families >> family) & 1u)) {
        Error() << "Unsupported family " << family << std::endl;
        return false;
    }
    auto helper = std::make_unique<CTolmiraMicrocodeLoadHelper>(m_pDevice);
    helper->m_bProductionKeys = m_bProductionKeys;
    const bool ok = InitializeOsk(std::move(helper));
    if (!ok || !m_pDevice->GetRegAccessor())
        return ok;
    InitializeMicrocodes();
    return ok;
}

void CSocMicrocodeLoader::InitializeMicrocodes()
{
    const soc::ChipFirmware chip = soc::BuildChipFirmware(m_pDevice->GetFamilyCode(), m_pDevice->GetInternalRev());
    if (!chip.initLine)
        return;
    Debug() << chip.initLine << std::endl;
    FillFirmwareTable(chip.list);
    AssignLoadMap(m_defaultLoadMap, chip.native);
    LoadFirmwareConfig("firmware.ucfg");
}

bool CSocMicrocodeLoader::Ready(const char* operation)
{
    if (m_pOsk && m_pHelper && m_pMMIO && m_pState)
        return true;
    Error() << Text("::") << operation << " - the loader was not initialised; nothing is done." << std::endl;
    return false;
}

bool CSocMicrocodeLoader::LoadMicroEngineUcodes(SOC_UCODE_ID mask, std::uint32_t flags)
{
    if (!Ready("LoadMicroEngineUcodes"))
        return false;
    return CFamilyMicrocodeLoader::LoadMicroEngineUcodes(mask, flags);
}

bool CSocMicrocodeLoader::LoadFirmwareBuffer(SOC_UCODE_ID mask, const std::uint8_t* buffer, std::uint32_t size)
{
    if (!Ready("LoadFirmwareBuffer"))
        return false;
    // One image from the caller's buffer or the table; no SMU test, no autoload wait, no start.
    std::vector<OskFirmwareEntry> vector;
    osk_firmware_id id = 0;
    const bool hasId = GetOskFirmwareId(mask, &id);
    if (hasId && ((buffer && size) || TakesImageless(mask))) {
        OskFirmwareEntry e;
        e.firmwareId = id;
        e.image = buffer;
        e.imageBytes = size;
        vector.push_back(e);
        m_imageTable.emplace(id, e);
    } else if (hasId && m_imageTable.count(id)) {
        vector.push_back(m_imageTable[id]);
    }
    const bool ok = m_pOsk->LoadMicroEngineUcodes(vector, 0);
    for (const auto& e : vector)
        if (auto found = m_imageTable.find(e.firmwareId); found != m_imageTable.end())
            found->second.loadAddress = e.loadAddress;
    SetProductionKeys(m_bProductionKeys);
    return ok;
}

bool CSocMicrocodeLoader::LoadBootLoaderBuffer(std::uint32_t id, const std::uint8_t* buffer, std::uint32_t size)
{
    if (!Ready("LoadBootLoaderBuffer"))
        return false;
    return CFamilyMicrocodeLoader::LoadBootLoaderBuffer(id, buffer, size);
}

void CSocMicrocodeLoader::SetProductionKeys(bool production)
{
    CFamilyMicrocodeLoader::SetProductionKeys(production);
    if (SocHelper())
        SocHelper()->m_bProductionKeys = production;
}

bool CSocMicrocodeLoader::GetSpecialUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version)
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

bool CSocMicrocodeLoader::FinishFrameBufferLoad(const RequestSet& request, const std::vector<OskFirmwareEntry>& loaded)
{
    RecordLoadAddresses(loaded);
    SetProductionKeys(m_bProductionKeys);
    BeforeAutoLoadWait();
    if (!WaitForAutoLoadComplete())
        return false;
    UnHaltMicroEngines(request);
    return true;
}

bool CSocMicrocodeLoader::WaitForAutoLoadComplete()
{
    std::uint32_t bootload = 0, rlc = 0;
    const bool done = kmd::PollUntil(
        [&] {
            bootload = ReadMMRegister(m_regs.bootLoadStatus);
            rlc = ReadMMRegister(kRlcStatus);
            return rlc == 0 && (bootload & m_regs.bootLoadDone) == m_regs.bootLoadDone;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(1));
    if (!done) {
        Error() << "WaitForAutoLoadComplete" << m_regs.timeoutLine
                << Text("::WaitForAutoLoadComplete() - Timeout waiting for autoload completion.") << std::endl;
        Debug() << "WaitForAutoLoadComplete" << m_regs.statusLine << " RLC_Status: " << hex(rlc)
                << " RLC_RLCS_BOOTLOAD_STATUS: " << hex(bootload) << std::endl;
        return false;
    }
    Debug() << "WaitForAutoLoadComplete" << m_regs.doneLine << " Successful : RLC_Status: " << 0
            << " RLC_RLCS_BOOTLOAD_STATUS: " << hex(bootload) << " CP Status " << hex(ReadMMRegister(kCpStatus))
            << std::endl;
    return true;
}

bool CSocMicrocodeLoader::IsMicroEngineRunning(osk_firmware_id id)
{
    const std::string p = Prefix("IsMicroEngineRunning");
    struct Halt {
        osk_firmware_id id;
        std::uint32_t reg, bit;
        const char* name;
    };
    const Halt halts[] = {{10, m_regs.sdma0Cntl, 0, "SDMA0"},
                          {2, m_regs.cpMeCntl, 24, "CP CE F32 MCU"},
                          {3, m_regs.cpMeCntl, 26, "CP PFP F32 MCU"},
                          {4, m_regs.cpMeCntl, 28, "CP ME F32 MCU"},
                          {7, m_regs.cpMecCntl, 30, "CP MEC F32 MCU"}};
    for (const auto& h : halts) {
        if (h.id != id)
            continue;
        const bool running = !((ReadMMRegister(h.reg) >> h.bit) & 1u);
        Debug() << p << h.name << (running ? " Running: UcodeId " : " not running: UcodeId ") << id << std::endl;
        return running;
    }
    if (id == 9) {
        if (ReadMMRegister(kRlcCntl) & 1u) {
            Debug() << p << "RLC_G MCU Running: UcodeId " << 9 << std::endl;
            return true;
        }
        Debug() << p << "RLC_G MCU not running: UcodeId " << 9 << "ReadMMRegister( mmRLC_CNTL ):0X"
                << hex(ReadMMRegister(kRlcCntl)) << std::endl;
        return false;
    }
    if (id == 21 || id == 22 || id == 23) {
        ReadMMRegister(kRlcSrmCntl);
        Debug() << p << "SOC_UCODE_ID_RLC_RESTORE_LIST_GPM_MEM (Running): status " << 1 << std::endl;
    }
    return true;
}

bool CSocMicrocodeLoader::AreAllMicroEnginesRunning()
{
    bool running = true;
    for (SOC_UCODE_ID mask : {0x2ull, 0x4ull, 0x1ull, 0x100000ull, 0x8ull, 0x10ull, 0x20ull, 0x40ull}) {
        osk_firmware_id id = 0;
        if (!GetOskFirmwareId(mask, &id))
            continue;
        auto flagged = m_defaultLoadMap.find(id);
        if (flagged == m_defaultLoadMap.end() || !flagged->second)
            continue;
        if (!IsMicroEngineRunning(id)) {
            running = false;
            break;
        }
    }
    Debug() << Text("::AreAllMicroEnginesRunning: Exit. Status:  ") << (running ? 1 : 0) << std::endl;
    return running;
}

// ---- Tolmira ----

CTolmiraMicrocodeLoader::CTolmiraMicrocodeLoader(CKMDDev* device)
    : CSocMicrocodeLoader(device,
                          [] {
                              FamilyLoaderTraits t{"CTolmiraMicrocodeLoader", kTolmiraOrder};
                              t.forceMasks = {0x2000, 0x80000, 0x8000000000ull};
                              return t;
                          }(),
                          Registers{0xEE8D, 0x80000001u, 0x21B6, 0x21B5, 0x128A, 440, 441, 453}, kTolmiraFamilies)
{
}

CMicrocodeLoader* MakeTolmiraMicrocodeLoader(CKMDDev* device)
{
    return new CTolmiraMicrocodeLoader(device);
}

bool CTolmiraMicrocodeLoader::UnHaltMicroEngines(const RequestSet& request)
{
    auto wanted = [&](osk_firmware_id id) {
        auto found = request.find(id);
        return found != request.end() && found->second == 1;
    };
    const std::string p = Prefix("UnHaltMicroEngines");
    Debug() << "UnHaltMicroEngines" << 807 << "  entry." << std::endl;
    bool ok = true;
    struct Step {
        osk_firmware_id id;
        std::uint32_t reg, testBit, keep;
        const char *halted, *running;
    };
    const Step steps[] = {
        {10, 0x128A, 0, ~1u, "SDMA0 not running: Unhalting 0x", "SDMA0 Running: 0x "},
        {2, 0x21B6, 24, 0xFEFFFFFF, "CP CE F32 MCU not running: Unhalting 0x", "CP CE F32 MCU Running: 0x "},
        {3, 0x21B6, 26, 0xFBFFFFFF, "CP PFP F32 MCU not running: unhalting 0x", "CP PFP F32 MCU Running: 0x "},
        {4, 0x21B6, 28, 0xEFFFFFFF, "CP ME F32 MCU not running: unhalting 0x", "CP ME F32 MCU Running: 0x"},
        // Bits 30 and 28: both MEC halts.
        {7, 0x21B5, 30, 0xAFFFFFFF, "CP MEC F32 MCU not running: unhalting 0x", "CP MEC F32 MCU Running: 0x"},
    };
    for (const auto& s : steps) {
        if (!wanted(s.id))
            continue;
        const std::uint32_t value = ReadMMRegister(s.reg);
        if ((value >> s.testBit) & 1u) {
            ok &= WriteMMRegister(s.reg, value & s.keep);
            Debug() << p << s.halted << hex(value & s.keep) << std::endl;
        }
        Debug() << p << s.running << hex(ReadMMRegister(s.reg)) << std::endl;
    }
    if (wanted(22))
        ok &= WriteMMRegister(kRlcSrmCntl, ReadMMRegister(kRlcSrmCntl) | 1u);
    Debug() << "UnHaltMicroEngines" << 956 << "  exit." << std::endl;
    // A write the accessor refused leaves an engine halted: reported instead of passing silently.
    if (!ok)
        Error() << p << "a register write failed; engines may stay halted." << std::endl;
    return ok;
}
