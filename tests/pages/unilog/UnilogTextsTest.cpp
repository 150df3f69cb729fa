// The unified log's texts: value formats by type code, versions, numbers, joins and trims, and the CSV
// cells of header and data lines with their order and quoting.
#include "UnilogTestSupport.h"

#include "unilog/UnilogFormat.h"

#include <cstring>

namespace hvx::test {

namespace {

struct FormatCase {
    const char* name;
    std::uint32_t type;
    std::vector<std::uint8_t> bytes;
    std::int32_t length;
    std::int32_t precision;
    const char* text; // null: the call fails
};

template <typename T>
std::vector<std::uint8_t> bytesOf(T value)
{
    std::vector<std::uint8_t> b(sizeof value + 8, 0);
    std::memcpy(b.data(), &value, sizeof value);
    return b;
}

} // namespace

TEST(UnilogFormat, ValueTextsByTypeCode)
{
    const FormatCase cases[] = {
        {"float 1.5 with 3 decimals", 0, bytesOf(1.5f), 4, 3, "1.500"},
        {"float with precision 0", 0, bytesOf(2.0f), 4, 0, "2"},
        {"double 2.0 with precision 0", 1, bytesOf(2.0), 8, 0, "2"},
        {"double uses all 8 bytes", 1, bytesOf(1234567.125), 8, 3, "1234567.125"},
        {"signed 32 of all ones", 2, bytesOf(0xFFFFFFFFu), 4, 0, "-1"},
        {"unsigned 32 of all ones", 3, bytesOf(0xFFFFFFFFu), 4, 0, "4294967295"},
        {"signed 16", 4, bytesOf(static_cast<std::int16_t>(-2)), 2, 0, "-2"},
        {"unsigned 16", 5, bytesOf(static_cast<std::uint16_t>(65535)), 2, 0, "65535"},
        {"signed 64", 8, bytesOf(static_cast<std::int64_t>(-5000000000LL)), 8, 0, "-5000000000"},
        {"unsigned 64", 9, bytesOf(static_cast<std::uint64_t>(18446744073709551615ULL)), 8, 0, "18446744073709551615"},
        {"signed 8 is a number", 10, bytesOf(static_cast<std::int8_t>(-3)), 1, 0, "-3"},
        {"unsigned 8 is a number", 11, bytesOf(static_cast<std::uint8_t>(200)), 1, 0, "200"},
        {"character", 12, bytesOf(static_cast<std::uint8_t>('Q')), 1, 0, "Q"},
        {"flag set", 13, bytesOf(static_cast<std::uint8_t>(7)), 1, 0, "1"},
        {"flag clear", 13, bytesOf(static_cast<std::uint8_t>(0)), 1, 0, "0"},
        {"string up to its NUL", 17, {'a', 'b', 0, 'c', 0}, 5, 0, "ab"},
        {"string cut at its length", 17, {'a', 'b', 'c', 'd', 0}, 3, 0, "abc"},
        {"version of 3 parts", 18, bytesOf(0x00011203u), 4, 3, "1.18.3"},
        {"version of 4 parts", 18, bytesOf(0x00011203u), 4, 4, "0.1.18.3"},
        {"version with a top byte", 18, bytesOf(0x01000000u), 4, 3, "1.0.0.0"},
        {"code 6 is unknown", 6, bytesOf(1u), 4, 0, nullptr},
        {"code 7 is unknown", 7, bytesOf(1u), 4, 0, nullptr},
        {"code 14 is unknown", 14, bytesOf(1u), 4, 0, nullptr},
        {"code 19 is unknown", 19, bytesOf(1u), 4, 0, nullptr},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = QStringLiteral("before");
        const bool ok = unilog::FormatValue(c.bytes.data(), c.type, c.length, c.precision, &text);
        if (c.text) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(text.toStdString(), c.text);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(text.toStdString(), "before");
        }
    }
    QString text;
    EXPECT_FALSE(unilog::FormatValue(nullptr, 3, 4, 0, &text));
    const std::uint32_t v = 1;
    EXPECT_FALSE(unilog::FormatValue(&v, 3, 4, 0, nullptr));
}

TEST(UnilogFormat, InitialTextsNumbersAndTrims)
{
    struct Case {
        std::uint32_t type;
        std::int32_t precision;
        const char* text;
    };
    for (const Case& c : {Case{12, 0, "---"}, Case{17, 0, "---"}, Case{18, 3, "---"}, Case{2, 0, "0"}, Case{11, 0, "0"},
                          Case{9, 0, "0"}, Case{0, 0, "0"}, Case{1, 2, "0.00"}, Case{1, 3, "0.000"}}) {
        QString text;
        EXPECT_TRUE(unilog::InitialText(c.type, c.precision, &text)) << c.type;
        EXPECT_EQ(text.toStdString(), c.text) << c.type;
    }
    for (std::uint32_t refused : {6u, 7u, 13u, 14u, 15u, 16u, 19u}) {
        QString text;
        EXPECT_FALSE(unilog::InitialText(refused, 0, &text)) << refused;
    }
    EXPECT_EQ(unilog::ToHex(0x73BF, true).toStdString(), "0x73bf");
    EXPECT_EQ(unilog::ToHex(0, false).toStdString(), "0");
    EXPECT_EQ(unilog::ToHex(static_cast<std::uint32_t>(-1), true).toStdString(), "0xffffffff");
    EXPECT_EQ(unilog::ToDecimal(-12).toStdString(), "-12");
    EXPECT_EQ(unilog::Join({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral(",")).toStdString(), "a,b,");
    EXPECT_EQ(unilog::Join({}, QStringLiteral(",")).toStdString(), "");
    EXPECT_EQ(unilog::Trim(QStringLiteral(" \t x y \r\n")).toStdString(), "x y");
    char buffer[16];
    unilog::FormatVersion(0xFFFFFFFFu, 4, buffer);
    EXPECT_STREQ(buffer, "255.255.255.255");
}

TEST(UnilogFormat, CsvCellsAreQuotedOnlyWhenTheyMustBe)
{
    EXPECT_EQ(unilog::CsvCell(QStringLiteral("GPU0 TDP A Cur")).toStdString(), "GPU0 TDP A Cur");
    EXPECT_EQ(unilog::CsvCell(QStringLiteral("a,b")).toStdString(), "\"a,b\"");
    EXPECT_EQ(unilog::CsvCell(QStringLiteral("say \"hi\"")).toStdString(), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(unilog::CsvCell(QStringLiteral("two\nlines")).toStdString(), "\"two\nlines\"");
    EXPECT_EQ(unilog::CsvCell(QStringLiteral("cr\r")).toStdString(), "\"cr\r\"");
}

class UnilogCsvLineTest : public UnilogTest {};

TEST_F(UnilogCsvLineTest, CellsRunByColumnThenByParameter)
{
    m_fake.devices = {simpleGpu()};
    UnilogCore& c = core();
    c.m_console = true;
    ASSERT_TRUE(c.FindDevices());
    ASSERT_TRUE(c.LoadSetup());
    UnilogDevice& gpu = *c.m_devices[0];
    ASSERT_EQ(gpu.groups.size(), 1u);
    UnilogGroup& tdp = *gpu.groups[0];
    tdp.enabled = true;
    gpu.shownGroups = {&tdp};
    QString header;
    c.BuildCsvLine(true, header);
    EXPECT_EQ(header.toStdString(),
              "GPU0 (0x73bf) [FW 85.101.0],GPU0 TDP A Cur,GPU0 TDP B Cur,GPU0 TDP A Max,GPU0 TDP B Max,");
    QString data;
    c.BuildCsvLine(false, data);
    EXPECT_EQ(data.toStdString(), "GPU0 (0x73bf),0,0,0,0,");
    // A disabled group gives only the device cell; no shown group gives nothing.
    tdp.enabled = false;
    c.BuildCsvLine(true, header);
    EXPECT_EQ(header.toStdString(), "GPU0 (0x73bf) [FW 85.101.0],");
    gpu.shownGroups.clear();
    c.BuildCsvLine(true, header);
    EXPECT_EQ(header.toStdString(), "");
}

TEST_F(UnilogCsvLineTest, AwkwardLabelsStayInTheirColumns)
{
    FakeDevice d = simpleGpu();
    d.components[kUnilogPM].variables[0].parameter = "A,\"x\"";
    d.components[kUnilogPM].variables[2].parameter = "A,\"x\"";
    m_fake.devices = {d};
    UnilogCore& c = core();
    c.m_console = true;
    ASSERT_TRUE(c.FindDevices());
    ASSERT_TRUE(c.LoadSetup());
    UnilogGroup& tdp = *c.m_devices[0]->groups[0];
    tdp.enabled = true;
    c.m_devices[0]->shownGroups = {&tdp};
    QString header;
    c.BuildCsvLine(true, header);
    EXPECT_EQ(header.toStdString(), "GPU0 (0x73bf) [FW 85.101.0],\"GPU0 TDP A,\"\"x\"\" Cur\",GPU0 TDP B Cur,"
                                    "\"GPU0 TDP A,\"\"x\"\" Max\",GPU0 TDP B Max,");
}

TEST_F(UnilogCsvLineTest, DescriptionLinesAreDistinctAndCutBeforeTheDeviceId)
{
    FakeDevice a = simpleGpu(1), b = simpleGpu(2);
    a.aux = "pkg";
    b.idString = "Tarsa21 graphics";
    m_fake.devices = {a, b};
    UnilogCore& c = core();
    ASSERT_TRUE(c.FindDevices());
    EXPECT_EQ(c.m_devices[0]->description.toStdString(),
              "GPU0: Tarsa21 graphics (pkg), DID: 0x73bf,  FW: 85.101.0,  PM Table: V35");
    c.m_selectedKeys = QStringList{QStringLiteral("root/GPU0"), QStringLiteral("root/GPU1"), QStringLiteral("root/GPU0")};
    c.m_logFileName = QStringLiteral("desc.csv");
    c.OpenLogFile();
    c.WriteDeviceLines();
    c.CloseLogFile();
    EXPECT_EQ(readFile(baseFile("desc.csv")), "GPU0: Tarsa21 graphics (pkg), \nGPU1: Tarsa21 graphics, \n");
}

} // namespace hvx::test
