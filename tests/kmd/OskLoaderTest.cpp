// The security-processor loader against the simulated firmware engine: the ring, the boot-loader
// sequence, the firmware and TMR loads and their waits.
#include "OskTestFixture.h"

#include <sys/stat.h>

#include <cstring>
#include <functional>

namespace hvx::test {
namespace {

using hvx::platform::sim::OskEngine;
namespace sim = hvx::platform::sim;

// ---- Boot-loader sequence ----

struct BootCase {
    const char* name;
    std::map<std::uint32_t, int> answers;
    std::vector<std::uint32_t> commands; // reaching C2PMSG_35 in order
    bool result;
    const char* text;
};

class BootOrder : public OskLoaderTest, public ::testing::WithParamInterface<BootCase> {};

TEST_P(BootOrder, ItemsReachTheBootLoaderInOrder)
{
    const auto& c = GetParam();
    make();
    m_helper->answers = c.answers;
    EXPECT_EQ(m_osk->BootSecureOs(), c.result);
    EXPECT_EQ(m_engine->bootCommands(), c.commands);
    for (const auto& b : m_engine->boot)
        EXPECT_TRUE(b.accepted) << std::hex << b.command;
    EXPECT_EQ(m_engine->secureOsRunning, c.result);
    EXPECT_TRUE(logged(c.text)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Items, BootOrder,
    ::testing::Values(
        BootCase{"absent", {}, {0x80000, 0x10000, 0x20000}, true, "Secure OS load success."},
        BootCase{"all",
                 {{80000, 0}, {80001, 0}, {80002, 0}, {80003, 0}, {80004, 0}, {80005, 0}, {80006, 0}, {80007, 0}},
                 {0x80000, 0x10000000, 0x10000, 0xB0000, 0xD0000, 0xE0000, 0xC0000, 0xC0000, 0xF0000, 0x20000000,
                  0x20000},
                 true,
                 "OSK_SPDMDRV load success."},
        BootCase{"splError", {{80000, 5}}, {0x80000}, false, "Spl Table not available.."},
        BootCase{"intfError", {{80001, 0}, {80002, 1}}, {0x80000, 0x10000, 0xB0000}, false, "Intf Drv not available.."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OskLoaderTest, RunningSecureOsSkipsTheBootAndKeyDbLoadsOnce)
{
    sim::OskEngineSpec spec;
    spec.secureOsRunning = true;
    make(spec);
    EXPECT_TRUE(m_osk->BootSecureOs());
    EXPECT_TRUE(m_engine->boot.empty());
    m_engine->secureOsRunning = false;
    const std::uint8_t* key = nullptr;
    std::uint32_t size = 0;
    m_helper->GetKeyDatabaseImage(&key, &size);
    EXPECT_TRUE(m_osk->OskBootloaderLoadSw(40000, key, size));
    EXPECT_TRUE(m_osk->OskBootloaderLoadSw(40000, key, size));
    EXPECT_EQ(m_engine->boot.size(), 1u);
    EXPECT_TRUE(logged("KeyDB already loaded."));
    EXPECT_EQ(m_engine->boot[0].address, block(1).mcAddress);
    EXPECT_EQ(m_engine->boot[0].address & 0xFFFFF, 0u);
}

TEST_F(OskLoaderTest, CorruptedItemIsRejectedAndTheBootEnds)
{
    make();
    const std::uint8_t* key = m_helper->item(40000);
    std::vector<std::uint8_t> bad(key, key + 0x400);
    bad[0x200] ^= 0x40;
    m_helper->m_overrides[40000] = bad;
    const std::uint64_t start = now();
    EXPECT_FALSE(m_osk->BootSecureOs());
    ASSERT_EQ(m_engine->boot.size(), 1u);
    EXPECT_FALSE(m_engine->boot[0].accepted);
    EXPECT_TRUE(logged("OskBootloaderLoadSw -Timeout waiting for OSK_Key_DB load complete."));
    EXPECT_NE(m_stdout.str().find("OskBootloaderLoadSw Wait: OSK_Key_DB load complete FAILED."), std::string::npos);
    EXPECT_TRUE(logged("MP0_FW_STATUS : 0x"));
    EXPECT_GE(now() - start, 10'000'000'000ull);
}

TEST_F(OskLoaderTest, ProductionAndNonProductionKeyDatabasesDiffer)
{
    make();
    const int family = m_device->GetFamilyCode();
    const std::uint8_t* prod = kmd::BuiltInImage(family, kmd::ImageKind::BootItem, 40000, 0x400, "key", true);
    const std::uint8_t* test = kmd::BuiltInImage(family, kmd::ImageKind::BootItem, 40000, 0x400, "key", false);
    ASSERT_TRUE(m_osk->OskBootloaderLoadSw(40000, test, 0x400));
    ASSERT_EQ(m_engine->boot.size(), 1u);
    EXPECT_EQ(std::vector<std::uint8_t>(test, test + 0x400), m_engine->boot[0].bytes);
    EXPECT_NE(std::vector<std::uint8_t>(prod, prod + 0x400), m_engine->boot[0].bytes);
}

TEST_F(OskLoaderTest, OversizedItemIsRefusedBeforeTheMailbox)
{
    make();
    std::vector<std::uint8_t> big(block(1).size + 1, 0x5A);
    EXPECT_FALSE(m_osk->OskBootloaderLoadSw(1, big.data(), static_cast<std::uint32_t>(big.size())));
    EXPECT_TRUE(m_engine->boot.empty());
    EXPECT_TRUE(logged("OSK_SysDrv does not fit its block."));
    EXPECT_FALSE(m_osk->OskBootloaderLoadSw(7, big.data(), 4));
    EXPECT_TRUE(logged("COSK11AutoLoad::OskBootloaderLoadSw() - Invalid software type."));
}

TEST_F(OskLoaderTest, MemoryTrainingRunsBetweenDisplaySaveAndRestoreUnlessSkipped)
{
    make();
    // The firmware-information table of the fake video BIOS does not ask for training.
    std::uint8_t type = 0;
    EXPECT_FALSE(m_osk->IsMemoryTrainingNeeded(&type));
    EXPECT_TRUE(m_osk->OskTrainMemory(1));
    EXPECT_EQ(m_helper->calls, (std::vector<std::string>{"save", "restore"}));
    EXPECT_EQ(m_engine->bootCommands(), std::vector<std::uint32_t>{0x100000});
    EXPECT_TRUE(logged("COSK11AutoLoad::OskTrainMemory() -  long training success."));
    m_osk->SetSkipMemoryTraining(true);
    EXPECT_FALSE(m_osk->IsMemoryTrainingNeeded(&type));
}

TEST_F(OskLoaderTest, SecureOsFilesAreCheckedBeforeAnythingIsSent)
{
    make();
    auto put = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        writeFile(m_firmware.file(name), std::string(bytes.begin(), bytes.end()));
        ::chmod(m_firmware.file(name).c_str(), 0644);
    };
    const std::uint8_t* drv = m_helper->item(1);
    const std::uint8_t* sos = m_helper->item(2);
    put("drv.bin", std::vector<std::uint8_t>(drv, drv + 0x400));
    put("sos.bin", std::vector<std::uint8_t>(sos, sos + 0x400));
    put("short.bin", {1, 2, 3});
    EXPECT_FALSE(m_osk->LoadOSKSoSDrv("sos.bin", "missing.bin"));
    EXPECT_FALSE(m_osk->LoadOSKSoSDrv("sos.bin", "short.bin"));
    EXPECT_TRUE(logged("fewer than a boot item's 8; refused."));
    EXPECT_EQ(m_engine->bootCommands(), std::vector<std::uint32_t>{0x80000}) << "only the key database went";
    EXPECT_TRUE(m_osk->LoadOSKSoSDrv("sos.bin", "drv.bin"));
    EXPECT_EQ(m_engine->bootCommands(), (std::vector<std::uint32_t>{0x80000, 0x10000, 0x20000}));
    EXPECT_TRUE(logged("COSK11AutoLoad::LoadOSKSoSDrv: osk_sos size 400"));
    EXPECT_TRUE(logged("sha256") || logged("SHA-256") || logged("SHA256"));
}

TEST_F(OskLoaderTest, RootKeyGoesThroughTheSecondMailbox)
{
    make();
    const std::uint8_t* key = m_helper->item(40000);
    EXPECT_TRUE(m_osk->OskBootloaderLoadRootkey(key, 0x400));
    ASSERT_EQ(m_engine->boot.size(), 1u);
    EXPECT_EQ(m_engine->boot[0].command, 0x10000u);
    EXPECT_EQ(m_engine->boot[0].address, block(1).mcAddress);
    EXPECT_TRUE(logged("COSK11AutoLoad::OskBootloaderLoadRootkey() - Root Key load exit."));
}

// ---- Ring ----

struct PointerCase {
    std::uint32_t pointer;
    bool accepted;
    std::uint64_t frame;
    std::uint32_t next;
};

class RingPointer : public OskLoaderTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(RingPointer, FrameGoesToTheSlotOfTheWritePointer)
{
    const auto& c = GetParam();
    sim::OskEngineSpec spec;
    spec.secureOsRunning = true;
    make(spec);
    ASSERT_TRUE(m_osk->OskRingInit(2));
    m_engine->writePointer = c.pointer;
    osk::GfxCmd cmd;
    cmd.setCmdId(73);
    cmd.setPayload(28, 0x1234);
    const bool ok = m_osk->OskRingCmdSubmit(&cmd, osk::kFenceService, false);
    EXPECT_EQ(ok, c.accepted);
    if (!c.accepted) {
        EXPECT_TRUE(m_engine->ring.empty());
        EXPECT_EQ(m_engine->writePointer, c.pointer) << "nothing written";
        EXPECT_TRUE(logged("is not a frame slot; nothing submitted."));
        return;
    }
    ASSERT_EQ(m_engine->ring.size(), 1u);
    EXPECT_EQ(m_engine->ring[0].frameOffset, c.frame);
    EXPECT_EQ(m_engine->writePointer, c.next);
    EXPECT_EQ(m_engine->ring[0].payload[0], 0x1234u);
    EXPECT_EQ(m_engine->ring[0].fenceValue, osk::kFenceService);
    EXPECT_EQ(m_osk->m_lastStatus, 0u);
    EXPECT_TRUE(logged("Fence value 0xfee7600d expected 0xfee7600d"));
}

INSTANTIATE_TEST_SUITE_P(Pointers, RingPointer,
                         ::testing::Values(PointerCase{1008, true, 4032, 0}, PointerCase{0, true, 0, 16},
                                           PointerCase{1024, true, 0, 0}, PointerCase{16, true, 64, 32},
                                           PointerCase{8, false, 0, 0}, PointerCase{1040, false, 0, 0},
                                           PointerCase{0xFFFFFFF0, false, 0, 0}));

TEST_F(OskLoaderTest, RingIsCreatedOnceAndKeptAcrossRuns)
{
    sim::OskEngineSpec spec;
    spec.secureOsRunning = true;
    make(spec);
    EXPECT_FALSE(m_osk->OskRingInit(1));
    EXPECT_TRUE(logged("COSK11AutoLoad::OskRingInit() - Invalid ring type."));
    ASSERT_TRUE(m_osk->OskRingInit(2));
    EXPECT_EQ(m_engine->ringCreates, 1u);
    EXPECT_EQ(m_gpu.reg(reg(69)), static_cast<std::uint32_t>(block(4).mcAddress));
    EXPECT_EQ(m_gpu.reg(reg(71)), 4096u);
    // A second loader (a later run of the tool) finds the ring in the device state.
    COSK11AutoLoad second(m_device, m_device->GetHwIpTable(), m_helper.get(), true);
    ASSERT_TRUE(second.Initialize());
    EXPECT_TRUE(second.OskRingInit(2));
    EXPECT_TRUE(logged("COSK11AutoLoad::OskRingInit() - Ring is already initialized."));
    EXPECT_EQ(m_engine->ringCreates, 1u);
    EXPECT_TRUE(second.OskRingsDestroy());
    EXPECT_EQ(m_engine->ringDestroys, 0u) << "the ring stays in place";
}

TEST_F(OskLoaderTest, FailedStatusIsReportedAndKeepsTheRing)
{
    sim::OskEngineSpec spec;
    spec.secureOsRunning = true;
    make(spec);
    m_engine->faults.failCommandId = 73;
    m_engine->faults.failStatus = 0x12;
    osk::GfxCmd cmd;
    cmd.setCmdId(73);
    EXPECT_FALSE(m_osk->OskRingCmdSubmit(&cmd, osk::kFenceService, true));
    EXPECT_EQ(m_osk->m_lastStatus, 0x12u);
    EXPECT_TRUE(logged("COSK11AutoLoad::OskRingCmdSubmit() - failed for command ID = 49 Status : 12"));
    EXPECT_TRUE(logged("mmMP0_SMN_C2PMSG_64 value is 0x80000000"));
}

// ---- Waits ----

struct WaitCase {
    const char* name;
    std::function<void(sim::OskFaults&)> fault;
    std::function<bool(COSK11AutoLoad&, SyntheticHelper&)> call;
    const char* error;
    std::uint64_t atLeastSeconds;
    bool noTimeouts;
};

class Waits : public OskLoaderTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(Waits, StuckEngineEndsTheWaitWithItsText)
{
    const auto& c = GetParam();
    sim::OskEngineSpec spec;
    spec.secureOsRunning = true;
    KmdDeviceContext ctx;
    BringupGpuSpec gpu;
    ctx.noTimeouts = c.noTimeouts ? 1 : 0;
    m_spec = gpu;
    KmdDeviceContext base = contextOf(gpu);
    base.noTimeouts = ctx.noTimeouts;
    base.vbiosImage = nullptr;
    make(spec, 0x73AF, &base);
    c.fault(m_engine->faults);
    const std::uint64_t start = now();
    EXPECT_FALSE(c.call(*m_osk, *m_helper));
    EXPECT_TRUE(logged(c.error)) << c.error;
    EXPECT_GE(now() - start, c.atLeastSeconds * 1'000'000'000ull);
    EXPECT_LT(now() - start, (c.atLeastSeconds + 2) * 1'000'000'000ull);
}

bool submit(COSK11AutoLoad& osk, SyntheticHelper&)
{
    osk::GfxCmd cmd;
    cmd.setCmdId(73);
    return osk.OskRingCmdSubmit(&cmd, osk::kFenceService, true);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Waits,
    ::testing::Values(
        WaitCase{"ringNeverReady", [](sim::OskFaults& f) { f.ringNeverReady = true; }, submit,
                 "OskRingInit COSK11AutoLoad::OskRingInit() - Timeout waiting for TOS ready.", 10, false},
        WaitCase{"fenceNeverWritten", [](sim::OskFaults& f) { f.fenceNeverWritten = true; }, submit,
                 "OskRingCmdSubmitWait OskRingCmdSubmit() - Timeout waiting fence value to change.", 10, false},
        WaitCase{"fenceNoTimeoutCap", [](sim::OskFaults& f) { f.fenceNeverWritten = true; }, submit,
                 "Waiting without a time limit; giving up after one hour", 3600, true},
        WaitCase{"bootLoaderNeverReady", [](sim::OskFaults& f) { f.bootLoaderNeverReady = true; },
                 [](COSK11AutoLoad& o, SyntheticHelper& h) {
                     return o.OskBootloaderLoadSw(1, h.item(1), 0x400);
                 },
                 "COSK11AutoLoad::OskBootloaderLoadSw() - Timeout waiting for bootloader ready.", 10, false},
        WaitCase{"bootLoaderError", [](sim::OskFaults& f) { f.bootLoaderError = true; },
                 [](COSK11AutoLoad& o, SyntheticHelper& h) {
                     return o.OskBootloaderLoadSw(1, h.item(1), 0x400);
                 },
                 "-Timeout waiting for OSK_SysDrv load complete.", 10, false},
        WaitCase{"secureOsSilent", [](sim::OskFaults& f) { f.secureOsSilent = true; },
                 [](COSK11AutoLoad& o, SyntheticHelper& h) {
                     return o.OskBootloaderLoadSw(2, h.item(2), 0x400);
                 },
                 "COSK11AutoLoad::OskBootloaderLoadSw() - Timeout waiting for Secure OS load complete.", 30, false},
        WaitCase{"trainingNeverDone", [](sim::OskFaults& f) { f.bootLoaderNeverReady = true; },
                 [](COSK11AutoLoad& o, SyntheticHelper&) { return o.OskTrainMemory(1); },
                 "COSK11AutoLoad::OskTrainMemory() - Timeout waiting for bootloader ready.", 10, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Firmware and TMR loads ----

TEST_F(OskLoaderTest, FullLoadSendsTocTmrImagesAndAutoload)
{
    make();
    std::vector<OskFirmwareEntry> list = {image(1), image(9), image(44), image(20)};
    ASSERT_TRUE(m_osk->LoadMicroEngineUcodes(list, 0));
    EXPECT_EQ(m_engine->commandIds(), (std::vector<std::uint32_t>{32, 5, 6, 6, 6, 6, 33}));
    const auto& ring = m_engine->ring;
    EXPECT_EQ(ring[0].payload[2], 0x800u) << "toc_size";
    EXPECT_EQ(ring[0].fenceValue, 0x800u);
    EXPECT_EQ(ring[1].payload[0], static_cast<std::uint32_t>(block(0).mcAddress)) << "TMR buffer";
    EXPECT_EQ(ring[1].payload[2], m_engine->spec.tmrSize) << "buf_size is device state 6";
    EXPECT_EQ(ring[1].fenceValue, osk::kFenceSetupTmr);
    const std::uint32_t types[] = {18, 8, 71, 19};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ring[2 + i].payload[3], types[i]);
        EXPECT_EQ(ring[2 + i].fenceValue, types[i]);
        EXPECT_EQ(ring[2 + i].payload[0], static_cast<std::uint32_t>(block(2).mcAddress));
        EXPECT_EQ(ring[2 + i].status, 0u);
        EXPECT_NE(list[i].loadAddress, 0u);
    }
    EXPECT_EQ(ring[6].fenceValue, osk::kFenceAutoLoad);
    EXPECT_TRUE(m_engine->pmfwRunning);
    EXPECT_TRUE(m_engine->autoLoadStarted);
    EXPECT_EQ(m_helper->calls.back(), "preautoload");
    EXPECT_TRUE(logged("UCODE ID : PMFW loaded at address : 0x8000000000"));
    // The TMR stays set up: a list without auto-loaded engines sends only its image.
    m_engine->ring.clear();
    std::vector<OskFirmwareEntry> smu = {image(1)};
    ASSERT_TRUE(m_osk->LoadMicroEngineUcodes(smu, 0));
    EXPECT_EQ(m_engine->commandIds(), std::vector<std::uint32_t>{6});
    EXPECT_TRUE(m_osk->SendAutoLoad()) << "nothing pending: nothing sent";
    EXPECT_EQ(m_engine->commandIds(), std::vector<std::uint32_t>{6});
}

TEST_F(OskLoaderTest, FailingImageStopsTheList)
{
    sim::OskEngineSpec spec;
    spec.secureOsRunning = true;
    make(spec);
    std::vector<OskFirmwareEntry> list = {image(9), image(10), image(11)};
    std::vector<std::uint8_t> bad(list[1].image, list[1].image + list[1].imageBytes);
    bad[100] ^= 1;
    list[1].image = bad.data();
    EXPECT_FALSE(m_osk->OskNpFwLoad(list));
    EXPECT_EQ(m_engine->commandIds(), (std::vector<std::uint32_t>{6, 6}));
    EXPECT_NE(list[0].loadAddress, 0u);
    EXPECT_EQ(list[2].loadAddress, 0u);
    EXPECT_TRUE(logged("COSK11AutoLoad::OskNpFwLoad() - failed load FW. ID : SDMA0 - Status : a"));
}

TEST_F(OskLoaderTest, AlreadyLoadedStatusCountsAsSuccess)
{
    sim::OskEngineSpec spec;
    spec.secureOsRunning = true;
    make(spec);
    m_engine->faults.failCommandId = 6;
    m_engine->faults.failStatus = osk::kStatusAlreadyLoaded;
    std::vector<OskFirmwareEntry> list = {image(9)};
    EXPECT_TRUE(m_osk->OskNpFwLoad(list));
}

TEST_F(OskLoaderTest, ImagesWithoutTypeOrRoomAreRefusedUnsent)
{
    sim::OskEngineSpec spec;
    spec.secureOsRunning = true;
    make(spec);
    for (osk_firmware_id id : {13, 24, 99}) {
        std::vector<OskFirmwareEntry> list = {image(id)};
        EXPECT_FALSE(m_osk->OskNpFwLoad(list)) << id;
    }
    EXPECT_TRUE(logged("unrecognized FW load requested. ID = 0xd"));
    std::vector<std::uint8_t> big(block(2).size + 1, 0);
    std::vector<OskFirmwareEntry> list = {image(9)};
    list[0].image = big.data();
    list[0].imageBytes = static_cast<std::uint32_t>(big.size());
    EXPECT_FALSE(m_osk->OskNpFwLoad(list));
    EXPECT_TRUE(logged("RLC image does not fit the ucode buffer; not sent."));
    EXPECT_TRUE(m_engine->ring.empty());
    m_helper->tocSize = static_cast<std::uint32_t>(block(7).size + 4);
    std::uint32_t tmr = 0;
    EXPECT_FALSE(m_osk->LoadTOC(&tmr));
    EXPECT_TRUE(m_engine->ring.empty());
}

TEST_F(OskLoaderTest, SriovCountSetsTheTmrSize)
{
    sim::OskEngineSpec spec;
    spec.secureOsRunning = true;
    spec.tmrSize = 0x600000;
    make(spec);
    m_osk->SetNumberOfVfs(4);
    std::vector<OskFirmwareEntry> list = {image(1)};
    ASSERT_TRUE(m_osk->LoadMicroEngineUcodes(list, 1));
    EXPECT_EQ(m_engine->commandIds(), (std::vector<std::uint32_t>{14, 32, 5, 6}));
    EXPECT_EQ(m_engine->ring[0].payload[0], 4u);
    EXPECT_EQ(m_engine->ring[2].payload[2], 0x600000u);
    EXPECT_EQ(m_engine->ring[2].payload[3], 1u) << "tmr_flags";
}

TEST_F(OskLoaderTest, FirmwareTypeTable)
{
    make();
    const std::pair<int, std::uint32_t> cases[] = {{1, 18},  {4, 1},   {8, 4},   {12, 13},  {32, 52},  {38, 58},
                                                   {39, 51}, {47, 76}, {56, 85}, {57, 87},  {71, 101}, {72, 102},
                                                   {73, 104}, {96, 127}, {97, 129}, {98, 67}, {13, 0},  {24, 0}};
    for (auto [id, type] : cases) {
        std::uint32_t got = 99;
        EXPECT_EQ(m_osk->GetOskFwType(id, &got), type != 0) << id;
        EXPECT_EQ(got, type) << id;
    }
}

} // namespace
} // namespace hvx::test
