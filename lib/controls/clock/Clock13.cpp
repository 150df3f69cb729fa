// Clock IP 13 through the clock core.
#include "controls/clock/Clock13.h"

#include "controls/clock/SliceCore.h"

using Core = hvx::clock::SliceCore<CClock13Control>;

CClock13Control::CClock13Control(hvx::clock::ClockDevice device, Clock13Pll* pll, const ClockSliceRegisters& registers,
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

bool CClock13Control::SetClk(std::uint32_t target, bool clearDivider, bool round)
{
    return Core::SetClkBasic(*this, target, clearDivider, round);
}

bool CClock13Control::GetRefClk(std::uint32_t& f)
{
    if (!m_pPll)
        return false;
    f = m_pPll->GetDividedRefClk();
    return true;
}

bool CClock13Control::UngateSlice()
{
    return Core::UngateSlice(*this);
}

bool CClock13Control::ExitDFSBypass()
{
    return Core::ExitDFSBypass(*this);
}

bool CClock13Control::SetBypassMode(bool on)
{
    return Core::SetBypassMode(*this, on);
}

HVX_CLOCK_SLICE_DEFINITIONS(CClock13Control)

Clock13Pll::Clock13Pll(hvx::clock::ClockDevice device, std::uint32_t pllId, const Registers& registers,
                       std::uint32_t refClk)
{
    m.device = device;
    m.id = pllId;
    m.regs.assign(registers.begin(), registers.end());
    m.refClk = refClk;
    m.counterEnabled = (m.Read(0) >> 24) & 1;
    m.constructed = true;
}

bool Clock13Pll::AddDFS(CClock13Control* slice)
{
    return slice != nullptr && m.slices.emplace(slice->GetClockId(), slice).second;
}

bool Clock13Pll::GetRefClk(std::uint32_t& f)
{
    f = m.refClk;
    return true;
}

bool Clock13Pll::GetFbMult(float& multiplier)
{
    const std::uint32_t req = m.Read(1);
    multiplier = float(req & 0x1FF) + float(req >> 16) / 65536.0f;
    return true;
}

bool Clock13Pll::PrepareSlice(std::uint32_t clockId)
{
    std::uint32_t status = 0;
    if (ReadStatus(status) && (status & 0x4))
        return PowerUpPLL();
    return RequestSlicePower(clockId);
}

bool Clock13Pll::RequestSlicePower(std::uint32_t clockId)
{
    return clockId < 16 && hvx::clock::PllCore<Clock13Pll>::RequestSliceBit(*this, 1u << (16 + clockId));
}

HVX_CLOCK_PLL_DEFINITIONS(Clock13Pll)
