// Every regulator driver over every engine kind: detection of its simulated part, the voltage the part
// holds, a set and its read-back, and a clean bus (no anomaly, no transaction left open).
#include "RegulatorTestSupport.h"

#include "controls/i2c/AD5272.h"
#include "controls/i2c/IR35217.h"
#include "controls/i2c/POTConfig.h"
#include "controls/i2c/PmBusRegulators.h"
#include "controls/i2c/TableRegulators.h"
#include "controls/i2c/VIDRegulators.h"

#include <gtest/gtest.h>

#include <functional>

namespace hvx::test {
namespace {

using hvx::platform::sim::Ad5272Part;
using hvx::platform::sim::ByteRegulatorPart;
using hvx::platform::sim::PmBusPart;

using Make = std::function<std::unique_ptr<CGenericVoltageControl>(CI2CControl*, std::int32_t)>;

struct DriverCase {
    const char* part;
    std::uint8_t address; // where the part sits (8-bit form)
    Make make;
    double reads;      // the part's preset voltage (NaN: not compared)
    bool sets;         // SetVolt(0.9) succeeds
    double readsAfter; // after SetVolt(0.9) (NaN: not compared)
    double tolerance;
};

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

const std::vector<DriverCase>& Drivers()
{
    static const std::vector<DriverCase> cases = {
        {"uP6266", 0x40, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControluP6266>(c, l, 0x40); }, 1.0, true, 0.9, 1e-9},
        {"CHIL8214", 0x42, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlCHIL8214>(c, l, 0x42); }, 1.0, true, 0.9, 0.005},
        {"CHIL8228", 0x44, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlCHIL8228>(c, l, 0x44); }, 1.0, true, 0.9, 1e-9},
        {"NCP81022", 0x46, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlNCP81022>(c, l, 0x46, 1); }, 1.0, true, 0.9, 0.007},
        {"IR3564", 0x48, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlIR3564>(c, l, 0x48, 1, 0, 255); }, 1.0, true, 0.9, 0.005},
        {"IR3567", 0x4A, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlIR3567>(c, l, 0x4A, 1); }, 1.0, true, 0.9, 1e-9},
        {"IR35217", 0x60, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlIR35217>(c, l, 0x60, 1, 0, 500); }, 1.0, false, 1.0, 1e-9},
        {"STL6788A", 0x4C, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlSTL6788A>(nullptr, c, l, 0x4C); }, 1.0, true, 0.9, 0.0125},
        {"VT1165", 0x4E, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlVT1165>(c, l, 0x4E); }, 1.0, true, 0.9, 1e-9},
        {"VT1556M", 0x50, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlVT1556M>(c, l, 0x50); }, 1.0, true, 0.9, 1e-9},
        {"AD5272", 0x58, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlAD5272>(nullptr, c, l, 0x2C, nullptr, new CPOTConfigP655(1, 0.6), 2); }, kNone, true, 0.9035, 0.001},
        {"ISL69147", 0xC2, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlISL69147>(c, l, 0xC2, 1); }, 1.0, true, 0.9, 1e-9},
        {"ISL68301", 0xD4, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlISL68301>(c, l, 0xD4); }, 0.8, true, 0.9, 0.001},
        {"XDPE132G5A", 0x60, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlXDPE132G5A>(c, l, 0x60, 1, 1); }, 1.0, true, 0.9, 0.004},
        {"XDPE132G5D", 0x64, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlXDPE132G5D>(c, l, 0x64, 2, 1); }, 1.0, true, 0.9, 0.0625},
        {"TDA38725", 0x80, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlTDA38725>(c, l, 0x80, 1); }, 1.0, true, 0.9, 0.0625},
        {"XDPE192C3B", 0x94, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlXDPE192C3B>(c, l, 0x94, 1, 1); }, 1.0, true, 0.9, 0.0625},
        {"MP2852", 0x2C, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlMP2852>(c, l, 0x2C, 1, 1); }, 1.0, true, 0.9, 1e-9},
        {"XDPE14286", 0xA2, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlXDPE14286>(c, l, 0xA2, 1, 1); }, 1.0, false, 1.0, 1e-9},
        {"MP2856G", 0x22, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlMP2856G>(c, l, 0x22, 1, 1); }, 1.0, true, 0.9, 1e-9},
        {"MP2825", 0x48, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlMP2825>(c, l, 0x48, 1, 1); }, 1.0, true, kNone, 0},
        {"MP2868", 0x24, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlMP2868>(c, l, 0x24, 1, 1); }, 1.0, true, 0.9, 0.004},
        {"RAA22961", 0x72, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlRAA22961>(c, l, 0x72, 0, 1); }, 1.0, true, 0.9, 1e-9},
        {"RAA229200", 0x9A, [](CI2CControl* c, std::int32_t l) { return std::make_unique<CI2CVoltageControlRAA229200>(c, l, 0x9A, 2, 1); }, 1.0, true, 0.9, 1e-9},
    };
    return cases;
}

class RegulatorDriverTableTest : public RegulatorTest {
protected:
    void Place(std::int32_t line, const DriverCase& c)
    {
        const std::string kind = c.part;
        if (kind == "AD5272")
            m_bus->attach(static_cast<std::uint32_t>(line), c.address, std::make_unique<Ad5272Part>(m_bus));
        else if (ByteRegulatorPart::isPreset(kind))
            m_bus->attach(static_cast<std::uint32_t>(line), c.address, ByteRegulatorPart::preset(kind));
        else
            m_bus->attach(static_cast<std::uint32_t>(line), c.address, PmBusPart::preset(kind));
    }
};

TEST_F(RegulatorDriverTableTest, EveryDriverOverEveryEngineKind)
{
    for (EngineKind kind : {EngineKind::Direct, EngineKind::Display, EngineKind::Svi, EngineKind::Firmware}) {
        for (const DriverCase& c : Drivers()) {
            SCOPED_TRACE(std::string(c.part) + " over the " + EngineName(kind) + " engine");
            const std::int32_t line = Use(kind);
            Place(line, c);
            m_bus->clearAnomalies();
            auto driver = c.make(m_i2c.get(), line);
            ASSERT_TRUE(driver->Detect());
            double volts = -1;
            ASSERT_TRUE(driver->GetVolt(&volts));
            if (!std::isnan(c.reads)) {
                EXPECT_NEAR(volts, c.reads, 1e-3);
            }
            EXPECT_EQ(driver->SetVolt(0.9), c.sets);
            if (!std::isnan(c.readsAfter)) {
                ASSERT_TRUE(driver->GetVolt(&volts));
                EXPECT_NEAR(volts, c.readsAfter, c.tolerance);
            }
            EXPECT_FALSE(m_bus->isOpen(static_cast<std::uint32_t>(line)));
            for (const auto& anomaly : m_bus->anomalies())
                ADD_FAILURE() << anomaly;
            EXPECT_EQ(m_locks->GetLockCount(RESOURCE_LOCK_I2C_HANDSHAKE + 1), 0);
            // The next driver gets a fresh line.
            m_bus->clearAnomalies();
            driver.reset();
            m_bus->attach(static_cast<std::uint32_t>(line), c.address, std::make_unique<ByteRegulatorPart>());
        }
    }
}

TEST_F(RegulatorDriverTableTest, UndetectedDriversTouchNoBus)
{
    const std::int32_t line = Use(EngineKind::Direct);
    for (const DriverCase& c : Drivers()) {
        SCOPED_TRACE(c.part);
        if (std::string(c.part) == "AD5272")
            continue; // its read does not wait for detection
        auto driver = c.make(m_i2c.get(), line);
        m_bus->clearEvents();
        m_bus->clearTransfers();
        double volts = 7.0;
        EXPECT_FALSE(driver->SetVolt(0.9));
        EXPECT_FALSE(driver->GetVolt(&volts));
        EXPECT_EQ(volts, 7.0);
        EXPECT_TRUE(m_bus->transfers().empty());
    }
}

} // namespace
} // namespace hvx::test
