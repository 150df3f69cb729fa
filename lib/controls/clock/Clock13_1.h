// Clock IP 13.1 (CLOCK_13_1::) and 14 (CLOCK_14::): slices with a separate gate and divider-status register,
// optional SMN access, bypass frequency tables; a PLL that powers up only when it is off.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/clock/Clock11.h"

namespace CLOCK_13_1 {

// {a, b, c, d}: with a DFS the divider at a (gate a + 1, divider status a + 2) and registers 1-9 at b ... b + 8;
// without one the bypass control at c and the status at c + 1; the counter at d.
struct SliceRegisters {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;
    std::uint32_t d = 0;
};

class Clock13_1_Pll;

class CClock13_1_Control {
public:
    using Pll = Clock13_1_Pll;
    static constexpr const hvx::clock::ClockTraits& kTraits = hvx::clock::kClock13_1;

    // bypassTable: the frequencies of bypass selects 1 to 4 (empty for the built-in sources); a table of one
    // to three entries is refused (Error line) and treated as empty.
    CClock13_1_Control(hvx::clock::ClockDevice device, Clock13_1_Pll* pll, const SliceRegisters& registers,
                       std::uint32_t clockId, const std::string& name, bool hasDfs, bool bypassSourceFromPll,
                       const std::vector<std::uint32_t>& bypassTable);
    virtual ~CClock13_1_Control() = default;
    CClock13_1_Control(const CClock13_1_Control&) = delete;
    CClock13_1_Control& operator=(const CClock13_1_Control&) = delete;

    virtual void EnableSmnAccess();
    virtual void EnableSmnAccessAlt();
    // allowVcoChange: reprogram the PLL even when the divider alone would reach the target.
    virtual bool SetClk(std::uint32_t target, bool clearDivider, bool round, bool allowVcoChange);
    virtual bool SetClkPLL(std::uint32_t target, bool clearDivider, bool round);
    HVX_CLOCK_SLICE_READ_SLOTS
    virtual bool SetBypassMode(bool on);
    virtual bool EnableClockCounter();
    virtual bool GetMeasuredClk(std::uint32_t& frequency);
    virtual std::string GetName();
    virtual bool UngateSlice();

    bool ExitDFSBypass();
    // Selects 1-4: the table's entries, or the divided reference, 80000, 40000, 60000; select 5: 40000.
    bool GetBypassSourceClk(std::uint32_t select, std::uint32_t& frequency);
    static bool FindDivider(std::uint32_t& code, bool round, double divisor);
    static bool DecodeDivider(std::uint32_t code, double& divisor);
    HVX_CLOCK_SLICE_ALIASES
    bool IsSmnAccess() const { return m.smnA || m.smnB; }

protected:
    template <class> friend struct hvx::clock::SliceCore;
    template <class> friend struct hvx::clock::PllCore;
    hvx::clock::SliceState m;
    Clock13_1_Pll* m_pPll;
};

class Clock13_1_Pll {
public:
    using Slice = CClock13_1_Control;
    static constexpr const hvx::clock::ClockTraits& kTraits = hvx::clock::kClock13_1;
    using Registers = std::array<std::uint32_t, 15>;

    // smnAccessA / smnAccessB: reach the registers (and those of every slice added) through SMN.
    Clock13_1_Pll(hvx::clock::ClockDevice device, std::uint32_t pllId, const Registers& registers, std::uint32_t refClk,
                  bool smnAccessA, bool smnAccessB);
    virtual ~Clock13_1_Pll() = default;
    Clock13_1_Pll(const Clock13_1_Pll&) = delete;
    Clock13_1_Pll& operator=(const Clock13_1_Pll&) = delete;

    // Adds the slice (false when its id is present) and hands it the PLL's SMN flags either way.
    bool AddDFS(CClock13_1_Control* slice);
    // raw: the reference clock field; otherwise divided by 2^r.
    bool GetRefClk(std::uint32_t& frequency, bool raw);
    HVX_CLOCK_PLL_DECLARATIONS
    bool GetFbMult(float& multiplier);
    // Bit 16 + id (power) or bit id (power down) of register 13; true when it reads 0 within ten 1 ms polls.
    bool RequestSlicePower(std::uint32_t clockId);
    bool RequestSlicePowerDown(std::uint32_t clockId);
    std::uint32_t GetDFSCount() const { return static_cast<std::uint32_t>(m.slices.size()); }
    bool IsAfllMode() { return false; }
    void PrepareAfllClockChange() {}
    void FinishAfllClockChange() {}

private:
    template <class> friend struct hvx::clock::SliceCore;
    template <class> friend struct hvx::clock::PllCore;
    hvx::clock::PllState<CClock13_1_Control> m;
};

} // namespace CLOCK_13_1

namespace CLOCK_14 {

class CClock14_Control : public CLOCK_13_1::CClock13_1_Control {
public:
    // dfsBypass false: the status register is b + 7, and bypass is a slice power request on the PLL.
    CClock14_Control(hvx::clock::ClockDevice device, CLOCK_13_1::Clock13_1_Pll* pll,
                     const CLOCK_13_1::SliceRegisters& registers, std::uint32_t clockId, const std::string& name,
                     bool hasDfs, bool bypassSourceFromPll, const std::vector<std::uint32_t>& bypassTable,
                     bool dfsBypass);

    bool SetBypassMode(bool on) override;

private:
    bool m_bDfsBypass;
};

} // namespace CLOCK_14
