// The two-dimensional measurement of one lane through a PHY's own slicer and phase codes, shared by the
// E16 (Vessar, Wyndral) and ESM25 (Tarsa21) port margining: the parameter block, the lane's trained
// receiver as the centre, the receiver overrides around the four one-sided sweeps, and the row of the
// result record.
#pragma once

#include "chips/tolmira/PhyEyeSearch.h"
#include "controls/margin/MarginResults.h"

#include <cstdint>
#include <functional>
#include <string>

enum class PhyEyeKind { E16, ESM25 };

// The trained receiver of a lane.
struct PhyEyeCentre {
    std::uint32_t bypass = 0;
    std::uint32_t rate = 0;
    std::uint32_t pmix = 0;
    std::int32_t tap1 = 0;
};

// The four extents (phase steps right and left, slicer codes up and down) and why each ended.
struct PhyEyeExtents {
    double right = 0.0, left = 0.0, top = 0.0, bottom = 0.0;
    std::string rightText = "N/A", leftText = "N/A", topText = "N/A", bottomText = "N/A";
};

// One sweep from the centre: horizontal (phase) or vertical (slicer), direction +1 or -1; its extent.
using PhyEyeSweep =
    std::function<double(const PhyEyeCentre& centre, bool horizontal, int direction, std::string& text)>;

// The parameter block on standard output, once per family (the state's print-once flag).
void PhyEyePrintParameters(PhyEyeState& eye, bool dwellSet, std::uint32_t ber, std::uint32_t errorLimit, double dwell,
                           std::uint32_t maxTimingSteps, std::uint32_t maxVoltageSteps);

// The slicer step of the vertical sweeps: the user's 1 or 2, else 1 (an Error line for another value).
std::uint32_t PhyEyeDacStep(bool set, std::uint32_t value);

// Measures one lane: the state machine override on, the centre codes captured into the family's state,
// the receiver overrides on, the code tables rebuilt, the sweeps right, left, up and down, then both
// overrides back as they were.
PhyEyeExtents PhyEyeMeasureLane(PhyEyeState& eye, const PhyEyeLaneAccess& lane, PhyEyeKind kind,
                                const PhyEyeSweep& sweep);

// The row of the extents: a UI is 35 phase steps; "Pass" for an eye at least 0.3 UI wide and 20 codes
// high.
MarginLaneDetail PhyEyeRow(const PhyEyeExtents& extents);
