// Links of the upstream switch port on graphics cards: register access through the GPU behind the
// switch, speed and width changes, rate modes and the extended speed mode.
#include "links/SWGFXLinks.h"

#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>

#include "access/RegFunctions.h"
#include "access/ToolLog.h"
#include "api/ELNDG_DeviceList.h"
#include "pci/PCICaps.h"
#include "pci/PCIDevice.h"

using namespace hvx::links;

namespace {
constexpr std::uint32_t kWidth = 0x288;
constexpr std::uint32_t kSpeed = 0x290;
constexpr std::uint32_t kCntl6 = 0x2EC;
constexpr std::uint32_t kTrigger = 0x414;

const char* kGen[] = {"GEN1", "GEN2", "GEN3", "GEN4", "GEN5"};
} // namespace

CSWGFXPelm10::CSWGFXPelm10(vestrel::CPCIDevice* device) : CRCGeneric(device)
{
    m_pGfxAccess = nullptr;
    m_bGfxAccessFound = false;
    // The list stays for the object's life: its end stops the library that the access object uses.
    m_pDeviceList = std::make_unique<CELNDG_DeviceList>();
    if (m_nSecBus != 0xFF && m_nSubBus != 0xFF) {
        for (unsigned bus = m_nSecBus; bus <= m_nSubBus && !m_pGfxAccess; ++bus) {
            for (std::uint32_t i = 0; i < m_pDeviceList->GetCount(); ++i) {
                DeviceRecord* record = nullptr;
                if (m_pDeviceList->GetDevice(i, &record) && record && record->bus == bus) {
                    m_pOwnedAccess = std::make_unique<CELNDG_ResourceAccess>(*record);
                    m_pGfxAccess = m_pOwnedAccess.get();
                    m_bGfxAccessFound = true;
                    break;
                }
            }
        }
    }
    if (!m_pGfxAccess)
        throw std::runtime_error("CSWGFXPelm10 class cannot find GFX resource");
    Setup();
}

CSWGFXPelm10::~CSWGFXPelm10() = default;

void CSWGFXPelm10::Setup()
{
    m_Options.bTargetSpeedOverrideOffered = true;
    m_Options.bUseTargetSpeedOverride = true;
    m_Options.bPrivateRegisterOffered = false;
    m_Options.bUsePrivateRegister = false;
    m_Options.bGenericOffered = false;
    m_Options.bUseRetrain = false;
    m_Options.bForceDisableHWSpeedChangeOffered = true;
    m_Options.bForceDisableHWSpeedChange = GetForceDisableHWSpeedChange();
    m_Options.bUpDownReconfig = true;
    m_Options.bShortReconfig = false;
    m_Options.bLongReconfig = false;
}

const CSWGFXPelm10::Traits& CSWGFXPelm10::GetTraits() const
{
    static const Traits traits{"CSWGFXPelm10", "CRCGFXPelm10", 0x11140000, 2, 2, 3, 3, 9, false, 8, false, 9, 9,
                               false};
    return traits;
}

std::uint32_t CSWGFXPelm10::Read(std::uint32_t offset)
{
    return m_pGfxAccess->SMNRegRead32(GetTraits().base + offset);
}

void CSWGFXPelm10::Write(std::uint32_t offset, std::uint32_t value)
{
    m_pGfxAccess->SMNRegWrite32(GetTraits().base + offset, value);
}

int CSWGFXPelm10::DecodeSpeed(std::uint32_t s) const
{
    const unsigned field = (s >> 13) & 3;
    return field == 1 || field == 2 ? static_cast<int>(field) : 0;
}

bool CSWGFXPelm10::GetPCIELinkSpeed(int* speed)
{
    const std::uint32_t s = Read(kSpeed);
    if (s == 0xFFFFFFFF)
        return false;
    if (speed)
        *speed = DecodeSpeed(s);
    return true;
}

bool CSWGFXPelm10::SetPCIELinkSpeed(int speed, LinkOptions* options)
{
    const Traits& tr = GetTraits();
    int current = -1;
    if (GetPCIELinkSpeed(&current) && current == speed)
        return true;
    if (!options)
        return false;
    if (options->bUsePrivateRegister)
        return SetPCIELinkSpeedPrivateRegister(speed, options);
    if (!options->bUseTargetSpeedOverride)
        return false;
    CToolLog& log = CToolLog::Instance();
    const bool pelm20 = tr.enableBit == 3;
    std::uint32_t s = Read(kSpeed);
    if (pelm20)
        s = (s & ~((1u << 6) | (1u << 7) | (1u << 9))) | (1u << 6) | (1u << 9);
    else
        s = (s & ~((1u << 5) | (1u << 6) | (1u << 8))) | (1u << 5) | (1u << 8);
    Write(kSpeed, s);
    if (speed == 1 || speed == 2 || (pelm20 && speed == 3))
        Write(kSpeed, s | (1u << (speed - 1)));
    Write(kSpeed, Read(kSpeed) | (1u << tr.enableBit));
    const int code = speed >= 0 && speed <= tr.maxCode ? speed : 0;
    s = (Read(kSpeed) & ~(tr.targetMask << tr.targetShift)) | (static_cast<std::uint32_t>(code) << tr.targetShift);
    Write(kSpeed, s);
    Write(kSpeed, Read(kSpeed) | (1u << tr.initiateBit));
    for (int i = 0; i < 5; ++i) {
        SleepMs(1);
        s = Read(kSpeed);
    }
    s = Read(kSpeed);
    bool l1 = false;
    if (m_pDevice) {
        vestrel::CPCIECaps caps(m_pDevice);
        l1 = caps.m_bFound && caps.IsASPML1Enabled();
    }
    const std::uint32_t enable = 1u << tr.enableBit;
    if (s & (1u << tr.initiateBit)) {
        s = (l1 ? (s | enable) : (s & ~enable)) & ~(1u << tr.initiateBit);
        Write(kSpeed, s);
        log.Error << std::dec << tr.name << "::SetPCIELinkSpeed() : LC_INITIATE_LINK_SPEED_CHANGE not clear" << std::endl;
        return false;
    }
    Write(kSpeed, l1 ? (s | enable) : (s & ~enable));
    if (DecodeSpeed(Read(kSpeed)) == code)
        return true;
    log.Error << std::dec << tr.name << "::SetPCIELinkSpeed() : Link speed switch to " << kGen[code] << " failed" << std::endl;
    return false;
}

bool CSWGFXPelm10::SetPCIELinkSpeedPrivateRegister(int speed, LinkOptions* options)
{
    const Traits& tr = GetTraits();
    if (!m_pDevice || !options || !options->bUsePrivateRegister)
        return false;
    vestrel::CPCIECaps caps(m_pDevice);
    if (!caps.m_bFound || speed < 0 || speed > 4)
        return false;
    SetTargetLinkSpeed(speed);
    const std::uint32_t reg = tr.privateInTrigger ? kTrigger : kSpeed;
    Write(reg, Read(reg) | (1u << tr.privateInitiateBit));
    if (static_cast<int>(caps.GetLinkStatus() & 0xF) - 1 == speed)
        return true;
    CToolLog::Instance().Error << tr.name << "::SetPCIELinkSpeedPrivateRegister() : Target Link speed not reached, target = "
                               << speed << std::endl;
    return false;
}

bool CSWGFXPelm10::GetESMSpeedOf(const char* className, int* speed)
{
    CToolLog& log = CToolLog::Instance();
    int current = -1;
    if (!GetPCIELinkSpeed(&current) || current != 3) {
        log.Debug << std::dec << className << "::GetESMSpeed() - Not in Gen4 speed." << std::endl;
        return false;
    }
    const std::uint32_t value = m_pDevice ? m_pDevice->ReadPCIReg32(0x3D0) : 0xFFFFFFFF;
    log.Debug << std::dec << className << "::GetESMSpeed() - Esm Register value." << std::hex << value << std::dec << std::endl;
    if (value != 0xFFFFFFFF && (value & 0x8000)) {
        if (speed)
            *speed = 16 + (static_cast<int>((value >> 8) & 0x7F) - 32) / 10;
        return true;
    }
    log.Debug << std::dec << className << "::GetESMSpeed() - Esm Not enabled." << std::endl;
    return false;
}

void CSWGFXPelm10::GetLinkTypeName(char* buffer, std::size_t capacity)
{
    char text[64];
    const DeviceRecord& r = m_pGfxAccess->GetRecord();
    std::snprintf(text, sizeof text, "SW UP (EP GFX %d:%d:%d)", int(r.bus), int(r.device), int(r.function));
    CopyName(buffer, capacity, text);
}

bool CSWGFXPelm10::GetShortReconfig()
{
    return (Read(kWidth) >> 11) & 1;
}

bool CSWGFXPelm10::IsRenegotiationSupported()
{
    return (Read(kWidth) >> GetTraits().renegotiationBit) & 1;
}

bool CSWGFXPelm10::IsLinkSupported()
{
    std::uint16_t vendor = 0xFFFF;
    PCI_readword(m_nSegment, m_Bn, m_nDevFn, 0, &vendor);
    if (!IsKnownVendor(vendor) || !m_pDevice)
        return false;
    vestrel::CPCIECaps caps(m_pDevice);
    return caps.m_bFound && caps.GetDevicePortType() == 5;
}

void CSWGFXPelm10::SetShortReconfig(bool enable)
{
    const std::uint32_t w = Read(kWidth);
    Write(kWidth, enable ? (w | 0x800) : (w & ~0x800u));
}

void CSWGFXPelm10::WaitIdleForWidthChange(bool)
{
    BoundedWait("CSWGFXPelm10::WaitIdle()", "0x8010",
                [&] { return !(m_pGfxAccess->MMRegRead32(0x8010) & 0x80000000u); });
}

void CSWGFXPelm10::SetShortLinkWidth(int width, LinkOptions*)
{
    const std::uint32_t w = static_cast<std::uint32_t>(width) & 7;
    CToolLog::Instance().Debug << GetTraits().name << "::SetShortLinkWidth() - link = " << width << std::endl;
    WaitIdleForWidthChange(false);
    Write(kWidth, (Read(kWidth) & ~7u) | w | 0x100);
    BoundedWait((std::string(GetTraits().name) + "::SetShortLinkWidth()").c_str(), "PCIE_LC_LINK_WIDTH_CNTL",
                [&] { return !(Read(kWidth) & 0x100); });
}

void CSWGFXPelm10::SetLinkWidth(int width, LinkOptions*)
{
    const std::uint32_t w = static_cast<std::uint32_t>(width) & 7;
    CToolLog::Instance().Debug << GetTraits().widthName << "::SetLinkWidth() - link = " << width << std::endl;
    WaitIdleForWidthChange(false);
    Write(kWidth, (Read(kWidth) & ~(7u | 0x400 | 0x1000)) | w | 0x100 | 0x2000);
    BoundedWait((std::string(GetTraits().name) + "::SetLinkWidth()").c_str(), "PCIE_LC_LINK_WIDTH_CNTL",
                [&] { return !(Read(kWidth) & 0x100); });
}

void CSWGFXPelm10::SetUpDownLinkWidth(int width, LinkOptions*)
{
    const std::uint32_t w = static_cast<std::uint32_t>(width) & 7;
    CToolLog::Instance().Debug << GetTraits().name << "::SetUpDownLinkWidth(), target = " << width << std::endl;
    WaitIdleForWidthChange(true);
    std::uint32_t v = Read(kWidth);
    const std::uint32_t bit10 = v & 0x400;
    Write(kWidth, (v & ~(0x100u | 0x800 | 0x2000)) | 0x400 | 0x1000);
    Write(kWidth, (Read(kWidth) & ~7u) | w | 0x100);
    for (int i = 0; i < 5; ++i) {
        SleepMs(1);
        Read(kWidth);
    }
    v = Read(kWidth);
    Write(kWidth, (v & ~(0x100u | 0x400)) | bit10);
}

bool CSWGFXPelm10::IsPCIELinkWidthSupported(int width)
{
    if (width == 5 || width < 1 || width > 6)
        return false;
    std::uint32_t caps = 0;
    PCI_readdword(m_nSegment, m_Bn, m_nDevFn, 0x64, &caps);
    return ((caps >> 4) & 0x3F) >= LanesOfWidthCode(width);
}

bool CSWGFXPelm10::GetForceDisableHWSpeedChange()
{
    const Traits& tr = GetTraits();
    return (Read(tr.forceInTrigger ? kTrigger : kSpeed) >> tr.forceBit) & 1;
}

bool CSWGFXPelm10::SetForceDisableHWSpeedChange(bool on)
{
    const Traits& tr = GetTraits();
    const std::uint32_t reg = tr.forceInTrigger ? kTrigger : kSpeed;
    const std::uint32_t value = Read(reg);
    Write(reg, on ? (value | (1u << tr.forceBit)) : (value & ~(1u << tr.forceBit)));
    return true;
}

bool CSWGFXPelm10::SetRateMode(bool enable, int rate)
{
    std::uint32_t v = Read(kCntl6);
    if (rate >= 0 && rate <= 2)
        v = enable ? (v | (1u << (2 * rate))) : (v & ~(1u << (2 * rate)));
    Write(kCntl6, v);
    return true;
}

bool CSWGFXPelm10::ReadRateModes()
{
    const std::uint32_t v = Read(kCntl6);
    for (int rate = 0; rate < 3; ++rate)
        m_Options.RateMode1[rate] = (v >> (2 * rate)) & 1;
    return true;
}

// ---- Pelm20

CSWGFXPelm20::CSWGFXPelm20(vestrel::CPCIDevice* device) : CSWGFXPelm10(device)
{
    Setup();
}

const CSWGFXPelm10::Traits& CSWGFXPelm20::GetTraits() const
{
    static const Traits traits{"CSWGFXPelm20", "CRCGFXPelm20", 0x11140000, 3, 3, 4, 3, 10, false, 9, false, 9, 10,
                               false};
    return traits;
}

int CSWGFXPelm20::DecodeSpeed(std::uint32_t s) const
{
    return static_cast<int>((s >> 14) & 3);
}

void CSWGFXPelm20::WaitIdleForWidthChange(bool)
{
    m_pGfxAccess->WaitWhileGfxBusy();
}

bool CSWGFXPelm20::SetRateMode(bool enable, int rate)
{
    std::uint32_t v = Read(kCntl6);
    if (rate >= 0 && rate < RateModeCount())
        v = (v & ~(3u << (2 * rate))) | ((enable ? 1u : 0u) << (2 * rate));
    Write(kCntl6, v);
    return true;
}

bool CSWGFXPelm20::ReadRateModes()
{
    const std::uint32_t v = Read(kCntl6);
    for (int rate = 0; rate < RateModeCount(); ++rate)
        m_Options.RateMode1[rate] = ((v >> (2 * rate)) & 3) != 0;
    return true;
}

// ---- KZ200

CSWGFXKZ200::CSWGFXKZ200(vestrel::CPCIDevice* device) : CSWGFXPelm20(device)
{
    Setup();
}

const CSWGFXPelm10::Traits& CSWGFXKZ200::GetTraits() const
{
    static const Traits traits{"CSWGFXKZ200", "CRCGFXKZ200", 0x11140000, 4, 11, 12, 7, 6, true, 3, true, 20, 6, true};
    return traits;
}

int CSWGFXKZ200::DecodeSpeed(std::uint32_t s) const
{
    const unsigned field = (s >> 5) & 7;
    return field >= 1 && field <= 4 ? static_cast<int>(field) : 0;
}

bool CSWGFXKZ200::SetPCIELinkSpeed(int speed, LinkOptions* options)
{
    int current = -1;
    if (GetPCIELinkSpeed(&current) && current == speed)
        return true;
    if (!options)
        return false;
    if (options->bUsePrivateRegister)
        return SetPCIELinkSpeedPrivateRegister(speed, options);
    if (!options->bUseTargetSpeedOverride)
        return false;
    const std::uint32_t c = (Read(kTrigger) & ~0xBu) | 0x9;
    Write(kTrigger, c);
    static const std::uint32_t plain[] = {0, 1, 2, 4, 8};
    if (speed >= 1 && speed <= 4)
        Write(kSpeed, plain[speed]);
    Write(kSpeed, Read(kSpeed) | 0x800);
    const int code = speed >= 0 && speed <= 4 ? speed : 0;
    const std::uint32_t s = (Read(kSpeed) & ~(7u << 12)) | (static_cast<std::uint32_t>(code) << 12);
    Write(kSpeed, s);
    Write(kSpeed, s);
    Write(kTrigger, c | 0x40);
    for (int i = 0; i < 5; ++i) {
        SleepMs(1);
        Read(kTrigger);
    }
    const std::uint32_t s2 = Read(kSpeed);
    const std::uint32_t c2 = Read(kTrigger);
    CToolLog& log = CToolLog::Instance();
    if (c2 & 0x40) {
        Write(kSpeed, s2 & ~0x800u);
        Write(kTrigger, c2 & ~0x40u);
        log.Error << std::dec << "CSWGFXKZ200::SetPCIELinkSpeed() : LC_INITIATE_LINK_SPEED_CHANGE not clear" << std::endl;
        return false;
    }
    Write(kSpeed, s2 & ~0x800u);
    if (DecodeSpeed(Read(kSpeed)) == code)
        return true;
    log.Error << std::dec << "CSWGFXKZ200::SetPCIELinkSpeed() : Link speed switch to GEN" << code + 1 << " failed" << std::endl;
    return false;
}

// ---- Tarsa3x

CSWGFXTarsa3x::CSWGFXTarsa3x(vestrel::CPCIDevice* device) : CSWGFXPelm10(device)
{
    Setup();
}

const CSWGFXPelm10::Traits& CSWGFXTarsa3x::GetTraits() const
{
    static const Traits traits{"CSWGFXTarsa3x", "CRCGFXTarsa3x", 0x1A340000, 3, 11, 12, 7, 6, true, 9, false, 9, 10,
                               false};
    return traits;
}

int CSWGFXTarsa3x::DecodeSpeed(std::uint32_t s) const
{
    const unsigned field = (s >> 5) & 7;
    return field >= 1 && field <= 4 ? static_cast<int>(field) : 0;
}

void CSWGFXTarsa3x::WaitIdleForWidthChange(bool upDown)
{
    if (upDown)
        CSWGFXPelm10::WaitIdleForWidthChange(true);
    else
        m_pGfxAccess->WaitWhileGfxBusy();
}

bool CSWGFXTarsa3x::SetPCIELinkSpeed(int speed, LinkOptions*)
{
    int current = -1;
    if (GetPCIELinkSpeed(&current) && current == speed)
        return true;
    Write(kTrigger, (Read(kTrigger) & ~0xFu) | 0x9);
    const int code = speed >= 0 && speed <= 3 ? speed : 0;
    Write(kSpeed, (Read(kSpeed) & ~(7u << 12)) | (static_cast<std::uint32_t>(code) << 12));
    Write(kSpeed, Read(kSpeed) | 0x800);
    Write(kTrigger, Read(kTrigger) | 0x40);
    for (int i = 0; i < 5; ++i) {
        SleepMs(1);
        if (!(Read(kTrigger) & 0x40))
            break;
    }
    if (DecodeSpeed(Read(kSpeed)) == code)
        return true;
    CToolLog::Instance().Error << std::dec << "CSWGFXTarsa3x::SetPCIELinkSpeed() : Link speed switch to " << kGen[code]
                               << " failed" << std::endl;
    return false;
}

bool CSWGFXTarsa3x::SetRateMode(bool enable, int rate)
{
    std::uint32_t v = Read(kCntl6);
    if (rate >= 0 && rate <= 3)
        v = (v & ~(3u << (2 * rate))) | ((enable ? 1u : 0u) << (2 * rate));
    Write(kCntl6, v);
    return true;
}

bool CSWGFXTarsa3x::ReadRateModes()
{
    const std::uint32_t v = Read(kCntl6);
    for (int rate = 0; rate <= 3; ++rate)
        m_Options.RateMode1[rate] = ((v >> (2 * rate)) & 3) == 1;
    return true;
}

bool CSWGFXTarsa3x::SetRateMode2(bool enable, int rate)
{
    if (rate != 2 && rate != 3)
        return false;
    const std::uint32_t v = Read(kCntl6);
    Write(kCntl6, (v & ~(3u << (2 * rate))) | ((enable ? 2u : 0u) << (2 * rate)));
    return true;
}

bool CSWGFXTarsa3x::ReadRateModes2()
{
    const std::uint32_t v = Read(kCntl6);
    m_Options.RateMode2[0] = m_Options.RateMode2[1] = false;
    m_Options.RateMode2[2] = ((v >> 4) & 3) == 2;
    m_Options.RateMode2[3] = ((v >> 6) & 3) == 2;
    return true;
}
