// The interface's CPU tables behind device information items 12, 13 and 16, with their boundary rows.
#include "api/ApiCore.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

struct MapCase {
    std::uint32_t internal;
    bool found;
    std::uint32_t value;
};

void checkMap(bool (*map)(std::uint32_t, std::uint32_t&), std::initializer_list<MapCase> cases)
{
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.internal);
        std::uint32_t value = 0xBEEF;
        EXPECT_EQ(map(c.internal, value), c.found);
        EXPECT_EQ(value, c.found ? c.value : 0xBEEFu);
    }
}

TEST(DeviceInfoMaps, CpuRevision)
{
    checkMap(hvx::api::mapCpuRevision, {{0, true, 1}, {6, true, 7}, {7, false, 0}});
}

TEST(DeviceInfoMaps, CpuFamily)
{
    checkMap(hvx::api::mapCpuFamily, {{0, true, 1},
                                      {1, true, 2},
                                      {2, true, 4},
                                      {3, true, 3},
                                      {4, true, 5},
                                      {25, true, 26},
                                      {26, true, 28},
                                      {27, true, 27},
                                      {28, true, 29},
                                      {33, true, 34},
                                      {34, true, 25},
                                      {35, true, 28},
                                      {36, true, 35},
                                      {40, true, 39},
                                      {41, false, 0},
                                      {0xFFFFFFFF, false, 0}});
}

TEST(DeviceInfoMaps, CpuPackageType)
{
    checkMap(hvx::api::mapCpuPackageType, {{0, false, 0}, {1, true, 1}, {13, true, 13}, {14, false, 0}});
}

} // namespace
} // namespace hvx::test
