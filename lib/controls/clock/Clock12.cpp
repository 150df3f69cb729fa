// Clock IP 12 through the clock core.
#include "controls/clock/Clock12.h"

#include "controls/clock/SliceCore.h"

CClock12Control::CClock12Control(hvx::clock::ClockDevice device, Clock12Pll* pll, const ClockSliceRegisters& registers,
                                 std::uint32_t clockId, const std::string& name, bool bypassSourceFromPll)
    : m_pPll(pll)
{
    m.device = device;
    m.Block(registers.base);
    m.counter = registers.counter;
    m.clockId = clockId;
    m.name = name;
    m.bypassFromPll = bypassSourceFromPll;
}

bool CClock12Control::SetClk(std::uint32_t target, bool clearDivider, bool round)
{
    return hvx::clock::SliceCore<CClock12Control>::SetClkBasic(*this, target, clearDivider, round);
}

bool CClock12Control::GetRefClk(std::uint32_t& f)
{
    return m_pPll != nullptr && m_pPll->GetRefClk(f);
}

bool CClock12Control::UngateSlice()
{
    return hvx::clock::SliceCore<CClock12Control>::UngateSlice(*this);
}

HVX_CLOCK_SLICE_DEFINITIONS(CClock12Control)

Clock12Pll::Clock12Pll(hvx::clock::ClockDevice device, std::uint32_t pllId, const Registers& registers,
                       std::uint32_t refClk, bool withAfll, VddGfxReader vddGfx)
{
    m.device = device;
    m.id = pllId;
    m.regs.assign(registers.begin(), registers.end());
    m.refClk = refClk;
    if (withAfll)
        m.afll = std::make_unique<AFLL>(device.Gpu(), registers.data() + 15, std::move(vddGfx));
    m.counterEnabled = (m.Read(0) >> 24) & 1;
    m.constructed = true;
}

bool Clock12Pll::AddDFS(CClock12Control* slice)
{
    return slice != nullptr && m.slices.emplace(slice->GetClockId(), slice).second;
}

bool Clock12Pll::GetRefClk(std::uint32_t& f)
{
    f = m.refClk;
    return true;
}

bool Clock12Pll::IsAfllMode()
{
    return hvx::clock::PllCore<Clock12Pll>::IsAfllMode(*this);
}

void Clock12Pll::PrepareAfllClockChange()
{
    if (IsAfllMode())
        m.afll->PrepareClockChange();
}

void Clock12Pll::FinishAfllClockChange()
{
    if (IsAfllMode())
        m.afll->FinishClockChange();
}

bool Clock12Pll::SwitchAfll(bool toAfll)
{
    return hvx::clock::PllCore<Clock12Pll>::SwitchAfll(*this, toAfll);
}

bool Clock12Pll::UpdateAfllLdr(std::uint32_t stage, float volts)
{
    return m.afll ? m.afll->UpdateAfllLdr(stage, volts) : true;
}

HVX_CLOCK_PLL_DEFINITIONS(Clock12Pll)
