// The AFLL against the clock block model: settings, decoder bus, calibration, voltage steps, and the
// PLL's hooks around it.
#include "ClockTestSupport.h"
#include "controls/clock/AfllVoltage.h"

#include <cmath>

namespace hvx::test {
namespace {

class AfllTest : public ClockSimTest {
protected:
    // An IP 11 block with an AFLL whose detector reads droop from `threshold` up.
    std::shared_ptr<ClockBlockModel> afllBlock(std::int32_t threshold, std::int32_t noise = 0, bool stuck = false,
                                               std::uint32_t stuckValue = 0)
    {
        build();
        ClockPllSpec spec = specFor<Clock11Pll>({8}, 0x20);
        hvx::platform::sim::ClockAfllSpec a;
        for (unsigned j = 0; j < 17; ++j)
            a.regs[j] = kAfllBase + j;
        a.threshold = threshold;
        a.noiseBand = noise;
        a.stuck = stuck;
        a.stuckValue = stuckValue;
        spec.afll = a;
        return attach(spec);
    }
    std::uint32_t reg(unsigned j) { return m_mmio->read32(at(kAfllBase + j)); }
    void setReg(unsigned j, std::uint32_t v) { m_mmio->write32(at(kAfllBase + j), v); }
    std::unique_ptr<AFLL> make(std::optional<double> volts)
    {
        std::uint32_t regs[17];
        for (unsigned j = 0; j < 17; ++j)
            regs[j] = kAfllBase + j;
        VddGfxReader reader;
        if (volts)
            reader = [v = *volts]() -> std::optional<double> { return v; };
        return std::make_unique<AFLL>(m_port.get(), regs, reader);
    }
    static std::int32_t rladr(std::uint32_t r13)
    {
        const std::uint32_t field = (r13 >> 16) & 0x1FF;
        return field >= 256 ? std::int32_t(field) - 512 : std::int32_t(field);
    }
};

TEST_F(AfllTest, CurveTuningPutsTheEightGainBytesOnTheDecoderBusInOrder)
{
    auto model = afllBlock(0);
    auto afll = make(1.0);
    afll->ApplyCurveTuning();
    const std::vector<std::pair<std::uint32_t, std::uint8_t>> want = {{0, 0xAA}, {1, 0xAA}, {2, 0xAA}, {3, 0xAB},
                                                                      {4, 0xAB}, {5, 0xBB}, {6, 0xBB}, {7, 0xCC}};
    EXPECT_EQ(model->decoderStrobes(), want);
    EXPECT_TRUE(logHas("AFLL::ApplyCurveTuning() Calculated shunt #15gain: 4"));
    EXPECT_TRUE(logHas("AFLL::ApplyCurveTuning() Writing 0xcc to dec_addr 7"));
}

TEST_F(AfllTest, RunBTCConvergesOnThePlantedThresholdFromEitherSide)
{
    struct Row {
        double volts;
        std::int32_t threshold, noise;
    };
    const Row rows[] = {{1.25, 175, 0}, {1.25, 140, 0}, {1.25, 175, 3}, {1.25, 140, 3}, {0.9, -20, 2}, {1.25, 161, 0}};
    for (const Row& row : rows) {
        auto model = afllBlock(row.threshold, row.noise);
        auto afll = make(row.volts);
        ASSERT_TRUE(afll->RunBTC()) << row.threshold << " noise " << row.noise;
        const std::int32_t ideal = AFLL::VoltageCode(row.volts);
        const float scale = float((row.threshold + 1024.0) / (ideal + 1024.0)) * 0.99f;
        const std::int32_t final = AFLL::CeilFloat((ideal + 1024) * double(scale)) - 1024;
        EXPECT_FLOAT_EQ(afll->GetScaleFactor(), scale) << row.threshold << " noise " << row.noise;
        EXPECT_EQ(afll->GetRladrCode(), final);
        EXPECT_EQ(rladr(reg(13)), final);
        EXPECT_TRUE(reg(13) & 0x80000000u);
    }
    // 1.25 V: ideal code 128, first RLADR code 160.
    const std::string text = log();
    const auto first = text.find("AFLL::SetRladrCode() : 0x");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.substr(first, 27), "AFLL::SetRladrCode() : 0xa0");
    EXPECT_TRUE(logHas("AFLL::RunBTC() Rldr_code_ideal : 0x80"));
}

TEST_F(AfllTest, RunBTCFailsWithinTheFieldWhenTheDetectorNeverChanges)
{
    for (std::uint32_t stuckValue : {0u, 1u}) {
        auto model = afllBlock(0, 0, true, stuckValue);
        auto afll = make(1.25);
        const std::uint64_t start = nowUs();
        EXPECT_FALSE(afll->RunBTC());
        EXPECT_LE(nowUs() - start, 512u) << "one step per code of the field at most";
        EXPECT_TRUE(logHas("AFLL::RunBTC() - droop detector did not change within the RLADR field"));
        const std::int32_t code = rladr(reg(13));
        EXPECT_GE(code, -256);
        EXPECT_LE(code, 255);
    }
}

TEST_F(AfllTest, WithoutAVoltageReadingNothingIsWritten)
{
    for (std::optional<double> volts : {std::optional<double>(), std::optional<double>(0.0)}) {
        auto model = afllBlock(170);
        auto afll = make(volts);
        trace().enable();
        EXPECT_FALSE(afll->RunBTC());
        EXPECT_FALSE(afll->ApplyFllSettings());
        EXPECT_FALSE(afll->switchPLL(true)) << "the switch passes the settings' failure on";
        EXPECT_EQ(trace().count(TraceFilter().space("clk").writes()), 0u);
        EXPECT_FALSE(afll->IsAfllMode());
        EXPECT_TRUE(logHas(volts ? "AFLL::RunBTC() - no VDDGfx reading" : "AFLL::RunBTC() - no voltage control"));
    }
}

TEST_F(AfllTest, SettingsOfInitializedHardwareTouchAtMostRegister13)
{
    auto model = afllBlock(170);
    setReg(13, 1u << 28);
    setReg(14, 1u << 12);
    setReg(12, 1u << 31);
    setReg(10, 0x0103u << 16);
    auto afll = make(1.25);
    ASSERT_TRUE(afll->IsInitialized());
    trace().enable();
    ASSERT_TRUE(afll->ApplyFllSettings());
    EXPECT_EQ(trace().count(TraceFilter().space("clk").writes()),
              trace().count(TraceFilter().space("clk").at(at(kAfllBase + 13)).writes()));
    EXPECT_EQ(rladr(reg(13)), std::int32_t(std::trunc((1.25f * 0.99f - 1.0) * 512.0)));
    EXPECT_TRUE(logHas("AFLL::ApplyFllSettings() Already initialized"));

    // Fresh hardware: the full programming leaves it initialized.
    auto fresh = afllBlock(170);
    auto full = make(1.25);
    ASSERT_FALSE(full->IsInitialized());
    ASSERT_TRUE(full->ApplyFllSettings());
    EXPECT_TRUE(full->IsInitialized());
    EXPECT_EQ(fresh->decoderStrobes().size(), 8u);
    EXPECT_TRUE(logHas("AFLL::ApplyFllSettings() Write CLK2_spll_field_9 = 0x1030000"));
}

TEST_F(AfllTest, ScaleFactorComesFromRegister5)
{
    struct Row {
        std::uint32_t value;
        float scale;
    };
    for (const Row row : {Row{990000, 0.99f}, Row{0, 0.99f}, Row{1010000, 1.01f}}) {
        auto model = afllBlock(0);
        setReg(5, row.value);
        EXPECT_FLOAT_EQ(make(1.0)->GetScaleFactor(), row.scale) << row.value;
    }
}

TEST_F(AfllTest, VoltageStepsUseEachObjectsOwnStageZeroCode)
{
    auto model = afllBlock(0);
    auto a = make(1.0);
    auto b = make(1.0);
    ASSERT_TRUE(a->UpdateAfllLdr(0, 1.25f));
    EXPECT_EQ(rladr(reg(13)), AFLL::CeilFloat((128 + 1034) * double(0.99f) - 1024.0));
    EXPECT_FALSE(reg(13) & 0x80000000u);
    ASSERT_TRUE(b->UpdateAfllLdr(0, 1.0f)); // another AFLL's stage 0 does not reach a
    ASSERT_TRUE(a->UpdateAfllLdr(1, 0.5f));
    EXPECT_EQ(rladr(reg(13)), AFLL::CeilFloat((128 + 1024) * double(0.99f) - 1024.0));
    EXPECT_TRUE(reg(13) & 0x80000000u);
    ASSERT_TRUE(a->UpdateAfllLdr(3, 1.1f));
    EXPECT_EQ(rladr(reg(13)), AFLL::CeilFloat((51 + 1024) * double(0.99f) - 1024.0));
    EXPECT_TRUE(logHas("AFLL::UpdateAfllLdr() PRE_VOLT_UP rladr_code : 0x"));

    // Codes outside the 9-bit field are refused, the register untouched.
    const std::uint32_t before = reg(13);
    EXPECT_FALSE(a->SetRladrCode(0x2ABC));
    EXPECT_FALSE(a->UpdateAfllLdr(0, 1.6f));
    EXPECT_EQ(reg(13), before);
    EXPECT_TRUE(logHas("AFLL::SetRladrCode() : code 10940 outside the RLADR field"));
    EXPECT_TRUE(a->SetRladrCode(-1));
    EXPECT_EQ((reg(13) >> 16) & 0x1FF, 0x1FFu);
}

TEST_F(AfllTest, PllRunsBothClockChangeHooksOnEveryPathInAfllMode)
{
    for (std::uint32_t target : {80000u, 123400u}) { // divider path, PLL path
        auto model = afllBlock(0);
        ClockRig<Clock11Pll> rig(m_port.get(), 1, false, false, false, true, [] { return std::optional<double>(1.0); });
        setReg(10, 1u << 26); // AFLL mode
        setReg(9, 1u << 13);  // gate bit the hooks save and restore
        ASSERT_TRUE(rig.pll->IsAfllMode());
        m_mmio->write32(at(kPllBase + 2), 0);
        ASSERT_TRUE(rig.setClk(0, target)) << target;
        EXPECT_TRUE(reg(9) & (1u << 13)) << target << ": gate restored";
        EXPECT_FALSE(reg(6) & (1u << 5)) << target << ": change flag cleared";
        if (target == 123400u) {
            EXPECT_EQ(m_mmio->read32(at(kPllBase + 2)) & 0xFFFF, 0x8000u) << "AFLL-mode lock value";
        }
        EXPECT_EQ(rig.slices[0]->GetClockStatus() & 0x1000, 0x1000u);
    }
}

TEST_F(AfllTest, SwitchingBetweenPllAndAfll)
{
    auto model = afllBlock(0);
    ClockRig<Clock11Pll> rig(m_port.get(), 1, false, false, false, true, [] { return std::optional<double>(1.0); });
    ASSERT_TRUE(rig.pll->SwitchAfll(true));
    EXPECT_TRUE(rig.pll->IsAfllMode());
    EXPECT_TRUE(rig.pll->GetAfll()->IsInitialized());
    EXPECT_EQ(reg(1) & 0x06F0FF00u, 0x00A00A00u);
    ASSERT_TRUE(rig.pll->SwitchAfll(false));
    EXPECT_FALSE(rig.pll->IsAfllMode());
    EXPECT_EQ(reg(1) & 0x06F0FF00u, 0x02903800u);
    EXPECT_TRUE(model->poweredUp());
    EXPECT_TRUE(logHas("Clock11Pll::PowerDownPLL : PLL Powered down"));
    EXPECT_TRUE(logHas("AFLL::switchPLL() Switched to PLL"));

    ClockRig<Clock11Pll> none(m_port.get(), 1);
    EXPECT_FALSE(none.pll->SwitchAfll(true));
    EXPECT_TRUE(none.pll->UpdateAfllLdr(0, 1.0f));
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// A voltage control that reads a fixed VDDGfx.
class FixedVoltage : public CVoltageControl {
public:
    explicit FixedVoltage(double volts) : m_volts(volts) {}
    double GetVDDGfx() override { return m_volts; }

private:
    double m_volts;
};

struct DeviceWithVoltage {
    CVoltageControl* control = nullptr;
    int asked = 0;
    CVoltageControl* GetVoltageControl()
    {
        ++asked;
        return control;
    }
};

TEST(AfllVoltageTest, ReaderAsksTheDevicesVoltageControlOnEveryCall)
{
    DeviceWithVoltage device;
    VddGfxReader reader = hvx::clock::VddGfxFrom(&device);
    EXPECT_FALSE(reader().has_value());
    FixedVoltage volts(1.125);
    device.control = &volts;
    ASSERT_TRUE(reader().has_value());
    EXPECT_EQ(*reader(), 1.125);
    EXPECT_EQ(device.asked, 3);
    EXPECT_FALSE(hvx::clock::VddGfxFrom<DeviceWithVoltage>(nullptr)().has_value());
}

} // namespace
} // namespace hvx::test
