// The vendor's PCI Express graphics devices as register-access objects, found through the device
// library: the detection the ASPM and TLP digest pages share, each with its own trace lines.
#pragma once

#include <vector>

class CELNDG_ResourceAccess;

namespace hvx::pages {

// How a page traces what it found.
struct GfxDetectionLog {
    const char* owner;   // "CASPMPage", "CTLPDigestWidget": the start of the per-record lines
    bool withSegment;    // the "DetectELNGfx(), seg = ..." line, written for the record and the new object
};

// Appends one new access object (owned by the caller) per PCI Express graphics device of the library,
// in its order; device 0x692C is left out. Holds a reference on the library only while it runs.
void DetectELNGfx(std::vector<CELNDG_ResourceAccess*>& devices, const GfxDetectionLog& log);

} // namespace hvx::pages
