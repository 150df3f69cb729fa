// The Tarsa2x RLC control over the simulated RLC: SVI2 codes and DFLL words, calibration and its recovery,
// the voltage window of set requests, mode switching, dynamic RM and the refusals.
#include "Tarsa21ClockSim.h"

#include <cmath>
#include <limits>

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21RLCControl.h"
#include "controls/MicroEngineControl.h"
#include "controls/VoltageControl.h"

namespace hvx::test {
namespace {

using hvx::platform::sim::RlcDfllModel;

class FakeMicroEngine : public CMicroEngineControl {
public:
    using CMicroEngineControl::CMicroEngineControl;
    bool running = true;
    int loads = 0;
    bool LoadMicrocodes(ME_CONTROL_UCODE_ID, bool, bool) override { return ++loads, running = true; }
    bool LoadMicrocodes(ME_CONTROL_UCODE_ID, bool) override { return ++loads, running = true; }
    bool LoadMicroEngineUcodesZFB() override { return false; }
    bool GetMicroEngineStatus(char*, std::uint32_t) override { return false; }
    bool IsMicroEngineRunning(ME_CONTROL_UCODE_ID id) override { return id == 1 && running; }
    bool IsWhatVersionMicroCode(ME_CONTROL_UCODE_ID, std::int32_t* version) override
    {
        *version = 42;
        return true;
    }
};

class FakeVoltage : public CVoltageControl {
public:
    double volts = 0.9;
    double GetVDDGfx() override { return volts; }
};

class Tarsa21RLCTest : public DeviceModelTest {
protected:
    CTarsa21GraphicsDevice* start(std::uint16_t id = kTarsa21Id)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000, id);
        addTarsa21Clocks(m_builder, 3, id == kTarsa21Id);
        m_gpu.smn->reg(0x03B10024).value(0); // firmware not running the clocks
        install();
        CTool& tool = enumerate();
        m_device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        m_rlc = RlcDfllModel::find(*m_gpu.regs);
        return m_device;
    }
    std::unique_ptr<CTarsa21RLCControl> control()
    {
        auto rlc = std::make_unique<CTarsa21RLCControl>(m_device);
        m_me = std::make_unique<FakeMicroEngine>(m_device);
        rlc->UseMicroEngine(m_me.get());
        rlc->UseVoltage(&m_voltage);
        return rlc;
    }
    std::size_t messages(std::uint32_t id)
    {
        std::size_t n = 0;
        for (const auto& [m, inputs] : m_rlc->log())
            n += m == id;
        return n;
    }

    SimTarsa21 m_gpu;
    CTarsa21GraphicsDevice* m_device = nullptr;
    std::shared_ptr<RlcDfllModel> m_rlc;
    std::unique_ptr<FakeMicroEngine> m_me;
    FakeVoltage m_voltage;
};

TEST_F(Tarsa21RLCTest, SvidCodesAndDfllWords)
{
    const std::pair<double, std::uint32_t> codes[] = {{0.0, 0x7F}, {0.8, 0x78}, {1.15, 0x40}, {1.5, 8},
                                                      {1.6, 0},    {1.35, 32},  {0.55625, 159}};
    for (auto [volts, code] : codes)
        EXPECT_EQ(CTarsa21RLCControl::Volt2SVID(volts), code) << volts;
    ASSERT_NE(start(), nullptr);
    auto rlc = control();
    rlc->SetCoefficients(0, 316, 0, 316);
    EXPECT_EQ(rlc->DfllWord(200000, 0x40), 0x00008190u);
    rlc->SetCoefficients(0, 326, 0, 321); // master 10, slave 5: negative difference
    const std::uint32_t word = rlc->DfllWord(200000, 0x40);
    EXPECT_EQ((word >> 22) & 0x1FF, 10u);
    EXPECT_EQ((word >> 17) & 0x1F, 5u);
    EXPECT_EQ(word >> 31, 1u);
}

TEST_F(Tarsa21RLCTest, CalibrationStartsTheDfllAndIsRecoveredByAFreshControl)
{
    ASSERT_NE(start(), nullptr);
    auto rlc = control();
    EXPECT_FALSE(rlc->IsDFLLInit()); // nothing calibrated yet: state 0
    ASSERT_TRUE(rlc->DFLLInit());
    EXPECT_TRUE(m_rlc->started());
    // Calibration at 0.8 V (code 120) and 1.15 V (code 64); the model's master code is 600 - 2c.
    const auto log = m_rlc->log();
    std::vector<std::uint32_t> calibrated;
    for (const auto& [id, in] : log)
        if (id == 0x19)
            calibrated.push_back(in[0]);
    EXPECT_EQ(calibrated, (std::vector<std::uint32_t>{120, 64}));
    ASSERT_GE(messages(0x11), 1u);
    ASSERT_GE(messages(0x13), 1u); // the closing SetVDDGfx at the present voltage
    const std::uint32_t code = CTarsa21RLCControl::Volt2SVID(0.9);
    const std::uint32_t start17 = m_rlc->lastWord();
    EXPECT_EQ((start17 >> 22) & 0x1FF, std::uint32_t(600 - 2 * std::int32_t(code) - 316));
    EXPECT_EQ((start17 >> 10) & 0x7F, code - 32);
    // Registers the preparation sets.
    EXPECT_NE(m_gpu.regs->peek(0xEC43 * 4) & (1u << 23), 0u);
    EXPECT_EQ(m_gpu.regs->peek(0x16825 * 4) & 3u, 3u);
    EXPECT_NE(m_gpu.regs->peek(0x16800 * 4) & 0x100u, 0u);
    // A fresh control recovers the same coefficients from the history words.
    auto fresh = control();
    ASSERT_TRUE(fresh->IsDFLLInit());
    EXPECT_EQ(fresh->DfllWord(150000, code), rlc->DfllWord(150000, code));
    std::uint16_t high = 0, low = 0;
    ASSERT_TRUE(fresh->QueryVoltCode(1, &high, &low)); // the slave history
    EXPECT_EQ(low, 590 - 2 * 64);
    EXPECT_EQ(high, 590 - 2 * 120);
    // Switching the clock source.
    EXPECT_FALSE(fresh->IsDFLLMode());
    EXPECT_TRUE(fresh->SwitchToDFLL(true));
    EXPECT_TRUE(fresh->IsDFLLMode());
    EXPECT_TRUE(fresh->SetDFLLMode(false));
    EXPECT_FALSE(fresh->IsDFLLMode());
}

TEST_F(Tarsa21RLCTest, SetRequestsStayInsideTheVoltageWindow)
{
    ASSERT_NE(start(), nullptr);
    auto rlc = control();
    ASSERT_TRUE(rlc->DFLLInit());
    const std::size_t sets = messages(0x13);
    for (double volts : {std::numeric_limits<double>::quiet_NaN(), -0.1, 0.0, 1.6, 1.36, 0.5}) {
        EXPECT_FALSE(rlc->SetVDDGfx(volts)) << volts;
    }
    EXPECT_EQ(messages(0x13), sets);
    EXPECT_GE(countLogged("is outside the DFLL window (0.55625 - 1.35 V)."), 6u);
    EXPECT_TRUE(rlc->SetVDDGfx(1.35));
    EXPECT_EQ((m_rlc->lastWord() >> 10) & 0x7F, 0u);
    EXPECT_TRUE(rlc->SetVDDGfx(0.55625));
    EXPECT_EQ((m_rlc->lastWord() >> 10) & 0x7F, 127u);
    // A present voltage outside the window sends no clock either.
    m_voltage.volts = 1.6;
    EXPECT_FALSE(rlc->SetDFLLClock(150000));
    m_voltage.volts = 0.9;
    EXPECT_TRUE(rlc->SetDFLLClock(150000));
    EXPECT_EQ(m_rlc->lastWord() & 0x3FF, 300u);
}

TEST_F(Tarsa21RLCTest, RefusalsAndDynamicRM)
{
    ASSERT_NE(start(), nullptr);
    auto rlc = control();
    // Firmware that owns the clock (SMC message 0x2E bit 0) keeps the RLC untouched.
    m_gpu.smn->reg(0x03B10024).value(1);
    m_gpu.testMailbox->reply(0x2E, 1, {1});
    EXPECT_FALSE(rlc->Initialize());
    EXPECT_EQ(countLogged("CTarsa21RLCControl::Initialize() - SMC is active"), 1u);
    EXPECT_EQ(m_gpu.regs->peek(0xEC43 * 4) & (1u << 23), 0u);
    m_gpu.smn->reg(0x03B10024).value(0);
    // An RLC that is not running.
    m_me->running = false;
    EXPECT_FALSE(rlc->QueryVoltCode(0, nullptr, nullptr));
    EXPECT_EQ(countLogged("CTarsa21RLCControl::QueryVoltCode() - RLC is not running"), 1u);
    EXPECT_FALSE(rlc->IsDFLLInit());
    m_gpu.regs->poke(0xEC00 * 4, 0);
    m_gpu.regs->poke(0xE809 * 4, 3);
    EXPECT_FALSE(rlc->IsDFLLMode());
    // Dynamic RM only on Tarsa23 and Tarsa24.
    std::uint32_t value = 0;
    EXPECT_FALSE(rlc->EnableDynamicRM(3, 1000, 0, 0, 0, 0));
    EXPECT_FALSE(rlc->RmSetting(&value));
    restart();
    ASSERT_NE(start(kTarsa23Id), nullptr);
    auto t23 = control();
    m_gpu.regs->poke(0xEE67 * 4, 0x1234);
    EXPECT_TRUE(t23->EnableDynamicRM(3, 1000, 0xABC, 0x123, 0x2000, 0x1FFF));
    const auto log = m_rlc->log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().first, 0x0Fu);
    EXPECT_EQ(log.back().second[0], 0x32003u);
    EXPECT_EQ(log.back().second[1], (0x2000u << 12) | 0xABC);
    EXPECT_EQ(log.back().second[2], (0x1FFFu << 12) | 0x123);
    EXPECT_TRUE(t23->RmSetting(&value));
    EXPECT_EQ(value, 0x1234u);
}

} // namespace
} // namespace hvx::test
