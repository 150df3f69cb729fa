// The platform facts from which the counter-list builder decides which counter groups exist.
#pragma once

#include <array>

// 51 flags, one per platform predicate; see FillChipsetFlags for what each index means.
using ChipsetFlags = std::array<bool, 51>;

// Fills every flag from the host-bridge and south-bridge predicates (flags 37 and 38 stay false).
void FillChipsetFlags(ChipsetFlags& flags);
