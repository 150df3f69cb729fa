// The chips' number maps of the Lin-path SMU layer.
#include "kmd/src/lnx/smu_chip_maps.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

TEST(SmuChipMapsTest, MessagesPerChip)
{
    struct Case {
        std::uint32_t asic, generic;
        int chip;
    } cases[] = {
        {24, 0, 0x1},   {23, 0, 0x1},    {25, 0, 0x1},    {26, 0, 0x1},    {24, 2, 0x3},   {25, 2, 0x4},
        {24, 3, 0x4},   {25, 3, -22},    {26, 3, -22},    {24, 13, 0x24},  {23, 13, 0x22}, {25, 13, 0x1F},
        {26, 13, -22},  {24, 15, 0xE},   {25, 15, 0xF},   {26, 15, 15},    {26, 16, 16},   {26, 17, 0xF},
        {25, 106, 0x38}, {26, 106, -22}, {26, 108, 0x27}, {24, 108, -22},  {24, 112, -22}, {23, 111, -22},
        {22, 0, -22},   {27, 0, -22},
    };
    for (const Case& c : cases)
        EXPECT_EQ(smu_chip_map_message(c.asic, c.generic), c.chip) << c.asic << " " << c.generic;
}

TEST(SmuChipMapsTest, OtherMapsAndTheirSizes)
{
    struct Case {
        int (*map)(std::uint32_t, std::uint32_t);
        std::uint32_t asic, generic;
        int chip;
    } cases[] = {
        {smu_chip_map_feature, 24, 2, 3},      {smu_chip_map_feature, 23, 2, 2},     {smu_chip_map_feature, 24, 9, 7},
        {smu_chip_map_feature, 23, 9, -22},    {smu_chip_map_feature, 25, 28, 4},    {smu_chip_map_feature, 24, 62, -22},
        {smu_chip_map_feature, 26, 1, -22},    {smu_chip_map_clock, 24, 4, 1},       {smu_chip_map_clock, 24, 9, 8},
        {smu_chip_map_clock, 24, 19, -22},     {smu_chip_map_clock, 26, 4, -22},     {smu_chip_map_table_id, 24, 0, 0},
        {smu_chip_map_table_id, 25, 0, 0},     {smu_chip_map_table_id, 26, 0, -22},  {smu_chip_map_table_id, 24, 12, -22},
        {smu_chip_map_power_source, 23, 0, 0}, {smu_chip_map_power_source, 24, 2, -22},
        {smu_chip_map_power_source, 25, 0, -22},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.map(c.asic, c.generic), c.chip) << c.asic << " " << c.generic;
    const smu_chip_maps* t24 = smu_chip_maps_for(24);
    ASSERT_NE(t24, nullptr);
    EXPECT_EQ(t24->messages.count, 112u);
    EXPECT_EQ(smu_chip_maps_for(23)->messages.count, 111u);
    EXPECT_EQ(smu_chip_maps_for(26)->messages.count, 111u);
    EXPECT_EQ(smu_map_lookup(nullptr, 0), -22);
}

} // namespace
} // namespace hvx::test
