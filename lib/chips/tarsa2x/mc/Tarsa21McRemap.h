// Bit and byte remapping of the Tarsa21 UMC channels: show the BitRemap/ByteRemap registers, enter one
// byte's or channel's wiring at the console (recorded in "bmap.log") and apply "bmap.log" to the registers.
#pragma once

class CTarsa21McControl;

namespace hvx::mc {

inline constexpr const char* kBmapLog = "bmap.log";

// Every operation answers true, except an entry whose line cannot be appended to "bmap.log" (false).
bool ShowBitRemap(CTarsa21McControl& mc);
bool EnterBitRemap(CTarsa21McControl& mc);
bool ApplyBitRemapFile(CTarsa21McControl& mc);
bool ShowByteRemap(CTarsa21McControl& mc);
bool EnterByteRemap(CTarsa21McControl& mc);
bool ApplyByteRemapFile(CTarsa21McControl& mc);

} // namespace hvx::mc
