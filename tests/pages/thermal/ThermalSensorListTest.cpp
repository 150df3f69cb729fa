// The sensor-list file: the reader's grammar line by line, and loading enabling the first match only.
#include "FakeSensor.h"
#include "ThermalPageFixture.h"

#include <fstream>

namespace hvx::test {
namespace {

TEST(ThermalSensorListGrammar, LinesThatMatchAndLinesThatDoNot)
{
    struct Case {
        const char* line;
        bool ok;
        int index;
        const char* name;
    };
    const Case cases[] = {
        {"0,\"VDDC (V)\"", true, 0, "VDDC (V)"},
        {" \t 1 , \t\"A b\"  rest ignored\r", true, 1, "A b"},
        {"+0,\"x\"", true, 0, "x"},
        {"-1,\"FAN Speed [RPM]\"", true, -1, "FAN Speed [RPM]"},
        {"007,\"x\"", true, 7, "x"},
        {"2147483647,\"x\"", true, 2147483647, "x"},
        {"-2147483648,\"x\"", true, -2147483647 - 1, "x"},
        {"2147483648,\"x\"", false, 0, ""},
        {"99999999999999999999,\"x\"", false, 0, ""},
        {"0,\"\"", false, 0, ""},
        {"0,\"unterminated", false, 0, ""},
        {"0 \"x\"", false, 0, ""},
        {"0,x", false, 0, ""},
        {",\"x\"", false, 0, ""},
        {"+,\"x\"", false, 0, ""},
        {"", false, 0, ""},
        {"# comment", false, 0, ""},
        {"0,\"a\"b\"", true, 0, "a"},
    };
    for (const Case& c : cases) {
        int index = 12345;
        std::string name;
        EXPECT_EQ(CThermalSensorWidget::ParseSensorListLine(c.line, index, name), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(index, c.index) << c.line;
            EXPECT_EQ(name, c.name) << c.line;
        }
    }
}

class ThermalSensorListTest : public ThermalPageTest {};

TEST_F(ThermalSensorListTest, LoadEnablesTheFirstExactMatchAndExportRoundTrips)
{
    TestThermalPage& p = page();
    FakeSensor a(nullptr, "Fan", "RPM", 0), twin(nullptr, "Fan", "RPM", 0), other(nullptr, "Fan", "RPM", 1),
        spaced(nullptr, "A  B", "C", 0), quoted(nullptr, "say \"hi\"", "C", 0);
    p.m_Sensors = {&a, &twin, &other, &spaced, &quoted};
    EXPECT_FALSE(p.LoadSensorList(workFile("absent.txt")));
    {
        std::ofstream list(workFile("list.txt"), std::ios::binary);
        list << "0,\"Fan\"\n"     // the first of the two GPU 0 fans only
             << "1,\"fan\"\n"     // case differs
             << "0,\"A B\"\n"     // inner blanks differ
             << "5,\"Fan\"\n"     // no such GPU
             << "0,\"say \"hi\"\"\n";
    }
    ASSERT_TRUE(p.LoadSensorList(workFile("list.txt")));
    EXPECT_TRUE(a.IsEnabled());
    EXPECT_FALSE(twin.IsEnabled());
    EXPECT_FALSE(other.IsEnabled());
    EXPECT_FALSE(spaced.IsEnabled());
    EXPECT_FALSE(quoted.IsEnabled());

    // Export, then load into fresh sensors: exactly the exportable ones come back (the quoted name cannot).
    p.m_Sensors = {&other, &spaced, &quoted};
    ASSERT_TRUE(p.ExportSensorList(workFile("export.txt")));
    EXPECT_EQ(read("export.txt"), "1,\"Fan\"\n0,\"A  B\"\n0,\"say \"hi\"\"\n");
    FakeSensor other2(nullptr, "Fan", "RPM", 1), spaced2(nullptr, "A  B", "C", 0), quoted2(nullptr, "say \"hi\"", "C", 0),
        unlisted(nullptr, "VDDC (V)", "V", 0);
    p.m_Sensors = {&unlisted, &other2, &spaced2, &quoted2};
    ASSERT_TRUE(p.LoadSensorList(workFile("export.txt")));
    EXPECT_FALSE(unlisted.IsEnabled());
    EXPECT_TRUE(other2.IsEnabled());
    EXPECT_TRUE(spaced2.IsEnabled());
    EXPECT_FALSE(quoted2.IsEnabled());
    p.m_Sensors.clear();
    EXPECT_FALSE(p.ExportSensorList(workFile("no/dir/x.txt")));
}

} // namespace
} // namespace hvx::test
