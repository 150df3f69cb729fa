// The Gen4 and Gen5 margin result records.
#include "controls/margin/MarginResults.h"

#include <gtest/gtest.h>

namespace {

TEST(MarginRecords, GetOfAnAbsentLaneLeavesTheCallersListAlone)
{
    PCIEGen4PortMarginResult record;
    record.AddLaneMargin(3, {0.0f, 0.25f});
    std::vector<MarginValuePair> margins{{1.0f, 2.0f}};
    EXPECT_FALSE(record.GetLaneMargins(4, margins));
    ASSERT_EQ(margins.size(), 1u);
    EXPECT_EQ(margins[0].second, 2.0f);
    std::vector<MarginStepPair> steps{{0, 9}};
    EXPECT_FALSE(record.GetLaneSteps(3, steps)); // adding to one map creates no entry in another
    EXPECT_EQ(steps.size(), 1u);
    ASSERT_TRUE(record.GetLaneMargins(3, margins)); // replaces, never appends
    ASSERT_EQ(margins.size(), 1u);
    EXPECT_EQ(margins[0].second, 0.25f);
}

TEST(MarginRecords, ListsKeepOrderPerLaneAndLanesAreOrdinaryKeys)
{
    PCIEGen4PortMarginResult record;
    record.AddLaneStep(7, {0, 1});
    record.AddLaneStep(2, {0, 2});
    record.AddLaneStep(7, {0, 3});
    record.AddLaneStep(0, {0, 4});
    record.AddLaneStep(255, {0, 5});
    std::vector<MarginStepPair> steps;
    ASSERT_TRUE(record.GetLaneSteps(7, steps));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].second, 1u);
    EXPECT_EQ(steps[1].second, 3u);
    ASSERT_TRUE(record.GetLaneSteps(255, steps));
    EXPECT_EQ(steps[0].second, 5u);
    ASSERT_TRUE(record.GetLaneSteps(0, steps));
    EXPECT_EQ(steps[0].second, 4u);
}

TEST(MarginRecords, ClearLaneEmptiesOnlyTheListsThatExist)
{
    PCIEGen4PortMarginResult record;
    MarginLaneDetail detail;
    detail.failCauseTop = std::string(300, 'x');
    detail.passFail = "";
    detail.eyeWidthStep = -7;
    record.AddLaneMargin(1, {0.0f, 0.1f});
    record.AddLaneStep(1, {0, 4});
    record.AddLaneDetail(1, detail);
    record.AddLaneTextPair(1, {"NA", "Too many error"});
    record.AddLaneMargin(2, {0.0f, 0.2f});
    record.AddLaneMargin(5, {0.0f, 0.3f});

    std::vector<MarginLaneDetail> details;
    ASSERT_TRUE(record.GetLaneDetails(1, details));
    EXPECT_EQ(details[0].failCauseTop, detail.failCauseTop);
    EXPECT_EQ(details[0].eyeWidthStep, -7);

    record.ClearLane(1);
    record.ClearLane(5);
    std::vector<MarginValuePair> margins;
    std::vector<MarginStepPair> steps;
    std::vector<MarginTextPair> texts;
    EXPECT_TRUE(record.GetLaneMargins(1, margins));
    EXPECT_TRUE(margins.empty());
    EXPECT_TRUE(record.GetLaneSteps(1, steps));
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(record.GetLaneDetails(1, details));
    EXPECT_TRUE(details.empty());
    EXPECT_TRUE(record.GetLaneTextPairs(1, texts));
    EXPECT_TRUE(texts.empty());
    EXPECT_FALSE(record.GetLaneSteps(5, steps)); // lane 5 had margins only
    ASSERT_TRUE(record.GetLaneMargins(2, margins));
    EXPECT_EQ(margins.size(), 1u);
    record.AddLaneMargin(1, {0.0f, 0.5f});
    ASSERT_TRUE(record.GetLaneMargins(1, margins));
    ASSERT_EQ(margins.size(), 1u);
    EXPECT_EQ(margins[0].second, 0.5f);
}

TEST(MarginRecords, Gen5RecordKeepsVoltageBesideTheTimingPart)
{
    PCIEGen5PortMarginResult record;
    std::vector<MarginValue> volts{{0, 9.0f}};
    EXPECT_FALSE(record.GetVoltageMargins(3, volts));
    EXPECT_EQ(volts.size(), 1u);
    record.AddVoltageMargin(3, {0, 20.0f});
    record.AddVoltageMargin(3, {0, -18.0f});
    ASSERT_TRUE(record.GetVoltageMargins(3, volts));
    ASSERT_EQ(volts.size(), 2u);
    EXPECT_EQ(volts[0].second, 20.0f);
    EXPECT_EQ(volts[1].second, -18.0f);

    record.AddVoltageTextPair(6, {"NA", "Margin skipped"});
    record.ClearLane(6); // the Gen4 clear leaves the voltage maps alone
    std::vector<MarginTextPair> causes;
    ASSERT_TRUE(record.GetVoltageFailCauses(6, causes));
    EXPECT_EQ(causes[0].second, "Margin skipped");

    record.AddLaneWords1(1, {1, 2});
    std::vector<PCIEGen5PortMarginResult::WordList> words;
    ASSERT_TRUE(record.GetLaneWords1(1, words));
    EXPECT_EQ(words[0].size(), 2u);
    EXPECT_FALSE(record.GetLaneWords2(1, words));

    // Code that takes the Gen4 record reaches the timing maps of the same object.
    PCIEGen4PortMarginResult& timing = record;
    timing.AddLaneMargin(3, {0.0f, 0.25f});
    std::vector<MarginValuePair> margins;
    ASSERT_TRUE(record.GetLaneMargins(3, margins));
    EXPECT_EQ(margins[0].second, 0.25f);
}

} // namespace
