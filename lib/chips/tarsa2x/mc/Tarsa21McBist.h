// Error injection through the UMCs' BeqErrInj registers and the UMCs' built-in self tests (fixed register
// sequences, the microcode's BIST function and the register script "bist.cfg"), recorded in the
// parameter-setting log.
#pragma once

#include <cstdint>

class CDevice;
class CTarsa21McControl;

namespace hvx::mc {

inline constexpr const char* kBistScript = "bist.cfg";
// How long the BIST completion wait polls, in platform time, before it gives up.
inline constexpr std::uint64_t kBistLimitUs = 60'000'000;

// The device waits (platform time); null waits nothing.
// p[0] kind (0 single shot, else periodic), p[1] mode; single shot: p[2] channel mask, p[3] rounds,
// p[4] pause in ms; periodic: p[2] period value, p[3] channel mask. False (nothing written) for a periodic
// injection whose period gives no rate (p[2] * 32 is 0 in 32 bits).
bool InjectErrors(CTarsa21McControl& mc, CDevice* device, const std::uint32_t* p);

// The BIST runs: false when the UMCs did not report completion within kBistLimitUs (cleaned up, logged
// "Timeout" and an Error line).
bool BistPrbsRetention(CTarsa21McControl& mc, CDevice* device);
bool BistPrbsRetentionSeeded(CTarsa21McControl& mc, CDevice* device);
// test 0 write-read, 1 write-only, 2 read-only.
bool BistPrbsWriteRead(CTarsa21McControl& mc, CDevice* device, std::uint32_t test);
bool BistPrbsWriteReadHadrCfg(CTarsa21McControl& mc, CDevice* device, std::uint32_t hadrCfg);
bool BistFromFirmware(CTarsa21McControl& mc, CDevice* device);
// Runs "bist.cfg"; a missing file prints "Could not open bist.cfg file" and logs nothing (true).
bool BistCustom(CTarsa21McControl& mc, CDevice* device);

} // namespace hvx::mc
