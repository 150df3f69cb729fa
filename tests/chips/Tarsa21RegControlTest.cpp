// The Tarsa2x register control's sequence cache and the GFX register access that holds GFXOFF off,
// against simulated firmware with a GFXOFF gate on the graphics registers.
#include "chips/Tarsa21SimMachine.h"

#include "access/McPhyWindows.h"
#include "chips/tarsa2x/Tarsa21GfxRegAccess.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21RegControl.h"
#include "platform/Platform.h"

#include <memory>
#include <typeinfo>

namespace hvx::test {
namespace {

namespace mb = hvx::platform::sim::mailbox;
using hvx::platform::sim::SmuFirmwareModel;

constexpr std::uint32_t kGfxReg = 0x2004;

class Tarsa21RegTest : public DeviceModelTest {
protected:
    void build(bool gfxOff, std::uint16_t deviceId = kTarsa21Id)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000, deviceId);
        m_fw = addSmuFirmware(m_builder, m_gpu, 3);
        m_fw->table(0).assign(0x684, 0);
        if (gfxOff)
            m_fw->table(0)[6] = 0x10;
        m_gpu.regs->reg(kGfxReg * 4).value(0x1234);
        m_fw->gateGfxRegisters({kGfxReg * 4});
        install();
        CTool& tool = enumerate();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        m_device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        ASSERT_NE(m_device, nullptr);
        m_gpu.testMailbox->clearLog();
    }
    std::vector<std::uint32_t> messages(bool onlyGfxOff = true) const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& m : m_gpu.testMailbox->log())
            if (!onlyGfxOff || m.id == 0x36 || m.id == 0x37)
                ids.push_back(m.id);
        return ids;
    }

    SimTarsa21 m_gpu;
    std::shared_ptr<SmuFirmwareModel> m_fw;
    CTarsa21GraphicsDevice* m_device = nullptr;
};

using Ids = std::vector<std::uint32_t>;

TEST_F(Tarsa21RegTest, GfxAccessHoldsGfxOffOffAroundEachRun)
{
    build(true);
    CTarsa21GfxRegAccess gfx(m_device);
    EXPECT_TRUE(gfx.IsGfxOffEnabled());
    EXPECT_TRUE(logged("GFXOFF Status Check: Enabled"));
    m_gpu.testMailbox->clearLog();
    // Outside the sequence the powered-down core reads all ones.
    std::uint32_t value = 0;
    EXPECT_EQ(gfx.ReadRegister32(kGfxReg, &value, true), 0);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(gfx.ReadRegister32(kGfxReg, &value, false), 0);
    EXPECT_EQ(value, 0x1234u);
    EXPECT_EQ(messages(), (Ids{0x37, 0x36}));
    EXPECT_EQ(gfx.GetAccessDepth(), 0);
    // The caller's own bracket: one pair, the inner set-ups only count.
    m_gpu.testMailbox->clearLog();
    ASSERT_TRUE(gfx.SetupAccess());
    EXPECT_EQ(gfx.ReadRegister32(kGfxReg, &value, false), 0);
    EXPECT_EQ(gfx.WriteRegister32(kGfxReg, 0x55, false), 0);
    EXPECT_EQ(gfx.ReadRegister32(kGfxReg, &value, false), 0);
    EXPECT_EQ(value, 0x55u);
    EXPECT_EQ(gfx.GetAccessDepth(), 1);
    EXPECT_TRUE(gfx.CleanupAccess());
    EXPECT_EQ(messages(), (Ids{0x37, 0x36}));
    EXPECT_EQ(countLogged("CTarsa21GfxRegAccess()::SetupAccess() - Recursive access count2"), 3u);
    // A clean-up without a set-up.
    m_gpu.testMailbox->clearLog();
    EXPECT_FALSE(gfx.CleanupAccess());
    EXPECT_TRUE(logged("CTarsa21GfxRegAccess()::CleanupAccess() - Cleanup called without Setup0"));
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(m_fw->gfxOffBalance(), 0);
}

TEST_F(Tarsa21RegTest, GfxOffDecidedOnceAtConstruction)
{
    struct Case {
        const char* name;
        bool gfxOff, running, tableFails;
        const char* line;
    } cases[] = {
        {"disabled", false, true, false, "GFXOFF Status Check: Disabled"},
        {"inactive", true, false, false, "PMFW not active : GFXOFF not enabled"},
        {"no table", true, true, true, "GFXOFF FeatureStatus: Failed to get FW PPTable, GFXOFF assumed disabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        build(c.gfxOff);
        m_fw->setRunning(c.running);
        if (c.tableFails)
            m_gpu.testMailbox->reply(0x9, mb::kFailed);
        CTarsa21GfxRegAccess gfx(m_device);
        EXPECT_FALSE(gfx.IsGfxOffEnabled());
        EXPECT_TRUE(logged(c.line));
        m_gpu.testMailbox->clearLog();
        std::uint32_t value = 0;
        EXPECT_EQ(gfx.ReadRegister32(kGfxReg, &value, false), 0);
        EXPECT_EQ(gfx.GetAccessDepth(), 0);
        EXPECT_TRUE(messages().empty());
    }
}

TEST_F(Tarsa21RegTest, RefusedMessagesAndDestructionWithOpenSetup)
{
    build(true);
    {
        CTarsa21GfxRegAccess gfx(m_device);
        m_gpu.testMailbox->reply(0x37, mb::kFailed);
        std::uint32_t value = 7;
        EXPECT_EQ(gfx.ReadRegister32(kGfxReg, &value, false), -1);
        EXPECT_EQ(value, 7u);
        EXPECT_EQ(gfx.GetAccessDepth(), 0);
        EXPECT_TRUE(logged("CTarsa21GfxRegAccess()::ReadRegister32() - Failed to setup access"));
        EXPECT_EQ(gfx.WriteRegister32(kGfxReg, 1, false), -1);
        // Allow refused: the read happened, the depth is back at 0.
        m_gpu.testMailbox->reply(0x37, mb::kDone);
        m_gpu.testMailbox->reply(0x36, mb::kFailed);
        EXPECT_EQ(gfx.ReadRegister32(kGfxReg, &value, false), 0);
        EXPECT_NE(value, 7u);
        EXPECT_EQ(gfx.GetAccessDepth(), 0);
        EXPECT_TRUE(logged("CTarsa21GfxRegAccess()::ReadRegister32() - Failed to clean up access"));
        m_gpu.testMailbox->reply(0x36, mb::kDone);
        m_gpu.testMailbox->clearLog();
        ASSERT_TRUE(gfx.SetupAccess());
        ASSERT_TRUE(gfx.SetupAccess());
    }
    EXPECT_EQ(messages(), (Ids{0x37, 0x36}));
}

TEST_F(Tarsa21RegTest, TwoThreadsOnOneSequenceNeverInterleaveTheirPairs)
{
    build(true);
    CTarsa21GfxRegAccess gfx(m_device);
    m_gpu.testMailbox->clearLog();
    auto& threads = hvx::platform::Platform::current().threads();
    auto body = [&] {
        for (int i = 0; i < 20; ++i) {
            std::uint32_t value = 0;
            gfx.ReadRegister32(kGfxReg, &value, false);
            EXPECT_EQ(value, 0x1234u);
        }
    };
    {
        hvx::platform::Threads::TakingPart starting(threads);
        hvx::platform::Thread a = threads.start(body);
        hvx::platform::Thread b = threads.start(body);
        hvx::platform::Threads::Blocked waiting(threads);
        a.join();
        b.join();
    }
    const Ids ids = messages();
    ASSERT_EQ(ids.size(), 80u);
    for (std::size_t i = 0; i < ids.size(); i += 2) {
        EXPECT_EQ(ids[i], 0x37u) << i;
        EXPECT_EQ(ids[i + 1], 0x36u) << i;
    }
    EXPECT_EQ(m_fw->gfxOffBalance(), 0);
}

TEST_F(Tarsa21RegTest, SequencesPerKindAreMadeOnceWithTheirPrerequisites)
{
    build(false);
    CRegControl* control = m_device->GetRegControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(m_device->GetRegControl(), control);
    EXPECT_EQ(countLogged("== Tarsa21 Register Control =="), 1u);
    struct Case {
        std::uint32_t kind;
        std::uint8_t sub;
        const std::type_info& type;
    } cases[] = {
        {0, 0, typeid(CGPUMmioRegAccess)},   {2, 0, typeid(CTarsa21GfxRegAccess)},
        {4, 0, typeid(CDFIndMmioRegAccess)}, {5, 1, typeid(CUMCRegAccess)},
        {6, 3, typeid(CUMCCHRegAccess)},     {7, 1, typeid(CAPBPHYAccess)},
        {8, 1, typeid(CAPBPHYAccess)},       {9, 1, typeid(CAPBPHYAccess)},
        {10, 1, typeid(CUMCSRAMAccess)},     {11, 1, typeid(CUMCSRAMAccess)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CRegAccessSeq* first = nullptr;
        CRegAccessSeq* second = nullptr;
        ASSERT_TRUE(control->GetRegAccessSeq(c.kind, first, c.sub));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(typeid(*first), c.type);
        EXPECT_TRUE(control->GetRegAccessSeq(c.kind, second, c.sub));
        EXPECT_EQ(first, second);
    }
    // Kind 7 made kind 5 of its sub-index first; only the low 8 bits of a sub-index count.
    CRegAccessSeq* umc = nullptr;
    CRegAccessSeq* umcWide = nullptr;
    ASSERT_TRUE(control->GetRegAccessSeq(5, umc, 1));
    ASSERT_TRUE(control->GetRegAccessSeq(5, umcWide, static_cast<std::uint8_t>(0x101)));
    EXPECT_EQ(umc, umcWide);
    // The device keeps the kind-2 sequence as its GFX status accessor.
    CRegAccessSeq* gfx = nullptr;
    ASSERT_TRUE(control->GetRegAccessSeq(2, gfx, 0));
    EXPECT_TRUE(m_device->IsGfxStatusBit31Clear());
    for (std::uint32_t kind : {1u, 3u, 12u, 0x10000u}) {
        SCOPED_TRACE(kind);
        CRegAccessSeq* none = reinterpret_cast<CRegAccessSeq*>(1);
        EXPECT_FALSE(control->GetRegAccessSeq(kind, none, 0));
        EXPECT_EQ(none, nullptr);
        EXPECT_FALSE(control->GetRegAccessSeq(kind, none, 0));
    }
    // SMN through the device, with the trace lines as they stand.
    m_gpu.smn->reg(0x03B10060).value(0xABCD);
    EXPECT_EQ(control->SMNRegRead32(0x03B10060, true), 0xABCDu);
    control->SMNRegWrite32(0x03B10064, 0x77, true);
    EXPECT_EQ(m_gpu.smn->peek(0x03B10064), 0x77u);
    EXPECT_TRUE(logged("SMNRegRead32   228  "));
    EXPECT_TRUE(logged("SMNRegWrite32   237  "));
}

TEST_F(Tarsa21RegTest, MemoryControllerConstantsPerChip)
{
    struct Case {
        std::uint16_t id;
        std::uint32_t mask, sram;
    } cases[] = {
        {kTarsa21Id, 0xFF, 0xFE00}, {kTarsa22Id, 0x3F, 0xFE00}, {kTarsa23Id, 0x0F, 0x17E00}, {kTarsa24Id, 0x03, 0x17E00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        restart();
        build(false, c.id);
        const auto constants = CTarsa21RegControl::UmcConstantsFor(*m_device);
        EXPECT_EQ(constants.channelMask, c.mask);
        EXPECT_EQ(constants.sramHighOffset, c.sram);
    }
}

} // namespace
} // namespace hvx::test
