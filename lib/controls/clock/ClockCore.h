// The one clock core behind every clock IP version: the state of a DFS slice and of a PLL, and the
// algorithms that program them, read from the version's traits row (ClockTraits.h). The version classes
// (Clock11.h ... Clock13_1.h) hold this state and forward their operations here.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/clock/Afll.h"
#include "controls/clock/ClockAccess.h"
#include "controls/clock/ClockLog.h"
#include "controls/clock/ClockTraits.h"

namespace hvx::clock {

// A register address that the slice does not have: reads give 0, writes do nothing.
constexpr std::uint32_t kNoRegister = 0xFFFFFFFFu;

// Divider codes shared by every version: the divisor of a code, or 0.0 for none.
double DividerOf(std::uint32_t code, std::uint32_t firstCode);
bool DecodeDividerCode(const ClockTraits& t, std::uint32_t code, double& divisor);
bool FindDividerCode(const ClockTraits& t, std::uint32_t& code, bool round, double divisor);

// Bypass dividers: 0 keeps f, 1 gives 2f/3, c divides by c.
inline std::uint32_t ApplyBypassDivider(std::uint32_t f, std::uint32_t code)
{
    if (code == 0)
        return f;
    if (code == 1)
        return static_cast<std::uint32_t>((2ull * f) / 3);
    return f / code;
}

// The registers and settings of one DFS slice.
struct SliceState {
    ClockDevice device;
    std::uint32_t reg[10] = {kNoRegister, kNoRegister, kNoRegister, kNoRegister, kNoRegister,
                             kNoRegister, kNoRegister, kNoRegister, kNoRegister, kNoRegister};
    std::uint32_t counter = kNoRegister;
    std::uint32_t gate = kNoRegister; // slice gate register and its bit
    std::uint32_t gateBit = 1u << 4;
    std::uint32_t divStatus = kNoRegister; // divider change done (bit 16) and code in use (bits 20-26)
    std::uint32_t clockId = 0;
    std::string name;
    bool bypassFromPll = false;
    std::uint32_t pollLimit = 1000;
    bool hasDfs = true;
    bool smnA = false;
    bool smnB = false;
    std::vector<std::uint32_t> bypassTable;

    std::uint32_t Read(std::uint32_t address) const
    {
        return address == kNoRegister ? 0 : device.Read(address, smnA || smnB);
    }
    void Write(std::uint32_t address, std::uint32_t value) const
    {
        if (address != kNoRegister)
            device.Write(address, value, smnA || smnB);
    }
    void Modify(std::uint32_t address, std::uint32_t clear, std::uint32_t set) const
    {
        Write(address, (Read(address) & ~clear) | set);
    }
    // The ten-register block from a base: consecutive dword indexes, or stride 4 on a CPU device.
    void Block(std::uint32_t base)
    {
        const std::uint32_t stride = device.IsCpu() ? 4 : 1;
        for (std::uint32_t i = 0; i < 10; ++i)
            reg[i] = base + i * stride;
        gate = reg[7];
        divStatus = reg[9];
    }
};

// The registers and settings of one PLL.
template <class Slice> struct PllState {
    std::map<std::uint32_t, Slice*> slices;
    ClockDevice device;
    std::uint32_t id = 0;
    std::vector<std::uint32_t> regs;
    std::uint32_t refClk = 0;
    std::unique_ptr<AFLL> afll;
    bool counterEnabled = false;
    bool constructed = false;
    bool smnA = false;
    bool smnB = false;

    std::uint32_t Read(std::uint32_t i) const { return i < regs.size() ? device.Read(regs[i], smnA || smnB) : 0; }
    void Write(std::uint32_t i, std::uint32_t value) const
    {
        if (i < regs.size())
            device.Write(regs[i], value, smnA || smnB);
    }
    void Modify(std::uint32_t i, std::uint32_t clear, std::uint32_t set) const { Write(i, (Read(i) & ~clear) | set); }
    std::uint32_t RefShift() const { return (Read(5) >> 24) & 3; }
    std::uint32_t DividedRef() const { return refClk >> RefShift(); }
};

// The PLL algorithms. P is a version's PLL class with a PllState `m` and traits kTraits.
template <class P> struct PllCore {
    static const ClockTraits& T() { return P::kTraits; }

    static bool ReadStatus(P& p, std::uint32_t& status)
    {
        const std::uint32_t r8 = p.m.Read(8);
        if (r8 & 0x100) {
            status = 0x2 | ((r8 & 0x10) ? 0x10u : 0u) | ((r8 & 0x1) ? 0x8u : 0u);
        } else if (T().offOnlyWhenDown) {
            status = (r8 & 0x1000) ? 0x4u : 0u;
        } else {
            status = 0x4;
        }
        return true;
    }

    static bool IsBypassed(P& p)
    {
        std::uint32_t status = 0;
        return ReadStatus(p, status) && ((status >> 3) & 3) == 2;
    }

    static bool GetClk(P& p, std::uint32_t& frequency)
    {
        const std::uint32_t req = p.m.Read(1);
        const std::uint32_t ref = p.m.DividedRef();
        const std::uint32_t fbInt = req & 0x1FF;
        const std::uint32_t fbFrac = req >> 16;
        const std::uint32_t spine = (req >> 12) & 0xF;
        if (DebugOn()) {
            auto& d = CToolLog::Instance().Debug;
            d << T().pll << "GetClk - reg_clk_pll_req.bits.FbMult_int  = " << fbInt << std::endl;
            d << T().pll << "GetClk - reg_clk_pll_req.bits.FbMult_frac = " << fbFrac << std::endl;
            d << T().pll << "GetClk - reg_clk_pll_req.bits.PllSpineDiv = " << spine << std::endl;
            d << T().pll << "GetClk -                           refclk = " << ref << std::endl;
        }
        std::uint64_t out = std::uint64_t(fbInt) * ref + ((std::uint64_t(fbFrac) * ref) >> 16);
        if (T().halveBit12 && (req & 0x1000))
            out /= 2;
        frequency = static_cast<std::uint32_t>(out);
        return true;
    }

    static bool GetCounterReference(P& p, std::uint32_t& count)
    {
        const std::uint32_t window = p.m.Read(0) & 0xFFFFFF;
        if (window == 0)
            return false;
        count = window;
        return true;
    }

    static void EnableCounter(P& p)
    {
        if (p.m.counterEnabled)
            return;
        p.m.Modify(0, 0, 1u << 24);
        p.m.counterEnabled = true;
    }

    static bool GetBypassSource(P& p, std::uint32_t& frequency, std::uint32_t& code)
    {
        const std::uint32_t r11 = p.m.Read(11);
        code = T().widePllBypassDiv ? (r11 >> 19) & 0xF : (r11 >> 22) & 0x3;
        switch ((r11 >> 24) & 7) {
        case 1:
            frequency = T().dividedRef ? p.m.DividedRef() : p.m.refClk;
            return true;
        case 2:
            if (!T().pllSelect2)
                return false;
            frequency = 80000;
            return true;
        case 3:
            frequency = 40000;
            return true;
        case 4:
            frequency = 60000;
            return true;
        default:
            return false;
        }
    }

    // Reads until (value & mask) == want, without delay, at most kBusyPolls reads.
    static bool PollBits(P& p, std::uint32_t reg, std::uint32_t mask, std::uint32_t want, const char* operation)
    {
        for (std::uint32_t n = 0; n < kBusyPolls; ++n)
            if ((p.m.Read(reg) & mask) == want)
                return true;
        CToolLog::Instance().Error << T().pll << operation << " - timeout while polling register 0x" << std::hex
                                   << p.m.regs[reg] << std::dec << std::endl;
        return false;
    }

    static std::uint32_t SliceMask(P& p)
    {
        const std::size_t n = p.m.slices.size();
        return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
    }

    static bool PowerDownPLL(P& p)
    {
        const std::uint32_t mask = T().maskPowerDown ? SliceMask(p) : 1u;
        p.m.Modify(13, 0, mask);
        if (!PollBits(p, 13, mask, 0, "PowerDownPLL"))
            return false;
        p.m.Modify(12, 0, 1u << 12);
        p.m.device.Delay(1000000);
        if (!PollBits(p, 8, 1u << 12, 1u << 12, "PowerDownPLL"))
            return false;
        DebugLine() << T().pll << "PowerDownPLL : PLL Powered down" << std::endl;
        return true;
    }

    static bool PowerUpPLL(P& p)
    {
        const PowerUp kind = T().powerUp;
        if (kind == PowerUp::WhenOff || kind == PowerUp::WhenOffMasks) {
            std::uint32_t status = 0;
            if (!ReadStatus(p, status) || !(status & 0x4)) {
                if (kind == PowerUp::WhenOff)
                    DebugLine() << T().pll << "PowerUpPLL : PLL Powered up" << std::endl;
                return true;
            }
        }
        p.m.Modify(12, 0, 1u);
        p.m.device.Delay(1000000);
        if (!PollBits(p, 8, 1u << 8, 1u << 8, "PowerUpPLL"))
            return false;
        if (kind != PowerUp::WhenOff) {
            const std::uint32_t mask = kind == PowerUp::SingleHandshake ? (1u << 16) : (SliceMask(p) << 16);
            p.m.Modify(13, 0, mask);
            if (!PollBits(p, 13, mask, 0, "PowerUpPLL"))
                return false;
        }
        DebugLine() << T().pll << "PowerUpPLL : PLL Powered up" << std::endl;
        return true;
    }

    // Sets a bit of register 13 and waits up to ten polls of 1 ms for the register to read 0.
    static bool RequestSliceBit(P& p, std::uint32_t bit)
    {
        p.m.Modify(13, 0, bit);
        for (int n = 0; n < 10; ++n) {
            p.m.device.Delay(1000);
            if (p.m.Read(13) == 0)
                return true;
        }
        return false;
    }

    // Feedback = VCO / reference with the divided reference; an integer part above 0x1FF is refused.
    static bool WriteFeedback(P& p, std::uint32_t vco)
    {
        const std::uint64_t ref = p.m.DividedRef();
        if (ref == 0 || vco / ref > 0x1FF) {
            CToolLog::Instance().Error << T().pll << "WriteFeedback() - VCO frequency " << vco
                                       << " out of the feedback range for reference " << ref << std::endl;
            return false;
        }
        const std::uint64_t whole = vco / ref;
        const std::uint64_t frac = ((std::uint64_t(vco) % ref) << 16) / ref;
        p.m.Write(1, static_cast<std::uint32_t>(whole | (frac << 16)));
        return true;
    }

    static bool ProgramFeedback(P& p, std::uint32_t whole, std::uint32_t frac, std::uint32_t lock)
    {
        if (whole > 0x1FF) {
            CToolLog::Instance().Error << T().pll << "ProgramFeedback() - feedback integer part 0x" << std::hex << whole
                                       << std::dec << " out of range" << std::endl;
            return false;
        }
        const std::uint32_t current = p.m.Read(1);
        const std::uint32_t tolerance = p.m.refClk ? 500 / p.m.refClk : 0;
        const double wanted = double(frac & 0xFFFF) / 65536.0 + whole;
        const double now = double(current >> 16) / 65536.0 + (current & 0x1FF);
        if (std::fabs(wanted - now) < tolerance)
            return true;
        p.m.Modify(3, 0, 1u << 4);
        const std::uint32_t r4 = p.m.Read(4);
        const std::uint32_t held = r4 & 0x003FFF00;
        p.m.Write(4, (r4 & 0xFFC000FF) | 0x100);
        p.m.Write(2, (p.m.Read(2) & 0xFFFF0000) | (lock & 0xFFFF));
        p.m.Write(1, ((frac & 0xFFFF) << 16) | (current & 0xFE00) | (whole & 0x1FF));
        bool locked = false;
        for (std::uint32_t n = 0; n < kLockPolls && !locked; ++n) {
            p.m.device.Delay(kLockPollMicroseconds);
            locked = (p.m.Read(8) & 0x100) != 0;
        }
        p.m.Write(4, (p.m.Read(4) & 0xFFC000FF) | held);
        if (!locked)
            CToolLog::Instance().Error << T().pll << "ProgramFeedback() - PLL not locked, register 0x" << std::hex
                                       << p.m.regs[8] << std::dec << std::endl;
        return locked;
    }

    static bool IsAfllMode(P& p) { return T().afll && p.m.afll && p.m.afll->IsAfllMode(); }

    static bool IsPLLChangeNeeded(P& p, std::uint32_t target, bool& needed)
    {
        std::uint32_t v = 0;
        if (!p.GetClk(v))
            return false;
        needed = false;
        if (((p.m.Read(7) >> 16) & 3) == 3 && v - 200000u > 300000u) {
            DebugLine() << T().pll << "IsPLLChangeNeeded: Yes. PLL frequencey is out of VCO range" << std::endl;
            needed = true;
            return true;
        }
        if (target == 0)
            return true;
        if (p.m.slices.size() == 1) {
            std::uint32_t code = 0;
            double d = 0.0;
            bool ok = FindDividerCode(T(), code, true, double(v) / target);
            if (ok && code <= 63)
                code &= ~1u;
            ok = ok && DecodeDividerCode(T(), code, d);
            if (ok && double(target) == double(v) / d) {
                DebugLine() << T().pll << "IsPLLChangeNeeded: No. Single slice PLL, can get exact matching divider"
                            << std::endl;
            } else {
                DebugLine() << T().pll << "IsPLLChangeNeeded: Yes. Single slice PLL, can not get exact matching divider"
                            << std::endl;
                needed = true;
            }
            return true;
        }
        if (T().multiSliceNoChange)
            return true;
        const std::uint32_t upper = T().upperHalf ? v / 2 : v;
        if (target <= upper && target >= v / 128)
            return true;
        DebugLine() << T().pll << "IsPLLChangeNeeded: Yes. Single slice PLL, can not get exact matching divider"
                    << std::endl;
        needed = true;
        return true;
    }

    static void Bypass(P& p, bool on)
    {
        for (auto& [id, slice] : p.m.slices) {
            if constexpr (P::kTraits.bypassByMode) {
                slice->SetBypassMode(on);
            } else {
                const std::uint32_t ctl = slice->m.Read(slice->m.reg[8]);
                const std::uint32_t want = on ? 1u : 0u;
                if ((ctl & 7) != want)
                    slice->m.Write(slice->m.reg[8], (ctl & ~7u) | want);
            }
        }
    }

    static bool SetPLLDFSClk(P& p, std::uint32_t clockId, std::uint32_t target)
    {
        auto found = p.m.slices.find(clockId);
        if (found == p.m.slices.end()) {
            DebugLine() << T().pll << "SetPLLDFSClk: ClockId " << clockId << "not found" << std::endl;
            return false;
        }
        if (target == 0) {
            CToolLog::Instance().Error << T().pll << "SetPLLDFSClk: target frequency 0 refused" << std::endl;
            return false;
        }
        std::vector<std::pair<std::uint32_t, std::uint32_t>> others;
        std::uint32_t m = target;
        for (auto& [id, slice] : p.m.slices) {
            std::uint32_t f = 0;
            if (id != clockId && slice->GetOutputClk(f)) {
                others.emplace_back(id, f);
                m = std::min(m, f);
            }
        }
        bool bypassed = false;
        if (T().bypassEarly) {
            Bypass(p, true);
            bypassed = true;
        }
        const bool result = Reprogram(p, *found->second, target, m, others, bypassed);
        if (bypassed)
            Bypass(p, false);
        return result;
    }

    static bool Reprogram(P& p, typename P::Slice& slice, std::uint32_t target, std::uint32_t m,
                          const std::vector<std::pair<std::uint32_t, std::uint32_t>>& others, bool& bypassed)
    {
        const std::uint32_t limit = (T().vcoBySlices && p.m.slices.size() != 1) ? 400000u : 500000u;
        const double x = double(std::min<std::uint32_t>(m * 128u, limit)) / target;
        auto tooHigh = [&] {
            CToolLog::Instance().Error << T().pll << "SetPLLDFSClk: Target frequency " << target / 100
                                       << "cannot be achieved with 4GHz VCO" << std::endl;
            return false;
        };
        if (x < 1.0)
            return tooHigh();
        std::uint32_t code = 0;
        if (!FindDividerCode(T(), code, true, x)) {
            CToolLog::Instance().Error << T().pll << "SetPLLDFSClk: No DFS value for target divider = " << x
                                       << std::endl;
            return false;
        }
        double d = 0.0;
        float vco = 0.0f;
        std::uint32_t used = code;
        for (std::int64_t c = code;;) {
            d = 0.0;
            used = static_cast<std::uint32_t>(c < 0 ? 0 : c);
            if (T().lowCodesZero && c <= 4) {
                d = 0.0;
            } else {
                if (T().evenCodes && c <= 63)
                    used &= ~1u;
                if (!DecodeDividerCode(T(), used, d))
                    d = 0.0;
            }
            vco = float(target * d);
            c = std::int64_t(used) - 1;
            if (!(vco > float(limit)) || d == 0.0)
                break;
        }
        if (d < T().minDivisor)
            return tooHigh();
        const std::uint32_t lock = IsAfllMode(p) ? 0x8000u : 0x1000u;
        const float reference =
            T().dividedRef ? float(p.m.DividedRef()) : float(p.m.refClk) / float(1u << p.m.RefShift());
        if (!bypassed) {
            Bypass(p, true);
            bypassed = true;
        }
        const float feedback = vco / reference;
        const auto whole = static_cast<std::uint32_t>(feedback);
        const auto frac = static_cast<std::uint32_t>((feedback - float(whole)) * 65536.0f);
        if (!p.ProgramFeedback(whole, frac, lock))
            return false;
        bool ok = slice.SetDFSDivider(used);
        for (const auto& [id, f] : others) {
            auto* other = p.m.slices.at(id);
            if constexpr (requires { other->SetClk(0u, false, false, false); })
                ok = other->SetClk(f, false, true, false) && ok;
            else
                ok = other->SetClk(f, false, true) && ok;
        }
        return ok;
    }

    static bool SwitchAfll(P& p, bool toAfll)
    {
        if (!p.m.afll)
            return false;
        if (p.m.afll->IsAfllMode()) {
            if (toAfll)
                return true;
            bool ok = p.PowerDownPLL();
            ok = ok && p.m.afll->switchPLL(false);
            return ok && p.PowerUpPLL();
        }
        return toAfll ? p.m.afll->switchPLL(true) : true;
    }
};

} // namespace hvx::clock
