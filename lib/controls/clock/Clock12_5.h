// Clock IP 12.5: slices with or without a DFS divider (the latter set through bypass source and divider)
// and a PLL without AFLL.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "controls/clock/Clock11.h"

class Clock12_5_Pll;

class CClock12_5_Control {
public:
    using Pll = Clock12_5_Pll;
    static constexpr const hvx::clock::ClockTraits& kTraits = hvx::clock::kClock12_5;

    // hasDfs: without a DFS, a graphics device's slice has only its bypass control (at the base) and status
    // (base + 1).
    CClock12_5_Control(hvx::clock::ClockDevice device, Clock12_5_Pll* pll, const ClockSliceRegisters& registers,
                       std::uint32_t clockId, const std::string& name, bool bypassSourceFromPll, bool hasDfs);
    virtual ~CClock12_5_Control() = default;
    CClock12_5_Control(const CClock12_5_Control&) = delete;
    CClock12_5_Control& operator=(const CClock12_5_Control&) = delete;

    // adjustBypass: reach the target through the bypass source and divider.
    virtual bool SetClk(std::uint32_t target, bool clearDivider, bool round, bool adjustBypass);
    virtual bool SetClkPLL(std::uint32_t target, bool clearDivider, bool round);
    HVX_CLOCK_SLICE_READ_SLOTS
    virtual bool EnableClockCounter();
    virtual bool GetMeasuredClk(std::uint32_t& frequency);
    virtual std::string GetName();
    virtual bool UngateSlice();

    bool SetBypassMode(bool on);
    // Clears the bypass select and divider; true.
    bool ClearBypass();
    // Chooses a bypass source and divider that give exactly the target; false when none does.
    bool AdjustBypassClock(std::uint32_t target);
    // The slice's bypass sources: 1 the PLL's reference clock, 2 80000, 3 40000, 4 60000.
    bool GetBypassSourceClk(std::uint32_t select, std::uint32_t& frequency);
    static bool FindDivider(std::uint32_t& code, bool round, double divisor);
    static bool DecodeDivider(std::uint32_t code, double& divisor);
    HVX_CLOCK_SLICE_ALIASES

protected:
    template <class> friend struct hvx::clock::SliceCore;
    template <class> friend struct hvx::clock::PllCore;
    hvx::clock::SliceState m;
    Clock12_5_Pll* m_pPll;
};

class Clock12_5_Pll {
public:
    using Slice = CClock12_5_Control;
    static constexpr const hvx::clock::ClockTraits& kTraits = hvx::clock::kClock12_5;
    using Registers = std::array<std::uint32_t, 15>;

    Clock12_5_Pll(hvx::clock::ClockDevice device, std::uint32_t pllId, const Registers& registers,
                  std::uint32_t refClk);
    Clock12_5_Pll(const Clock12_5_Pll&) = delete;
    Clock12_5_Pll& operator=(const Clock12_5_Pll&) = delete;

    bool AddDFS(CClock12_5_Control* slice);
    bool GetRefClk(std::uint32_t& frequency);
    HVX_CLOCK_PLL_DECLARATIONS
    // Sets the slice's power request (bit 16 + id of register 13); true when the register reads 0 within
    // ten polls of 1 ms.
    bool RequestSlicePower(std::uint32_t clockId);
    bool IsAfllMode() { return false; }
    void PrepareAfllClockChange() {}
    void FinishAfllClockChange() {}

private:
    template <class> friend struct hvx::clock::SliceCore;
    template <class> friend struct hvx::clock::PllCore;
    hvx::clock::PllState<CClock12_5_Control> m;
};
