// PrysInit on the Tarsa2x families with their built-in IP tables: each finds its graphics core (10.3.x)
// and brings it up through the GC library when the board's capability entry carries a golden list; without
// one it stops at the golden settings with the capability line.
#include "KmdTestFixture.h"
#include "kmd/CgsServices.h"
#include "kmd/KMDInterface.h"
#include "kmd/loaders/DevState.h"
#include "kmd/src/devcap.h"

#include <sstream>

namespace hvx::test {
namespace {

constexpr std::uint32_t kSeg0 = 0x1260;
constexpr std::uint32_t kSeg1 = 0xA000;

// {offset, segment, mask, value}, ended by offset 0.
const std::uint32_t kGolden[] = {0x100, 1, 0xFFFFFFFF, 0x00C0FFEE, 0, 0xFFFFFFFF, 0, 0};
const devcap_key_pair kKeys[] = {{11, 0, kGolden}, {0, 0, nullptr}};
const devcap_record kRecord = {nullptr, nullptr, kKeys};
DeviceInfo g_entry = {0x8F, 0x3C, 0, DEVCAP_WILDCARD, DEVCAP_WILDCARD, {}, nullptr, &kRecord, nullptr};

const DeviceInfo* lookup(std::uint16_t deviceId, std::uint8_t, std::uint8_t)
{
    return deviceId == g_entry.device_id ? &g_entry : nullptr;
}

class Tarsa2xPrysInitTest : public KmdTest {
protected:
    void TearDown() override
    {
        SetDeviceCapabilityLookup(nullptr);
        ResetCgsStateForTests();
        KmdTest::TearDown();
    }
    void restart()
    {
        TearDown();
        m_builder = MachineBuilder();
        KmdTest::SetUp();
    }
    CKMDInterfaceWin* make(std::uint16_t deviceId)
    {
        ResetCgsStateForTests();
        BringupGpuSpec spec;
        spec.deviceId = deviceId;
        m_gpu = addGpu(spec);
        install();
        CToolLog::Instance().SetLevel(4);
        kmd::SetStdOutForTests(&m_out);
        std::uint64_t handle = 0;
        m_device = createDevice(context(), &handle);
        CKMDInterface* kmd = nullptr;
        if (!m_device || !CBRUNDLE::GetInstance().GetDeviceInterface(handle, kmd))
            return nullptr;
        return dynamic_cast<CKMDInterfaceWin*>(kmd);
    }

    BringupGpu m_gpu;
    CKMDDev* m_device = nullptr;
    std::ostringstream m_out;
};

TEST_F(Tarsa2xPrysInitTest, EachFamilyFindsItsGraphicsCore)
{
    struct Case {
        std::uint16_t deviceId;
        int family;
        std::uint32_t gcMinorRevision;
    };
    for (const Case& c : {Case{0x73AF, 3, 0}, Case{0x73C2, 4, 2}, Case{0x73E0, 5, 4}, Case{0x7420, 6, 5}}) {
        SCOPED_TRACE(c.family);
        restart();
        g_entry.device_id = c.deviceId;
        SetDeviceCapabilityLookup(&lookup);
        CKMDInterfaceWin* kmd = make(c.deviceId);
        ASSERT_NE(kmd, nullptr);
        ASSERT_EQ(m_device->GetFamilyCode(), c.family);
        const HwIpRecord* gc = FindHwIpRecord(kmd->GetHwIpTable(), 11);
        ASSERT_NE(gc, nullptr);
        EXPECT_EQ(gc->major(0), 10u);
        EXPECT_EQ(gc->minor(0), 3u);
        EXPECT_EQ(gc->revision(0), c.gcMinorRevision);
        ASSERT_TRUE(kmd->PrysInit());
        EXPECT_NE(m_out.str().find(" Initialized GC successfully\n"), std::string::npos);
        EXPECT_EQ(m_gpu.reg(kSeg1 + 0x100), 0x00C0FFEEu);
        EXPECT_EQ(m_gpu.reg(kSeg1 + 0x4CA4), 3808u / 4) << "the clear-state buffer at the RLC";
        std::uint32_t item = 0;
        ASSERT_TRUE(m_device->GetDevState()->GetItem(0, item));
        EXPECT_EQ(item, 1u);
    }

    // A board without capability entry: the core is found, the golden settings are not.
    restart();
    CKMDInterfaceWin* kmd = make(0x73AF);
    ASSERT_NE(kmd, nullptr);
    EXPECT_FALSE(kmd->PrysInit());
    EXPECT_EQ(m_gpu.reg(kSeg0 + 0x100), 0u);
}

} // namespace
} // namespace hvx::test
