// The slice algorithms of the clock core. S is a version's slice class with a SliceState `m`, its PLL
// `m_pPll` and traits kTraits; the algorithms call the slice's own virtual slots, so a subclass that
// replaces one changes every path through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/clock/ClockCore.h"

namespace hvx::clock {

template <class S> struct SliceCore {
    static const ClockTraits& T() { return S::kTraits; }
    static std::uint32_t BypassCtl(S& s) { return s.m.Read(s.m.reg[8]); }
    static std::uint32_t Status(S& s) { return s.m.Read(s.m.reg[9]); }
    static std::uint32_t SliceBypassDivMask() { return T().wideSliceBypassDiv ? 0xF0000u : 0x30000u; }

    static bool SetDFSDivider(S& s, std::uint32_t code)
    {
        const std::uint32_t done = 1u << 16;
        std::uint32_t v = s.m.Read(s.m.divStatus);
        for (std::uint32_t n = 1; !(v & done); ++n) {
            v = s.m.Read(s.m.divStatus);
            if (n == s.m.pollLimit) {
                CToolLog::Instance().Error << T().slice
                                           << "SetDFSDivider() - timeout while polling DFS DIV status before setting "
                                           << std::endl;
                return false;
            }
        }
        s.m.Write(s.m.reg[0], code & 0x7F);
        v = s.m.Read(s.m.divStatus);
        for (std::uint32_t n = 1; !(v & done); ++n) {
            v = s.m.Read(s.m.divStatus);
            s.m.device.Delay(200);
            if (n == s.m.pollLimit) {
                CToolLog::Instance().Error << T().slice
                                           << "SetDFSDivider() - timeout while polling  DFS DIV status after setting "
                                           << std::endl;
                return false;
            }
        }
        return true;
    }

    // Clears the bypass select and divider when the select is set.
    static void LeaveBypass(S& s)
    {
        const std::uint32_t ctl = BypassCtl(s);
        if (ctl & 7) {
            CToolLog::Instance().Error << T().slice << "SetClkDivider() - take clock out of bypass." << std::endl;
            s.m.Write(s.m.reg[8], ctl & ~(7u | SliceBypassDivMask()));
        }
    }

    static bool SetClkDivider(S& s, bool round, double divisor)
    {
        std::uint32_t code = 0;
        if (divisor != 0.0 && !S::FindDivider(code, round, divisor))
            return false;
        constexpr ClockIp ip = S::kTraits.ip;
        if constexpr (ip == ClockIp::V12_5)
            return s.SetDFSDivider(code);
        if constexpr (requires { s.UngateSlice(); }) {
            if (!s.UngateSlice()) {
                CToolLog::Instance().Error
                    << T().slice << "SetClkDivider() - Couldn't enable DFS as the slice is gated." << std::endl;
                return false;
            }
        }
        if constexpr (requires { s.m_pPll->PrepareSlice(0u); }) {
            if (s.m_pPll)
                s.m_pPll->PrepareSlice(s.m.clockId);
        } else if constexpr (requires { s.m_pPll->RequestSlicePower(0u); }) {
            if (s.m_pPll && ip == ClockIp::V13_1)
                s.m_pPll->RequestSlicePower(s.m.clockId);
        }
        if (!s.SetDFSDivider(code))
            return false;
        const std::uint32_t r6 = s.m.Read(s.m.reg[6]);
        LeaveBypass(s);
        if (ip != ClockIp::V13_1)
            s.m.Write(s.m.reg[6], r6 & ~1u);
        return true;
    }

    static bool GetSCLKDivider(S& s, std::uint32_t& code, double& divisor)
    {
        const std::uint32_t c = (s.m.Read(s.m.divStatus) >> 20) & 0x7F;
        double d = 0.0;
        if (!S::DecodeDivider(c, d)) {
            CToolLog::Instance().Error << T().slice << "GetSCLKDivider() - failed to decode divider = 0x" << std::hex
                                       << c << std::dec << std::endl;
            return false;
        }
        code = c;
        divisor = d;
        return true;
    }

    static bool GetMeasuredClk(S& s, std::uint32_t& frequency)
    {
        frequency = 0;
        const std::uint64_t count = s.m.Read(s.m.counter);
        std::uint32_t window = 0;
        if (!s.m_pPll || !s.m_pPll->GetCounterReference(window))
            return false;
        if constexpr (S::kTraits.ip == ClockIp::V13_1) {
            std::uint32_t raw = 0;
            s.m_pPll->GetRefClk(raw, true);
            frequency = static_cast<std::uint32_t>(count * (raw / 100) / window);
        } else {
            std::uint32_t ref = 0;
            s.GetRefClk(ref);
            frequency = static_cast<std::uint32_t>((count * ref) / (std::uint64_t(window) * 100));
        }
        return true;
    }

    static bool GetBypassSourceClk(S& s, std::uint32_t select, std::uint32_t& frequency)
    {
        if (T().ip == ClockIp::V13_1 && !s.m.bypassTable.empty()) {
            if (select >= 1 && select <= 4) {
                frequency = s.m.bypassTable[select - 1];
                return true;
            }
        } else {
            switch (select) {
            case 1:
                if constexpr (S::kTraits.ip == ClockIp::V13_1)
                    return s.GetRefClk(frequency);
                else
                    return s.m_pPll && s.m_pPll->GetRefClk(frequency);
            case 2:
                frequency = 80000;
                return true;
            case 3:
                frequency = 40000;
                return true;
            case 4:
                frequency = 60000;
                return true;
            default:
                break;
            }
        }
        if (T().ip == ClockIp::V13_1 && select == 5) {
            frequency = 40000;
            return true;
        }
        return false;
    }

    static bool GetClk(S& s, std::uint32_t& frequency)
    {
        const std::uint32_t ctl = BypassCtl(s);
        const std::uint32_t st = Status(s);
        std::uint32_t f = 0;
        bool pllBypassed = false;
        const ClockIp ip = T().ip;
        if ((s.m.hasDfs || ip != ClockIp::V12_5) && s.m_pPll && s.m_pPll->IsBypassed()) {
            s.GetRefClk(f);
            pllBypassed = true;
        }
        if ((st & (1u << 18)) || !s.m.hasDfs) {
            std::uint32_t code = 0;
            if (ip == ClockIp::V12_5 || (ip == ClockIp::V13_1 && !s.m.bypassFromPll)) {
                if (GetBypassSourceClk(s, ctl & 7, f)) {
                    code = (ctl >> 16) & 0xF;
                } else if (ip == ClockIp::V13_1 || !s.m_pPll || !s.m_pPll->GetBypassSource(f, code)) {
                    return false;
                }
            } else if (s.m.bypassFromPll) {
                if (!s.m_pPll || !s.m_pPll->GetBypassSource(f, code))
                    return false;
                if (ip == ClockIp::V12 && code > 3)
                    code = 0;
            } else {
                std::uint32_t measured = 0;
                s.EnableClockCounter();
                s.GetMeasuredClk(measured);
                f = measured * 100;
                code = ip == ClockIp::V12 ? 0 : (ctl >> 16) & 3;
            }
            frequency = ApplyBypassDivider(f, code);
            return true;
        }
        if (pllBypassed) {
            frequency = f;
            return true;
        }
        std::uint32_t v = 0;
        if (!s.GetPllClk(v)) {
            CToolLog::Instance().Error << T().slice << "GetClk() - failed to obtain main PLL frequency." << std::endl;
            return false;
        }
        std::uint32_t code = 0;
        double d = 0.0;
        if (!s.GetSCLKDivider(code, d))
            return false;
        frequency = static_cast<std::uint32_t>(v / d);
        return true;
    }

    static bool GetOutputClk(S& s, std::uint32_t& frequency)
    {
        std::uint32_t f = 0;
        if (!s.GetClk(f))
            return false;
        const std::uint32_t st = Status(s);
        if ((s.m.hasDfs || T().ip != ClockIp::V12_5) && !(st & 1))
            f >>= (st >> 4) & 7;
        frequency = f;
        return true;
    }

    static std::uint32_t GetClockStatus(S& s)
    {
        const std::uint32_t ctl = BypassCtl(s);
        const std::uint32_t r2 = s.m.Read(s.m.reg[2]);
        const std::uint32_t st = Status(s);
        const std::uint32_t gate = s.m.Read(s.m.gate);
        const std::uint32_t r1 = s.m.Read(s.m.reg[1]);
        const std::uint32_t r5 = s.m.Read(s.m.reg[5]);
        const std::uint32_t ds = s.m.divStatus == s.m.reg[9] ? st : s.m.Read(s.m.divStatus);
        const bool bypassed =
            (s.m_pPll && s.m_pPll->IsBypassed()) || (s.m.bypassFromPll && (st & (1u << 18))) || (ctl & 7) != 0;
        if (T().ip == ClockIp::V13_1 && !s.m.hasDfs)
            return bypassed ? 0x10 : 0;
        std::uint32_t flags = bypassed ? 0x10 : (((ds >> 20) & 0x7F) == 0 ? 0x08 : 0);
        if constexpr (requires { s.m_pPll->IsAfllMode(); })
            if (T().afll && s.m_pPll && s.m_pPll->IsAfllMode())
                flags |= 0x1000;
        if (gate & s.m.gateBit)
            flags |= 0x100;
        flags |= (ds & (1u << 16)) ? 0x2 : 0x1;
        if ((r1 & 7) && (r2 & 1)) {
            flags |= 0x40;
            if ((r5 & 7) == 0 && !(st & 1))
                flags |= 0x80;
        }
        if (r5 & 7)
            flags |= 0x200;
        return flags;
    }

    static bool FindSCLKTarget(S& s, std::uint32_t& frequency, bool round, double divisor)
    {
        if (divisor == 0.0) {
            CToolLog::Instance().Error << T().slice << "FindSCLKTarget() - invalid target divider of 0" << std::endl;
            return false;
        }
        std::uint32_t v = 0;
        if (!s.GetPllClk(v))
            return false;
        DebugLine() << T().slice << "FindSCLKTarget - target divisor = " << divisor << std::endl;
        std::uint32_t code = 0;
        if (!S::FindDivider(code, round, divisor))
            return false;
        DebugLine() << T().slice << "FindSCLKTarget - divider = " << code << ", round_up = " << round << std::endl;
        double d = 0.0;
        if (!S::DecodeDivider(code, d))
            return false;
        frequency = static_cast<std::uint32_t>(v / d);
        DebugLine() << T().slice << "FindSCLKTarget - adjusted target = " << frequency << ", round_up = " << round
                    << std::endl;
        return true;
    }

    static bool GetClockforDid(S& s, std::uint32_t& frequency, std::uint32_t code)
    {
        std::uint32_t v = 0;
        if (!s.GetPllClk(v)) {
            CToolLog::Instance().Error << T().slice << "GetClockforDid() - failed to obtain main PLL frequency."
                                       << std::endl;
            return false;
        }
        double d = 0.0;
        if (!S::DecodeDivider(code, d))
            return false;
        frequency = static_cast<std::uint32_t>(v / d);
        return true;
    }

    static bool GetAuxDivider(S& s, std::uint32_t& select, double& divisor)
    {
        const std::uint32_t sel = s.m.Read(s.m.reg[1]) & 7;
        if (sel > 5)
            return false;
        select = sel;
        divisor = double(1u << sel);
        return true;
    }

    static bool IsTargetOutOfRange(S& s, std::uint32_t target, bool& out)
    {
        std::uint32_t v = 0;
        if (!s.GetPllClk(v))
            return false;
        const std::uint32_t upper = T().upperHalf ? v >> 1 : v;
        out = target != 0 && (target > upper || target < v / 128);
        return true;
    }

    static bool SetClkPLL(S& s, std::uint32_t target, bool clearDivider, bool round)
    {
        if (T().ip == ClockIp::V12_5 && !s.m.hasDfs) {
            CToolLog::Instance().Error << "CClock1Control::SetClkPLL() - Non DFS clock setting not supported."
                                       << std::endl;
            return false;
        }
        if (target == 0) {
            CToolLog::Instance().Error << T().slice << "SetClkPLL() - target frequency 0 refused" << std::endl;
            return false;
        }
        const std::uint32_t k = (30000000u / target + 49) / 50;
        const auto vco = static_cast<std::uint32_t>((std::uint64_t(target) * 50 * k) / 100);
        if (!s.m_pPll || !s.m_pPll->WriteFeedback(vco))
            return false;
        s.m.device.Delay(200);
        const bool result = s.SetClkDivider(round, clearDivider ? 0.0 : double(vco) / target);
        s.m.device.Delay(200);
        return result;
    }

    // SetClk of IP 11, 12 and 13: the PLL when it must change, else the divider, inside the AFLL hooks.
    static bool SetClkBasic(S& s, std::uint32_t target, bool clearDivider, bool round)
    {
        auto* pll = s.m_pPll;
        if (!pll)
            return false;
        pll->PrepareAfllClockChange();
        bool needed = false;
        bool result = false;
        if (pll->IsPLLChangeNeeded(target, needed) && needed) {
            result = pll->SetPLLDFSClk(s.m.clockId, target);
        } else {
            result = SetDivider(s, target, clearDivider, round);
        }
        pll->FinishAfllClockChange();
        return result;
    }

    // The divider path of SetClk: the divisor from the PLL output.
    static bool SetDivider(S& s, std::uint32_t target, bool clearDivider, bool round)
    {
        std::uint32_t v = 0;
        if (!s.GetPllClk(v)) {
            CToolLog::Instance().Error << T().setClk << "failed to obtain main PLL frequency." << std::endl;
            return false;
        }
        DebugLine() << T().setClk << "PLL frequency." << v << std::endl;
        const double divisor = (target == 0 || clearDivider) ? 0.0 : double(v) / target;
        if constexpr (S::kTraits.ip == ClockIp::V12_5) {
            const std::uint32_t ctl = BypassCtl(s);
            if (ctl & 7) {
                s.ClearBypass();
                if (((s.m.Read(s.m.divStatus) >> 20) & 0x7F) == 0) {
                    s.UngateSlice();
                    s.m_pPll->RequestSlicePower(s.m.clockId);
                }
            }
        }
        return s.SetClkDivider(round, divisor);
    }

    // The bypass select: 1 on, 0 off, written only when it differs.
    static bool SetBypassMode(S& s, bool on, const char* prefix = S::kTraits.slice)
    {
        DebugLine() << prefix << "SetBypassMode() - " << on << std::endl;
        const std::uint32_t ctl = BypassCtl(s);
        const std::uint32_t want = on ? 1u : 0u;
        if ((ctl & 7) != want)
            s.m.Write(s.m.reg[8], (ctl & ~7u) | want);
        return true;
    }

    static bool UngateSlice(S& s)
    {
        const std::uint32_t g = s.m.Read(s.m.gate);
        if (g & s.m.gateBit)
            s.m.Write(s.m.gate, g & ~s.m.gateBit);
        return true;
    }

    static bool ExitDFSBypass(S& s)
    {
        if (BypassCtl(s) & 7) {
            s.m.Write(s.m.reg[8], 0);
            UngateSlice(s);
            DebugLine() << T().slice << "ExitDFSBypass()" << std::endl;
        }
        return true;
    }

    static bool AdjustBypassClock(S& s, std::uint32_t target)
    {
        const std::uint32_t current = BypassCtl(s) & 7;
        std::vector<std::uint32_t> candidates;
        if (current != 0)
            candidates.push_back(current);
        for (std::uint32_t sel = 1; sel <= 4; ++sel)
            if (sel != current)
                candidates.push_back(sel);
        for (std::uint32_t sel : candidates) {
            std::uint32_t f = 0;
            if (!GetBypassSourceClk(s, sel, f))
                f = 0;
            for (std::uint32_t c = 0; c <= 15; ++c) {
                if (ApplyBypassDivider(f, c) != target)
                    continue;
                DebugLine() << T().slice << "AdjustBypassClock - BYPASS_SEL = 0x" << std::hex << (sel & 7) << std::dec
                            << std::endl;
                DebugLine() << T().slice << "AdjustBypassClock - BYPASS_DIV = 0x" << std::hex << (c & 0xF) << std::dec
                            << std::endl;
                s.m.Write(s.m.reg[8], (BypassCtl(s) & 0xFFF0FFF8u) | (sel & 7) | ((c & 0xF) << 16));
                return true;
            }
        }
        return false;
    }
};

} // namespace hvx::clock
