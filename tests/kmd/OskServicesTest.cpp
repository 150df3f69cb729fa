// The security processor's one-command services, trusted applications, ASD and the IFWI flash update
// against the simulated firmware engine.
#include "OskTestFixture.h"
#include "kmd/MemAccess.h"

#include <sys/stat.h>

#include <functional>

namespace hvx::test {
namespace {

class OskServicesTest : public OskLoaderTest {
protected:
    void SetUp() override
    {
        OskLoaderTest::SetUp();
        sim::OskEngineSpec spec;
        spec.secureOsRunning = true;
        make(spec);
    }
};

struct ServiceCase {
    const char* name;
    std::function<bool(COSK11AutoLoad&)> call;
    std::uint32_t cmdId;
    std::vector<std::uint32_t> payload; // words from byte 28
    const char* success;
};

class Services : public OskServicesTest, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(Services, OneCommandWithItsPayloadAndFence)
{
    const auto& c = GetParam();
    ASSERT_TRUE(c.call(*m_osk));
    ASSERT_EQ(m_engine->commandIds(), std::vector<std::uint32_t>{c.cmdId});
    const auto& sent = m_engine->ring[0];
    EXPECT_EQ(std::vector<std::uint32_t>(sent.payload.begin(), sent.payload.begin() + c.payload.size()), c.payload);
    for (std::size_t i = c.payload.size(); i < sent.payload.size(); ++i)
        EXPECT_EQ(sent.payload[i], 0u) << i;
    EXPECT_EQ(sent.fenceValue, osk::kFenceService);
    EXPECT_TRUE(logged(c.success));
    // The same service with the command failing answers false without its success line.
    m_engine->faults.failCommandId = c.cmdId;
    m_engine->faults.failStatus = 7;
    const auto before = countLogged(c.success);
    EXPECT_FALSE(c.call(*m_osk));
    EXPECT_EQ(countLogged(c.success), before);
}

OskProgramRegisterRequest request(std::uint64_t value, std::uint32_t id, std::uint32_t vf)
{
    OskProgramRegisterRequest r;
    r.value = value;
    r.regId = id;
    r.targetVfId = vf;
    r.scratchReg = 0x3000;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Services,
    ::testing::Values(
        ServiceCase{"spatial", [](COSK11AutoLoad& o) { return o.SriovSpatialPartMode(2); }, 39, {2},
                    "SRIOV Spatial partition mode Success."},
        ServiceCase{"nps", [](COSK11AutoLoad& o) { return o.NpsMode(4); }, 72, {4}, "Set NPS mode Success."},
        ServiceCase{"copyVf", [](COSK11AutoLoad& o) { return o.CopyVfChipletRegs(3); }, 41, {3},
                    "SRIOV copy VF chiplet regs success."},
        ServiceCase{"qolt", [](COSK11AutoLoad& o) { return o.SetQOLTSpeed(0x10); }, 73, {0x10},
                    "Set QOLT speed success."},
        ServiceCase{"uldo", [](COSK11AutoLoad& o) { return o.SetULDOVoltage(0x2A); }, 74, {0x2A},
                    "Set ULDO voltage success."},
        ServiceCase{"bootCfg",
                    [](COSK11AutoLoad& o) {
                        std::uint32_t status = 99;
                        const bool ok = o.BootConfigControl(2, 1, &status);
                        return ok && status == 0;
                    },
                    34, {0, 2, 1, 1}, "BootConfigControl Success."},
        ServiceCase{"programReg",
                    [](COSK11AutoLoad& o) {
                        const auto r = request(0x1122334455667788ull, 0x42, 0xFFFFFFFF);
                        return o.ProgramRegister(&r);
                    },
                    11, {0x55667788, 0x42, 0x11223344, 0}, "ProgramRegister Success."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OskServicesTest, BootConfigReportsTheStatusOfAFailedCommand)
{
    m_engine->faults.failCommandId = 34;
    m_engine->faults.failStatus = 0x33;
    std::uint32_t status = 0;
    EXPECT_FALSE(m_osk->BootConfigControl(1, 0, &status));
    EXPECT_EQ(status, 0x33u);
}

TEST_F(OskServicesTest, ProgramRegisterNamesTheVfThroughTheScratchRegisterOnThisFamily)
{
    const auto r = request(5, 0x10, 3);
    ASSERT_TRUE(m_osk->ProgramRegister(&r));
    EXPECT_EQ(m_gpu.reg(0x3000), 3u);
    EXPECT_EQ(m_engine->ring[0].payload[3], 0u) << "target_vfid stays 0 outside the listed families";
    EXPECT_TRUE(logged("ProgramRegister    oskRegInfo.scratchReg(0x3000) = 0x3"));
}

TEST_F(OskServicesTest, PbApiPassesMcAddressesAndTakesTheResponseSize)
{
    std::uint32_t size = 0x100;
    ASSERT_TRUE(m_osk->SendPbAPICmd(std::uint64_t{0x1000}, 0x40, std::uint64_t{0x2000}, &size));
    const auto& p = m_engine->ring[0].payload;
    const std::uint64_t fbBase = m_device->GetMemAccess()->GetFbBase();
    EXPECT_EQ(p[0], static_cast<std::uint32_t>(fbBase + 0x1000));
    EXPECT_EQ(p[2], 0x40u);
    EXPECT_EQ(p[3], static_cast<std::uint32_t>(fbBase + 0x2000));
    EXPECT_EQ(p[5], 0x100u);
    EXPECT_EQ(size, 0u) << "the engine wrote no response size";
    m_engine->faults.failCommandId = 52;
    m_engine->faults.failStatus = 1;
    size = 0x100;
    EXPECT_FALSE(m_osk->SendPbAPICmd(std::uint64_t{0x1000}, 0x40, std::uint64_t{0x2000}, &size));
    EXPECT_EQ(size, 0u) << "taken from the record even after a failure";
}

TEST_F(OskServicesTest, TrustedApplicationLoadInvokeAndUnload)
{
    const std::uint8_t* ta = kmd::BuiltInImage(3, kmd::ImageKind::MicroEngine, 500, 0x2000, "ta");
    std::uint32_t session = 0;
    ASSERT_TRUE(m_osk->LoadTrustedApplication(ta, 0x2000, 0x123456789000ull, 0x1000, &session));
    EXPECT_NE(session, 0u);
    m_osk->SeedForTests(7);
    COSK11AutoLoad probe(nullptr, nullptr, nullptr, false);
    probe.SeedForTests(7);
    const std::uint32_t fence = probe.NextRandom() + osk::kFenceInvokeBase;
    ASSERT_TRUE(m_osk->InvokeTrustedApplicationCommand(session, 9));
    ASSERT_TRUE(m_osk->UnloadTrustedApplication(session));
    const auto ids = m_engine->commandIds();
    ASSERT_GE(ids.size(), 3u);
    const auto& ring = m_engine->ring;
    const auto n = ring.size();
    EXPECT_EQ((std::vector<std::uint32_t>{ids[n - 3], ids[n - 2], ids[n - 1]}), (std::vector<std::uint32_t>{1, 3, 2}));
    const auto& load = ring[n - 3];
    EXPECT_EQ(load.fenceValue, osk::kFenceLoadTa);
    EXPECT_EQ(load.payload[2], 0x2000u);
    EXPECT_EQ(load.payload[3], 0x56789000u);
    EXPECT_EQ(load.payload[4], 0x1234u);
    EXPECT_EQ(load.payload[5], 0x1000u);
    EXPECT_EQ(ring[n - 2].fenceValue, fence);
    EXPECT_EQ(ring[n - 2].payload[0], session);
    EXPECT_EQ(ring[n - 2].payload[1], 9u);
    EXPECT_EQ(ring[n - 1].fenceValue, osk::kFenceUnloadTa);
}

TEST_F(OskServicesTest, UnloadWithoutARingIsRefused)
{
    COSK11AutoLoad fresh(m_device, m_device->GetHwIpTable(), m_helper.get(), true);
    ASSERT_TRUE(fresh.Initialize());
    EXPECT_FALSE(fresh.UnloadTrustedApplication(1));
    EXPECT_TRUE(logged("COSK11AutoLoad::UnloadTrustedApplication() - the command ring is not set up."));
    EXPECT_TRUE(m_engine->ring.empty());
}

TEST_F(OskServicesTest, AsdLoadsWithItsSizeAsFenceAndUnloadsThroughTheRing)
{
    const std::uint8_t* asd = kmd::BuiltInImage(3, kmd::ImageKind::BootItem, 90000, 0x3000, "asd");
    std::uint32_t session = 0;
    ASSERT_TRUE(m_osk->LoadAsd(asd, 0x3000, &session));
    ASSERT_EQ(m_engine->commandIds(), std::vector<std::uint32_t>{4});
    EXPECT_EQ(m_engine->ring[0].fenceValue, 0x3000u);
    EXPECT_EQ(m_engine->ring[0].payload[0], static_cast<std::uint32_t>(block(2).mcAddress));
    ASSERT_TRUE(m_osk->UnloadAsd(session));
    EXPECT_EQ(m_engine->ring.back().cmdId, 2u);
    EXPECT_EQ(m_engine->ring.back().payload[0], session);
}

TEST_F(OskServicesTest, FlashUpdateWritesTheFileThroughTheIfwiMailbox)
{
    std::string content(0x3000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + 1);
    writeFile(m_firmware.file("ifwi.bin"), content);
    ::chmod(m_firmware.file("ifwi.bin").c_str(), 0644);
    m_engine->spec.flashBytes = 0x3000;
    ASSERT_TRUE(m_osk->LoadIFWI("ifwi.bin"));
    EXPECT_EQ(m_engine->ifwiCommands, (std::vector<std::uint32_t>{0x20000, 0x30000, 0x40000}));
    EXPECT_EQ(m_engine->ifwiAddress, block(13).mcAddress);
    EXPECT_EQ(std::string(m_engine->flash.begin(), m_engine->flash.end()), content);
}

TEST_F(OskServicesTest, FlashUpdateRefusesBadFilesAndReportsAStuckFlash)
{
    writeFile(m_firmware.file("empty.bin"), "");
    ::chmod(m_firmware.file("empty.bin").c_str(), 0644);
    writeFile(m_firmware.file("big.bin"), std::string(block(13).size + 1, 'x'));
    ::chmod(m_firmware.file("big.bin").c_str(), 0644);
    EXPECT_FALSE(m_osk->LoadIFWI("missing.bin"));
    EXPECT_FALSE(m_osk->LoadIFWI("empty.bin"));
    EXPECT_TRUE(logged("is empty; nothing flashed."));
    EXPECT_FALSE(m_osk->LoadIFWI("big.bin"));
    EXPECT_TRUE(logged("is larger than its destination block"));
    EXPECT_TRUE(m_engine->ifwiCommands.empty());

    writeFile(m_firmware.file("ok.bin"), std::string(64, 'y'));
    ::chmod(m_firmware.file("ok.bin").c_str(), 0644);
    m_engine->faults.flashNeverDone = true;
    const std::uint64_t start = m_machine->virtualClock().now();
    EXPECT_FALSE(m_osk->LoadIFWI("ok.bin"));
    EXPECT_TRUE(logged("Timeout waiting for C2PMSG_CMD_SPI_UPDATE_ROM_IMAGE_ADDR_LO to complete. 0x20000"));
    EXPECT_GE(m_machine->virtualClock().now() - start, 10'000'000'000ull);
}

} // namespace
} // namespace hvx::test
