// What tells the clock IP versions apart: one row per version, read by the one clock core.
#pragma once

#include <cstdint>

namespace hvx::clock {

enum class ClockIp { V11, V12, V12_5, V13, V13_1 };

// How a PLL powers up after a power-down.
enum class PowerUp {
    SingleHandshake, // lock, then the power-up handshake bit 16 of register 13
    SliceMasks,      // lock, then the slice mask << 16 handshake, unconditionally
    WhenOff,         // only when the PLL reads off; lock, no handshake
    WhenOffMasks,    // only when the PLL reads off; lock, then the slice mask << 16 handshake
};

struct ClockTraits {
    ClockIp ip;
    const char* slice;       // log prefix of the slice class, "CClock11Control::"
    const char* pll;         // log prefix of the PLL class, "Clock11Pll::"
    const char* setClk;      // prefix of the SetClk lines
    std::uint32_t firstCode; // smallest valid divider code (4 or 5)
    bool upperHalf;          // a slice reaches at most half the PLL output
    double minDivisor;       // smallest divisor a PLL reprogramming may settle on
    bool vcoBySlices;        // VCO limit 500000 for one slice, 400000 for more; else always 500000
    bool evenCodes;          // the downward search makes codes up to 63 even
    bool lowCodesZero;       // the downward search reads codes up to 4 as divisor 0
    bool bypassEarly;        // slices enter bypass right after their frequencies are collected
    bool bypassByMode;       // bypass through the slices' SetBypassMode
    bool wideSliceBypassDiv; // slice bypass divider in bits 16-19 (else 16-17)
    bool widePllBypassDiv;   // PLL bypass divider in register 11 bits 19-22 (else 22-23)
    bool pllSelect2;         // PLL bypass select 2 is the 800 MHz source
    bool halveBit12;         // reg_clk_pll_req bit 12 halves the PLL output
    bool dividedRef;         // bypass select 1, the slice's reference and the feedback use ref >> r
    bool offOnlyWhenDown;    // ReadStatus reports off only with the powered-down bit
    bool afll;               // the PLL may carry an AFLL
    bool maskPowerDown;      // the power-down handshake uses the slice mask
    PowerUp powerUp;
    bool multiSliceNoChange; // a PLL with several slices never needs reprogramming for a target
};

inline constexpr ClockTraits kClock11{.ip = ClockIp::V11,
                                      .slice = "CClock11Control::",
                                      .pll = "Clock11Pll::",
                                      .setClk = "CClock11Control::SetClk() - ",
                                      .firstCode = 4,
                                      .upperHalf = false,
                                      .minDivisor = 1.0,
                                      .vcoBySlices = true,
                                      .evenCodes = true,
                                      .lowCodesZero = false,
                                      .bypassEarly = false,
                                      .bypassByMode = false,
                                      .wideSliceBypassDiv = false,
                                      .widePllBypassDiv = false,
                                      .pllSelect2 = false,
                                      .halveBit12 = true,
                                      .dividedRef = false,
                                      .offOnlyWhenDown = false,
                                      .afll = true,
                                      .maskPowerDown = false,
                                      .powerUp = PowerUp::SingleHandshake,
                                      .multiSliceNoChange = false};

inline constexpr ClockTraits kClock12{.ip = ClockIp::V12,
                                      .slice = "CClock12Control::",
                                      .pll = "Clock12Pll::",
                                      .setClk = "CClock12Control::SetClk() - ",
                                      .firstCode = 5,
                                      .upperHalf = true,
                                      .minDivisor = 2.0,
                                      .vcoBySlices = true,
                                      .evenCodes = true,
                                      .lowCodesZero = false,
                                      .bypassEarly = true,
                                      .bypassByMode = false,
                                      .wideSliceBypassDiv = true,
                                      .widePllBypassDiv = true,
                                      .pllSelect2 = false,
                                      .halveBit12 = true,
                                      .dividedRef = false,
                                      .offOnlyWhenDown = false,
                                      .afll = true,
                                      .maskPowerDown = true,
                                      .powerUp = PowerUp::SliceMasks,
                                      .multiSliceNoChange = false};

inline constexpr ClockTraits kClock12_5{.ip = ClockIp::V12_5,
                                        .slice = "CClock12_5_Control::",
                                        .pll = "Clock12_5_Pll::",
                                        .setClk = "CClock1Control::SetClk() - ",
                                        .firstCode = 5,
                                        .upperHalf = true,
                                        .minDivisor = 2.0,
                                        .vcoBySlices = true,
                                        .evenCodes = true,
                                        .lowCodesZero = false,
                                        .bypassEarly = true,
                                        .bypassByMode = true,
                                        .wideSliceBypassDiv = true,
                                        .widePllBypassDiv = true,
                                        .pllSelect2 = true,
                                        .halveBit12 = true,
                                        .dividedRef = false,
                                        .offOnlyWhenDown = true,
                                        .afll = false,
                                        .maskPowerDown = true,
                                        .powerUp = PowerUp::WhenOff,
                                        .multiSliceNoChange = false};

inline constexpr ClockTraits kClock13{.ip = ClockIp::V13,
                                      .slice = "CClock13Control::",
                                      .pll = "Clock13Pll::",
                                      .setClk = "CClock1Control::SetClk() - ",
                                      .firstCode = 5,
                                      .upperHalf = true,
                                      .minDivisor = 2.0,
                                      .vcoBySlices = true,
                                      .evenCodes = true,
                                      .lowCodesZero = false,
                                      .bypassEarly = true,
                                      .bypassByMode = true,
                                      .wideSliceBypassDiv = false,
                                      .widePllBypassDiv = false,
                                      .pllSelect2 = true,
                                      .halveBit12 = false,
                                      .dividedRef = true,
                                      .offOnlyWhenDown = false,
                                      .afll = false,
                                      .maskPowerDown = true,
                                      .powerUp = PowerUp::SliceMasks,
                                      .multiSliceNoChange = false};

inline constexpr ClockTraits kClock13_1{.ip = ClockIp::V13_1,
                                        .slice = "CClock13_1_Control::",
                                        .pll = "Clock13_1_Pll::",
                                        .setClk = "CClock1Control::SetClk() - ",
                                        .firstCode = 5,
                                        .upperHalf = true,
                                        .minDivisor = 1.0,
                                        .vcoBySlices = false,
                                        .evenCodes = false,
                                        .lowCodesZero = true,
                                        .bypassEarly = true,
                                        .bypassByMode = true,
                                        .wideSliceBypassDiv = true,
                                        .widePllBypassDiv = true,
                                        .pllSelect2 = true,
                                        .halveBit12 = false,
                                        .dividedRef = true,
                                        .offOnlyWhenDown = false,
                                        .afll = false,
                                        .maskPowerDown = true,
                                        .powerUp = PowerUp::WhenOffMasks,
                                        .multiSliceNoChange = true};

} // namespace hvx::clock
