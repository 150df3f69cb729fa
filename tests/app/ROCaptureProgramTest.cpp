// The built program with the RO Capture page on the demo machine: a console capture into a directory, the
// stop file, and the shell's own -i= option that no longer ends in this page's console run.
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

using hvx::test::ProgramRun;

ProgramRun runIn(const hvx::test::TempDir& here, const QStringList& arguments)
{
    hvx::test::TempDir home;
    return hvx::test::runProgram(arguments, hvx::test::programEnvironment(home.path()),
                                 QString::fromStdString(here.path()));
}

std::size_t lineCount(const std::string& path)
{
    std::istringstream in(hvx::test::readFile(path));
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

TEST(ROCaptureProgram, ConsoleCaptureWritesOneFilePerType)
{
    hvx::test::TempDir here, out;
    const ProgramRun run = runIn(here, {"-ring_type=xor_svt", "-sample_count=3",
                                        QString::fromStdString("-target_directory=" + out.path())});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Target Ring Type \"xor_svt\" enabled.\n"
                           "Starting RO data capture of 3 data samples at sampling interval of 1000 ms.\n"
                           "Completed RO data capture of 3 data samples.\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(lineCount(out.file("xor_svt.csv")), 4u);
    EXPECT_FALSE(std::filesystem::exists(here.file("xor_svt.csv")));
}

TEST(ROCaptureProgram, StopFileEndsAnOpenEndedRunAndIsRemoved)
{
    hvx::test::TempDir here;
    hvx::test::writeFile(here.file("ro_capture_stop"), "");
    const ProgramRun run = runIn(here, {"-ring_type=inv_svt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("RO data capture stopped upon request.\nCompleted RO data capture of 1 data samples.\n"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(std::filesystem::exists(here.file("ro_capture_stop")));
    // No output directory given: the working directory, never the root.
    EXPECT_EQ(lineCount(here.file("inv_svt.csv")), 2u);
}

TEST(ROCaptureProgram, ARefusedRingTypeOrConfigurationFails)
{
    hvx::test::TempDir here;
    const ProgramRun missing = runIn(here, {"-ring_type=nothing"});
    EXPECT_NE(missing.out.find("Error: Cannot find Target Ring Type \"nothing\"."), std::string::npos) << missing.out;
    const ProgramRun config = runIn(here, {"-ring_type=inv_svt", "-ro_config=x"});
    EXPECT_EQ(config.out.find("Starting RO data capture"), std::string::npos) << config.out;
    EXPECT_FALSE(std::filesystem::exists(here.file("inv_svt.csv")));
}

} // namespace
