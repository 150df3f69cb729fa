// The ring-oscillator capture base: definition readers, configuration tables, the JTAG master sequence
// against a register model, the raw chain and its decode, and the CSV logs.
#include "device/ROCapture.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <sstream>

#include "device/ROCaptureFixture.h"

namespace hvx::test {
namespace {

// The base with its protected chain state reachable.
struct BaseControl : CROCaptureControl {
    using CROCaptureControl::CROCaptureControl;
    void ResetChain()
    {
        m_vRORawData.assign(1, 0);
        m_nRawBitPosition = 0;
    }
    std::uint32_t Position() const { return m_nRawBitPosition; }
    void SetRaw(std::vector<std::uint32_t> words) { m_vRORawData = std::move(words); }
};

// The JTAG master: data (97), command (98), data out (100), control and status (101, done in bit 1).
struct MasterModel {
    unsigned doneAfter = 1; // the status shows done on this read after a write
    bool neverDone = false;
    unsigned sinceWrite = 0;
    unsigned statusReads = 0;
    unsigned dataOutReads = 0;
    std::vector<std::uint32_t> data, commands, controls;
    std::deque<std::uint32_t> outs;                   // answers of data-out reads first
    // Else the word of the command count, the last data word and the command.
    std::function<std::uint32_t(std::size_t, std::uint32_t, std::uint32_t)> word;
    std::uint32_t current = 0;

    void attach(hvx::platform::sim::RegisterSpace& regs)
    {
        regs.reg(97 * 4).onWrite([this](std::uint64_t, unsigned, std::uint64_t v) {
            data.push_back(std::uint32_t(v));
            sinceWrite = 0;
        });
        regs.reg(98 * 4).onWrite([this](std::uint64_t, unsigned, std::uint64_t v) {
            commands.push_back(std::uint32_t(v));
            sinceWrite = 0;
            if (word)
                current = word(commands.size(), data.empty() ? 0 : data.back(), std::uint32_t(v));
        });
        regs.reg(101 * 4).onWrite([this](std::uint64_t, unsigned, std::uint64_t v) {
            controls.push_back(std::uint32_t(v));
            sinceWrite = 0;
        });
        regs.reg(101 * 4).onRead([this](std::uint64_t, unsigned) -> std::uint64_t {
            ++statusReads;
            ++sinceWrite;
            return (!neverDone && sinceWrite >= doneAfter) ? 2 : 0;
        });
        regs.reg(100 * 4).onRead([this](std::uint64_t, unsigned) -> std::uint64_t {
            ++dataOutReads;
            if (!outs.empty()) {
                const std::uint32_t v = outs.front();
                outs.pop_front();
                return v;
            }
            return current;
        });
    }
};

class ROCaptureBase : public ROCaptureFixture {
protected:
    void configure(hvx::platform::sim::MachineBuilder&) override {}
    void SetUp() override
    {
        ROCaptureFixture::SetUp();
        m_master.attach(*m_regs);
    }
    void types(const std::string& text) { writeFile(m_config.file("pardell_ROS_INSTANCES.csv"), text); }
    void instances(const std::string& text) { writeFile(m_config.file("pardell_RO_LIST.csv"), text); }
    // Twenty types and the given instances.
    void twentyTypes()
    {
        std::string text = "; types\n";
        for (int i = 0; i < 20; ++i)
            text += std::to_string(i) + ", type" + std::to_string(i) + "\n";
        types(text);
    }
    MasterModel m_master;
    ROTestDevice m_device;
};

// ---- Readers.

struct ReaderCase {
    const char* name;
    bool typeFile; // else the instance file
    std::string text;
    bool result;
    std::vector<std::string> names; // records read (failed line included)
    std::vector<std::uint32_t> ids;
    std::vector<const char*> messages;
};

TEST_F(ROCaptureBase, DefinitionReadersFollowTheLineAndFieldRules)
{
    const std::string longLine(300, 'a');
    const std::vector<ReaderCase> cases = {
        {"comment and empty line", true, "; list\n\n0, ringA\n1, ringB\n", true, {"ringA", "ringB"}, {0, 1}, {}},
        {"one field", true, "7\n", false, {""}, {7},
         {"CRegCaptureControl::LoadROSTypeDefiniton() - not enough tokens detected = 1"}},
        {"bad id", true, "x7, ring\n0, later\n", false, {"ring"}, {0},
         {"LoadROSTypeDefiniton() : lexical_cast error on ROS Type ID : bad lexical cast"}},
        {"minus one", true, "-1, ring\n", true, {"ring"}, {4294967295u}, {}},
        {"carriage return only", true, "0, a\r\n\r\n", false, {"a", ""}, {0, 0},
         {"CRegCaptureControl::LoadROSTypeDefiniton() - not enough tokens detected = 0"}},
        {"blanks and commas only", true, " , ,\n0,,a\n", true, {"a"}, {0}, {}},
        {"quoted comma", true, "3, 'ring, slow'\n4 \"b c\"\n", true, {"ring, slow", "b c"}, {3, 4}, {}},
        {"extra field", true, "5, ring, extra\n", true, {"ring"}, {5}, {}},
        {"long line", true, "0, a\n" + longLine + "\n1, b\n", false, {"a"}, {0},
         {"CROCaptureControl::LoadROSTypeDefiniton() - line longer than 255 characters at line 2"}},
        {"instance line", false, "17, sp_100, 3.25, 11.5\n", true, {"sp_100"}, {17}, {}},
        {"three instance fields", false, "12, ro_a, 1.5\n", false, {"ro_a"}, {12},
         {"CRegCaptureControl::LoadROInstanceDefinition() - not enough tokens detected = 3"}},
        {"bad x", false, "1, a, x1, 2\n", false, {"a"}, {1},
         {"LoadROInstanceDefinition() : lexical_cast error on RO Instance X coordinate : bad lexical cast"}},
        {"bad y", false, "1, a, 2, 2y\n", false, {"a"}, {1},
         {"LoadROInstanceDefinition() : lexical_cast error on RO Instance Y coordinate : bad lexical cast"}},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        CToolLog::ResetForTests();
        CToolLog::SetTargetPath(m_logDir.path() + "/");
        CToolLog::Instance().SetLevel(4);
        std::filesystem::remove(m_logDir.file("TOOL.LOG"));
        BaseControl control(&m_device);
        writeFile(m_config.file("list.csv"), c.text);
        std::vector<std::string> names;
        std::vector<std::uint32_t> ids;
        if (c.typeFile) {
            EXPECT_EQ(control.LoadROSTypeDefiniton("list.csv"), c.result);
            for (const auto& t : control.ROSTypes()) {
                names.push_back(t.name);
                ids.push_back(t.id);
                EXPECT_EQ(t.en_count, 25);
                EXPECT_EQ(t.config_id, 0u);
                EXPECT_EQ(t.en_count_min, 2);
                EXPECT_EQ(t.en_count_max, 2047);
                EXPECT_FALSE(t.enabled);
            }
        } else {
            EXPECT_EQ(control.LoadROInstanceDefinition("list.csv"), c.result);
            for (const auto& r : control.ROInstances()) {
                names.push_back(r.name);
                ids.push_back(r.id);
            }
            EXPECT_EQ(control.ROInstanceIndex().size(), names.size());
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(ids, c.ids);
        for (const char* message : c.messages) {
            EXPECT_TRUE(logged(message)) << message;
        }
        EXPECT_TRUE(logged("line at : 1, expression : \""));
    }
}

TEST_F(ROCaptureBase, InitializeRunsOnceAndNamesTheFailedList)
{
    types("7\n");
    instances("17, sp_100, 3.25, 11.5\n");
    BaseControl control(&m_device);
    EXPECT_FALSE(control.Initialize());
    EXPECT_TRUE(logged("CROCaptureControl::Initialize() - cannot load ROS types list."));
    EXPECT_FALSE(logged("CROCaptureControl::Initialize() - cannot load ROS list."));
    ASSERT_EQ(control.ROInstances().size(), 1u); // the instance file is still read
    EXPECT_DOUBLE_EQ(control.ROInstances()[0].y, 11.5);
    // A later call reads nothing: a good file now changes nothing.
    types("0, ring\n");
    EXPECT_FALSE(control.Initialize());
    EXPECT_EQ(control.GetROSTypeCount(), 0u);
    EXPECT_EQ(control.ROSTypes().size(), 1u);

    BaseControl missing(&m_device);
    std::filesystem::remove(m_config.file("pardell_RO_LIST.csv"));
    types("0, ring\n");
    EXPECT_FALSE(missing.Initialize());
    EXPECT_TRUE(logged("CROCaptureControl::LoadROInstanceDefinition() - Cannot open file : " + m_config.path() +
                       "/pardell_RO_LIST.csv"));
    EXPECT_TRUE(logged("CROCaptureControl::Initialize() - cannot load ROS list."));
}

TEST(ROCaptureConfigDirectory, FixedOnceAsAnAbsolutePath)
{
    const std::string saved = CROCaptureControl::m_sROConfigDirectory;
    TempDir program;
    CROCaptureControl::ResolveConfigDirectory(program.path());
    const std::filesystem::path cwd = std::filesystem::current_path();
    if (std::filesystem::is_directory(cwd / "ro_config"))
        EXPECT_EQ(CROCaptureControl::m_sROConfigDirectory, (cwd / "ro_config").string());
    else
        EXPECT_EQ(CROCaptureControl::m_sROConfigDirectory, program.path() + "/ro_config");
    EXPECT_TRUE(std::filesystem::path(CROCaptureControl::m_sROConfigDirectory).is_absolute());
    CROCaptureControl::m_sROConfigDirectory = saved;
}

// ---- Configuration tables.

TEST_F(ROCaptureBase, ConfigurationTablesOfTheTwentyTypes)
{
    twentyTypes();
    instances("");
    BaseControl control(&m_device);
    struct Row {
        std::uint32_t type, config;
        bool nameOk;
        const char* name;
        const char* message;
    };
    const std::vector<Row> names = {
        {0, 31, true, "31", nullptr},
        {0, 32, false, "Invalid", "CROCaptureControl::GetROSInstanceConfigName() - config_id of 32 at index = 0 out of range"},
        {5, 1, true, "1xxxx", nullptr},
        {5, 0, true, "0xxxx", nullptr},
        {18, 0, true, "xxxxx", nullptr},
        {18, 1, false, "Invalid", "config_id of 1 at index = 18 out of range"},
        {20, 0, false, "Invalid", "CROCaptureControl::GetROSInstanceConfigName() - index = 20 out of range"},
    };
    for (const Row& r : names) {
        std::string name = "unchanged";
        EXPECT_EQ(control.GetROSInstanceConfigName(r.type, r.config, &name), r.nameOk) << r.type << "/" << r.config;
        EXPECT_EQ(name, r.name);
        if (r.message) {
            EXPECT_TRUE(logged(r.message)) << r.message;
        }
    }
    std::uint32_t count = 9;
    EXPECT_TRUE(control.GetROSInstanceConfigCount(0, &count));
    EXPECT_EQ(count, 32u);
    EXPECT_TRUE(control.GetROSInstanceConfigCount(16, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(control.GetROSInstanceConfigCount(19, &count));
    EXPECT_EQ(count, 1u);
    EXPECT_FALSE(control.GetROSInstanceConfigCount(20, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(logged("CROCaptureControl::GetROSInstanceConfigCount() - index = 20 out of range"));

    struct Config {
        std::uint32_t type, config, gates;
    };
    for (const Config& c : std::vector<Config>{{3, 1, 64}, {0, 5, 12}, {18, 0, 0}, {16, 0, 32}}) {
        ASSERT_TRUE(control.SetROSInstanceConfig(c.type, c.config));
        std::uint32_t config = 99, gates = 99;
        EXPECT_TRUE(control.GetROSInstanceConfig(c.type, &config, &gates));
        EXPECT_EQ(config, c.config);
        EXPECT_EQ(gates, c.gates);
    }
    EXPECT_FALSE(control.SetROSInstanceConfig(3, 2));
    EXPECT_TRUE(logged("CROCaptureControl::SetROSInstanceConfig() - config_id of 2 at index = 3 out of range"));
    std::uint32_t config = 0, gates = 0;
    EXPECT_TRUE(control.GetROSInstanceConfig(3, &config, &gates));
    EXPECT_EQ(config, 1u); // unchanged
    EXPECT_FALSE(control.SetROSInstanceConfig(20, 0));
    EXPECT_TRUE(logged("CROCaptureControl::SetROSInstanceConfig() - index = 20 out of range"));
    EXPECT_FALSE(control.GetROSInstanceConfig(25, &config, &gates));
    EXPECT_TRUE(logged("CROCaptureControl::GetROSInstanceConfig() - index = 25 out of range"));

    // Enable-count limits 2..2047.
    EXPECT_TRUE(control.SetROSInstanceEnableCount(4, 2047));
    EXPECT_FALSE(control.SetROSInstanceEnableCount(4, 2048));
    EXPECT_TRUE(logged("CROCaptureControl::SetROSInstanceEnableCount() - en_count = 2048 out of range"));
    EXPECT_FALSE(control.SetROSInstanceEnableCount(4, 1));
    EXPECT_FALSE(control.SetROSInstanceEnableCount(4, -5));
    EXPECT_TRUE(logged("CROCaptureControl::SetROSInstanceEnableCount() - en_count = -5 out of range"));
    std::int32_t en = 0, lo = 0, hi = 0;
    EXPECT_TRUE(control.GetROSInstanceEnableCount(4, &en, &lo, &hi));
    EXPECT_EQ(en, 2047);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 2047);
    EXPECT_FALSE(control.GetROSInstanceEnableCount(20, &en, &lo, &hi));
    EXPECT_TRUE(logged("CROCaptureControl::GetROSInstanceEnableCount() - index = 20 out of range"));
    EXPECT_FALSE(control.SetROSInstanceEnableCount(20, 5));
    EXPECT_TRUE(logged("CROCaptureControl::SetROSInstanceEnableCount() - index = 20 out of range"));
    // Type information and enables fail silently for a bad index.
    std::uint32_t id = 0;
    std::string name;
    EXPECT_TRUE(control.GetROSTypeInfo(19, &id, &name));
    EXPECT_EQ(name, "type19");
    EXPECT_FALSE(control.GetROSTypeInfo(20, &id, &name));
    EXPECT_FALSE(control.EnableROSType(20, true));
}

// ---- JTAG master.

TEST_F(ROCaptureBase, PollGivesUpAfterOneThousandAndOneReads)
{
    BaseControl control(&m_device);
    m_master.neverDone = true;
    control.PollForJTAGDone();
    EXPECT_EQ(m_master.statusReads, 1001u);
    EXPECT_EQ(count("CROCaptureControl::PollForJTAGDone() - Timeout!!"), 1u);
    m_master.neverDone = false;
    m_master.doneAfter = 7;
    m_master.statusReads = 0;
    m_master.sinceWrite = 0;
    control.PollForJTAGDone();
    EXPECT_EQ(m_master.statusReads, 7u);
    EXPECT_EQ(count("CROCaptureControl::PollForJTAGDone() - Timeout!!"), 1u);
}

TEST_F(ROCaptureBase, DataOutIsReadUntilTwoReadsAgree)
{
    BaseControl control(&m_device);
    m_master.outs = {4, 7, 7};
    EXPECT_EQ(control.JTAGRead(), 7u);
    EXPECT_EQ(m_master.dataOutReads, 3u);
    m_master.outs = {4, 7, 8, 9};
    m_master.dataOutReads = 0;
    EXPECT_EQ(control.JTAGRead(), 9u);
    EXPECT_EQ(m_master.dataOutReads, 4u);
}

TEST_F(ROCaptureBase, SetUpSequenceCarriesEnableCountTypeAndConfiguration)
{
    struct Case {
        std::uint32_t type, config;
        std::int32_t en;
        std::uint32_t step28, step38, step42, step44;
    };
    for (const Case& c : std::vector<Case>{{0, 5, 25, 0x3249FF, 0x804AFF, 0x800AFF, 0x324DFF},
                                           {3, 1, 25, 0x3249FF, 0x8660FF, 0x8620FF, 0x324DFF}}) {
        BaseControl control(&m_device);
        m_master.data.clear();
        m_master.commands.clear();
        m_master.controls.clear();
        EXPECT_TRUE(control.ProgramROSType(c.type, c.config, c.en));
        ASSERT_EQ(m_master.data.size(), 57u);
        ASSERT_EQ(m_master.commands.size(), 57u);
        EXPECT_EQ(m_master.controls, std::vector<std::uint32_t>{1});
        EXPECT_EQ(m_master.data[27], c.step28);
        EXPECT_EQ(m_master.data[37], c.step38);
        EXPECT_EQ(m_master.data[41], c.step42);
        EXPECT_EQ(m_master.data[43], c.step44);
        EXPECT_EQ(m_master.data[0], 0xD0FFu);
        EXPECT_EQ(m_master.commands[8], 0x18000004u);
        EXPECT_EQ(m_master.data[56], 0xC0FFu);
        EXPECT_EQ(m_master.commands[56], 0xC0030u);
    }
}

TEST_F(ROCaptureBase, ReadOutBuildsTheChainOf8812Bits)
{
    BaseControl control(&m_device);
    // Every command makes a new data-out word; the chain takes its top bits.
    m_master.word = [](std::size_t n, std::uint32_t, std::uint32_t) {
        return std::uint32_t(0x9E3779B9u * std::uint32_t(n));
    };
    EXPECT_TRUE(control.ReadROData());
    EXPECT_EQ(control.Position(), 8812u);
    ASSERT_EQ(control.RawData().size(), 276u);
    EXPECT_EQ(m_master.commands.size(), 368u);
    EXPECT_EQ(m_master.controls, std::vector<std::uint32_t>{0});
    const std::uint32_t first = 0x9E3779B9u * 1u;
    EXPECT_EQ(control.ReadBits(0, 19), first >> 12);
    const std::uint32_t second = 0x9E3779B9u * 2u;
    EXPECT_EQ(control.ReadBits(20, 43), second >> 8);
    const std::uint32_t last = 0x9E3779B9u * 368u;
    EXPECT_EQ(control.ReadBits(8804, 8811), last >> 24);
}

TEST_F(ROCaptureBase, AddBitsAndReadBitsRows)
{
    BaseControl control(&m_device);
    control.ResetChain();
    control.AddBits(0xFFFFF000u, 12, 31);
    control.AddBits(0xABCDEF12u, 8, 31);
    EXPECT_EQ(control.Position(), 44u);
    EXPECT_EQ(control.ReadBits(20, 43), 0xABCDEFu);
    EXPECT_EQ(control.ReadBits(0, 19), 0xFFFFFu);
    control.AddBits(1, 5, 4);
    EXPECT_TRUE(logged("CROCaptureControl::AddBits() - bit_start/end inconsistent : 5,4"));
    EXPECT_EQ(control.Position(), 44u);

    control.SetRaw({0x89ABCDEFu, 0x0003FFFFu | 0xFFFC0000u, 0x12345678u, 0x9u});
    struct Row {
        std::uint32_t start, end;
        std::uint64_t value;
        const char* message;
    };
    const std::vector<Row> rows = {
        {0, 49, 0x89ABCDEFull | (0x3FFFFull << 32), nullptr},
        {10, 5, 0, "CROCaptureControl::ReadBits() - bit_start/end inconsistent : 10,5"},
        {0, 127, 0, "CROCaptureControl::ReadBits() - requested size bigger than 64bits, index low:high = 0:3"},
        {32, 95, 0x12345678FFFFFFFFull, nullptr},
        {96, 140, 0x9ull, nullptr}, // words past the end read zero
    };
    for (const Row& r : rows) {
        EXPECT_EQ(control.ReadBits(r.start, r.end), r.value) << r.start << ":" << r.end;
        if (r.message) {
            EXPECT_TRUE(logged(r.message)) << r.message;
        }
    }
}

TEST_F(ROCaptureBase, DecodeWalksTheChainTable)
{
    twentyTypes();
    instances("1, cpt_t, 0, 0\n2, mcb_t, 0, 0\n3, lds_14, 0, 0\n4, not_in_chain, 1, 1\n");
    BaseControl control(&m_device);
    std::vector<std::uint32_t> words(276, 0);
    auto setField = [&](std::uint32_t p, std::uint64_t v) {
        for (int i = 0; i < 50; ++i)
            if ((v >> i) & 1)
                words[(p + i) / 32] |= 1u << ((p + i) % 32);
    };
    setField(1, 0x123456789ull);
    setField(51, 0x3FFFFFFFFFFFFull);
    setField(1152, 0xABCDull);
    control.SetRaw(words);
    control.DecodeROData();
    EXPECT_EQ(control.DecodedData().size(), 176u);
    EXPECT_EQ(control.DecodedData().at("cpt_t"), 0x123456789ull);
    EXPECT_EQ(control.DecodedData().at("mcb_t"), 0x3FFFFFFFFFFFFull);
    EXPECT_EQ(control.DecodedData().at("lds_14"), 0xABCDull);
    EXPECT_EQ(control.DecodedData().count("ds_0"), 0u); // filler names are not stored
    std::uint32_t value = 1;
    EXPECT_TRUE(control.FindROData("cpt_t", &value));
    EXPECT_EQ(value, 0x23456789u);
    double reading = -1;
    EXPECT_TRUE(control.GetROInstanceData(3, true, &reading)); // not in the chain: 0, and added
    EXPECT_EQ(reading, 0.0);
    EXPECT_EQ(control.DecodedData().count("not_in_chain"), 1u);
    EXPECT_FALSE(control.GetROInstanceData(4, true, &reading));
    EXPECT_TRUE(logged("CROCaptureControl::GetROInstanceData() - index = 4 out of range"));
    std::uint32_t id = 0;
    std::string name;
    double x = 0, y = 0;
    EXPECT_TRUE(control.GetROInstanceInfo(3, &id, &name, &x, &y));
    EXPECT_EQ(name, "not_in_chain");
    EXPECT_FALSE(control.GetROInstanceInfo(4, &id, &name, &x, &y));
    EXPECT_TRUE(logged("CROCaptureControl::GetROInstanceInfo() - index = 4 out of range"));
}

// ---- Single-type updates and logs.

TEST_F(ROCaptureBase, UpdateTakesTRosenFromTheEngineClock)
{
    twentyTypes();
    instances("1, cpt_t, 0, 0\n");
    BaseControl control(&m_device);
    m_master.word = [](std::size_t, std::uint32_t, std::uint32_t) { return 0u; };
    EXPECT_TRUE(control.UpdateROInstanceData(2));
    EXPECT_DOUBLE_EQ(control.TRosen(), 25 / 2000.0);
    EXPECT_EQ(control.UpdateCount(), 1u);
    EXPECT_FALSE(control.UpdateROInstanceData(20));
    EXPECT_EQ(control.UpdateCount(), 2u);
    EXPECT_TRUE(logged("CROCaptureControl::UpdateROInstanceData() - index = 20 out of range"));
    m_device.controls.clock->script.answers["GetClocks"] = {0};
    EXPECT_TRUE(control.UpdateROInstanceData(0));
    EXPECT_TRUE(logged(
        "CROCaptureControl::UpdateROInstanceData() - failed to retrieve current engine and memory clocks"));
    EXPECT_DOUBLE_EQ(control.TRosen(), 0.25); // the 100 MHz preset
}

std::vector<std::string> lines(const std::string& path)
{
    std::vector<std::string> out;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST_F(ROCaptureBase, LogRowsSkipADpmMoveAndNormalise)
{
    types("0, alpha\n1, beta\n2, gamma\n");
    instances("1, cpt_t, 0, 0\n2, \"ring, slow\", 0, 0\n");
    BaseControl control(&m_device);
    control.SetOutputDirectory(m_out.path());
    ASSERT_TRUE(control.EnableROSType(0, true));
    ASSERT_TRUE(control.EnableROSType(1, true));
    ASSERT_TRUE(control.LogReset());
    EXPECT_FALSE(std::filesystem::exists(m_out.file("gamma.csv")));
    const std::string header = "index,sclk,mclk,vddc,vddci,vddc current,tss0,tss1,tss2,tss3,ms time start, ms time "
                               "end, real time start,cpt_t,\"ring, slow\"";
    EXPECT_EQ(lines(m_out.file("alpha.csv")), std::vector<std::string>{header});

    // cpt_t holds 50 in every capture: the data-out words put it at chain bits 1..50.
    m_master.word = [](std::size_t, std::uint32_t data, std::uint32_t command) {
        return (data == 0xFF && command == 0x8000020) ? (50u << 13) : 0u;
    };
    // Type alpha: DPM 0 before, 3 after; type beta: 3 and 3.
    m_device.dpm.states = {0, 3};
    ASSERT_TRUE(control.LogUpdate("t1"));
    m_device.dpm.states = {3};
    ASSERT_TRUE(control.LogUpdate("t2, \"late\""));
    EXPECT_TRUE(logged("CROCaptureControl::LogUpdate() - DPM state switching detected, skipping collected RO data "
                       "records : old state = 0, new_state = 3"));
    const auto alpha = lines(m_out.file("alpha.csv"));
    const auto beta = lines(m_out.file("beta.csv"));
    ASSERT_EQ(alpha.size(), 2u);
    ASSERT_EQ(beta.size(), 3u);
    // 25 ticks at 2000 MHz: t_rosen 0.0125, so a count of 50 is 4000.
    EXPECT_EQ(alpha[1].substr(0, 2), "2,");
    EXPECT_EQ(beta[1].substr(0, 2), "1,");
    EXPECT_EQ(beta[1].substr(0, beta[1].find(",t1")), "1,2000,875,0,0,12.5,70,71,72,73,4,6");
    EXPECT_EQ(beta[1].substr(beta[1].find(",t1")), ",t1,4000,0");
    EXPECT_NE(alpha[1].find(",\"t2, \"\"late\"\"\",4000,0"), std::string::npos) << alpha[1];

    // Raw counts.
    control.SetCaptureFormat(true);
    ASSERT_TRUE(control.LogUpdate("t3"));
    EXPECT_NE(lines(m_out.file("beta.csv")).back().find(",t3,50,0"), std::string::npos);
    EXPECT_TRUE(control.LogFlush());
    EXPECT_TRUE(control.LogClose());

    // A type enabled after the reset has no stream: skipped by the update, refused by flush and close.
    ASSERT_TRUE(control.EnableROSType(2, true));
    EXPECT_TRUE(control.LogUpdate("t4"));
    EXPECT_TRUE(logged("CROCaptureControl::LogUpdate() - pOFS is NULL for ROS type gamma"));
    EXPECT_FALSE(control.LogFlush());
    EXPECT_TRUE(logged("CROCaptureControl::LogFlush() - pOFS is NULL for gamma"));
    EXPECT_FALSE(control.LogClose());
    EXPECT_TRUE(logged("CROCaptureControl::LogClose() - pOFS is NULL for gamma"));
}

TEST_F(ROCaptureBase, LogResetWithoutTypesAndWithUnsafeNames)
{
    types("0, alpha\n1, ../escape\n2, sub/dir\n");
    instances("1, cpt_t, 0, 0\n");
    BaseControl control(&m_device);
    control.SetOutputDirectory(m_out.path());
    EXPECT_TRUE(control.LogReset());
    EXPECT_TRUE(std::filesystem::is_empty(m_out.path()));
    EXPECT_EQ(control.UpdateCount(), 0u);

    // Names that would leave the output directory are refused as a file that cannot be opened.
    for (std::uint32_t type : {1u, 2u}) {
        BaseControl unsafe(&m_device);
        unsafe.SetOutputDirectory(m_out.path());
        ASSERT_TRUE(unsafe.EnableROSType(type, true));
        EXPECT_FALSE(unsafe.LogReset());
    }
    EXPECT_TRUE(logged("CROCaptureControl::LogReset() - failed to open output file for ROS type = ../escape"));
    EXPECT_TRUE(logged("CROCaptureControl::LogReset() - failed to open output file for ROS type = sub/dir"));
    EXPECT_TRUE(std::filesystem::is_empty(m_out.path()));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_out.path()).parent_path() / "escape.csv"));

    // An empty output directory is the working directory, never the root.
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(m_out.path());
    BaseControl here(&m_device);
    ASSERT_TRUE(here.EnableROSType(0, true));
    const bool reset = here.LogReset();
    std::filesystem::current_path(saved);
    EXPECT_TRUE(reset);
    EXPECT_TRUE(std::filesystem::exists(m_out.file("alpha.csv")));

    // A directory that does not exist fails the reset at the first enabled type.
    BaseControl nowhere(&m_device);
    nowhere.SetOutputDirectory(m_out.file("missing"));
    ASSERT_TRUE(nowhere.EnableROSType(0, true));
    EXPECT_FALSE(nowhere.LogReset());
    EXPECT_TRUE(logged("CROCaptureControl::LogReset() - failed to open output file for ROS type = alpha"));
}

TEST(ROCaptureCsv, CellsWithSeparatorsAreQuoted)
{
    EXPECT_EQ(CROCaptureControl::CsvCell("plain"), "plain");
    EXPECT_EQ(CROCaptureControl::CsvCell("ring, slow"), "\"ring, slow\"");
    EXPECT_EQ(CROCaptureControl::CsvCell("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(CROCaptureControl::CsvCell("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(CROCaptureControl::CsvCell(""), "");
}

} // namespace
} // namespace hvx::test
