// The firmware data-interface families over test controls: the frame of every operation, the layout
// state, the listings and their bounds, selection, the firmware operations, exceptions, the thermal
// statistics and the PMF outcomes on this platform.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DataInterfaceFixture.h"
#include "api/MQ2.h"

namespace hvx::test {
namespace {

// Every operation of the PM and MP2 members: a handle without device gives 1, a CPU die 3.
TEST_F(DataInterfaceTest, EveryOperationRefusesUnknownHandlesAndOtherKinds)
{
    using Op = std::function<std::int32_t(std::uint32_t)>;
    char text[MQ2_DATA_TEXT_SIZE] = {};
    const char* names[64] = {};
    const char slots[1][64] = {"Power"};
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0, u32b = 0;
    std::uint64_t u64 = 0;
    std::int32_t list[8] = {};
    std::uint8_t value[16] = {};
    const std::vector<std::pair<const char*, Op>> ops = {
        {"QueryInterfaceSupport", [&](std::uint32_t h) { return MQ2_SMUDATA_QueryInterfaceSupport(h, &i32); }},
        {"QueryExternalSupport", [&](std::uint32_t h) { return MQ2_SMUDATA_QueryExternalSupport(h, &i32); }},
        {"InitializeInterface", [&](std::uint32_t h) { return MQ2_SMUDATA_InitializeInterface(h, 0, nullptr, text); }},
        {"GetVariableIndex", [&](std::uint32_t h) { return MQ2_SMUDATA_GetVariableIndex(h, "Counter", &i32); }},
        {"GetVariablesStartAddress", [&](std::uint32_t h) { return MQ2_SMUDATA_GetVariablesStartAddress(h, &u64); }},
        {"GetVariablesCount", [&](std::uint32_t h) { return MQ2_SMUDATA_GetVariablesCount(h, &u32, &u32b); }},
        {"GetFilteredVariables", [&](std::uint32_t h) { return MQ2_SMUDATA_GetFilteredVariables(h, 0, list, &u32); }},
        {"GetVariableTypeInfo", [&](std::uint32_t h) { return MQ2_SMUDATA_GetVariableTypeInfo(h, 0, 1, &u32); }},
        {"GetVariableNameInfo",
         [&](std::uint32_t h) { return MQ2_SMUDATA_GetVariableNameInfo(h, 0, 1, &i32, text); }},
        {"GetVariableValue", [&](std::uint32_t h) { return MQ2_SMUDATA_GetVariableValue(h, 0, &i32, &i32, value); }},
        {"GetVariableValueString",
         [&](std::uint32_t h) { return MQ2_SMUDATA_GetVariableValueString(h, 0, 64, text); }},
        {"GetSMUFWVersion", [&](std::uint32_t h) { return MQ2_SMUDATA_GetSMUFWVersion(h, text, 64); }},
        {"GetPMTableVersion", [&](std::uint32_t h) { return MQ2_SMUDATA_GetPMTableVersion(h, &u32); }},
        {"GetPMDeviceAuxInfo", [&](std::uint32_t h) { return MQ2_SMUDATA_GetPMDeviceAuxInfo(h, text, 64); }},
        {"RequestDataTable", [&](std::uint32_t h) { return MQ2_SMUDATA_RequestDataTable(h, 10); }},
        {"Configure_Features", [&](std::uint32_t h) { return MQ2_SMUDATA_Configure_Features(h); }},
        {"Restore_Configured_Features", [&](std::uint32_t h) { return MQ2_SMUDATA_Restore_Configured_Features(h); }},
        {"GetVariablesInfo",
         [&](std::uint32_t h) { return MQ2_SMUDATA_GetVariablesInfo(h, 0, "p", "", text, sizeof text, &i32); }},
        {"GetHeader", [&](std::uint32_t h) { return MQ2_SMUDATA_GetHeader(h, 0, "p", text, sizeof text, &i32); }},
        {"GetSample", [&](std::uint32_t h) { return MQ2_SMUDATA_GetSample(h, 0, text, sizeof text, &i32); }},
        {"GetAllGroupNames", [&](std::uint32_t h) { return MQ2_SMUDATA_GetAllGroupNames(h, 0, names, &i32); }},
        {"GetSelection", [&](std::uint32_t h) { return MQ2_SMUDATA_GetSelection(h, names, &i32); }},
        {"SetSelection", [&](std::uint32_t h) { return MQ2_SMUDATA_SetSelection(h, 0, slots, 1, text); }},
        {"SelectAllGroups", [&](std::uint32_t h) { return MQ2_SMUDATA_SelectAllGroups(h, 0, text); }},
    };
    for (const auto& [name, op] : ops) {
        EXPECT_EQ(op(unknown()), 1) << name;
        EXPECT_EQ(op(m_die), 3) << name;
    }
    // The MP2 member: the package has no MP2 control.
    EXPECT_EQ(MQ2_MP2DATA_GetVariablesCount(m_package, &u32, &u32b), 1);
    EXPECT_TRUE(line("Debug", "MQ2_MP2DATA_GetVariablesCount() - got invalid MP2 control."));
    EXPECT_EQ(MQ2_MP2DATA_InitializeInterface(m_package, 0, nullptr, text), 1);
    EXPECT_TRUE(line("Debug", "MQ2_MP2DATA_InitializeInterface() - can't get MP2 control for the device."));
    EXPECT_EQ(MQ2_MP2DATA_Configure_Features(m_package), 0) << "no control: nothing to configure";
    // The placeholders.
    EXPECT_EQ(MQ2_SMUDATA_Reserved1(m_gpu), 1);
    EXPECT_EQ(MQ2_SMUDATA_Reserved4(m_gpu), 1);
    EXPECT_EQ(MQ2_MP2DATA_Reserved2(m_gpu), 1);
}

TEST_F(DataInterfaceTest, SupportQueriesAnswerPerDeviceWithTheirLines)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::uint32_t handle;
        std::int32_t status, supported;
        const char* text;
    };
    const Case cases[] = {
        {"graphics", [] {}, m_gpu, 0, 1, "MQ2_SMUDATA_QueryInterfaceSupport() - PM data interface supported."},
        {"package", [] {}, m_package, 0, 1, "MQ2_SMUDATA_QueryInterfaceSupport() - found KYV_CPU_PKG device."},
        {"die", [] {}, m_die, 3, 0, "MQ2_SMUDATA_QueryInterfaceSupport() - unsupported device found."},
        {"virtual function", [this] { m_controls.vf = true; }, m_gpu, 3, 0,
         "MQ2_SMUDATA_QueryInterfaceSupport() - Virtual Functions are not supporting PM log (use corresponding "
         "Physical Function instead) "},
        {"unsupported", [this] { m_controls.gpuPm.supported = false; }, m_gpu, 0, 0,
         "MQ2_SMUDATA_QueryInterfaceSupport() - PM data interface is not supported."},
    };
    for (const auto& c : cases) {
        m_controls.vf = false;
        m_controls.gpuPm.supported = true;
        c.arrange();
        std::int32_t supported = 7;
        EXPECT_EQ(MQ2_SMUDATA_QueryInterfaceSupport(c.handle, &supported), c.status) << c.name;
        EXPECT_EQ(supported, c.supported) << c.name;
        EXPECT_TRUE(line("Debug", c.text)) << c.name;
    }
    std::int32_t supported = 7;
    EXPECT_EQ(MQ2_SMUDATA_QueryInterfaceSupport(unknown(), &supported), 1);
    EXPECT_EQ(supported, 0);
    EXPECT_EQ(MQ2_SMUDATA_QueryInterfaceSupport(m_gpu, nullptr), 1);
    EXPECT_TRUE(line("Debug", "MQ2_SMUDATA_QueryInterfaceSupport() - invalid output buffer."));
    m_controls.vf = false;
    // InitializeInterface refuses an unsupported control with its user text.
    m_controls.gpuPm.supported = false;
    char text[MQ2_DATA_TEXT_SIZE] = {};
    EXPECT_EQ(MQ2_SMUDATA_InitializeInterface(m_gpu, 0, nullptr, text), 3);
    EXPECT_STREQ(text, "ERROR: SMU PM data interface is not supported on this device.\n");
    m_controls.vf = true;
    EXPECT_EQ(MQ2_MP2DATA_InitializeInterface(m_gpu, 0, nullptr, text), 3);
    EXPECT_STREQ(text, "ERROR: Virtual Functions are not supporting MP2 log (use corresponding Physical Function "
                       "instead).\n");
}

TEST_F(DataInterfaceTest, LayoutStateFollowsThePathRules)
{
    TempDir dir;
    const std::string path = dir.path() + "/layout.txt";
    {
        std::ofstream file(path);
        file << "//$$ VERSION = 0x1\n"
             << "float A; //$$ Thermal Entities | Ext | A |  | 0 | 3 | no | yes | float | A\n";
    }
    char text[MQ2_DATA_TEXT_SIZE] = {};
    std::uint32_t size = 0, count = 0;
    // Guards before the first initialisation.
    EXPECT_EQ(MQ2_SMUDATA_GetVariablesCount(m_gpu, &size, &count), 0);
    EXPECT_EQ(count, 0u);
    std::int32_t list[8];
    EXPECT_EQ(MQ2_SMUDATA_GetFilteredVariables(m_gpu, 0, list, &size), 1);
    EXPECT_TRUE(line("Error", "MQ2_SMUDATA_GetFilteredVariables() - no parameters found to filter."));
    EXPECT_EQ(MQ2_SMUDATA_SelectAllGroups(m_gpu, 0, text), 1);
    EXPECT_TRUE(line("Debug", "MQ2_SMUDATA_SelectAllGroups() failed to initialize PM trees"));
    const char* names[64] = {};
    std::int32_t n = 5;
    EXPECT_EQ(MQ2_SMUDATA_GetSelection(m_gpu, names, &n), 0);
    EXPECT_EQ(n, 0);

    ASSERT_EQ(MQ2_SMUDATA_InitializeInterface(m_gpu, 0, nullptr, text), 0);
    ASSERT_EQ(MQ2_SMUDATA_InitializeInterface(m_gpu, 0, nullptr, text), 0);
    EXPECT_EQ(m_controls.gpuPm.chooserCalls, 1) << "the built-in layout is read once";
    EXPECT_EQ(MQ2_SMUDATA_GetVariablesCount(m_gpu, &size, &count), 0);
    EXPECT_EQ(count, 4u);
    EXPECT_TRUE(line("Debug", "MQ2_SMUDATA_GetVariablesCount() - total_size=18 bytes, count=4"));
    ASSERT_EQ(MQ2_SMUDATA_InitializeInterface(m_gpu, 0, path.c_str(), text), 0) << text;
    ASSERT_EQ(MQ2_SMUDATA_InitializeInterface(m_gpu, 0, nullptr, text), 0);
    EXPECT_EQ(MQ2_SMUDATA_GetVariablesCount(m_gpu, &size, &count), 0);
    EXPECT_EQ(count, 1u) << "a later call without a path keeps the external layout";
    EXPECT_EQ(m_controls.gpuPm.chooserCalls, 1);

    // A missing file: status 1 with the reader's text, the loaded layout unchanged.
    strcpy(text, "x");
    EXPECT_EQ(MQ2_SMUDATA_InitializeInterface(m_gpu, 0, (dir.path() + "/none.txt").c_str(), text), 1);
    EXPECT_STREQ(text, "ERROR: PM Interface can't find/open external PM data configuration file.");
    EXPECT_TRUE(line("Error", "MQ2_SMUDATA_InitializeInterface() failed to parse external configuration file."));

    // QueryExternalSupport configures an unconfigured control.
    std::int32_t supported = 0;
    EXPECT_EQ(MQ2_SMUDATA_QueryExternalSupport(m_package, &supported), 0);
    EXPECT_EQ(supported, 1);
    EXPECT_TRUE(line("Debug", "MQ2_SMUDATA_MQ2_SMUDATA_QueryExternalSupport() - found KYV_CPU_PKG device."));
    EXPECT_TRUE(line("Debug", "MQ2_SMUDATA_QueryExternalSupport() - external PM data parameters supported."));
    EXPECT_EQ(MQ2_SMUDATA_GetVariablesCount(m_package, &size, &count), 0);
    EXPECT_EQ(count, 4u);
}

TEST_F(DataInterfaceTest, InitializationFailuresGiveTheirUserTexts)
{
    char text[MQ2_DATA_TEXT_SIZE] = {};
    m_controls.gpuPm.startOk = false;
    EXPECT_EQ(MQ2_SMUDATA_InitializeInterface(m_gpu, 0, nullptr, text), 1);
    EXPECT_STREQ(text, "ERROR: SMU PM Data Interface failed to start PM data collection!\nMake sure SMU FW is running "
                       "and is up to date.\nAlso check if you selected correct GPU/CPU package\n");
    m_controls.gpuPm.startOk = true;
    m_controls.gpuPm.address = 0;
    EXPECT_EQ(MQ2_SMUDATA_InitializeInterface(m_gpu, 0, nullptr, text), 1);
    EXPECT_STREQ(text, "ERROR: SMU FW failed to provide PM data address in a frame buffer\nMake sure graphics drivers "
                       "allocating PM data memory.");
    m_controls.gpuPm.address = 0x100;
    EXPECT_EQ(MQ2_SMUDATA_InitializeInterface(m_gpu, 0, nullptr, text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(line("Debug", "MQ2_SMUDATA_InitializeInterface - data start_addr = 0x100 (logical)"));
    m_controls.gpuMp2.table = 0x1234;
    EXPECT_EQ(MQ2_MP2DATA_InitializeInterface(m_gpu, 0, nullptr, text), 1);
    EXPECT_STREQ(text, "ERROR: MP2 table version 0x00001234 reported by the firmware is not supported by the tool.");
    EXPECT_TRUE(line("Error", "MQ2_MP2DATA_InitializeInterface() failed to parse internal configuration info"));
}

TEST_F(DataInterfaceTest, ItemsByIdAndIndex)
{
    prepare();
    std::uint32_t value = 0;
    struct Item {
        std::uint32_t index, item, value;
    };
    // Variable 1 "Counter": offset 4, column 1, internal, uint32 of 4 bytes, precision 0; largest 16.
    const Item items[] = {{1, 1, 4}, {1, 2, 1}, {1, 3, 0}, {1, 4, 0}, {1, 5, 3}, {1, 6, 4}, {1, 7, 0}, {1, 8, 16},
                          {0, 3, 1}, {0, 7, 3}, {3, 5, 17}, {3, 6, 6}, {2, 8, 16}};
    for (const auto& i : items) {
        EXPECT_EQ(MQ2_SMUDATA_GetVariableTypeInfo(m_gpu, i.index, i.item, &value), 0) << i.index << "/" << i.item;
        EXPECT_EQ(value, i.value) << i.index << "/" << i.item;
    }
    for (std::uint32_t bad : {0u, 9u}) {
        EXPECT_EQ(MQ2_SMUDATA_GetVariableTypeInfo(m_gpu, 0, bad, &value), 1);
        EXPECT_TRUE(line("Error", "MQ2_SMUDATA_GetVariableTypeInfo() - unsupported type information ID " +
                                      std::to_string(bad) + "."));
    }
    EXPECT_EQ(MQ2_SMUDATA_GetVariableTypeInfo(m_gpu, 4, 8, &value), 1) << "item 8 too needs a valid index";
    EXPECT_TRUE(line("Error", "MQ2_SMUDATA_GetVariableTypeInfo() - failed to get variable with index 4."));
    char name[MQ2_DATA_NAME_SIZE] = "x";
    std::int32_t capacity = 0;
    const std::pair<std::uint32_t, const char*> names[] = {
        {1, "Thermal Entities"}, {2, "Power"}, {3, "Counter"}, {4, ""}, {5, "Counter"}, {6, "A counter"}};
    for (const auto& [item, text] : names) {
        EXPECT_EQ(MQ2_SMUDATA_GetVariableNameInfo(m_gpu, 1, item, &capacity, name), 0) << item;
        EXPECT_STREQ(name, text) << item;
        EXPECT_EQ(capacity, item == 6 ? 256 : 64);
    }
    EXPECT_EQ(MQ2_SMUDATA_GetVariableNameInfo(m_gpu, 1, 7, &capacity, name), 1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(capacity, 0);
    EXPECT_TRUE(line("Error", "MQ2_SMUDATA_GetVariableNameInfo() : unsupported name information ID = 7 ."));
    std::int32_t index = 0;
    EXPECT_EQ(MQ2_SMUDATA_GetVariableIndex(m_gpu, "Version", &index), 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(MQ2_SMUDATA_GetVariableIndex(m_gpu, "Nothing", &index), 1);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(line("Error", "MQ2_SMUDATA_GetVariableIndex() - index=-1 (dec)"));
    std::int32_t filtered[4] = {};
    std::uint32_t count = 0;
    EXPECT_EQ(MQ2_SMUDATA_GetFilteredVariables(m_gpu, 2, filtered, &count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(filtered[0], 0);
    EXPECT_EQ(MQ2_SMUDATA_GetFilteredVariables(m_gpu, 1, filtered, &count), 0);
    EXPECT_EQ(count, 4u);
}

TEST_F(DataInterfaceTest, ListingsAndValuesAreWholeOrRefused)
{
    prepare();
    const float power = 12.25f;
    const std::uint32_t counter = 7, version = 0x00051A02;
    put(0x100, &power, 4);
    put(0x104, &counter, 4);
    put(0x108, &version, 4);
    put(0x10C, "ABCDEF", 6); // a buffer variable without a zero byte ends at its size
    char text[MQ2_DATA_TEXT_SIZE] = {};
    std::int32_t length = 0;
    ASSERT_EQ(MQ2_SMUDATA_GetHeader(m_gpu, 0, "GPU0", text, sizeof text, &length), 0);
    const std::string header = "GPU0 Power Socket Power ,GPU0 Power Counter ,GPU0 MISC Version ,GPU0 MISC Name ";
    EXPECT_EQ(text, header);
    EXPECT_EQ(length, static_cast<std::int32_t>(header.size()));
    ASSERT_EQ(MQ2_SMUDATA_GetSample(m_gpu, 0, text, sizeof text, &length), 0);
    EXPECT_STREQ(text, "12.250,7,5.26.2,ABCDEF");
    EXPECT_EQ(m_controls.gpuPm.requests.back(), 3u) << "a sample requests a fresh table";
    ASSERT_EQ(MQ2_SMUDATA_GetSample(m_gpu, 1, text, sizeof text, &length), 0);
    EXPECT_STREQ(text, "12.250") << "external only";
    // One byte too short: 1, an empty text and the length needed.
    char shortBuffer[64] = "x";
    EXPECT_EQ(MQ2_SMUDATA_GetHeader(m_gpu, 0, "GPU0", shortBuffer, static_cast<std::uint32_t>(header.size()), &length),
              1);
    EXPECT_STREQ(shortBuffer, "");
    EXPECT_EQ(length, static_cast<std::int32_t>(header.size()));
    EXPECT_TRUE(line("Error", "MQ2_SMUDATA_GetHeader() - text of " + std::to_string(header.size()) +
                                  " bytes does not fit the buffer of " + std::to_string(header.size()) + " bytes"));
    EXPECT_EQ(MQ2_SMUDATA_GetSample(m_gpu, 0, shortBuffer, 22, &length), 1);
    EXPECT_EQ(length, 22);
    EXPECT_EQ(MQ2_SMUDATA_GetSample(m_gpu, 0, shortBuffer, 23, &length), 0);
    // The variables information: padded to 64, three blanks at 64 and longer.
    ASSERT_EQ(MQ2_SMUDATA_GetVariablesInfo(m_gpu, 0, "GPU0", "Power", text, sizeof text, &length), 0);
    const std::string first = "GPU0/Power/Socket Power/";
    EXPECT_EQ(std::string(text), first + std::string(64 - first.size(), ' ') + "Socket power\n" + "GPU0/Power/Counter/" +
                                     std::string(64 - 19, ' ') + "A counter\n");
    const std::string longPrefix(60, 'P');
    ASSERT_EQ(MQ2_SMUDATA_GetVariablesInfo(m_gpu, 0, longPrefix.c_str(), "MISC", text, sizeof text, &length), 0);
    EXPECT_EQ(std::string(text).substr(0, longPrefix.size() + 21), longPrefix + "/MISC/Version/   Firm");
    ASSERT_EQ(MQ2_SMUDATA_GetVariablesInfo(m_gpu, 0, "G", "*", text, sizeof text, &length), 0);
    EXPECT_EQ(std::count(text, text + length, '\n'), 4) << "the wildcard lists every selected variable";
    // Value strings.
    EXPECT_EQ(MQ2_SMUDATA_GetVariableValueString(m_gpu, 1, 4, text), 1);
    EXPECT_TRUE(line("Error", "MQ2_SMUDATA_GetVariableValueString() - Destination buffer for variable string is too "
                              "small - should be at least5 bytes."));
    EXPECT_EQ(MQ2_SMUDATA_GetVariableValueString(m_gpu, 1, 5, text), 0);
    EXPECT_STREQ(text, "7");
    EXPECT_EQ(MQ2_SMUDATA_GetVariableValueString(m_gpu, 0, 6, text), 1) << "12.250 needs 7 bytes";
    EXPECT_TRUE(line("Error", "MQ2_SMUDATA_GetVariableValueString() - Destination buffer for variable string is too "
                              "small - should be at least7 bytes."));
    EXPECT_EQ(MQ2_SMUDATA_GetVariableValueString(m_gpu, 0, 7, text), 0);
    EXPECT_STREQ(text, "12.250");
    EXPECT_EQ(MQ2_SMUDATA_GetVariableValueString(m_gpu, 3, 7, text), 0);
    EXPECT_STREQ(text, "ABCDEF");
    std::uint8_t raw[16] = {};
    std::int32_t type = 0, size = 0;
    EXPECT_EQ(MQ2_SMUDATA_GetVariableValue(m_gpu, 0, &type, &size, raw), 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(std::memcmp(raw, &power, 4), 0);
    // An empty selection gives empty texts.
    const char none[1][64] = {"MISC"};
    ASSERT_EQ(MQ2_SMUDATA_SetSelection(m_gpu, 1, none, 1, text), 0) << "external only: a group without one";
    ASSERT_EQ(MQ2_SMUDATA_GetHeader(m_gpu, 1, "GPU0", text, sizeof text, &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(text, "");
}

TEST_F(DataInterfaceTest, AFloatLongerThanTheBufferIsRefusedWithTheNeededSize)
{
    static const char* const kWide[] = {
        "//$$ VERSION = 0x003A0006",
        "double Big; //$$ Thermal Entities | Power | Big |  | 0 | 30 | no | yes | double | wide",
        "",
    };
    m_controls.gpuPm.layout = kWide;
    prepare();
    const double big = 1.0 / 3.0;
    put(0x100, &big, 8);
    char text[64] = {};
    EXPECT_EQ(MQ2_SMUDATA_GetVariableValueString(m_gpu, 0, 9, text), 1);
    EXPECT_TRUE(line("Error", "MQ2_SMUDATA_GetVariableValueString() - Destination buffer for variable string is too "
                              "small - should be at least33 bytes."));
    EXPECT_EQ(MQ2_SMUDATA_GetVariableValueString(m_gpu, 0, 33, text), 0);
    EXPECT_EQ(std::strlen(text), 32u);
}

TEST_F(DataInterfaceTest, SelectionKeepsFoundNamesAndIsPositional)
{
    static const char* const kFive[] = {
        "//$$ VERSION = 0x003A0006",
        "uint8_t A; //$$ Thermal Entities | G0 | A |  | 0 | 0 | no | no | uint8 | a",
        "uint8_t B; //$$ Thermal Entities | G1 | B |  | 0 | 0 | no | no | uint8 | b",
        "uint8_t C; //$$ Thermal Entities | G2 | C |  | 0 | 0 | no | no | uint8 | c",
        "uint8_t D; //$$ Thermal Entities | G3 | D |  | 0 | 0 | no | no | uint8 | d",
        "uint8_t E; //$$ Thermal Entities | G4 | E |  | 0 | 0 | no | no | uint8 | e",
        "",
    };
    m_controls.gpuPm.layout = kFive;
    char text[MQ2_DATA_TEXT_SIZE] = "kept";
    ASSERT_EQ(MQ2_SMUDATA_InitializeInterface(m_gpu, 0, nullptr, text), 0);
    char many[65][64] = {};
    EXPECT_EQ(MQ2_SMUDATA_SetSelection(m_gpu, 0, many, 65, text), 1);
    const char two[2][64] = {"G0", "G2"};
    ASSERT_EQ(MQ2_SMUDATA_SetSelection(m_gpu, 0, two, 2, text), 0);
    const char* names[64] = {};
    std::int32_t count = 0;
    ASSERT_EQ(MQ2_SMUDATA_GetSelection(m_gpu, names, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(names[0], "G0");
    EXPECT_EQ(names[1], nullptr);
    EXPECT_STREQ(names[2], "G2");
    EXPECT_EQ(MQ2_SMUDATA_SetSelection(m_gpu, 0, two, 0, text), 1);
    ASSERT_EQ(MQ2_SMUDATA_GetSelection(m_gpu, names, &count), 0);
    EXPECT_EQ(count, 2) << "zero names keep the earlier selection";
    std::strcpy(text, "kept");
    const char mixed[2][64] = {"Nope", "G3"};
    EXPECT_EQ(MQ2_SMUDATA_SetSelection(m_gpu, 0, mixed, 2, text), 1);
    EXPECT_STREQ(text, "kept");
    EXPECT_TRUE(line("Error", "Selected group 'Nope' is not supported by device "));
    std::int32_t length = 0;
    ASSERT_EQ(MQ2_SMUDATA_GetHeader(m_gpu, 0, "P", text, sizeof text, &length), 0);
    EXPECT_STREQ(text, "P G3 D ") << "the found name stays selected";
    ASSERT_EQ(MQ2_SMUDATA_GetAllGroupNames(m_gpu, 0, names, &count), 0);
    EXPECT_EQ(count, 5);
    EXPECT_STREQ(names[4], "G4");
}

TEST_F(DataInterfaceTest, ManyGroupsAndManyExternalVariables)
{
    // 65 groups of one variable each, then 1500 external variables in one group.
    std::vector<std::string> lines = {"//$$ VERSION = 0x003A0006"};
    for (int g = 0; g < 65; ++g)
        lines.push_back("uint8_t V" + std::to_string(g) + "; //$$ Thermal Entities | G" + std::to_string(g) + " | V" +
                        std::to_string(g) + " |  | 0 | 0 | no | yes | uint8 | v");
    for (int v = 0; v < 1500; ++v)
        lines.push_back("uint8_t X" + std::to_string(v) + "; //$$ Thermal Entities | G0 | X" + std::to_string(v) +
                        " |  | " + std::to_string(v + 1) + " | 0 | no | yes | uint8 | x");
    lines.push_back("");
    std::vector<const char*> layout;
    for (const auto& l : lines)
        layout.push_back(l.c_str());
    m_controls.gpuPm.layout = layout.data();
    std::int32_t supported = 0;
    EXPECT_EQ(MQ2_SMUDATA_QueryExternalSupport(m_gpu, &supported), 0);
    EXPECT_EQ(supported, 1);
    char text[MQ2_DATA_TEXT_SIZE] = {};
    ASSERT_EQ(MQ2_SMUDATA_InitializeInterface(m_gpu, 0, nullptr, text), 0);
    const char* names[64] = {};
    std::int32_t count = 3;
    EXPECT_EQ(MQ2_SMUDATA_GetAllGroupNames(m_gpu, 0, names, &count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(line("Error", "MQ2_SMUDATA_GetAllGroupNames() - failed to get list of all groups (count = 0)."));
    const char one[1][64] = {"G7"};
    EXPECT_EQ(MQ2_SMUDATA_SetSelection(m_gpu, 0, one, 1, text), 0);
    EXPECT_EQ(MQ2_SMUDATA_GetSelection(m_gpu, names, &count), 1);
    EXPECT_TRUE(line("Error", "MQ2_SMUDATA_GetAllGroupNames() failed - check if PM table has more than 64 groups "
                              "(count = 65)."));
}

TEST_F(DataInterfaceTest, FirmwareOperations)
{
    struct Case {
        const char* name;
        std::function<void(data::TableScript&)> fault;
        bool stop;
        std::int32_t status;
        std::uint32_t flags;
        const char* text;
    };
    const Case cases[] = {
        {"healthy", [](data::TableScript&) {}, true, 0, 0, ""},
        {"firmware 0", [](data::TableScript& s) { s.firmware = 0; }, true, 1, 0x8, "No SMU Firmware running"},
        {"firmware all ones", [](data::TableScript& s) { s.firmware = 0xFFFFFFFF; }, false, 1, 0x8,
         "- Install official graphics drivers or load SMU firmware.\n- Make sure PM logging is enabled"},
        {"unknown table version", [](data::TableScript& s) { s.table = 0x77; }, true, 1, 0x80,
         "Failed to recognize PM data table version."},
        {"address 0", [](data::TableScript& s) { s.address = 0; }, true, 1, 0x20,
         "Failed to get PM data buffer address.\n"},
        {"refused request", [](data::TableScript& s) { s.refresh = false; }, false, 1, 0x400,
         "Failed to get PM data sample."},
    };
    for (const auto& c : cases) {
        m_controls.gpuPm = data::TableScript{};
        c.fault(m_controls.gpuPm);
        m_controls.pm->StartPMDataInterface(1);
        char text[MQ2_DATA_TEXT_SIZE] = "earlier";
        std::uint32_t flags = 0xDEAD;
        EXPECT_EQ(MQ2_SMUDATA_Perform_PMFW_Diagnostics(m_gpu, nullptr, c.stop, &flags, text), c.status) << c.name;
        EXPECT_EQ(flags, c.flags) << c.name;
        EXPECT_NE(std::string(text).find(c.text), std::string::npos) << c.name << ": " << text;
    }
    EXPECT_TRUE(line("Debug", "MQ2_SMUDATA_Perform_PMFW_Diagnostics() - PM data interface checks failed "
                              "(err_flags=0x400."));
    m_controls.gpuPm = data::TableScript{};
    m_controls.vf = true;
    m_controls.gpuPort.vf = true;
    std::uint32_t flags = 0;
    char text[MQ2_DATA_TEXT_SIZE] = {};
    EXPECT_EQ(MQ2_SMUDATA_Perform_PMFW_Diagnostics(m_gpu, nullptr, true, &flags, text), 1);
    EXPECT_EQ(flags, 0x4u);
    EXPECT_NE(std::string(text).find("Choose Physiacal Function device."), std::string::npos);
    m_controls.vf = false;
    m_controls.gpuPort.vf = false;
    EXPECT_EQ(MQ2_SMUDATA_Perform_PMFW_Diagnostics(m_die, nullptr, true, &flags, text), 1);
    EXPECT_STREQ(text, "Device doesn't support PM logging. \nPlease select correct GPU or CPU Pkg (for CPU/SoC) device "
                       "with PM Log support.");
    // Versions: 71.10.0 cut to the buffer.
    char version[8] = "abcdefg";
    EXPECT_EQ(MQ2_SMUDATA_GetSMUFWVersion(m_gpu, version, 0), 1);
    EXPECT_STREQ(version, "abcdefg");
    EXPECT_EQ(MQ2_SMUDATA_GetSMUFWVersion(m_gpu, version, 4), 0);
    EXPECT_STREQ(version, "71.");
    std::uint32_t table = 0;
    EXPECT_EQ(MQ2_SMUDATA_GetPMTableVersion(m_gpu, &table), 0);
    EXPECT_EQ(table, 0x003A0006u);
    EXPECT_TRUE(line("Debug", "MQ2_SMUDATA_GetPMTableVersion() - PM Data Table version = 3801094"));
    char aux[16] = "x";
    EXPECT_EQ(MQ2_SMUDATA_GetPMDeviceAuxInfo(m_gpu, aux, sizeof aux), 0);
    EXPECT_STREQ(aux, "");
    EXPECT_EQ(MQ2_SMUDATA_GetPMDeviceAuxInfo(m_package, aux, sizeof aux), 0);
    EXPECT_STREQ(aux, "TK5");
    EXPECT_EQ(MQ2_SMUDATA_GetPMDeviceAuxInfo(m_die, aux, sizeof aux), 3);
    // The table request passes the caller's attempts.
    EXPECT_EQ(MQ2_SMUDATA_RequestDataTable(m_gpu, 10), 0);
    EXPECT_EQ(m_controls.gpuPm.requests.back(), 10u);
    EXPECT_TRUE(line("Debug", "MQ2_SMUDATA_RequestDataTable()- PM Data Table requested."));
    EXPECT_EQ(MQ2_SMUDATA_Configure_Features(m_gpu), 0);
    EXPECT_EQ(MQ2_SMUDATA_Restore_Configured_Features(m_gpu), 0);
}

TEST_F(DataInterfaceTest, ExceptionsFromAControlBecomeStatusOne)
{
    std::int32_t supported = 0;
    m_controls.gpuPm.throwKind = 1;
    EXPECT_EQ(MQ2_SMUDATA_QueryInterfaceSupport(m_gpu, &supported), 1);
    EXPECT_TRUE(line("Error", "MQ2_SMUDATA_QueryInterfaceSupport() - unexpected error : control broke"));
    m_controls.gpuMp2.throwKind = 2;
    char text[MQ2_DATA_TEXT_SIZE] = {};
    EXPECT_EQ(MQ2_MP2DATA_InitializeInterface(m_gpu, 0, nullptr, text), 1);
    EXPECT_TRUE(line("Error", "MQ2_MP2DATA_InitializeInterface() - unexpected error"));
}

TEST_F(DataInterfaceTest, ThermalMonitorStatistics)
{
    auto& tmon = *m_controls.tmon;
    char text[MQ2_DATA_TEXT_SIZE] = {};
    std::int32_t supported = 0;
    EXPECT_EQ(MQ2_TMON_QueryInterfaceSupport(m_package, &supported), 3);
    EXPECT_TRUE(line("Debug", "MQ2_TMON_QueryInterfaceSupport() - unsupported device found."));
    EXPECT_EQ(MQ2_TMON_InitializeInterface(m_package, 0, nullptr, text), 0) << "a package's layout reads";
    std::string buffer = "x";
    EXPECT_EQ(MQ2_TMON_GetAvgBuffer(m_gpu, buffer), 1) << "no sample yet";
    ASSERT_EQ(MQ2_TMON_InitializeInterface(m_gpu, 0, nullptr, text), 0);
    ASSERT_EQ(MQ2_TMON_SelectAllGroups(m_gpu, 0, text), 0);
    std::int32_t length = 0;
    tmon.readings = {40.0f, 50.0f};
    ASSERT_EQ(MQ2_TMON_GetSample(m_gpu, 0, text, sizeof text, &length), 0);
    EXPECT_STREQ(text, "40.000,50.000");
    EXPECT_EQ(MQ2_TMON_GetAvgBuffer(m_gpu, buffer), 0);
    EXPECT_EQ(buffer, "0.000,0.000") << "one sample: no average yet";
    tmon.readings = {45.5f, 50.0f};
    ASSERT_EQ(MQ2_TMON_GetSample(m_gpu, 0, text, sizeof text, &length), 0);
    tmon.readings = {42.25f, 50.0f};
    ASSERT_EQ(MQ2_TMON_GetSample(m_gpu, 0, text, sizeof text, &length), 0);
    ASSERT_EQ(MQ2_TMON_GetMaxBuffer(m_gpu, buffer), 0);
    EXPECT_EQ(buffer.substr(0, 6), "45.500");
    ASSERT_EQ(MQ2_TMON_GetMinBuffer(m_gpu, buffer), 0);
    EXPECT_EQ(buffer.substr(0, 6), "42.250");
    ASSERT_EQ(MQ2_TMON_GetAvgBuffer(m_gpu, buffer), 0);
    EXPECT_EQ(buffer.substr(0, 6), "43.875");
    std::string again;
    ASSERT_EQ(MQ2_TMON_GetAvgBuffer(m_gpu, again), 0);
    EXPECT_EQ(again, buffer) << "reading the average twice gives the same text";
    // Without a path the statistics stay.
    ASSERT_EQ(MQ2_TMON_InitializeInterface(m_gpu, 0, nullptr, text), 0);
    ASSERT_EQ(MQ2_TMON_GetMaxBuffer(m_gpu, buffer), 0);
    tmon.minMax = false;
    buffer = "x";
    EXPECT_EQ(MQ2_TMON_GetMaxBuffer(m_gpu, buffer), 0);
    EXPECT_EQ(buffer, "x");
    EXPECT_EQ(MQ2_TMON_QueryRDIExposeExternalSupport(m_gpu), 1);
    tmon.rdi = true;
    EXPECT_EQ(MQ2_TMON_QueryRDIExposeExternalSupport(m_gpu), 0);
    EXPECT_EQ(MQ2_TMON_QueryRDIExposeExternalSupport(m_package), 1);
}

TEST_F(DataInterfaceTest, PmfAnswersWithoutALibrary)
{
    std::int32_t supported = 7;
    EXPECT_EQ(MQ2_PMFDATA_QueryInterfaceSupport(m_die, &supported), 0);
    EXPECT_EQ(supported, 0);
    EXPECT_EQ(MQ2_PMFDATA_QueryInterfaceSupport(unknown(), &supported), 1);
    EXPECT_TRUE(line("Debug", "MQ2_PMFDATA_QueryInterfaceSupport()- Can't get valid device handle."));
    EXPECT_EQ(MQ2_PMFDATA_QueryInterfaceSupport(m_gpu, nullptr), 1);
    EXPECT_TRUE(line("Error", "MQ2_PMFDATA_QueryInterfaceSupport() - invalid output buffer."));
    supported = 7;
    EXPECT_EQ(MQ2_PMFDATA_QueryExternalSupport(nullptr, &supported), 1);
    EXPECT_EQ(supported, 7);
    char text[MQ2_DATA_TEXT_SIZE] = "x";
    EXPECT_EQ(MQ2_PMFDATA_InitializeInterface(nullptr, text), 1);
    EXPECT_STREQ(text, "ERROR: PMF Data Control initialization failed\n");
    EXPECT_TRUE(line("Error", "MQ2_PMFDATA_InitializeInterface() : failed to initialize PMF Data Control"));
    EXPECT_EQ(MQ2_PMFDATA_InitializeInterface(nullptr, nullptr), 1);
    std::uint32_t version = 5;
    EXPECT_EQ(MQ2_PMFDATA_GetPMFLibraryVersion(&version), 1);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(MQ2_PMFDATA_GetPMFLibraryVersion(nullptr), 1);
    EXPECT_EQ(MQ2_PMFDATA_StartPMFDataSampling(), 1);
    EXPECT_EQ(MQ2_PMFDATA_StartPMFDataSampling(), 1);
    EXPECT_EQ(MQ2_PMFDATA_StopPMFDataSampling(), 1);
    EXPECT_EQ(MQ2_PMFDATA_RequestDataTable(1), 1);
    char many[65][64] = {};
    EXPECT_EQ(MQ2_PMFDATA_SetSelection(many, 65, 0, text), 1);
    const char* names[64] = {};
    EXPECT_EQ(MQ2_PMFDATA_GetSelection(names, nullptr), 1);
    std::int32_t count = 0;
    EXPECT_EQ(MQ2_PMFDATA_GetAllGroupNames(0, names, &count), 1);
    EXPECT_TRUE(line("Debug", "MQ2_PMFDATA_GetAllGroupNames() : failed to initialize PMF Data Control"));
    std::uint32_t size = 0, variables = 0;
    EXPECT_EQ(MQ2_PMFDATA_GetVariablesCount(&size, &variables), 0);
    EXPECT_EQ(variables, 0u);
    std::int32_t type = 0, bytes = 0;
    std::uint8_t value[8];
    EXPECT_EQ(MQ2_PMFDATA_GetVariableValue(0, &type, &bytes, value), 1);
}

} // namespace
} // namespace hvx::test
