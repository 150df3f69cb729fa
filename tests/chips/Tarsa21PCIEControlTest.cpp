// The Tarsa2x PCIe control on the demo machine: the getter, link speed and width through the switch EP
// and the GPU's link controller, scale fields, status texts and the lane selection with its refusals.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21PCIEControl.h"
#include "chips/tarsa2x/phy/Tarsa21C10PHYControl.h"
#include "device/Environment.h"
#include "platform/sim/MachineBuilder.h"

#include <cstring>

namespace hvx::test {
namespace {

class Tarsa21PCIEControlTest : public DeviceModelTest {
protected:
    CTarsa21PCIEControl* demo()
    {
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        install();
        CTool& tool = enumerate();
        auto* gpu = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        EXPECT_NE(gpu, nullptr);
        m_gpu = gpu;
        return gpu ? dynamic_cast<CTarsa21PCIEControl*>(gpu->GetPCIEControl()) : nullptr;
    }
    std::uint32_t status(CTarsa21PCIEControl& c, std::uint32_t id, std::uint32_t lane = 0xFFFFFFFF)
    {
        std::uint32_t out = 0xDEAD;
        EXPECT_EQ(c.PCIEGetStatus(id, &out, lane), 1u) << id;
        return out;
    }
    CTarsa21GraphicsDevice* m_gpu = nullptr;
};

TEST_F(Tarsa21PCIEControlTest, DemoLinkIsSixteenGigatransfersBySixteenLanes)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    EXPECT_EQ(m_gpu->GetPCIEControl(), pcie);  // kept for the device's life
    EXPECT_TRUE(logged("== PCIE Control =="));
    EXPECT_EQ(status(*pcie, 6), 4u);
    EXPECT_EQ(status(*pcie, 5), 16u);
    EXPECT_EQ(status(*pcie, 49), 4u);
    EXPECT_EQ(status(*pcie, 8), 0u);  // the switch EP has its PCI Express capability
    EXPECT_EQ(status(*pcie, 30), 55u);
    EXPECT_EQ(status(*pcie, 19), 84u);
    EXPECT_EQ(status(*pcie, 20), 256u);
    EXPECT_EQ(status(*pcie, 21), 1u);
    EXPECT_EQ(status(*pcie, 40, 0), 1u);
    EXPECT_EQ(status(*pcie, 40, 50), 2u);
    EXPECT_TRUE(logged("CTarsa21PCIEControl::GetSwitchEP() - pEP = "));
}

TEST_F(Tarsa21PCIEControlTest, WidthAndSpeedChangesTrainTheLink)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    // The width is read back at once, while the link still trains: the new width shows afterwards.
    EXPECT_FALSE(pcie->SetLinkWidth(8, 0));
    CTool::Instance().GetEnvironment()->MilliSecondDelay(5);
    EXPECT_EQ(status(*pcie, 5), 8u);
    EXPECT_TRUE(pcie->SetLinkWidth(8, 0));  // already there
    pcie->SetLinkWidth(16, 2);
    CTool::Instance().GetEnvironment()->MilliSecondDelay(5);
    EXPECT_EQ(status(*pcie, 5), 16u);
    EXPECT_FALSE(pcie->SetLinkWidth(16, 1));
    EXPECT_TRUE(logged("CTarsa21PCIEControl::SetLinkWidth - Link width change based on methods not supported requested."));
    // Width 3 has no code: code 0 is written and the GPU does not report it.
    EXPECT_FALSE(pcie->SetLinkWidth(3, 0));
    EXPECT_EQ(pcie->ReadReg32(CTarsa21PCIEControl::REG_LINK_WIDTH_CNTL / 4) & 7u, 0u);

    // Already at 16 GT/s: nothing written.
    const std::uint32_t before = pcie->ReadReg32(CTarsa21PCIEControl::REG_LINK_SPEED_CNTL / 4);
    EXPECT_TRUE(pcie->SetLinkSpeed(4, false));
    EXPECT_EQ(pcie->ReadReg32(CTarsa21PCIEControl::REG_LINK_SPEED_CNTL / 4), before);
    EXPECT_TRUE(logged("CTarsa21PCIEControl::SetLinkSpeed() - already at requested speed : 4"));
    EXPECT_EQ(pcie->PCIESetControl(3, 3, 0), 1u);
    EXPECT_EQ(status(*pcie, 6), 3u);
    EXPECT_EQ(pcie->PCIESetControl(3, 4, 0), 1u);
    EXPECT_EQ(status(*pcie, 6), 4u);
}

TEST_F(Tarsa21PCIEControlTest, ScaleFieldsAndCoreRegisters)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    const std::uint32_t reg = CTarsa21PCIEControl::REG_SCALE_FIELDS / 4;
    pcie->WriteReg32(reg, 0);
    EXPECT_FALSE(pcie->SetScaleField(2, 3));
    EXPECT_EQ(pcie->ReadReg32(reg), 0u);
    EXPECT_TRUE(pcie->SetScaleField(7, 4));
    EXPECT_EQ(pcie->ReadReg32(reg), 2u << 6);
    EXPECT_EQ(status(*pcie, 35), 4u);
    EXPECT_EQ(pcie->PCIESetControl(8, 2, 0), 1u);  // field 2
    EXPECT_EQ(status(*pcie, 10), 2u);
    EXPECT_EQ(status(*pcie, 9), 1u);
    pcie->WriteReg32(reg, 3u);  // code 3 reads as factor 1
    EXPECT_EQ(status(*pcie, 9), 1u);
    pcie->WriteReg32(CTarsa21PCIEControl::REG_CORE_38 / 4, 0x1234);
    EXPECT_EQ(status(*pcie, 0), 0x1234u);
    pcie->WriteReg32(CTarsa21PCIEControl::REG_CORE_48 / 4, 0x10);
    EXPECT_EQ(pcie->PCIESetControl(1, 0, 0), 1u);
    EXPECT_EQ(pcie->ReadReg32(CTarsa21PCIEControl::REG_CORE_48 / 4), 0x10u);
    // Training control bits 10:8 decode; 7 answers false.
    const std::uint32_t training = CTarsa21PCIEControl::REG_TRAINING_CNTL / 4;
    for (const auto& [field, expected] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 7}, {4, 1}, {6, 6}}) {
        pcie->WriteReg32(training, field << 8);
        EXPECT_EQ(status(*pcie, 2), expected);
    }
    pcie->WriteReg32(training, 7u << 8);
    std::uint32_t out = 99;
    EXPECT_EQ(pcie->PCIEGetStatus(2, &out, 0), 0u);
    EXPECT_EQ(out, 99u);
}

TEST_F(Tarsa21PCIEControlTest, TextsAffixesAndLaneSelection)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    ASSERT_EQ(pcie->PCIESetParameter(1, nullptr, "run"), 1u);
    ASSERT_EQ(pcie->PCIESetParameter(2, nullptr, "b"), 1u);
    char text[CTarsa21PCIEControl::STATUS_TEXT_CAPACITY] = {};
    ASSERT_EQ(pcie->PCIEGetStatus(18, reinterpret_cast<std::uint32_t*>(text), 48), 1u);
    EXPECT_STREQ(text, "run_PEMB0_PHY0_LN0_b");
    ASSERT_EQ(pcie->PCIEGetStatus(26, reinterpret_cast<std::uint32_t*>(text), 0), 1u);
    EXPECT_STREQ(text, "run_phyeyereport_b.txt");
    ASSERT_EQ(pcie->PCIEGetStatus(25, reinterpret_cast<std::uint32_t*>(text), 50), 1u);
    EXPECT_STREQ(text, "USB31DP_PHY0_LN1");
    EXPECT_EQ(pcie->PCIEGetStatus(25, reinterpret_cast<std::uint32_t*>(text), 55), 0u);
    // An affix above 63 characters is refused and the earlier one kept.
    const std::string longText(64, 'x');
    EXPECT_EQ(pcie->PCIESetParameter(1, nullptr, longText.c_str()), 0u);
    EXPECT_EQ(pcie->GetFilePrefix(), "run_");
    EXPECT_EQ(pcie->PCIESetParameter(1, nullptr, std::string(63, 'y').c_str()), 1u);

    const std::int32_t pcieLanes[] = {2, 0, 3};
    ASSERT_EQ(pcie->PCIESetParameter(3, pcieLanes, nullptr), 1u);
    EXPECT_EQ(pcie->GetSelectionSize(), 2);
    struct Refused {
        const char* name;
        std::vector<std::int32_t> words;
        const char* logLine;
    };
    const Refused refused[] = {
        {"mixed kinds", {2, 1, 50}, "PCIESetParameter1827  INV and C10 lane are not supported in one single command"},
        {"beyond the table", {2, 1, 55}, "lane 55 is not in the lane table of 55 rows"},
        {"negative lane", {1, -1}, "lane -1 is not in the lane table"},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(pcie->PCIESetParameter(3, r.words.data(), nullptr), 0u) << r.name;
        EXPECT_TRUE(logged(r.logLine)) << r.name;
    }
    // The lanes outside the table changed nothing; the mixed selection's lanes stay as written.
    EXPECT_EQ(pcie->GetSelectedLane(0), 1u);
    EXPECT_EQ(pcie->GetSelectedLane(1), 50u);
    std::vector<std::int32_t> tooMany(55, 0);
    tooMany[0] = 54;
    EXPECT_EQ(pcie->PCIESetParameter(3, tooMany.data(), nullptr), 0u);

    // A full selection of 53 lanes still ends its names with "LAST".
    std::vector<std::int32_t> full{53};
    for (std::int32_t lane = 0; lane < 53; ++lane) full.push_back(lane % 50);
    ASSERT_EQ(pcie->PCIESetParameter(3, full.data(), nullptr), 1u);
    EXPECT_TRUE(pcie->IsQoltLaneSelected());
    EXPECT_FALSE(pcie->IsNPTaLoaded());  // not a secured part
    ASSERT_EQ(pcie->PCIEGetStatus(27, nullptr, 0), 1u);
    EXPECT_EQ(pcie->GetNameCount(), 53);
    EXPECT_STREQ(pcie->GetSelectedName(52), "PCIE_PHY0_LN2");
    EXPECT_STREQ(pcie->GetSelectedName(53), "LAST");
}

TEST_F(Tarsa21PCIEControlTest, NoiseFloorAndFilterReachTheParser)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    const std::int32_t floor[] = {9};
    EXPECT_EQ(pcie->PCIESetParameter(4, floor, nullptr), 1u);
    EXPECT_EQ(pcie->GetEyeParser()->noiseFloor(), 9);
    EXPECT_EQ(pcie->PCIESetParameter(4, nullptr, nullptr), 0u);
    EXPECT_EQ(pcie->PCIESetParameter(5, nullptr, nullptr), 1u);
    EXPECT_TRUE(pcie->GetEyeParser()->eyeFilter());
    EXPECT_EQ(pcie->PCIESetParameter(0, nullptr, nullptr), 1u);
    EXPECT_TRUE(pcie->GetDumpFiles());
    EXPECT_EQ(pcie->PCIESetControl(15, 1, 0), 0u);
}

} // namespace
} // namespace hvx::test
