// Clock IP 11: one DFS slice (CClock11Control) and one PLL with its slices (Clock11Pll).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "controls/clock/ClockCore.h"
#include "controls/clock/SliceAliases.h"

namespace hvx::clock {
template <class> struct SliceCore;
template <class> struct PllCore;
} // namespace hvx::clock

// A slice's registers: the base of its ten-register block and its counter register.
struct ClockSliceRegisters {
    std::uint32_t base = 0;
    std::uint32_t counter = 0;
};

class Clock11Pll;

class CClock11Control {
public:
    using Pll = Clock11Pll;
    static constexpr const hvx::clock::ClockTraits& kTraits = hvx::clock::kClock11;

    // pll: the PLL that feeds the slice (not owned); bypassSourceFromPll: an active bypass takes its frequency
    // from the PLL's bypass source register instead of the clock counter.
    CClock11Control(hvx::clock::ClockDevice device, Clock11Pll* pll, const ClockSliceRegisters& registers,
                    std::uint32_t clockId, const std::string& name, bool bypassSourceFromPll);
    virtual ~CClock11Control() = default;
    CClock11Control(const CClock11Control&) = delete;
    CClock11Control& operator=(const CClock11Control&) = delete;

    virtual bool SetClk(std::uint32_t target, bool clearDivider, bool round);
    virtual bool SetClkPLL(std::uint32_t target, bool clearDivider, bool round);
    HVX_CLOCK_SLICE_READ_SLOTS
    virtual bool EnableClockCounter();
    virtual bool GetMeasuredClk(std::uint32_t& frequency);
    virtual std::string GetName();

    static bool FindDivider(std::uint32_t& code, bool round, double divisor);
    static bool DecodeDivider(std::uint32_t code, double& divisor);
    HVX_CLOCK_SLICE_ALIASES

protected:
    template <class> friend struct hvx::clock::SliceCore;
    template <class> friend struct hvx::clock::PllCore;
    hvx::clock::SliceState m;
    Clock11Pll* m_pPll;
};

class Clock11Pll {
public:
    using Slice = CClock11Control;
    static constexpr const hvx::clock::ClockTraits& kTraits = hvx::clock::kClock11;
    using Registers = std::array<std::uint32_t, 31>;

    // withAfll: registers 14 to 30 drive an AFLL (made only on a graphics device); vddGfx is the reading it
    // follows.
    Clock11Pll(hvx::clock::ClockDevice device, std::uint32_t pllId, const Registers& registers, std::uint32_t refClk,
               bool withAfll, VddGfxReader vddGfx = {});
    Clock11Pll(const Clock11Pll&) = delete;
    Clock11Pll& operator=(const Clock11Pll&) = delete;

    // False when a slice with that clock id is already there.
    bool AddDFS(CClock11Control* slice);
    // The reference clock field, undivided.
    bool GetRefClk(std::uint32_t& frequency);
    HVX_CLOCK_PLL_DECLARATIONS
    bool IsAfllMode();
    void PrepareAfllClockChange();
    void FinishAfllClockChange();
    bool SwitchAfll(bool toAfll);
    bool UpdateAfllLdr(std::uint32_t stage, float volts);
    AFLL* GetAfll() const { return m.afll.get(); }

private:
    template <class> friend struct hvx::clock::SliceCore;
    template <class> friend struct hvx::clock::PllCore;
    hvx::clock::PllState<CClock11Control> m;
};
