// Clock IP 12.5 through the clock core.
#include "controls/clock/Clock12_5.h"

#include "controls/clock/SliceCore.h"

using Core = hvx::clock::SliceCore<CClock12_5_Control>;

CClock12_5_Control::CClock12_5_Control(hvx::clock::ClockDevice device, Clock12_5_Pll* pll,
                                       const ClockSliceRegisters& registers, std::uint32_t clockId,
                                       const std::string& name, bool bypassSourceFromPll, bool hasDfs)
    : m_pPll(pll)
{
    m.device = device;
    if (hasDfs || device.IsCpu()) {
        m.Block(registers.base);
    } else {
        m.reg[8] = registers.base;
        m.reg[9] = registers.base + 1;
        m.divStatus = m.reg[9];
    }
    m.counter = registers.counter;
    m.clockId = clockId;
    m.name = name;
    m.bypassFromPll = bypassSourceFromPll;
    m.hasDfs = hasDfs;
}

bool CClock12_5_Control::SetClk(std::uint32_t target, bool clearDivider, bool round, bool adjustBypass)
{
    if (!m.hasDfs) {
        hvx::clock::DebugLine() << "CClock1Control::SetClk() - Non DFS clock setting by adjusting the bypass clock."
                                << std::endl;
        return AdjustBypassClock(target);
    }
    if (adjustBypass) {
        hvx::clock::DebugLine() << "CClock1Control::SetClk() - Adjusting the bypass clock." << std::endl;
        return AdjustBypassClock(target);
    }
    bool needed = false;
    if (m_pPll && m_pPll->IsPLLChangeNeeded(target, needed) && needed)
        return m_pPll->SetPLLDFSClk(m.clockId, target);
    return Core::SetDivider(*this, target, clearDivider, round);
}

bool CClock12_5_Control::GetRefClk(std::uint32_t& f)
{
    return m_pPll != nullptr && m_pPll->GetRefClk(f);
}

bool CClock12_5_Control::UngateSlice()
{
    return Core::UngateSlice(*this);
}

bool CClock12_5_Control::SetBypassMode(bool on)
{
    return Core::SetBypassMode(*this, on);
}

bool CClock12_5_Control::ClearBypass()
{
    m.Write(m.reg[8], m.Read(m.reg[8]) & 0xFFF0FFF8u);
    return true;
}

bool CClock12_5_Control::AdjustBypassClock(std::uint32_t target)
{
    return Core::AdjustBypassClock(*this, target);
}

bool CClock12_5_Control::GetBypassSourceClk(std::uint32_t select, std::uint32_t& frequency)
{
    return Core::GetBypassSourceClk(*this, select, frequency);
}

HVX_CLOCK_SLICE_DEFINITIONS(CClock12_5_Control)

Clock12_5_Pll::Clock12_5_Pll(hvx::clock::ClockDevice device, std::uint32_t pllId, const Registers& registers,
                             std::uint32_t refClk)
{
    m.device = device;
    m.id = pllId;
    m.regs.assign(registers.begin(), registers.end());
    m.refClk = refClk;
    m.counterEnabled = (m.Read(0) >> 24) & 1;
    m.constructed = true;
}

bool Clock12_5_Pll::AddDFS(CClock12_5_Control* slice)
{
    return slice != nullptr && m.slices.emplace(slice->GetClockId(), slice).second;
}

bool Clock12_5_Pll::GetRefClk(std::uint32_t& f)
{
    f = m.refClk;
    return true;
}

bool Clock12_5_Pll::RequestSlicePower(std::uint32_t clockId)
{
    return clockId < 16 && hvx::clock::PllCore<Clock12_5_Pll>::RequestSliceBit(*this, 1u << (16 + clockId));
}

HVX_CLOCK_PLL_DEFINITIONS(Clock12_5_Pll)
