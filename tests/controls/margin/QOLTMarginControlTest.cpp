// The inter-chip link margin control base and its report-set record.
#include "controls/margin/PcieGen4PortMargin.h"
#include "controls/margin/QOLTMarginControl.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class QOLTMarginControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.path());
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_old);
        CQOLTMarginControl::s_marginResultPath.clear();
        CQOLTMarginControl::s_marginResults.clear();
        CPcieGen4PortMargin::s_marginResultPath.clear();
        CPcieGen4PortMargin::s_marginResults.clear();
    }
    TempDir m_dir;
    std::filesystem::path m_old;
};

TEST_F(QOLTMarginControlTest, BaseOperationsOnlyNameThemselves)
{
    CQOLTMarginControl control(nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(control.qolt_lane_margining(), 0);
    EXPECT_EQ(control.qolt_link_training(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "CQOLTMarginControl::qolt_lane_margining : \nCQOLTMarginControl::qolt_link_training : \n");
    EXPECT_EQ(control.QOLTQueryFlag(), 0);
    EXPECT_EQ(control.QOLTSetParameter(1, nullptr, nullptr), 0);
}

TEST_F(QOLTMarginControlTest, ReportSetsAreKeptApartFromThePcieRecord)
{
    CQOLTMarginControl::AddMarginResult("a.csv");
    EXPECT_EQ(CQOLTMarginControl::GetMarginResults(), std::list<std::string>{"/a.csv"});
    EXPECT_TRUE(CQOLTMarginControl::SetMarginResultPath("run1"));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.file("Margin_Results/run1")));
    EXPECT_TRUE(CQOLTMarginControl::GetMarginResults().empty());
    EXPECT_TRUE(CQOLTMarginControl::SetMarginResultPath("run2"));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.file("Margin_Results/run2")));
    EXPECT_EQ(CQOLTMarginControl::GetMarginResultPath(), "Margin_Results/run2");
    EXPECT_EQ(CPcieGen4PortMargin::GetMarginResultPath(), "");
    CPcieGen4PortMargin::SetMarginResultPath("pcie");
    EXPECT_EQ(CQOLTMarginControl::GetMarginResultPath(), "Margin_Results/run2");
}

TEST_F(QOLTMarginControlTest, ResultSetThatCannotBeCreatedRaises)
{
    writeFile(m_dir.file("Margin_Results"), "not a directory");
    EXPECT_THROW(CQOLTMarginControl::SetMarginResultPath("run1"), std::filesystem::filesystem_error);
}

} // namespace
} // namespace hvx::test
