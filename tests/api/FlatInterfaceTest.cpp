// Both flat interfaces on a simulated machine with two Tarsa21 GPUs: lifecycle and the shared start
// count, enumeration, handle checks, device information, register access, configuration and text copies.
#include "ApiFixture.h"
#include "controls/SmcControl.h"

#include <cstring>
#include <thread>
#include <vector>

namespace hvx::test {
namespace {

class FlatInterfaceTest : public TwoGpuApiTest {
protected:
    void SetUp() override
    {
        TwoGpuApiTest::SetUp();
        m_gpu0.smn->reg(0x1000).value(0x11111111);
        m_gpu1.smn->reg(0x1000).value(0x22222222);
    }
};

TEST_F(FlatInterfaceTest, StartEnumeratesOnceAndTheLastStopReleases)
{
    install();
    char failure[VESTREL_FAILURE_TEXT_SIZE] = "untouched";
    ASSERT_EQ(VESTREL_Initialize(failure), 0);
    EXPECT_STREQ(failure, "untouched");
    EXPECT_TRUE(logged("VESTREL_Initialize() : VESTREL_VER = 0.1.0.0"));
    EXPECT_TRUE(logged("VESTREL_Initialize() : count = 0"));
    std::vector<DeviceData*> handles = enumerateAll();
    ASSERT_EQ(handles.size(), 2u);
    // The cursor rewound on the failing call: a second walk gives the same handles.
    EXPECT_EQ(enumerateAll(), handles);

    // MQ2 start shares the count and does not enumerate again.
    ASSERT_EQ(MQ2_Initialize(), 0);
    EXPECT_TRUE(logged("MQ2_Initialize() : count = 1"));
    EXPECT_EQ(hvx::api::startCount(), 2);
    EXPECT_EQ(MQ2_DeInitialize(), 0);
    EXPECT_TRUE(logged("MQ2_DeInitialize() : count = 1"));
    EXPECT_EQ(enumerateAll(), handles); // one stop keeps every device

    std::uint32_t mq2First = 0;
    ASSERT_EQ(VESTREL_GetMQ2HandleFromDevice(handles[0], &mq2First), 0);
    EXPECT_EQ(VESTREL_DeInitialize(), 0);
    EXPECT_TRUE(logged("VESTREL_DeInitialize() : count = 0"));
    EXPECT_TRUE(logged("CTool() - Deinitialize"));
    EXPECT_TRUE(enumerateAll().empty());
    // A stop at count 0 keeps the count at 0 and releases the (empty) lists again.
    EXPECT_EQ(VESTREL_DeInitialize(), 0);
    EXPECT_EQ(hvx::api::startCount(), 0);
    EXPECT_EQ(countLogged("CTool() - Deinitialize"), 2u);

    // The next start enumerates afresh; MQ2 numbers go on from the last one used.
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    std::vector<DeviceData*> again = enumerateAll();
    ASSERT_EQ(again.size(), 2u);
    std::uint32_t mq2Again = 0;
    ASSERT_EQ(VESTREL_GetMQ2HandleFromDevice(again[0], &mq2Again), 0);
    EXPECT_GT(mq2Again, mq2First);
    EXPECT_EQ(MQ2_DEVICE_GetType(mq2First, nullptr), 1);
    VESTREL_DeInitialize();
}

TEST_F(FlatInterfaceTest, EveryStartRewindsAHalfFinishedWalk)
{
    install();
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    DeviceData* first = nullptr;
    DeviceData* next = nullptr;
    ASSERT_EQ(VESTREL_EnumerateDevices(&first), 0);
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0); // counts only, but rewinds the shared cursor
    ASSERT_EQ(VESTREL_EnumerateDevices(&next), 0);
    EXPECT_EQ(next, first);
    ASSERT_EQ(MQ2_Initialize(), 0); // the second generation's start rewinds it too
    ASSERT_EQ(VESTREL_EnumerateDevices(&next), 0);
    EXPECT_EQ(next, first);
    // Past the end the slot is left as it was.
    ASSERT_EQ(VESTREL_EnumerateDevices(&next), 0);
    DeviceData* untouched = next;
    EXPECT_EQ(VESTREL_EnumerateDevices(&next), 1);
    EXPECT_EQ(next, untouched);
    EXPECT_EQ(hvx::api::startCount(), 3);
    MQ2_DeInitialize();
    VESTREL_DeInitialize();
    VESTREL_DeInitialize();
}

TEST_F(FlatInterfaceTest, BadHandlesAreRefusedWithoutBeingRead)
{
    install();
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    std::vector<DeviceData*> handles = enumerateAll();
    ASSERT_EQ(handles.size(), 2u);
    DeviceData* stale = handles[1];
    VESTREL_DeInitialize();
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0); // a new start: index 1 is in range again
    DeviceData foreign;                        // a record no device owns, index in range
    foreign.index = 0;

    struct Case {
        const char* name;
        DeviceData* handle;
        const char* line;
    } cases[] = {
        {"null", nullptr, " : pDeviceData invalid."},
        {"stale", stale, " : pDeviceData->index invalid, check if VESTREL has been initialized properly."},
        {"foreign", &foreign, " : pDeviceData->index invalid, check if VESTREL has been initialized properly."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t value = 0xABCD;
        char text[16] = "keep";
        EXPECT_EQ(VESTREL_GetDeviceInfo(c.handle, 1, &value), 1);
        EXPECT_EQ(VESTREL_GetMQ2HandleFromDevice(c.handle, &value), 1);
        EXPECT_EQ(VESTREL_GetDeviceIDString(c.handle, text, sizeof text), 1);
        EXPECT_EQ(VESTREL_SMNRegRead32(c.handle, 0x1000, &value), 1);
        EXPECT_EQ(VESTREL_MicroSecondDelay(c.handle, 1), 1);
        EXPECT_EQ(VESTREL_MMRegRead32(c.handle, 0xE09, &value), 3);
        EXPECT_EQ(VESTREL_MMRegWrite32(c.handle, 0xE09, 0), 3);
        EXPECT_EQ(VESTREL_PCIERegRead32(c.handle, 0, &value), 3);
        EXPECT_EQ(VESTREL_SMUINDRead32(c.handle, 0, &value), 3);
        EXPECT_EQ(value, 0xABCDu);
        EXPECT_STREQ(text, "keep");
        EXPECT_TRUE(logged(std::string("VESTREL_GetMQ2HandleFromDevice") + c.line));
        EXPECT_TRUE(logged(std::string("VESTREL_MMRegRead32") + c.line));
    }
    VESTREL_DeInitialize();
}

TEST_F(FlatInterfaceTest, DeviceInformationThroughBothHandles)
{
    install();
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    std::vector<DeviceData*> handles = enumerateAll();
    ASSERT_EQ(handles.size(), 2u);
    struct Case {
        std::uint32_t item, value;
        std::int32_t status;
    } cases[] = {
        {1, 0x73AF, 0}, {2, 0x1002, 0}, {5, 0x10, 0}, {6, 4, 0},  {7, 0, 0},  {8, 0, 0},
        {9, 0xC1, 0},   {10, 2, 0},     {11, 47, 0},  {14, 0, 0}, {15, 1, 0}, {20, 0, 0},
        {21, 255, 0},   {17, 0, 0},     {18, 80, 0},  {12, 0, 1}, {99, 0, 1}, // 18: active CUs
    };
    std::uint32_t mq2 = 0;
    ASSERT_EQ(VESTREL_GetMQ2HandleFromDevice(handles[1], &mq2), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        std::uint32_t first = 0, second = 0;
        EXPECT_EQ(VESTREL_GetDeviceInfo(handles[1], c.item, &first), c.status);
        EXPECT_EQ(MQ2_GetDeviceInfo(mq2, c.item, &second), c.status);
        if (c.status == 0) {
            EXPECT_EQ(first, c.value);
            EXPECT_EQ(second, c.value);
        }
    }
    EXPECT_EQ(MQ2_GetDeviceInfo(0, 1, nullptr), 1); // 0 never names a device

    // The name, with "No VBIOS" appended while no board-identification control exists, cut to fit.
    char text[64];
    ASSERT_EQ(VESTREL_GetDeviceIDString(handles[0], text, sizeof text), 0);
    EXPECT_STREQ(text, "Tarsa21No VBIOS");
    ASSERT_EQ(VESTREL_GetDeviceIDString(handles[0], text, 11), 0);
    EXPECT_STREQ(text, "Tarsa21No ");
    ASSERT_EQ(MQ2_GetDeviceIDString(mq2, text, sizeof text), 0);
    EXPECT_STREQ(text, "Tarsa21");
    VESTREL_DeInitialize();
}

TEST_F(FlatInterfaceTest, DeviceKindsCountsAndHandles)
{
    install();
    ASSERT_EQ(MQ2_Initialize(), 0);
    struct Case {
        std::int32_t kind;
        std::int32_t status;
        std::uint32_t count;
    } cases[] = {{1, 0, 2}, {2, 0, 0}, {64, 0, 0}, {4096, 0, 0}, {3, 1, 0}, {8192, 1, 0}, {0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::uint32_t count = 99;
        EXPECT_EQ(MQ2_DEVICE_GetCount(c.kind, &count), c.status);
        EXPECT_EQ(count, c.count);
    }
    std::uint32_t h0 = 0, h1 = 0, none = 77;
    ASSERT_EQ(MQ2_DEVICE_GetHandle(1, 0, &h0), 0);
    ASSERT_EQ(MQ2_DEVICE_GetHandle(1, 1, &h1), 0);
    EXPECT_EQ(MQ2_DEVICE_GetHandle(1, 2, &none), 1);
    EXPECT_EQ(none, 77u);
    EXPECT_NE(h0, 0u);
    EXPECT_NE(h0, h1);
    EXPECT_TRUE(logged("MQ2_DEVICE_GetHandle() - dev_type = 1, index = 0, *handle = 0x"));
    MQJ_DEVICE_TYPE kind = 0;
    EXPECT_EQ(MQ2_DEVICE_GetType(h1, &kind), 0);
    EXPECT_EQ(kind, MQJ_DEVICE_TYPE_GRAPHICS);
    std::uint32_t children = 5;
    EXPECT_EQ(MQ2_DEVICE_GetChildInfo(h1, &kind, &children), 1);
    EXPECT_EQ(children, 0u);
    EXPECT_EQ(MQ2_DEVICE_GetChildHandle(h1, 0, &none), 1);
    EXPECT_TRUE(logged("MQ2_DEVICE_GetChildHandle() - target child index = 0 larger than the children count = 0"));
    MQ2_DeInitialize();
}

TEST_F(FlatInterfaceTest, RegisterAccessReachesTheRightDevice)
{
    install();
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    std::vector<DeviceData*> handles = enumerateAll();
    ASSERT_EQ(handles.size(), 2u);
    std::uint32_t value = 0;
    ASSERT_EQ(VESTREL_SMNRegRead32(handles[1], 0x1000, &value), 0);
    EXPECT_EQ(value, 0x22222222u);
    ASSERT_EQ(VESTREL_SMNRegWrite32(handles[0], 0x1004, 0x55), 0);
    EXPECT_EQ(m_gpu0.smn->peek(0x1004), 0x55u);
    EXPECT_EQ(m_gpu1.smn->peek(0x1004), 0u);
    ASSERT_EQ(VESTREL_MMRegWrite32(handles[1], 0x100, 0xA5A5), 0);
    EXPECT_EQ(m_gpu1.regs->peek(0x400), 0xA5A5u);
    ASSERT_EQ(VESTREL_MMRegRead32(handles[1], 0x100, &value), 0);
    EXPECT_EQ(value, 0xA5A5u);
    // Registers above the direct aperture go through MM_INDEX/MM_DATA.
    m_gpu1.regs->reg(0x90000).value(0x600DF00D);
    ASSERT_EQ(VESTREL_MMRegRead32(handles[1], 0x90000 / 4, &value), 0);
    EXPECT_EQ(value, 0x600DF00Du);
    ASSERT_EQ(VESTREL_MMRegWrite32(handles[1], 0x90004 / 4, 0x1234), 0);
    EXPECT_EQ(m_gpu1.regs->peek(0x90004), 0x1234u);
    // No PCIe indirect space on this family: 0 with the device's own line.
    value = 7;
    EXPECT_EQ(VESTREL_PCIERegRead32(handles[0], 0x10, &value), 0);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(logged("CTarsa21GraphicsDevice::ReadPCIEReg32() - PCIE indirect space does not exist."));
    // No family has the SMU-indirect space.
    EXPECT_EQ(VESTREL_SMUINDRead32(handles[0], 0x10, &value), 1);
    EXPECT_TRUE(logged("VESTREL_SMUINDRead32 : Not supported"));
    // Access sizes 1 and 2 are refused on a graphics device; others read 32 bits.
    std::uint32_t mq2 = 0;
    ASSERT_EQ(VESTREL_GetMQ2HandleFromDevice(handles[0], &mq2), 0);
    EXPECT_EQ(MQ2_REG_SMNRead(mq2, 0x1000, 2, &value), 3);
    EXPECT_TRUE(logged("MQ2_REG_SMNRead() - Operation not supported on this device for access size: 2"));
    EXPECT_EQ(MQ2_REG_SMNRead(mq2, 0x1000, 4, &value), 0);
    EXPECT_EQ(value, 0x11111111u);
    EXPECT_EQ(MQ2_REG_PCIConfigRegRead32(mq2, 0, &value), 0);
    EXPECT_EQ(value, 0x73AF1002u);
    EXPECT_EQ(MQ2_REG_PCIConfigRead32(4, 0, 0, 0, &value), 0);
    EXPECT_EQ(value, 0x73AF1002u);
    VESTREL_DeInitialize();
}

TEST_F(FlatInterfaceTest, AllowListsDecidePerFamilyIdAndRevision)
{
    addTarsa21(m_builder, 5, 0xF2000000, 0x73DF, 0xC7); // Tarsa22 (family 50), listed for clock data
    addTarsa21(m_builder, 6, 0xF3000000, 0x73CE, 0xC0); // Tarsa22, listed for PM logs
    install();
    ASSERT_EQ(MQ2_Initialize(), 0);
    struct Case {
        std::uint32_t index;
        std::int32_t family, clockData, pmLog;
    } cases[] = {{0, 47, 1, 1}, {2, 50, 0, 1}, {3, 50, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        std::uint32_t handle = 0, family = 0;
        ASSERT_EQ(MQ2_DEVICE_GetHandle(1, c.index, &handle), 0);
        ASSERT_EQ(MQ2_GetDeviceInfo(handle, 11, &family), 0);
        EXPECT_EQ(static_cast<std::int32_t>(family), c.family);
        EXPECT_EQ(MQ2_DEVICE_IsClockDataAllowed(handle), c.clockData);
        EXPECT_EQ(MQ2_DEVICE_IsPMLogAllowed(handle), c.pmLog);
    }
    EXPECT_EQ(MQ2_DEVICE_IsClockDataAllowed(0), 1); // no device: no family row, allowed
    MQ2_DeInitialize();
}

TEST_F(FlatInterfaceTest, FailedStartReportsTheReasonAndCountsNothing)
{
    m_builder.platformDevice(false);
    m_builder.removePath("/dev/mem");
    install();
    char failure[VESTREL_FAILURE_TEXT_SIZE];
    std::memset(failure, 'x', sizeof failure);
    EXPECT_EQ(VESTREL_Initialize(failure), 1);
    EXPECT_NE(std::memchr(failure, '\0', sizeof failure), nullptr);
    EXPECT_GT(std::strlen(failure), 0u);
    EXPECT_EQ(hvx::api::startCount(), 0);
    EXPECT_EQ(VESTREL_Initialize(nullptr), 1); // a null buffer is never written
    EXPECT_EQ(MQ2_Initialize(), 1);
    char text[256];
    ASSERT_EQ(MQ2_GetLastErrorText(text, sizeof text), 0);
    EXPECT_STREQ(text, failure);
    EXPECT_TRUE(logged(std::string("CTool::SetErrorMessage - ") + failure));
}

TEST_F(FlatInterfaceTest, ConfigurationFlagsOnlySetTheirSwitches)
{
    EXPECT_EQ(MQ2_CONFIG_SetFlags(0x1 | 0x20000), 0);
    EXPECT_TRUE(CTool::m_bEnableVFEnumeration);
    EXPECT_FALSE(CGraphicsDevice::m_bSkipVBIOSPost);
    EXPECT_EQ(MQ2_CONFIG_SetFlags(0x4 | 0x80 | 0x2000), 0);
    EXPECT_TRUE(CGraphicsDevice::m_bSkipVBIOSPost);
    EXPECT_FALSE(CTool::m_bEnableVFEnumeration);
    EXPECT_TRUE(CTool::m_bEnableCPUEnumeration);
    EXPECT_EQ(MQ2_CONFIG_SetFlags(0), 0); // a clear bit never undoes an earlier call
    EXPECT_FALSE(CTool::m_bEnableVFEnumeration);
    EXPECT_TRUE(logged("MQ2_CONFIG_SetFlags() - flags = 8324"));
    EXPECT_EQ(MQ2_CONFIG_SetFlags(0x8 | 0x4000 | 0x8000), 0);
    EXPECT_TRUE(CGraphicsDevice::m_bSkipRegisterApertureCheck);
    EXPECT_FALSE(CTool::m_bEnableCPUEnumeration);
    EXPECT_FALSE(CTool::m_bEnableAIDEnumeration);

    EXPECT_EQ(MQ2_CONFIG_SetLogLevel(6), 1);
    EXPECT_EQ(MQ2_CONFIG_SetLogLevel(2), 0);
    EXPECT_EQ(CToolLog::Instance().GetLevel(), 2);
    EXPECT_EQ(MQ2_CONFIG_SetEndOfBusNo(256), 0);
    EXPECT_EQ(vestrel::CPCIDeviceManager::m_nBuses, 256);
    EXPECT_EQ(MQ2_CONFIG_SetEndOfBusNo(257), 0);
    EXPECT_EQ(vestrel::CPCIDeviceManager::m_nBuses, 256);
    EXPECT_EQ(MQ2_CONFIG_SetEndOfBusNo(4), 0);
    EXPECT_EQ(vestrel::CPCIDeviceManager::m_nBuses, 4);
}

TEST_F(FlatInterfaceTest, BusCountLimitsTheScan)
{
    install();
    VESTREL_SetEndOfBusNo(4); // buses 0 to 3: only the GPU on bus 3
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    EXPECT_EQ(enumerateAll().size(), 1u);
    VESTREL_DeInitialize();
}

TEST_F(FlatInterfaceTest, TextCopiesAlwaysEndInsideTheBuffer)
{
    struct Case {
        std::int64_t length;
        const char* expected;
        bool ok;
    } cases[] = {{0, "", false},      {-1, "", false},      {1, "", true},
                 {7, "0.1.0.", true}, {8, "0.1.0.0", true}, {9, "0.1.0.0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        char buffer[12];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(hvx::api::copyText(buffer, c.length, "0.1.0.0"), c.ok);
        if (!c.ok) {
            EXPECT_EQ(buffer[0], 'x');
            continue;
        }
        EXPECT_STREQ(buffer, c.expected);
        for (std::int64_t i = static_cast<std::int64_t>(std::strlen(c.expected)); i < c.length; ++i)
            EXPECT_EQ(buffer[i], '\0') << i; // padded with NULs up to the length
        EXPECT_EQ(buffer[c.length], 'x');    // nothing written past it
    }
    char version[4];
    EXPECT_EQ(MQ2_GetVersionString(version, sizeof version), 0);
    EXPECT_STREQ(version, "0.1");
    EXPECT_EQ(MQ2_GetVersionString(version, 0), 1);
    char last[8] = "keep";
    EXPECT_EQ(VESTREL_GetLastErrorText(last, sizeof last), 1); // no text yet: untouched
    EXPECT_STREQ(last, "keep");
}

TEST_F(FlatInterfaceTest, WorkersUseDevicesWhileStartsAndStopsComeAndGo)
{
    install();
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    std::vector<DeviceData*> handles = enumerateAll();
    ASSERT_EQ(handles.size(), 2u);
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back([&] {
            while (!stop) {
                std::uint32_t value = 0;
                // The handles may be stale at any moment: every answer must be 0 or 1, never a crash.
                const std::int32_t status = VESTREL_GetDeviceInfo(handles[0], 1, &value);
                EXPECT_TRUE(status == 0 || status == 1);
                DeviceData* next = nullptr;
                VESTREL_EnumerateDevices(&next);
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        VESTREL_DeInitialize();
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    }
    stop = true;
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(hvx::api::startCount(), 1);
    VESTREL_DeInitialize();
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// The demo machine the program runs on without hardware: its Tarsa21 is found, initialised and answers
// its firmware.
TEST_F(DeviceModelTest, DemoMachineHasAWorkingTarsa21)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    hvx::api::resetForTests();
    MQ2_CONFIG_SetFlags(0x4);
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    DeviceData* handle = nullptr;
    ASSERT_EQ(VESTREL_EnumerateDevices(&handle), 0);
    std::uint32_t value = 0;
    ASSERT_EQ(VESTREL_GetDeviceInfo(handle, 11, &value), 0);
    EXPECT_EQ(value, 47u);
    ASSERT_EQ(VESTREL_GetDeviceInfo(handle, 6, &value), 0);
    EXPECT_EQ(value, 3u); // behind the graphics card's switch
    // Then the demo's second card, the Tarsa23 on bus 4, and the end of the list.
    ASSERT_EQ(VESTREL_EnumerateDevices(&handle), 0);
    ASSERT_EQ(VESTREL_GetDeviceInfo(handle, 6, &value), 0);
    EXPECT_EQ(value, 4u);
    EXPECT_EQ(VESTREL_EnumerateDevices(&handle), 1);
    EXPECT_TRUE(logged("CTarsa21GraphicsDevice::Initialize() complete"));
    CSmcControl* smc = CTool::Instance().GetGraphicsDevice(0)->GetSmcControl();
    ASSERT_NE(smc, nullptr);
    std::uint32_t major = 0, minor = 0;
    EXPECT_TRUE(smc->GetSmuVersion(major, minor));
    EXPECT_EQ(major, 0x43u);
    VESTREL_DeInitialize();
    hvx::api::resetForTests();
}

} // namespace
} // namespace hvx::test

namespace hvx::test {
namespace {

// The demo machine's GPU is bound to the GPU driver with runtime power management on "auto": the library
// keeps it "on" while it runs and puts "auto" back when it shuts down.
TEST_F(DeviceModelTest, DemoMachineRestoresRuntimePowerManagement)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    auto machine = m_machine;
    hvx::api::resetForTests();
    const std::string control = "/sys/bus/pci/drivers/kyvgpu/0000:03:00.0/power/control";
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    EXPECT_EQ(machine->sysfsDrivers().content(control), "on");
    VESTREL_DeInitialize();
    EXPECT_EQ(machine->sysfsDrivers().content(control), "auto");
    EXPECT_TRUE(logged("CPowerManagementLINUX::Initialize() sysfs power control file status: auto"));
    EXPECT_TRUE(logged("to ON for runtime power management"));
    EXPECT_TRUE(logged("CPowerManagementLINUX::Deinitialize() - Restoring file: \"" + control + "\" with value auto"));
    hvx::api::resetForTests();
}

} // namespace
} // namespace hvx::test
