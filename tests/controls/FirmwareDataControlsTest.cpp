// The firmware data interface bases over test chip subclasses: power-management table diagnostics and
// sampling, thermal statistics, the clock header, the calibration reads and the data agent's timer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "controls/BTCControl.h"
#include "controls/ClockControl.h"
#include "controls/DataAgentControl.h"
#include "controls/SMUPMControl.h"
#include "controls/SmcControl.h"
#include "controls/ThermalControl.h"
#include "ControlsTestSupport.h"
#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/FirmwareTableModel.h"

namespace {

using hvx::test::ControlLogTest;

// A graphics device port with a frame buffer in memory.
class FrameBufferPort : public hvx::access::GpuDevicePort {
public:
    std::uint32_t MMRegRead32(std::uint32_t) override { return 0; }
    bool MMRegWrite32(std::uint32_t, std::uint32_t) override { return true; }
    std::uint32_t ReadSMNReg32(std::uint32_t) override { return 0; }
    void WriteSMNReg32(std::uint32_t, std::uint32_t) override {}
    bool GetSecureASICState(std::uint32_t& state) override
    {
        state = 1;
        return true;
    }
    std::uint32_t GetGraphicsIndex() const override { return 0; }
    hvx::access::SocClockSource* GetSocClockSource() override { return nullptr; }
    bool MemRead(std::uint64_t offset, void* destination, std::uint32_t length, std::uint32_t) override
    {
        if (failReads || offset + length > memory.size())
            return false;
        std::memcpy(destination, memory.data() + offset, length);
        return true;
    }
    bool IsVF() const override { return vf; }

    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(4096, 0);
    bool failReads = false;
    bool vf = false;
};

const char* const kTestLayout[] = {
    "//$$ ASIC = Tarsa21              // chip",
    "//$$ VERSION = 0x003A0006      // Revision of the PM parameters table",
    "float SocketPower;             //$$ Thermal Entities  | Power   | Socket Power |      |  0 | 3 | no | yes | float  | "
    "Socket power",
    "uint32_t Counter;              //$$ Thermal Entities  | Power   | Counter      |      |  1 | 0 | no | no  | uint32 | "
    "A counter",
    "uint32_t Version;              //$$ Chip              | MISC    | Version      |      |  0 | 3 | no | no  | version | "
    "Firmware version",
    "",
};
const DataParameterPair kTestMap[] = {{0, 0}, {1, 1}, {10, 2}};
const char* const* const kTestList[] = {kTestLayout, nullptr};
const DataParameterPair* const kTestMaps[] = {kTestMap};
const std::int32_t kTestMapCounts[] = {3};

// A chip's PM control over the test port; every firmware answer is a field to change.
class TestPMControl : public CSMUPMControl {
public:
    explicit TestPMControl(FrameBufferPort* port) : CSMUPMControl(nullptr, port, port->GetDeviceKind(), true)
    {
        m_nDataStartAddress = kUnknownAddress;
        m_bResetDone = false;
        m_bConfigured = false;
    }
    bool PMDataIsSupported() override { return true; }
    bool GetSMCFirmwareVersion(std::uint32_t* version) override
    {
        *version = firmware;
        return true;
    }
    bool GetSMCPMStructureVersion(std::int32_t* version) override
    {
        *version = table;
        return true;
    }
    bool GetDataStartAddress(std::uint64_t* address) override
    {
        *address = m_nDataStartAddress;
        return m_nDataStartAddress != 0 && m_nDataStartAddress != kUnknownAddress;
    }
    bool StartPMDataInterface(std::uint32_t) override
    {
        m_nDataStartAddress = address;
        return true;
    }
    bool RequestDataTable(std::uint32_t kind) override { return kind == 3 && refresh; }
    bool SendSMCMessage(std::uint32_t message, std::uint32_t, const std::uint32_t* arguments, std::uint32_t,
                        std::uint32_t* results, std::uint32_t* response) override
    {
        *results = message == 1 ? arguments[0] + testAnswerOffset : 0;
        *response = 1;
        return true;
    }
    bool GetConfigStructure(char* errorBuffer) override
    {
        std::int32_t version = 0;
        GetSMCPMStructureVersion(&version);
        return ChooseByVersion(kTestList, kTestMaps, kTestMapCounts, version, errorBuffer);
    }

    std::uint32_t firmware = 0x00450000;
    std::int32_t table = 0x003A0006;
    std::uint64_t address = 0x100;
    std::uint32_t testAnswerOffset = 1;
    bool refresh = true;
};

class PMControlTest : public ControlLogTest {};

TEST_F(PMControlTest, DiagnosticsFlagEveryFault)
{
    struct Case {
        const char* name;
        void (*fault)(TestPMControl&, FrameBufferPort&);
        std::uint32_t flags;
        const char* text;
    };
    const Case cases[] = {
        {"healthy", [](TestPMControl&, FrameBufferPort&) {}, 0, ""},
        {"no firmware", [](TestPMControl& c, FrameBufferPort&) { c.firmware = 0; }, 0x8,
         "No SMU Firmware running on the device"},
        {"firmware all ones", [](TestPMControl& c, FrameBufferPort&) { c.firmware = 0xFFFFFFFF; }, 0x8,
         "- Install official graphics drivers or load SMU firmware.\n"},
        {"wrong test answer", [](TestPMControl& c, FrameBufferPort&) { c.testAnswerOffset = 2; }, 0x10,
         "Test message failed."},
        {"unknown version", [](TestPMControl& c, FrameBufferPort&) { c.table = 0x1234; }, 0x80 | 0x100 | 0x200,
         "Failed to recognize PM data table version."},
        {"address 0", [](TestPMControl& c, FrameBufferPort&) { c.address = 0; }, 0x20,
         "Failed to get PM data buffer address.\n"},
        {"refused request", [](TestPMControl& c, FrameBufferPort&) { c.refresh = false; }, 0x400,
         "Failed to get PM data sample."},
        {"virtual function", [](TestPMControl&, FrameBufferPort& p) { p.vf = true; }, 0x4,
         "Choose Physiacal Function device.\n"},
    };
    for (const auto& c : cases) {
        FrameBufferPort port;
        TestPMControl control(&port);
        c.fault(control, port);
        control.ResetConfiguration(false, false);
        control.StartPMDataInterface(1);
        std::uint32_t flags = 0xDEAD;
        std::string text;
        const bool result = control.PerformPMFWDiagnostics(nullptr, &flags, &text, false);
        EXPECT_EQ(flags, c.flags) << c.name;
        EXPECT_EQ(result, c.flags == 0) << c.name << ": a failed check fails the diagnostics";
        EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
    }
}

TEST_F(PMControlTest, SamplesTheTableThroughTheFrameBuffer)
{
    FrameBufferPort port;
    TestPMControl control(&port);
    control.ResetConfiguration(false, false);
    char error[256] = "x";
    ASSERT_TRUE(control.ParseConfigFile(nullptr, error));
    EXPECT_STREQ(error, "");
    EXPECT_EQ(control.GetTotalDataSize(), 12);
    EXPECT_EQ(control.GetMaxParamSize(), 16);
    EXPECT_EQ(control.MapIdToIndex(10), 2);
    EXPECT_EQ(control.MapIdToIndex(5), -1);
    EXPECT_EQ(control.GetTableVersion(), 0x003A0006);
    ASSERT_TRUE(control.StartPMDataInterface(1));
    ASSERT_TRUE(control.InitPMTrees());
    std::string message;
    ASSERT_TRUE(control.SelectAllGroups(&message, false));
    const float power = 12.25f;
    const std::uint32_t counter = 4294967295u, version = 0x00051A02;
    std::memcpy(&port.memory[0x100], &power, 4);
    std::memcpy(&port.memory[0x104], &counter, 4);
    std::memcpy(&port.memory[0x108], &version, 4);
    std::string header, sample;
    ASSERT_TRUE(control.GetHeader(&header, "PM", false));
    EXPECT_EQ(header, "PM Power Socket Power ,PM Power Counter ,PM MISC Version ");
    ASSERT_TRUE(control.GetSample(&sample, false));
    EXPECT_EQ(sample, "12.250,4294967295,5.26.2");
    ASSERT_TRUE(control.GetSample(&sample, true));
    EXPECT_EQ(sample, "12.250");
    std::vector<std::uint8_t> raw(12);
    ASSERT_TRUE(control.GetRawSample(raw.data(), false));
    EXPECT_EQ(std::memcmp(raw.data(), &port.memory[0x100], 12), 0);
    port.failReads = true;
    ASSERT_TRUE(control.GetSample(&sample, false));
    EXPECT_EQ(sample, "Error,Error,Error");
    // A second built-in parse reads nothing; a forced external parse of a missing file fails with its text.
    EXPECT_TRUE(control.ParseConfigFile(nullptr, error));
    control.ResetConfiguration(false, true);
    EXPECT_FALSE(control.ParseConfigFile((m_logDir.path() + "/missing.txt").c_str(), error));
    EXPECT_STREQ(error, "ERROR: PM Interface can't find/open external PM data configuration file.");
}

TEST_F(PMControlTest, GeneratesACompilableSourceFromAnExternalFile)
{
    const std::string path = m_logDir.file("layout.txt");
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("//$$ ASIC = Tarsa21\n"
                   "float Gfx[2]; //$$ Thermal Entities | Power \"quoted\" | DPM[2] | | 0 | 2 | no | yes | float | "
                   "back\\slash\n",
                   f);
        std::fclose(f);
    }
    const std::string cwd = m_logDir.path();
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    FrameBufferPort port;
    TestPMControl control(&port);
    control.ResetConfiguration(true, true);
    char error[256];
    const bool parsed = control.ParseConfigFile(path.c_str(), error);
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_TRUE(parsed) << error;
    const std::string source = hvx::test::readFile(m_logDir.file("unknown_smu_pm_config.cpp"));
    EXPECT_NE(source.find("const char *unknown_pm_config[] = {\n"), std::string::npos);
    EXPECT_NE(source.find("Power \\\"quoted\\\""), std::string::npos);
    EXPECT_NE(source.find("back\\\\slash"), std::string::npos);
    EXPECT_NE(source.find("    CSMUPMControl::GFX1                                              , 1,\n"),
              std::string::npos)
        << source;
}

TEST_F(PMControlTest, SamplesFollowTheSimulatedTableOverTime)
{
    FrameBufferPort port;
    std::uint64_t now = 0;
    hvx::platform::sim::FirmwareTableSpec spec;
    spec.address = 0x100;
    spec.size = 12;
    using Field = hvx::platform::sim::FirmwareTableField;
    spec.fields = {{0, Field::Type::Float, Field::Wave::Ramp, 10.0, 2.0, 1000},
                   {4, Field::Type::UInt32, Field::Wave::Counter, 0, 1, 1000},
                   {8, Field::Type::UInt32, Field::Wave::Constant, 0x00051A02, 0, 1000},
                   {20, Field::Type::UInt32, Field::Wave::Constant, 7, 0, 1000}};
    hvx::platform::sim::FirmwareTableModel model(spec, port.memory.data() + 0x100, [&] { return now; });
    struct ModelControl : TestPMControl {
        using TestPMControl::TestPMControl;
        bool RequestDataTable(std::uint32_t kind) override
        {
            table->Snapshot();
            return kind == 3;
        }
        hvx::platform::sim::FirmwareTableModel* table = nullptr;
    } control(&port);
    control.table = &model;
    control.ResetConfiguration(false, false);
    ASSERT_TRUE(control.ParseConfigFile(nullptr, nullptr));
    ASSERT_TRUE(control.StartPMDataInterface(1));
    std::string message, first, second;
    ASSERT_TRUE(control.InitPMTrees());
    ASSERT_TRUE(control.SelectAllGroups(&message, false));
    ASSERT_TRUE(control.GetSample(&first, false));
    now = 1500000000; // 1.5 s later
    ASSERT_TRUE(control.GetSample(&second, false));
    EXPECT_EQ(first, "10.000,1,5.26.2");
    EXPECT_EQ(second, "13.000,2,5.26.2");
    EXPECT_EQ(port.memory[0x100 + 20], 0) << "a field beyond the table is left out";
}

// A thermal control whose readings come from a script of texts.
class ScriptedThermal : public CThermalControl {
public:
    ScriptedThermal() : CThermalControl(nullptr) {}
    bool GetRemoteTemperature(double*) override { return false; }
    std::int32_t GetRPMs() override { return 0; }
    bool GetManualRPMControl() override { return false; }
    bool SetManualRPMControl(bool) override { return false; }
    std::uint32_t GetFanSpeedSetting() override { return 0; }
    bool SetFanSpeedSetting(std::uint8_t) override { return false; }
    bool GetConfigStructure(char*) override
    {
        static const char* const text[] = {
            "//$$ VERSION = 0x21",
            "float RDI0; //$$ Thermal Entities | TMON0 | RDIL0 | | 0 | 3 | no | no | float | reading",
            "float RDI1; //$$ Thermal Entities | DPTC | RDIL1 | | 0 | 3 | no | yes | float | reading",
            ""};
        ChooseText(text, nullptr, 0, 0x21);
        return true;
    }
    bool GetVariableValueString(std::int32_t index, char* buffer, std::size_t capacity) override
    {
        if (index != 0 || next >= script.size() || !script[next])
            return ++next, false;
        std::snprintf(buffer, capacity, "%s", script[next++]);
        return true;
    }
    std::vector<const char*> script;
    std::size_t next = 0;
};

class ThermalControlTest : public ControlLogTest {};

TEST_F(ThermalControlTest, StatisticsLeaveOutTheFirstSampleAndFailedReadings)
{
    ScriptedThermal thermal;
    thermal.ResetConfiguration(false, true);
    ASSERT_TRUE(thermal.ParseConfigFile(nullptr, nullptr));
    ASSERT_TRUE(thermal.InitTMONTrees());
    const char names[1][64] = {"TMON0"};
    std::string message, sample, max, min, avg;
    ASSERT_TRUE(thermal.SetSelection(names, 1, &message, false));
    EXPECT_FALSE(thermal.GetMaxBuffer(&max));
    thermal.script = {"40.000", "45.500", nullptr, "42.250"};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(thermal.GetSample(&sample, false));
    EXPECT_EQ(sample, "42.250");
    ASSERT_TRUE(thermal.GetMaxBuffer(&max));
    ASSERT_TRUE(thermal.GetMinBuffer(&min));
    ASSERT_TRUE(thermal.GetAvgBuffer(&avg));
    EXPECT_EQ(max, "45.500,0.000");
    EXPECT_EQ(min, "42.250,999.000");
    EXPECT_EQ(avg, "43.875,0.000");
    ASSERT_TRUE(thermal.GetAvgBuffer(&avg));
    EXPECT_EQ(avg, "43.875,0.000") << "a repeated average agrees";
}

TEST_F(ThermalControlTest, BaseOperations)
{
    ScriptedThermal thermal;
    EXPECT_TRUE(thermal.ThermalSensorValid(CThermalControl::THERMAL_SENSOR_NONE));
    EXPECT_EQ(thermal.GetThermalStateBit(), 2);
    double value = 0;
    try {
        thermal.GetThermalSensorReading(CThermalControl::THERMAL_SENSOR_FIRST, &value);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "GetThermalSensorReading() not implemented");
    }
    char name[8];
    thermal.GetFamilyName(name);
    EXPECT_STREQ(name, "unknown");
}

// The Tarsa31-style clock layout with live readings.
class TestClockControl : public CClockControl {
public:
    TestClockControl() { PrepareDataInterface(); }
    bool GetConfigStructure(char*) override
    {
        static const char* const text[] = {
            "//$$ ASIC = Tarsa31",
            "//$$ VERSION = 0x31",
            "float GFXCLK;           //$$ Thermal Entities  |    Clock Frequency    | GFXCLK            |               "
            "|    0     |     3     |     no    |    yes   |   float  | Frequency of the Graphics clock | 0",
            "float UCLK;            //$$ Thermal Entities  |    Clock Frequency    | UCLK1             |               |"
            "    0     |     3     |     no    |    yes   |   float  | Frequency of the U clock | 0",
            ""};
        ChooseText(text, nullptr, 0, 0x31);
        return true;
    }
    bool GetVariableValueString(std::uint32_t index, char* buffer, std::size_t capacity) override
    {
        if (index == 1)
            return false;
        std::snprintf(buffer, capacity, "%.3f", 1850.5);
        return true;
    }
};

TEST_F(ControlLogTest, ClockHeaderAndSample)
{
    TestClockControl clock;
    std::string header, sample, message;
    EXPECT_TRUE(clock.GetHeader(&header, "CLK"));
    EXPECT_EQ(header, "");
    clock.ResetConfiguration(false, false);
    ASSERT_TRUE(clock.ParseConfigFile(nullptr, nullptr));
    ASSERT_TRUE(clock.InitCLKTrees());
    ASSERT_TRUE(clock.SelectAllGroups(&message));
    ASSERT_TRUE(clock.GetHeader(&header, "CLK"));
    EXPECT_EQ(header, "CLK Clock Frequency GFXCLK ,CLK Clock Frequency UCLK1 ");
    ASSERT_TRUE(clock.GetSample(&sample));
    EXPECT_EQ(sample, "1850.500,Error");
    ClockVariableDescriptor d{};
    ASSERT_TRUE(clock.GetParamConfigByIndex(1, &d));
    EXPECT_EQ(d.Offset, 4);
    EXPECT_EQ(d.Instance, 0);
    EXPECT_EQ(clock.GetTrees().size(), 1u);
}

// An SMC control whose SMU memory is a vector.
class TableSmc : public CGpuSmcControl {
public:
    TableSmc() : CGpuSmcControl(nullptr) {}
    bool send_test_cmd(std::uint32_t) override { return false; }
    bool send_test_cmd_return_value(std::uint32_t, std::uint32_t*, std::uint32_t*) override { return false; }
    bool IsSmcStatusBit0Set() override { return false; }
    bool QuerySmcStateA() override { return false; }
    bool is_smc_active() override { return true; }
    bool IsSmcInactive() override { return false; }
    bool QuerySmcStateB() override { return false; }
    bool QuerySmcStateC() override { return false; }
    bool QuerySmcValueA(std::uint32_t&) override { return false; }
    bool QuerySmcValueB(std::uint32_t&) override { return false; }
    std::uint32_t QuerySmcStateD() override { return 0; }
    bool SaveAndDisableCAC() override { return true; }
    bool RestoreCAC() override { return true; }
    bool SaveAndDisableOstric() override { return true; }
    bool RestoreOstric() override { return true; }
    std::uint32_t GetSmcGeneration() override { return 0; }
    bool CopyBytesFromSmc(std::uint32_t address, std::uint32_t length, std::uint8_t* destination,
                          std::uint32_t capacity) override
    {
        if (length > capacity || address + length > memory.size())
            return false;
        std::memcpy(destination, memory.data() + address, length);
        return true;
    }
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(256, 0);
};

class TestBTC : public CBTCControl {
public:
    explicit TestBTC(CGpuSmcControl* smc) : CBTCControl(nullptr, smc) {}
    std::uint64_t GetTableAddress() override { return address; }
    void Add(std::int32_t type, std::int32_t size, std::int32_t offset)
    {
        BTCVariableDescriptor d{};
        d.Type = type;
        d.Size = size;
        d.Offset = offset;
        d.Precision = 5;
        m_Descriptors.push_back(d);
    }
    std::uint64_t address = 0x10;
};

TEST_F(ControlLogTest, BTCReadsSwapBytesAndRefuseAddressesBeyond32Bits)
{
    TableSmc smc;
    TestBTC btc(&smc);
    btc.Add(hvx::data::kUInt16, 2, 2);
    btc.Add(hvx::data::kFloat, 4, 4);
    smc.memory[0x12] = 0x01;
    smc.memory[0x13] = 0x02;
    const float value = 1.5f;
    std::uint8_t be[4];
    std::memcpy(be, &value, 4);
    std::reverse(be, be + 4);
    std::memcpy(&smc.memory[0x14], be, 4);
    char text[256];
    ASSERT_TRUE(btc.GetVariableValueString(0, text, sizeof text));
    EXPECT_STREQ(text, "258");
    ASSERT_TRUE(btc.GetVariableValueString(1, text, sizeof text));
    EXPECT_STREQ(text, "1.50000");
    btc.address = 0xFFFFFFFFull;
    EXPECT_FALSE(btc.GetVariableValueString(1, text, sizeof text));
    std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(CBTCControl::SwapBytes(hvx::data::kUInt64, bytes, 8));
    EXPECT_EQ(bytes[0], 8);
    EXPECT_FALSE(CBTCControl::SwapBytes(6, bytes, 8));
}

// The data agent on the simulated machine's virtual time.
class StampingAgent : public CDataAgentControl {
public:
    StampingAgent() : CDataAgentControl(nullptr) { AddItem(7); }
    ~StampingAgent() override { StopTimer(); }
    bool SampleItems() override
    {
        const std::uint64_t now = hvx::platform::Platform::current().clock().monotonicNanoseconds();
        {
            std::lock_guard<std::mutex> guard(lock);
            stamps.push_back(now);
        }
        if (slowOnce.exchange(false))
            hvx::platform::Platform::current().clock().sleepMilliseconds(5);
        if (stopInside.exchange(false)) {
            try {
                StopTimer();
            } catch (const std::system_error& e) {
                deadlock = e.what();
            }
        }
        return true;
    }
    std::mutex lock;
    std::vector<std::uint64_t> stamps;
    std::atomic<bool> slowOnce{false};
    std::atomic<bool> stopInside{false};
    std::string deadlock;
};

class DataAgentTest : public ControlLogTest {
protected:
    void SetUp() override
    {
        ControlLogTest::SetUp();
        hvx::platform::sim::MachineBuilder builder;
        m_machine = builder.build();
        hvx::platform::Platform::install(m_machine);
    }
    void TearDown() override
    {
        hvx::platform::Platform::install(nullptr);
        ControlLogTest::TearDown();
    }
    void sleepMs(std::uint64_t ms) { hvx::platform::Platform::current().clock().sleepMilliseconds(ms); }
    std::shared_ptr<hvx::platform::sim::Machine> m_machine;
};

TEST_F(DataAgentTest, TicksOneMillisecondApartAndCatchesUp)
{
    StampingAgent agent;
    EXPECT_FALSE(agent.EnableItem(3, true));
    EXPECT_FALSE(agent.IsRunning());
    {
        hvx::platform::Threads::TakingPart part(hvx::platform::Platform::current().threads());
        ASSERT_TRUE(agent.EnableItem(7, true));
        ASSERT_TRUE(agent.EnableItem(7, true));
        sleepMs(10);
    }
    agent.slowOnce = true;
    {
        hvx::platform::Threads::TakingPart part(hvx::platform::Platform::current().threads());
        sleepMs(20);
        agent.StopTimer();
    }
    std::vector<std::uint64_t> stamps;
    {
        std::lock_guard<std::mutex> guard(agent.lock);
        stamps = agent.stamps;
    }
    ASSERT_GE(stamps.size(), 20u);
    for (std::size_t i = 1; i < 9; ++i)
        EXPECT_EQ(stamps[i] - stamps[i - 1], 1000000u) << i;
    // After a 5 ms tick the late ticks come at once until the schedule is caught up.
    std::size_t late = 0;
    for (std::size_t i = 1; i < stamps.size(); ++i)
        late += stamps[i] == stamps[i - 1] ? 1 : 0;
    EXPECT_GE(late, 3u);
    const std::size_t count = stamps.size();
    sleepMs(5);
    std::lock_guard<std::mutex> guard(agent.lock);
    EXPECT_EQ(agent.stamps.size(), count) << "no tick after StopTimer returned";
}

TEST_F(DataAgentTest, StopInsideATickRaisesTheDeadlockError)
{
    StampingAgent agent;
    agent.stopInside = true;
    {
        hvx::platform::Threads::TakingPart part(hvx::platform::Platform::current().threads());
        ASSERT_TRUE(agent.EnableItem(7, true));
        sleepMs(200);
    }
    EXPECT_EQ(agent.deadlock.find("boost thread: trying joining itself"), 0u) << agent.deadlock;
}

TEST(DataAgentTimer, ExpiryArithmetic)
{
    EXPECT_EQ(CDataAgentControlTimer::NextExpiry(5000), 6000u);
    EXPECT_EQ(CDataAgentControlTimer::NextExpiry(CDataAgentControlTimer::kNotADateTime),
              CDataAgentControlTimer::kNotADateTime);
    EXPECT_EQ(CDataAgentControlTimer::NextExpiry(CDataAgentControlTimer::kPlusInfinity),
              CDataAgentControlTimer::kPlusInfinity);
}

// Records which threads run the ticks.
class ThreadRecordingAgent : public CDataAgentControl {
public:
    ThreadRecordingAgent() : CDataAgentControl(nullptr)
    {
        AddItem(7);
        AddItem(8);
    }
    ~ThreadRecordingAgent() override { StopTimer(); }
    bool SampleItems() override
    {
        std::lock_guard<std::mutex> guard(lock);
        stamps.push_back(hvx::platform::Platform::current().clock().monotonicNanoseconds());
        threads.push_back(std::this_thread::get_id());
        return true;
    }
    std::mutex lock;
    std::vector<std::uint64_t> stamps;
    std::vector<std::thread::id> threads;
};

TEST_F(DataAgentTest, ConcurrentFirstEnablesStartOneThread)
{
    ThreadRecordingAgent agent;
    {
        auto& threads = hvx::platform::Platform::current().threads();
        hvx::platform::Threads::TakingPart part(threads);
        std::atomic<int> arrived{0};
        std::vector<hvx::platform::Thread> enablers;
        for (std::int32_t item : {7, 8})
            enablers.push_back(threads.start([&agent, &arrived, item] {
                // Both enable at once, neither having seen the timer running.
                arrived.fetch_add(1);
                while (arrived.load() < 2) {
                }
                agent.EnableItem(item, true);
            }));
        for (auto& t : enablers)
            t.join();
        sleepMs(10);
        agent.StopTimer();
    }
    EXPECT_TRUE(agent.IsItemEnabled(7));
    EXPECT_TRUE(agent.IsItemEnabled(8));
    std::lock_guard<std::mutex> guard(agent.lock);
    ASSERT_GE(agent.stamps.size(), 9u);
    // One timer: one thread ran every tick, one tick per millisecond.
    for (std::size_t i = 1; i < agent.stamps.size(); ++i) {
        EXPECT_EQ(agent.threads[i], agent.threads[0]) << i;
        EXPECT_EQ(agent.stamps[i] - agent.stamps[i - 1], 1000000u) << i;
    }
}

// An agent with the base tick; destroyed with its timer running.
class PlainAgent : public CDataAgentControl {
public:
    PlainAgent() : CDataAgentControl(nullptr) { AddItem(1); }
};

TEST_F(DataAgentTest, DestructionWaits100Milliseconds)
{
    auto& clock = hvx::platform::Platform::current().clock();
    hvx::platform::Threads::TakingPart part(hvx::platform::Platform::current().threads());
    auto agent = std::make_unique<PlainAgent>();
    ASSERT_TRUE(agent->EnableItem(1, true));
    sleepMs(5);
    const CDataAgentControlTimer* timer = agent->GetTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_GE(timer->GetTicks(), 4u);
    const std::uint64_t before = clock.monotonicNanoseconds();
    agent.reset();
    const std::uint64_t waited = clock.monotonicNanoseconds() - before;
    EXPECT_GE(waited, 100000000u);
    EXPECT_LT(waited, 102000000u);
}

} // namespace

#include "data/layouts/BuiltInLayouts.h"

namespace {

class KZ200BTC : public CBTCControl {
public:
    KZ200BTC() : CBTCControl(nullptr, nullptr) {}
    void GetConfigStructure() override { m_pConfigText = kz200_btc_config; }
    std::int32_t GetCUCount() override { return 1; }
    bool GetVariableValue(std::int32_t index, void* destination) override
    {
        const auto& d = m_Descriptors[static_cast<std::size_t>(index)];
        if (d.Type == hvx::data::kFloat) {
            const float v = 0.8f + static_cast<float>(index) * 0.00001f;
            std::memcpy(destination, &v, 4);
        } else {
            const auto v = static_cast<std::uint16_t>(1000 + index);
            std::memcpy(destination, &v, 2);
        }
        return true;
    }
};

TEST_F(ControlLogTest, BTCParsesTheKZ200Table)
{
    KZ200BTC btc;
    ASSERT_TRUE(btc.ParseConfiguration());
    EXPECT_EQ(btc.GetVariableCount(), 304);
    EXPECT_EQ(btc.GetTotalDataSize(), 912);
    ASSERT_EQ(btc.GetGroups().size(), 4u);
    const char* expected[] = {"Average PSM Count", "Minimum PSM Count", "Average PSM Voltage", "Minimum PSM Voltage"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(btc.GetGroups()[i].name, expected[i]);
        EXPECT_EQ(btc.GetGroups()[i].index, static_cast<std::int32_t>(i));
        EXPECT_EQ(btc.GetGroups()[i].own.parameters.size(), 76u);
    }
    EXPECT_EQ(btc.GetWidestParameter(), 2u);
    BTCVariableDescriptor d{};
    ASSERT_TRUE(btc.GetParamConfigByIndex(16, &d));
    EXPECT_STREQ(d.ParameterLabel, "GFX PSM#0");
    EXPECT_EQ(d.Offset, 32);
    ASSERT_TRUE(btc.GetParamConfigByIndex(152, &d));
    EXPECT_STREQ(d.ParameterLabel, "SOC Avg. Voltage#0");
    EXPECT_STREQ(d.CULabel, "CU0");
    std::string header, sample, error;
    ASSERT_TRUE(btc.GetSample(&sample));
    EXPECT_EQ(sample, "");
    ASSERT_TRUE(btc.SelectAllGroups(&error));
    ASSERT_TRUE(btc.GetHeader(&header, "BTC"));
    EXPECT_EQ(header.rfind("BTC Average PSM Count SOC PSM#0 ,", 0), 0u);
    ASSERT_TRUE(btc.GetSample(&sample));
    EXPECT_EQ(std::count(sample.begin(), sample.end(), ','), 303);
    EXPECT_EQ(sample.rfind("1000,1001,", 0), 0u);
    EXPECT_NE(sample.find(",0.80152,"), std::string::npos);
    const char names[2][64] = {"Minimum PSM Count", "Nope"};
    EXPECT_FALSE(btc.SetSelection(names, 2, &error));
    EXPECT_EQ(error, "Selected group 'Nope' is not supported by device \n");
    ASSERT_TRUE(btc.GetSample(&sample));
    EXPECT_EQ(std::count(sample.begin(), sample.end(), ','), 75);
}

} // namespace
