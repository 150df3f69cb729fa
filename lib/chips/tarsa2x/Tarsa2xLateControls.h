// Construction functions of the Tarsa2x controls whose classes other parts of the tool provide (the
// family's PCIe link control, its PCIe lane margining, ring-oscillator capture, the inter-chip link and
// its margining). The device's getters log their headings and chip choices as always and answer null
// while a maker is not set; the code that brings a control sets its maker once at start-up.
#pragma once

#include <cstdint>

class CTarsa21GraphicsDevice;
class CPCIEControl;
class CPCIEMarginControl;
class CROCaptureControl;
class CQoltControl;
class CQOLTMarginControl;

struct Tarsa2xLateControls {
    // Chip numbers handed to the makers that choose a class per chip.
    enum Chip : std::uint32_t { Tarsa21 = 1, Tarsa22 = 2, Tarsa23 = 3, Tarsa24 = 4 };

    CPCIEControl* (*makePCIEControl)(CTarsa21GraphicsDevice* device) = nullptr;
    CPCIEMarginControl* (*makePCIEMarginControl)(CTarsa21GraphicsDevice* device) = nullptr;
    CROCaptureControl* (*makeROCaptureControl)(CTarsa21GraphicsDevice* device, Chip chip) = nullptr;
    void (*deleteROCaptureControl)(CROCaptureControl* control) = nullptr;
    CQoltControl* (*makeQoltControl)(CTarsa21GraphicsDevice* device) = nullptr;
    // The Qolt control's set-up with argument 0; false deletes the control and the getter throws.
    bool (*setupQoltControl)(CQoltControl* control) = nullptr;
    void (*deleteQoltControl)(CQoltControl* control) = nullptr;
    CQOLTMarginControl* (*makeQOLTMarginControl)(CTarsa21GraphicsDevice* device) = nullptr;
};

// The process-wide makers.
Tarsa2xLateControls& Tarsa2xLateControlMakers();
