// The Tarsa2x hardware-id control: compute units from the banked shader-array registers of each chip,
// and the EVV parameters decoded from built fuse images against a double-precision oracle.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21HWIDControl.h"
#include "platform/sim/models/FuseImage.h"
#include "platform/sim/models/ShaderArrayModel.h"

#include <cmath>

namespace hvx::test {
namespace {

using hvx::platform::sim::FuseImage;
using hvx::platform::sim::ShaderArrayGeometry;
using hvx::platform::sim::ShaderArrayModel;

struct Chip {
    std::uint16_t id;
    ShaderArrayGeometry geometry;
    std::uint32_t graphicsBlock;
};
const Chip kChips[] = {{kTarsa21Id, {4, 2, 5}, 33711},
                       {kTarsa22Id, {2, 2, 5}, 33711},
                       {kTarsa23Id, {2, 2, 4}, 18383},
                       {kTarsa24Id, {1, 2, 4}, 9263}};

class Tarsa21HWIDTest : public DeviceModelTest {
protected:
    CTarsa21HWIDControl* build(const Chip& chip, const FuseImage& fuses,
                               const std::function<void(ShaderArrayModel&)>& arrays = {})
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000, chip.id);
        m_fw = addSmuFirmware(m_builder, m_gpu, 3);
        fuses.apply(*m_gpu.regs);
        m_arrays = hvx::platform::sim::addShaderArrays(*m_gpu.regs, chip.geometry);
        if (arrays)
            arrays(*m_arrays);
        install();
        CTool& tool = enumerate();
        if (tool.GetGraphicsDeviceCount() != 1)
            return nullptr;
        m_device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        return m_device ? dynamic_cast<CTarsa21HWIDControl*>(m_device->GetHWIDControl()) : nullptr;
    }
    SimTarsa21 m_gpu;
    std::shared_ptr<hvx::platform::sim::SmuFirmwareModel> m_fw;
    std::shared_ptr<ShaderArrayModel> m_arrays;
    CTarsa21GraphicsDevice* m_device = nullptr;
};

TEST_F(Tarsa21HWIDTest, ComputeUnitsPerChip)
{
    struct Case {
        const Chip& chip;
        std::uint32_t cus;
        std::function<void(ShaderArrayModel&)> arrays;
    } cases[] = {
        {kChips[0], 80, {}},
        {kChips[1], 40, {}},
        {kChips[2], 32, {}},
        {kChips[3], 16, {}},
        // One inactive work-group processor in engine 1, array 0.
        {kChips[0], 78, [](ShaderArrayModel& m) { m.disableWgp(1, 0, 3); }},
        // A disabled array adds no entry; the next array's bit still advances across engines.
        {kChips[0], 68,
         [](ShaderArrayModel& m) {
             m.disableArray(1, 1);
             m.disableWgp(2, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.chip.id << std::dec << " " << c.cus);
        restart();
        CTarsa21HWIDControl* hwid = build(c.chip, FuseImage(), c.arrays);
        ASSERT_NE(hwid, nullptr);
        std::uint32_t cus = 0, sps = 0;
        ASSERT_TRUE(hwid->GetActiveCUCount(cus));
        EXPECT_EQ(cus, c.cus);
        ASSERT_TRUE(hwid->GetStreamProcessorCount(sps));
        EXPECT_EQ(sps, c.cus * 64);
        std::uint32_t fromMask = 0;
        ASSERT_TRUE(hwid->GetNumActiveCUCount(fromMask));
        EXPECT_EQ(fromMask, c.cus);
        // The selector is restored after the capture.
        EXPECT_EQ(m_arrays->selector(), 0xE0000000u);
    }
}

TEST_F(Tarsa21HWIDTest, CUConfigTextNeedsRoomForItsNul)
{
    CTarsa21HWIDControl* hwid = build(kChips[0], FuseImage());
    ASSERT_NE(hwid, nullptr);
    char buffer[20];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(hwid->GetCUConfig(buffer, 13));
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_TRUE(hwid->GetCUConfig(buffer, 14));
    EXPECT_STREQ(buffer, "80 Active CUs");
    EXPECT_EQ(countLogged("CTarsa21HWIDControl::CaptureShaderArrayConfig() - done."), 1u);
}

// The decoding formulas in double precision.
double linear(double raw, double max, double min, int n = 8)
{
    return raw / (std::pow(2.0, n) - 1) * (max - min) + min;
}
double logistic(double raw, double max, double min, int n = 8)
{
    return std::log((std::pow(2.0, n) - 1) / raw - 1) * (max - min) / -13.0 + (max + min) / 2;
}
double logarithmic(double raw, double max, double min, int n = 8)
{
    return min * std::pow(10.0, raw * std::log10(max / min) / (std::pow(2.0, n) - 1));
}

TEST_F(Tarsa21HWIDTest, EvvParametersFromFusesPerChipDomainAndRevision)
{
    // Field raw values of both blocks.
    const std::uint64_t cacm = 100, cacb = 200, kt = 50, lkg = 128, kvm = 90, kvb = 160, ro = 77, leak = 600;
    auto image = [&](const Chip& chip, std::uint32_t revision, std::uint32_t socRevision) {
        FuseImage fuses;
        for (int domain = 0; domain < 2; ++domain) {
            const std::uint32_t b = chip.graphicsBlock + 70 * domain;
            fuses.set(b, b + 7, cacm).set(b + 8, b + 15, cacb).set(b + 16, b + 23, kt).set(b + 24, b + 31, lkg);
            fuses.set(b + 32, b + 39, kvm).set(b + 40, b + 47, kvb).set(b + 48, b + 51, domain ? socRevision : revision);
            fuses.set(b + 52, b + 59, ro).set(b + 60, b + 69, leak);
        }
        return fuses;
    };
    struct Case {
        int chip;
        std::uint32_t revision, socRevision;
        std::uint32_t id;
        bool ok;
        double expected;
    } cases[] = {
        {0, 1, 1, 0, true, linear(cacm, 0.2048, -0.1012)},
        {0, 0, 0, 0, true, linear(cacm, 0.16, 0)},
        {0, 1, 1, 1, true, linear(cacb, 0.2419, -0.0609)},
        {0, 1, 1, 2, true, linear(ro, 4000, 1500)},
        {0, 1, 1, 3, true, logistic(kt, 0.07227, -0.00832)},
        {0, 1, 1, 4, true, logarithmic(lkg, 14, 0.01)},
        {0, 1, 1, 5, true, logistic(kvm, 0.032, -0.0641)},
        {0, 1, 1, 6, true, logistic(kvb, 6.7797, -1.605)},
        {0, 1, 1, 7, true, 1},
        {0, 1, 1, 8, true, logarithmic(leak, 110, 0.01, 10)},
        {0, 1, 1, 21, true, logistic(kt, 0.05227, -0.01377)},
        {0, 1, 1, 26, true, logarithmic(leak, 23, 0.01, 10)},
        {0, 3, 1, 0, false, 0},  // revision 3 named by no Tarsa21 cell
        {0, 9, 9, 7, true, 9},   // the revision itself is never refused
        {0, 1, 1, 9, false, -5}, // no parameter 9: nothing written
        {1, 1, 1, 0, true, linear(cacm, 0.058, 0.012)},
        {1, 1, 1, 18, false, 0}, // Tarsa22 SOC CACm refuses revisions 0 and 1
        {1, 1, 0, 18, false, 0},
        {3, 2, 0, 8, true, logarithmic(leak, 10, 0.01, 10)},
        {3, 2, 0, 26, false, 0},
        {3, 1, 3, 8, true, logarithmic(leak, 30, 0.01, 10)},
        {2, 2, 2, 2, true, linear(ro, 4000, 1500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chip " << c.chip << " rev " << c.revision << "/" << c.socRevision << " id "
                                        << c.id);
        restart();
        CTarsa21HWIDControl* hwid = build(kChips[c.chip], image(kChips[c.chip], c.revision, c.socRevision));
        ASSERT_NE(hwid, nullptr);
        float value = -5;
        EXPECT_EQ(hwid->GetEVVParameter(c.id, value), c.ok);
        EXPECT_NEAR(value, c.expected, std::fabs(c.expected) * 1e-5 + 1e-6);
    }
}

TEST_F(Tarsa21HWIDTest, Tarsa23ReadsAsicRoFromItsOwnBlocks)
{
    FuseImage fuses;
    fuses.set(18383 + 48, 18383 + 51, 1).set(18453 + 48, 18453 + 51, 1);
    fuses.set(18435, 18442, 0x40).set(18505, 18512, 0x80);
    fuses.set(33763, 33770, 0xFF).set(33833, 33840, 0xFF); // the other chips' positions
    CTarsa21HWIDControl* hwid = build(kChips[2], fuses);
    ASSERT_NE(hwid, nullptr);
    float value = 0;
    ASSERT_TRUE(hwid->GetASICRO(value, false));
    EXPECT_NEAR(value, linear(0x40, 4000, 1500), 1e-2);
    ASSERT_TRUE(hwid->GetASICRO(value, true));
    EXPECT_NEAR(value, linear(0x80, 4000, 1500), 1e-2);
    EXPECT_TRUE(logged("CTarsa21HWIDControl::CTarsa21HWIDControl() - EVV_Rev=1, EVV_SOC_Rev=1"));
}

} // namespace
} // namespace hvx::test
