// Clock IP 13: the IP 11 slice with codes from 5, a slice gate and slice power requests; a PLL without
// AFLL whose output uses the divided reference clock.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "controls/clock/Clock11.h"

class Clock13Pll;

class CClock13Control {
public:
    using Pll = Clock13Pll;
    static constexpr const hvx::clock::ClockTraits& kTraits = hvx::clock::kClock13;

    CClock13Control(hvx::clock::ClockDevice device, Clock13Pll* pll, const ClockSliceRegisters& registers,
                    std::uint32_t clockId, const std::string& name, bool bypassSourceFromPll);
    virtual ~CClock13Control() = default;
    CClock13Control(const CClock13Control&) = delete;
    CClock13Control& operator=(const CClock13Control&) = delete;

    virtual bool SetClk(std::uint32_t target, bool clearDivider, bool round);
    virtual bool SetClkPLL(std::uint32_t target, bool clearDivider, bool round);
    HVX_CLOCK_SLICE_READ_SLOTS
    virtual bool EnableClockCounter();
    virtual bool GetMeasuredClk(std::uint32_t& frequency);
    virtual std::string GetName();
    virtual bool UngateSlice();

    // Writes 0 to the bypass control and clears the gate when the bypass select is set; true.
    bool ExitDFSBypass();
    bool SetBypassMode(bool on);
    static bool FindDivider(std::uint32_t& code, bool round, double divisor);
    static bool DecodeDivider(std::uint32_t code, double& divisor);
    HVX_CLOCK_SLICE_ALIASES

protected:
    template <class> friend struct hvx::clock::SliceCore;
    template <class> friend struct hvx::clock::PllCore;
    hvx::clock::SliceState m;
    Clock13Pll* m_pPll;
};

class Clock13Pll {
public:
    using Slice = CClock13Control;
    static constexpr const hvx::clock::ClockTraits& kTraits = hvx::clock::kClock13;
    using Registers = std::array<std::uint32_t, 15>;

    Clock13Pll(hvx::clock::ClockDevice device, std::uint32_t pllId, const Registers& registers, std::uint32_t refClk);
    Clock13Pll(const Clock13Pll&) = delete;
    Clock13Pll& operator=(const Clock13Pll&) = delete;

    bool AddDFS(CClock13Control* slice);
    // The reference clock field, undivided.
    bool GetRefClk(std::uint32_t& frequency);
    // The reference clock divided by 2^r (register 5 bits 24-25).
    std::uint32_t GetDividedRefClk() { return m.DividedRef(); }
    HVX_CLOCK_PLL_DECLARATIONS
    // FbMult_int + FbMult_frac / 65536.
    bool GetFbMult(float& multiplier);
    // Powers the PLL up when it is off, else asks for the slice's power.
    bool PrepareSlice(std::uint32_t clockId);
    bool RequestSlicePower(std::uint32_t clockId);
    bool IsAfllMode() { return false; }
    void PrepareAfllClockChange() {}
    void FinishAfllClockChange() {}

private:
    template <class> friend struct hvx::clock::SliceCore;
    template <class> friend struct hvx::clock::PllCore;
    hvx::clock::PllState<CClock13Control> m;
};
