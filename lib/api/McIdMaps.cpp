// The public-id maps of the memory-controller function groups.
#include "api/McIdMaps.h"

#include <initializer_list>
#include <utility>

namespace hvx::api::mc {
namespace {

using Range = std::pair<std::int32_t, std::int32_t>;

bool mapIn(std::initializer_list<Range> ranges, std::int32_t id, std::uint32_t* internal)
{
    for (const Range& range : ranges) {
        if (id >= range.first && id <= range.second) {
            if (internal)
                *internal = static_cast<std::uint32_t>(id);
            return true;
        }
    }
    return false;
}

} // namespace

bool MapConfigId(std::int32_t id, std::uint32_t* internal)
{
    return mapIn({{1, 40}}, id, internal);
}

bool MapMiscFunctionId(std::int32_t id, std::uint32_t* internal)
{
    return mapIn({{0, 108}}, id, internal);
}

bool MapHBMFunctionId(std::int32_t id, std::uint32_t* internal)
{
    return mapIn({{0, 43}}, id, internal);
}

bool MapUMCFunctionId(std::int32_t id, std::uint32_t* internal)
{
    return mapIn({{0, 18}}, id, internal);
}

bool MapBISTTestId(std::int32_t id, std::uint32_t* internal)
{
    return mapIn({{0, 8}}, id, internal);
}

bool MapShmooParameterId(std::int32_t id, std::uint32_t* internal)
{
    return mapIn({{1, 20}, {30, 64}, {100, 168}}, id, internal);
}

} // namespace hvx::api::mc
