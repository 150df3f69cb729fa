// One table per control base: each default answer, and the proof that it leaves the caller's outputs as
// they were (or changes exactly what it is meant to).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace hvx::test {

// Output slots of every kind the control operations write, each preset to a marker.
struct Outputs {
    std::uint32_t u32 = 0xA5A5A5A5u;
    std::uint64_t u64 = 0xA5A5A5A5A5A5A5A5ull;
    float f = -7.5f;
    double d = -7.5;
    char text[32] = "untouched";
    std::string s = "untouched";
    const void* pointer = &kMarker;

    static constexpr int kMarker = 0;

    bool operator==(const Outputs& o) const
    {
        return u32 == o.u32 && u64 == o.u64 && f == o.f && d == o.d && std::strcmp(text, o.text) == 0 && s == o.s &&
               pointer == o.pointer;
    }
    friend std::ostream& operator<<(std::ostream& out, const Outputs& o)
    {
        return out << std::hex << "u32 " << o.u32 << " u64 " << o.u64 << std::dec << " f " << o.f << " d " << o.d
                   << " text \"" << o.text << "\" s \"" << o.s << "\" pointer " << o.pointer;
    }
};

struct DefaultCase {
    const char* name;
    std::function<std::int64_t(Outputs&)> call; // the operation, its answer as a number
    std::int64_t answer;
    std::function<void(Outputs&)> changes = nullptr; // what the default writes on purpose (none: nothing)
};

inline void checkDefaults(const std::vector<DefaultCase>& cases)
{
    for (const DefaultCase& c : cases) {
        Outputs out, expected;
        if (c.changes)
            c.changes(expected);
        EXPECT_EQ(c.call(out), c.answer) << c.name;
        EXPECT_EQ(out, expected) << c.name;
    }
}

} // namespace hvx::test
