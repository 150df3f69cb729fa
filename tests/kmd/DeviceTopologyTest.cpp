// Family lookup, device ranges and the factories' choices.
#include "KmdTestFixture.h"
#include "kmd/MicrocodeLoader.h"
#include "kmd/loaders/DevFactory.h"
#include "kmd/loaders/KZ200MicrocodeLoader.h"
#include "kmd/loaders/KZ300MicrocodeLoader.h"
#include "kmd/loaders/KZ400MicrocodeLoader.h"
#include "kmd/loaders/DevState.h"
#include "kmd/loaders/RegInfo.h"
#include "kmd/loaders/Tarsa21MicrocodeLoader.h"
#include "kmd/loaders/Tarsa31MicrocodeLoader.h"
#include "kmd/loaders/TolmiraMicrocodeLoader.h"
#include "kmd/loaders/XerrinMicrocodeLoader.h"

namespace hvx::test {
namespace {

struct FamilyCase {
    std::uint16_t vendor, device;
    std::uint8_t revision;
    int code; // 0: no family
};

class FamilyLookup : public ::testing::TestWithParam<FamilyCase> {
protected:
    void SetUp() override { CDeviceTopology::ResetForTests(); }
    void TearDown() override { CDeviceTopology::ResetForTests(); }
};

TEST_P(FamilyLookup, GivesTheFamilyOfAFreshLookup)
{
    const auto& c = GetParam();
    int code = 0;
    const bool found = CDeviceTopology::GetInstance().FindFamilyByIds(c.vendor, c.device, c.revision, code);
    EXPECT_EQ(found, c.code != 0);
    if (c.code) {
        EXPECT_EQ(code, c.code);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyLookup,
                         ::testing::Values(FamilyCase{0x1002, 0x73BF, 0x18, 11}, FamilyCase{0x1002, 0x73BF, 0x17, 3},
                                           FamilyCase{0x1002, 0x73BF, 0xDA, 11}, FamilyCase{0x1002, 0x73FF, 0xDF, 4},
                                           FamilyCase{0x1002, 0x73FF, 0xC0, 5}, FamilyCase{0x1002, 0x746F, 0x31, 21},
                                           FamilyCase{0x1002, 0x746F, 0x40, 18}, FamilyCase{0x1002, 0x748F, 0xF2, 22},
                                           FamilyCase{0x1002, 0x748F, 0xF5, 12}, FamilyCase{0x1002, 0x73F0, 0x00, 12},
                                           FamilyCase{0x1022, 0x7400, 0x00, 8}, FamilyCase{0x1234, 0x7400, 0x00, 0},
                                           FamilyCase{0x1002, 0x73C4, 0x00, 18}, FamilyCase{0x1002, 0x73C4, 0x01, 4},
                                           FamilyCase{0x1002, 0x1506, 0x05, 13}, FamilyCase{0x1002, 0x74BC, 0x00, 16},
                                           FamilyCase{0x1002, 0x0072, 0x00, 17}, FamilyCase{0x1002, 0x150E, 0x00, 20},
                                           FamilyCase{0x1002, 0x75C5, 0x00, 26}, FamilyCase{0x1002, 0x7500, 0x00, 0},
                                           FamilyCase{0x1002, 0x7422, 0x00, 6}));

TEST(FamilyDetails, RangesWithSingleIdsAndAnyRevision)
{
    CDeviceFamilyDetails single(13);
    single.AddDeviceRange(0x1506, 5, 0xFFFF, 0xFFFE);
    EXPECT_TRUE(single.MatchesIds(0x1002, 0x1506, 5));
    EXPECT_FALSE(single.MatchesIds(0x1002, 0x1506, 6));
    EXPECT_FALSE(single.MatchesIds(0x1002, 0x1507, 5));
    CDeviceFamilyDetails any(3);
    any.AddDeviceRange(0x73A0, 0xFFFE, 0x73BF, 0xFFFE);
    for (unsigned rev : {0u, 0x7Fu, 0xFFu})
        EXPECT_TRUE(any.MatchesIds(0x1002, 0x73B0, static_cast<std::uint8_t>(rev)));
    EXPECT_FALSE(any.MatchesIds(0x1234, 0x73B0, 0));
}

// The answer for (0x73BF, 0x18) must not depend on which boards were found earlier.
TEST(FamilyLookupOrder, EarlierDiscoveriesDoNotChangeTheFamily)
{
    CDeviceTopology::ResetForTests();
    auto& topology = CDeviceTopology::GetInstance();
    int code = 0;
    ASSERT_TRUE(topology.FindFamilyByIds(0x1002, 0x73A5, 0xC1, code));
    EXPECT_EQ(code, 3);
    ASSERT_TRUE(topology.FindFamilyByIds(0x1002, 0x73BF, 0x18, code));
    EXPECT_EQ(code, 11);
    ASSERT_TRUE(topology.FindFamilyByIds(0x1002, 0x73BF, 0x17, code));
    EXPECT_EQ(code, 3);
    ASSERT_TRUE(topology.FindFamilyByIds(0x1002, 0x73BF, 0x18, code));
    EXPECT_EQ(code, 11);
    CDeviceTopology::ResetForTests();
}

TEST(Factories, FactoryClassPerFamilyCode)
{
    for (int code = 3; code <= 26; ++code) {
        std::unique_ptr<CDevFactory> factory(MakeDeviceFactory(code));
        ASSERT_NE(factory, nullptr) << code;
        EXPECT_EQ(factory->GetFamilyCode(), code);
        const bool tarsa21 = dynamic_cast<CTarsa21DeviceFactory*>(factory.get()) != nullptr;
        const bool tarsa31 = dynamic_cast<CTarsa31DeviceFactory*>(factory.get()) != nullptr;
        const bool kz200 = dynamic_cast<CKZ200DeviceFactory*>(factory.get()) != nullptr;
        const bool tarsa4x = dynamic_cast<CTarsa4xDeviceFactory*>(factory.get()) != nullptr;
        const bool kz400 = dynamic_cast<CKZ400DeviceFactory*>(factory.get()) != nullptr;
        EXPECT_EQ(tarsa21, code >= 3 && code <= 6) << code;
        EXPECT_EQ(tarsa31, code == 11 || code == 12 || code == 18) << code;
        EXPECT_EQ(kz200, code == 8 || (code >= 15 && code <= 17)) << code;
        EXPECT_EQ(tarsa4x, code == 21 || code == 22) << code;
        EXPECT_EQ(kz400, code == 26) << code;
    }
    EXPECT_EQ(MakeDeviceFactory(2), nullptr);
    EXPECT_EQ(MakeDeviceFactory(27), nullptr);
}

class TopologyOnMachine : public KmdTest {};

TEST_F(TopologyOnMachine, SameFunctionJoinsItsFamilyOnceAndFamiliesGetTheirOwnFactories)
{
    BringupGpuSpec a;
    a.deviceId = 0x73AF;
    addGpu(a);
    BringupGpuSpec b;
    b.bus = 4;
    b.deviceId = 0x73C2;
    b.registerBase = 0xF1000000;
    b.fbBase = 0x5000000000ull;
    addGpu(b);
    install();
    auto* fa = vestrel::CPCIDeviceManager::Instance().GetDevice(0, 3, 0, 0);
    auto* fb = vestrel::CPCIDeviceManager::Instance().GetDevice(0, 4, 0, 0);
    ASSERT_NE(fa, nullptr);
    ASSERT_NE(fb, nullptr);
    auto& topology = CDeviceTopology::GetInstance();
    int code = 0;
    ASSERT_TRUE(topology.FindFamily(fa, code));
    ASSERT_TRUE(topology.FindFamily(fa, code));
    EXPECT_EQ(code, 3);
    EXPECT_EQ(topology.GetFamily(3).devices().size(), 1u);
    ASSERT_TRUE(topology.FindFamily(fb, code));
    EXPECT_EQ(code, 4);
    ASSERT_TRUE(topology.CreateFactory(3));
    ASSERT_TRUE(topology.CreateFactory(4));
    EXPECT_NE(topology.GetFactory(3), topology.GetFactory(4));
}

struct VfCase {
    std::uint16_t device;
    std::uint8_t revision;
    bool vf;
    const char* loader;
};

class FactoryOnMachine : public KmdTest, public ::testing::WithParamInterface<VfCase> {};

TEST_P(FactoryOnMachine, MarksVirtualFunctionsAndPicksTheLoader)
{
    BringupGpuSpec spec;
    spec.deviceId = GetParam().device;
    spec.revision = GetParam().revision;
    addGpu(spec);
    install();
    CKMDDev* device = createDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->IsVirtualFunction(), GetParam().vf);
    if (std::string(GetParam().loader) == "CTarsa21MicrocodeLoader") {
        EXPECT_NE(dynamic_cast<CTarsa21MicrocodeLoader*>(device->GetMicrocodeLoader()), nullptr);
        return;
    }
    if (std::string(GetParam().loader) == "CTarsa31MicrocodeLoader") {
        EXPECT_NE(dynamic_cast<CTarsa31MicrocodeLoader*>(device->GetMicrocodeLoader()), nullptr);
        return;
    }
    if (std::string(GetParam().loader) == "CTolmiraMicrocodeLoader") {
        EXPECT_NE(dynamic_cast<CTolmiraMicrocodeLoader*>(device->GetMicrocodeLoader()), nullptr);
        return;
    }
    if (std::string(GetParam().loader) == "CKZ300MicrocodeLoader") {
        EXPECT_NE(dynamic_cast<CKZ300MicrocodeLoader*>(device->GetMicrocodeLoader()), nullptr);
        return;
    }
    if (std::string(GetParam().loader) == "CKZ200MicrocodeLoader") {
        EXPECT_NE(dynamic_cast<CKZ200MicrocodeLoader*>(device->GetMicrocodeLoader()), nullptr);
        return;
    }
    if (std::string(GetParam().loader) == "CXerrinMicrocodeLoader") {
        EXPECT_NE(dynamic_cast<CXerrinMicrocodeLoader*>(device->GetMicrocodeLoader()), nullptr);
        return;
    }
    auto* pending = dynamic_cast<CPendingMicrocodeLoader*>(device->GetMicrocodeLoader());
    ASSERT_NE(pending, nullptr);
    EXPECT_STREQ(pending->Name(), GetParam().loader);
}

INSTANTIATE_TEST_SUITE_P(Devices, FactoryOnMachine,
                         ::testing::Values(VfCase{0x73AE, 0xC1, true, "CTarsa21MicrocodeLoader"},
                                           VfCase{0x73AF, 0xC1, false, "CTarsa21MicrocodeLoader"},
                                           VfCase{0x73C4, 0x00, true, "CTarsa31MicrocodeLoader"},
                                           VfCase{0x7480, 0x00, false, "CTarsa31MicrocodeLoader"},
                                           VfCase{0x163F, 0x00, false, "CTolmiraMicrocodeLoader"},
                                           VfCase{0x150E, 0x00, false, "CXerrinMicrocodeLoader"},
                                           VfCase{0x1506, 0x00, false, "CTolmiraMicrocodeLoader"},
                                           VfCase{0x75A0, 0x00, false, "CKZ300MicrocodeLoader"},
                                           VfCase{0x7410, 0x00, true, "CKZ200MicrocodeLoader"}));

TEST_F(TopologyOnMachine, AKZ450GetsTheKZ400RegisterMapStateAndLoader)
{
    BringupGpuSpec spec;
    spec.deviceId = 0x75C0; // KZ450
    spec.hdpBase = 0;
    addGpu(spec);
    install();
    CKMDDev* device = createDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetFamilyCode(), 26);
    EXPECT_FALSE(device->IsVirtualFunction());
    EXPECT_NE(dynamic_cast<CKZ400RegInfo*>(device->GetRegInfo()), nullptr);
    EXPECT_NE(dynamic_cast<CKZ400DevState*>(device->GetDevState()), nullptr);
    EXPECT_NE(dynamic_cast<CKZ400MicrocodeLoader*>(device->GetMicrocodeLoader()), nullptr);
    EXPECT_FALSE(logged("No bring-up support"));
}

} // namespace
} // namespace hvx::test
