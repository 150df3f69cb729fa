// The Tarsa21 training reports on a simulated GPU whose UMCs record their training runs: time per phase
// from the time stamps, the MISC7 to MISC9 history, the failed and trained channels.
#include "Tarsa21McSim.h"
#include "api/VestrelMC.h"

#include <gtest/gtest.h>

#include <string>

namespace hvx::test {
namespace {

using hvx::platform::sim::Gddr6McModel;
using hvx::platform::sim::Gddr6McSpec;

// Three UMCs, the middle one without enabled channels.
Gddr6McSpec threeUmcs()
{
    Gddr6McSpec spec;
    spec.umcCount = 3;
    spec.channelMask = 0x33;
    spec.eyes.assign(6, hvx::platform::sim::Gddr6Eye{10, 10, 10, 10, 1});
    return spec;
}

std::string pad(const std::string& text, std::size_t width)
{
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string cell(std::uint32_t value)
{
    const std::string digits = std::to_string(value);
    return std::string(8 - digits.size(), ' ') + digits + "  ";
}

class Tarsa21McTrainingReportsTest : public Tarsa21McTest {
protected:
    bool command(std::uint32_t id, std::uint32_t argument = 0)
    {
        return VESTREL_MC_MiscFunctions(m_device->GetVestrelHandle(), id, &argument, nullptr) == 0;
    }
    std::string line(const std::string& text, std::size_t n)
    {
        std::size_t at = 0;
        for (std::size_t i = 0; i < n; ++i)
            at = text.find('\n', at) + 1;
        return text.substr(at, text.find('\n', at) - at);
    }
};

TEST_F(Tarsa21McTrainingReportsTest, TrainingTimeShowsEachPhaseOfEveryActiveUmc)
{
    build(threeUmcs());
    ASSERT_TRUE(m_control->MCUcodeTrain());
    out();
    EXPECT_TRUE(m_control->ReportTrainingTime(0));
    const std::string text = out();
    EXPECT_EQ(text.rfind("UCLK: ", 0), 0u);
    EXPECT_EQ(line(text, 1), std::string(31, ' ') + "  UMC0    " + "  UMC2    ");
    // Phase k takes 1000 (k - 79) + 10 u counts in the model; totals are raw differences in mode 0.
    EXPECT_EQ(line(text, 16), pad("Total Train time", 29) + cell(104000) + cell(104000 + 260));
    EXPECT_EQ(line(text, 17), pad("MP switching time", 31) + cell(120000) + cell(120000 + 300));
    EXPECT_EQ(line(text, 2).substr(0, 40), pad("SRIWake start to DRAM train", 40));
    EXPECT_EQ(line(text, 15).substr(0, 39), pad("Post training configuration time", 39));
    EXPECT_EQ(line(text, 9).substr(0, 40), pad("TXFRAME  Train", 40));
    // A time stamp below the one before it shows as a large unsigned difference.
    m_mc->setSram(0, 0xFE00 + 4 * 80, m_mc->sram(0, 0xFE00 + 4 * 79) - 1);
    m_mc->setSram(0, 0xFE00 + 4 * 93, 0);
    EXPECT_TRUE(m_control->ReportTrainingTime(0));
    EXPECT_NE(line(out(), 16).find(std::to_string(0u - m_mc->sram(0, 0xFE00 + 4 * 80))), std::string::npos);
}

TEST_F(Tarsa21McTrainingReportsTest, MicrosecondRowsWithoutAMemoryClockShowNa)
{
    build(threeUmcs());
    ASSERT_TRUE(m_control->MCUcodeTrain());
    out();
    EXPECT_TRUE(command(77, 1));
    const std::string text = out();
    // The simulated GPU here has no clock model: the memory clock reads as 0.
    ASSERT_EQ(line(text, 0), "UCLK: 0.00");
    EXPECT_EQ(line(text, 2), pad("SRIWake start to DRAM train", 40) + "     n/a       n/a  ");
    EXPECT_EQ(line(text, 16), pad("Total Train time(us)", 29) + "     n/a       n/a  ");
    EXPECT_EQ(line(text, 17), pad("MP switching time(us)", 31) + "     n/a       n/a  ");
}

TEST_F(Tarsa21McTrainingReportsTest, HistoryShowsCountersFlagsAndTheFirmwareStep)
{
    build(threeUmcs());
    m_mc->setReg(0, Gddr6McModel::kMisc7, 0x00020005);
    m_mc->setReg(0, Gddr6McModel::kMisc8, 0xC0010000);
    m_mc->setReg(0, Gddr6McModel::kMisc9, 0xB0000012);
    m_mc->setReg(2, Gddr6McModel::kMisc9, 0xD0000000); // step 208: an empty name
    EXPECT_TRUE(command(63));
    const std::string text = out();
    std::string header = pad("UMC", 6) + "|" + pad("MISC7", 10) + "|" + pad("MISC8", 10) + "|" + pad("MISC9", 10) + "|" +
                         pad("# of Attempts", 14) + "|" + pad("# of Failures", 14) + "|" + pad("History", 14) + "|";
    const char* columns[] = {"WCK2CK train", "RXPHASE",     "RXFRAME",     "2nd RXPHASE",    "TXPHASE",
                             "TXFRAME",      "2nd TXPHASE", "WEDC-FRAME",  "ADR train",      "FCK Search",
                             "2nd RXFRAME",  "2nd TXFRAME", "BIST-dur-train", "Control Req", "UMC Idle"};
    for (const char* column : columns)
        header += pad(column, 14) + "|";
    header += pad("Training Breakpoint", 20) + "|" + pad("FW Progress Status", 20) + "|";
    EXPECT_EQ(line(text, 0), header);
    std::string umc0 = pad("UMC0", 6) + " " + pad("0x00020005", 10) + " " + pad("0xc0010000", 10) + " " +
                       pad("0xb0000012", 10) + " " + pad("5", 14) + " " + pad("2", 14) + " " + pad("0x00000000", 14) + " " +
                       pad("Fail", 14) + " ";
    for (int i = 0; i < 12; ++i)
        umc0 += pad("Pass", 14) + " ";
    umc0 += pad("Timeout", 14) + " " + pad("Time out", 14) + " " + pad("0x00000012", 20) + " " + pad("Train finish", 20) + " ";
    EXPECT_EQ(line(text, 1), umc0);
    EXPECT_EQ(line(text, 2).substr(0, 6), "UMC2  ");
    EXPECT_EQ(line(text, 2).substr(line(text, 2).size() - 21), std::string(21, ' '));
    EXPECT_EQ(text.find("UMC1 "), std::string::npos);

    const std::pair<std::uint8_t, std::string> steps[] = {
        {0, "Idle"}, {21, "ADR train"}, {176, "Train finish"}, {204, "FSM_Wakeup_slf_sri"}, {224, ""},
        {244, "Stutter wakeup error"}, {5, "UNKNOWN"}, {255, "UNKNOWN"}};
    for (const auto& [code, name] : steps) {
        char buffer[32] = "x";
        CTarsa21McControl::GetTrainingStepName(code, buffer);
        EXPECT_EQ(std::string(buffer), name) << int(code);
    }
}

TEST_F(Tarsa21McTrainingReportsTest, FailedAndTrainedChannelsFollowTheLastRuns)
{
    build(threeUmcs());
    // Every channel trained: the success report lists the active channels; the failed-channel report
    // decides by the EDC rates of counters that see no errors.
    EXPECT_TRUE(command(88));
    EXPECT_EQ(out(), "Training Success : All Channels (  A0  A1  C0  C1  )\n");
    EXPECT_TRUE(command(65, 0));
    EXPECT_TRUE(command(90));
    EXPECT_EQ(out(), "No failed channel detected!\n");
    // UMC 2 fails its training: its channels show in both reports, and the flags in the history.
    m_mc->failTraining(2);
    EXPECT_FALSE(m_control->MCUcodeTrain());
    out();
    EXPECT_TRUE(command(90));
    EXPECT_EQ(out(), "Failed Channels    : C0  C1  \n");
    EXPECT_TRUE(command(88));
    EXPECT_EQ(out(), "Training Success : A0  A1  \nTraining Fail    : C0  C1  \n");
    EXPECT_TRUE(command(63));
    const std::string history = out();
    EXPECT_NE(history.find("0x00000012" + std::string(11, ' ') + "RXPHASE P1"), std::string::npos);
}

} // namespace
} // namespace hvx::test
