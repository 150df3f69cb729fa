// The Xerrin loader: chip switch with the RS64 choice, the SMU message before the autoload wait, and the
// start of SDMA, the F32 or RS64 command processor and the MES pipes.
#include "kmd/loaders/XerrinMicrocodeLoader.h"

#include "kmd/KMDDev.h"
#include "kmd/KmdLog.h"
#include "kmd/Poll.h"
#include "kmd/loaders/SocFirmwareLists.h"

using kmd::Debug;
using kmd::Error;
using kmd::hex;

namespace {

// The 48 ids in the order the security processor receives them.
const std::vector<osk_firmware_id> kXerrinOrder = {42, 43, 9,  21, 22, 23, 28, 29, 19, 25, 26, 52, 53, 10, 11, 32,
                                                   33, 34, 35, 36, 37, 27, 4,  3,  2,  7,  5,  58, 62, 63, 57, 60,
                                                   61, 59, 64, 65, 66, 67, 44, 45, 20, 12, 38, 15, 70, 71, 72, 39};
constexpr std::uint32_t kXerrinFamilies = 0x3984000; // 14, 19, 20, 23, 24, 25
constexpr std::uint32_t kCpMeCntl = 0xA803, kCpMecCntl = 0xA802, kMecRs64Cntl = 0xC904, kGrbmGfxCntl = 0xA900;
constexpr std::uint32_t kSdma0Cntl = 0xF89A;

} // namespace

CXerrinMicrocodeLoader::CXerrinMicrocodeLoader(CKMDDev* device)
    : CSocMicrocodeLoader(device,
                          [] {
                              FamilyLoaderTraits t{"CXerrinMicrocodeLoader", kXerrinOrder};
                              t.forceMasks = {0x2000, 0x8000000000ull, 0x80000};
                              t.unsupportedIdText = "CXerrinMicrocodeLoader::LoadFirmwareImage - FwId not supported ";
                              return t;
                          }(),
                          Registers{0xEE7E, 0x80000008u, kCpMeCntl, kCpMecCntl, kSdma0Cntl, 560, 561, 573},
                          kXerrinFamilies)
{
}

CMicrocodeLoader* MakeXerrinMicrocodeLoader(CKMDDev* device)
{
    return new CXerrinMicrocodeLoader(device);
}

void CXerrinMicrocodeLoader::InitializeMicrocodes()
{
    CSocMicrocodeLoader::InitializeMicrocodes();
    // On this family the configuration's CPC_ARCH switch asks for the RS64 command processor.
    if (m_bUseF32Ucodes) {
        Debug() << "Using RS64 ucodes" << std::endl;
        AssignLoadMap(m_defaultLoadMap, soc::Rs64Adjustment());
    } else {
        Debug() << "Using F32 ucodes" << std::endl;
    }
}

void CXerrinMicrocodeLoader::BeforeLoadedCheck()
{
    std::int32_t version = 0;
    if (GetRunningUcodeVersion(0x80000000000ull, &version) && version != 0)
        Debug() << "CXerrinMicrocodeLoader::LoadMicroEngineUcodes() - IMU may be already loaded, Version : 0x"
                << hex(static_cast<std::uint32_t>(version)) << std::endl;
}

void CXerrinMicrocodeLoader::BeforeAutoLoadWait()
{
    // The answer is not part of the load's result.
    if (m_pSmuHolder && *m_pSmuHolder)
        SendSmuMessage(0x16, 1);
}

bool CXerrinMicrocodeLoader::LoadAsd(const std::uint8_t* image, std::uint32_t size)
{
    if (!Ready("LoadAsd"))
        return false;
    if (StateItem(8) != 0) {
        Debug() << " Asd already loaded " << std::endl;
        return true;
    }
    if (!image) {
        Debug() << " Invalid ASD buffer " << std::endl;
        return false;
    }
    const bool ok = m_pOsk->LoadAsd(image, size, &m_asdSession);
    if (ok)
        SetStateItem(8, 1);
    return ok;
}

bool CXerrinMicrocodeLoader::GetRunningUcodeVersion(SOC_UCODE_ID mask, std::int32_t* version)
{
    if (!version)
        return false;
    *version = -1;
    std::uint32_t value = 0;
    auto select = [&](std::uint32_t engine) {
        WriteMMRegister(kGrbmGfxCntl, (ReadMMRegister(kGrbmGfxCntl) & 0x0FFFFFF3) | engine);
    };
    if (mask == 0x10) {
        select(0);
        value = ReadMMRegister(0xF861) & 0x3FF;
    } else if (mask == 0x20) {
        select(0);
        value = ReadMMRegister(0xF862) & 0x3FF;
    } else if (mask == 0x40) {
        select(4);
        value = ReadMMRegister(0xF862) & 0x3FF;
    } else if (mask == 0x10000000 || mask == 0x20000000) {
        value = ReadMMRegister(0xEDCC);
    } else if (mask == 0x80000000000ull || mask == 0x100000000000ull) {
        value = ReadMMRegister(0xE068) & 0x0FFFFFFF;
    } else {
        return false;
    }
    *version = static_cast<std::int32_t>(value);
    return true;
}

bool CXerrinMicrocodeLoader::UnHaltMicroEngines(const RequestSet& request)
{
    auto wanted = [&](osk_firmware_id id) {
        auto found = request.find(id);
        return found != request.end() && found->second == 1;
    };
    const std::string p = Prefix("UnHaltMicroEngines");
    bool ok = true;
    Debug() << "UnHaltMicroEngines" << 945 << "  entry." << std::endl;
    if (wanted(44)) {
        std::uint32_t value = ReadMMRegister(kSdma0Cntl);
        if (value & 1u) {
            value &= 0xFFFFDFFE;
            ok &= WriteMMRegister(kSdma0Cntl, value);
        }
        Debug() << p << "SDMA0 Running: 0x" << hex(value) << std::endl;
    }
    // PFP and ME halts; the CE halt stays as it is.
    const std::uint32_t me = ReadMMRegister(kCpMeCntl) & ~((1u << 26) | (1u << 28));
    ok &= WriteLogged(kCpMeCntl, me, p + "CP_ME_CNTL : 0x");
    if (!m_bUseF32Ucodes) {
        const std::uint32_t mec = ReadMMRegister(kCpMecCntl);
        if (mec & (1u << 30))
            ok &= WriteLogged(kCpMecCntl, mec & ~(1u << 30), p + "CP_MEC_CNTL : 0x");
    } else {
        ok &= WriteLogged(kMecRs64Cntl, (ReadMMRegister(kMecRs64Cntl) & 0xBFF0FFEF) | 0x3C000000,
                          p + "CP_MEC_RS64_CNTL : 0x");
        struct Engine {
            osk_firmware_id id;
            std::uint32_t lo, hi, restart;
            const char *loText, *hiText;
        };
        const Engine gfx[] = {
            {57, 0x30A4, 0x30B9, 0xC0000, "CP_PFP_PRGRM_CNTR_START : 0x", "CP_PFP_PRGRM_CNTR_START_HI : 0x"},
            {58, 0x30A5, 0x30D9, 0x300000, "CP_ME_PRGRM_CNTR_START : 0x", "CP_ME_PRGRM_CNTR_START_HI : 0x"},
        };
        for (const auto& e : gfx) {
            const std::uint64_t start = StartAddress(e.id);
            for (std::uint32_t pipe = 0; pipe < 2; ++pipe) {
                ok &= WriteLogged(kGrbmGfxCntl, pipe, p + "GRBM_GFX_CNTL : 0x");
                ok &= WriteProgramCounter(e.lo, e.hi, start, p + e.loText, p + e.hiText);
            }
            ok &= WriteMMRegister(kGrbmGfxCntl, 0);
            Debug() << p << "GRBM_GFX_CNTL : 0x0" << std::endl;
            ok &= PulseMeCntl(e.restart);
        }
        const std::uint64_t mec = StartAddress(59);
        for (std::uint32_t pipe = 0; pipe < 4; ++pipe) {
            ok &= WriteLogged(kGrbmGfxCntl, 4 | pipe, p + "GRBM_GFX_CNTL : 0x");
            ok &= WriteProgramCounter(0xC900, 0xC938, mec, p + "CP_MEC_RS64_PRGRM_CNTR_START : 0x",
                                      p + "CP_MEC_RS64_PRGRM_CNTR_START_HI : 0x");
        }
        ok &= WriteMMRegister(kGrbmGfxCntl, 0);
        Debug() << p << "GRBM_GFX_CNTL : 0x0" << std::endl;
    }
    if (wanted(22))
        ok &= WriteMMRegister(0xEC80, ReadMMRegister(0xEC80) | 1u);
    if (wanted(25))
        ok &= StartMesPipes();
    Debug() << "UnHaltMicroEngines" << 1178 << "  exit." << std::endl;
    kmd::SleepForMicroseconds(1000);
    Debug() << "UnHaltMicroEngines" << 1186 << "  exit." << std::endl;
    if (!ok)
        Error() << p << "a register write failed; engines may stay halted." << std::endl;
    return ok;
}
