// The Tarsa2x display-controller underflow counters and the HDCP key check over the simulated display engine.
#include "Tarsa21SimMachine.h"

#include <stdexcept>

#include "chips/tarsa2x/Tarsa21DisplayControls.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "platform/sim/models/DisplayModel.h"

namespace hvx::test {
namespace {

using hvx::platform::sim::DisplayModel;
using hvx::platform::sim::DisplaySpec;

class Tarsa21DisplayTest : public DeviceModelTest {
protected:
    CTarsa21GraphicsDevice* start(DisplaySpec spec, std::uint16_t id = kTarsa21Id)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000, id);
        m_display = DisplayModel::attach(*m_gpu.regs, std::move(spec));
        install();
        return dynamic_cast<CTarsa21GraphicsDevice*>(enumerate().GetGraphicsDevice(0));
    }
    SimTarsa21 m_gpu;
    std::shared_ptr<DisplayModel> m_display;
};

TEST_F(Tarsa21DisplayTest, ControllerDetectionPerChip)
{
    struct Case {
        std::uint16_t chip;
        std::vector<std::uint32_t> pipes;
        std::vector<std::uint32_t> found;
    } cases[] = {
        {kTarsa21Id, {0, 2}, {0, 2}},        {kTarsa21Id, {}, {}},
        {kTarsa21Id, {1, 3, 5}, {1, 3, 5}}, {kTarsa24Id, {0, 1, 2}, {0, 1}},
        {kTarsa23Id, {4, 5}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        restart();
        CTarsa21GraphicsDevice* device = start(DisplaySpec{c.pipes}, c.chip);
        auto* dc = dynamic_cast<CTarsa21DCCounterControl*>(device->GetDCCounterControl());
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(dc->m_nControllerCount, c.found.size());
        ASSERT_EQ(dc->GetControllers().size(), c.found.size());
        for (std::size_t i = 0; i < c.found.size(); ++i)
            EXPECT_EQ(dc->GetControllers()[i].number, c.found[i]);
        EXPECT_THROW(dc->ReadCounter(static_cast<std::uint32_t>(c.found.size()), 0), std::out_of_range);
    }
    restart();
    CTarsa21GraphicsDevice* device = start(DisplaySpec{{0, 2}});
    auto* dc = dynamic_cast<CTarsa21DCCounterControl*>(device->GetDCCounterControl());
    EXPECT_EQ(dc->GetControllers()[1].dchub, 0x3C6Bu);
    EXPECT_EQ(dc->GetControllers()[1].otc, 0x4FAAu);
    try {
        dc->RefreshCounter(2);
        ADD_FAILURE() << "no range error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "CTarsa21DCCounterControl::RefreshCounter() - controller_id out of range");
    }
    EXPECT_THROW(dc->GetCommonCounterName(0), std::out_of_range);
    EXPECT_THROW(dc->GetCounterName(4), std::out_of_range);
}

TEST_F(Tarsa21DisplayTest, StatusAndCounterModes)
{
    CTarsa21GraphicsDevice* device = start(DisplaySpec{{0, 2}});
    CDCCounterControl* dc = device->GetDCCounterControl();
    EXPECT_EQ(dc->GetCounterName(3), "OTC Underflow Status");
    m_display->underflow(2, 0x2, true); // controller 1: not returned by VBLANK, and the OTC
    // Status mode reads the bits and clears nothing.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(dc->ReadCounter(1, 0), 0u);
        EXPECT_EQ(dc->ReadCounter(1, 1), 1u);
        EXPECT_EQ(dc->ReadCounter(1, 3), 1u);
        EXPECT_EQ(dc->ReadCounter(0, 1), 0u);
    }
    EXPECT_TRUE(dc->RefreshCounter(1)); // no effect in status mode
    EXPECT_EQ(dc->ReadCounter(1, 1), 1u);
    // Counter mode: one count per underflow, cleared by the refresh.
    EXPECT_TRUE(dc->SetCounterMode(true));
    EXPECT_TRUE(dc->IsCounterMode());
    EXPECT_EQ(dc->GetCounterName(0), "DCHUB Underflow Counter(data not requested)");
    EXPECT_TRUE(dc->RefreshCounter(1));
    EXPECT_TRUE(dc->RefreshCounter(1));
    EXPECT_EQ(dc->ReadCounter(1, 1), 1u);
    EXPECT_EQ(dc->ReadCounter(1, 3), 1u);
    EXPECT_EQ(m_display->dchub(2) & 0x70000000u, 0u);
    EXPECT_EQ(m_display->otc(2) & 0x400u, 0u);
    m_display->underflow(2, 0x7, false);
    EXPECT_TRUE(dc->RefreshCounter(1));
    EXPECT_EQ(dc->ReadCounter(1, 0), 1u);
    EXPECT_EQ(dc->ReadCounter(1, 1), 2u);
    // Reset in counter mode zeroes the software counters and writes nothing.
    m_display->underflow(2, 0x1, false);
    EXPECT_TRUE(dc->ResetCounter(1));
    EXPECT_EQ(dc->ReadCounter(1, 1), 0u);
    EXPECT_NE(m_display->dchub(2) & 0x10000000u, 0u);
    // Reset in status mode clears the hardware bits.
    EXPECT_TRUE(dc->SetCounterMode(false));
    EXPECT_TRUE(dc->ResetCounter(1));
    EXPECT_EQ(dc->ReadCounter(1, 0), 0u);
    // Enables share bit 0 of the counter control register; the control flag is bit 10.
    EXPECT_TRUE(dc->EnableCounter(0, true));
    EXPECT_TRUE(dc->EnableCounter(1, true));
    EXPECT_TRUE(dc->EnableCounter(1, false));
    EXPECT_TRUE(dc->GetStatus(0));
    EXPECT_FALSE(dc->GetStatus(1));
    EXPECT_EQ(m_gpu.regs->peek(0x39F1 * 4) & 1u, 0u);
    EXPECT_TRUE(dc->SetCounterControlFlag(true));
    EXPECT_TRUE(dc->GetCounterControlFlag());
    EXPECT_EQ(m_gpu.regs->peek(0x39F1 * 4) & 0x400u, 0x400u);
}

TEST_F(Tarsa21DisplayTest, HdcpKeyCheckHandsOutNoKeyBits)
{
    struct Case {
        std::uint32_t low, high, result;
    } cases[] = {
        {0x000FFFFF, 0x00, 1}, // 20 ones
        {0x0007FFFF, 0x00, 0}, // 19
        {0x001FFFFF, 0x00, 0}, // 21
        {0x0000FFFF, 0x0F, 1}, // 16 + 4 in the high byte
        {0x000FFFFF, 0x100, 0}, // a bit in bits 8..31 of the high register
    };
    for (const Case& c : cases) {
        restart();
        DisplaySpec spec;
        spec.hdcpLow = c.low;
        spec.hdcpHigh = c.high;
        CTarsa21GraphicsDevice* device = start(spec);
        CDisplayControl* display = device->GetDisplayControl();
        ASSERT_NE(display, nullptr);
        std::uint32_t v = 77;
        EXPECT_TRUE(display->DisplayGetStatus(2, &v));
        EXPECT_EQ(v, c.result) << std::hex << c.low << " " << c.high;
        for (std::uint32_t id : {0u, 1u, 3u}) {
            v = 77;
            EXPECT_FALSE(display->DisplayGetStatus(id, &v)) << id;
            EXPECT_EQ(v, 0u);
        }
    }
}

} // namespace
} // namespace hvx::test
