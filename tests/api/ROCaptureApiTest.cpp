// The ring-oscillator capture entry points: the demo machine's Tarsa21 with its simulated array end to
// end, a device without the control, and exceptions kept inside the C boundary.
#include "ApiFixture.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "api/VestrelRO.h"
#include "chips/tarsa2x/Tarsa2xLateControls.h"
#include "device/ROCaptureChips.h"
#include "platform/sim/MachineBuilder.h"

extern char** environ;

namespace hvx::test {
namespace {

class ROCaptureApi : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        m_saved = CROCaptureControl::m_sROConfigDirectory;
        CROCaptureControl::m_sROConfigDirectory = sourceDir() + "/data/ro_config";
    }
    void TearDown() override
    {
        Tarsa2xLateControlMakers() = Tarsa2xLateControls{};
        CROCaptureControl::m_sROConfigDirectory = m_saved;
        ApiTest::TearDown();
    }
    // Starts the demo machine and finds its Tarsa21 (the device whose capture control is the Tarsa21's).
    void startDemo()
    {
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        install();
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        for (DeviceData* handle : enumerateAll()) {
            std::uint32_t mq2 = 0;
            ASSERT_EQ(VESTREL_GetMQ2HandleFromDevice(handle, &mq2), 0);
            auto* device = dynamic_cast<CGraphicsDevice*>(CTool::Instance().GetDeviceFromHandle(mq2));
            if (device && dynamic_cast<CTarsa21ROCaptureControl*>(device->GetROCaptureControl()))
                m_gpu = handle;
        }
        ASSERT_NE(m_gpu, nullptr);
    }
    std::string m_saved;
    DeviceData* m_gpu = nullptr;
    TempDir m_out;
};

std::vector<std::string> lines(const std::string& path)
{
    std::vector<std::string> out;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::vector<std::string> cells(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');)
        out.push_back(cell);
    return out;
}

TEST_F(ROCaptureApi, DemoTarsa21CapturesTheModelFrequencies)
{
    startDemo();
    std::uint32_t count = 0;
    ASSERT_EQ(VESTREL_RO_GetROSTypeCount(m_gpu, &count), 0);
    EXPECT_EQ(count, 16u);
    std::uint32_t id = 99;
    char name[256] = {};
    ASSERT_EQ(VESTREL_RO_GetROSTypeInfo(m_gpu, 3, &id, name, sizeof name), 0);
    EXPECT_EQ(id, 3u);
    EXPECT_STREQ(name, "nand2_svt");
    char shortName[4] = {};
    ASSERT_EQ(VESTREL_RO_GetROSTypeInfo(m_gpu, 3, &id, shortName, sizeof shortName), 0);
    EXPECT_STREQ(shortName, "nan"); // length minus one characters
    EXPECT_EQ(VESTREL_RO_GetROSTypeInfo(m_gpu, 16, &id, name, sizeof name), 1);
    std::uint32_t configs = 0;
    ASSERT_EQ(VESTREL_RO_GetROSTypeConfigCount(m_gpu, 7, &configs), 0);
    EXPECT_EQ(configs, 4u);
    char config[80] = {};
    ASSERT_EQ(VESTREL_RO_GetROSTypeConfigName(m_gpu, 7, 3, config, sizeof config), 0);
    EXPECT_STREQ(config, "3");
    EXPECT_EQ(VESTREL_RO_SetROSTypeConfig(m_gpu, 7, 4), 1);
    ASSERT_EQ(VESTREL_RO_SetROSTypeConfig(m_gpu, 7, 2), 0);
    std::uint32_t current = 0, gates = 0, lo = 0, hi = 0;
    ASSERT_EQ(VESTREL_RO_GetROSTypeConfig(m_gpu, 7, &current, &gates), 0);
    EXPECT_EQ(gates, 35u);
    ASSERT_EQ(VESTREL_RO_GetROSTypeEnableCount(m_gpu, 0, &current, &lo, &hi), 0);
    EXPECT_EQ(current, 25u);
    EXPECT_EQ(lo, 2u);
    EXPECT_EQ(hi, 128u);
    EXPECT_EQ(VESTREL_RO_SetROSTypeEnableCount(m_gpu, 0, 129), 1);
    ASSERT_EQ(VESTREL_RO_SetROSTypeEnableCount(m_gpu, 0, 32), 0);
    std::uint32_t instances = 0;
    ASSERT_EQ(VESTREL_RO_GetROSInstanceCount(m_gpu, &instances), 0);
    EXPECT_EQ(instances, 298u);
    std::int32_t ringId = 0;
    double x = 0, y = 0;
    char ring[64] = {};
    ASSERT_EQ(VESTREL_RO_GetROSInstanceInfo(m_gpu, 0, &ringId, ring, sizeof ring, &x, &y), 0);
    EXPECT_STREQ(ring, "inv_b00_r000");
    EXPECT_EQ(VESTREL_RO_GetROSInstanceInfo(m_gpu, 298, &ringId, ring, sizeof ring, &x, &y), 1);

    // A logging run of type 0: one file whose values are the array's frequencies.
    ASSERT_EQ(VESTREL_RO_CaptureFormat(m_gpu, 2), 0);
    ASSERT_EQ(VESTREL_RO_SetOutputDirectory(m_gpu, m_out.path().c_str()), 0);
    ASSERT_EQ(VESTREL_RO_EnableROSType(m_gpu, 0, 1), 0);
    ASSERT_EQ(VESTREL_RO_CaptureControl(m_gpu, 1, ""), 0);
    ASSERT_EQ(VESTREL_RO_CaptureControl(m_gpu, 3, "12.18.2026-01:02:03.004"), 0);
    ASSERT_EQ(VESTREL_RO_CaptureControl(m_gpu, 3, "12.18.2026-01:02:04.004"), 0);
    ASSERT_EQ(VESTREL_RO_CaptureControl(m_gpu, 2, ""), 0);
    ASSERT_EQ(VESTREL_RO_CaptureControl(m_gpu, 4, ""), 0);
    EXPECT_EQ(VESTREL_RO_CaptureControl(m_gpu, 5, ""), 1);
    EXPECT_TRUE(logged("VESTREL_RO_CaptureControl() - control ID not recognized = 5"));
    const std::string file = m_out.file("inv_svt.csv");
    const auto rows = lines(file);
    ASSERT_EQ(rows.size(), 3u);
    const auto header = cells(rows[0]);
    ASSERT_EQ(header.size(), 10u + 298u);
    EXPECT_EQ(header[10], "inv_b00_r000");
    const auto row = cells(rows[2]);
    ASSERT_EQ(row.size(), header.size());
    EXPECT_EQ(row[0], "2");
    EXPECT_EQ(row[9], "12.18.2026-01:02:04.004");
    // Counter k of the demo array runs at 1500 + ((k * 37) % 11) * 5 MHz; shown columns skip bit sizes 0, 1.
    std::size_t column = 10;
    for (unsigned k = 0; k < 302; ++k) {
        if (k == 60 || k == 100 || k == 201 || k == 300)
            continue;
        const double mhz = 1500 + ((k * 37) % 11) * 5;
        ASSERT_NEAR(std::stod(row[column]), mhz, 1e-3) << k;
        ++column;
    }

    // The same file through Python's csv reader: every row as wide as the header, values as above.
    if (::access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "python3 is not installed";
    const std::string check =
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1])))\n"
        "assert len(rows)==3 and all(len(r)==len(rows[0]) for r in rows)\n"
        "skip={60,100,201,300}\n"
        "want=[1500+((k*37)%11)*5 for k in range(302) if k not in skip]\n"
        "for r in rows[1:]:\n"
        "    assert [round(float(v),3) for v in r[10:]]==want, r[10:14]\n";
    std::vector<std::string> args = {"/usr/bin/python3", "-c", check, file};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ROCaptureApi, SingleInstanceUpdatesGiveRawAndNormalisedValues)
{
    startDemo();
    // Type 0, configuration 0, enable count 32: t_rosen = 32 / engine MHz; the raw counter is
    // 1500 x 38 / 5 for counter 0.
    ASSERT_EQ(VESTREL_RO_UpdateROSInstanceData(m_gpu, 0, 0, 32), 0);
    double raw = 0, value = 0;
    ASSERT_EQ(VESTREL_RO_GetROSInstanceData(m_gpu, 0, 1, &raw), 0);
    EXPECT_EQ(raw, 1500.0 * 38 / 5);
    ASSERT_EQ(VESTREL_RO_GetROSInstanceData(m_gpu, 0, 2, &value), 0);
    EXPECT_GT(value, 0.0);
    EXPECT_EQ(VESTREL_RO_GetROSInstanceData(m_gpu, 5000, 1, &raw), 1);
    // Configuration refused: 1, also when the enable count is good.
    EXPECT_EQ(VESTREL_RO_UpdateROSInstanceData(m_gpu, 7, 9, 32), 1);
    EXPECT_EQ(VESTREL_RO_UpdateROSInstanceData(m_gpu, 0, 0, 300), 1);
}

// A control whose type count runs the unsupported JTAG read.
struct ThrowingControl : CTarsa21ROCaptureControl {
    using CTarsa21ROCaptureControl::CTarsa21ROCaptureControl;
    std::uint32_t GetROSTypeCount() override { return JTAGRead(); }
};

TEST_F(ROCaptureApi, NoControlAnswersThreeAndExceptionsStayInside)
{
    Tarsa2xLateControlMakers().makeROCaptureControl = [](CTarsa21GraphicsDevice* device,
                                                          Tarsa2xLateControls::Chip chip) -> CROCaptureControl* {
        if (chip == Tarsa2xLateControls::Tarsa21)
            return new ThrowingControl(device);
        return nullptr;
    };
    Tarsa2xLateControlMakers().deleteROCaptureControl = [](CROCaptureControl* control) { delete control; };
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    DeviceData* throwing = nullptr;
    DeviceData* without = nullptr;
    for (DeviceData* handle : enumerateAll()) {
        std::uint32_t mq2 = 0;
        ASSERT_EQ(VESTREL_GetMQ2HandleFromDevice(handle, &mq2), 0);
        auto* device = dynamic_cast<CGraphicsDevice*>(CTool::Instance().GetDeviceFromHandle(mq2));
        if (device == nullptr)
            continue;
        (device->GetROCaptureControl() ? throwing : without) = handle;
    }
    ASSERT_NE(throwing, nullptr);
    ASSERT_NE(without, nullptr);
    std::uint32_t count = 7;
    EXPECT_EQ(VESTREL_RO_GetROSTypeCount(throwing, &count), 1);
    EXPECT_TRUE(logged("VESTREL_RO_GetROSTypeCount() - unexpected error : Function not implemented."));
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(VESTREL_RO_GetROSTypeCount(without, &count), 3);
    EXPECT_EQ(VESTREL_RO_CaptureControl(without, 0, ""), 3);
    char text[128] = {};
    ASSERT_EQ(VESTREL_GetLastErrorText(text, sizeof text), 0);
    EXPECT_STREQ(text, "RO Capture control not supported on this device");
    EXPECT_EQ(VESTREL_RO_CaptureControl(nullptr, 0, ""), 3);
    EXPECT_EQ(VESTREL_RO_CaptureControl(throwing, 0, ""), 0);
}

} // namespace
} // namespace hvx::test
