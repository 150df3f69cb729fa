// The binary capture log byte for byte, and the reader's checks of a damaged or foreign log.
#include "RegCaptureFixture.h"

#include <cstring>

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

// The text of a NUL-terminated field of the device record.
std::string field(const std::vector<std::uint8_t>& data, std::size_t at)
{
    return std::string(reinterpret_cast<const char*>(&data[at]));
}

TEST_F(RegCaptureTest, LogWithoutInputFileHasEmptyBlocks)
{
    control().RegCaptureSetLogFileName(m_dir.file("log.bin"));
    ASSERT_TRUE(control().RegCaptureReset());
    ASSERT_TRUE(control().RegCaptureCloseLog());
    const auto data = bytes(m_dir.file("log.bin"));
    ASSERT_EQ(data.size(), 4 + 32 + 4 + 1232 + 4 + 4 + 12 + 4 + 12u);
    EXPECT_EQ(word(data, 0), 32u);
    EXPECT_EQ(word(data, 4), 1u);
    EXPECT_EQ(field(data, 8), "QRIXLOG");
    for (std::size_t i = 16; i < 36; ++i)
        EXPECT_EQ(data[i], 0) << i;
    EXPECT_EQ(word(data, 36), 1232u);
    std::size_t at = 40 + 1232;
    EXPECT_EQ(word(data, at), 0u);      // registry map length
    EXPECT_EQ(word(data, at + 4), 0u);  // no entries
    EXPECT_EQ(word(data, at + 8), 8u);  // one-time definitions
    EXPECT_EQ(word(data, at + 12), 1u); // format
    EXPECT_EQ(word(data, at + 16), 0u); // k
    EXPECT_EQ(word(data, at + 20), 0u); // one-time data length 0, no body
    EXPECT_EQ(word(data, at + 24), 8u); // periodic definitions
    EXPECT_EQ(word(data, at + 28), 1u);
    EXPECT_EQ(word(data, at + 32), 0u);
}

TEST_F(RegCaptureTest, LogCarriesRegistryMapDefinitionsOneTimeDataAndSamples)
{
    scriptStates();
    m_controls.gavrel->states = {{0, {2}}};
    device().registers().mm[0x10] = 0xA5;
    std::string error;
    ASSERT_TRUE(control().RegCaptureOpenInputFile(
        write("in.qif", "[ONETIME]\nREGISTRY : ABC\nGPUINFO : NUM_SIMD_ENABLED\n[PERIODIC_MCLK]\nCAP_CNTL.MODE\n"
                        "GPUINFO : DPM_STATE\n"),
        0, error))
        << error;
    control().RegCaptureSetLogFileName(m_dir.file("log.bin"));
    ASSERT_TRUE(control().RegCaptureReset());
    ASSERT_TRUE(control().RegCaptureTakeSample());
    ASSERT_TRUE(control().RegCaptureTakeSample());
    ASSERT_TRUE(control().RegCaptureCloseLog());
    const auto data = bytes(m_dir.file("log.bin"));
    std::size_t at = 4 + 32 + 4 + 1232;
    // Registry: length word 12, body 16 bytes.
    EXPECT_EQ(word(data, at), 12u);
    EXPECT_EQ(word(data, at + 4), 1u);
    EXPECT_EQ(word(data, at + 8), 4u);
    EXPECT_EQ(word(data, at + 12), 0u);
    EXPECT_EQ(std::memcmp(&data[at + 16], "ABC\0", 4), 0);
    at += 20;
    // One-time definitions: the registry key and the CU count, in domain SCLK.
    EXPECT_EQ(word(data, at), 48u);
    EXPECT_EQ(word(data, at + 4), 1u);
    EXPECT_EQ(word(data, at + 8), 2u);
    const std::vector<std::uint8_t> registryDef = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(&data[at + 12], &data[at + 32]), registryDef);
    EXPECT_EQ(word(data, at + 32 + 4), 11u);
    at += 4 + 48;
    // One-time data: number 0, reserved, count 2, the registry key unreadable, 36 compute units.
    EXPECT_EQ(word(data, at), 20u);
    EXPECT_EQ(word(data, at + 4), 0u);
    EXPECT_EQ(word(data, at + 12), 2u);
    EXPECT_EQ(word(data, at + 16), kNoValue);
    EXPECT_EQ(word(data, at + 20), 36u);
    at += 24;
    // Periodic definitions: the register (space 1, offset 0x10) and the MCLK DPM state.
    EXPECT_EQ(word(data, at), 48u);
    EXPECT_EQ(word(data, at + 8), 2u);
    EXPECT_EQ(word(data, at + 12 + 4), 0u);
    EXPECT_EQ(word(data, at + 12 + 8), 1u);
    EXPECT_EQ(word(data, at + 12 + 12), 1u);
    EXPECT_EQ(word(data, at + 12 + 16), 0x10u);
    EXPECT_EQ(word(data, at + 32 + 4), 4u);
    at += 4 + 48;
    // Two samples, numbered from 0: the whole register word and MCLK state 0.
    for (std::uint32_t n = 0; n < 2; ++n, at += 24) {
        EXPECT_EQ(word(data, at), 20u);
        EXPECT_EQ(word(data, at + 4), n);
        EXPECT_EQ(word(data, at + 12), 2u);
        EXPECT_EQ(word(data, at + 16), 0xA5u);
        EXPECT_EQ(word(data, at + 20), 0u);
    }
    EXPECT_EQ(at, data.size());
}

TEST_F(RegCaptureTest, DeviceRecordWithoutControlsHoldsTheDefaults)
{
    m_controls.gavrel.reset();
    m_controls.hwid.reset();
    control().RegCaptureSetMemoryInfo(6, 5, 8192);
    control().RegCaptureConfigAppVersion("0.1.2");
    control().RegCaptureSetLogFileName(m_dir.file("log.bin"));
    ASSERT_TRUE(control().RegCaptureReset());
    ASSERT_TRUE(control().RegCaptureCloseLog());
    const auto data = bytes(m_dir.file("log.bin"));
    const std::vector<std::uint8_t> record(data.begin() + 40, data.begin() + 40 + 1232);
    struct {
        std::size_t offset;
        const char* text;
    } texts[] = {{8, "N/A"},         {100, "undefined"}, {116, "HYNIX GDDR5 8192 mb"}, {148, "undefined"},
                 {180, "undefined"}, {212, "Not Available"}, {244, "Not Available"}, {276, ""},
                 {308, "N/A"},       {392, "No"},        {396, "No"},        {400, "No"},
                 {404, "No"},        {408, "No"},        {412, "N/A"},       {444, "No"},
                 {448, "No"},        {452, "N/A"},       {456, "N/A"},       {488, "N/A"},
                 {492, "N/A"},       {496, "N/A"},       {700, "0.1.2"},     {716, "<none>"},
                 {972, "<none>"}};
    for (const auto& t : texts)
        EXPECT_EQ(field(record, t.offset), t.text) << t.offset;
    EXPECT_EQ(word(record, 0), 1u);
    EXPECT_EQ(word(record, 4), 0xFFFFFFFFu); // device and vendor id of a device without a PCI function
    // Bytes no field sets are zero: the reserved areas and the space behind each text.
    for (std::size_t i : std::vector<std::size_t>{340, 350, 356, 383, 504, 695})
        EXPECT_EQ(record[i], 0) << i;
    EXPECT_EQ(std::count(record.begin() + 8 + 4, record.begin() + 88, 0), 76);
}

TEST_F(RegCaptureTest, LogReadsBackAndDamagedLogsAreRefused)
{
    scriptStates();
    std::string error;
    ASSERT_TRUE(control().RegCaptureOpenInputFile(
        write("in.qif", "[ONETIME]\nGPUINFO : NUM_SIMD_ENABLED\nREGISTRY : Key\n[PERIODIC]\nGPUINFO : DPM_STATE\nCAP_CNTL\n"),
        0, error));
    control().RegCaptureSetLogFileName(m_dir.file("log.bin"));
    ASSERT_TRUE(control().RegCaptureReset());
    ASSERT_TRUE(control().RegCaptureTakeSample());
    ASSERT_TRUE(control().RegCaptureCloseLog());
    const auto good = bytes(m_dir.file("log.bin"));

    ASSERT_TRUE(control().RegCaptureLogOpenFile(m_dir.file("log.bin"), error)) << error;
    EXPECT_EQ(control().GetRegistryMap().Entries().at(0), "Key");
    EXPECT_TRUE(control().RegCaptureLogReadSample());
    EXPECT_FALSE(control().RegCaptureLogReadSample());
    EXPECT_FALSE(control().LastReadFailed());

    auto damaged = [&](std::size_t at, std::uint32_t value) {
        auto data = good;
        std::memcpy(&data[at], &value, 4);
        return std::string(data.begin(), data.end());
    };
    const std::size_t registry = 40 + 1232;
    const std::size_t oneTimeDefs = registry + 4 + 4 + 4 + 4 + 4;
    const std::size_t oneTimeData = oneTimeDefs + 4 + 8 + 40;
    const std::size_t periodicDefs = oneTimeData + 4 + 20;
    struct {
        const char* name;
        std::string data;
        const char* error;
    } cases[] = {
        {"signature", damaged(8, 0x31584952), "Cannot find QRIX LOG signature"},
        {"header length", damaged(0, 64), "Capture log header length 64 does not match the format"},
        {"device length", damaged(36, 1000), "Capture log device information length 1000 does not match the format"},
        {"registry count", damaged(registry + 4, 100000), "Capture log registry map length 12 does not match the format"},
        {"registry name", damaged(registry + 8, 5000), "Capture log registry name length 5000 does not match the format"},
        {"one-time length", damaged(oneTimeDefs, 20), "Capture log one-time definitions length 20 does not match the format"},
        {"one-time count", damaged(oneTimeDefs + 8, 0x10000000),
         "Capture log one-time definitions length 48 does not match the format"},
        {"one-time data", damaged(oneTimeData, 4000), "Capture log one-time data length 4000 does not match the format"},
        {"periodic length", damaged(periodicDefs, 9), "Capture log periodic definitions length 9 does not match the format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        EXPECT_FALSE(control().RegCaptureLogOpenFile(write("bad.bin", c.data), error));
        EXPECT_EQ(error, c.error);
    }
    // Truncated in every block: false, nothing read past the end.
    for (std::size_t size : std::vector<std::size_t>{2, 20, 100, registry + 6, oneTimeDefs + 20, oneTimeData + 10, periodicDefs + 30}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(control().RegCaptureLogOpenFile(write("short.bin", std::string(good.begin(), good.begin() + size)),
                                                     error));
    }
    // A sample record of another size, or with another count, is a read error rather than the end.
    const std::size_t sample = periodicDefs + 4 + 8 + 40;
    for (auto data : {damaged(sample, 16), damaged(sample + 4 + 8, 5)}) {
        ASSERT_TRUE(control().RegCaptureLogOpenFile(write("sample.bin", data), error));
        EXPECT_FALSE(control().RegCaptureLogReadSample());
        EXPECT_TRUE(control().LastReadFailed());
    }
    EXPECT_FALSE(control().RegCaptureLogOpenFile(m_dir.file("none.bin"), error));
    EXPECT_EQ(error, "Cannot open file : " + m_dir.file("none.bin") +
                         ", is_open() = 0, is_fail() = 1, is_eof() = 0, is_bad() = 0");
}

TEST_F(RegCaptureTest, ReadingALogRestartsTheSampleNumbers)
{
    std::string error;
    ASSERT_TRUE(control().RegCaptureOpenInputFile(write("in.qif", "GPUINFO : SCLK\n"), 0, error));
    control().RegCaptureSetLogFileName(m_dir.file("log.bin"));
    ASSERT_TRUE(control().RegCaptureReset());
    ASSERT_TRUE(control().RegCaptureTakeSample());
    ASSERT_TRUE(control().RegCaptureFlushLog());
    ASSERT_TRUE(control().RegCaptureLogOpenFile(m_dir.file("log.bin"), error));
    EXPECT_EQ(control().GetSampleCounter(), 0u);
}

} // namespace
} // namespace hvx::test
