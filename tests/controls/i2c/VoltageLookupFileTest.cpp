// The voltage lookup file from real files in a scratch directory: separators, blank and short lines,
// missing voltages, codes out of range, the nearest-code search and a randomized round trip.
#include "../ControlsTestSupport.h"

#include "controls/i2c/VoltageLookupFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace hvx::test {
namespace {

class VoltageLookupFileTest : public ControlLogTest {
protected:
    CVoltageLookupFile file(const std::string& text)
    {
        const std::string path = m_dir.file("lookup" + std::to_string(m_files++) + ".txt");
        writeFile(path, text);
        return CVoltageLookupFile(path.c_str());
    }
    TempDir m_dir;
    int m_files = 0;
};

struct ParseCase {
    const char* text;
    std::vector<std::pair<std::int32_t, float>> entries;
};

TEST_F(VoltageLookupFileTest, LinesGiveEntriesInFileOrder)
{
    const ParseCase cases[] = {
        {"512: 0.9000\n", {{512, 0.9f}}},
        {"512 - 0.9000\n", {{512, 0.9f}}},
        {"512;0.9\n", {{512, 0.9f}}},
        {"512 0.9\n", {{512, 0.9f}}},
        {"512 -0.9\n", {{512, 0.9f}}}, // a dash separates, it is never a sign
        {"  ::512::0.5\r\n", {{512, 0.5f}}},
        {"\n100 0.75\n\n   \n200 1.25", {{100, 0.75f}, {200, 1.25f}}}, // blank lines add nothing
        {"100 0.75\n200\n", {{100, 0.75f}, {200, 0.75f}}},                // no voltage: the previous one
        {"300\n", {{300, 0.0f}}},
        {"abc 0.5\n", {{0, 0.5f}}}, // a word where the code stands is code 0
        {"12ab 0.5\n", {{12, 0.5f}}},
        {"1500 0.9\n1023 1.0\n", {{1023, 1.0f}}}, // above 1023: skipped, never masked
        {"99999999999999999999 0.9\n", {}},
        {"7", {}},             // a one-character line
        {"7\n", {{7, 0.0f}}}, // two characters: a code
    };
    for (const auto& c : cases) {
        const auto entries = file(c.text).ReadEntries();
        ASSERT_EQ(entries.size(), c.entries.size()) << c.text;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].code, c.entries[i].first) << c.text;
            EXPECT_EQ(entries[i].voltage, static_cast<double>(c.entries[i].second)) << c.text;
        }
    }
    EXPECT_TRUE(logHas("above 1023"));
}

TEST_F(VoltageLookupFileTest, LongLinesAreReadInPieces)
{
    // 255 characters make one piece; the rest of the line is a piece of its own.
    std::string line = "100 0.5";
    line += std::string(255 - line.size(), ' ');
    const auto entries = file(line + "200 0.7\n").ReadEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].code, 200);
}

TEST_F(VoltageLookupFileTest, LookupsFindTheNearestEntry)
{
    auto lookup = file("100 0.75\n200 1.25\n");
    double v = 0;
    EXPECT_TRUE(lookup.GetVoltageForCode(200, v));
    EXPECT_EQ(v, 1.25);
    EXPECT_FALSE(lookup.GetVoltageForCode(150, v));
    EXPECT_TRUE(logHas("No matching value in Voltage Lookup file."));
    const std::pair<double, std::uint32_t> found[] = {{0.75, 100}, {1.1, 200}, {1.0, 100}, {1.25, 200}};
    for (auto [volts, code] : found) {
        std::uint32_t c = 12345;
        EXPECT_TRUE(lookup.GetCodeForVoltage(volts, c)) << volts;
        EXPECT_EQ(c, code) << volts;
    }
    for (double volts : {0.5, 1.5, std::nan("")}) {
        std::uint32_t c = 12345;
        EXPECT_FALSE(lookup.GetCodeForVoltage(volts, c)) << volts;
        EXPECT_EQ(c, 12345u);
    }
    // The three-entry table of the potentiometer driver.
    auto three = file("100: 0.80\n200: 0.90\n300: 1.00\n");
    std::uint32_t c = 0;
    EXPECT_TRUE(three.GetCodeForVoltage(0.86, c));
    EXPECT_EQ(c, 200u);
    EXPECT_FALSE(three.GetCodeForVoltage(0.75, c));
    EXPECT_FALSE(three.GetCodeForVoltage(1.05, c));
    EXPECT_TRUE(three.GetVoltageForCode(200, v));
    EXPECT_EQ(v, static_cast<double>(0.90f));
}

TEST_F(VoltageLookupFileTest, MissingPathOrFileFailsEveryLookup)
{
    CVoltageLookupFile none;
    double v = 0;
    std::uint32_t c = 0;
    EXPECT_FALSE(none.GetVoltageForCode(0, v));
    EXPECT_FALSE(none.GetCodeForVoltage(0.9, c));
    EXPECT_TRUE(logHas("Voltage Lookup file is expected."));
    EXPECT_FALSE(logHas("No matching value"));

    // The path is copied: the caller's text may go away.
    std::string path = m_dir.file("absent.txt");
    CVoltageLookupFile absent(path.c_str());
    path.assign("changed");
    EXPECT_EQ(absent.GetPath(), m_dir.file("absent.txt"));
    EXPECT_TRUE(absent.ReadEntries().empty());
    EXPECT_FALSE(absent.GetCodeForVoltage(0.9, c));
    EXPECT_TRUE(logHas("No matching value in Voltage Lookup file."));

    // A path stored later takes effect at the next lookup.
    const std::string real = m_dir.file("real.txt");
    writeFile(real, "5 0.6\n");
    absent.SetPath(real.c_str());
    EXPECT_TRUE(absent.GetVoltageForCode(5, v));
    EXPECT_EQ(v, static_cast<double>(0.6f));
}

TEST_F(VoltageLookupFileTest, RandomFilesReadBackAndSearchLikeABruteForce)
{
    std::mt19937 random(24);
    const char* separators[] = {": ", " ", " - ", ";", " -", "-", ":"};
    for (int round = 0; round < 40; ++round) {
        const int n = 1 + static_cast<int>(random() % 12);
        std::string text;
        std::vector<VoltageLookupEntry> expected;
        for (int i = 0; i < n; ++i) {
            const int code = static_cast<int>(random() % 1024);
            const double volts = static_cast<float>((random() % 20000) / 10000.0);
            char line[64];
            std::snprintf(line, sizeof line, "%d%s%.4f\n", code, separators[random() % 7], volts);
            text += line;
            if (random() % 4 == 0)
                text += "\n";
            expected.push_back({code, static_cast<double>(static_cast<float>(std::atof(std::strchr(line, '.') - 1)))});
        }
        const auto lookup = file(text);
        const auto entries = lookup.ReadEntries();
        ASSERT_EQ(entries.size(), expected.size()) << text;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            ASSERT_EQ(entries[i].code, expected[i].code) << text;
            ASSERT_EQ(entries[i].voltage, expected[i].voltage) << text;
        }
        double lowest = 1e9, highest = -1e9;
        for (const auto& e : expected) {
            lowest = std::min(lowest, e.voltage);
            highest = std::max(highest, e.voltage);
        }
        const double wanted = (random() % 22000) / 10000.0 - 0.1;
        std::uint32_t code = 9999;
        const bool ok = lookup.GetCodeForVoltage(wanted, code);
        ASSERT_EQ(ok, wanted >= lowest && wanted <= highest) << text << wanted;
        if (ok) {
            // The answer is an entry at the smallest distance among the entries enclosing the wanted voltage.
            double best = 1e9;
            for (const auto& e : expected)
                best = std::min(best, std::fabs(e.voltage - wanted));
            bool matches = false;
            for (const auto& e : expected)
                matches |= e.code == static_cast<std::int32_t>(code) && std::fabs(std::fabs(e.voltage - wanted) - best) < 1e-12;
            EXPECT_TRUE(matches) << text << wanted << " -> " << code;
        }
    }
}

} // namespace
} // namespace hvx::test
