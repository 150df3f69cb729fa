// The Tarsa2x thermal control on inline machines: construction (LM63-class probe, firmware fan query, TMON
// fuses, scale, floor plan per chip), code conversion, readings by type, gradients, the calibrated sensor, the
// hardware minimum/maximum and the fan on both paths.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/power/Tarsa21ThermalControl.h"
#include "controls/I2CControl.h"
#include "platform/sim/Machine.h"
#include "support/TestSupport.h"

#include <nlohmann/json.hpp>

namespace hvx::test {
namespace {

using hvx::platform::sim::TraceFilter;
using Type = CThermalControl::THERMAL_SENSOR_TYPE;

Type T(std::int32_t type)
{
    return static_cast<Type>(type);
}

struct ThermalSetup {
    std::uint16_t deviceId = kTarsa21Id;
    std::uint32_t featuresHigh = 0; // firmware answer to 0x2F; no reply when ~0
    bool lm63OnLine10 = false;
    std::uint32_t scale = 0;        // register 0x16675
    std::uint32_t fused = 0;        // register 0x174F5
    std::uint32_t tmonFuse = 0;     // register 0x16674
    std::string board;              // board name of a video BIOS image; none when empty
    std::string line10Parts = "[]"; // I2C parts on line 10
    // The line list the device's getter hands the I2C control ({9, 10, 6, 8}) kept for probing, in place of the
    // control's own empty list; and the I2C parts of line 8.
    bool probeGetterLines = false;
    std::string line8Parts;
};

class Tarsa21ThermalTest : public DeviceModelTest {
protected:
    CTarsa21ThermalControl* build(const ThermalSetup& s = {})
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000, s.deviceId);
        m_regs = m_gpu.regs;
        if (s.featuresHigh != ~0u)
            m_gpu.testMailbox->reply(0x2F, 1, {s.featuresHigh});
        m_gpu.testMailbox->reply(0x1B, 1, {0});
        m_gpu.testMailbox->reply(0x1C, 1, {0});
        set(0x16675, s.scale);
        set(0x174F5, s.fused);
        set(0x16674, s.tmonFuse);
        set(0x1662E, 0);
        for (std::uint32_t r = 0x1660D; r <= 0x16651; ++r)
            set(r, 0x188u << 12); // 0.0 degrees on the default scale
        if (!s.board.empty()) {
            VbiosImageBuilder image(s.deviceId);
            image.boardId(s.board);
            addRomWindow(m_gpu, image.build());
        }
        install();
        auto* machine = dynamic_cast<hvx::platform::sim::Machine*>(&hvx::platform::Platform::current());
        std::string parts =
            s.lm63OnLine10 ? R"([{"line": 10, "address": "0x98", "kind": "LM63", "celsius": 40}])" : s.line10Parts;
        if (!s.line8Parts.empty()) {
            auto all = nlohmann::json::parse(parts);
            for (const auto& part : nlohmann::json::parse(s.line8Parts))
                all.push_back(part);
            parts = all.dump();
        }
        machine->loadI2CBus("0000:03:00.0", nlohmann::json::parse(R"({"engines": [
            {"kind": "display", "space": "gpu3", "referenceDividerValue": "0x0"},
            {"kind": "svi", "space": "gpu3", "line": 8, "control": "0x16840", "extra": "0x168CC"},
            {"kind": "svi", "space": "gpu3", "line": 10, "control": "0x16880", "extra": "0x168CC"}], "parts": )" +
                                                                    parts + "}"));
        CTool& tool = enumerate();
        if (tool.GetGraphicsDeviceCount() != 1)
            return nullptr;
        m_device = tool.GetGraphicsDevice(0);
        if (s.probeGetterLines && m_device->GetI2CControl() != nullptr)
            m_device->GetI2CControl()->m_vI2CLines = {9, 10, 6, 8};
        return dynamic_cast<CTarsa21ThermalControl*>(m_device->GetThermalControl());
    }
    void set(std::uint32_t index, std::uint32_t value) { m_regs->reg(index * 4ull).value(value); }
    void poke(std::uint32_t index, std::uint32_t value) { m_regs->poke(index * 4ull, value); }
    std::uint32_t reg(std::uint32_t index) { return static_cast<std::uint32_t>(m_regs->peek(index * 4ull)); }
    hvx::platform::sim::AccessTrace& trace()
    {
        return dynamic_cast<hvx::platform::sim::Machine&>(hvx::platform::Platform::current()).trace();
    }

    SimTarsa21 m_gpu;
    RegisterSpace* m_regs = nullptr;
    CGraphicsDevice* m_device = nullptr;
};

TEST_F(Tarsa21ThermalTest, ConstructionDecidesFanPathFusesScaleAndFloorPlan)
{
    struct Case {
        const char* name;
        ThermalSetup setup;
        bool fan, firmwareFan, minMax, tmon0;
        std::size_t keys;
    };
    ThermalSetup firmwareFan;
    firmwareFan.featuresHigh = 1;
    ThermalSetup fused;
    fused.featuresHigh = 0;
    fused.fused = 1u << 22;
    fused.tmonFuse = 0x10;
    fused.scale = 1u << 10;
    ThermalSetup tarsa22;
    tarsa22.deviceId = kTarsa22Id;
    ThermalSetup tarsa24;
    tarsa24.deviceId = kTarsa24Id;
    const Case cases[] = {
        {"firmware fan", firmwareFan, true, true, true, true, 65},
        {"fused TMON0, quarter-degree scale", fused, false, false, true, false, 65},
        {"Tarsa22", tarsa22, false, false, true, true, 65},
        {"Tarsa24", tarsa24, false, false, true, true, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        const std::string firmwareLine =
            "CTarsa21ThermalControl() - m_bFirmwareFanControlSupported = " + std::to_string(c.firmwareFan);
        const std::size_t before = countLogged(firmwareLine);
        CTarsa21ThermalControl* thermal = build(c.setup);
        ASSERT_NE(thermal, nullptr);
        EXPECT_TRUE(thermal->IsThermalControlSupported());
        EXPECT_EQ(thermal->IsFanControlSupported(), c.fan);
        EXPECT_EQ(thermal->IsFirmwareFanPath(), c.firmwareFan);
        EXPECT_TRUE(thermal->IsTSSFanControlSupported()) << "forced after its log line";
        EXPECT_EQ(thermal->IsTempMinMaxAvailable(), c.minMax);
        EXPECT_FALSE(thermal->GetManualRPMControl());
        EXPECT_EQ(thermal->IsTMONOk(0), c.tmon0);
        EXPECT_TRUE(thermal->IsTMONOk(1));
        EXPECT_EQ(thermal->GetSensorLocationMap().size(), c.keys);
        EXPECT_EQ(thermal->GetTempScale(), c.setup.scale != 0);
        EXPECT_EQ(thermal->GetThermalStateBit(), c.setup.fused != 0 ? 0 : 1);
        EXPECT_EQ(countLogged(firmwareLine) - before, 1u);
    }
    // The last machine (Tarsa24) lacks types 63 to 66; Tarsa22's plan has 49 and lacks 112.
    CTarsa21ThermalControl* thermal = dynamic_cast<CTarsa21ThermalControl*>(m_device->GetThermalControl());
    EXPECT_FALSE(thermal->ThermalSensorSupported(T(63)));
    EXPECT_TRUE(thermal->ThermalSensorSupported(T(67)));
    double x = 1, y = 1;
    EXPECT_TRUE(thermal->GetSensorLocation(78, &x, &y));
    EXPECT_DOUBLE_EQ(x, -2800.196);
    EXPECT_DOUBLE_EQ(y, 5428.83);
    EXPECT_FALSE(thermal->GetSensorLocation(52, &x, &y)) << "a key without a recorded place";
    EXPECT_EQ(x, 0.0);
    EXPECT_FALSE(thermal->GetSensorLocation(63, &x, &y));
    double dims[4] = {};
    EXPECT_TRUE(thermal->GetChipDimension(&dims[0], &dims[1], &dims[2], &dims[3]));
    EXPECT_DOUBLE_EQ(dims[0], -4430.1961);
    EXPECT_DOUBLE_EQ(dims[3], 6381.99);
    const auto p22 = hvx::chips::tarsa2x::ThermalFloorPlan(1);
    EXPECT_EQ(p22.count(49), 1u);
    EXPECT_EQ(p22.count(112), 0u);
    EXPECT_EQ(countLogged("CTarsa21ThermalControl() - TMON fused. TMON0_OK = 0"), 1u);
    EXPECT_EQ(countLogged("CTarsa21ThermalControl() - Temp Scale:1"), 1u);
}

TEST_F(Tarsa21ThermalTest, Lm63ProbeWalksTheI2CControlsLines)
{
    // The family's I2C control offers no line for probing (the board's fan parts are the firmware's): an LM63
    // on line 10 is not probed, and the fan path comes from the firmware's answer alone.
    ThermalSetup s;
    s.lm63OnLine10 = true;
    s.featuresHigh = 1;
    CTarsa21ThermalControl* thermal = build(s);
    ASSERT_NE(thermal, nullptr);
    ASSERT_NE(m_device->GetI2CControl(), nullptr);
    EXPECT_TRUE(m_device->GetI2CControl()->m_vI2CLines.empty());
    EXPECT_EQ(countLogged("Detecting LM63 on DDC line"), 0u);
    EXPECT_FALSE(thermal->IsLM6xDetected());
    EXPECT_EQ(thermal->GetDDCLine(), -1);
    EXPECT_TRUE(thermal->IsFanControlSupported());
    EXPECT_TRUE(thermal->IsTempMinMaxAvailable());
    auto* machine = dynamic_cast<hvx::platform::sim::Machine*>(&hvx::platform::Platform::current());
    EXPECT_TRUE(machine->i2cBus("0000:03:00.0").anomalies().empty());
}

// Over the getter's line list the probe walks 9, 10, 6, 8 and stops at the first answer. Line 6 has no engine on
// these boards, so the edge case of an LM63 answering on line 6 only is taken on line 10 (not on 9): two
// "Detecting" lines, the line printed in hexadecimal, lines 6 and 8 never tried. On line 8 the probe passes
// line 6 as no answer.
TEST_F(Tarsa21ThermalTest, Lm63ProbeOverTheGettersLineList)
{
    struct Case {
        const char* name;
        bool onLine10;
        const char* line8;
        std::int32_t ddcLine;
        std::size_t detecting;
        const char* detected;
    };
    const Case cases[] = {
        {"LM63 on line 10", true, "", 10, 2, "Detected LM6x or compatible on DDC line  a"},
        {"LM63 on line 8", false, R"([{"line": 8, "address": "0x98", "kind": "LM63", "celsius": 40}])", 8, 4,
         "Detected LM6x or compatible on DDC line  8"},
        {"no LM63", false, "", -1, 4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        ThermalSetup s;
        s.probeGetterLines = true;
        s.lm63OnLine10 = c.onLine10;
        s.line8Parts = c.line8;
        s.featuresHigh = 0;
        const std::size_t before = countLogged("Detecting LM63 on DDC line");
        const std::size_t line6 = countLogged("Detecting LM63 on DDC line 6");
        const std::size_t detected = countLogged("Detected LM6x or compatible");
        CTarsa21ThermalControl* thermal = build(s);
        ASSERT_NE(thermal, nullptr);
        EXPECT_EQ(countLogged("Detecting LM63 on DDC line") - before, c.detecting);
        EXPECT_EQ(countLogged("Detecting LM63 on DDC line 6") - line6, c.detecting == 4 ? 1u : 0u);
        EXPECT_EQ(thermal->IsLM6xDetected(), c.ddcLine >= 0);
        EXPECT_EQ(thermal->GetDDCLine(), c.ddcLine);
        if (c.detected != nullptr) {
            EXPECT_EQ(countLogged("Detected LM6x or compatible") - detected, 1u);
            EXPECT_EQ(countLogged(c.detected), 1u);
            // The controller's status shows its diode connected and its tachometer turns: it takes the fan, so
            // the thermal block's minimum/maximum tracking is not offered.
            EXPECT_TRUE(thermal->IsThermalControlSupported());
            EXPECT_TRUE(thermal->IsFanControlSupported());
            EXPECT_FALSE(thermal->IsTempMinMaxAvailable());
        } else {
            EXPECT_EQ(countLogged("Detected LM6x or compatible") - detected, 0u);
            EXPECT_TRUE(thermal->IsTempMinMaxAvailable());
        }
    }
}

TEST_F(Tarsa21ThermalTest, SensorNameMap)
{
    struct Row {
        const char* group;
        const char* parameter;
        std::int32_t type;
    };
    for (const Row& r : {Row{"TMON0", "RDIL0", 51}, Row{"TMON1", "RDIR15", 114}, Row{"TMON2", "RDIL0", 115},
                         Row{"TDIODE", "EMC1412", 39}, Row{"EXT_SEN", "MAX31875_94", 157},
                         Row{"EXT_SEN", "EMC1412_98", 1167}, Row{"EXT_SEN", "TMP431D_9A", 1167},
                         Row{"tmon0", "RDIL0", 1167}, Row{"TMON0 ", "RDIL0", 1167}, Row{"", "", 1167}})
        EXPECT_EQ(CTarsa21ThermalControl::LookupSensorType(r.group, r.parameter), r.type) << r.group << "_" << r.parameter;
}

TEST_F(Tarsa21ThermalTest, TmonLayoutPerChipAndValues)
{
    struct Case {
        std::uint16_t deviceId;
        std::int32_t count;
        std::int32_t version;
    };
    for (const Case& c : {Case{kTarsa21Id, 72, 0x21}, Case{kTarsa22Id, 73, 0x22}, Case{kTarsa23Id, 42, 0x23},
                          Case{kTarsa24Id, 30, 0x24}}) {
        SCOPED_TRACE(c.version);
        restart();
        ThermalSetup s;
        s.deviceId = c.deviceId;
        CTarsa21ThermalControl* thermal = build(s);
        ASSERT_NE(thermal, nullptr);
        char error[256] = "x";
        ASSERT_TRUE(thermal->ParseConfigFile(nullptr, error));
        EXPECT_EQ(thermal->GetVariableCount(), c.count);
        VariableDescriptor d{};
        ASSERT_TRUE(thermal->GetParamConfigByIndex(0, &d));
        EXPECT_STREQ(d.GroupLabel, "TMON0");
        EXPECT_STREQ(d.ParameterLabel, "RDIL0");
        // Variable 0 is TMON0 RDIL0: 45.25 degrees is code (45.25 + 49) * 8 = 754.
        poke(0x1660D, 754u << 12);
        float value = 0;
        ASSERT_TRUE(thermal->GetVariableValue(0, &value));
        EXPECT_EQ(value, 45.25f);
        char text[16] = {};
        ASSERT_TRUE(thermal->GetVariableValueString(0, text, sizeof text));
        EXPECT_STREQ(text, "45.250");
        EXPECT_FALSE(thermal->GetVariableValueString(0, text, 4)) << "does not fit";
        // The board sensors and the diode are not fitted here: no value.
        EXPECT_FALSE(thermal->GetVariableValue(c.count - 1, &value));
        EXPECT_FALSE(thermal->GetVariableValue(c.count, &value));
        EXPECT_TRUE(logged("CTarsa21ThermalControl::GetVariableValue() - Variable index " + std::to_string(c.count) +
                           " is out of range (0 - " + std::to_string(c.count) + ") or list is empty."));
    }
}

TEST_F(Tarsa21ThermalTest, BoardSensorsPerChipAndBoard)
{
    struct Case {
        const char* name;
        std::uint16_t deviceId;
        const char* board;
        const char* parts;
        bool diode;
        std::vector<std::string> sensors;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // P655: the LM96163 answers, so the EMC1414 at 0xD8 is never tried; the board row probes after its line.
        {"P655", kTarsa21Id, "P655-XT",
         R"([{"line": 10, "address": "0x98", "kind": "LM96163", "celsius": 45},
             {"line": 10, "address": "0x92", "kind": "TMP102", "celsius": 30}])",
         true, {"TMP102A_92"},
         {"CTarsa21ThermalControl::InitTdiodes() Tarsa21", "CTarsa21ThermalControl::InitTdiodes() TDIODE LM96163 Detected at 0x98",
          "CTarsa21ThermalControl::InitExternalThermalSensors() EMC1412 Not Detected at 0xF8",
          "CTarsa21ThermalControl::InitExternalThermalSensors() Board : P655",
          "CTarsa21ThermalControl::InitExternalThermalSensors() TMP102 Not Detected at 0x90",
          "CTarsa21ThermalControl::InitExternalThermalSensors() TMP102 Detected at 0x92"}},
        // A Tarsa22 board no row names: only the two chip lines.
        {"unlisted Tarsa22", kTarsa22Id, "P999", "[]", false, {},
         {"CTarsa21ThermalControl::InitTdiodes() Tarsa22", "CTarsa21ThermalControl::InitExternalThermalSensors() Tarsa22"}},
        // Tarsa23 P705: the board line twice, the sensors in probe order.
        {"P705", kTarsa23Id, "P705",
         R"([{"line": 10, "address": "0x98", "kind": "LM96163", "celsius": 45},
             {"line": 10, "address": "0x90", "kind": "TMP102", "celsius": 30},
             {"line": 10, "address": "0x92", "kind": "TMP102", "celsius": 31},
             {"line": 10, "address": "0x94", "kind": "TMP102", "celsius": 32}])",
         false, {"LM96163_98", "MAX31875_90", "MAX31875_94", "MAX31875_92"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        const std::size_t mark = log().size();
        ThermalSetup s;
        s.deviceId = c.deviceId;
        s.board = c.board;
        s.line10Parts = c.parts;
        CTarsa21ThermalControl* thermal = build(s);
        ASSERT_NE(thermal, nullptr);
        EXPECT_EQ(thermal->HasThermalDiode(), c.diode);
        EXPECT_EQ(thermal->GetExternalSensorLabels(), c.sensors);
        EXPECT_EQ(thermal->GetExtSensorCount(), c.sensors.size());
        const std::string text = log().substr(mark);
        for (const std::string& line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    const std::string text = log();
    std::size_t boardLines = 0;
    for (auto at = text.find("InitExternalThermalSensors() Board : P705"); at != std::string::npos;
         at = text.find("InitExternalThermalSensors() Board : P705", at + 1))
        ++boardLines;
    EXPECT_EQ(boardLines, 2u);
}

TEST_F(Tarsa21ThermalTest, CodeConversionOnBothScales)
{
    CTarsa21ThermalControl* thermal = build();
    ASSERT_NE(thermal, nullptr);
    for (auto [code, celsius] : {std::pair<std::uint32_t, double>{0x000, -49.0}, {0x188, 0.0}, {0x7FF, 206.875},
                                 {0x800, 206.875}, {0xFFF, 206.875}})
        EXPECT_DOUBLE_EQ(thermal->ConvertTemperatureCode(code), celsius) << code;
    restart();
    ThermalSetup quarter;
    quarter.scale = 1u << 10;
    thermal = build(quarter);
    ASSERT_NE(thermal, nullptr);
    for (auto [code, celsius] : {std::pair<std::uint32_t, double>{0x190, 100.0}, {0xFFF, -0.25}, {0x800, -512.0}})
        EXPECT_DOUBLE_EQ(thermal->ConvertTemperatureCode(code), celsius) << code;
}

TEST_F(Tarsa21ThermalTest, ReadingsByTypePauseCtfAndGradients)
{
    CTarsa21ThermalControl* thermal = build();
    ASSERT_NE(thermal, nullptr);
    poke(0x1665F, (70u << 9) | 65u);
    poke(0x16602, 0x30u << 6);
    poke(0x1660D + 5, 0x280u << 12); // type 56: 0x280 * 0.125 - 49 = 31
    double v = 0;
    ASSERT_TRUE(thermal->GetThermalSensorReading(T(35), &v));
    EXPECT_EQ(v, 65.0);
    ASSERT_TRUE(thermal->GetThermalSensorReading(T(36), &v));
    EXPECT_EQ(v, 70.0);
    ASSERT_TRUE(thermal->GetThermalSensorReading(T(38), &v));
    EXPECT_EQ(v, -1.0);
    ASSERT_TRUE(thermal->GetThermalSensorReading(T(56), &v));
    EXPECT_EQ(v, 31.0);
    // CTF index 40 names type 91 (TMON1 RDIL8), valid with TMON1; 64 and 200 fail with their messages.
    poke(0x1665E, 40u << 20);
    Type ctf = T(150);
    EXPECT_TRUE(thermal->GetCTFRDISensor(&ctf));
    EXPECT_EQ(ctf, T(91));
    EXPECT_TRUE(thermal->ThermalSensorValid(T(150)));
    poke(0x1665E, 64u << 20);
    EXPECT_FALSE(thermal->GetThermalSensorReading(T(150), &v));
    EXPECT_EQ(countLogged("CTarsa21ThermalControl()::GetThermalSensorReading() - id 115 not recognized for CTF_RDI"), 1u);
    poke(0x1665E, 200u << 20);
    EXPECT_FALSE(thermal->GetThermalSensorReading(T(150), &v));
    EXPECT_EQ(countLogged("CTarsa21ThermalControl()::GetThermalSensorReading() - id 150 not recognized for CTF_RDI"), 1u);
    // Gradients: the hottest minus the first (147), hottest minus coolest (148).
    ASSERT_TRUE(thermal->GetThermalSensorReading(T(147), &v));
    EXPECT_EQ(v, 31.0);
    ASSERT_TRUE(thermal->GetThermalSensorReading(T(148), &v));
    EXPECT_EQ(v, 31.0);
    // Types without a source here.
    EXPECT_FALSE(thermal->GetThermalSensorReading(T(39), &v));
    EXPECT_FALSE(thermal->GetThermalSensorReading(T(152), &v));
    EXPECT_FALSE(thermal->GetThermalSensorReading(T(115), &v));
    EXPECT_EQ(countLogged("CTarsa21ThermalControl::GetThermalSensorReadingDirect() - thermal sensor ID = 115 not "
                          "recognized."),
              1u);
    // Paused: every on-die reading fails with the warning, the block registers still read.
    poke(0x1662E, 1u << 10);
    EXPECT_FALSE(thermal->GetThermalSensorReading(T(56), &v));
    EXPECT_FALSE(thermal->GetThermalSensorReading(T(147), &v));
    EXPECT_TRUE(thermal->GetThermalSensorReading(T(35), &v));
    EXPECT_GE(countLogged("CTarsa21ThermalControl::GetThermalSensorReadingDirect() is Paused "), 2u);
    // Hardware minimum/maximum and the reset pulse.
    poke(0x16660, (21u << 16) | 88u);
    EXPECT_EQ(thermal->GetTempMin(), 21.0);
    EXPECT_EQ(thermal->GetTempMax(), 88.0);
    poke(0x1665E, 0x12345000u);
    trace().enable();
    thermal->ResetTempMinMax();
    const auto writes = trace().filter(TraceFilter().space("gpu3").at(0x1665E * 4ull).writes());
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].value, 0x12345000u);
    EXPECT_EQ(writes[1].value, 0x12345200u);
    EXPECT_EQ(writes[2].value, 0x12345000u);
}

TEST_F(Tarsa21ThermalTest, Tarsa24SpreadSkipsTheMissingInputs)
{
    ThermalSetup s;
    s.deviceId = kTarsa24Id;
    CTarsa21ThermalControl* thermal = build(s);
    ASSERT_NE(thermal, nullptr);
    // 40 on 51, 60 on 52, 90 on 63, 30 elsewhere: code = (t + 49) * 8.
    for (std::uint32_t r = 0x1660D; r <= 0x1662C; ++r)
        poke(r, ((30u + 49u) * 8u) << 12);
    poke(0x1660D, ((40u + 49u) * 8u) << 12);
    poke(0x1660E, ((60u + 49u) * 8u) << 12);
    poke(0x1660D + 12, ((90u + 49u) * 8u) << 12);
    double v = 0;
    ASSERT_TRUE(thermal->GetThermalSensorReading(T(147), &v));
    EXPECT_EQ(v, 20.0) << "type 63 is an input the chip lacks";
    ASSERT_TRUE(thermal->GetThermalSensorReading(T(148), &v));
    EXPECT_EQ(v, 30.0);
}

TEST_F(Tarsa21ThermalTest, CalibratedSensorRestoresPauseAndIndex)
{
    CTarsa21ThermalControl* thermal = build();
    ASSERT_NE(thermal, nullptr);
    m_gpu.smn->reg(0x59C00).value(0x42);
    m_gpu.smn->reg(0x59C08).value(0x123);
    for (std::uint32_t pause : {0u, 1u << 10}) {
        poke(0x1662E, pause | 0x3);
        double v = -99.0;
        // No calibration fuses on this machine: false, the value untouched.
        EXPECT_FALSE(thermal->GetExtSensorReading(T(158), 0, &v));
        EXPECT_EQ(v, -99.0);
        EXPECT_EQ(reg(0x1662E), pause | 0x3) << "the pause bit as it was";
        EXPECT_EQ(m_gpu.smn->peek(0x59C00), 0x42u) << "the SMN index put back";
    }
    double none = 0.0;
    EXPECT_FALSE(thermal->GetExtSensorReading(T(157), 0, &none)) << "no board sensors";
}

TEST_F(Tarsa21ThermalTest, FanOnTheRegisterPath)
{
    CTarsa21ThermalControl* thermal = build();
    ASSERT_NE(thermal, nullptr);
    ASSERT_FALSE(thermal->IsFirmwareFanPath());
    // Speed: reference clock 10000 (the machine gives 1 without a video BIOS: refused with an Error line).
    poke(0x1666B, 750000);
    EXPECT_EQ(thermal->GetRPMs(), 0);
    EXPECT_EQ(countLogged("too low to convert the tachometer period"), 1u);
    // Duty in percent; a maximum of 0 answers 0 with an Error line.
    poke(0x16668, (0x20u << 8) | 0xFF);
    poke(0x16667, 0xAB000080);
    EXPECT_EQ(thermal->GetFanSpeedSetting(), 51u);
    poke(0x16667, 0xFF);
    EXPECT_EQ(thermal->GetFanSpeedSetting(), 100u);
    struct Row {
        std::uint8_t percent;
        std::uint32_t duty;
    };
    poke(0x16667, 0xAB000000);
    for (const Row& r : {Row{10, 51}, Row{50, 127}, Row{100, 255}}) {
        ASSERT_TRUE(thermal->SetFanSpeedSetting(r.percent));
        EXPECT_EQ(reg(0x16667), 0xAB000000u | r.duty) << unsigned(r.percent);
    }
    // Above 100 %: refused, nothing written.
    trace().enable();
    EXPECT_FALSE(thermal->SetFanSpeedSetting(150));
    EXPECT_EQ(trace().count(TraceFilter().writes()), 0u);
    // A floor above 100 % stops at the maximum duty.
    thermal->SetMinFanSpeedPercent(300);
    ASSERT_TRUE(thermal->SetFanSpeedSetting(10));
    EXPECT_EQ(reg(0x16667) & 0xFF, 0xFFu);
    poke(0x16668, 0);
    EXPECT_EQ(thermal->GetFanSpeedSetting(), 0u);
    EXPECT_EQ(countLogged("CTarsa21ThermalControl::GetFanSpeedSetting() - maximum fan duty is 0"), 1u);
    // Manual mode: off before any on resets to dynamic with a warning; on saves the mode, off restores it.
    poke(0x16669, 0xFFFFC7FFu | (3u << 11));
    EXPECT_TRUE(thermal->SetManualRPMControl(false));
    EXPECT_EQ((reg(0x16669) >> 11) & 7, 2u);
    EXPECT_EQ(countLogged("FDO_PWM_MODE was not saved. Resetting to dynamic mode."), 1u);
    poke(0x16669, 0xFFFFC7FFu | (3u << 11));
    EXPECT_TRUE(thermal->SetManualRPMControl(true));
    EXPECT_EQ((reg(0x16669) >> 11) & 7, 1u);
    EXPECT_TRUE(thermal->GetManualRPMControl());
    EXPECT_TRUE(thermal->SetManualRPMControl(false));
    EXPECT_EQ(reg(0x16669), 0xFFFFC7FFu | (3u << 11));
    // Edges per revolution: 1..8 only.
    std::int32_t edges = 0;
    ASSERT_TRUE(thermal->SetFanEdgePerRevolution(2));
    ASSERT_TRUE(thermal->GetFanEdgePerRevolution(&edges));
    EXPECT_EQ(edges, 2);
    ASSERT_TRUE(thermal->SetFanEdgePerRevolution(8));
    ASSERT_TRUE(thermal->GetFanEdgePerRevolution(&edges));
    EXPECT_EQ(edges, 8);
    trace().clear();
    EXPECT_FALSE(thermal->SetFanEdgePerRevolution(0));
    EXPECT_FALSE(thermal->SetFanEdgePerRevolution(9));
    EXPECT_EQ(trace().count(TraceFilter().writes()), 0u);
}

TEST_F(Tarsa21ThermalTest, FanOnTheFirmwarePath)
{
    ThermalSetup s;
    s.featuresHigh = 1;
    CTarsa21ThermalControl* thermal = build(s);
    ASSERT_NE(thermal, nullptr);
    ASSERT_TRUE(thermal->IsFirmwareFanPath());
    m_gpu.testMailbox->clearLog();
    for (std::uint8_t p : {1, 10, 50, 100})
        ASSERT_TRUE(thermal->SetFanSpeedSetting(p));
    EXPECT_FALSE(thermal->SetFanSpeedSetting(101));
    std::vector<std::uint32_t> sent;
    for (const auto& m : m_gpu.testMailbox->log())
        if (m.id == 0x1B && !m.inputs.empty())
            sent.push_back(m.inputs[0]);
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{3, 26, 127, 255}));
    // Leaving manual mode hands the fan back to the firmware instead of forcing PWM 0.
    EXPECT_TRUE(thermal->SetManualRPMControl(true));
    m_gpu.testMailbox->clearLog();
    EXPECT_TRUE(thermal->SetManualRPMControl(false));
    const auto log = m_gpu.testMailbox->log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].id, 0x1Cu);
    EXPECT_FALSE(thermal->GetManualRPMControl());
}

} // namespace
} // namespace hvx::test
