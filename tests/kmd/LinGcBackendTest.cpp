// The Lin path's graphics-core backend behind CKMDInterfaceLin on a simulated accelerator: PrysInit per
// GC version (clear-state buffer in the frame buffer and at the RLC, golden settings by version and die,
// hash bits), then the SDMA engines; clock gating from the PRYS settings in RLC safe mode.
#include "KmdTestFixture.h"
#include "access/SettingsRegistry.h"
#include "kmd/CgsServices.h"
#include "kmd/KMDInterface.h"
#include "kmd/MemAccess.h"
#include "kmd/loaders/DevState.h"
#include "platform/sim/models/RlcModel.h"

#include <sstream>

namespace hvx::test {
namespace {

namespace sim = hvx::platform::sim;

constexpr std::uint32_t kSeg0 = 0x1260;
constexpr std::uint32_t kSeg1 = 0xA000;
constexpr std::uint32_t kDie = 0x3000;
constexpr std::uint32_t kHash = 0x3400;
constexpr std::uint32_t kSdma = 0x4980;

struct Version {
    std::uint32_t major, minor, revision;
};

class LinGcBackendTest : public KmdTest {
protected:
    void SetUp() override
    {
        KmdTest::SetUp();
        CRegistryInFile::ResetForTests();
    }
    void TearDown() override
    {
        CRegistryInFile::ResetForTests();
        ResetCgsStateForTests();
        KmdTest::TearDown();
    }
    void restart()
    {
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
    }

    // A KZ200-family device with a graphics core of the given version beside its die-configuration and
    // hash-source blocks, one SDMA engine (unless told otherwise) and a running RLC.
    void make(Version gc, bool sdma = true)
    {
        ResetCgsStateForTests();
        CToolLog::Instance().SetLevel(4);
        HwIpRow row = {{1, PackIp(255, 13, 0, 2), {0x16000}},
                       {1, PackIp(1, 13, 0, 2), {0x16000}},
                       {1, PackIp(11, gc.major, gc.minor, gc.revision), {kSeg0, kSeg1}},
                       {1, PackIp(4, 9, 4, 2), {kDie}},
                       {1, PackIp(46, 9, 4, 2), {kHash}}};
        if (sdma)
            row.push_back({1, PackIp(42, 4, 2, 2), {kSdma}});
        HwIpTable::InstallTableForTests({{8, row}});
        BringupGpuSpec spec;
        spec.deviceId = 0x7400;
        spec.revision = 0;
        m_gpu = addGpu(spec);
        sim::RlcModelSpec rlc;
        rlc.segment0Base = kSeg0;
        rlc.segment1Base = kSeg1;
        m_rlc = sim::addRlcModel(*m_gpu.regs, rlc);
        install();
        kmd::SetStdOutForTests(&m_out);
        std::uint64_t handle = 0;
        m_device = createDevice(context(), &handle);
        ASSERT_NE(m_device, nullptr);
        CKMDInterface* kmd = nullptr;
        ASSERT_TRUE(CBRUNDLE::GetInstance().GetDeviceInterface(handle, kmd));
        m_kmd = dynamic_cast<CKMDInterfaceLin*>(kmd);
        ASSERT_NE(m_kmd, nullptr);
    }
    std::uint32_t item0()
    {
        std::uint32_t value = 0xFFFF;
        EXPECT_TRUE(m_device->GetDevState()->GetItem(0, value));
        return value;
    }
    // The clear-state buffer the RLC was pointed at, as dwords of the frame buffer.
    std::vector<std::uint32_t> clearState()
    {
        const std::uint64_t address = (std::uint64_t{m_gpu.reg(kSeg1 + 0x4CA3)} << 32) | m_gpu.reg(kSeg1 + 0x4CA2);
        std::uint64_t offset = 0;
        std::vector<std::uint32_t> dwords;
        if (!m_device->GetMemAccess()->McToFbOffset(address, offset))
            return dwords;
        for (std::uint32_t i = 0; i < m_gpu.reg(kSeg1 + 0x4CA4); ++i)
            dwords.push_back(m_gpu.fb32(offset + 4ull * i));
        return dwords;
    }

    BringupGpu m_gpu;
    std::shared_ptr<sim::RlcModel> m_rlc;
    CKMDDev* m_device = nullptr;
    CKMDInterfaceLin* m_kmd = nullptr;
    std::ostringstream m_out;
};

TEST_F(LinGcBackendTest, PrysInitBringsEachVersionUpThenTheSdmaEngines)
{
    struct Golden {
        std::uint32_t reg, value;
    };
    struct Case {
        const char* name;
        Version gc;
        std::uint32_t die;
        std::uint32_t csbDwords; // 0: no clear-state buffer
        std::vector<Golden> golden;
    };
    const Case cases[] = {
        {"9.4.1", {9, 4, 1}, 0, 904, {{kSeg0 + 0x300, 0x011A0000}, {kSeg0 + 0xB0C, 0x135}, {kSeg0 + 0x63E, 0x2A114042 & 0xFFFF77FF}}},
        // die 0: the common rows, the hash bits (11 and 13 from bits 20 and 22) and the die-0 rows
        {"9.4.2 die 0", {9, 4, 2}, 0, 904, {{kSeg0 + 0x12B5, 0x30800400}, {kSeg0 + 0xB05, 0x2800}, {kSeg0 + 0xB0C, 0x351}}},
        {"9.4.2 die 1", {9, 4, 2}, 1, 904, {{kSeg0 + 0x12B5, 0x30800400}, {kSeg0 + 0xB0C, 0x49}}},
        {"9.4.3", {9, 4, 3}, 0, 0, {{kSeg0 + 0x63E, 0}, {kSeg0 + 0x12B5, 0}}},
        {"10.1.0", {10, 1, 0}, 0, 949, {{kSeg0 + 0x1422, 0x400014}, {kSeg1 + 0x2D90, 0xE4E4E4E4}, {kSeg0 + 0x1F57, 0x5FF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        make(c.gc);
        m_gpu.setReg(kDie + 0x24, c.die);
        m_gpu.setReg(kHash + 0x64, 0x1E << 2);
        m_gpu.setReg(kHash + 0xFE, 5u << 20);
        ASSERT_TRUE(m_kmd->PrysInit()) << m_out.str();
        EXPECT_EQ(item0(), 1u);
        for (const Golden& g : c.golden)
            EXPECT_EQ(m_gpu.reg(g.reg), g.value) << std::hex << g.reg;
        EXPECT_EQ(m_gpu.reg(kSdma + 0x1D), 0x02831F07u & 0xFE931F07u) << "the SDMA engine's defaults";
        EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4CA4), c.csbDwords);
        if (c.csbDwords == 0)
            continue;
        EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4CA2) & 3u, 0u);
        const std::vector<std::uint32_t> csb = clearState();
        ASSERT_EQ(csb.size(), c.csbDwords);
        const std::uint32_t firstExtent = c.csbDwords == 904 ? 212 : 215;
        EXPECT_EQ(std::vector<std::uint32_t>(csb.begin(), csb.begin() + 7),
                  (std::vector<std::uint32_t>{0xC0004A00, 0x20000000, 0xC0012800, 0x80000000, 0x80000000,
                                              0xC0006900u | (firstExtent << 16), 0}));
        EXPECT_EQ(csb[7 + 0xD], 0x40004000u) << "0xA00D";
        EXPECT_EQ(std::vector<std::uint32_t>(csb.end() - 4, csb.end()),
                  (std::vector<std::uint32_t>{0xC0004A00, 0x30000000, 0xC0001200, 0}));
        if (c.csbDwords == 949) {
            EXPECT_EQ(std::vector<std::uint32_t>(csb.end() - 7, csb.end() - 4),
                      (std::vector<std::uint32_t>{0xC0016900, kSeg0 + 0xD7 - 0xA000, 0}));
            EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4C80) & 3u, 3u);
        }
    }
}

TEST_F(LinGcBackendTest, PrysInitRunsOnceAndFailsWithoutItsPieces)
{
    make({10, 1, 0});
    ASSERT_TRUE(m_kmd->PrysInit());
    m_gpu.setReg(kSeg0 + 0x1422, 0);
    EXPECT_TRUE(m_kmd->PrysInit());
    EXPECT_EQ(m_gpu.reg(kSeg0 + 0x1422), 0u) << "no hardware work the second time";
    EXPECT_TRUE(m_kmd->PrysInit(true));
    EXPECT_EQ(m_gpu.reg(kSeg0 + 0x1422), 0x400014u) << "forced";

    // A graphics core of a version the backend does not serve.
    restart();
    make({10, 3, 0});
    EXPECT_FALSE(m_kmd->PrysInit());
    EXPECT_EQ(item0(), 0u);

    // No SDMA engine: the graphics core comes up, PrysInit does not.
    restart();
    make({9, 4, 1}, false);
    EXPECT_FALSE(m_kmd->PrysInit());
    EXPECT_EQ(m_gpu.reg(kSeg0 + 0x300), 0x011A0000u);
    EXPECT_EQ(item0(), 0u);

    // A services table without GPU memory allocation.
    restart();
    make({9, 4, 1});
    m_kmd->GetCgsTable()->slots[CGS_ALLOCATE_GPU_MEMORY] = 0;
    EXPECT_FALSE(m_kmd->PrysInit());
    EXPECT_NE(m_out.str().find("ERR:lnx_cgs_allocate_gpu_memory: no backend implemented!\n"), std::string::npos);
    EXPECT_EQ(m_gpu.reg(kSeg0 + 0x300), 0u);
}

TEST_F(LinGcBackendTest, ClockGatingFollowsThePrysSettingsPerVersion)
{
    // The settings object is made anew after each restart.
    auto prys = [] { return &CRegistryInFile::Instance(CRegistryInFile::REG_TYPE_PRYS); };
    for (const char* key : {"ClockGatingGfxMgcg", "ClockGatingGfxMgls", "ClockGatingGfxCgcg", "ClockGatingGfxCgls",
                            "ClockGatingGfxCpLs", "ClockGatingGfxRlcLs", "ClockGatingGfx3dCgcg", "PowerGatingGfx"})
        prys()->SetDword(key, 1);

    // 10.1: medium grain, 3D, coarse grain inside one safe-mode request.
    make({10, 1, 0});
    ASSERT_TRUE(m_kmd->ControlGcClockGating(true));
    EXPECT_EQ(m_rlc->commands, (std::vector<std::uint32_t>{3, 1}));
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4C48), 0x2u);
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4C49), 0x363Fu);
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4CC5), 0x3601u) << "3D without its light sleep";
    EXPECT_EQ(m_gpu.reg(kSeg0 + 0xF62), 0x900100u);
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4C06), 1u);
    EXPECT_EQ(m_gpu.reg(kSeg0 + 0x1E19), 1u);
    ASSERT_TRUE(m_kmd->ControlGcClockGating(false));
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4C49) & 3u, 0u);
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4CC5) & 3u, 0u);
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4C48), 0x66u);
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4C06), 0u);

    // 9.4.1 (asic type 23): its own coarse-grain values, no 3D step, the CP bits 18-21.
    restart();
    prys()->SetDword("ClockGatingGfxMgcg", 1);
    prys()->SetDword("ClockGatingGfxCgcg", 1);
    prys()->SetDword("ClockGatingGfx3dCgcg", 1);
    make({9, 4, 1});
    ASSERT_TRUE(m_kmd->ControlGcClockGating(true));
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4C49), 0x200001u);
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4CC5), 0u);
    EXPECT_EQ(m_gpu.reg(kSeg0 + 0x1C2), 0x900100u);
    EXPECT_EQ(m_gpu.reg(kSeg0 + 0x106A), 0x3C0000u);
    ASSERT_TRUE(m_kmd->ControlGcClockGating(false));
    EXPECT_EQ(m_gpu.reg(kSeg0 + 0x106A), 0u);
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4C48), 0x77u) << "bit 0 too on this version; bit 4 stays from the coarse grain";

    // 9.4.3 gates whatever it is asked, each step in its own safe-mode request on 0:0xCC05.
    restart();
    prys()->SetDword("ClockGatingGfxMgcg", 1);
    prys()->SetDword("ClockGatingGfxCgcg", 1);
    prys()->SetDword("ClockGatingGfxCgls", 1);
    make({9, 4, 3});
    ASSERT_TRUE(m_kmd->ControlGcClockGating(false));
    EXPECT_EQ(m_rlc->commands, (std::vector<std::uint32_t>{3, 1, 3, 1}));
    EXPECT_EQ(m_gpu.reg(kSeg0 + 0xCC49), 0x363Fu);
    EXPECT_EQ(m_gpu.reg(kSeg0 + 0xCC48), 0x2u);
    EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4C49), 0u);
}

} // namespace
} // namespace hvx::test
