// The Tarsa2x clock control core: clock-tree construction, reads and sets by clock index and instance, the
// DPM path, the GFX counter sets and DFLL, the DENTIST display dividers, and the PLL-id operations.
#include "chips/tarsa2x/clock/Tarsa2xClockCore.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "access/RegAccessSeq.h"
#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/clock/Tarsa21DpmSeam.h"
#include "controls/RLCControl.h"
#include "controls/RegControl.h"
#include "controls/SMUPMControl.h"
#include "controls/SmcControl.h"
#include "vbios/BranoxCmdDataControl.h"

using hvx::tarsa2x::Tarsa2xClockTraits;

namespace {

// Copies a name into a caller buffer of length bytes, cut and always NUL-terminated.
bool CopyName(const std::string& name, char* buffer, std::uint32_t length)
{
    if (buffer == nullptr || length == 0)
        return false;
    const std::size_t n = std::min<std::size_t>(name.size(), length - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return true;
}

constexpr std::uint32_t kCounterReference = 100000;
constexpr std::uint32_t kCounterStartMicroseconds = 1000;
constexpr std::uint32_t kDentistSettleMicroseconds = 100000;
constexpr std::uint32_t kFirmwareTableWaitMicroseconds = 100000;
constexpr std::uint32_t kCounterSettleMicroseconds = 100000;

} // namespace

CTarsa2xClockCore::CTarsa2xClockCore(CTarsa21GraphicsDevice* device, const Tarsa2xClockTraits& traits)
    : CGraphicsClockControl(device), m_pT2xDevice(device), m_traits(traits)
{
    const bool chip = device != nullptr && traits.chipPredicate(device->GetDeviceIdentity());
    // The GFX access sequence first: the GFX PLL's construction reads a register of the graphics block.
    CRegControl* reg = device != nullptr ? device->GetRegControl() : nullptr;
    if (reg != nullptr && !reg->GetRegAccessSeq(CRegControl::ACCESS_GFX, m_pGfxSeq, 0)) {
        CToolLog::Instance().Error << m_traits.className << ":: Failed to get GFX access sequence " << std::endl;
        m_pGfxSeq = nullptr;
    }
    // Runs a GFX block construction step as the chip's rule says.
    const auto gfxStep = [&](const auto& build) {
        switch (traits.gfxBuild) {
        case hvx::tarsa2x::GfxBuild::Plain:
            build();
            return;
        case hvx::tarsa2x::GfxBuild::Bracketed:
            if (BeginGfx()) {
                build();
                EndGfx();
            } else {
                build();
            }
            return;
        case hvx::tarsa2x::GfxBuild::BracketedOnly:
            if (m_pGfxSeq == nullptr)
                return;
            if (m_pGfxSeq->SetupAccess())
                build();
            m_pGfxSeq->CleanupAccess();
            return;
        }
    };
    hvx::clock::ClockDevice clockDevice(static_cast<hvx::access::GpuDevicePort*>(device));
    for (const auto& block : traits.plls) {
        if (block.chipOnly && !chip)
            continue;
        const auto buildPll = [&] {
            Clock11Pll::Registers registers{};
            std::copy(block.registers.begin(), block.registers.end(), registers.begin());
            auto record = std::make_unique<PllRecord>();
            record->name = block.name;
            record->pllId = block.pllId;
            record->pll = std::make_unique<Clock11Pll>(clockDevice, static_cast<std::uint32_t>(block.number),
                                                       registers, 10000, false);
            m_Plls[block.number] = std::move(record);
        };
        if (block.pllId == traits.gfxPllId)
            gfxStep(buildPll);
        else
            buildPll();
    }
    if (traits.gfxBuild == hvx::tarsa2x::GfxBuild::BracketedOnly)
        m_Clocks[CLOCK_SCLK]; // the GFX clock keeps its entry, empty when its PLL could not be built
    for (const auto& instance : traits.instances) {
        if (instance.chipOnly && !chip)
            continue;
        const auto block = std::find_if(traits.plls.begin(), traits.plls.end(),
                                         [&](const auto& b) { return b.number == instance.pll; });
        const auto buildInstance = [&] {
            auto pll = m_Plls.find(instance.pll);
            if (pll == m_Plls.end())
                return;
            auto entry = std::make_unique<ClockDividerEntry>();
            entry->capability = instance.capability;
            entry->pll = instance.pll;
            entry->divider = std::make_unique<CClock11Control>(clockDevice, pll->second->pll.get(),
                                                               block->dividers[instance.divider], instance.divider,
                                                               block->dividerNames[instance.divider], false);
            pll->second->pll->AddDFS(entry->divider.get()); // a second object on the same divider stays unregistered
            m_Clocks[instance.clockId].push_back(std::move(entry));
        };
        if (block != traits.plls.end() && block->pllId == traits.gfxPllId)
            gfxStep(buildInstance);
        else
            buildInstance();
    }
    if (device != nullptr) {
        CRLCControl* rlc = device->GetRLCControl();
        if (rlc != nullptr && m_pGfxSeq != nullptr && m_pGfxSeq->SetupAccess()) {
            m_bDFLL = rlc->IsDFLLMode();
            m_pGfxSeq->CleanupAccess();
        }
    }
    PrepareDataInterface();
    ResetCLKTrees();
}

CTarsa2xClockCore::~CTarsa2xClockCore()
{
    // Dividers before the PLLs they are registered on.
    m_Clocks.clear();
    m_Plls.clear();
}

std::string CTarsa2xClockCore::Prefix(const char* separator) const
{
    return std::string(m_traits.className) + separator;
}

ITarsa21Dpm* CTarsa2xClockCore::Dpm()
{
    return m_bDpmOverridden ? m_pDpm : GetTarsa21Dpm(m_pT2xDevice);
}

CRLCControl* CTarsa2xClockCore::Rlc()
{
    if (m_bRlcOverridden)
        return m_pRlc;
    return m_pT2xDevice != nullptr ? m_pT2xDevice->GetRLCControl() : nullptr;
}

bool CTarsa2xClockCore::IsDpmEnabled(std::uint32_t dpmClock)
{
    ITarsa21Dpm* dpm = Dpm();
    return dpm != nullptr && dpm->IsDPMEnabled(dpmClock);
}

const CTarsa2xClockCore::ClockDividerEntry* CTarsa2xClockCore::Entry(std::uint32_t clockId, std::uint8_t instance,
                                                                     const char* operation) const
{
    auto it = m_Clocks.find(clockId);
    if (it == m_Clocks.end())
        return nullptr;
    if (instance >= it->second.size()) {
        CToolLog::Instance().Error << m_traits.className << "::" << operation << "() - instance "
                                   << unsigned(instance) << " of clock " << clockId << " out of range (count "
                                   << it->second.size() << ")." << std::endl;
        return nullptr;
    }
    return it->second[instance].get();
}

CClock11Control* CTarsa2xClockCore::GetDivider(std::uint32_t clockId, std::uint8_t instance) const
{
    auto it = m_Clocks.find(clockId);
    if (it == m_Clocks.end() || instance >= it->second.size())
        return nullptr;
    return it->second[instance]->divider.get();
}

std::vector<CClock11Control*> CTarsa2xClockCore::GetCounterDividers() const
{
    std::vector<CClock11Control*> list;
    for (const auto& [id, entries] : m_Clocks)
        for (const auto& entry : entries)
            list.push_back(entry->divider.get());
    return list;
}

CTarsa2xClockCore::PllRecord* CTarsa2xClockCore::PllById(std::uint32_t pllId) const
{
    for (const auto& map : m_traits.pllIds) {
        if (map.pllId != pllId)
            continue;
        auto it = m_Plls.find(map.pll);
        return it == m_Plls.end() ? nullptr : it->second.get();
    }
    return nullptr;
}

bool CTarsa2xClockCore::IsGfx(const ClockDividerEntry& entry) const
{
    for (const auto& block : m_traits.plls)
        if (block.number == entry.pll)
            return block.pllId == m_traits.gfxPllId;
    return false;
}

bool CTarsa2xClockCore::BeginGfx()
{
    return m_pGfxSeq != nullptr && m_pGfxSeq->SetupAccess();
}

void CTarsa2xClockCore::EndGfx()
{
    if (m_pGfxSeq != nullptr)
        m_pGfxSeq->CleanupAccess();
}

// ---- generic forms ----

std::uint32_t CTarsa2xClockCore::QueryClk(std::uint32_t clockId, std::uint8_t instance)
{
    const ClockDividerEntry* entry = Entry(clockId, instance, "QueryClk");
    return entry != nullptr ? entry->capability : 0;
}

bool CTarsa2xClockCore::GetClk(std::uint32_t clockId, std::uint32_t* frequency, std::uint8_t instance)
{
    const ClockDividerEntry* entry = Entry(clockId, instance, "GetClk");
    if (entry == nullptr || frequency == nullptr)
        return false;
    const bool gfx = IsGfx(*entry);
    if (gfx && !BeginGfx())
        return false;
    std::uint32_t value = 0;
    const bool ok = m_ReadOptions.flags[4] ? entry->divider->GetClk(value) : entry->divider->GetOutputClk(value);
    if (gfx)
        EndGfx();
    if (ok)
        *frequency = value;
    return ok;
}

bool CTarsa2xClockCore::GetClkDivider(std::uint32_t clockId, std::uint32_t* code, double* divisor,
                                      std::uint8_t instance)
{
    const ClockDividerEntry* entry = Entry(clockId, instance, "GetClkDivider");
    if (entry == nullptr || code == nullptr || divisor == nullptr)
        return false;
    const bool gfx = IsGfx(*entry);
    if (gfx && !BeginGfx())
        return false;
    const bool ok = entry->divider->GetSCLKDivider(*code, *divisor);
    if (gfx)
        EndGfx();
    return ok;
}

bool CTarsa2xClockCore::SetClkDivider(std::uint32_t clockId, bool round, std::uint8_t instance, double divisor)
{
    const ClockDividerEntry* entry = Entry(clockId, instance, "SetClkDivider");
    if (entry == nullptr)
        return false;
    const bool gfx = IsGfx(*entry);
    if (gfx && !BeginGfx())
        return false;
    const bool ok = entry->divider->SetClkDivider(round, divisor);
    if (gfx)
        EndGfx();
    return ok;
}

std::uint32_t CTarsa2xClockCore::GetClkStatus(std::uint32_t clockId, std::uint8_t instance)
{
    const ClockDividerEntry* entry = Entry(clockId, instance, "GetClkStatus");
    if (entry == nullptr)
        return 0;
    const bool gfx = IsGfx(*entry);
    if (gfx && !BeginGfx())
        return 0;
    const std::uint32_t status = entry->divider->GetClockStatus();
    if (gfx)
        EndGfx();
    return status;
}

std::uint32_t CTarsa2xClockCore::GetClkInstanceCount(std::uint32_t clockId)
{
    auto it = m_Clocks.find(clockId);
    return it == m_Clocks.end() ? 0 : static_cast<std::uint32_t>(it->second.size());
}

bool CTarsa2xClockCore::GetClkName(std::uint32_t clockId, std::uint8_t instance, char* buffer, std::uint32_t length)
{
    const ClockDividerEntry* entry = Entry(clockId, instance, "GetClkName");
    if (entry == nullptr)
        return false;
    std::string name = entry->divider->GetName();
    const bool unnumbered = std::find(m_traits.unnumberedClockIds.begin(), m_traits.unnumberedClockIds.end(),
                                      clockId) != m_traits.unnumberedClockIds.end();
    if (!unnumbered && GetClkInstanceCount(clockId) >= 2)
        name += std::to_string(unsigned(instance));
    return CopyName(name, buffer, length);
}

bool CTarsa2xClockCore::GetClkMeasured(std::uint32_t clockId, std::uint8_t instance, std::uint32_t* frequency)
{
    const ClockDividerEntry* entry = Entry(clockId, instance, "GetClkMeasured");
    if (entry == nullptr || frequency == nullptr)
        return false;
    const bool gfx = IsGfx(*entry);
    if (gfx && !BeginGfx())
        return false;
    const bool ok = entry->divider->GetMeasuredClk(*frequency);
    if (gfx)
        EndGfx();
    return ok;
}

// ---- setting ----

bool CTarsa2xClockCore::ProgramDividers(std::uint32_t clockId, std::uint32_t frequency, std::uint8_t instance,
                                        const ClockOptions& options)
{
    auto it = m_Clocks.find(clockId);
    if (it == m_Clocks.end())
        return false;
    bool result = false;
    bool programmed = false;
    for (std::size_t i = 0; i < it->second.size(); ++i) {
        if (i != instance && options.AllInstances == 0)
            continue;
        ClockDividerEntry& entry = *it->second[i];
        const bool gfx = IsGfx(entry);
        if (gfx && !BeginGfx()) {
            result = false;
            programmed = true;
            continue;
        }
        result = entry.divider->SetClk(frequency, options.ZeroDivider != 0, options.UseNearest != 0);
        programmed = true;
        if (gfx)
            EndGfx();
    }
    return programmed && result;
}

bool CTarsa2xClockCore::SetClk(std::uint32_t clockId, std::uint32_t frequency, std::uint8_t instance,
                               ClockOptions options)
{
    if (clockId == CLOCK_DPPCLK)
        return SetDPPCLK(frequency, options);
    if (clockId == CLOCK_DISPCLK)
        return SetDISPCLK(frequency, options);
    if ((QueryClk(clockId, instance) & CLOCK_SETTABLE) == 0) {
        CToolLog::Instance().Error << m_traits.className << "::SetClk() - Clock setting is not supported for "
                                   << clockId << std::endl;
        return false;
    }
    if (m_Clocks.find(clockId) == m_Clocks.end())
        return false;
    const std::uint32_t s = SetClkThroughDPM(clockId, true, frequency, options);
    if (s == 2 || s == 3)
        return ProgramDividers(clockId, frequency, instance, options);
    if (s != 0)
        return false;
    // The firmware took the frequency; a non-secured part gets the dividers too, except the GFX clock.
    std::uint32_t secure = 0;
    if (m_pT2xDevice == nullptr || !m_pT2xDevice->GetSecureASICState(secure) ||
        secure == CTarsa21GraphicsDevice::SECURE_STATE_LOCKED || clockId == CLOCK_SCLK)
        return true;
    return ProgramDividers(clockId, frequency, instance, options);
}

std::uint32_t CTarsa2xClockCore::SetClkThroughDPM(std::uint32_t clockId, bool enable, std::uint32_t frequency,
                                                  ClockOptions)
{
    if (m_Clocks.find(clockId) == m_Clocks.end())
        return 3;
    ITarsa21Dpm* dpm = Dpm();
    if (dpm == nullptr) {
        // Without a Gavrel control the dividers are programmed, unless firmware is running the clocks.
        CGpuSmcControl* smc = m_pT2xDevice != nullptr ? m_pT2xDevice->GetSmcControl() : nullptr;
        if (smc == nullptr || !smc->is_smc_active())
            return 3;
        CToolLog::Instance().Error << m_traits.className
                                   << "::SetClkThroughDPM() - no Gavrel control while the SMC is active; clock "
                                   << clockId << " left to the firmware." << std::endl;
        return 1;
    }
    const auto map = std::find_if(m_traits.dpmClocks.begin(), m_traits.dpmClocks.end(),
                                   [&](const auto& m) { return m.clockId == clockId; });
    if (map == m_traits.dpmClocks.end())
        return 3;
    if (!dpm->IsDPMEnabled(map->dpmClock))
        return 2;
    // VCLK and DCLK share the video DPM feature but are forced and released each on its own sub-component, so
    // setting one leaves the other where it was.
    const std::uint32_t own = clockId == CLOCK_VCLK ? 11u : clockId == CLOCK_DCLK ? 12u : map->dpmClock;
    if (!enable)
        return dpm->UnForceDPMState(own) != 0 ? 1 : 0;
    return dpm->ForceDPMStateToClock(own, frequency) != 0 ? 1 : 0;
}

std::uint32_t CTarsa2xClockCore::GetGFXDPMLevelCount()
{
    ITarsa21Dpm* dpm = Dpm();
    return dpm != nullptr ? dpm->GetDPMLevelCount(0) : 0;
}

bool CTarsa2xClockCore::SetSCLK(std::uint32_t frequency, ClockOptions options)
{
    auto& log = CToolLog::Instance();
    const std::uint32_t s = SetClkThroughDPM(CLOCK_SCLK, true, frequency, options);
    CRLCControl* rlc = Rlc();
    // 2 (DPM not running) and 3 (no DPM path) both program the clock here.
    if (s != 2 && s != 3)
        return s == 0;
    if (!BeginGfx())
        return false;
    bool result = false;
    if (options.UseDFLL != 0) {
        [&] {
            if (rlc == nullptr)
                return;
            if (!rlc->IsDFLLInit()) {
                log.Error << m_traits.className << ":SetSCLK - DFLL init not done." << std::endl;
                if (!rlc->DFLLInit()) {
                    log.Error << m_traits.className << ":SetSCLK - DFLL init failed." << std::endl;
                    return;
                }
            }
            if (!m_bDFLL) {
                if (!rlc->SwitchToDFLL(true)) {
                    log.Error << m_traits.className << ":SetSCLK - Failed to switch to DFLL" << std::endl;
                    return;
                }
                m_bDFLL = true;
            }
            if (!rlc->SetDFLLClock(frequency)) {
                log.Error << m_traits.className << ":SetSCLK - Failed to set DFLL clock." << std::endl;
                return;
            }
            result = true;
        }();
    } else {
        if (m_bDFLL && rlc != nullptr && rlc->SwitchToDFLL(false))
            m_bDFLL = false;
        CClock11Control* divider = GetDivider(CLOCK_SCLK, 0);
        result = divider != nullptr && divider->SetClk(frequency, options.ZeroDivider != 0, options.UseNearest != 0);
    }
    EndGfx();
    return result;
}

bool CTarsa2xClockCore::SetMCLK(std::uint32_t frequency, ClockOptions options)
{
    if (!IsDpmEnabled(1))
        return false;
    return SetClkThroughDPM(CLOCK_MCLK, true, frequency, options) == 0;
}

std::uint32_t CTarsa2xClockCore::EncodeDentistDivider(std::uint32_t a)
{
    if (a < 64)
        return std::max<std::uint32_t>(a, 8);
    if (a < 128)
        return (a - 64) / 2 + 64;
    if (a < 248)
        return (a - 128) / 4 + 96;
    return std::min<std::uint32_t>(126 + (a - 248) / 264, 127);
}

bool CTarsa2xClockCore::SetDentist(bool dpp, std::uint32_t frequency)
{
    auto& log = CToolLog::Instance();
    const std::string op = Prefix("::") + (dpp ? "SetDPPCLK()" : "SetDISPCLK()");
    log.Debug << op << " = " << frequency << std::endl;
    if (frequency == 0) {
        log.Error << op << " - a frequency of 0 cannot be set." << std::endl;
        return false;
    }
    auto pll = m_Plls.find(static_cast<std::int32_t>(m_traits.dispPllNumber));
    std::uint32_t vco = 0;
    if (pll == m_Plls.end() || !pll->second->pll->GetClk(vco)) {
        log.Debug << op << " : Failed to get PLL frequency" << std::endl;
        return false;
    }
    const std::uint32_t a = static_cast<std::uint32_t>(std::uint64_t(vco) * 4 / frequency);
    const std::uint32_t code = EncodeDentistDivider(a);
    std::uint32_t value = m_pT2xDevice->MMRegRead32(m_traits.dentistRegister);
    if (dpp)
        value = (value & ~0x7F000000u) | (code << 24);
    else
        value = (value & ~0x7Fu) | code;
    m_pT2xDevice->MMRegWrite32(m_traits.dentistRegister, value);
    log.Debug << op << " dentist_vco_freq_khz = " << vco << std::endl;
    log.Debug << op << (dpp ? " dppclk_wdivider = " : " dispclk_wdivider = ") << code << std::endl;
    log.Debug << op << " DENTIST_DISPCLK_CNTL = 0x" << std::hex << value << std::dec << std::endl;
    m_pT2xDevice->MicroSecondDelay(kDentistSettleMicroseconds);
    return true;
}

bool CTarsa2xClockCore::SetDISPCLK(std::uint32_t frequency, ClockOptions)
{
    return SetDentist(false, frequency);
}

bool CTarsa2xClockCore::SetDPPCLK(std::uint32_t frequency, ClockOptions)
{
    return SetDentist(true, frequency);
}

// ---- GFX measurement ----

bool CTarsa2xClockCore::IsGfxDpmRunning(int set)
{
    if (!m_gfxDpmRunning[set].has_value())
        m_gfxDpmRunning[set] = IsDpmEnabled(0);
    return *m_gfxDpmRunning[set];
}

bool CTarsa2xClockCore::CounterStep(int set, std::uint32_t* mhz)
{
    const bool running = IsGfxDpmRunning(set);
    hvx::tarsa2x::CounterSet regs = set == 1 ? m_traits.counterB : set == 2 ? m_traits.counterC : m_traits.counterA;
    bool nested = false;
    if (set == 0) {
        if (!BeginGfx()) {
            *mhz = 0;
            return false; // nothing measured: not a success
        }
        nested = true;
        if (m_pT2xDevice->MMRegRead32(m_traits.counterA.count) == 0xFFFFFFFFu)
            regs = m_traits.counterAFallback;
    }
    if (!running && (m_pT2xDevice->MMRegRead32(regs.control) & 1u) == 0) {
        m_pT2xDevice->MMRegWrite32(regs.control, 2);
        m_pT2xDevice->MMRegWrite32(regs.control, 0);
        m_pT2xDevice->MMRegWrite32(regs.reference, kCounterReference);
        m_pT2xDevice->MMRegWrite32(regs.control, 1);
        m_pT2xDevice->MicroSecondDelay(kCounterStartMicroseconds);
    }
    const std::uint32_t count = m_pT2xDevice->MMRegRead32(regs.count);
    const std::uint32_t reference = m_pT2xDevice->MMRegRead32(regs.reference);
    if (nested)
        EndGfx();
    if (reference == 0) {
        CToolLog::Instance().Error << m_traits.className
                                   << "::GetGFXClock() - the counter reference register reads 0." << std::endl;
        return false;
    }
    *mhz = static_cast<std::uint32_t>(std::uint64_t(count) * 100 / reference);
    return true;
}

bool CTarsa2xClockCore::ReadDFLLFrequency(std::uint32_t* mhz, const ClockReadFlags& options)
{
    if (m_pT2xDevice == nullptr)
        return false;
    CSMUPMControl* pm = m_pT2xDevice->GetSMUPMControl();
    if (pm == nullptr || !pm->PMDataIsSupported())
        return false;
    if (!pm->IsPMDataInterfaceStarted()) {
        char error[512] = {};
        pm->ResetConfiguration(false, false);
        if (!pm->ParseConfigFile(nullptr, error) || !pm->StartPMDataInterface(1))
            return false;
    }
    const std::int32_t preDs = pm->GetVariableIndex("GDfll_PreDs_Frequency", 1);
    const std::int32_t target = pm->GetVariableIndex("GDfll_Target_Frequency", 1);
    const std::int32_t postDs = pm->GetVariableIndex("GDfll_PostDs_Frequency", 1);
    std::uint64_t address = 0;
    if (!pm->GetDataStartAddress(&address) || address == 0 || address == ~std::uint64_t{0})
        return false;
    if (!pm->RequestDataTable(3))
        return false;
    m_pT2xDevice->MicroSecondDelay(kFirmwareTableWaitMicroseconds);
    if (!pm->RequestDataTable(3))
        return false;
    const auto read = [&](std::int32_t index) -> std::uint32_t {
        std::uint8_t raw[8] = {};
        if (index < 0 || !pm->GetVariableValue(index, raw))
            return 0;
        float value = 0;
        std::memcpy(&value, raw, sizeof value);
        return value > 0 ? static_cast<std::uint32_t>(value) : 0;
    };
    const std::uint32_t values[3] = {read(preDs), read(target), read(postDs)};
    *mhz = options.flags[2] != 0 ? values[1] : options.flags[3] != 0 ? values[2] : values[0];
    return true;
}

bool CTarsa2xClockCore::MeasureGfx(std::uint32_t* mhz, const ClockReadFlags& options)
{
    if (m_traits.firmwareDfll) {
        std::uint32_t secure = 0;
        std::uint32_t fromFirmware = 0;
        if (m_pT2xDevice != nullptr && m_pT2xDevice->GetSecureASICState(secure) &&
            secure == CTarsa21GraphicsDevice::SECURE_STATE_LOCKED && ReadDFLLFrequency(&fromFirmware, options) &&
            fromFirmware != 0) {
            *mhz = fromFirmware;
            return true;
        }
    }
    if (!BeginGfx())
        return false;
    if (m_traits.firmwareDfll)
        m_pT2xDevice->MicroSecondDelay(kCounterSettleMicroseconds);
    const int set = options.flags[2] != 0 ? 1 : options.flags[3] != 0 ? 2 : 0;
    const bool ok = CounterStep(set, mhz);
    EndGfx();
    return ok;
}

bool CTarsa2xClockCore::GetSCLK(std::uint32_t* frequency)
{
    if (frequency == nullptr)
        return false;
    if (m_bDFLL) {
        for (std::uint32_t attempt = 0; attempt < m_traits.dfllAttempts; ++attempt) {
            std::uint32_t mhz = 0;
            if (!MeasureGfx(&mhz, m_ReadOptions))
                break;
            if (mhz != 0) {
                *frequency = mhz * 100;
                return true;
            }
        }
    }
    if (!BeginGfx())
        return false;
    const bool ok = GetClock(CLOCK_SCLK, frequency);
    EndGfx();
    return ok;
}

bool CTarsa2xClockCore::GetGfxClockForObservation(std::uint32_t* frequency)
{
    if (frequency == nullptr)
        return false;
    if (m_bDFLL) {
        ClockReadFlags options;
        return MeasureGfx(frequency, options);
    }
    CClock11Control* divider = GetDivider(CLOCK_SCLK, 0);
    if (divider == nullptr || !BeginGfx())
        return false;
    divider->EnableClockCounter();
    const bool ok = divider->GetMeasuredClk(*frequency);
    EndGfx();
    return ok;
}

// ---- engine and memory together ----

bool CTarsa2xClockCore::SetClocks(std::uint32_t engine, std::uint32_t* newEngine, std::uint32_t memory,
                                  std::uint32_t* newMemory, std::uint32_t, ClockOptions options)
{
    auto& log = CToolLog::Instance();
    const std::string p = Prefix(":") + "SetClocks - ";
    bool result = true;
    if (options.OverrideViaGavrelTable != 0) {
        ITarsa21Dpm* dpm = Dpm();
        if (dpm == nullptr) {
            log.Error << p << "Valid GavrelControl instance required when overriding clocks via PPTable." << std::endl;
            return false;
        }
        if (!dpm->HasTable()) {
            log.Error << p << "Cannot obtain Gavrel Failed to obtain current Gavrel mode." << std::endl;
            return false;
        }
        std::uint32_t kept = 0;
        if (!dpm->GetPPMode(&kept)) {
            log.Error << p << "Failed to obtain current Gavrel mode." << std::endl;
            return false;
        }
        const auto anyDpm = [&] { return dpm->IsDPMEnabled(0) || dpm->IsDPMEnabled(1); };
        if (!anyDpm()) {
            std::uint32_t perf = 0;
            if (!dpm->GetPPModeFromName("perf", &perf)) {
                log.Error << p << "Failed to determine Gavrel performance mode." << std::endl;
                return false;
            }
            dpm->SetPPMode(perf);
            if (dpm->GetBootMode() == kept)
                kept = perf;
        }
        if (anyDpm()) {
            if (dpm->SetPPMode(dpm->GetBootMode()) != 0) {
                log.Error << p << "Failed to disable Gavrel." << std::endl;
                return false;
            }
            // From here on a failure switches the Gavrel control back to the mode it was in.
            if (!dpm->SimplifyDependencies()) {
                dpm->SetPPMode(kept);
                return false;
            }
            if (engine != 0 && dpm->IsDPMEnabled(0))
                dpm->SetClockValue(0, 255, engine);
            if (memory != 0 && dpm->IsDPMEnabled(1))
                dpm->SetClockValue(1, 255, memory);
            std::uint32_t generation = 0;
            const bool hasGen = dpm->GetPCIEGen(kept, &generation);
            if (options.KeepPCIEGen == 0 && hasGen && !dpm->SetPCIEGen(kept, generation)) {
                log.Error << p << "Failed to force PCIE speed in PPTable entries." << std::endl;
                dpm->SetPPMode(kept);
                return false;
            }
            log.Debug << Prefix("::") << "SetClocks() <== Modified Final Gavrel table ==>" << std::endl;
            std::ostringstream table;
            dpm->PrintTable(table);
            log.Debug << table.str();
            if (dpm->SetPPMode(kept) != 0) {
                log.Error << p << "Failed to restart Gavrel after updating PPTable entries." << std::endl;
                return false;
            }
            const std::uint32_t speed = options.KeepPCIEGen != 0 && hasGen ? generation : 0xFF;
            if (!dpm->SetLinkSpeed(speed))
                return false;
        }
    } else if (options.UseVBIOS != 0) {
        CBranoxCmdDataControl* vbios = m_pT2xDevice->GetBranoxCmdDataControl();
        if (vbios == nullptr) {
            log.Error << p << "CBranoxCmdDataControl not available." << std::endl;
            result = false;
        } else {
            if (engine != 0 && !SetSCLK(engine, options)) {
                log.Error << p << "SetSCLK() failed." << std::endl;
                result = false;
            }
            if (memory != 0 && !vbios->SetMemoryClock(&memory)) {
                log.Error << p << "CBranoxCmdDataControl::SetMemoryClock failed." << std::endl;
                result = false;
            }
        }
    } else if (options.RestoreClocks != 0) {
        std::vector<std::uint32_t> ids;
        for (const auto& [id, entries] : m_Clocks)
            ids.push_back(id);
        for (std::uint32_t id : ids) {
            const std::uint32_t s = SetClkThroughDPM(id, false, 0, options);
            std::uint32_t boot = 0, bootMemory = 0;
            if (s == 2 && id == CLOCK_SCLK && GetDefaultClocks(&boot, &bootMemory) && boot != 0 &&
                !SetSCLK(boot, options)) {
                log.Error << p << "SetSCLK() failed." << std::endl;
                result = false;
            }
        }
    } else {
        if (engine != 0 && !SetSCLK(engine, options)) {
            log.Error << p << "SetSCLK() failed." << std::endl;
            result = false;
        }
        if (memory != 0 && !SetMCLK(memory, options)) {
            log.Error << p << "SetMCLK() failed." << std::endl;
            result = false;
        }
    }
    std::uint32_t scratch = 0;
    if (!GetSCLK(newEngine != nullptr ? newEngine : &scratch)) {
        log.Error << p << "GetSCLK() failed." << std::endl;
        result = false;
    }
    if (!GetMCLK(newMemory != nullptr ? newMemory : &scratch)) {
        log.Error << p << "GetMCLK() failed." << std::endl;
        result = false;
    }
    return result;
}

bool CTarsa2xClockCore::GetClocks(std::uint32_t* engine, std::uint32_t* memory, ClockReadFlags flags, bool refresh)
{
    auto& log = CToolLog::Instance();
    m_ReadOptions = flags;
    m_bRefresh = refresh;
    log.Debug << Prefix(":") << "GetClocks - flags = 0x" << flags << std::endl;
    bool result = true;
    std::uint32_t scratch = 0;
    if (!GetSCLK(engine != nullptr ? engine : &scratch)) {
        log.Error << Prefix(":") << "GetClocks - GetSCLK() failed." << std::endl;
        result = false;
    }
    if (!GetMCLK(memory != nullptr ? memory : &scratch)) {
        log.Error << Prefix(":") << "GetClocks - GetMCLK() failed." << std::endl;
        return false;
    }
    return result;
}

bool CTarsa2xClockCore::GetDefaultClocks(std::uint32_t* engine, std::uint32_t* memory)
{
    CBranoxCmdDataControl* vbios = m_pT2xDevice != nullptr ? m_pT2xDevice->GetBranoxCmdDataControl() : nullptr;
    if (vbios == nullptr || engine == nullptr || memory == nullptr)
        return false;
    return vbios->GetEngineClock(engine, false) && vbios->GetMemoryClock(memory, false);
}

bool CTarsa2xClockCore::SetClockReadOptions(ClockReadFlags flags)
{
    m_ReadOptions = flags;
    m_bRefresh = flags.refresh != 0;
    return true;
}

// ---- PLL operations ----

std::uint32_t CTarsa2xClockCore::QueryPLL(std::uint32_t pllId)
{
    if (std::find(m_traits.queryPllIds.begin(), m_traits.queryPllIds.end(), pllId) != m_traits.queryPllIds.end())
        return 1;
    if (std::find(m_traits.queryPllChipIds.begin(), m_traits.queryPllChipIds.end(), pllId) !=
        m_traits.queryPllChipIds.end())
        return m_pT2xDevice != nullptr && m_traits.chipPredicate(m_pT2xDevice->GetDeviceIdentity()) ? 1 : 0;
    return 0;
}

bool CTarsa2xClockCore::GetPLLClock(std::uint32_t pllId, std::uint32_t* frequency)
{
    PllRecord* record = PllById(pllId);
    if (record == nullptr || frequency == nullptr)
        return false;
    const bool gfx = pllId == m_traits.gfxPllId;
    if (gfx && !BeginGfx())
        return false;
    const bool ok = record->pll->GetClk(*frequency);
    if (gfx)
        EndGfx();
    return ok;
}

bool CTarsa2xClockCore::GetPLLStatus(std::uint32_t pllId, std::uint32_t* status)
{
    PllRecord* record = PllById(pllId);
    if (record == nullptr || status == nullptr)
        return false;
    const bool gfx = pllId == m_traits.gfxPllId;
    if (gfx && !BeginGfx())
        return false;
    const bool ok = record->pll->ReadStatus(*status);
    if (gfx)
        EndGfx();
    return ok;
}

bool CTarsa2xClockCore::GetPLLRefClock(std::uint32_t pllId, std::uint32_t* frequency)
{
    PllRecord* record = PllById(pllId);
    if (record == nullptr || frequency == nullptr)
        return false;
    const bool gfx = m_traits.gfxBracketAllPllReads && pllId == m_traits.gfxPllId;
    if (gfx && !BeginGfx())
        return false;
    const bool ok = record->pll->GetRefClk(*frequency);
    if (gfx)
        EndGfx();
    return ok;
}

bool CTarsa2xClockCore::GetPLLName(std::uint32_t pllId, char* buffer, std::uint32_t length)
{
    PllRecord* record = PllById(pllId);
    return record != nullptr && CopyName(record->name, buffer, length);
}

bool CTarsa2xClockCore::GetPLLDFSCount(std::uint32_t pllId, std::uint32_t* count)
{
    PllRecord* record = PllById(pllId);
    if (record == nullptr || count == nullptr)
        return false;
    // Where the GFX PLL is reached only under the access, its count is answered only when the access opens.
    const bool gfx = m_traits.gfxBracketAllPllReads && pllId == m_traits.gfxPllId;
    if (gfx && !BeginGfx())
        return false;
    for (const auto& block : m_traits.plls)
        if (block.pllId == pllId)
            *count = block.dividerCount;
    if (gfx)
        EndGfx();
    return true;
}

bool CTarsa2xClockCore::GetPLLClockIndex(std::uint32_t pllId, std::uint32_t divider, std::uint32_t* clockId,
                                         std::uint8_t* instance)
{
    if (m_traits.strictPllLookups && PllById(pllId) == nullptr)
        return false; // a PLL the chip lacks, or one not built
    for (const auto& map : m_traits.pllDividers) {
        if (map.pllId == pllId && map.divider == divider) {
            if (clockId != nullptr)
                *clockId = map.clockId;
            if (instance != nullptr)
                *instance = map.instance;
            return clockId != nullptr && instance != nullptr;
        }
    }
    return false;
}

bool CTarsa2xClockCore::GetSCLKRefClock(std::uint32_t* frequency)
{
    CClock11Control* divider = GetDivider(CLOCK_SCLK, 0);
    if (m_traits.gfxBuild == hvx::tarsa2x::GfxBuild::Plain) {
        if (divider != nullptr && frequency != nullptr)
            divider->GetRefClk(*frequency);
        return true;
    }
    // Tarsa23/24: the reading's own answer; under the GFX access where the chip needs it.
    if (divider == nullptr || frequency == nullptr)
        return false;
    if (m_traits.gfxBracketAllPllReads && !BeginGfx())
        return false;
    const bool ok = divider->GetRefClk(*frequency);
    if (m_traits.gfxBracketAllPllReads)
        EndGfx();
    return ok;
}

bool CTarsa2xClockCore::SetDPMMonitorControl(std::uint32_t, std::uint32_t)
{
    CToolLog::Instance().Error << m_traits.className << "::SetDPMMonitorControl - unsupported." << std::endl;
    return false;
}

bool CTarsa2xClockCore::GetDPMMonitorControl(std::uint32_t controlId, std::uint32_t* value)
{
    if (controlId != 5) {
        CToolLog::Instance().Error << m_traits.className << ":GetDPMMonitorControl - unsupported." << std::endl;
        return false;
    }
    CGpuSmcControl* smc = m_pT2xDevice != nullptr ? m_pT2xDevice->GetSmcControl() : nullptr;
    if (smc == nullptr || value == nullptr)
        return false;
    *value = smc->is_smc_active() ? 1 : 0;
    return true;
}

CTarsa21ClockControl::CTarsa21ClockControl(CTarsa21GraphicsDevice* device)
    : CTarsa2xClockCore(device, hvx::tarsa2x::kTarsa21ClockTraits)
{
}
