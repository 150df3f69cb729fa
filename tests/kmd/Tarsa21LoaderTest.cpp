// The Tarsa2x microcode loader bringing up a simulated chip: secure OS, SMU first, the ordered load,
// autoload, unhalt, and the device state that lets a later run skip.
#include "OskTestFixture.h"
#include "kmd/loaders/Tarsa21MicrocodeLoader.h"
#include "kmd/loaders/Tarsa2xFirmwareLists.h"

#include <algorithm>

namespace hvx::test {
namespace {

class Tarsa21LoaderTest : public OskLoaderTest {
protected:
    CTarsa21MicrocodeLoader* loader(std::uint16_t deviceId = 0x73AF)
    {
        make(sim::OskEngineSpec(), deviceId);
        return dynamic_cast<CTarsa21MicrocodeLoader*>(m_device->GetMicrocodeLoader());
    }
    std::vector<std::uint32_t> loadedImageIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& c : m_engine->ring)
            if (c.cmdId == 6)
                ids.push_back(c.imageId);
        return ids;
    }
};

TEST_F(Tarsa21LoaderTest, FullBringUpThenASecondRunSkips)
{
    CTarsa21MicrocodeLoader* l = loader();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(logged(" TARSA21: Initializing A0 microcodes "));
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    // Key database, system driver and secure OS (no SPL table below boot-loader version 0x210006).
    EXPECT_EQ(m_engine->bootCommands(), (std::vector<std::uint32_t>{0x80000, 0x10000, 0x20000}));
    EXPECT_EQ(m_engine->boot[0].bytes.size(), 4880u) << "production key database";
    // SMU first on its own, then the ordered list with the TOC and autoload.
    const std::vector<std::uint32_t> order = {9, 21, 22, 23, 28, 29, 25, 26, 10, 27, 4, 3, 2, 7, 12, 38};
    std::vector<std::uint32_t> images = {1};
    images.insert(images.end(), order.begin(), order.end());
    EXPECT_EQ(loadedImageIds(), images);
    auto ids = m_engine->commandIds();
    EXPECT_EQ(std::vector<std::uint32_t>(ids.begin(), ids.begin() + 4), (std::vector<std::uint32_t>{32, 5, 6, 32}));
    EXPECT_EQ(ids.back(), 33u);
    EXPECT_TRUE(m_engine->pmfwRunning);
    EXPECT_NE(m_stdout.str().find("SMC FW load success."), std::string::npos);
    // Unhalted engines.
    EXPECT_EQ(m_gpu.reg(0x21B6) & 0x15000000u, 0u);
    EXPECT_EQ(m_gpu.reg(0x21B5) & 0x50000000u, 0u);
    EXPECT_EQ(m_gpu.reg(0x128A) & 1u, 0u);
    EXPECT_EQ(m_gpu.reg(0x1C42A) & 1u, 0u);
    EXPECT_TRUE(l->AreAllMicroEnginesRunning());
    std::uint64_t address = 0;
    ASSERT_TRUE(l->GetFirmwareLoadAddress(0x1, address)); // RLC_G
    EXPECT_NE(address, 0u);
    EXPECT_TRUE(logged("CTarsa21MicrocodeLoader::LoadMicroEngineUcodes() - signed load all ucodes."));

    // A second loader on the same device (a later run) finds item 2 and sends nothing.
    const auto sent = m_engine->ring.size();
    CTarsa21MicrocodeLoader second(m_device);
    ASSERT_TRUE(second.Initialize());
    EXPECT_TRUE(second.LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_TRUE(logged("CTarsa21MicrocodeLoader::LoadMicroEngineUcodes() - Ucodes are already loaded. Skip."));
    EXPECT_EQ(m_engine->ring.size(), sent);
}

TEST_F(Tarsa21LoaderTest, BusMasterIsSetForTheLoadAndRestored)
{
    CTarsa21MicrocodeLoader* l = loader();
    ASSERT_NE(l, nullptr);
    m_engine->faults.autoLoadNeverDone = true;
    EXPECT_FALSE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    EXPECT_TRUE(logged("CTarsa21MicrocodeLoader::WaitForAutoLoadComplete() - Timeout waiting for autoload completion."));
    std::uint64_t command = 0;
    m_gpu.function->read(4, 2, command);
    EXPECT_EQ(command & 4u, 0u) << "restored after the failed load";
    EXPECT_EQ(m_engine->bootCommands().size(), 3u);
}

TEST_F(Tarsa21LoaderTest, ForcedLoadsNeedTheStateItemAndASupportedMask)
{
    CTarsa21MicrocodeLoader* l = loader();
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->LoadMicroEngineUcodes(0x2000, 8)) << "item 4 clear";
    EXPECT_TRUE(logged(" Force load requested for microcodes  2000 Allowed: 0"));
    EXPECT_TRUE(m_engine->ring.empty());
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x3FFFFFFF, 0));
    m_engine->ring.clear();
    m_device->GetDevState()->SetItem(4, 1);
    ASSERT_TRUE(l->LoadMicroEngineUcodes(0x2000, 8)); // JIR, past the "already loaded" skip
    EXPECT_EQ(loadedImageIds(), std::vector<std::uint32_t>{12});
    EXPECT_FALSE(l->LoadMicroEngineUcodes(0x4000, 8)) << "mask not allowed for a forced load";
}

TEST_F(Tarsa21LoaderTest, SriovLoadUsesItsSetAndTheSriovToc)
{
    CTarsa21MicrocodeLoader* l = loader();
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->LoadSRIOVUcodes(0));
    const std::vector<std::uint32_t> expected = {1, 9, 21, 22, 23, 19, 10, 27, 4, 3, 2, 7, 20, 40};
    EXPECT_EQ(loadedImageIds(), expected);
    // The SMU goes first on its own; the SR-IOV list then sends the number of VFs and sets up the TMR
    // with the size it answered and the SR-IOV flag.
    auto ids = m_engine->commandIds();
    auto vfs = std::find(ids.begin(), ids.end(), 14u);
    ASSERT_NE(vfs, ids.end());
    const auto at = static_cast<std::size_t>(vfs - ids.begin());
    EXPECT_EQ(m_engine->ring[at].payload[0], 4u);
    EXPECT_TRUE(m_engine->autoLoadStarted);
    std::uint32_t loaded = 0;
    ASSERT_TRUE(m_device->GetDevState()->GetItem(2, loaded));
    EXPECT_EQ(loaded, 1u);
}

TEST_F(Tarsa21LoaderTest, AsdLoadsOnceAndATrustedApplicationIsReleasedOnce)
{
    CTarsa21MicrocodeLoader* l = loader();
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->LoadAsd(nullptr, 0));
    ASSERT_TRUE(l->LoadAsd(nullptr, 0));
    EXPECT_EQ(countLogged(" Asd already loaded "), 1u);
    EXPECT_EQ(m_engine->ring.back().fwSize, 0u);
    EXPECT_EQ(m_engine->ring.back().fenceValue, 147712u) << "the built-in ASD's size";

    const std::uint8_t* ta = kmd::BuiltInImage(3, kmd::ImageKind::MicroEngine, 500, 0x2000, "ta");
    std::uint64_t address = 0;
    std::uint32_t session = 0;
    ASSERT_TRUE(l->LoadTrustedApplicationWithAlloc(ta, 0x2000, &address, 0x4000, &session));
    CBlockAllocator* pool = m_device->GetMemManager()->GetBlockAllocator();
    ASSERT_NE(pool, nullptr);
    ASSERT_GE(pool->AllocatedPages().size(), 4u);
    const auto before = pool->AllocatedPages().size() - 4;
    EXPECT_TRUE(l->UnloadTrustedApplication(session));
    EXPECT_EQ(pool->AllocatedPages().size(), before);
    EXPECT_TRUE(l->m_taAllocations.empty());
    // The second unload is refused by the security processor and releases nothing.
    EXPECT_FALSE(l->UnloadTrustedApplication(session));
    EXPECT_EQ(pool->AllocatedPages().size(), before);
}

TEST_F(Tarsa21LoaderTest, MiniFirmwareSignatureCountsAsAnInactiveSmuPerChip)
{
    struct Case {
        std::uint16_t deviceId;
        std::uint32_t signature, other;
    };
    // Each chip's own signature; another chip's counts as the full firmware.
    for (const Case& c : {Case{0x73AF, 0x3C, 0x42}, Case{0x73C2, 0x42, 0x3C}, Case{0x73E0, 0x3D, 0x4A},
                          Case{0x7420, 0x4A, 0x3D}}) {
        SCOPED_TRACE(c.deviceId);
        CTarsa21MicrocodeLoader* l = loader(c.deviceId);
        ASSERT_NE(l, nullptr);
        EXPECT_FALSE(l->IsSmuActive()) << "firmware flags clear";
        m_engine->pmfwRunning = true;
        m_gpu.smn[0]->poke(0x3B10060, c.signature << 16);
        EXPECT_FALSE(l->IsSmuActive());
        EXPECT_TRUE(logged("CTarsa21MicrocodeLoader::IsSmuActive() - Mini PMFW is running"));
        m_gpu.smn[0]->poke(0x3B10060, c.other << 16);
        EXPECT_TRUE(l->IsSmuActive());
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
    }
}

// Every built-in image of each chip fits the block it is staged in; a caller's image one byte larger
// than the staging block is refused without a command.
TEST_F(Tarsa21LoaderTest, EveryImageFitsItsStagingBlock)
{
    for (std::uint16_t deviceId : {0x73AF, 0x73C2, 0x73E0, 0x7420}) {
        SCOPED_TRACE(deviceId);
        CTarsa21MicrocodeLoader* l = loader(deviceId);
        ASSERT_NE(l, nullptr);
        const FbBlockRecord boot = block(1), staging = block(2), toc = block(7);
        for (const auto& [id, entry] : l->m_imageTable)
            EXPECT_LE(entry.imageBytes, staging.size) << "id " << id;
        std::uint32_t asd = 0;
        l->GetAsdImage(&asd);
        EXPECT_LE(asd, staging.size);
        m_gpu.setReg(0x1607B, 0x210006);
        CTarsa21MicrocodeLoadHelper* h = l->Tarsa21Helper();
        const std::uint8_t* image = nullptr;
        std::uint32_t size = 0;
        ASSERT_TRUE(h->GetTocImage(&image, &size));
        EXPECT_LE(size, toc.size);
        for (auto getter : {&CTarsa21MicrocodeLoadHelper::GetSosImage, &CTarsa21MicrocodeLoadHelper::GetSysDrvImage,
                            &CTarsa21MicrocodeLoadHelper::GetKeyDatabaseImage}) {
            ASSERT_TRUE((h->*getter)(&image, &size));
            EXPECT_LE(size, boot.size);
        }
        ASSERT_EQ(h->GetSplTableImage(&image, &size), 0);
        EXPECT_LE(size, boot.size);

        std::vector<std::uint8_t> tooLarge(staging.size + 1, 0x5A);
        m_engine->pmfwRunning = true;
        const auto sent = m_engine->ring.size();
        EXPECT_FALSE(l->LoadFirmwareBuffer(0x1, tooLarge.data(), static_cast<std::uint32_t>(tooLarge.size())));
        EXPECT_TRUE(logged("image does not fit the ucode buffer; not sent."));
        for (std::size_t i = sent; i < m_engine->ring.size(); ++i)
            EXPECT_NE(m_engine->ring[i].cmdId, 6u);
        TearDown();
        m_builder = MachineBuilder();
        SetUp();
    }
}

struct ListCase {
    int family;
    std::size_t entries, native;
};

class Tarsa2xLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(Tarsa2xLists, EntriesAndNativeImages)
{
    const auto chip = tarsa2x::BuildChipFirmware(GetParam().family);
    EXPECT_EQ(chip.list.size(), GetParam().entries);
    std::size_t native = 0;
    for (const auto& [id, on] : chip.native)
        native += on ? 1 : 0;
    EXPECT_EQ(native, GetParam().native);
}

INSTANTIATE_TEST_SUITE_P(Chips, Tarsa2xLists,
                         ::testing::Values(ListCase{3, 24, 17}, ListCase{4, 21, 14}, ListCase{5, 19, 14},
                                           ListCase{6, 16, 14}));

} // namespace
} // namespace hvx::test
