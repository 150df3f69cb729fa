// Transmitter equalisation read-outs of the Tarsa2x PCIe control on the demo machine: the per-lane records
// at 16 and 8 GT/s, the preset log file read back with Python's csv module, and the text of status id 36.
#include "chips/CsvRows.h"
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21PCIEControl.h"
#include "platform/linux/LinuxPrograms.h"
#include "platform/sim/Machine.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <sstream>

namespace hvx::test {
namespace {

// Runs the case in a temporary working directory, where the preset log goes.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& path) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

const char* const kHeader = "LANE|SPEED|LC_BEST_FOM|LC_BEST_PRECURSOR|LC_BEST_CURSOR|LC_BEST_POSTCURSOR|LC_BEST_PRESET|"
                            "LC_LOCAL_PRE_CURSOR|LC_LOCAL_CURSOR|LC_LOCAL_POST_CURSOR|LC_LOCAL_PRESET|";

class Tarsa21PCIEControlTxEqTest : public DeviceModelTest {
protected:
    CTarsa21PCIEControl* demo()
    {
        m_builder = MachineBuilder();
        hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
        install();
        CTool& tool = enumerate();
        auto* gpu = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        EXPECT_NE(gpu, nullptr);
        return gpu ? dynamic_cast<CTarsa21PCIEControl*>(gpu->GetPCIEControl()) : nullptr;
    }
    TempDir m_work;
};

TEST_F(Tarsa21PCIEControlTxEqTest, RecordsPerLaneAndRate)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    std::int32_t gen3[16] = {}, gen4[16] = {};
    std::uint32_t speed = 0;
    ASSERT_TRUE(pcie->GetPcieTXEQPara(2, gen3, gen4, &speed));
    EXPECT_EQ(speed, 4u);
    // The demo's lanes lower the FOM by two per lane.
    EXPECT_EQ(std::vector<std::int32_t>(gen4, gen4 + 10), (std::vector<std::int32_t>{196, 6, 40, 10, 7, 4, 44, 12, 5, 0}));
    EXPECT_EQ(std::vector<std::int32_t>(gen3, gen3 + 10), (std::vector<std::int32_t>{176, 4, 42, 8, 8, 3, 46, 10, 4, 0}));
    // The lane selection went through the debug register: bit 16 + lane.
    EXPECT_EQ(pcie->ReadReg32(CTarsa21PCIEControl::REG_LC_DEBUG_CNTL / 4), 1u << 18);
    // The single-rate form at 8 GT/s fills the first five words only.
    std::int32_t one[16] = {};
    ASSERT_TRUE(pcie->GetPcieTXEQPara(1, one, 3));
    EXPECT_EQ(std::vector<std::int32_t>(one, one + 6), (std::vector<std::int32_t>{178, 4, 42, 8, 8, 0}));
    // Below 8 GT/s nothing was recorded: records untouched.
    std::int32_t none[16] = {};
    speed = 2;
    EXPECT_FALSE(pcie->GetPcieTXEQPara(0, none, none, &speed));
    EXPECT_FALSE(pcie->GetPcieTXEQPara(0, none, 2));
    EXPECT_EQ(none[0], 0);
}

TEST_F(Tarsa21PCIEControlTxEqTest, PresetLogPerSpeedReadWithPythonCsv)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    WorkingDirectory cwd(m_work.path());
    const std::string gen4File = m_work.file("QN21_PCIE_TxEq_Socket0_B1_D0_F0_SPEED_4.csv");
    ASSERT_TRUE(pcie->pcieTxEqPresetLogging(0));
    ASSERT_TRUE(pcie->pcieTxEqPresetLogging(1));  // appended, with the header again
    ASSERT_TRUE(std::filesystem::exists(gen4File));
    EXPECT_TRUE(logged("fullReportFileName : " + gen4File));

    if (::access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "python3 is not installed";
    TempDir scratch;
    EXPECT_EQ(csvRows(gen4File, scratch),
              (std::vector<std::string>{kHeader, "0|Gen4|200|6|40|10|7|4|44|12|5||", "0|Gen3|180|4|42|8|8|3|46|10|4||", "",
                                        kHeader, "1|Gen4|198|6|40|10|7|4|44|12|5||", "1|Gen3|178|4|42|8|8|3|46|10|4||",
                                        ""}));
    // Lane 0 starts the file over.
    ASSERT_TRUE(pcie->pcieTxEqPresetLogging(0));
    EXPECT_EQ(csvRows(gen4File, scratch).size(), 4u);

    // At 8 GT/s a file of its own with the Gen3 row only; at 5 GT/s no file.
    ASSERT_EQ(pcie->PCIESetControl(3, 3, 0), 1u);
    ASSERT_TRUE(pcie->pcieTxEqPresetLogging(3));
    EXPECT_EQ(csvRows(m_work.file("QN21_PCIE_TxEq_Socket0_B1_D0_F0_SPEED_3.csv"), scratch),
              (std::vector<std::string>{kHeader, "3|Gen3|174|4|42|8|8|3|46|10|4||", ""}));
    ASSERT_EQ(pcie->PCIESetControl(3, 2, 0), 1u);
    EXPECT_FALSE(pcie->pcieTxEqPresetLogging(0));
    EXPECT_FALSE(std::filesystem::exists(m_work.file("QN21_PCIE_TxEq_Socket0_B1_D0_F0_SPEED_2.csv")));
}

TEST_F(Tarsa21PCIEControlTxEqTest, UnwritableLogIsReported)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    WorkingDirectory cwd(m_work.path());
    std::filesystem::create_directory(m_work.file("QN21_PCIE_TxEq_Socket0_B1_D0_F0_SPEED_4.csv"));
    EXPECT_TRUE(pcie->pcieTxEqPresetLogging(0));  // the read-out's result
    EXPECT_TRUE(logged("CTarsa21PCIEControl::pcieTxEqPresetLogging - cannot open " +
                       m_work.file("QN21_PCIE_TxEq_Socket0_B1_D0_F0_SPEED_4.csv")));
}

TEST_F(Tarsa21PCIEControlTxEqTest, LinkTxEqTextByLane)
{
    CTarsa21PCIEControl* pcie = demo();
    ASSERT_NE(pcie, nullptr);
    char text[CTarsa21PCIEControl::TX_EQ_TEXT_CAPACITY];
    auto ask = [&](std::uint32_t lane) {
        std::strcpy(text, "kept");
        return pcie->PCIEGetStatus(36, reinterpret_cast<std::uint32_t*>(text), lane);
    };
    ASSERT_EQ(ask(0), 1u);
    EXPECT_EQ(std::string(text), "kept\nPCIE link speed(before): Gen0\nPCIE link width(before): x0\n"
                                 "PCIE link speed(after): Gen0\nPCIE link width(after): x0\n"
                                 "PCIE Tx FOM: 200\nPCIE Tx PRECURSOR: 6\nPCIE Tx CURSOR: 40\n"
                                 "PCIE Tx POSTCURSOR: 10\nPCIE Tx PRESET: 7\n");
    for (std::uint32_t lane : {48u, 50u}) {
        EXPECT_EQ(ask(lane), 1u) << lane;
        EXPECT_EQ(std::string(text), "kept") << lane;
    }
    EXPECT_EQ(ask(60), 0u);
    // A Qolt lane: without a Qolt control there is no link-speed line; the figure-of-merit request of the
    // demo's PHY never completes, which is reported once.
    ASSERT_EQ(ask(16), 1u);
    EXPECT_EQ(std::string(text).find("QOLT link speed"), std::string::npos);
    EXPECT_NE(std::string(text).find("QOLT Tx FOM: "), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("QOLT Tx POSTCURSOR: "), std::string::npos) << text;
    EXPECT_TRUE(logged("CTarsa21PCIEControl::QN2X_E25_LogQolt2TxEq - figure-of-merit request of lane 16 not completed "
                       "after 20001 reads"));
    // A small buffer keeps its text ended inside it.
    char small[24] = "x";
    EXPECT_TRUE(pcie->GetLinkTxEqText(small, sizeof small, 0));
    EXPECT_EQ(std::string(small), std::string("x\nPCIE link speed(before): Gen0\n").substr(0, sizeof small - 1));
}

} // namespace
} // namespace hvx::test
