// Device quantities on a scripted flat-function table: detection and the update-on-failure rule of each
// class, change counting, the on-die sensor ids, the clock-counter search and temperatures by id.
#include "thermal/DeviceQuantities.h"
#include "thermal/ThermalFlatCalls.h"

#include "platform/Platform.h"
#include "platform/sim/MachineBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace hvx::test {
namespace {

DeviceData* const kDevice = reinterpret_cast<DeviceData*>(0x1000);

class DeviceQuantitiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hvx::platform::sim::MachineBuilder b;
        m_machine = b.build();
        hvx::platform::Platform::install(m_machine);
        ResetThermalFlat();
    }
    void TearDown() override
    {
        ResetThermalFlat();
        hvx::platform::Platform::install(nullptr);
    }
    // Answers of the scripted table: status of every read, and the value it gives.
    int32_t status = 0;
    double value = 1.0;
    std::shared_ptr<hvx::platform::sim::Machine> m_machine;
    TempDir m_dir;
};

// Every class: whether it is detected on a working table, and whether a failing read still updates.
TEST_F(DeviceQuantitiesTest, DetectAndUpdateOnFailurePerClass)
{
    auto& f = ThermalFlat();
    f.VCTF_QueryVoltageControlCapability = [](DeviceData*, uint32_t) { return 0; };
    f.VCTF_GetVoltage = [this](DeviceData*, double* v, uint32_t, uint32_t, int32_t*) {
        *v = value;
        return status;
    };
    f.VCTF_QueryCurrentControlCapability = [](DeviceData*, uint32_t) { return 0; };
    f.VCTF_GetCurrent = [this](DeviceData*, double* v, uint32_t) {
        *v = value;
        return status;
    };
    f.VCTF_QueryThermalControlCapability = [](DeviceData*, uint32_t) { return 0; };
    f.VCTF_GetFanSpeed = [this](DeviceData*, uint8_t* p) {
        *p = static_cast<uint8_t>(value * 10);
        return status;
    };
    f.VCTF_DetectThermalControlDevice = [](DeviceData*, uint32_t) { return 0; };
    f.VCTF_GetFanRPM = [this](DeviceData*, uint32_t* r) {
        *r = static_cast<uint32_t>(value * 1000);
        return status;
    };
    f.GetMQ2HandleFromDevice = [](DeviceData*, uint32_t* h) {
        *h = 7;
        return 0;
    };
    f.MQ2_VCTF_GetExtSensorTemperature = [this](uint32_t, uint32_t, uint32_t, double* v) {
        *v = value * 30;
        return status;
    };
    f.VCTF_QueryTempSensor = [](DeviceData*, uint32_t, uint32_t, uint32_t* a) {
        *a = 1;
        return 0;
    };
    f.VCTF_GetTemperature = [this](DeviceData*, uint32_t, double* v) {
        *v = value * 40;
        return status;
    };
    f.CLOCK_GetClockCounterInfo = [](DeviceData*, uint32_t i, char* name, int32_t*) {
        std::strcpy(name, i == 2 ? "GFXCLK" : "OTHER");
        return 0;
    };
    f.CLOCK_GetClockCounter = [this](DeviceData*, char*, uint32_t, uint32_t* v) {
        *v = static_cast<uint32_t>(value * 500);
        return status;
    };
    struct Case {
        const char* name;
        std::function<CThermalBase*()> make;
        bool updatesOnFailure;
    };
    const Case cases[] = {
        {"CTSVoltage", [] { return new CTSVoltage(nullptr, 0, kDevice, 0, "VDDC"); }, false},
        {"CTSCurrent", [] { return new CTSCurrent(nullptr, 0, kDevice, 4, "IDDC"); }, true},
        {"CTSExtTemp", [] { return new CTSExtTemp(nullptr, 0, kDevice, 0, 1, "Ext"); }, true},
        {"CTSPWM", [] { return new CTSPWM(nullptr, 0, kDevice, 1, "Fan"); }, false},
        {"CTSFanRPM", [] { return new CTSFanRPM(nullptr, 0, kDevice); }, false},
        {"CTSMultimediaClock", [] { return new CTSMultimediaClock(nullptr, 0, kDevice, 7, "GFX"); }, true},
        {"CTSInternalTCON", [] { return new CTSInternalTCON(nullptr, 0, kDevice, 8); }, false},
        {"CTSVestRel", [] { return new CTSVestRel(nullptr, 0, kDevice, 5, "Hotspot"); }, true},
    };
    for (const auto& c : cases) {
        status = 0;
        value = 1.0;
        std::unique_ptr<CThermalBase> q(c.make());
        ASSERT_TRUE(q->Detect()) << c.name;
        q->SetEnabled(true);
        q->Sample(nullptr);
        EXPECT_EQ(q->GetSampleCount(), 1u) << c.name;
        status = 1;
        q->Sample(nullptr);
        EXPECT_EQ(q->GetSampleCount(), c.updatesOnFailure ? 2u : 1u) << c.name;
    }
    // Empty entries (entry points not built yet) detect nothing. (The handle here is no device's, so the
    // built entry point that needs one is left out as well.)
    ResetThermalFlat();
    ThermalFlat().GetMQ2HandleFromDevice = nullptr;
    for (const auto& c : cases) {
        std::unique_ptr<CThermalBase> q(c.make());
        EXPECT_FALSE(q->Detect()) << c.name;
    }
}

TEST_F(DeviceQuantitiesTest, VoltageDetectionAndChangeCounting)
{
    auto& f = ThermalFlat();
    std::vector<double> readings;
    std::size_t next = 0;
    f.VCTF_QueryVoltageControlCapability = [](DeviceData*, uint32_t c) { return c == 1 ? 0 : 3; };
    f.VCTF_GetVoltage = [&](DeviceData*, double* v, uint32_t, uint32_t, int32_t*) {
        *v = readings[next < readings.size() ? next++ : readings.size() - 1];
        return 0;
    };
    readings = {0.0};
    EXPECT_FALSE(CTSVoltage(nullptr, 0, kDevice, 0, "VDDC").Detect()); // 0 V: absent
    readings = {0.9};
    next = 0;
    EXPECT_TRUE(CTSVoltage(nullptr, 0, kDevice, 0, "VDDC").Detect());
    EXPECT_FALSE(CTSVoltage(nullptr, 0, kDevice, 1, "VDDCI").Detect()); // capability 3 absent
    EXPECT_FALSE(CTSVoltage(nullptr, 0, kDevice, 9, "x").Detect());

    CTSVoltage v(nullptr, 2, kDevice, 0, "VDDC");
    v.SetEnabled(true);
    readings = {1.0, 1.00005, 1.0002};
    next = 0;
    for (int i = 0; i < 3; ++i)
        v.Sample(nullptr);
    EXPECT_EQ(v.GetSwitchingCount(), 1);
    const std::string path = m_dir.file("summary.csv");
    std::FILE* file = std::fopen(path.c_str(), "w");
    v.PrintSummaryCSVHeader(file);
    v.PrintSummaryCSV(file);
    std::fclose(file);
    EXPECT_EQ(readFile(path), ", max VDDC (V) [2] (V), min VDDC (V) [2] (V), VDDC (V) [2] switching count, 1.0002, "
                              "1.0000, 1");
    v.ResetStatistics();
    EXPECT_EQ(v.GetSwitchingCount(), 0);
}

TEST_F(DeviceQuantitiesTest, OnDieSensorIds)
{
    struct Case {
        std::int32_t type;
        std::uint32_t id;
    };
    for (auto c : {Case{0, 0}, Case{24, 24}, Case{25, 62}, Case{36, 73}, Case{37, 78}, Case{49, 94}, Case{57, 110},
                   Case{65, 74}, Case{69, 90}, Case{73, 102}, Case{88, 125}})
        EXPECT_EQ(CTSInternalTCON::TsTypeToTempID(c.type), c.id) << c.type;
    EXPECT_THROW(CTSInternalTCON::TsTypeToTempID(89), std::out_of_range);
    EXPECT_THROW(CTSInternalTCON::TsTypeToTempID(-1), std::out_of_range);
    ThermalFlat().VCTF_QueryTempSensor = [](DeviceData*, uint32_t, uint32_t, uint32_t* a) {
        *a = 1;
        return 0;
    };
    EXPECT_FALSE(CTSInternalTCON(nullptr, 0, kDevice, 89, "x").Detect());
    EXPECT_EQ(CTSInternalTCON(nullptr, 0, kDevice, 8).GetLabel(), "ASIC Temperature - GNB TCON GLOBAL (C)");
    EXPECT_STREQ(CTSInternalTCON::TconName(88), "GNB_TMON_1_RDIR15");
    EXPECT_STREQ(CTSInternalTCON::TconName(65), "GNB_TMON_0_RDIL12");
    EXPECT_EQ(CTSInternalTCON::TconName(89), nullptr);
}

TEST_F(DeviceQuantitiesTest, ClockCounterSearch)
{
    auto& f = ThermalFlat();
    std::vector<std::string> names = {"DCLK", "EVCLK", "VCLK", "DCEFCLK"};
    unsigned asked = 0;
    f.CLOCK_GetNoClockCounters = [&](DeviceData*, uint32_t* n) {
        *n = static_cast<uint32_t>(names.size());
        return 0;
    };
    f.CLOCK_GetClockCounterInfo = [&](DeviceData*, uint32_t i, char* name, int32_t*) {
        ++asked;
        if (i >= names.size())
            return 1;
        std::strcpy(name, names[i].c_str());
        return 0;
    };
    CTSMultimediaClock vclk(nullptr, 0, kDevice, 1, "VCLK");
    ASSERT_TRUE(vclk.Detect());
    EXPECT_EQ(vclk.GetCounterIndex(), 1); // "VCLK" within "EVCLK" comes first
    CTSMultimediaClock fclk(nullptr, 0, kDevice, 16, "FCLK");
    ASSERT_TRUE(fclk.Detect());
    EXPECT_EQ(fclk.GetCounterIndex(), 3);
    EXPECT_FALSE(CTSMultimediaClock(nullptr, 0, kDevice, 11, "none").Detect());
    EXPECT_FALSE(CTSMultimediaClock(nullptr, 0, kDevice, 17, "x").Detect());
    // A failing count: 32 counters are tried.
    f.CLOCK_GetNoClockCounters = [](DeviceData*, uint32_t*) { return 1; };
    asked = 0;
    EXPECT_FALSE(CTSMultimediaClock(nullptr, 0, kDevice, 5, "ACLK").Detect());
    EXPECT_EQ(asked, 32u);
}

TEST_F(DeviceQuantitiesTest, TemperatureById)
{
    auto& f = ThermalFlat();
    double reading = 300.7;
    std::vector<std::pair<uint32_t, uint32_t>> enables;
    f.VCTF_GetTemperature = [&](DeviceData*, uint32_t, double* v) {
        *v = reading;
        return 0;
    };
    f.VCTF_EnableTempSensor = [&](DeviceData*, uint32_t id, uint32_t on) {
        enables.push_back({id, on});
        return 3;
    };
    f.VCTF_QueryTempSensor = [](DeviceData*, uint32_t, uint32_t, uint32_t* a) {
        *a = 1;
        return 0;
    };
    f.MC_Get_HBM_TemperatureCodeLUT = [](DeviceData*, uint32_t stack, char* text, uint32_t) {
        std::strcpy(text, stack == 0 ? "0: <0 C" : "");
        return 0;
    };
    CTSVestRel stack(nullptr, 0, kDevice, 200, "HBM Stack 0");
    EXPECT_EQ(stack.GetUnit(), "");
    ASSERT_TRUE(stack.Detect());
    stack.SetEnabled(true);
    EXPECT_EQ(enables, (std::vector<std::pair<uint32_t, uint32_t>>{{200, 1}})); // asked whatever it answers
    EXPECT_TRUE(stack.IsEnabled());
    stack.Sample(nullptr);
    EXPECT_EQ(stack.GetCurrent(), 44.0f); // 300 masked to 8 bits

    CTSVestRel edge(nullptr, 0, kDevice, 5, "Edge");
    edge.SetEnabled(true);
    reading = 60;
    edge.Sample(nullptr);
    reading = 151;
    edge.Sample(nullptr);
    EXPECT_EQ(edge.GetCurrent(), 60.0f); // dropped, the previous value counted again
    EXPECT_EQ(edge.GetSampleCount(), 2u);
}

} // namespace
} // namespace hvx::test
