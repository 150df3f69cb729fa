// Clock IP 11 through the clock core.
#include "controls/clock/Clock11.h"

#include "controls/clock/SliceCore.h"

CClock11Control::CClock11Control(hvx::clock::ClockDevice device, Clock11Pll* pll, const ClockSliceRegisters& registers,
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

bool CClock11Control::SetClk(std::uint32_t target, bool clearDivider, bool round)
{
    return hvx::clock::SliceCore<CClock11Control>::SetClkBasic(*this, target, clearDivider, round);
}

bool CClock11Control::GetRefClk(std::uint32_t& f)
{
    return m_pPll != nullptr && m_pPll->GetRefClk(f);
}

HVX_CLOCK_SLICE_DEFINITIONS(CClock11Control)

Clock11Pll::Clock11Pll(hvx::clock::ClockDevice device, std::uint32_t pllId, const Registers& registers,
                       std::uint32_t refClk, bool withAfll, VddGfxReader vddGfx)
{
    m.device = device;
    m.id = pllId;
    m.regs.assign(registers.begin(), registers.end());
    m.refClk = refClk;
    if (withAfll)
        m.afll = std::make_unique<AFLL>(device.Gpu(), registers.data() + 14, std::move(vddGfx));
    m.counterEnabled = (m.Read(0) >> 24) & 1;
    m.constructed = true;
}

bool Clock11Pll::AddDFS(CClock11Control* slice)
{
    return slice != nullptr && m.slices.emplace(slice->GetClockId(), slice).second;
}

bool Clock11Pll::GetRefClk(std::uint32_t& f)
{
    f = m.refClk;
    return true;
}

bool Clock11Pll::IsAfllMode()
{
    return hvx::clock::PllCore<Clock11Pll>::IsAfllMode(*this);
}

void Clock11Pll::PrepareAfllClockChange()
{
    if (IsAfllMode())
        m.afll->PrepareClockChange();
}

void Clock11Pll::FinishAfllClockChange()
{
    if (IsAfllMode())
        m.afll->FinishClockChange();
}

bool Clock11Pll::SwitchAfll(bool toAfll)
{
    return hvx::clock::PllCore<Clock11Pll>::SwitchAfll(*this, toAfll);
}

bool Clock11Pll::UpdateAfllLdr(std::uint32_t stage, float volts)
{
    return m.afll ? m.afll->UpdateAfllLdr(stage, volts) : true;
}

HVX_CLOCK_PLL_DEFINITIONS(Clock11Pll)
