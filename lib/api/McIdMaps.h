// The public ids of the memory-controller function groups and their internal ids. Each map stores the
// internal id and answers whether the public id is valid; every valid id maps to itself today.
#pragma once

#include <cstdint>

namespace hvx::api::mc {

// Configuration items 1..40.
bool MapConfigId(std::int32_t id, std::uint32_t* internal);
// Miscellaneous functions 0..108.
bool MapMiscFunctionId(std::int32_t id, std::uint32_t* internal);
// HBM functions 0..43.
bool MapHBMFunctionId(std::int32_t id, std::uint32_t* internal);
// UMC functions 0..18.
bool MapUMCFunctionId(std::int32_t id, std::uint32_t* internal);
// BIST tests 0..8.
bool MapBISTTestId(std::int32_t id, std::uint32_t* internal);
// Shmoo parameters 1..20, 30..64 and 100..168.
bool MapShmooParameterId(std::int32_t id, std::uint32_t* internal);

} // namespace hvx::api::mc
