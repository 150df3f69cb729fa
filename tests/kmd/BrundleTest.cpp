// The front, the device interface and the micro-engine interface.
#include "KmdTestFixture.h"
#include "kmd/KMDInterface.h"
#include "kmd/MemManager.h"
#include "kmd/MicroEngineInterface.h"
#include "kmd/SmuInterface.h"
#include "kmd/loaders/DevFactory.h"
#include "kmd/loaders/DevState.h"
#include "pci/ReadOnlySysfsPlatform.h"

#include <memory>
#include <thread>

namespace hvx::test {
namespace {

class BrundleTest : public KmdTest {
protected:
    void addTwoGpus()
    {
        m_a.deviceId = 0x73C2;
        addGpu(m_a);
        m_b.bus = 4;
        m_b.deviceId = 0x73C2;
        m_b.registerBase = 0xF1000000;
        m_b.fbBase = 0x5000000000ull;
        addGpu(m_b);
        m_spec = m_a;
        install();
    }
    BringupGpuSpec m_a, m_b;
};

TEST_F(BrundleTest, HandlesCountSuccessfulCreationsAndOneFunctionKeepsItsHandle)
{
    addTwoGpus();
    auto& front = CBRUNDLE::GetInstance();
    KmdPciAddress absent;
    absent.bus = 9;
    std::uint64_t handle = 77;
    EXPECT_FALSE(front.CreateDeviceAtAddress(absent, context(), handle));
    EXPECT_EQ(handle, 77u);
    KmdPciAddress first;
    first.bus = 3;
    ASSERT_TRUE(front.CreateDeviceAtAddress(first, context(), handle));
    EXPECT_EQ(handle, 0u);
    KmdPciAddress second;
    second.bus = 4;
    ASSERT_TRUE(front.CreateDeviceAtAddress(second, contextOf(m_b), handle));
    EXPECT_EQ(handle, 1u);
    ASSERT_TRUE(front.CreateDeviceAtAddress(first, context(), handle));
    EXPECT_EQ(handle, 0u) << "the same function answers its existing device";
    EXPECT_EQ(CDeviceTopology::GetInstance().GetFactory(4)->Devices().size(), 2u);
}

TEST_F(BrundleTest, AFailedCreationUsesNoHandle)
{
    m_a.deviceId = 0x73C2;
    BringupGpu gpu = addGpu(m_a);
    gpu.stickRegister(hvx::platform::sim::bringup::kMemSize, 0xFFFFFFFF);
    m_b.bus = 4;
    m_b.deviceId = 0x73C2;
    m_b.registerBase = 0xF1000000;
    m_b.fbBase = 0x5000000000ull;
    addGpu(m_b);
    install();
    std::uint64_t handle = 0;
    KmdPciAddress a;
    a.bus = 3;
    EXPECT_FALSE(CBRUNDLE::GetInstance().CreateDeviceAtAddress(a, contextOf(m_a), handle));
    a.bus = 4;
    ASSERT_TRUE(CBRUNDLE::GetInstance().CreateDeviceAtAddress(a, contextOf(m_b), handle));
    EXPECT_EQ(handle, 0u);
}

TEST_F(BrundleTest, ThreadsCreatingTheSameDeviceShareOneHandleAndInterface)
{
    addTwoGpus();
    std::vector<std::uint64_t> handles(8, ~0ull);
    std::vector<CKMDInterface*> interfaces(8, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            KmdPciAddress a;
            a.bus = t % 2 ? 4 : 3;
            std::uint64_t handle = 0;
            if (CBRUNDLE::GetInstance().CreateDeviceAtAddress(a, contextOf(t % 2 ? m_b : m_a), handle)) {
                handles[t] = handle;
                CBRUNDLE::GetInstance().GetDeviceInterface(handle, interfaces[t]);
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (int t = 2; t < 8; ++t) {
        EXPECT_EQ(handles[t], handles[t % 2]) << t;
        EXPECT_EQ(interfaces[t], interfaces[t % 2]) << t;
    }
    EXPECT_NE(handles[0], handles[1]);
    EXPECT_EQ(CDeviceTopology::GetInstance().GetFactory(4)->Devices().size(), 2u);
}

TEST_F(BrundleTest, InterfacesAreMadeOncePerHandle)
{
    addTwoGpus();
    std::uint64_t handle = 0;
    ASSERT_NE(createDevice(context(), &handle), nullptr);
    CKMDInterface* first = nullptr;
    CKMDInterface* again = nullptr;
    ASSERT_TRUE(CBRUNDLE::GetInstance().GetDeviceInterface(handle, first));
    ASSERT_TRUE(CBRUNDLE::GetInstance().GetDeviceInterface(handle, again));
    EXPECT_EQ(first, again);
    EXPECT_NE(dynamic_cast<CKMDInterfaceWin*>(first), nullptr);
    CKMDInterface* untouched = reinterpret_cast<CKMDInterface*>(0x1234);
    EXPECT_FALSE(CBRUNDLE::GetInstance().GetDeviceInterface(5, untouched));
    EXPECT_EQ(untouched, reinterpret_cast<CKMDInterface*>(0x1234));

    // The tables: the OS-services handle in the second entry, the CGS handle from the memory base.
    ASSERT_NE(first->GetCosTable(), nullptr);
    EXPECT_EQ(first->GetCosTable()->slots[1], reinterpret_cast<std::uint64_t>(first->GetOsServices()));
    EXPECT_EQ(first->GetCosTable()->slots[0], 320ull | (9ull << 32));
    ASSERT_NE(first->GetCgsHandle(), nullptr);
    EXPECT_EQ(first->GetCgsHandle()->memBaseAddress, m_spec.fbBase);
    EXPECT_FALSE(first->PrysInit());
    EXPECT_FALSE(first->ControlGcClockGating(true));
    // The SMU interface is made on first request and kept.
    CSmuInterface* smu = first->GetSmuInterface();
    EXPECT_NE(dynamic_cast<CSmuInterfaceWin*>(smu), nullptr);
    EXPECT_EQ(first->GetSmuInterface(), smu);
}

TEST_F(BrundleTest, ReservedRegionsAndStateReset)
{
    addTwoGpus();
    std::uint64_t handle = 0;
    CKMDDev* device = createDevice(context(), &handle);
    ASSERT_NE(device, nullptr);
    CKMDInterface* kmd = nullptr;
    ASSERT_TRUE(CBRUNDLE::GetInstance().GetDeviceInterface(handle, kmd));
    ASSERT_TRUE(device->GetDevState()->SetItem(6, 0x400000));
    std::uint64_t start = 1;
    std::uint32_t size = 1;
    ASSERT_TRUE(kmd->GetReservedRegion(start, size));
    EXPECT_EQ(start, 8192ull << 20);
    EXPECT_EQ(size, 0x700000u);
    EXPECT_FALSE(kmd->GetSecondReservedRegion(start, size));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(size, 0u);
    ASSERT_TRUE(device->GetDevState()->SetItem(0, 1));
    EXPECT_TRUE(kmd->ResetDeviceState());
    std::uint32_t initialised = 1;
    ASSERT_TRUE(device->GetDevState()->GetItem(0, initialised));
    EXPECT_EQ(initialised, 0u);
}

// A loader that records what reaches it.
class RecordingLoader : public CMicrocodeLoader {
public:
    using CMicrocodeLoader::CMicrocodeLoader;
    bool Initialize() override { return true; }
    bool LoadMicroEngineUcodes(SOC_UCODE_ID mask, std::uint32_t flags) override
    {
        lastMask = mask;
        lastFlags = flags;
        ++calls;
        return true;
    }
    bool LoadSRIOVUcodes(std::uint32_t) override
    {
        ++calls;
        return true;
    }
    bool LoadFirmwareBuffer(SOC_UCODE_ID, const std::uint8_t*, std::uint32_t) override { return true; }
    bool GetFirmwareLoadAddress(SOC_UCODE_ID, std::uint64_t&) override { return true; }
    std::uint32_t ReservedSlot() override { return 0; }
    bool GetSpecialUcodeVersion(SOC_UCODE_ID, std::int32_t*) override { return true; }
    bool IsWhatVersionMicroCode(SOC_UCODE_ID mask, std::int32_t* version) override
    {
        lastMask = mask;
        *version = 3;
        return true;
    }
    bool LoadBootLoaderBuffer(std::uint32_t id, const std::uint8_t*, std::uint32_t) override
    {
        lastMask = id;
        return true;
    }
    bool LoadAsd(const std::uint8_t*, std::uint32_t) override
    {
        ++calls;
        return true;
    }
    bool StartMicroEngines(SOC_UCODE_ID, std::uint32_t) override { return startAnswer; }
    void SetNumberOfVfs(std::int32_t) override { ++calls; }
    SOC_UCODE_ID lastMask = 0;
    std::uint32_t lastFlags = 0;
    int calls = 0;
    bool startAnswer = true;
};

RecordingLoader* g_loader = nullptr;
CMicrocodeLoader* makeRecordingLoader(CKMDDev* device)
{
    g_loader = new RecordingLoader(device);
    return g_loader;
}

class MicroEngineTest : public BrundleTest {
protected:
    void SetUp() override
    {
        BrundleTest::SetUp();
        RegisterLoaderMaker("CTarsa21MicrocodeLoader", &makeRecordingLoader);
    }
    void TearDown() override
    {
        RegisterLoaderMaker("CTarsa21MicrocodeLoader", nullptr);
        g_loader = nullptr;
        BrundleTest::TearDown();
    }
    CMicroEngineInterface* make(std::uint16_t deviceId)
    {
        BringupGpuSpec spec;
        spec.deviceId = deviceId;
        addGpu(spec);
        install();
        std::uint64_t handle = 0;
        if (!createDevice(context(), &handle))
            return nullptr;
        CKMDInterface* kmd = nullptr;
        if (!CBRUNDLE::GetInstance().GetDeviceInterface(handle, kmd))
            return nullptr;
        CMicroEngineInterface* me = kmd->GetMicroEngineInterface();
        EXPECT_EQ(me, kmd->GetMicroEngineInterface());
        return me;
    }
};

TEST(MicroEngineIds, TranslationTable)
{
    struct Case {
        std::uint64_t in;
        bool ok;
        std::uint64_t out;
    } cases[] = {{1ull << 0, true, 1ull << 0},
                 {1ull << 9, false, 0},
                 {1ull << 30, false, 0},
                 {1ull << 41, true, 1ull << 43},
                 {1ull << 50, true, 1ull << 57},
                 {1ull << 53, true, 0x0200000000000003ull},
                 {1ull << 54, true, 1ull << 47},
                 {1ull << 58, true, 0x020000000000000Full},
                 {0x0800000000000000ull, true, 0x0200000000000010ull},
                 {0x0800000000000001ull, true, 0x0200000000000011ull},
                 {0x0800000000000018ull, true, 0x0200000000000028ull},
                 {0x0800000000000019ull, false, 0},
                 {3, false, 0}};
    for (const auto& c : cases) {
        CMicrocodeLoader::SOC_UCODE_ID out = 0;
        EXPECT_EQ(CMicroEngineInterface::TranslateUcodeId(c.in, out), c.ok) << std::hex << c.in;
        if (c.ok) {
            EXPECT_EQ(out, c.out) << std::hex << c.in;
        }
    }
    CMicrocodeLoader::SOC_UCODE_ID mask = 0;
    ASSERT_TRUE(CMicroEngineInterface::TranslateMask(0x3FFFFFFF, mask));
    EXPECT_EQ(mask, 0x3FFFFFFFu);
    ASSERT_TRUE(CMicroEngineInterface::TranslateMask((1ull << 41) | 1, mask));
    EXPECT_EQ(mask, (1ull << 43) | 1);
    EXPECT_FALSE(CMicroEngineInterface::TranslateMask((1ull << 9) | 1, mask));
    ASSERT_TRUE(CMicroEngineInterface::TranslateMask(0, mask));
    EXPECT_EQ(mask, 0u);
}

TEST_F(MicroEngineTest, ForwardsTranslatedIdsAndGuardsVirtualFunctions)
{
    CMicroEngineInterface* me = make(0x73C2);
    ASSERT_NE(me, nullptr);
    ASSERT_NE(g_loader, nullptr);
    EXPECT_FALSE(me->LoadMicroEngineUcodes(1ull << 9, 8));
    EXPECT_EQ(g_loader->calls, 0);
    EXPECT_TRUE(me->LoadMicroEngineUcodes(1ull << 41, 0xFF));
    EXPECT_EQ(g_loader->lastMask, 1ull << 43);
    EXPECT_EQ(g_loader->lastFlags, 0x1Fu);
    std::int32_t version = 0;
    EXPECT_TRUE(me->IsWhatVersionMicroCode(0x0800000000000001ull, &version));
    EXPECT_EQ(g_loader->lastMask, 0x0200000000000011ull);
    EXPECT_FALSE(me->IsWhatVersionMicroCode(1ull << 9, &version));
    EXPECT_EQ(version, -1);
    EXPECT_TRUE(me->LoadBootLoaderBuffer(1, nullptr, 0));
    EXPECT_EQ(g_loader->lastMask, 3u);
    EXPECT_FALSE(me->LoadBootLoaderBuffer(2, nullptr, 0));
    EXPECT_TRUE(logged(" CMicroEngineInterface LoadBootLoaderBuffer, not a valid id: 2"));
    g_loader->startAnswer = false;
    EXPECT_FALSE(me->FinishAfterLoad(1, 0)) << "the loader's start result is passed on";
    g_loader->startAnswer = true;
    EXPECT_TRUE(me->FinishAfterLoad(1, 0));
    EXPECT_TRUE(me->SetNumberOfVfs(2));
}

TEST_F(MicroEngineTest, VirtualFunctionsReachTheLoaderOnlyForLoads)
{
    CMicroEngineInterface* me = make(0x73AE);
    ASSERT_NE(me, nullptr);
    ASSERT_NE(g_loader, nullptr);
    EXPECT_FALSE(me->LoadSRIOVUcodes(0));
    EXPECT_FALSE(me->LoadAsd(nullptr, 0));
    EXPECT_FALSE(me->UnloadTrustedApplication(1));
    EXPECT_EQ(g_loader->calls, 0);
    EXPECT_TRUE(me->LoadMicroEngineUcodes(1, 0));
    EXPECT_EQ(g_loader->calls, 1);
}

// No maker GPU here: every real PCI function is refused and nothing is written.
class BrundleRealMachine : public KmdTest {};

TEST_F(BrundleRealMachine, RealFunctionsGetNoDevice)
{
    auto platform = std::make_shared<hvx::test::pci::ReadOnlySysfsPlatform>();
    hvx::platform::Platform::install(platform);
    resetKmd();
    auto& manager = vestrel::CPCIDeviceManager::Instance();
    int tried = 0;
    for (vestrel::CPCIDevice* d = manager.GetFirstDevice(); d; d = manager.GetNextDevice()) {
        std::uint64_t handle = 0;
        EXPECT_FALSE(CBRUNDLE::GetInstance().CreateDevice(d, KmdDeviceContext(), handle));
        ++tried;
    }
    if (tried == 0)
        GTEST_SKIP() << "no PCI functions visible";
    EXPECT_EQ(platform->writes.load(), 0);
}

} // namespace
} // namespace hvx::test
