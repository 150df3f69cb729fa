// Clock IP 13.1 and 14 through the clock core.
#include "controls/clock/Clock13_1.h"

#include "controls/clock/SliceCore.h"

namespace CLOCK_13_1 {

using Core = hvx::clock::SliceCore<CClock13_1_Control>;

CClock13_1_Control::CClock13_1_Control(hvx::clock::ClockDevice device, Clock13_1_Pll* pll,
                                       const SliceRegisters& registers, std::uint32_t clockId, const std::string& name,
                                       bool hasDfs, bool bypassSourceFromPll,
                                       const std::vector<std::uint32_t>& bypassTable)
    : m_pPll(pll)
{
    m.device = device;
    if (hasDfs) {
        m.reg[0] = registers.a;
        m.gate = registers.a + 1;
        m.divStatus = registers.a + 2;
        for (std::uint32_t i = 1; i < 10; ++i)
            m.reg[i] = registers.b + (i - 1);
    } else {
        m.reg[8] = registers.c;
        m.reg[9] = registers.c + 1;
    }
    m.gateBit = 1u << 8;
    m.counter = registers.d;
    m.clockId = clockId;
    m.name = name;
    m.hasDfs = hasDfs;
    m.bypassFromPll = bypassSourceFromPll;
    if (!bypassTable.empty() && bypassTable.size() < 4)
        CToolLog::Instance().Error << "CClock13_1_Control::CClock13_1_Control() - bypass frequency table of "
                                   << bypassTable.size() << " entries refused, 4 needed" << std::endl;
    else
        m.bypassTable = bypassTable;
}

void CClock13_1_Control::EnableSmnAccess()
{
    m.smnA = true;
}

void CClock13_1_Control::EnableSmnAccessAlt()
{
    m.smnB = true;
}

bool CClock13_1_Control::SetClk(std::uint32_t target, bool clearDivider, bool round, bool allowVcoChange)
{
    if (!m_pPll)
        return false;
    m_pPll->PowerUpPLL();
    hvx::clock::DebugLine() << "CClock1Control::SetClk() - allowVcoChange = " << allowVcoChange << std::endl;
    bool needed = false;
    if (allowVcoChange || (m_pPll->IsPLLChangeNeeded(target, needed) && needed)) {
        hvx::clock::DebugLine() << "CClock1Control::SetClk() - pllChangeNeeded = " << needed << std::endl;
        return m_pPll->SetPLLDFSClk(m.clockId, target);
    }
    hvx::clock::DebugLine() << "CClock1Control::SetClk() - pllChangeNeeded = " << needed << std::endl;
    return Core::SetDivider(*this, target, clearDivider, round);
}

bool CClock13_1_Control::GetRefClk(std::uint32_t& f)
{
    return m_pPll != nullptr && m_pPll->GetRefClk(f, false);
}

bool CClock13_1_Control::SetBypassMode(bool on)
{
    return Core::SetBypassMode(*this, on);
}

bool CClock13_1_Control::UngateSlice()
{
    return Core::UngateSlice(*this);
}

bool CClock13_1_Control::ExitDFSBypass()
{
    return Core::ExitDFSBypass(*this);
}

bool CClock13_1_Control::GetBypassSourceClk(std::uint32_t select, std::uint32_t& frequency)
{
    return Core::GetBypassSourceClk(*this, select, frequency);
}

HVX_CLOCK_SLICE_DEFINITIONS(CClock13_1_Control)

Clock13_1_Pll::Clock13_1_Pll(hvx::clock::ClockDevice device, std::uint32_t pllId, const Registers& registers,
                             std::uint32_t refClk, bool smnAccessA, bool smnAccessB)
{
    m.device = device;
    m.id = pllId;
    m.regs.assign(registers.begin(), registers.end());
    m.refClk = refClk;
    m.smnA = smnAccessA;
    m.smnB = smnAccessB;
    m.counterEnabled = (m.Read(0) >> 24) & 1;
    m.constructed = true;
}

bool Clock13_1_Pll::AddDFS(CClock13_1_Control* slice)
{
    if (slice == nullptr)
        return false;
    const bool added = m.slices.emplace(slice->GetClockId(), slice).second;
    if (m.smnA)
        slice->EnableSmnAccess();
    if (m.smnB)
        slice->EnableSmnAccessAlt();
    return added;
}

bool Clock13_1_Pll::GetRefClk(std::uint32_t& f, bool raw)
{
    f = raw ? m.refClk : m.DividedRef();
    return true;
}

bool Clock13_1_Pll::GetFbMult(float& multiplier)
{
    const std::uint32_t req = m.Read(1);
    multiplier = float(req & 0x1FF) + float(req >> 16) / 65536.0f;
    return true;
}

bool Clock13_1_Pll::RequestSlicePower(std::uint32_t clockId)
{
    return clockId < 16 && hvx::clock::PllCore<Clock13_1_Pll>::RequestSliceBit(*this, 1u << (16 + clockId));
}

bool Clock13_1_Pll::RequestSlicePowerDown(std::uint32_t clockId)
{
    return clockId < 16 && hvx::clock::PllCore<Clock13_1_Pll>::RequestSliceBit(*this, 1u << clockId);
}

HVX_CLOCK_PLL_DEFINITIONS(Clock13_1_Pll)

} // namespace CLOCK_13_1

namespace CLOCK_14 {

CClock14_Control::CClock14_Control(hvx::clock::ClockDevice device, CLOCK_13_1::Clock13_1_Pll* pll,
                                   const CLOCK_13_1::SliceRegisters& registers, std::uint32_t clockId,
                                   const std::string& name, bool hasDfs, bool bypassSourceFromPll,
                                   const std::vector<std::uint32_t>& bypassTable, bool dfsBypass)
    : CClock13_1_Control(device, pll, registers, clockId, name, hasDfs, bypassSourceFromPll, bypassTable),
      m_bDfsBypass(dfsBypass)
{
    if (!dfsBypass)
        m.reg[9] = registers.b + 7;
}

bool CClock14_Control::SetBypassMode(bool on)
{
    if (m_bDfsBypass)
        return CLOCK_13_1::Core::SetBypassMode(*this, on, "CClock14_Control::");
    if (!m_pPll)
        return false;
    return on ? m_pPll->RequestSlicePowerDown(m.clockId) : m_pPll->RequestSlicePower(m.clockId);
}

} // namespace CLOCK_14
