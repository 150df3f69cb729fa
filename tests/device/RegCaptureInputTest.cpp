// The capture input file, the register reads over the ten spaces and the periodic sampler with its DPM
// passes.
#include "RegCaptureFixture.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

struct Item {
    std::uint32_t id, captureInfo, space, offset;
    bool operator==(const Item& o) const
    {
        return id == o.id && captureInfo == o.captureInfo && space == o.space && offset == o.offset;
    }
};
std::ostream& operator<<(std::ostream& os, const Item& i)
{
    return os << "{" << i.id << "," << i.captureInfo << "," << i.space << ",0x" << std::hex << i.offset << std::dec
              << "}";
}
std::vector<Item> items(const std::vector<CaptureItemDef>& defs)
{
    std::vector<Item> out;
    for (const auto& d : defs) {
        EXPECT_EQ(d.format, 1);
        EXPECT_EQ(d.reserved, 0);
        out.push_back({d.id, d.captureInfo, d.space, d.offset});
    }
    return out;
}

struct InputCase {
    const char* name;
    std::string text;
    bool ok;
    std::vector<Item> periodic;
    std::vector<Item> oneTime;
    std::string error;
};

TEST_F(RegCaptureTest, InputFileLinesBecomeCaptureItems)
{
    const std::string longLine(300, 'A');
    const std::vector<InputCase> cases = {
        {"empty", "", true, {}, {}, ""},
        {"comments", "; nothing\n\n   \n; more\n", true, {}, {}, ""},
        {"before any section", "GPUINFO : SCLK\nCAP_CNTL\n", true, {{2, 0, 0, 0}, {0, 0, 1, 0x10}}, {}, ""},
        {"mclk then sclk", "[PERIODIC_MCLK]\nGPUINFO:MCLK\n[PERIODIC_SCLK]\nGPUINFO:DPM_STATE\n", true,
         {{3, 1, 0, 0}, {4, 0, 0, 0}}, {}, ""},
        {"one-time keeps the domain", "[PERIODIC_PCIE]\n[ONETIME]\nGPUINFO : DPM_STATE\nPCIEIND:CAP_PCIE\n", true, {},
         {{4, 2, 0, 0}, {0, 2, 2, 0x40}}, ""},
        {"duplicates", "CAP_CNTL.MODE\nCAP_CNTL.LEVEL\nCAP_CNTL\n[ONETIME]\nCAP_CNTL\n", true, {{0, 0, 1, 0x10}},
         {{0, 0, 1, 0x10}}, ""},
        {"every space",
         "[PERIODIC_JOQ]\nCAP_CNTL\nPCIEIND:CAP_PCIE\nPCIEIND_P:CAP_PCIEP\nRCUIND:CAP_RCU\n"
         "MCIODEBUGIND:CAP_MCIO\nGPUF0PCIE:CAP_ID\nPIF_PHY_0_IND:CAP_PHY0\nPIF_PHY_1_IND:CAP_PHY1\nCGIND:CAP_CG\n"
         "JOQCTXIND:CAP_JOQ\nSMCIND:CAP_SMC\n",
         true,
         {{0, 4, 1, 0x10},
          {0, 4, 2, 0x40},
          {0, 4, 3, 0x50},
          {0, 4, 4, 0x60},
          {0, 4, 5, 0x70},
          {0, 4, 6, 0x0},
          {0, 4, 7, 0x80},
          {0, 4, 8, 0x90},
          {0, 4, 9, 0xA0},
          {0, 4, 10, 0xB0},
          {0, 4, 11, 0xC0}},
         {},
         ""},
        {"registry ids", "REGISTRY : KeyA\nREGISTRY:KeyA\nREGISTRY : KeyB\n", true,
         {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}}, {}, ""},
        {"missing colon", "GPUINFO SCLK\n", false, {}, {},
         "Error parsing GPUINFO at line : 1 - Expression is missing a separator \":\"\n"},
        {"unknown name", "; c\nGPUINFO : SCLK\nGPUINFO : FOO\nGPUINFO : MCLK\n", false, {{2, 0, 0, 0}}, {},
         "Error parsing GPUINFO at line : 3 - GPUINFO identification of FOO not recognized\n"},
        {"lower-case keyword", "gpuinfo : SCLK\n", false, {}, {},
         "Error parsing Register Expression at line : 1 - Failed to retrieve register details about \"gpuinfo : "
         "SCLK\"\n"},
        {"misspelled tag", "[PERIODIK]\n", false, {}, {},
         "Error parsing Register Expression at line : 1 - Failed to retrieve register details about \"[PERIODIK]\"\n"},
        {"long line", "GPUINFO : SCLK\n" + longLine + "\nGPUINFO : MCLK\n", false, {{2, 0, 0, 0}}, {},
         "Error parsing Register Expression at line : 2 - line longer than 255 characters\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(control().RegCaptureOpenInputFile(write("in.qif", c.text), 0, error), c.ok);
        EXPECT_EQ(control().IsInputFileLoaded(), c.ok);
        EXPECT_EQ(items(control().PeriodicItems()), c.periodic);
        EXPECT_EQ(items(control().OneTimeItems()), c.oneTime);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(control().PeriodicBufferSize(), 12 + 4 * c.periodic.size());
        EXPECT_EQ(control().OneTimeBufferSize(), 12 + 4 * c.oneTime.size());
        EXPECT_EQ(control().OneTimeBuffer()[2], c.oneTime.size());
    }
    EXPECT_EQ(control().GetRegistryMap().Size(), 2u);
}

TEST_F(RegCaptureTest, InputFileThatCannotBeOpenedLeavesTheBuffers)
{
    std::string error;
    ASSERT_TRUE(control().RegCaptureOpenInputFile(write("in.qif", "GPUINFO : SCLK\n"), 0, error));
    EXPECT_FALSE(control().RegCaptureOpenInputFile(m_dir.file("missing.qif"), 0, error));
    EXPECT_EQ(error, "Cannot open file : " + m_dir.file("missing.qif"));
    EXPECT_FALSE(control().IsInputFileLoaded());
    EXPECT_TRUE(control().PeriodicItems().empty());
    EXPECT_EQ(control().PeriodicBufferSize(), 16u);
}

TEST_F(RegCaptureTest, RegisterWithoutDescriptionFailsWithTheRaiText)
{
    m_rai.reset();
    setenv("RAIPATH", m_dir.path().c_str(), 1);
    std::string error;
    EXPECT_FALSE(control().RegCaptureOpenInputFile(write("in.qif", "GPUINFO : SCLK\nCAP_CNTL\n"), 0, error));
    EXPECT_EQ(error, "Error parsing Register Expression at line : 2 - Failure occurred while preparing to parse "
                     "register expression. Check if appropriate .RAI file exists or RAIPATH is defined correctly.\n");
    unsetenv("RAIPATH");
    // The set-up is tried again on the next register line.
    m_rai = std::make_unique<CaptureRaiScope>();
    EXPECT_TRUE(control().RegCaptureOpenInputFile(write("in.qif", "CAP_CNTL\n"), 0, error));
}

TEST_F(RegCaptureTest, RegistersOfTheTenSpacesAndAnUnknownOne)
{
    CaptureAccess& regs = device().registers();
    regs.mm[0x10] = 0x11;
    device().pcie[0x40] = 0x22;
    struct {
        std::uint32_t space, offset, indexDword;
    } pairs[] = {{3, 0x50, 14}, {4, 0x60, 64}, {5, 0x70, 2705}, {7, 0x80, 2}, {8, 0x90, 4}, {9, 0xA0, 574},
                 {10, 0xB0, 15656}};
    for (const auto& p : pairs)
        regs.spaces[p.indexDword][p.offset] = 0x1000 + p.space;
    EXPECT_EQ(control().ReadRegister(1, 0x10), 0x11u);
    EXPECT_EQ(control().ReadRegister(2, 0x40), 0x22u);
    EXPECT_EQ(control().ReadRegister(6, 0x0), 0xFFFFFFFFu); // no PCI function behind the device
    for (const auto& p : pairs) {
        regs.writes.clear();
        EXPECT_EQ(control().ReadRegister(p.space, p.offset), 0x1000 + p.space) << p.space;
        // The offset is written to the index register and left there.
        ASSERT_EQ(regs.writes.size(), 1u);
        EXPECT_EQ(regs.writes[0], std::make_pair(p.indexDword * 4, p.offset));
        EXPECT_EQ(regs.mm[p.indexDword * 4], p.offset);
    }
    EXPECT_EQ(control().ReadRegister(11, 0xC0), 0xFFFFFFFFu);
    EXPECT_TRUE(logged("CRegCaptureControl::ReadRegister() - Unrecognized/unsupported reigster space ID = 11"));
}

struct SampleCase {
    const char* name;
    std::map<std::uint32_t, std::deque<std::uint32_t>> states; // DPM domain -> states of the calls
    bool ok;
    std::uint32_t sclkReads, mclkReads;
    const char* logText;
};

TEST_F(RegCaptureTest, PeriodicSampleRereadsDomainsWhoseStateMoved)
{
    // SCLK register 0x10, MCLK register 0x20; calls per sample: snapshot, then one check per pass.
    const std::vector<SampleCase> cases = {
        {"no change", {{0, {2}}, {1, {1}}}, true, 1, 1, nullptr},
        {"sclk 2 to 3 staying", {{0, {2, 3}}, {1, {1}}}, false, 4, 1,
         "CRegCaptureControl::RegCaptureTakeSample() - time out error"},
        {"sclk 2, 3, back to 2", {{0, {2, 3, 2}}, {1, {1}}}, true, 2, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_control.reset();
        m_device.reset();
        scriptStates();
        m_controls.gavrel->states = c.states;
        std::string error;
        ASSERT_TRUE(control().RegCaptureOpenInputFile(
            write("in.qif", "CAP_CNTL\n[PERIODIC_MCLK]\nCAP_STATUS\n"), 0, error));
        control().RegCaptureSetLogFileName(m_dir.file("log.bin"));
        ASSERT_TRUE(control().RegCaptureReset());
        control().RegCaptureFlushLog();
        const auto size = bytes(m_dir.file("log.bin")).size();
        device().registers().reads.clear();
        EXPECT_EQ(control().RegCaptureTakeSample(), c.ok);
        const auto& reads = device().registers().reads;
        EXPECT_EQ(std::count(reads.begin(), reads.end(), 0x10u), c.sclkReads);
        EXPECT_EQ(std::count(reads.begin(), reads.end(), 0x20u), c.mclkReads);
        control().RegCaptureFlushLog();
        EXPECT_EQ(bytes(m_dir.file("log.bin")).size(), size + (c.ok ? 4 + 20 : 0));
        EXPECT_EQ(control().GetSampleCounter(), c.ok ? 1u : 0u);
        if (c.logText) {
            EXPECT_TRUE(logged(c.logText));
        }
    }
}

TEST_F(RegCaptureTest, SampleItemsWithoutTheirControls)
{
    m_controls.gavrel.reset();
    m_controls.thermal.reset();
    std::string error;
    ASSERT_TRUE(control().RegCaptureOpenInputFile(
        write("in.qif", "GPUINFO : DPM_STATE\nGPUINFO : TSS0\nGPUINFO : NUM_SIMD_INACTIVE\nREGISTRY : Key\n"
                        "SMCIND:CAP_SMC\nGPUINFO : NUM_SIMD_ENABLED\nGPUINFO : PCIE_LINK_WIDTH\n"),
        0, error));
    control().RegCaptureSetLogFileName(m_dir.file("log.bin"));
    ASSERT_TRUE(control().RegCaptureReset());
    ASSERT_TRUE(control().RegCaptureTakeSample());
    const auto& buffer = control().PeriodicBuffer();
    EXPECT_EQ(std::vector<std::uint32_t>(buffer.begin(), buffer.end()),
              (std::vector<std::uint32_t>{0, 0, 7, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, 36, 16}));
    EXPECT_TRUE(logged("CRegCaptureControl::GetGPUInfo - thermal control does not exist on the target device"));
    EXPECT_TRUE(logged("CRegCaptureControl::GetGPUInfo - unrecognized ID = 1"));
    EXPECT_TRUE(logged("CRegCaptureControl::RegCaptureTakeSample() - Unrecognized/unsupported GPU INFO ID = 1"));
}

TEST_F(RegCaptureTest, SampleWithoutInputOrLogIsRefused)
{
    EXPECT_FALSE(control().RegCaptureTakeSample());
    EXPECT_TRUE(logged("CRegCaptureControl::RegCapturePeriodicSample() - Fatal Error : Capture Item buffer not "
                       "allocated!"));
    std::string error;
    ASSERT_TRUE(control().RegCaptureOpenInputFile(write("in.qif", "GPUINFO : SCLK\n"), 0, error));
    // No log open: the sample does not reach a file, so it is not counted as taken.
    EXPECT_FALSE(control().RegCaptureTakeSample());
    EXPECT_EQ(control().GetSampleCounter(), 0u);
    EXPECT_TRUE(control().RegCaptureFlushLog());
    EXPECT_TRUE(control().RegCaptureCloseLog());
}

TEST_F(RegCaptureTest, MemoryDescriptionAndApplicationVersion)
{
    control().RegCaptureSetMemoryInfo(6, 5, 8192);
    EXPECT_STREQ(control().GetDeviceInfo().gpuMemory, "HYNIX GDDR5 8192 mb");
    control().RegCaptureSetMemoryInfo(20, 7, 0);
    EXPECT_STREQ(control().GetDeviceInfo().gpuMemory, "UNKNOWN UNKNOWN 0 mb");
    control().RegCaptureConfigAppVersion("12345678901234567890");
    EXPECT_STREQ(control().GetDeviceInfo().utilityVersion, "123456789012345");
}

} // namespace
} // namespace hvx::test
