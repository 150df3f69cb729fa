// The Tarsa2x power table on a simulated GPU: its sources, clock queries, boot voltages and temperatures,
// mode reports and listing, edits, dumps and overrides, and a bounded run over damaged images and files.
#include "chips/Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/power/Tarsa21GavrelControl.h"
#include "chips/tarsa2x/power/Tarsa21GavrelTable.h"
#include "chips/tarsa2x/power/Tarsa21PowerDriver.h"
#include "support/PowerTableBuilder.h"

#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace hvx::test {
namespace {

using Source = CTarsa21GavrelTable::Source;

class FakeDriver : public CTarsa21PowerDriver {
public:
    enum class Answer { Table, NoAddress, Failure };
    bool GetDriverPPTable(const std::uint8_t*& address, std::uint32_t& size, std::uint32_t id) override
    {
        askedId = id;
        address = answer == Answer::Table ? table.data() : nullptr;
        size = answer == Answer::Table ? static_cast<std::uint32_t>(table.size()) : 0;
        return answer != Answer::Failure;
    }
    bool LoadPPTable(const std::uint8_t* bytes, std::uint32_t size) override
    {
        loaded.assign(bytes, bytes + size);
        ++loads;
        return true;
    }
    bool HasGavrelInterface() override { return false; }
    bool GetPPMode(std::uint32_t&) override { return false; }
    bool SetPPMode(std::uint32_t) override { return false; }

    Answer answer = Answer::Table;
    std::vector<std::uint8_t> table, loaded;
    std::uint32_t askedId = 0;
    int loads = 0;
};

struct ImageSpec {
    std::uint8_t infoFormat = 3, infoContent = 3;
    bool info = true;
    std::uint32_t driverId = 0;
    bool powerTable = true;
};

class Tarsa21GavrelTableTest : public DeviceModelTest {
protected:
    void build(const ImageSpec& image = {}, const PowerTableSpec& spec = samplePowerTable())
    {
        m_spec = spec;
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000);
        m_fw = addSmuFirmware(m_builder, m_gpu, 3);
        PowerTableSpec firmware = spec;
        firmware.levels[0] = {600, 1300}; // the firmware's copy differs, so the source shows
        m_fw->table(0) = buildFirmwarePowerTable(firmware);
        m_dpm = addDpmState(m_gpu, 0x4410FA);
        VbiosImageBuilder vbios(kTarsa21Id);
        if (image.info)
            vbios.firmwareInfoPower(180000, 100000, {850, 900, 1350, 800}, image.driverId, image.infoFormat,
                                    image.infoContent);
        if (image.powerTable)
            vbios.powerTable(buildPowerTableImage(spec));
        addRomWindow(m_gpu, vbios.build());
        install();
        CTool& tool = enumerate();
        ASSERT_EQ(tool.GetGraphicsDeviceCount(), 1u);
        m_device = dynamic_cast<CTarsa21GraphicsDevice*>(tool.GetGraphicsDevice(0));
        ASSERT_NE(m_device, nullptr);
        ASSERT_NE(m_device->GetVBIOSImage(), nullptr);
    }
    // A table made and initialised as the device's getter does, with the driver double installed.
    std::unique_ptr<CTarsa21GavrelTable> makeTable(bool& initialized, FakeDriver* driver = nullptr)
    {
        SetTarsa21PowerDriverForTests(m_device, driver);
        auto table = std::make_unique<CTarsa21GavrelTable>(m_device, m_device->GetVBIOSImage(),
                                                           m_device->GetVBIOSImageSize());
        initialized = table->Initialize();
        SetTarsa21PowerDriverForTests(m_device, nullptr);
        return table;
    }
    std::vector<std::uint8_t> imageOf(CTarsa21GavrelTable& table)
    {
        return std::vector<std::uint8_t>(table.GetTableData(), table.GetTableData() + table.GetTableSize());
    }

    PowerTableSpec m_spec;
    SimTarsa21 m_gpu;
    std::shared_ptr<hvx::platform::sim::SmuFirmwareModel> m_fw;
    std::shared_ptr<hvx::platform::sim::FirmwareDpmState> m_dpm;
    CTarsa21GraphicsDevice* m_device = nullptr;
};

TEST_F(Tarsa21GavrelTableTest, InitializeChoosesItsSource)
{
    struct Case {
        const char* name;
        ImageSpec image;
        bool driver;
        FakeDriver::Answer answer;
        bool smcActive;
        bool initialized;
        Source source;
        const char* line;
    };
    const Case cases[] = {
        {"video BIOS table", {3, 3, true, 0, true}, true, FakeDriver::Answer::Table, true, true, Source::VideoBios,
         "CTarsa21GavrelTable::Initialize() - PPtable valid: 0"},
        {"content 2 ignores the id", {3, 2, true, 7, true}, true, FakeDriver::Answer::Table, true, true,
         Source::VideoBios, "CTarsa21GavrelTable::ImportGavrelTable() - done"},
        {"driver table", {3, 3, true, 7, true}, true, FakeDriver::Answer::Table, true, true, Source::Driver,
         "CTarsa21GavrelTable::GetDriverTable() - got driver PPTable."},
        {"no address: the firmware's copy", {3, 3, true, 7, true}, true, FakeDriver::Answer::NoAddress, true, true,
         Source::Firmware, "CTarsa21GavrelTable::Initialize() - PPtable valid: 7"},
        {"driver failure: the firmware's copy", {3, 3, true, 7, true}, true, FakeDriver::Answer::Failure, true,
         true, Source::Firmware, "CTarsa21GavrelTable::Initialize() - PPtable valid: 7"},
        {"no driver: the firmware's copy", {3, 3, true, 7, true}, false, FakeDriver::Answer::Table, true, true,
         Source::Firmware, "CTarsa21GavrelTable:: - cannot get the KMD interface handle."},
        {"nothing answers", {3, 3, true, 7, true}, false, FakeDriver::Answer::Table, false, false, Source::None,
         "CTarsa21GavrelTable::GetDriverTable() - Failed to get PPTable"},
        {"no power table", {3, 3, true, 0, false}, true, FakeDriver::Answer::Table, true, false, Source::None,
         "CTarsa21GavrelTable::Initialize() - cannot obtain valid pointer to the Gavrel table binary."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        build(c.image);
        if (!c.smcActive)
            m_fw->setRunning(false);
        FakeDriver driver;
        driver.answer = c.answer;
        driver.table = buildPowerTableImage(samplePowerTable());
        bool initialized = false;
        auto table = makeTable(initialized, c.driver ? &driver : nullptr);
        EXPECT_EQ(initialized, c.initialized);
        EXPECT_EQ(table->GetSource(), c.source);
        EXPECT_EQ(table->IsValid(), c.initialized);
        EXPECT_TRUE(logged(c.line));
        if (c.source == Source::Driver) {
            EXPECT_EQ(driver.askedId, 7u);
        }
        if (c.initialized) {
            EXPECT_EQ(table->GetNumPPModes(), 2u);
            std::uint32_t clock = 0;
            EXPECT_TRUE(table->GetClockValue(0, 1, &clock));
            EXPECT_EQ(clock, c.source == Source::Firmware ? 130000u : 120000u);
        }
    }
}

TEST_F(Tarsa21GavrelTableTest, DeviceKeepsOnlyAnInitializedTable)
{
    build();
    CGavrelTable* table = m_device->GetGavrelTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(m_device->GetGavrelTable(), table);
    EXPECT_EQ(countLogged("CTarsa21GraphicsDevice::GetGavrelTable() - building gavrel table"), 1u);
    EXPECT_EQ(countLogged("CTarsa21GraphicsDevice::GetGavrelTable() - building VDDC List"), 1u);
    EXPECT_EQ(table->GetModeValue(), 0u);
    restart();
    build({3, 3, true, 0, false});
    EXPECT_EQ(m_device->GetGavrelTable(), nullptr);
    EXPECT_EQ(countLogged("CTarsa21GraphicsDevice::GetGavrelTable() - failure during initialization of CGavrelTable "
                          "instance"),
              1u);
}

TEST_F(Tarsa21GavrelTableTest, EngineAndMemoryClocksPerModeAndState)
{
    PowerTableSpec spec = samplePowerTable();
    spec.snap[0] = 0; // fine-grained GFX
    spec.snap[2] = 1; // discrete UCLK, 4 levels
    build({}, spec);
    bool initialized = false;
    auto table = makeTable(initialized);
    ASSERT_TRUE(initialized);
    struct Case {
        bool memory;
        std::uint32_t mode;
        std::uint16_t state;
        std::uint32_t value;
        const char* line;
    };
    const Case cases[] = {
        {false, 0, 5, 180000, "GetEngineClock() - Returning engine clock = 180000"},
        {false, 1, 0, 50000, "GetEngineClock() mode = 1, state = 0, value = 50000"},
        {false, 1, 2, 0, "GetEngineClock() - Fine Grained mode"},
        {false, 2, 0, 0, "GetEngineClock() - request Gavrel mode out of range, mode = 2"},
        {true, 0, 0, 100000, "GetMemoryClock() - Returning Memory clock = 100000"},
        {true, 1, 0, 10000, "GetMemoryClock() - Discrete DPM mode"},
        {true, 1, 3, 100000, "GetMemoryClock() mode = 1, state = 3, value = 100000"},
        {true, 1, 4, 0, "GetMemoryClock() - DPM state out of range, state = 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.memory ? table->GetMemoryClock(c.mode, c.state) : table->GetEngineClock(c.mode, c.state), c.value);
        EXPECT_TRUE(logged(c.line));
    }
    std::uint32_t clock = 0;
    EXPECT_TRUE(table->GetMaxClockValue(1, &clock));
    EXPECT_EQ(clock, 100000u);
    EXPECT_FALSE(table->GetClockValue(7, 0, &clock));
    EXPECT_FALSE(table->GetClockValue(6, 0, &clock));
    EXPECT_TRUE(logged("CTarsa21GavrelTable::GetMaxDPMLevelInvalid clock type: 6 argument"));
    std::int16_t levels = 0;
    EXPECT_TRUE(table->GetNumDPMLevels(1, &levels, 13));
    EXPECT_EQ(levels, 4);
    EXPECT_FALSE(table->GetNumDPMLevels(0, &levels, 0));
    EXPECT_TRUE(logged("GetNumDPMLevels() - component id = 0 not supported."));
    EXPECT_TRUE(table->IsFineGrainedClock(0));
    EXPECT_FALSE(table->IsFineGrainedClock(1));
    // Boot voltages come from the firmware information for the boot mode only.
    EXPECT_EQ(table->GetVDDC(0), 850);
    EXPECT_EQ(table->GetVDDCI(0), 900);
    EXPECT_EQ(table->GetVDDMem(0), 1350);
    EXPECT_EQ(table->GetVDDGfx(0), 800);
    EXPECT_EQ(table->GetVDDC(1), 0);
    EXPECT_TRUE(logged("GetVDDC() - VDDC table is not avaialable for this state "));
    std::uint32_t temp = 0;
    EXPECT_TRUE(table->GetSoftwareShutdownTemp(&temp));
    EXPECT_EQ(temp, 105u);
    EXPECT_TRUE(table->GetAsicMaxOperatingTemp(&temp));
    EXPECT_EQ(temp, 95u);
    EXPECT_EQ(table->TranslateVoltage(0xFEFF), 0xFEFF);
    EXPECT_EQ(table->TranslateVoltage(0xFF01), 0xFF01);
    EXPECT_TRUE(logged("EVV/ELB voltage code found but cannot be translated : 0xff01"));
}

TEST_F(Tarsa21GavrelTableTest, AnSmuImageHasNoShutdownTemperature)
{
    build({3, 3, true, 7, true});
    bool initialized = false;
    auto table = makeTable(initialized);
    ASSERT_TRUE(initialized);
    ASSERT_EQ(table->GetSource(), Source::Firmware);
    std::uint32_t temp = 77;
    EXPECT_FALSE(table->GetSoftwareShutdownTemp(&temp));
    EXPECT_EQ(temp, 77u);
    EXPECT_TRUE(table->GetAsicMaxOperatingTemp(&temp));
    EXPECT_EQ(temp, 95u);
}

TEST_F(Tarsa21GavrelTableTest, ModeReportsAndListing)
{
    PowerTableSpec spec = samplePowerTable();
    spec.levels[0] = {500, 2500};
    spec.levels[1] = {500, 1200};
    spec.levels[2] = {97, 1000};
    spec.snap[0] = 0;
    for (unsigned c = 3; c < 13; ++c)
        spec.levels[c].clear();
    spec.levels[5] = {400};
    build({}, spec);
    bool initialized = false;
    auto table = makeTable(initialized);
    ASSERT_TRUE(initialized);
    char text[4096];
    ASSERT_TRUE(table->QueryPPMode(text, sizeof text, 1, 0));
    EXPECT_STREQ(text, "LOW: SOC = 500 MHz, GFX = 500 MHz, MEM = 97 MHz\nHIGH: SOC = 1200 MHz, GFX = 2500 MHz, MEM = "
                       "1000 MHz\n");
    char other[4096];
    ASSERT_TRUE(table->QueryPPMode(other, sizeof other, 1, 1));
    EXPECT_STREQ(other, text);
    ASSERT_TRUE(table->QueryPPMode(text, sizeof text, 1, 7));
    EXPECT_STREQ(text, "Mode = 1                 State LOWs : \n"
                       "               SOC Clock    = 500\n"
                       "               GFX Clock    = 500\n"
                       "               Memory Clock = 97\n"
                       "                State HIGHs : \n"
                       "               SOC Clock    = 1200\n"
                       "               GFX Clock    = 2500\n"
                       "               Memory Clock = 1000\n"
                       "\nINDEX         GFXCLK (MHz) :FG\n    0            500\n    1           2500\n"
                       "\nINDEX         SOCCLK (MHz)\n    0            500\n    1           1200\n"
                       "\nINDEX           UCLK (MHz)\n    0             97\n    1           1000\n"
                       "\nINDEX           FCLK (MHz)\n"
                       "\nINDEX           DCLK (MHz)\n"
                       "\nINDEX           VCLK (MHz)\n    0            400\n"
                       "\nINDEX        DCEFCLK (MHz)\n"
                       "\nINDEX        DISPCLK (MHz)\n"
                       "\nINDEX         PIXCLK (MHz)\n"
                       "\nINDEX         PHYCLK (MHz)\n"
                       "\nINDEX         DTBCLK (MHz)\n");
    ASSERT_TRUE(table->QueryPPMode(text, sizeof text, 0, 0));
    EXPECT_STREQ(text, "GFX = 1800 MHz, MEM = 1000 MHz\n");
    ASSERT_TRUE(table->QueryPPMode(text, sizeof text, 0, 2));
    EXPECT_STREQ(text, "Mode = 0                 State LOWs : \n               GFX Clock    = 1800\n"
                       "               Memory Clock = 1000\n");
    std::strcpy(text, "kept");
    EXPECT_FALSE(table->QueryPPMode(text, sizeof text, 2, 0));
    EXPECT_STREQ(text, "kept");
    EXPECT_TRUE(logged("CTarsa21GavrelTable::QueryPPMode() - cannot find matching mode = 2"));
    text[0] = 'x';
    EXPECT_TRUE(table->QueryPPMode(text, 1, 1, 0));
    EXPECT_EQ(text[0], '\0');
    text[0] = 'x';
    EXPECT_TRUE(table->QueryPPMode(text, 0, 1, 0));
    EXPECT_EQ(text[0], 'x');
    // Mode names in any case; anything else is refused with the name as given.
    std::int32_t mode = -1;
    EXPECT_TRUE(table->GetPPModeFromName("perf", &mode));
    EXPECT_EQ(mode, 1);
    EXPECT_TRUE(table->GetPPModeFromName("Boot", &mode));
    EXPECT_EQ(mode, 0);
    EXPECT_FALSE(table->GetPPModeFromName("PERF ", &mode));
    EXPECT_EQ(mode, 0);
    EXPECT_TRUE(logged("CTarsa21GavrelTable::GetPPModeFromName() - cannot find matching gavrel mode : PERF "));
    // The base print shows the reports.
    std::ostringstream printed;
    table->print(printed);
    EXPECT_NE(printed.str().find("Mode = 1                 State LOWs : "), std::string::npos);
    EXPECT_NE(printed.str().find("INDEX         GFXCLK (MHz) :FG"), std::string::npos);
}

TEST_F(Tarsa21GavrelTableTest, AShortImageReportsNoHighStatesAndNoTable)
{
    build();
    bool initialized = false;
    auto table = makeTable(initialized);
    ASSERT_TRUE(initialized);
    // A video BIOS image that declares only 512 bytes: the firmware part lies outside it.
    std::vector<std::uint8_t> image = buildPowerTableImage(samplePowerTable());
    image[0] = 0x00;
    image[1] = 0x02;
    ASSERT_TRUE(table->ImportGavrelTable(image.data(), static_cast<std::uint32_t>(image.size())));
    EXPECT_EQ(table->GetTableSize(), 512u);
    char text[1024];
    ASSERT_TRUE(table->QueryPPMode(text, sizeof text, 1, 0));
    EXPECT_STREQ(text, "GFX = 0 MHz, MEM = 0 MHz\n");
    EXPECT_TRUE(logged(" DPM High State not defined for SOC/GFX/UCLK in PERF MODE"));
    EXPECT_TRUE(logged("CTarsa21GavrelTable::GetEngineClock PPTable not available"));
    ASSERT_TRUE(table->QueryPPMode(text, sizeof text, 1, 2));
    EXPECT_STREQ(text, "Mode = 1                 State LOWs : \n               GFX Clock    = 0\n"
                       "               Memory Clock = 0\n");
    std::uint32_t value = 0;
    EXPECT_FALSE(table->GetClockValue(0, 0, &value));
    EXPECT_FALSE(table->SetClockValue(0, 255, 100000));
    EXPECT_TRUE(table->GetSoftwareShutdownTemp(&value));
    EXPECT_FALSE(table->GetAsicMaxOperatingTemp(&value));
    EXPECT_TRUE(logged("CTarsa21GavrelTable::GetAsicMaxOperatingTemp PPTable not available"));
    std::ostringstream listing;
    EXPECT_FALSE(table->PrintDPMTable(listing));
    EXPECT_TRUE(listing.str().empty());
}

TEST_F(Tarsa21GavrelTableTest, DpmEnabledFromTheRunningFeatures)
{
    build();
    bool initialized = false;
    auto table = makeTable(initialized);
    ASSERT_TRUE(initialized);
    EXPECT_TRUE(table->IsDPMEnabled());
    m_dpm->mask = 0x400000;
    EXPECT_FALSE(table->IsDPMEnabled());
    m_dpm->mask = 0x100;
    EXPECT_TRUE(table->IsDPMEnabled());
    m_gpu.testMailbox->reply(0x2E, hvx::platform::sim::mailbox::kFailed);
    EXPECT_FALSE(table->IsDPMEnabled());
    EXPECT_TRUE(logged("CTarsa21GavrelTable():: IsDPMEnabled() : Failed to send SMC message."));
    m_fw->setRunning(false);
    EXPECT_FALSE(table->IsDPMEnabled());
    EXPECT_TRUE(logged("CTarsa21GavrelTable::IsDPMEnabled() : SMC not active"));
}

TEST_F(Tarsa21GavrelTableTest, ClockEditsAndTheirRefusals)
{
    PowerTableSpec spec = samplePowerTable();
    spec.levels[0] = {500, 1000, 2000};
    spec.snap[0] = 1;
    spec.levels[2] = {100, 500};
    spec.snap[2] = 0;
    build({}, spec);
    bool initialized = false;
    auto table = makeTable(initialized);
    ASSERT_TRUE(initialized);
    auto gfx = [&](unsigned i) { return getU16(imageOf(*table), 1326 + 2 * i); };
    EXPECT_TRUE(table->SetClockValue(0, 255, 250000));
    EXPECT_EQ(gfx(0), 2500);
    EXPECT_EQ(gfx(2), 2500);
    EXPECT_EQ(gfx(3), 0); // beyond the top level
    EXPECT_TRUE(table->SetClockValue(3, 1, 12345));
    EXPECT_EQ(gfx(1), 123);
    const std::vector<std::uint8_t> before = imageOf(*table);
    struct Refusal {
        std::uint32_t area, level, clock;
    };
    for (const Refusal& r : {Refusal{0, 3, 100000}, Refusal{7, 0, 100000}, Refusal{0, 0, 6553600},
                             Refusal{0, 255, 99}, Refusal{0, 1, 0}}) {
        EXPECT_FALSE(table->SetClockValue(r.area, r.level, r.clock)) << r.area << " " << r.level << " " << r.clock;
    }
    EXPECT_EQ(imageOf(*table), before);
    EXPECT_TRUE(logged("SetClockValue() - clock of 65536 MHz does not fit a level entry"));

    EXPECT_TRUE(table->SetClockValue(0, 255, 100000));
    EXPECT_TRUE(table->SetClockValue(0, 1, 100000));
    EXPECT_TRUE(table->SetClockValue(0, 2, 200000));
    table->SetClockValue(0, 0, 50000);
    EXPECT_TRUE(table->ModifyPercentEngineClockAll(10.0));
    EXPECT_EQ((std::vector<unsigned>{gfx(0), gfx(1), gfx(2)}), (std::vector<unsigned>{500, 1100, 2200}));
    EXPECT_TRUE(table->ModifyPercentEngineClockAll(0.0));
    const std::vector<std::uint8_t> scaled = imageOf(*table);
    EXPECT_FALSE(table->ModifyPercentEngineClockAll(-100.0));
    EXPECT_FALSE(table->ModifyPercentEngineClockAll(3000.0));
    EXPECT_EQ(imageOf(*table), scaled);
    EXPECT_TRUE(table->ModifyPercentMemoryClockAll(50.0)); // fine-grained UCLK: nothing changed
    EXPECT_EQ(imageOf(*table), scaled);
}

TEST_F(Tarsa21GavrelTableTest, DumpsAndOverrides)
{
    build();
    FakeDriver driver;
    bool initialized = false;
    SetTarsa21PowerDriverForTests(m_device, &driver);
    auto table = std::make_unique<CTarsa21GavrelTable>(m_device, m_device->GetVBIOSImage(),
                                                       m_device->GetVBIOSImageSize());
    SetTarsa21PowerDriverForTests(m_device, nullptr);
    initialized = table->Initialize();
    ASSERT_TRUE(initialized);
    TempDir dir;
    // A binary dump loads back byte for byte and reaches the driver.
    const std::string bin = dir.file("table.bin");
    ASSERT_TRUE(table->DumpPPTableToBinFile(bin.c_str()));
    const std::vector<std::uint8_t> original = imageOf(*table);
    table->SetClockValue(0, 0, 10000);
    ASSERT_TRUE(table->OverridePPTableFromBinFile(bin.c_str()));
    EXPECT_EQ(imageOf(*table), original);
    EXPECT_EQ(driver.loaded, original);
    EXPECT_EQ(table->GetSource(), Source::File);

    // Refused files: the failure line, false, the held image and the driver untouched.
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(dir.file(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
        return dir.file(name);
    };
    std::vector<std::uint8_t> smuImage(2470, 0);
    std::vector<std::uint8_t> shortFile(original.begin(), original.begin() + 2000);
    std::vector<std::uint8_t> tooMany = original;
    tooMany[964 + 28 * 2] = 5; // UCLK holds 4
    std::vector<std::uint8_t> smallDeclared = original;
    smallDeclared[0] = 0x00;
    smallDeclared[1] = 0x04; // 1024 bytes
    const std::string files[] = {write("smu.bin", smuImage), write("short.bin", shortFile),
                                 write("count.bin", tooMany), write("small.bin", smallDeclared),
                                 dir.file("missing.bin")};
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(table->OverridePPTableFromBinFile(file.c_str()));
        EXPECT_EQ(imageOf(*table), original);
        EXPECT_TRUE(table->IsValid());
    }
    EXPECT_EQ(driver.loads, 1);
    EXPECT_TRUE(logged("CTarsa21GavrelTable::OverridePPTableFromBinFile() - PPTable override from \"" + files[0] +
                       "\" failed"));

    // The text dump creates the file only when absent; a user's file keeps its content.
    const std::string text = dir.file("pptable.txt");
    EXPECT_TRUE(table->DumpPPTableForOverride(text.c_str()));
    std::ofstream(text) << "user's notes\n";
    EXPECT_TRUE(table->DumpPPTableForOverride(text.c_str()));
    std::ifstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "user's notes");
    EXPECT_TRUE(table->IsOverrideFileVDDCValid(text.c_str()));
    EXPECT_TRUE(table->IsOverrideFileVDDCIValid(text.c_str()));
    EXPECT_FALSE(table->IsOverrideFileVDDCValid(dir.file("none.txt").c_str()));
    EXPECT_FALSE(table->OverridePPTable(text.c_str()));
    EXPECT_TRUE(logged("OverridePPTable() - this table has no text override"));
    // No name: "pptable.txt" in the working directory.
    char* previous = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    ::unlink("pptable.txt");
    EXPECT_TRUE(table->DumpPPTableForOverride(nullptr));
    EXPECT_EQ(::access("pptable.txt", F_OK), 0);
    ASSERT_EQ(::chdir(previous), 0);
    std::free(previous);
    // Export needs a buffer of the table's size.
    std::vector<std::uint8_t> buffer(original.size());
    std::uint32_t length = static_cast<std::uint32_t>(buffer.size()) - 1;
    EXPECT_FALSE(table->ExportGavrelTable(buffer.data(), &length));
    EXPECT_EQ(length, original.size() - 1);
    EXPECT_EQ(table->SimplifyDependencies(), false);
    EXPECT_TRUE(logged("CTarsa21GavrelTable::SimplifyDependencies() - No Dependency tables for KZ100"));
}

// Damaged images through the import and damaged files through the override, each followed by every query:
// nothing may be read or written outside the image (the sanitizers watch), failures answer false.
TEST_F(Tarsa21GavrelTableTest, DamagedImagesAndFilesAreHandledSafely)
{
    build();
    FakeDriver driver;
    SetTarsa21PowerDriverForTests(m_device, &driver);
    CTarsa21GavrelTable table(m_device, m_device->GetVBIOSImage(), m_device->GetVBIOSImageSize());
    SetTarsa21PowerDriverForTests(m_device, nullptr);
    const std::vector<std::uint8_t> good = buildPowerTableImage(samplePowerTable());
    std::mt19937 random(1668);
    TempDir dir;
    const std::string file = dir.file("mutated.bin");
    char text[2048];
    for (int round = 0; round < 150; ++round) {
        std::vector<std::uint8_t> bytes = good;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            const std::uint32_t at = random() % bytes.size();
            // Sizes and counts are the fields that matter most; hit them often.
            const std::uint32_t hot[] = {0, 1, 964, 992, 1020, 1048, 964 + 28 * 12, at};
            bytes[hot[random() % 8]] = static_cast<std::uint8_t>(random());
        }
        bytes.resize(random() % 4 == 0 ? random() % bytes.size() : bytes.size());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        table.OverridePPTableFromBinFile(file.c_str());
        table.ImportGavrelTable(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        std::uint32_t value = 0;
        for (std::uint32_t area = 0; area < 14; ++area) {
            table.GetClockValue(area, 0xFF, &value);
            table.GetMaxClockValue(area, &value);
        }
        table.GetEngineClock(1, 20);
        table.GetMemoryClock(1, 3);
        table.QueryPPMode(text, sizeof text, 1, 2);
        table.SetClockValue(0, 255, 100000);
        table.ModifyPercentEngineClockAll(5.0);
        table.GetSoftwareShutdownTemp(&value);
        table.GetAsicMaxOperatingTemp(&value);
        std::ostringstream listing;
        table.PrintDPMTable(listing);
    }
    SUCCEED();
}

} // namespace
} // namespace hvx::test
