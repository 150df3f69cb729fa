// Device queries of both interfaces: bad handles per entry group, video BIOS texts and image, status
// items, properties, the logger word, enumeration warnings and the forced board id.
#include "ApiFixture.h"

#include "controls/BoardIDControl.h"

#include <cstring>
#include <functional>
#include <string>

namespace hvx::test {
namespace {

using DeviceQueriesTest = TwoGpuApiTest;

// Every first-generation entry point of this group, called with one handle; the expected code for a
// handle that names no device.
struct EntryCase {
    const char* name;
    std::int32_t badHandleStatus;
    std::function<std::int32_t(DeviceData*)> call;
};

std::vector<EntryCase> entryCases()
{
    static char text[64];
    static std::uint32_t a = 0, b = 0, c = 0, d = 0;
    static float f = 0;
    static std::uint8_t image[16];
    return {
        {"VESTREL_GetVBIOSInfo", 1, [](DeviceData* h) { return VESTREL_GetVBIOSInfo(h, 2, text, sizeof text); }},
        {"VESTREL_GetISRNumber", 1, [](DeviceData* h) { return VESTREL_GetISRNumber(h, &a, &b); }},
        {"VESTREL_GetASICType", 1, [](DeviceData* h) { return VESTREL_GetASICType(h, text); }},
        {"VESTREL_RetrieveVBIOSImage", 1,
         [](DeviceData* h) { return VESTREL_RetrieveVBIOSImage(h, image, sizeof image, &a, 1); }},
        {"VESTREL_GetHWInfo", 1, [](DeviceData* h) { return VESTREL_GetHWInfo(h, 3, &a); }},
        {"VESTREL_GetCUConfig", 1, [](DeviceData* h) { return VESTREL_GetCUConfig(h, text, sizeof text); }},
        {"VESTREL_GetEVVParameter", 1, [](DeviceData* h) { return VESTREL_GetEVVParameter(h, 0, &f); }},
        {"VESTREL_Get_SMUGenerationNumber", 1,
         [](DeviceData* h) { return VESTREL_Get_SMUGenerationNumber(h, &a, &b); }},
        {"VESTREL_QueryRegistryEntry", 1, [](DeviceData* h) { return VESTREL_QueryRegistryEntry(h, "x", &a); }},
        {"VESTREL_QueryRegistryPath", 1, [](DeviceData* h) { return VESTREL_QueryRegistryPath(h, text, sizeof text); }},
        {"VESTREL_RetrieveRegisterDetails", 1,
         [](DeviceData* h) { return VESTREL_RetrieveRegisterDetails(h, "mmCP_STAT", &a, &b, &c, &d); }},
        {"VESTREL_DEVICE_GetStatus", 1, [](DeviceData* h) { return VESTREL_DEVICE_GetStatus(h, 16, &a); }},
        {"VESTREL_DEVICE_QueryStatus", 1, [](DeviceData* h) { return VESTREL_DEVICE_QueryStatus(h, 16); }},
        {"VESTREL_DEVICE_SetProperty", 1, [](DeviceData* h) { return VESTREL_DEVICE_SetProperty(h, 1, 1); }},
        {"VESTREL_DEVICE_GetActiveLoggers", 1, [](DeviceData* h) { return VESTREL_DEVICE_GetActiveLoggers(h, &a); }},
        {"VESTREL_DEVICE_SetActiveLoggers", 1, [](DeviceData* h) { return VESTREL_DEVICE_SetActiveLoggers(h, 4); }},
        // "Allowed" also for a handle that names no device.
        {"VESTREL_DEVICE_IsPMLogAllowed", 1, [](DeviceData* h) { return VESTREL_DEVICE_IsPMLogAllowed(h); }},
        {"VESTREL_DEVICE_IsClockDataAllowed", 1, [](DeviceData* h) { return VESTREL_DEVICE_IsClockDataAllowed(h); }},
    };
}

TEST_F(DeviceQueriesTest, HandlesThatNameNoDeviceAreRefusedInEveryEntry)
{
    start();
    const std::vector<DeviceData*> old = m_handles;
    DeviceData foreign;
    foreign.index = 0;
    const char* const indexLine = " : pDeviceData->index invalid, check if VESTREL has been initialized properly.";
    struct HandleCase {
        const char* label;
        DeviceData* handle;
        const char* line;
    };
    auto check = [&](const HandleCase& h) {
        for (const EntryCase& e : entryCases()) {
            SCOPED_TRACE(std::string(h.label) + " " + e.name);
            EXPECT_EQ(e.call(h.handle), e.badHandleStatus);
        }
        EXPECT_TRUE(logged(std::string("VESTREL_GetASICType") + h.line)) << h.label;
        EXPECT_TRUE(logged(std::string("VESTREL_DEVICE_GetStatus") + h.line)) << h.label;
    };
    check({"null", nullptr, " : pDeviceData invalid."});
    check({"foreign", &foreign, indexLine});
    VESTREL_DeInitialize();
    check({"stale after the last stop", old[0], indexLine});
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    check({"from before a full stop and new start", old[1], indexLine});
    // A live handle passes the same resolution.
    DeviceData* live = nullptr;
    ASSERT_EQ(VESTREL_EnumerateDevices(&live), 0);
    std::uint32_t word = 7;
    EXPECT_EQ(VESTREL_DEVICE_GetActiveLoggers(live, &word), 0);
    EXPECT_EQ(word, 0u);
    VESTREL_DeInitialize();
}

TEST_F(DeviceQueriesTest, VideoBiosTextsNeedABoardControlAndAKnownItem)
{
    start();
    const bool hasBoard = CTool::Instance().GetGraphicsDevice(0)->GetBoardIDControl() != nullptr;
    ASSERT_FALSE(hasBoard) << "the simulated GPUs carry no video BIOS image";
    char text[32] = "keep";
    EXPECT_EQ(MQ2_GetVBIOSInfo(m_mq2[0], 2, text, sizeof text), 1);
    EXPECT_EQ(VESTREL_GetVBIOSInfo(m_handles[0], 2, text, sizeof text), 1);
    EXPECT_EQ(VESTREL_GetASICType(m_handles[0], text), 1);
    EXPECT_STREQ(text, "keep");
    std::uint8_t image[MQ2_VBIOS_IMAGE_SIZE];
    std::uint32_t size = 0;
    EXPECT_EQ(VESTREL_RetrieveVBIOSImage(m_handles[0], image, sizeof image, &size, 1), 1); // no image held
    EXPECT_EQ(size, 0u);
    VESTREL_DeInitialize();
}

TEST_F(DeviceQueriesTest, ForcedBoardIdSetBeforeTheStartIsTheBoardName)
{
    addRomWindow(m_gpu0, VbiosImageBuilder(kTarsa21Id, 0x20 * 512).build());
    ASSERT_EQ(VESTREL_SetBoardID("D999"), 0);
    start();
    char board[16] = "keep";
    ASSERT_EQ(VESTREL_GetVBIOSInfo(m_handles[0], 2, board, sizeof board), 0);
    EXPECT_STREQ(board, "D999");
    EXPECT_EQ(VESTREL_GetVBIOSInfo(m_handles[1], 2, board, sizeof board), 1); // no image, no board control
    VESTREL_DeInitialize();

    // A null id clears it: the next start's controls report the image's own (empty) board name.
    ASSERT_EQ(VESTREL_SetBoardID(nullptr), 0);
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    m_handles = enumerateAll();
    ASSERT_EQ(VESTREL_GetVBIOSInfo(m_handles[0], 2, board, sizeof board), 0);
    EXPECT_STREQ(board, "");
    VESTREL_DeInitialize();
}

// A listed graphics device whose board-identification control the test fills.
class BoardGpu : public CGraphicsDevice {
public:
    BoardGpu() : CGraphicsDevice(0, 0, nullptr) { SetName("Board GPU"); }
    CBoardIDControl* GetBoardIDControl() override { return &board; }
    CBoardIDControl board;
};

TEST_F(DeviceQueriesTest, VideoBiosTextsPerItemFollowTheCopyRule)
{
    start();
    auto owned = std::make_unique<BoardGpu>();
    BoardGpu* gpu = owned.get();
    CTool::Instance().AddGraphicsDevice(std::move(owned));
    gpu->board.SetBoardName("D4110100");
    gpu->board.SetBIOSFilename("branox73af.bin");
    gpu->board.SetROMInfoText("ROM info");
    gpu->board.SetBIOSVersion("113-D41101-100");
    gpu->board.SetBootupMessage(0, "line zero");
    gpu->board.SetBootupMessage(1, "line one");
    gpu->board.SetBootupMessage(2, "line two");
    gpu->board.SetBootupMessage(6, "FIRST LINE OF SIX IS LONG");
    struct Case {
        std::uint32_t item;
        std::int32_t status;
        const char* text;
    } cases[] = {
        {1, 0, "branox73af.bin"},   {2, 0, "D4110100"}, {3, 0, "line zero"}, {4, 0, "line one"},
        {5, 0, "line two"},         {6, 0, ""},         {7, 0, "ROM info"},  {8, 0, "113-D41101-100"},
        {9, 0, "FIRST LINE OF SI"}, {0, 1, nullptr},    {10, 1, nullptr},
    };
    DeviceData* handle = gpu->GetVestrelHandle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        char text[40] = "keep";
        EXPECT_EQ(VESTREL_GetVBIOSInfo(handle, c.item, text, sizeof text), c.status);
        EXPECT_STREQ(text, c.text ? c.text : "keep");
    }
    // Cut to length - 1 with the NUL inside; a length of 0 writes nothing.
    char small[5] = "xxxx";
    EXPECT_EQ(MQ2_GetVBIOSInfo(gpu->GetHandle(), 2, small, 4), 0);
    EXPECT_STREQ(small, "D41");
    std::memcpy(small, "xxxx", 5);
    EXPECT_EQ(VESTREL_GetVBIOSInfo(handle, 2, small, 0), 1);
    EXPECT_STREQ(small, "xxxx");

    // With a board control the identification text has no "No VBIOS".
    char name[32];
    ASSERT_EQ(VESTREL_GetDeviceIDString(handle, name, sizeof name), 0);
    EXPECT_STREQ(name, "Board GPU");

    // The ASIC type: up to 16 characters, NUL-terminated only when shorter.
    struct TypeCase {
        const char* type;
        const char* expected; // the 17 bytes read as text
    } types[] = {{"TARSA21", "TARSA21"}, {"0123456789ABCDEFGH", "0123456789ABCDEF"}, {"", ""}};
    for (const TypeCase& t : types) {
        SCOPED_TRACE(t.type);
        gpu->board.SetASICType(t.type);
        char type[VESTREL_ASIC_TYPE_SIZE];
        std::memset(type, 0, sizeof type);
        ASSERT_EQ(VESTREL_GetASICType(handle, type), 0);
        EXPECT_STREQ(type, t.expected);
    }
    char full[VESTREL_ASIC_TYPE_SIZE];
    std::memset(full, '#', sizeof full);
    ASSERT_EQ(VESTREL_GetASICType(handle, full), 0); // "" from the last row
    EXPECT_EQ(full[0], '\0');
    gpu->board.SetASICType("0123456789ABCDEF");
    std::memset(full, '#', sizeof full);
    ASSERT_EQ(VESTREL_GetASICType(handle, full), 0);
    EXPECT_EQ(full[15], 'F');
    EXPECT_EQ(full[16], '#'); // no NUL written at 16 characters
    VESTREL_DeInitialize();
}

TEST_F(DeviceQueriesTest, VideoBiosImageSourcesAndBufferSize)
{
    start();
    std::vector<std::uint8_t> image(MQ2_VBIOS_IMAGE_SIZE);
    std::uint32_t size = 0;
    EXPECT_EQ(MQ2_RetrieveVBIOSImage(m_mq2[0], image.data(), 0xFFFF, &size, 1), 1);
    EXPECT_TRUE(logged("VESTREL_RetrieveVBIOSImage - buffer size for VBIOS image too small = 0xffff"));
    EXPECT_EQ(MQ2_RetrieveVBIOSImage(m_mq2[0], image.data(), 0x10000, &size, 5), 1); // accepted, never served
    EXPECT_EQ(MQ2_RetrieveVBIOSImage(m_mq2[0], image.data(), 0x10000, &size, 6), 3);
    EXPECT_TRUE(logged("VESTREL_RetrieveVBIOSImage - vbios_source not supported = 6"));
    EXPECT_EQ(MQ2_RetrieveVBIOSImage(m_mq2[0], image.data(), 0x10000, &size, 0), 3);
    EXPECT_EQ(MQ2_RetrieveVBIOSImage(m_mq2[0], image.data(), 0x10000, &size, 2), 1); // no image file
    EXPECT_TRUE(logged("VESTREL_RetrieveVBIOSImage - failed to read VBIOS image from a file"));
    EXPECT_EQ(MQ2_RetrieveVBIOSImage(m_mq2[0], nullptr, 0x10000, &size, 1), 1);
    EXPECT_EQ(size, 0u);
    VESTREL_DeInitialize();
}

TEST_F(DeviceQueriesTest, StatusItemsAndTheirCodes)
{
    start();
    struct Case {
        std::uint32_t item;
        std::int32_t status, query;
        std::uint32_t value; // 0xFFFF: untouched
    } cases[] = {
        {3, 3, 3, 0xFFFF},  // the device cannot report its activity
        {16, 3, 3, 0xFFFF}, // the Tarsa21 cannot tell whether its engine is busy
        {18, 0, 3, 0},      // active compute units: the machine has no work-group mask set
        {25, 1, 3, 0xFFFF}, // SMC control present, but it offers no AVFS query
        {27, 3, 3, 0},      // a stub for every device
        {99, 1, 3, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        std::uint32_t value = 0xFFFF;
        EXPECT_EQ(VESTREL_DEVICE_GetStatus(m_handles[0], c.item, &value), c.status);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(VESTREL_DEVICE_QueryStatus(m_handles[0], c.item), c.query);
    }
    VESTREL_DeInitialize();
}

TEST_F(DeviceQueriesTest, FirmwareGenerationAndProperties)
{
    start();
    std::uint32_t generation = 0, second = 7;
    ASSERT_EQ(VESTREL_Get_SMUGenerationNumber(m_handles[1], &generation, &second), 0);
    EXPECT_EQ(generation, 9u);
    EXPECT_EQ(second, 0u);

    // No device class switches its clock stretcher: the request is refused and logged.
    EXPECT_EQ(VESTREL_DEVICE_SetProperty(m_handles[0], VESTREL_DEVICE_PROPERTY_CKS, 1), 1);
    EXPECT_TRUE(logged("VESTREL_DEVICE_SetProperty - failed to change CKS status to : 1"));
    EXPECT_EQ(VESTREL_DEVICE_SetProperty(m_handles[0], 2, 1), 1);

    // Linux keeps no settings registry.
    std::uint32_t value = 5;
    char path[16] = "keep";
    EXPECT_EQ(VESTREL_QueryRegistryEntry(m_handles[0], "PP_SclkDeepSleepDisable", &value), 1);
    EXPECT_EQ(MQ2_WriteRegistryEntry(m_mq2[0], "PP_SclkDeepSleepDisable", 1), 1);
    EXPECT_EQ(VESTREL_QueryRegistryPath(m_handles[0], path, sizeof path), 1);
    EXPECT_EQ(value, 5u);
    EXPECT_STREQ(path, "keep");

    // Single-chip devices with one instance.
    std::uint32_t answer = 9, count = 0;
    EXPECT_EQ(MQ2_DEVICE_IsMCMDevice(m_mq2[0], &answer), 0);
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(MQ2_DEVICE_IsMCMMaster(0, &answer), 0); // always 0, also without a device
    EXPECT_EQ(MQ2_DEVICE_GetInstanceCount(m_mq2[0], &count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(MQ2_DEVICE_GetInstanceCount(0, &count), 1);
    EXPECT_EQ(MQ2_DEVICE_SelectInstance(m_mq2[0], 0), 0);
    EXPECT_EQ(MQ2_DEVICE_SelectInstance(0, 0), 1);
    std::int32_t first = 0, secondOut = 0;
    std::uint8_t flag = 0;
    EXPECT_EQ(MQ2_DEVICE_QueryProperty(m_mq2[0], 99, 2, &first, &secondOut, &flag), 1);
    VESTREL_DeInitialize();
}

TEST_F(DeviceQueriesTest, ActiveLoggerWordIsPerDeviceAndSharedByBothInterfaces)
{
    start();
    ASSERT_EQ(VESTREL_DEVICE_SetActiveLoggers(m_handles[1], 4), 0);
    std::uint32_t word = 0;
    ASSERT_EQ(MQ2_DEVICE_GetActiveLoggers(m_mq2[1], &word), 0);
    EXPECT_EQ(word, 4u);
    ASSERT_EQ(MQ2_DEVICE_SetActiveLoggers(m_mq2[1], word | 0x10), 0);
    ASSERT_EQ(VESTREL_DEVICE_GetActiveLoggers(m_handles[1], &word), 0);
    EXPECT_EQ(word, 0x14u);
    ASSERT_EQ(VESTREL_DEVICE_GetActiveLoggers(m_handles[0], &word), 0);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(VESTREL_DEVICE_GetActiveLoggers(m_handles[0], nullptr), 1);
    EXPECT_EQ(MQ2_DEVICE_GetActiveLoggers(m_mq2[0], nullptr), 1);
    EXPECT_EQ(MQ2_DEVICE_SetActiveLoggers(0, 1), 1);
    VESTREL_DeInitialize();
}

TEST_F(DeviceQueriesTest, EnumerationWarningsComeOnlyFromAStartThatEnumerated)
{
    m_gpu1.smn->reg(0x10140000).value(0); // the configuration mirror test of the second GPU fails
    install();
    std::string warnings = "untouched";
    EXPECT_EQ(MQ2_GetEnumerationWarnings(warnings), 1);
    EXPECT_EQ(warnings, "untouched");
    ASSERT_EQ(MQ2_Initialize(), 0);
    ASSERT_EQ(MQ2_GetEnumerationWarnings(warnings), 0);
    EXPECT_NE(warnings.find("WARNING!! Device:0x"), std::string::npos);
    ASSERT_EQ(MQ2_Initialize(), 0); // counts only: the flag is cleared, the text is kept
    warnings = "untouched";
    EXPECT_EQ(MQ2_GetEnumerationWarnings(warnings), 1);
    EXPECT_EQ(warnings, "untouched");
    MQ2_DeInitialize();
    MQ2_DeInitialize();
}

} // namespace
} // namespace hvx::test
