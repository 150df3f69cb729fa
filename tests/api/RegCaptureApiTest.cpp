// The register-capture entry points of the flat interface over a capture device of the base class and a
// Tarsa21, whose family offers no register capture.
#include "ApiFixture.h"
#include "device/RegCaptureControl.h"
#include "support/CaptureDevice.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace hvx::test {
namespace {

class RegCaptureApiTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        m_rai = std::make_unique<CaptureRaiScope>();
    }
    void TearDown() override
    {
        ApiTest::TearDown();
        m_rai.reset();
    }
    void start(bool tarsa = false)
    {
        if (tarsa)
            addTarsa21(m_builder, 3, 0xF0000000);
        install();
        m_controls.gavrel->counts = {{0, 3}, {1, 2}};
        // The Tarsa21 is found on the machine; the capture device is adopted in its place.
        if (!tarsa)
            m_captureDevice = static_cast<CaptureDevice*>(
                CTool::Instance().AdoptForTests(std::make_unique<CaptureDevice>(m_controls)));
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        m_handles = enumerateAll();
        ASSERT_FALSE(m_handles.empty());
        m_device = m_handles.back();
    }
    std::string lastError()
    {
        char text[512] = {};
        VESTREL_GetLastErrorText(text, sizeof text);
        return text;
    }
    std::string write(const std::string& name, const std::string& text)
    {
        std::ofstream(m_dir.file(name)) << text;
        return m_dir.file(name);
    }

    CaptureControls m_controls;
    CaptureDevice* m_captureDevice = nullptr;
    std::vector<DeviceData*> m_handles;
    DeviceData* m_device = nullptr;
    std::unique_ptr<CaptureRaiScope> m_rai;
    TempDir m_dir;
};

TEST_F(RegCaptureApiTest, CaptureFromLoadToReportAndDump)
{
    start();
    // The probe of the page: no log open, so the flush does nothing and succeeds.
    EXPECT_EQ(VESTREL_RegCaptureControl(m_device, 2), 0);
    EXPECT_TRUE(logged("== Reg Capture Control =="));
    EXPECT_EQ(m_captureDevice->GetRegCaptureControl(), m_captureDevice->GetRegCaptureControl());

    const std::string input = write("in.qif", "GPUINFO : DPM_STATE\nCAP_CNTL\n");
    ASSERT_EQ(VESTREL_RegCaptureLoadInputFile(m_device, input.c_str(), 0), 0);
    const std::string log = m_dir.file("capture.bin");
    EXPECT_EQ(VESTREL_RegCaptureOutput(m_device, log.c_str()), 0);
    EXPECT_EQ(VESTREL_RegCaptureSetConfig(m_device, 1, "0.1.2"), 0);
    EXPECT_EQ(VESTREL_RegCaptureSetConfig(m_device, 2, "x"), 1);
    ASSERT_EQ(VESTREL_RegCaptureControl(m_device, 1), 0);
    for (std::uint32_t state : {0u, 1u, 1u, 2u, 0u}) {
        m_controls.gavrel->states = {{0, {state}}};
        m_captureDevice->registers().mm[0x10] = state ? 1 : 0;
        ASSERT_EQ(VESTREL_RegCaptureControl(m_device, 3), 0);
    }
    EXPECT_EQ(VESTREL_RegCaptureControl(m_device, 2), 0);
    EXPECT_EQ(VESTREL_RegCaptureControl(m_device, 4), 0);
    EXPECT_EQ(VESTREL_RegCaptureControl(m_device, 9), 1);

    const std::string golden = write("g.qgf", "On : ENABLED\nCAP_CNTL.ENABLE == 1\n");
    ASSERT_EQ(VESTREL_RegCaptureLoadGoldenFile(m_device, golden.c_str()), 0);
    const std::string report = m_dir.file("report.csv");
    ASSERT_EQ(VESTREL_RegCaptureGenerateReport(m_device, log.c_str(), report.c_str()), 0) << lastError();
    const std::string csv = readFile(report);
    EXPECT_NE(csv.find("No of samples,2,2,1\n, SCLK DPM Capture \nOn,NO,YES,YES\n\nProcessed sample count,5\n"),
              std::string::npos)
        << csv;
    const std::string dump = m_dir.file("dump.txt");
    ASSERT_EQ(VESTREL_RegCaptureDumpLogFile(m_device, log.c_str(), dump.c_str()), 0);
    EXPECT_NE(readFile(dump).find("[Periodic Capture Data]\n0,0,0x00000000\n1,1,0x00000001\n"), std::string::npos);

    std::uint32_t space = 0, offset = 0, first = 0, last = 0;
    EXPECT_EQ(VESTREL_RetrieveRegisterDetails(m_device, "cap_cntl.mode", &space, &offset, &first, &last), 0);
    EXPECT_EQ(space, 1u);
    EXPECT_EQ(offset, 0x10u);
    EXPECT_EQ(first, 4u);
    EXPECT_EQ(last, 7u);
    EXPECT_EQ(VESTREL_RetrieveRegisterDetails(m_device, "NO_SUCH", &space, &offset, &first, &last), 1);

    std::uint32_t value = 0;
    char name[64] = {};
    std::int32_t read = 0;
    m_captureDevice->registers().mm[0x10] = 0x20;
    ASSERT_EQ(VESTREL_EvaluateRegisterExpression(m_device, "CAP_CNTL.MODE", &offset, &value, name, sizeof name, &read),
              0);
    EXPECT_EQ(value, 2u);
    EXPECT_STREQ(name, "FAST");
    EXPECT_EQ(read, 1);
}

TEST_F(RegCaptureApiTest, FailuresAndTheirTexts)
{
    start();
    EXPECT_EQ(VESTREL_RegCaptureLoadInputFile(m_device, m_dir.file("none.qif").c_str(), 0), 1);
    EXPECT_EQ(lastError(), "Cannot open file : " + m_dir.file("none.qif"));
    EXPECT_EQ(VESTREL_RegCaptureLoadInputFile(m_device, nullptr, 0), 1);
    EXPECT_EQ(VESTREL_RegCaptureLoadGoldenFile(m_device, write("g.qgf", "bad\n").c_str()), 1);
    EXPECT_EQ(lastError(), "Error at line : 1, \"bad\"\n");

    // A capture file that cannot be created: the reset fails.
    const std::string input = write("in.qif", "GPUINFO : DPM_STATE\n");
    ASSERT_EQ(VESTREL_RegCaptureLoadInputFile(m_device, input.c_str(), 0), 0);
    EXPECT_EQ(VESTREL_RegCaptureOutput(m_device, m_dir.file("no/such/dir.bin").c_str()), 0);
    EXPECT_EQ(VESTREL_RegCaptureControl(m_device, 1), 1);
    EXPECT_EQ(VESTREL_RegCaptureControl(m_device, 3), 1);

    // No report is written when the generation fails.
    const std::string report = m_dir.file("report.csv");
    EXPECT_EQ(VESTREL_RegCaptureGenerateReport(m_device, m_dir.file("none.bin").c_str(), report.c_str()), 1);
    EXPECT_EQ(lastError(), "Feature definition file has not been loaded successfully.");
    EXPECT_FALSE(std::ifstream(report).good());

    // The dump names the file it could not write or read.
    EXPECT_EQ(VESTREL_RegCaptureDumpLogFile(m_device, input.c_str(), m_dir.file("no/dump.txt").c_str()), 1);
    EXPECT_EQ(lastError(), "Cannot open file : " + m_dir.file("no/dump.txt"));
    EXPECT_EQ(VESTREL_RegCaptureDumpLogFile(m_device, input.c_str(), m_dir.file("dump.txt").c_str()), 1);
    EXPECT_EQ(lastError().rfind("Capture log header length ", 0), 0u) << lastError();
    // A bad handle.
    DeviceData foreign{};
    EXPECT_EQ(VESTREL_RegCaptureControl(&foreign, 2), 1);
}

TEST_F(RegCaptureApiTest, FamilyWithoutRegisterCaptureAnswersNotSupported)
{
    start(true);
    ASSERT_EQ(m_handles.size(), 1u);
    DeviceData* tarsa = m_handles[0];
    std::uint32_t a = 0, b = 0, c = 0, d = 0;
    const std::int32_t statuses[] = {
        VESTREL_RegCaptureLoadInputFile(tarsa, "x.qif", 0),
        VESTREL_RegCaptureOutput(tarsa, "x.bin"),
        VESTREL_RegCaptureSetConfig(tarsa, 1, "0.1.2"),
        VESTREL_RegCaptureControl(tarsa, 2),
        VESTREL_RegCaptureLoadGoldenFile(tarsa, "x.qgf"),
        VESTREL_RegCaptureGenerateReport(tarsa, "x.bin", "x.csv"),
        VESTREL_RegCaptureDumpLogFile(tarsa, "x.bin", "x.txt"),
        VESTREL_RetrieveRegisterDetails(tarsa, "CAP_CNTL", &a, &b, &c, &d),
        VESTREL_EvaluateRegisterExpression(tarsa, "CAP_CNTL", &a, &b, nullptr, 0, nullptr),
    };
    for (std::int32_t status : statuses)
        EXPECT_EQ(status, 3);
    EXPECT_EQ(lastError(), "Register capture not supported on this device");
}

} // namespace
} // namespace hvx::test
