// Public clock ids of the flat interfaces and the clock controls' own clock ids, both ways.
#pragma once

#include <array>
#include <cstdint>

namespace hvx::api::mq2 {

// Public ids 0..137; control ids 1..138.
inline constexpr std::uint32_t kClockIdCount = 138;

// The control id of each public id, as runs of the public range.
inline constexpr std::array<std::uint32_t, kClockIdCount> kControlIdOfClockId = [] {
    std::array<std::uint32_t, kClockIdCount> map{};
    auto run = [&map](std::uint32_t first, std::uint32_t last, std::uint32_t control) {
        for (std::uint32_t id = first; id <= last; ++id)
            map[id] = control + (id - first);
    };
    run(0, 11, 1);
    run(12, 12, 94);
    run(13, 51, 13);
    run(52, 53, 55);
    run(54, 55, 62);
    run(56, 60, 57);
    run(61, 63, 52);
    run(64, 82, 64);
    run(83, 83, 93);
    run(84, 93, 83);
    run(94, 99, 95);
    run(100, 108, 102);
    run(109, 128, 119);
    run(129, 136, 111);
    run(137, 137, 101);
    return map;
}();

// The inverse: index control id - 1.
inline constexpr std::array<std::uint32_t, kClockIdCount> kClockIdOfControlId = [] {
    std::array<std::uint32_t, kClockIdCount> map{};
    for (std::uint32_t id = 0; id < kClockIdCount; ++id)
        map[kControlIdOfClockId[id] - 1] = id;
    return map;
}();

// False for a public id above 137.
constexpr bool ClockIdToControlId(std::uint32_t clockId, std::uint32_t& controlId)
{
    if (clockId >= kClockIdCount)
        return false;
    controlId = kControlIdOfClockId[clockId];
    return true;
}

// False for control id 0 or above 138.
constexpr bool ControlIdToClockId(std::uint32_t controlId, std::uint32_t& clockId)
{
    if (controlId == 0 || controlId > kClockIdCount)
        return false;
    clockId = kClockIdOfControlId[controlId - 1];
    return true;
}

} // namespace hvx::api::mq2
