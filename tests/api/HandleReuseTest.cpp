// Handles kept across a full stop and a new start: neither generation's old handle may reach a device
// of the new start, however the allocator places the new devices.
#include "ApiFixture.h"

#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>

namespace hvx::test {
namespace {

using HandleReuseTest = TwoGpuApiTest;

// An entry point's status and every output it could have written, rendered as text.
struct Answer {
    std::int32_t status;
    std::string outputs;
    bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& a)
{
    return out << "status " << a.status << " outputs [" << a.outputs << "]";
}

// Output slots preset to a pattern before every call, so that any write shows.
struct Slots {
    std::uint32_t a = 0xA5A5A5A5u, b = 0xA5A5A5A5u, c = 0xA5A5A5A5u, d = 0xA5A5A5A5u;
    std::uint64_t q = 0xA5A5A5A5A5A5A5A5ull;
    std::int32_t s1 = 0x5A5A5A5A, s2 = 0x5A5A5A5A;
    std::uint8_t flag = 0xA5;
    float f = -1.5f;
    char text[64];
    std::uint8_t bytes[MQ2_VBIOS_IMAGE_SIZE];
    MQJ_DEVICE_TYPE kind = static_cast<MQJ_DEVICE_TYPE>(0x5A);
    Slots()
    {
        std::memset(text, 'k', sizeof text);
        text[sizeof text - 1] = 0;
        std::memset(bytes, 0xA5, sizeof bytes);
    }
    Answer answer(std::int32_t status) const
    {
        std::ostringstream out;
        out << std::hex << a << ' ' << b << ' ' << c << ' ' << d << ' ' << q << ' ' << s1 << ' ' << s2 << ' '
            << unsigned(flag) << ' ' << f << ' ' << text << ' ' << static_cast<int>(kind);
        std::size_t touched = 0;
        for (std::uint8_t byte : bytes)
            touched += byte != 0xA5;
        out << " image bytes changed " << std::dec << touched;
        return {status, out.str()};
    }
};

template <class Handle> struct Entry {
    const char* name;
    std::function<std::int32_t(Handle, Slots&)> call;
};

// Every first-generation entry point that takes a device record.
std::vector<Entry<DeviceData*>> vestrelEntries()
{
    using H = DeviceData*;
    return {
        {"VESTREL_GetMQ2HandleFromDevice", [](H h, Slots& s) { return VESTREL_GetMQ2HandleFromDevice(h, &s.a); }},
        {"VESTREL_GetDeviceInfo", [](H h, Slots& s) { return VESTREL_GetDeviceInfo(h, 1, &s.a); }},
        {"VESTREL_GetDeviceIDString",
         [](H h, Slots& s) { return VESTREL_GetDeviceIDString(h, s.text, sizeof s.text); }},
        {"VESTREL_MMRegRead32", [](H h, Slots& s) { return VESTREL_MMRegRead32(h, 0xE09, &s.a); }},
        {"VESTREL_MMRegWrite32", [](H h, Slots&) { return VESTREL_MMRegWrite32(h, 0xE09, 0x1234); }},
        {"VESTREL_PCIERegRead32", [](H h, Slots& s) { return VESTREL_PCIERegRead32(h, 0, &s.a); }},
        {"VESTREL_PCIERegWrite32", [](H h, Slots&) { return VESTREL_PCIERegWrite32(h, 0, 0x1234); }},
        {"VESTREL_PCIEPortRegRead32", [](H h, Slots& s) { return VESTREL_PCIEPortRegRead32(h, 0, &s.a); }},
        {"VESTREL_PCIEPortRegWrite32", [](H h, Slots&) { return VESTREL_PCIEPortRegWrite32(h, 0, 0x1234); }},
        {"VESTREL_SMNRegRead32", [](H h, Slots& s) { return VESTREL_SMNRegRead32(h, 0x1000, &s.a); }},
        {"VESTREL_SMNRegWrite32", [](H h, Slots&) { return VESTREL_SMNRegWrite32(h, 0x1000, 0x1234); }},
        {"VESTREL_SMUINDRead32", [](H h, Slots& s) { return VESTREL_SMUINDRead32(h, 0, &s.a); }},
        {"VESTREL_MicroSecondDelay", [](H h, Slots&) { return VESTREL_MicroSecondDelay(h, 1); }},
        {"VESTREL_GetVBIOSInfo", [](H h, Slots& s) { return VESTREL_GetVBIOSInfo(h, 2, s.text, sizeof s.text); }},
        {"VESTREL_GetISRNumber", [](H h, Slots& s) { return VESTREL_GetISRNumber(h, &s.a, &s.b); }},
        {"VESTREL_GetASICType", [](H h, Slots& s) { return VESTREL_GetASICType(h, s.text); }},
        {"VESTREL_RetrieveVBIOSImage",
         [](H h, Slots& s) { return VESTREL_RetrieveVBIOSImage(h, s.bytes, sizeof s.bytes, &s.a, 1); }},
        {"VESTREL_GetHWInfo", [](H h, Slots& s) { return VESTREL_GetHWInfo(h, 3, &s.a); }},
        {"VESTREL_GetCUConfig", [](H h, Slots& s) { return VESTREL_GetCUConfig(h, s.text, sizeof s.text); }},
        {"VESTREL_GetEVVParameter", [](H h, Slots& s) { return VESTREL_GetEVVParameter(h, 0, &s.f); }},
        {"VESTREL_Get_SMUGenerationNumber",
         [](H h, Slots& s) { return VESTREL_Get_SMUGenerationNumber(h, &s.a, &s.b); }},
        {"VESTREL_QueryRegistryEntry", [](H h, Slots& s) { return VESTREL_QueryRegistryEntry(h, "x", &s.a); }},
        {"VESTREL_QueryRegistryPath",
         [](H h, Slots& s) { return VESTREL_QueryRegistryPath(h, s.text, sizeof s.text); }},
        {"VESTREL_RetrieveRegisterDetails",
         [](H h, Slots& s) { return VESTREL_RetrieveRegisterDetails(h, "mmCP_STAT", &s.a, &s.b, &s.c, &s.d); }},
        {"VESTREL_DEVICE_GetStatus", [](H h, Slots& s) { return VESTREL_DEVICE_GetStatus(h, 16, &s.a); }},
        {"VESTREL_DEVICE_QueryStatus", [](H h, Slots&) { return VESTREL_DEVICE_QueryStatus(h, 16); }},
        {"VESTREL_DEVICE_SetProperty", [](H h, Slots&) { return VESTREL_DEVICE_SetProperty(h, 1, 1); }},
        {"VESTREL_DEVICE_IsPMLogAllowed", [](H h, Slots&) { return VESTREL_DEVICE_IsPMLogAllowed(h); }},
        {"VESTREL_DEVICE_IsClockDataAllowed", [](H h, Slots&) { return VESTREL_DEVICE_IsClockDataAllowed(h); }},
        {"VESTREL_DEVICE_GetActiveLoggers", [](H h, Slots& s) { return VESTREL_DEVICE_GetActiveLoggers(h, &s.a); }},
        {"VESTREL_DEVICE_SetActiveLoggers", [](H h, Slots&) { return VESTREL_DEVICE_SetActiveLoggers(h, 4); }},
    };
}

// Every second-generation entry point that takes a device number.
std::vector<Entry<std::uint32_t>> mq2Entries()
{
    using H = std::uint32_t;
    return {
        {"MQ2_DEVICE_GetType", [](H h, Slots& s) { return MQ2_DEVICE_GetType(h, &s.kind); }},
        {"MQ2_DEVICE_GetChildInfo", [](H h, Slots& s) { return MQ2_DEVICE_GetChildInfo(h, &s.kind, &s.a); }},
        {"MQ2_DEVICE_GetChildHandle", [](H h, Slots& s) { return MQ2_DEVICE_GetChildHandle(h, 0, &s.a); }},
        {"MQ2_GetDeviceInfo", [](H h, Slots& s) { return MQ2_GetDeviceInfo(h, 1, &s.a); }},
        {"MQ2_GetDeviceIDString", [](H h, Slots& s) { return MQ2_GetDeviceIDString(h, s.text, sizeof s.text); }},
        {"MQ2_DEVICE_IsIdGroup75C0", [](H h, Slots&) { return MQ2_DEVICE_IsIdGroup75C0(h); }},
        {"MQ2_DEVICE_IsClockDataAllowed", [](H h, Slots&) { return MQ2_DEVICE_IsClockDataAllowed(h); }},
        {"MQ2_DEVICE_IsPMLogAllowed", [](H h, Slots&) { return MQ2_DEVICE_IsPMLogAllowed(h); }},
        {"MQ2_REG_MMRegRead32", [](H h, Slots& s) { return MQ2_REG_MMRegRead32(h, 0xE09, &s.a); }},
        {"MQ2_REG_MMRegWrite32", [](H h, Slots&) { return MQ2_REG_MMRegWrite32(h, 0xE09, 0x1234); }},
        {"MQ2_REG_PCIConfigRegRead32", [](H h, Slots& s) { return MQ2_REG_PCIConfigRegRead32(h, 0, &s.a); }},
        {"MQ2_REG_PCIConfigRegWrite32", [](H h, Slots&) { return MQ2_REG_PCIConfigRegWrite32(h, 0x4C, 0x1234); }},
        {"MQ2_REG_PCIERegRead32", [](H h, Slots& s) { return MQ2_REG_PCIERegRead32(h, 0, &s.a); }},
        {"MQ2_REG_PCIERegWrite32", [](H h, Slots&) { return MQ2_REG_PCIERegWrite32(h, 0, 0x1234); }},
        {"MQ2_REG_PCIEPortRegRead32", [](H h, Slots& s) { return MQ2_REG_PCIEPortRegRead32(h, 0, &s.a); }},
        {"MQ2_REG_PCIEPortRegWrite32", [](H h, Slots&) { return MQ2_REG_PCIEPortRegWrite32(h, 0, 0x1234); }},
        {"MQ2_REG_SMNRead", [](H h, Slots& s) { return MQ2_REG_SMNRead(h, 0x1000, 4, &s.a); }},
        {"MQ2_REG_SMNWrite", [](H h, Slots&) { return MQ2_REG_SMNWrite(h, 0x1000, 4, 0x1234); }},
        {"MQ2_REG_SMNRead32", [](H h, Slots& s) { return MQ2_REG_SMNRead32(h, 0x1000, &s.a); }},
        {"MQ2_REG_SMNWrite32", [](H h, Slots&) { return MQ2_REG_SMNWrite32(h, 0x1000, 0x1234); }},
        {"MQ2_SMUINDRead32", [](H h, Slots& s) { return MQ2_SMUINDRead32(h, 0, &s.a); }},
        {"MQ2_SMUINDWrite32", [](H h, Slots&) { return MQ2_SMUINDWrite32(h, 0, 0x1234); }},
        {"MQ2_REG_MSRRead64", [](H h, Slots& s) { return MQ2_REG_MSRRead64(h, 0x10, &s.q); }},
        {"MQ2_REG_MSRWrite64", [](H h, Slots&) { return MQ2_REG_MSRWrite64(h, 0x10, 1); }},
        {"MQ2_REG_MMIORead64", [](H h, Slots& s) { return MQ2_REG_MMIORead64(h, 0, &s.q); }},
        {"MQ2_REG_MMIOWrite64", [](H h, Slots&) { return MQ2_REG_MMIOWrite64(h, 0, 1); }},
        {"MQ2_REG_DFRead32", [](H h, Slots& s) { return MQ2_REG_DFRead32(h, 0, 0, 0, &s.a); }},
        {"MQ2_REG_DFWrite32", [](H h, Slots&) { return MQ2_REG_DFWrite32(h, 0, 0, 0x40, 1); }},
        {"MQ2_REG_DFRead64", [](H h, Slots& s) { return MQ2_REG_DFRead64(h, 0, 0, 0, &s.q); }},
        {"MQ2_REG_DFWrite64", [](H h, Slots&) { return MQ2_REG_DFWrite64(h, 0, 0, 0x40, 1); }},
        {"MQ2_GPU_MemRead", [](H h, Slots& s) { return MQ2_GPU_MemRead(h, 0, s.bytes, 16, 1); }},
        {"MQ2_GPU_MemWrite", [](H h, Slots& s) { return MQ2_GPU_MemWrite(h, 0, s.text, 16, 1); }},
        {"MQ2_GetVBIOSInfo", [](H h, Slots& s) { return MQ2_GetVBIOSInfo(h, 2, s.text, sizeof s.text); }},
        {"MQ2_RetrieveVBIOSImage",
         [](H h, Slots& s) { return MQ2_RetrieveVBIOSImage(h, s.bytes, sizeof s.bytes, &s.a, 1); }},
        {"MQ2_QueryRegistryEntry", [](H h, Slots& s) { return MQ2_QueryRegistryEntry(h, "x", &s.a); }},
        {"MQ2_WriteRegistryEntry", [](H h, Slots&) { return MQ2_WriteRegistryEntry(h, "x", 1); }},
        {"MQ2_QueryRegistryPath", [](H h, Slots& s) { return MQ2_QueryRegistryPath(h, s.text, sizeof s.text); }},
        {"MQ2_DEVICE_SetDataAgentEnable", [](H h, Slots&) { return MQ2_DEVICE_SetDataAgentEnable(h, 0, 0); }},
        {"MQ2_DEVICE_QueryProperty",
         [](H h, Slots& s) { return MQ2_DEVICE_QueryProperty(h, 1, 0, &s.s1, &s.s2, &s.flag); }},
        {"MQ2_DEVICE_ControlClockGating", [](H h, Slots&) { return MQ2_DEVICE_ControlClockGating(h, 1); }},
        {"MQ2_DEVICE_ControlPrysMessage", [](H h, Slots&) { return MQ2_DEVICE_ControlPrysMessage(h, 1); }},
        {"MQ2_DEVICE_IsMCMDevice", [](H h, Slots& s) { return MQ2_DEVICE_IsMCMDevice(h, &s.a); }},
        {"MQ2_DEVICE_IsMCMMaster", [](H h, Slots& s) { return MQ2_DEVICE_IsMCMMaster(h, &s.a); }},
        {"MQ2_DEVICE_IsMCMSlave", [](H h, Slots& s) { return MQ2_DEVICE_IsMCMSlave(h, &s.a); }},
        {"MQ2_DEVICE_GetInstanceCount", [](H h, Slots& s) { return MQ2_DEVICE_GetInstanceCount(h, &s.a); }},
        {"MQ2_DEVICE_SelectInstance", [](H h, Slots&) { return MQ2_DEVICE_SelectInstance(h, 0); }},
        {"MQ2_DEVICE_GetActiveLoggers", [](H h, Slots& s) { return MQ2_DEVICE_GetActiveLoggers(h, &s.a); }},
        {"MQ2_DEVICE_SetActiveLoggers", [](H h, Slots&) { return MQ2_DEVICE_SetActiveLoggers(h, 4); }},
    };
}

template <class Handle> Answer ask(const Entry<Handle>& entry, Handle handle)
{
    auto slots = std::make_unique<Slots>();
    const std::int32_t status = entry.call(handle, *slots);
    return slots->answer(status);
}

// Several stops and starts give the allocator every chance to place a new device where an old one
// was. After each new start, every handle from any earlier start must answer in every entry point
// exactly as a handle that never named a device does, and must not touch the machine.
TEST_F(HandleReuseTest, HandlesFromBeforeAStopNeverReachANewDevice)
{
    start();
    DeviceData foreign; // a record no device ever owned
    foreign.index = 0;
    const std::uint32_t neverIssued = 0xFFFFFFF0u;

    std::set<DeviceData*> oldRecords;
    std::set<std::uint32_t> oldNumbers;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        oldRecords.insert(m_handles.begin(), m_handles.end());
        oldNumbers.insert(m_mq2.begin(), m_mq2.end());
        ASSERT_EQ(VESTREL_DeInitialize(), 0);
        ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
        m_handles = enumerateAll();
        ASSERT_EQ(m_handles.size(), 2u);
        m_mq2.clear();
        for (DeviceData* handle : m_handles) {
            std::uint32_t mq2 = 0;
            ASSERT_EQ(VESTREL_GetMQ2HandleFromDevice(handle, &mq2), 0);
            m_mq2.push_back(mq2);
            EXPECT_EQ(oldRecords.count(handle), 0u) << "a new device took an old record";
            EXPECT_EQ(oldNumbers.count(mq2), 0u) << "a new device took an old number";
        }

        m_machine->trace().clear();
        m_machine->trace().enable();
        for (const auto& entry : vestrelEntries()) {
            const Answer refused = ask(entry, &foreign);
            for (DeviceData* old : oldRecords)
                EXPECT_EQ(ask(entry, old), refused) << entry.name;
        }
        for (const auto& entry : mq2Entries()) {
            const Answer refused = ask(entry, neverIssued);
            for (std::uint32_t old : oldNumbers)
                EXPECT_EQ(ask(entry, old), refused) << entry.name << " number " << old;
        }
        m_machine->trace().disable();
        EXPECT_TRUE(m_machine->trace().all().empty()) << m_machine->trace().dump();

        // The new handles still work.
        std::uint32_t value = 0;
        EXPECT_EQ(VESTREL_SMNRegRead32(m_handles[1], 0x1000, &value), 0);
        EXPECT_EQ(MQ2_REG_SMNRead32(m_mq2[0], 0x1000, &value), 0);
    }
    VESTREL_DeInitialize();
}

TEST_F(HandleReuseTest, AReleasedRecordKeepsAnIndexThatNamesNoDevice)
{
    start();
    DeviceData* first = m_handles[0];
    EXPECT_EQ(first->index, 0u);
    VESTREL_DeInitialize();
    // The record outlives its device; a reader of the index finds no list entry behind it.
    EXPECT_EQ(first->index, kRetiredDeviceIndex);
    ASSERT_EQ(VESTREL_Initialize(nullptr), 0);
    EXPECT_EQ(first->index, kRetiredDeviceIndex);
    EXPECT_EQ(CTool::Instance().GetGraphicsDevice(first->index), nullptr);
    VESTREL_DeInitialize();
}

} // namespace
} // namespace hvx::test
