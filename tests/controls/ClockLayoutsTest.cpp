// The built-in clock layouts: every text of the three family lists parses into the two clock readings,
// and a chip's clock control finds its text and map by chip number.
#include "controls/ClockControl.h"
#include "data/layouts/BuiltInLayouts.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace hvx::test {
namespace {

// A family clock control: takes the first text whose VERSION equals its chip number, with its map.
class FamilyClockControl : public CClockControl {
public:
    FamilyClockControl(const char* const* const* texts, const DataParameterPair* const* maps, std::uint32_t chip)
        : m_texts(texts), m_maps(maps), m_chip(chip)
    {
        PrepareDataInterface();
    }
    bool GetConfigStructure(char* errorBuffer) override
    {
        for (std::size_t i = 0; m_texts[i]; ++i) {
            if (hvx::data::TextVersion(m_texts[i]) == m_chip) {
                ChooseText(m_texts[i], m_maps[i], kClockMapPairs, static_cast<std::int32_t>(m_chip));
                return true;
            }
        }
        if (errorBuffer)
            std::snprintf(errorBuffer, 256, "no clock text for chip 0x%X", m_chip);
        return false;
    }
    const DataParameterPair* Map() const { return m_Layout.idMap; }

private:
    const char* const* const* m_texts;
    const DataParameterPair* const* m_maps;
    std::uint32_t m_chip;
};

class ClockLayoutsTest : public ControlLogTest {};

TEST_F(ClockLayoutsTest, EveryTextGivesTwoExternalFloatClocks)
{
    const struct {
        const char* const* const* texts;
        const DataParameterPair* const* maps;
        std::uint32_t chip;
        const char* group;
        const char* uclk;
        const char* gfxDescription;
    } kCases[] = {
        {tarsa2x_clock_data_struct_list, tarsa2x_clock_data_map_list, 0x21, "PLL Frequency", "UCLK",
         "Frequency of the Graphics clock from CLKB_0 pll"},
        {tarsa2x_clock_data_struct_list, tarsa2x_clock_data_map_list, 0x22, "PLL Frequency", "UCLK",
         "Frequency of the Graphics clock from CLKB_0 pll"},
        {tarsa2x_clock_data_struct_list, tarsa2x_clock_data_map_list, 0x23, "PLL Frequency", "UCLK",
         "Frequency of the Graphics clock from CLKB_0 pll"},
        {tarsa3x_clock_data_struct_list, tarsa3x_clock_data_map_list, 0x31, "Clock Frequency", "UCLK1",
         "Frequency of the Graphics clock"},
        {tarsa3x_clock_data_struct_list, tarsa3x_clock_data_map_list, 0x32, "Clock Frequency", "UCLK1",
         "Frequency of the Graphics clock"},
        {tarsa3x_clock_data_struct_list, tarsa3x_clock_data_map_list, 0x33, "Clock Frequency", "UCLK",
         "Frequency of the Graphics clock"},
        {tarsa4x_clock_data_struct_list, tarsa4x_clock_data_map_list, 0x48, "Clock Frequency", "UCLK",
         "Frequency of the Graphics clock"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.chip);
        FamilyClockControl clock(c.texts, c.maps, c.chip);
        char error[256] = "";
        ASSERT_TRUE(clock.ParseConfigFile(nullptr, error)) << error;
        EXPECT_EQ(clock.GetVariableCount(), 2);
        EXPECT_EQ(clock.GetTotalDataSize(), 8);
        EXPECT_EQ(clock.GetMaxParamSize(), 4);
        ClockVariableDescriptor d[2]{};
        ASSERT_TRUE(clock.GetParamConfigByIndex(0, &d[0]));
        ASSERT_TRUE(clock.GetParamConfigByIndex(1, &d[1]));
        const char* labels[] = {"GFXCLK", c.uclk};
        const char* descriptions[] = {c.gfxDescription, "Frequency of the U clock"};
        for (int i = 0; i < 2; ++i) {
            EXPECT_STREQ(d[i].GroupLabel, c.group);
            EXPECT_STREQ(d[i].ParameterLabel, labels[i]);
            EXPECT_STREQ(d[i].Description, descriptions[i]);
            EXPECT_EQ(d[i].Offset, 4 * i);
            EXPECT_EQ(d[i].Precision, 3);
            EXPECT_EQ(d[i].Instance, 0);
            EXPECT_TRUE(d[i].External);
        }
        const DataParameterPair* map = clock.Map();
        ASSERT_NE(map, nullptr);
        const DataParameterPair kPairs[] = {{0, 0}, {1, 1}, {10, 2}, {11, 3}, {20, 4}};
        for (int i = 0; i < kClockMapPairs; ++i) {
            EXPECT_EQ(map[i].Id, kPairs[i].Id);
            EXPECT_EQ(map[i].Index, kPairs[i].Index);
        }
        std::string header, message;
        ASSERT_TRUE(clock.InitCLKTrees());
        ASSERT_TRUE(clock.SelectAllGroups(&message));
        ASSERT_TRUE(clock.GetHeader(&header, "CLK"));
        EXPECT_EQ(header, std::string("CLK ") + c.group + " GFXCLK ,CLK " + c.group + " " + c.uclk + " ");
    }
    // Seven texts in three lists, each list null-terminated with its maps beside it.
    std::size_t texts = 0;
    for (auto list : {tarsa2x_clock_data_struct_list, tarsa3x_clock_data_struct_list, tarsa4x_clock_data_struct_list})
        for (; list[0]; ++list)
            ++texts;
    EXPECT_EQ(texts, 7u);
    EXPECT_EQ(tarsa4x_clock_data_map_list[1], nullptr);
    // A chip number no text carries chooses nothing.
    FamilyClockControl unknown(tarsa3x_clock_data_struct_list, tarsa3x_clock_data_map_list, 0x34);
    char error[256] = "";
    EXPECT_FALSE(unknown.ParseConfigFile(nullptr, error));
    EXPECT_EQ(unknown.GetVariableCount(), 0);
}

} // namespace
} // namespace hvx::test
