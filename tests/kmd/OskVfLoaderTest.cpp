// The virtual function's security-processor loader: its own ring with the doorbell, re-created per load.
#include "OskTestFixture.h"
#include "kmd/loaders/Osk11AutoLoadVF.h"

namespace hvx::test {
namespace {

class OskVfTest : public OskLoaderTest {
protected:
    void SetUp() override
    {
        OskLoaderTest::SetUp();
        make();
        m_vf = std::make_unique<COSK11AutoLoadVF>(m_device, m_device->GetHwIpTable(), true);
        ASSERT_TRUE(m_vf->Initialize());
    }
    std::unique_ptr<COSK11AutoLoadVF> m_vf;
};

TEST_F(OskVfTest, EachLoadRecreatesTheRingAndSendsThroughTheDoorbell)
{
    for (int run = 1; run <= 2; ++run) {
        std::vector<OskFirmwareEntry> list = {image(9), image(57)};
        ASSERT_TRUE(m_vf->LoadMicroEngineUcodes(list, 0)) << run;
        EXPECT_EQ(m_engine->vfRingCreates, static_cast<unsigned>(run));
        EXPECT_EQ(m_engine->vfRingDestroys, static_cast<unsigned>(run));
        EXPECT_EQ(m_engine->vfRingAddress, block(4).mcAddress);
        EXPECT_NE(list[1].loadAddress, 0u);
    }
    EXPECT_EQ(m_engine->commandIds(), (std::vector<std::uint32_t>{6, 6, 33, 6, 6, 33}));
    EXPECT_EQ(m_engine->ring[1].payload[3], 87u) << "RS64_PFP";
    EXPECT_EQ(m_engine->ring[1].frameOffset, 64u);
    EXPECT_EQ(m_engine->ring[3].frameOffset, 0u) << "a new ring starts at its first slot";
    for (const auto& c : m_engine->ring)
        EXPECT_TRUE(c.viaVfRing);
    EXPECT_TRUE(m_engine->boot.empty()) << "no secure-OS boot on a virtual function";
    EXPECT_TRUE(logged("read_frame content:"));
}

TEST_F(OskVfTest, OnlyStatusZeroCountsAndImagesWithoutTypeAreRefused)
{
    m_engine->faults.failCommandId = 6;
    m_engine->faults.failStatus = osk::kStatusAlreadyLoaded;
    std::vector<OskFirmwareEntry> list = {image(9)};
    EXPECT_FALSE(m_vf->LoadMicroEngineUcodes(list, 0));
    EXPECT_TRUE(logged("COSK11AutoLoadVF::OskRingCmdSubmit() - failed for command ID = 6 Status : 0x80000101"));
    EXPECT_TRUE(logged("COSK11AutoLoadVF::OskNpFwLoad() - FW load failed. ID = RLC"));
    const std::size_t sent = m_engine->ring.size();
    for (osk_firmware_id id : {15, 30, 73, 99}) {
        std::vector<OskFirmwareEntry> untyped = {image(id)};
        EXPECT_FALSE(m_vf->LoadMicroEngineUcodes(untyped, 0)) << id;
    }
    EXPECT_EQ(m_engine->ring.size(), sent);
}

TEST_F(OskVfTest, StuckRingTimesOutAfterTenSeconds)
{
    m_engine->faults.ringNeverReady = true;
    const std::uint64_t start = now();
    std::vector<OskFirmwareEntry> list = {image(9)};
    EXPECT_FALSE(m_vf->LoadMicroEngineUcodes(list, 0));
    EXPECT_TRUE(logged("COSK11AutoLoadVF::OskRingInit() - Timeout waiting for ring buffer init complete."));
    EXPECT_GE(now() - start, 20'000'000'000ull) << "teardown and creation each wait 10 s";
    EXPECT_FALSE(m_vf->OskRingInit(1));
    EXPECT_TRUE(logged("COSK11AutoLoadVF::OskRingInit() - Invalid ring type."));
}

} // namespace
} // namespace hvx::test
