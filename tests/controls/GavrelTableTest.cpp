// The Gavrel table base on legacy-layout tables (formats 3 and 5): import and export, text dump and
// override, lists, classification, the boot-state patch, and a bounded run of mutated tables and files.
#include "controls/GavrelTable.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

namespace hvx::test {
namespace {

void Put16(std::vector<std::uint8_t>& t, std::size_t at, std::uint32_t v)
{
    t[at] = static_cast<std::uint8_t>(v);
    t[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put24(std::vector<std::uint8_t>& t, std::size_t at, std::uint32_t v)
{
    Put16(t, at, v & 0xFFFF);
    t[at + 2] = static_cast<std::uint8_t>(v >> 16);
}
void Put32(std::vector<std::uint8_t>& t, std::size_t at, std::uint32_t v)
{
    Put16(t, at, v & 0xFFFF);
    Put16(t, at + 2, v >> 16);
}

// A legacy table: three modes (boot, operational, ULV) of two clock levels each over four clock-info
// entries, a memory-clock dependency table and the extended field. The test family keeps its mode count
// in byte 4 and the clock-info array's offset at bytes 15..16.
constexpr std::size_t kStates = 0x90, kNonClock = 0xA0, kClocks = 0xE0, kMclk = 0x130, kSize = 0x150;

std::vector<std::uint8_t> LegacyTable(std::uint8_t format)
{
    std::vector<std::uint8_t> t(kSize, 0);
    Put16(t, 0, kSize);
    t[2] = format;
    t[3] = 1;
    t[4] = 3;
    t[6] = 3;  // state entry: non-clock index + two clock-info indexes
    t[8] = 12; // non-clock entries of version 1
    Put16(t, 9, kStates);
    Put16(t, 13, kNonClock);
    Put16(t, 15, kClocks);
    Put16(t, 19, 0x80);
    Put16(t, 70, kMclk);
    Put32(t, 78, 0xCAFEF00D);
    const std::uint8_t states[3][3] = {{0, 0, 1}, {1, 2, 3}, {2, 1, 3}};
    std::memcpy(&t[kStates], states, sizeof states);
    Put16(t, kNonClock + 0 * 12, 0x0008); // boot
    Put16(t, kNonClock + 1 * 12, 0x0001); // operational
    t[kNonClock + 2 * 12 + 13] = 0x02;    // ULV: byte 13 bit 1 (reaches into the next entry's range)
    const std::uint32_t engine[4] = {30000, 50000, 80000, 0x123456};
    const std::uint32_t memory[4] = {40000, 40000, 100000, 0x0ABCDE};
    const std::uint32_t vddc[4] = {900, 900, 1000, 1000};
    const std::uint32_t vddci[4] = {850, 850, 900, 950};
    for (int i = 0; i < 4; ++i) {
        const std::size_t at = kClocks + 16 * i;
        Put24(t, at, engine[i]);
        Put24(t, at + 3, memory[i]);
        Put16(t, at + 6, vddc[i]);
        Put16(t, at + 8, vddci[i]);
        Put32(t, at + 12, 0x1000u + i);
    }
    t[kMclk] = 3;
    const std::uint32_t clocks[3] = {100000, 120000, 100000};
    for (int i = 0; i < 3; ++i)
        Put24(t, kMclk + 1 + 5 * i, clocks[i]);
    return t;
}

class TestTable : public CGavrelTable {
public:
    using CGavrelTable::CGavrelTable;
    void OnTableImported() override
    {
        m_ClockEntries.clear();
        std::uint32_t modes = 0, clocks = 0, stateArray = 0, stateSize = 0;
        Read8(4, modes);
        Read16(15, clocks);
        Read16(9, stateArray);
        Read8(6, stateSize);
        m_nModeCount = modes;
        for (std::uint32_t m = 0; m < modes; ++m) {
            const std::uint8_t* info = FindNonClockInfo(m);
            const bool boot = info && (info[0] & 0x08);
            for (std::uint32_t k = 1; k < stateSize; ++k) {
                std::uint32_t index = 0;
                if (!Read8(stateArray + m * stateSize + k, index))
                    continue;
                ClockEntry entry;
                entry.isBoot = boot;
                entry.state = static_cast<std::uint16_t>(m);
                entry.level = static_cast<std::int16_t>(k - 1);
                entry.arrayIndex = static_cast<std::uint16_t>(index);
                entry.offset = clocks + 16 * index;
                m_ClockEntries.push_back(entry);
            }
        }
    }
    bool IsSupportedRevision(std::uint32_t format, std::uint32_t) override { return format == 3 || format == 5; }
    CGavrelTable* Clone() override { return new TestTable(*this); }
    bool IsValueIdSupported(std::uint32_t) override { return false; }
    bool SetClockValue(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool GetClockValue(std::uint32_t, std::uint32_t, std::uint32_t*) override { return false; }
    bool GetClockValue(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t*) override { return false; }
    bool GetMaxClockValue(std::uint32_t, std::uint32_t*) override { return false; }
    bool HasVoltageLevels(std::uint32_t) override { return true; }
    bool SetVoltageValue(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    bool GetVoltageValue(std::uint32_t, std::uint32_t level, std::uint32_t* value) override
    {
        if (level >= 2)
            return false;
        *value = 700 + level;
        return true;
    }
    bool GetVoltageValue(std::uint32_t, std::uint32_t mode, std::uint32_t level, std::uint32_t* value) override
    {
        std::uint8_t* info = FindClockInfo(static_cast<std::uint16_t>(mode), static_cast<std::int16_t>(level));
        if (info == nullptr)
            return false;
        *value = info[6] | (info[7] << 8);
        return true;
    }
    bool SpareCheckC() override { return false; }
    bool GetModeText(char* buffer, std::uint32_t capacity, std::uint32_t mode, std::uint32_t) override
    {
        std::snprintf(buffer, capacity, "mode %u\n", mode);
        return true;
    }
    bool GetPPModeFromName(const std::string&, std::int32_t*) override { return false; }
    bool IsFanTableDefined() override { return false; }
};

class GavrelTableTest : public ControlLogTest {
protected:
    TempDir m_dir;
};

TEST_F(GavrelTableTest, DumpThenOverrideLeavesTheBytesUnchanged)
{
    for (std::uint8_t format : {3, 5}) {
        SCOPED_TRACE(int(format));
        const auto bytes = LegacyTable(format);
        TestTable table(nullptr);
        ASSERT_TRUE(table.ImportGavrelTable(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        const std::string file = m_dir.file("pptable.txt");
        ASSERT_TRUE(table.DumpToFile(file.c_str()));
        const std::string text = readFile(file);
        EXPECT_NE(text.find("[mode 1]\nClock Info Offset [0] = 2\nClock Info Offset [1] = 3\n\n"), std::string::npos);
        EXPECT_NE(text.find("[CLOCK ARRAY 3]\nEngine Clock = 1193046\nMemory Clock = 703710\nVDDC = 1000\n"),
                  std::string::npos);
        EXPECT_NE(text.find("Flags = 0x00001003\n"), std::string::npos);
        EXPECT_EQ(text.find("VDDCI = ") != std::string::npos, format == 5);
        ASSERT_TRUE(table.OverridePPTable(file.c_str()));
        EXPECT_EQ(std::vector<std::uint8_t>(table.GetTableData(), table.GetTableData() + table.GetTableSize()), bytes);
        // An edited value comes back into every clock entry of its array.
        std::string edited = text;
        edited.replace(edited.find("Engine Clock = 80000"), 20, "Engine Clock = 81000");
        writeFile(file, edited);
        ASSERT_TRUE(table.OverridePPTable(file.c_str()));
        EXPECT_EQ(table.GetTableData()[kClocks + 32] | (table.GetTableData()[kClocks + 33] << 8) |
                      (table.GetTableData()[kClocks + 34] << 16),
                  81000);
        EXPECT_TRUE(logHas("state [2]: ENG = 810 MEM = 1000 VDDC = 1"));
    }
}

TEST_F(GavrelTableTest, ValuesTooWideForTheirFieldAreRefused)
{
    const auto bytes = LegacyTable(5);
    TestTable table(nullptr);
    ASSERT_TRUE(table.ImportGavrelTable(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    const std::string file = m_dir.file("wide.txt");
    ASSERT_TRUE(table.DumpToFile(file.c_str()));
    for (const auto& [from, to] :
         std::vector<std::pair<std::string, std::string>>{{"Engine Clock = 30000", "Engine Clock = 16777216"},
                                                          {"VDDC = 1000", "VDDC = 65536"},
                                                          {"Engine Clock = 30000", "Engine Clock = -1"},
                                                          {"Flags = 0x00001003", "Flags = 0x100001003"}}) {
        std::string text = readFile(file);
        text.replace(text.find(from), from.size(), to);
        writeFile(m_dir.file("edited.txt"), text);
        EXPECT_FALSE(table.OverridePPTable(m_dir.file("edited.txt").c_str()));
        EXPECT_EQ(std::vector<std::uint8_t>(table.GetTableData(), table.GetTableData() + table.GetTableSize()), bytes);
    }
    EXPECT_TRUE(logHas("value does not fit its field"));
}

TEST_F(GavrelTableTest, ImportExportAndEdgeCases)
{
    TestTable table(nullptr);
    std::vector<std::uint8_t> zero(16, 0);
    zero[2] = 3;
    EXPECT_FALSE(table.ImportGavrelTable(zero.data(), 16));
    EXPECT_FALSE(table.IsTableValid());
    EXPECT_TRUE(logHas("CGavrelTable::ImportGavrelTable() - Unable to calculate PP table size."));
    auto bytes = LegacyTable(3);
    // The declared size may not pass the bytes given.
    EXPECT_FALSE(table.ImportGavrelTable(bytes.data(), static_cast<std::uint32_t>(bytes.size() - 1)));
    EXPECT_FALSE(table.IsTableValid());
    ASSERT_TRUE(table.ImportGavrelTable(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    EXPECT_TRUE(table.IsTableValid());
    std::vector<std::uint8_t> out(kSize);
    std::uint32_t length = kSize - 1;
    EXPECT_FALSE(table.ExportGavrelTable(out.data(), &length));
    EXPECT_EQ(length, kSize - 1);
    length = kSize + 10;
    EXPECT_TRUE(table.ExportGavrelTable(out.data(), &length));
    EXPECT_EQ(length, kSize);
    EXPECT_EQ(out, bytes);

    std::vector<std::uint32_t> list;
    EXPECT_EQ(table.GetVDDCIList(list), 0u);
    EXPECT_EQ(table.GetVDDCList(list), 2u); // 900, 1000 (the boot entries are left out)
    EXPECT_EQ(list, (std::vector<std::uint32_t>{1000, 900}));
    EXPECT_EQ(table.GetMclkList(list), 2u);
    EXPECT_EQ(list, (std::vector<std::uint32_t>{100000, 120000}));
    std::uint32_t extended = 0;
    EXPECT_TRUE(table.GetExtendedValue(&extended));
    EXPECT_EQ(extended, 0xCAFEF00Du);
    std::int16_t levels = 0;
    EXPECT_TRUE(table.GetNumDPMLevels(0, &levels));
    EXPECT_EQ(levels, 3);
    EXPECT_EQ(table.GetClassName(), "CGavrelTable");
    EXPECT_EQ(table.GetNonClockInfoVer(), 1u);
    EXPECT_FALSE(table.IsOperationalPPMode(0));
    EXPECT_TRUE(table.IsOperationalPPMode(1));
    EXPECT_FALSE(table.IsOperationalPPMode(2));
    EXPECT_FALSE(table.IsOperationalPPMode(3));
    EXPECT_TRUE(logHas("CGavrelTable::IsOperationalPPMode() - Boot mode : 0"));
    EXPECT_TRUE(logHas("CGavrelTable::IsOperationalPPMode() - ULV state : 2"));
    EXPECT_TRUE(logHas("CGavrelTable::IsOperationalPPMode() - requested mode invalid, mode = 3"));
    std::uint32_t max = 0;
    EXPECT_TRUE(table.GetMaxVoltageValue(0, &max));
    EXPECT_EQ(max, 1000u);
    std::int16_t mapped = 0;
    EXPECT_FALSE(table.GetMappedValue(7, &mapped));
    EXPECT_TRUE(table.SetMappedValue(7, -5));
    EXPECT_TRUE(table.SetEVVVoltage(7, -6));
    EXPECT_TRUE(table.GetMappedValue(7, &mapped));
    EXPECT_EQ(mapped, -6);
    std::ostringstream printed;
    printed << table;
    EXPECT_NE(printed.str().find("     size of table          = 336\n"), std::string::npos);
    EXPECT_NE(printed.str().find("mode 2\n"), std::string::npos);

    // The small fixed part: no memory clocks and no extended field.
    bytes[19] = 0x4D;
    TestTable small(nullptr);
    ASSERT_TRUE(small.ImportGavrelTable(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    EXPECT_EQ(small.GetMclkList(list), 0u);
    EXPECT_TRUE(logHas("CGavrelTable::GetMclkList() - Table size is less than BRANOX_PPLIB_GAVRELTABLE4."));
    EXPECT_FALSE(small.GetExtendedValue(&extended));
    EXPECT_EQ(extended, 0u);

    const std::string bin = m_dir.file("table.bin");
    EXPECT_TRUE(table.WriteBinaryFile(bin.c_str()));
    TestTable reread(nullptr);
    EXPECT_TRUE(reread.ReadBinaryFile(bin.c_str()));
    EXPECT_EQ(reread.GetTableSize(), kSize);
    EXPECT_FALSE(reread.ReadBinaryFile(m_dir.file("none.bin").c_str()));
}

TEST_F(GavrelTableTest, DumpValidations)
{
    const auto bytes = LegacyTable(5);
    TestTable table(nullptr);
    ASSERT_TRUE(table.ImportGavrelTable(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    const std::string file = m_dir.file("dump.txt");
    ASSERT_TRUE(table.DumpToFile(file.c_str()));
    EXPECT_TRUE(table.ValidateVDDCInDumpFile(file.c_str()));
    EXPECT_TRUE(table.ValidateVDDCIInDumpFile(file.c_str()));
    const std::string text = readFile(file);
    struct Case {
        std::string from, to;
        bool vddc, vddci;
    };
    for (const Case& c :
         {Case{"VDDC = 1000", "VDDC = 65281", true, true}, Case{"VDDC = 1000", "VDDC = 65283", false, true},
          Case{"VDDCI = 950", "VDDCI = 65283", true, true}, Case{"VDDCI = 950", "VDDCI = 123", true, false}}) {
        std::string edited = text;
        edited.replace(edited.find(c.from), c.from.size(), c.to);
        writeFile(file, edited);
        EXPECT_EQ(table.ValidateVDDCInDumpFile(file.c_str()), c.vddc) << c.to;
        EXPECT_EQ(table.ValidateVDDCIInDumpFile(file.c_str()), c.vddci) << c.to;
    }
    EXPECT_FALSE(table.ValidateVDDCInDumpFile(m_dir.file("missing.txt").c_str()));
}

TEST_F(GavrelTableTest, BootStatePatchFromTheFirmwareInfo)
{
    std::vector<std::uint8_t> image(0x400, 0);
    Put16(image, 0x48, 0x100);
    Put16(image, 0x100 + 0x20, 0x140);
    Put16(image, 0x140 + 4 + 2 * 4, 0x200);
    image[0x202] = 2;
    image[0x203] = 1;
    Put32(image, 0x200 + 12, 0x01011170); // engine clock, low 24 bits used
    Put32(image, 0x200 + 20, 0x00022220);
    Put16(image, 0x200 + 86, 1150);
    const auto bytes = LegacyTable(5);
    TestTable table(image.data(), static_cast<std::uint32_t>(image.size()));
    ASSERT_TRUE(table.ImportGavrelTable(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    ASSERT_TRUE(table.PatchBootState());
    const std::uint8_t* boot = table.FindClockInfo(0, 0);
    ASSERT_NE(boot, nullptr);
    EXPECT_EQ(boot[0] | (boot[1] << 8) | (boot[2] << 16), 0x011170);
    EXPECT_EQ(boot[3] | (boot[4] << 8) | (boot[5] << 16), 0x022220);
    EXPECT_EQ(boot[6] | (boot[7] << 8), 1150);
    EXPECT_EQ(boot[8] | (boot[9] << 8), 950); // the largest VDDCI
    const std::uint8_t* operational = table.FindClockInfo(1, 0);
    EXPECT_EQ(operational[6] | (operational[7] << 8), 1000);

    image[0x202] = 1;
    image[0x203] = 3;
    TestTable old(image.data(), static_cast<std::uint32_t>(image.size()));
    ASSERT_TRUE(old.ImportGavrelTable(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    EXPECT_FALSE(old.PatchBootState());
    EXPECT_TRUE(logHas("PatchBootState() - Invalid TableFormatRevision or TableContentRevision"));
    // An empty or truncated firmware-info entry is no table.
    Put16(image, 0x140 + 4 + 2 * 4, 0);
    TestTable none(image.data(), static_cast<std::uint32_t>(image.size()));
    EXPECT_FALSE(none.PatchBootState());
    TestTable truncated(image.data(), 0x210);
    EXPECT_FALSE(truncated.PatchBootState());
    EXPECT_TRUE(logHas("PatchBootState() - failed to retrieve BRANOX_FIRMWARE_INFO_V1_4 ptr"));
}

// Random byte changes in the table and in the dump file: every operation stays inside the copy (the
// sanitizers watch) and a failed override leaves the table as it was.
TEST_F(GavrelTableTest, MutatedTablesAndFilesStayInBounds)
{
    std::mt19937 random(20261217);
    const std::string file = m_dir.file("m.txt");
    for (int round = 0; round < 300; ++round) {
        auto bytes = LegacyTable(round % 2 ? 5 : 3);
        const int changes = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < changes; ++i)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        TestTable table(nullptr);
        if (!table.ImportGavrelTable(bytes.data(), static_cast<std::uint32_t>(bytes.size())))
            continue;
        std::vector<std::uint32_t> list;
        table.GetVDDCList(list);
        table.GetVDDCIList(list);
        table.GetMclkList(list);
        table.GetNonClockInfoVer();
        for (std::uint32_t m = 0; m < 4; ++m)
            table.IsOperationalPPMode(m);
        table.GetStateEntry(0, table.GetTableData());
        table.DumpToFile(file.c_str());
        std::string text = readFile(file);
        for (int i = 0; i < changes && !text.empty(); ++i)
            text[random() % text.size()] = "0123456789 =xZ\n-"[random() % 16];
        writeFile(file, text);
        const std::vector<std::uint8_t> before(table.GetTableData(), table.GetTableData() + table.GetTableSize());
        if (!table.OverridePPTable(file.c_str())) {
            EXPECT_EQ(std::vector<std::uint8_t>(table.GetTableData(), table.GetTableData() + table.GetTableSize()),
                      before);
        }
        table.ValidateVDDCInDumpFile(file.c_str());
        table.ValidateVDDCIInDumpFile(file.c_str());
    }
}

} // namespace
} // namespace hvx::test
