// The root-port end of the link to a graphics card: width changes, secondary bus reset, retrain,
// equalisation status and the initial transmitter presets.
#include "links/RCGFXLink.h"

#include <ostream>

#include "access/PciePortAccess.h"
#include "access/RegFunctions.h"
#include "access/ToolLog.h"
#include "api/ELNDG_DeviceList.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"

using namespace hvx::links;

namespace {
constexpr std::uint32_t kTraining = 0x284;
constexpr std::uint32_t kWidth = 0x288;
constexpr std::uint32_t kState0 = 0x294;
} // namespace

std::uint32_t CRCGFXLink::ReadCoreReg100()
{
    if (UsesPortRegisterMap()) {
        try {
            return PCIE_ReadCoreRegByMap(m_Bn, m_nDevFn, 0x100);
        } catch (const std::exception&) {
            return 0;
        }
    }
    if (UsesPlatformPortAccess())
        return PCIE_ReadCoreReg(m_Bn, m_nDevFn, 0x100, 255);
    if (UsesDualCorePortAccess())
        return PCIE_ReadCoreRegDual(m_Bn, m_nDevFn, 0x100, 255);
    return PCIE_ReadPortIndReg2(m_nSegment, m_Bn, 0, m_nCoreSelector | 0x40);
}

void CRCGFXLink::WriteCoreReg100(std::uint32_t value)
{
    if (UsesPortRegisterMap()) {
        try {
            PCIE_WriteCoreRegByMap(m_Bn, m_nDevFn, 0x100, value);
        } catch (const std::exception&) {
        }
        return;
    }
    if (UsesPlatformPortAccess())
        return PCIE_WriteCoreReg(m_Bn, m_nDevFn, 0x100, value, 255);
    if (UsesDualCorePortAccess())
        return PCIE_WriteCoreRegDual(m_Bn, m_nDevFn, 0x100, value, 255);
    PCIE_WritePortIndReg2(m_nSegment, m_Bn, 0, m_nCoreSelector | 0x40, value);
}

void CRCGFXLink::ScramblingStep(const LinkOptions& options)
{
    const std::uint32_t value = ReadPortReg(kTraining);
    if (options.bDisableScrambling)
        WritePortReg(kTraining, (value & ~0xFu) | 0x8);
    else if (value & 0xF)
        WritePortReg(kTraining, value & ~0x8u);
}

void CRCGFXLink::SaveGfxConfig(const LinkOptions& options, std::uint32_t* saved)
{
    if (!options.bSaveRestoreConfig)
        return;
    for (unsigned i = 0; i < 64; ++i)
        PCI_readdword(0, options.GfxBus, options.GfxDevFn, i * 4, &saved[i]);
}

void CRCGFXLink::RestoreGfxConfig(const LinkOptions& options, const std::uint32_t* saved)
{
    if (!options.bSaveRestoreConfig)
        return;
    for (unsigned i = 0; i < 64; ++i)
        PCI_writedword(0, options.GfxBus, options.GfxDevFn, i * 4, saved[i]);
}

bool CRCGFXLink::WaitWidthDone(const char* where)
{
    return BoundedWait(where, "PCIE_LC_LINK_WIDTH_CNTL", [&] { return !(ReadPortReg(kWidth) & 0x100); });
}

void CRCGFXLink::SetLinkWidth(int width, LinkOptions* options)
{
    if (!options)
        return;
    const std::uint32_t w = static_cast<std::uint32_t>(width) & 7;
    CToolLog::Instance().Debug << std::dec << "CRCGFXLink::SetLinkWidth() - link = " << width << std::endl;
    CELNDG_ResourceAccess* gfx = options->bGfxDeviceBelow ? options->pGfxAccess : nullptr;
    if (gfx)
        gfx->WaitWhileGfxBusy();
    std::uint32_t saved[64] = {};
    SaveGfxConfig(*options, saved);
    std::uint32_t b = 0;
    if (gfx) {
        b = gfx->PCIEPortRegRead32(0xB0);
        gfx->PCIEPortRegWrite32(0xB0, b & ~1u);
    }
    const std::uint32_t c = ReadCoreReg100();
    WriteCoreReg100(c | 1);
    ScramblingStep(*options);
    const std::uint32_t v = (ReadPortReg(kWidth) & ~7u) | w;
    WritePortReg(kWidth, v);
    WritePortReg(kWidth, v | 0x100);
    if (gfx) {
        std::uint32_t unused = 0;
        PCI_readdword(0, options->GfxBus, options->GfxDevFn, 0, &unused);
    }
    WaitWidthDone("CRCGFXLink::SetLinkWidth()");
    RestoreGfxConfig(*options, saved);
    WriteCoreReg100(c);
    if (gfx)
        gfx->PCIEPortRegWrite32(0xB0, b);
}

void CRCGFXLink::SetShortLinkWidth(int width, LinkOptions* options)
{
    if (!options || IsGenericPathPort())
        return;
    const std::uint32_t w = static_cast<std::uint32_t>(width) & 7;
    CToolLog::Instance().Debug << std::dec << "CRCGFXLink::SetShortLinkWidth() - link = " << width << std::endl;
    CELNDG_ResourceAccess* gfx = options->bGfxDeviceBelow ? options->pGfxAccess : nullptr;
    if (gfx)
        gfx->WaitWhileGfxBusy();
    std::uint32_t saved[64] = {};
    SaveGfxConfig(*options, saved);
    ScramblingStep(*options);
    if (gfx)
        gfx->PCIEPortRegWrite32(0xA2, (gfx->PCIEPortRegRead32(0xA2) & ~7u) | w);
    const std::uint32_t v = ReadPortReg(kWidth);
    WritePortReg(kWidth, w);
    WritePortReg(kWidth, w | 0x100 | (v & ~7u));
    if (gfx) {
        std::uint32_t unused = 0;
        PCI_readdword(0, options->GfxBus, options->GfxDevFn, 0, &unused);
    }
    WaitWidthDone("CRCGFXLink::SetShortLinkWidth()");
    RestoreGfxConfig(*options, saved);
}

void CRCGFXLink::SetUpDownLinkWidth(int width, LinkOptions* options)
{
    if (!options)
        return;
    const std::uint32_t w = static_cast<std::uint32_t>(width) & 7;
    const char* where = "CRCGFXLink::SetUpDownLinkWidth()";
    WritePortReg(kWidth, (ReadPortReg(kWidth) & ~0x100u) | 0x1000);
    WritePortReg(kWidth, ReadPortReg(kWidth) & ~0x2800u);
    WriteCoreReg100(ReadCoreReg100() | 1);
    CELNDG_ResourceAccess* gfx = options->bGfxDeviceBelow ? options->pGfxAccess : nullptr;
    if (gfx)
        gfx->WaitWhileGfxBusy();
    const std::uint32_t f = ReadPortReg(kWidth);
    const std::uint32_t v = (f & ~7u) | w;
    WritePortReg(kWidth, v);
    WritePortReg(kWidth, v | 0x20400);
    if (gfx)
        gfx->WXF_PCIEregpw32(0xB1, gfx->WXF_PCIEregpr32(0xB1) | 0x800000);
    WritePortReg(kWidth, v | 0x20500);
    BoundedWait(where, "Link Training", [&] {
        std::uint16_t status = 0xFFFF;
        PCI_readword(m_nSegment, m_Bn, m_nDevFn, 0x6A, &status);
        return !(status & 0x800);
    });
    WaitWidthDone(where);
    WriteCoreReg100(ReadCoreReg100() & ~1u);
    WritePortReg(kWidth, (ReadPortReg(kWidth) & ~0x20400u) | (f & 0x20400u));
}

bool CRCGFXLink::SecondaryBusReset(int speed)
{
    CToolLog::Instance().Debug << std::dec << "\n\nPerforming a secondary bus reset with target link speed = Gen #" << speed
                               << "\n\n"
                               << std::endl;
    if (!m_pDevice)
        return false;
    const std::uint32_t lc2 = m_pDevice->ReadPCIReg32(0x88);
    m_pDevice->WritePCIReg32(0x88, (lc2 & ~0xFu) | (static_cast<std::uint32_t>(speed) & 0xF));
    const std::uint32_t bc = m_pDevice->ReadPCIReg32(0x3C);
    // Bridge Control is the upper half of the dword at 0x3C; its bit 6 is bit 22 of that dword.
    m_pDevice->WritePCIReg32(0x3C, bc | 0x400000);
    SleepMs(1);
    m_pDevice->WritePCIReg32(0x3C, m_pDevice->ReadPCIReg32(0x3C) & ~0x400000u);
    SleepMs(1);
    return true;
}

bool CRCGFXLink::RetrainLink(int speed)
{
    if (!m_pDevice)
        return false;
    const std::uint32_t lc2 = m_pDevice->ReadPCIReg32(0x88);
    m_pDevice->WritePCIReg32(0x88, (lc2 & ~0xFu) | (static_cast<std::uint32_t>(speed) & 0xF));
    // Link Control only: the Link Status half of the dword holds write-1-to-clear bits.
    m_pDevice->WritePCIReg16(0x68, static_cast<std::uint16_t>(m_pDevice->ReadPCIReg16(0x68) | 0x20));
    SleepMs(1);
    for (int read = 0; read < 40; ++read) {
        if (!(m_pDevice->ReadPCIReg16(0x68) & 0x20)) {
            SleepMs(1);
            return true;
        }
        if (read < 39)
            SleepMs(200);
    }
    SleepMs(1);
    return false;
}

bool CRCGFXLink::RetrainWithEqualization(int speed, bool bypass)
{
    int current = -1;
    GetPCIELinkSpeed(&current);
    if (speed == 0 || speed == 1)
        return false;
    if (speed == current)
        return true;
    std::uint32_t caps = 0;
    if (speed > 4 || speed < 0) {
        PCI_readdword(m_nSegment, m_Bn, m_nDevFn, 0x64, &caps);
        return false;
    }
    const std::uint32_t s = static_cast<std::uint32_t>(speed) + 1;
    PCI_readdword(m_nSegment, m_Bn, m_nDevFn, 0x64, &caps);
    if ((caps & 0xF) < s)
        return false;
    if (!m_pDevice)
        return false;
    vestrel::CPCIECaps pcie(m_pDevice);
    if (!pcie.m_bFound)
        return false;
    const std::uint32_t control32 = m_pDevice->ReadPCIReg32(0x508);
    const std::uint32_t caps32 = m_pDevice->ReadPCIReg32(0x504);
    if (bypass && s == 5 && (caps32 & 3) == 1)
        m_pDevice->WritePCIReg32(0x508, control32 & ~3u);
    m_pDevice->WritePCIReg32(0x274, m_pDevice->ReadPCIReg32(0x274) | 1);
    pcie.SetLinkControl2(static_cast<std::uint16_t>((pcie.GetLinkControl2() & ~0xFu) | s));
    pcie.SetLinkControl(static_cast<std::uint16_t>(pcie.GetLinkControl() | 0x20));
    for (int read = 0; read < 40; ++read) {
        if (!(pcie.GetLinkControl() & 0x20))
            break;
        SleepMs(25);
    }
    return CheckEqualizationComplete(speed);
}

bool CRCGFXLink::CheckEqualizationComplete(int speed)
{
    CToolLog& log = CToolLog::Instance();
    const std::uint32_t state = UsesPortRegisterMap() ? (ReadPortReg(kState0) & 0x3F) : 0;
    std::uint16_t status = 0;
    PCI_readword(m_nSegment, m_Bn, m_nDevFn, 0x6A, &status);
    const unsigned current = status & 0xF;
    if (state != 0x10) {
        log.Debug << std::dec << "Link is not in state 0x10" << std::endl;
        return false;
    }
    if (current < 3 || current > 5) {
        log.Debug << std::dec << "Link is in gen " << current << std::endl;
        return false;
    }
    log.Debug << std::dec << "Link is in gen" << current << std::endl;
    if (!m_pDevice)
        return false;
    switch (speed) {
    case 2: return (m_pDevice->ReadPCIReg16(0x8A) & 0x1E) == 0x1E;
    case 3: return (m_pDevice->ReadPCIReg16(0x41C) & 0xF) == 0xF;
    case 4: return (m_pDevice->ReadPCIReg16(0x50C) & 0xF) == 0xF;
    default: return true;
    }
}

bool CRCGFXLink::GetEqualizationPhaseStatus(int, int rate, int phase, std::uint32_t* status)
{
    if (status)
        *status = 0;
    m_bPhaseResult[0] = m_bPhaseResult[1] = m_bPhaseResult[2] = true;
    if (rate < 3 || rate > 5 || !m_pDevice)
        return true;
    CToolLog& log = CToolLog::Instance();
    const std::uint16_t offsets[] = {0x8A, 0x41C, 0x50C};
    const std::uint16_t word = m_pDevice->ReadPCIReg16(offsets[rate - 3]);
    if (rate >= 4 && status)
        *status = word;
    log.Debug << std::dec << "---- GEN" << rate << " EQ ----" << std::endl;
    const unsigned base = rate == 3 ? 1 : 0;
    bool& result = m_bPhaseResult[rate - 3];
    if (phase >= 1 && phase <= 3) {
        result = (word >> (base + static_cast<unsigned>(phase))) & 1;
        log.Debug << std::dec << "Phase " << phase << " " << (result ? "Successful" : "Failed") << std::endl;
    } else if (phase == 4) {
        result = (word >> base) & 1;
        log.Debug << std::dec << "EQ " << (result ? "Complete!" : "Incomplete!") << std::endl;
    }
    if (!result && status)
        *status = 0;
    return result;
}

void CRCGFXLink::SetInitialTxPresets(int lane, int rate, int up, bool setUp, int down, bool setDown)
{
    if (!m_pDevice || lane < 0 || lane > 31)
        return;
    CToolLog& log = CToolLog::Instance();
    const std::uint32_t u = static_cast<std::uint32_t>(up), d = static_cast<std::uint32_t>(down);
    if (rate == 3) {
        log.Debug << std::dec << " port " << m_nPortIndex << ", Gen " << 3 << ", set initial usp tx preset #" << up
                  << ", dsp tx_preset #" << down << std::endl;
        const std::uint16_t offset = static_cast<std::uint16_t>(0x27C + 2 * lane);
        std::uint16_t value = m_pDevice->ReadPCIReg16(offset);
        if (setDown)
            value = static_cast<std::uint16_t>((value & ~0x7Fu) | (d & 0xF) | ((d & 7) << 4));
        if (setUp)
            value = static_cast<std::uint16_t>((value & ~0x7F00u) | ((u & 0xF) << 8) | ((u & 7) << 12));
        m_pDevice->WritePCIReg16(offset, value);
    } else if (rate == 4 || rate == 5) {
        log.Debug << std::dec << "\tport #" << m_nPortIndex << ", Gen#" << rate << ", set initial usp tx preset #" << up
                  << ", set initial dsp tx preset #" << down << std::endl;
        const std::uint16_t offset = static_cast<std::uint16_t>((rate == 4 ? 0x430 : 0x520) + lane);
        std::uint8_t value = m_pDevice->ReadPCIReg8(offset);
        if (setDown)
            value = static_cast<std::uint8_t>((value & 0xF0) | (d & 0xF));
        if (setUp)
            value = static_cast<std::uint8_t>((value & 0x0F) | ((u & 0xF) << 4));
        m_pDevice->WritePCIReg8(offset, value);
    }
}
