// Clock IP 12: the IP 11 slice and PLL with codes from 5, a slice gate, and the AFLL on registers 15-31.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "controls/clock/Clock11.h"

class Clock12Pll;

class CClock12Control {
public:
    using Pll = Clock12Pll;
    static constexpr const hvx::clock::ClockTraits& kTraits = hvx::clock::kClock12;

    CClock12Control(hvx::clock::ClockDevice device, Clock12Pll* pll, const ClockSliceRegisters& registers,
                    std::uint32_t clockId, const std::string& name, bool bypassSourceFromPll);
    virtual ~CClock12Control() = default;
    CClock12Control(const CClock12Control&) = delete;
    CClock12Control& operator=(const CClock12Control&) = delete;

    virtual bool SetClk(std::uint32_t target, bool clearDivider, bool round);
    virtual bool SetClkPLL(std::uint32_t target, bool clearDivider, bool round);
    HVX_CLOCK_SLICE_READ_SLOTS
    virtual bool EnableClockCounter();
    virtual bool GetMeasuredClk(std::uint32_t& frequency);
    virtual std::string GetName();
    // Clears the slice gate when it is set; always true.
    virtual bool UngateSlice();

    static bool FindDivider(std::uint32_t& code, bool round, double divisor);
    static bool DecodeDivider(std::uint32_t code, double& divisor);
    HVX_CLOCK_SLICE_ALIASES

protected:
    template <class> friend struct hvx::clock::SliceCore;
    template <class> friend struct hvx::clock::PllCore;
    hvx::clock::SliceState m;
    Clock12Pll* m_pPll;
};

class Clock12Pll {
public:
    using Slice = CClock12Control;
    static constexpr const hvx::clock::ClockTraits& kTraits = hvx::clock::kClock12;
    using Registers = std::array<std::uint32_t, 32>;

    // withAfll: registers 15 to 31 drive an AFLL (made only on a graphics device).
    Clock12Pll(hvx::clock::ClockDevice device, std::uint32_t pllId, const Registers& registers, std::uint32_t refClk,
               bool withAfll, VddGfxReader vddGfx = {});
    Clock12Pll(const Clock12Pll&) = delete;
    Clock12Pll& operator=(const Clock12Pll&) = delete;

    bool AddDFS(CClock12Control* slice);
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
    hvx::clock::PllState<CClock12Control> m;
};
