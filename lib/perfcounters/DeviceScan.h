// The device scan of the SoC groups: the first listed graphics device whose chip family is one of the
// wanted ASIC types. The family lookup is a function so that tests can name families the detection
// table does not assign.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

class CELNDG_ResourceAccess;

using PerfAsicTypeLookup = std::function<std::uint32_t(std::uint16_t vendorId, std::uint16_t deviceId)>;

// The chip family as the device-information record gets it (revision ignored).
std::uint32_t PerfDefaultAsicType(std::uint16_t vendorId, std::uint16_t deviceId);

// Walks the device list; access holds the access object of the record that matched, or of the last
// record when none did (none for an empty list). True when one matched.
bool PerfScanDevices(const PerfAsicTypeLookup& lookup, std::initializer_list<std::uint32_t> types,
                     std::unique_ptr<CELNDG_ResourceAccess>& access);
