// The PCI access filter: "pciflt.cfg" as read from a real working directory, and how entries act.
#include "access/PciFilter.h"
#include "access/ToolLog.h"
#include "support/TestSupport.h"

#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <unistd.h>

using hvx::platform::Platform;

namespace {

class FilterFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::install(hvx::platform::linuxPlatform());
        char buffer[4096];
        ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
        m_oldDir = buffer;
        ASSERT_EQ(::chdir(m_dir.path().c_str()), 0);
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(m_dir.path() + "/");
        CToolLog::Instance().SetLevel(4);
    }
    void TearDown() override
    {
        CToolLog::ResetForTests();
        EXPECT_EQ(::chdir(m_oldDir.c_str()), 0);
        Platform::install(nullptr);
    }
    std::string log()
    {
        CToolLog::Instance().Flush();
        return hvx::test::readFile(m_dir.file("TOOL.LOG"));
    }
    hvx::test::TempDir m_dir;
    std::string m_oldDir;
};

TEST_F(FilterFile, MissingFileGivesEmptyListAndNoLog)
{
    CPCIAccessFilter filter;
    EXPECT_TRUE(filter.Entries().empty());
    EXPECT_EQ(log().find("detected"), std::string::npos);
}

TEST_F(FilterFile, ReadsEntriesSkipsCommentsAndShortLines)
{
    hvx::test::writeFile(m_dir.file("pciflt.cfg"), "// overrides for the lab board\n"
                                                   "\n"
                                                   "0:ff:1f:7:3:0:0:0:4:ffffffff:ffffffff:73bf1002\n"
                                                   "1,ff.1f,7,3,0,0:0x10,4, ffffffff,0,e0000000,ignored\n"
                                                   "2:ff:1f:7:3:0:0:0:4:ffffffff:ffffffff\n"
                                                   "3::ff::1f::7:0x5:0:0:2:2:ffff:ffff:1234\r\n");
    CPCIAccessFilter filter;
    const auto& e = filter.Entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].bn_mask, 0xFF);
    EXPECT_EQ(e[0].dn_mask, 0x1F);
    EXPECT_EQ(e[0].fn_mask, 0x7);
    EXPECT_EQ(e[0].bn, 3);
    EXPECT_EQ(e[0].size, 4);
    EXPECT_EQ(e[0].dst, 0x73BF1002u);
    EXPECT_EQ(e[1].offset, 0x10);
    EXPECT_EQ(e[1].mask, 0xFFFFFFFFu);
    EXPECT_EQ(e[1].dst, 0xE0000000u);
    // Separators in a row count as one; a function selector with its own "0x" reads as 0.
    EXPECT_EQ(e[2].bn, 0);
    EXPECT_EQ(e[2].offset, 2);
    EXPECT_EQ(e[2].dst, 0x1234u);
    std::string text = log();
    EXPECT_NE(text.find("PCI access filter configuration file detected... "), std::string::npos);
    EXPECT_NE(text.find("CPCIAccessFilter - Parsing error at string = 2:ff:1f:7:3:0:0:0:4:ffffffff:ffffffff"),
              std::string::npos);
    EXPECT_NE(text.find("Tokens = 0 :: ff :: 1f :: 7 :: 3 :: 0 :: 0 :: 0 :: 4 :: ffffffff :: ffffffff :: 73bf1002 :: "),
              std::string::npos);
    EXPECT_NE(text.find("Index = 2"), std::string::npos);
    EXPECT_NE(text.find("     dst = 0x73bf1002"), std::string::npos);
}

TEST_F(FilterFile, OverlongLineDoesNotStopTheReading)
{
    std::string text(300, '/');
    text += "\n0:ff:1f:7:3:0:0:0:4:ff:ff:1\n";
    hvx::test::writeFile(m_dir.file("pciflt.cfg"), text);
    CPCIAccessFilter filter;
    EXPECT_EQ(filter.Entries().size(), 1u);
}

TEST_F(FilterFile, CommentsOnlyLogsDetectionAndNoEntries)
{
    hvx::test::writeFile(m_dir.file("pciflt.cfg"), "// nothing yet\n/ also nothing\n");
    CPCIAccessFilter filter;
    EXPECT_TRUE(filter.Entries().empty());
    std::string text = log();
    EXPECT_NE(text.find("PCI access filter configuration file detected... "), std::string::npos);
    EXPECT_EQ(text.find("Index = "), std::string::npos);
}

TEST_F(FilterFile, ApplyActsOnFirstMatchOnlyAndLogsInHex)
{
    CPCIAccessFilter filter;
    filter.AddFilter(3, 0, 0, 0x08, 4, 0x0000FF00, 0x00001200, 0x00003400);
    filter.AddFilter(3, 0, 0, 0x08, 4, 0x0000FF00, 0x00001200, 0x00005600); // shadowed by the first
    filter.AddFilter(3, 0, 0, 0x08, 1, 0xFF, 0xAB, 0xCD);
    std::uint32_t value = 0xAA1212BB;
    EXPECT_TRUE(filter.Apply32(3, 0, 0, 0x08, &value));
    EXPECT_EQ(value, 0xAA1234BBu);
    std::uint32_t other = 0xAA1111BB;
    EXPECT_FALSE(filter.Apply32(3, 0, 0, 0x08, &other));
    EXPECT_EQ(other, 0xAA1111BBu);
    std::uint16_t word = 0x1200;
    EXPECT_FALSE(filter.Apply16(3, 0, 0, 0x08, &word)); // no 2-byte entry
    std::uint32_t elsewhere = 0x1200;
    EXPECT_FALSE(filter.Apply32(4, 0, 0, 0x08, &elsewhere));
    std::uint8_t byte = 0xAB;
    EXPECT_TRUE(filter.Apply8(3, 0, 0, 0x08, &byte));
    EXPECT_EQ(byte, 0xCD);
    std::string text = log();
    EXPECT_NE(text.find("CPCIAccessFilter::Apply32() - match found for (03:00.0), offset = 0x8, current value = "
                        "0xaa1212bb"),
              std::string::npos);
    EXPECT_NE(text.find("CPCIAccessFilter::Apply32() - new value = 0xaa1234bb"), std::string::npos);
    EXPECT_NE(text.find("CPCIAccessFilter::Apply8() - match found for (03:00.0), offset = 0x8, current value = 0xab"),
              std::string::npos);
    EXPECT_NE(text.find("CPCIAccessFilter::Apply8() - new value = 0xcd"), std::string::npos);
}

TEST_F(FilterFile, ZeroBusMaskMatchesEveryBus)
{
    hvx::test::writeFile(m_dir.file("pciflt.cfg"), "0:0:1f:7:0:2:0:0:2:ffff:ffff:1022\n");
    CPCIAccessFilter filter;
    for (std::uint16_t bus : {0, 7, 0xFF}) {
        std::uint16_t vendor = 0xFFFF;
        EXPECT_TRUE(filter.Apply16(bus, 2, 0, 0, &vendor));
        EXPECT_EQ(vendor, 0x1022);
    }
    std::uint16_t vendor = 0xFFFF;
    EXPECT_FALSE(filter.Apply16(1, 3, 0, 0, &vendor));
}

} // namespace
