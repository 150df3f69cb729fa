// The security processor's capability word and violation log of a GPU or a CPU die.
#include "ApiFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace hvx::test {
namespace {

class OSKTest : public FeatureApiTest {};

TEST_F(OSKTest, CapabilitiesPassOnOnlyBitsZeroToFourteen)
{
    struct Row {
        std::int64_t answer;
        std::int32_t status;
        std::uint32_t bits;
    };
    const Row rows[] = {{0xFFFF, 0, 0x7FFF}, {0x4001, 0, 0x4001}, {0xFFFF8000, 0, 0}, {-1, 1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        osk().script.answer("Capabilities", {row.answer});
        std::uint32_t bits = kMarker;
        EXPECT_EQ(MQ2_OSK_GetCapabilities(m_gpu, &bits), row.status);
        EXPECT_EQ(bits, row.bits);
    }
}

TEST_F(OSKTest, GraphicsDevicesAndDiesUseTheirOwnControlOthersGetOneAndAClearedCell)
{
    osk().script.answer("Count", {3});
    dieOsk().script.answer("Count", {7});
    struct Row {
        const char* name;
        std::uint32_t handle;
        std::int32_t status;
        std::uint32_t count;
    };
    const Row rows[] = {
        {"graphics", m_gpu, 0, 3}, {"die", m_die, 0, 7}, {"unknown", unknownHandle(), 1, 0}, {"zero", 0u, 1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::uint32_t count = kMarker;
        EXPECT_EQ(MQ2_OSK_GetViolationCount(row.handle, &count), row.status);
        EXPECT_EQ(count, row.count);
    }

    m_controls.osk.reset();
    std::uint32_t value = kMarker;
    EXPECT_EQ(MQ2_OSK_GetViolationCount(m_gpu, &value), 1);
    EXPECT_EQ(value, 0u);
    value = kMarker;
    EXPECT_EQ(MQ2_OSK_GetCapabilities(m_gpu, &value), 1);
    EXPECT_EQ(value, 0u);
    value = kMarker;
    EXPECT_EQ(MQ2_OSK_GetViolationField(m_gpu, 0, &value), 1);
    EXPECT_EQ(value, 0u);
    char name[8] = "x";
    EXPECT_EQ(MQ2_OSK_GetClientName(m_gpu, 1, name), 1);
    EXPECT_EQ(MQ2_OSK_SaveRawViolationData(m_gpu, 0, nullptr), 1);
    EXPECT_EQ(MQ2_OSK_SaveRawViolationDeviceData(m_gpu, 0), 1);
    EXPECT_EQ(MQ2_OSK_BootConfigControl(m_gpu, 1, 2, 3), 1);

    // A failed count read still leaves the cell cleared.
    dieOsk().script.answer("Count", {-1});
    value = kMarker;
    EXPECT_EQ(MQ2_OSK_GetViolationCount(m_die, &value), 1);
    EXPECT_EQ(value, 0u);
}

TEST_F(OSKTest, FieldIdsAreShiftedByOneAndIdsPastFifteenAreRefusedUntouched)
{
    osk().script.answer("Field", {0x123, -1});
    std::uint32_t value = kMarker;
    EXPECT_EQ(MQ2_OSK_GetViolationField(m_gpu, 0, &value), 0);
    EXPECT_EQ(value, 0x123u);
    EXPECT_EQ(MQ2_OSK_GetViolationField(m_gpu, 15, &value), 1);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(osk().script.callsOf("Field"), (std::vector<std::string>{"Field(1)", "Field(16)"}));

    value = kMarker;
    EXPECT_EQ(MQ2_OSK_GetViolationField(m_gpu, 16, &value), 1);
    EXPECT_EQ(value, kMarker);
    EXPECT_EQ(osk().script.callsOf("Field").size(), 2u);
}

TEST_F(OSKTest, LatchesAndBootConfigurationReportTheControlsAnswerWithTheirArguments)
{
    EXPECT_EQ(MQ2_OSK_SaveRawViolationData(m_gpu, 5, nullptr), 0);
    EXPECT_EQ(MQ2_OSK_SaveRawViolationDeviceData(m_die, 6), 0);
    EXPECT_EQ(MQ2_OSK_BootConfigControl(m_gpu, 2, 1, 0x100000000ull), 0);
    EXPECT_EQ(osk().script.calls,
              (std::vector<std::string>{"Save(5)", "BootConfig(2,1,4294967296)"}));
    EXPECT_EQ(dieOsk().script.calls, (std::vector<std::string>{"SaveDevice(6)"}));

    osk().script.answer("Save", {0});
    osk().script.answer("BootConfig", {0});
    dieOsk().script.answer("SaveDevice", {0});
    EXPECT_EQ(MQ2_OSK_SaveRawViolationData(m_gpu, 5, nullptr), 1);
    EXPECT_EQ(MQ2_OSK_SaveRawViolationDeviceData(m_die, 6), 1);
    EXPECT_EQ(MQ2_OSK_BootConfigControl(m_gpu, 2, 1, 0), 1);
}

TEST_F(OSKTest, ClientNamesAreCopiedWholeWithTheirNul)
{
    char buffer[300];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(MQ2_OSK_GetClientName(m_gpu, 4, buffer), 0);
    EXPECT_STREQ(buffer, "SMUIO");
    EXPECT_EQ(osk().script.calls.back(), "ClientName(4)");

    osk().clientName = "RC - UNKNOWN";
    EXPECT_EQ(MQ2_OSK_GetClientName(m_gpu, 999, buffer), 0);
    EXPECT_STREQ(buffer, "RC - UNKNOWN");
    EXPECT_EQ(MQ2_OSK_GetClientName(m_gpu, 999, nullptr), 1);

    // A text longer than the unsized buffer contract is cut, never written past 256 bytes.
    osk().clientName = std::string(400, 'n');
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(MQ2_OSK_GetClientName(m_gpu, 1, buffer), 0);
    EXPECT_EQ(std::strlen(buffer), 255u);
    EXPECT_EQ(buffer[256], 'x');

    osk().script.answer("ClientName", {0});
    EXPECT_EQ(MQ2_OSK_GetClientName(m_gpu, 1, buffer), 1);
}

TEST_F(OSKTest, AThrowingControlGivesOneWithoutALogLine)
{
    osk().script.text = "osk broke";
    osk().script.raises["Count"] = Raise::Runtime;
    osk().script.raises["Save"] = Raise::Other;
    std::uint32_t count = kMarker;
    EXPECT_EQ(MQ2_OSK_GetViolationCount(m_gpu, &count), 1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(MQ2_OSK_SaveRawViolationData(m_gpu, 0, nullptr), 1);
    EXPECT_EQ(countLogged("osk broke"), 0u);
    EXPECT_EQ(countLogged("unexpected error"), 0u);
}

// The walk the GPU information page makes over the Tarsa21's own control: latch each record from 0 until
// one fails, read its fields and name its clients.
class OSKTarsa21Test : public TwoGpuApiTest {};

TEST_F(OSKTarsa21Test, CapabilitiesCountAndRefusedLatchOfTheChipControl)
{
    start();
    std::uint32_t bits = 0xA5A5A5A5u;
    EXPECT_EQ(MQ2_OSK_GetCapabilities(m_mq2[0], &bits), 0);
    EXPECT_EQ(bits, 127u);
    std::uint32_t count = 0xA5A5A5A5u;
    EXPECT_EQ(MQ2_OSK_GetViolationCount(m_mq2[0], &count), 0);
    EXPECT_EQ(MQ2_OSK_SaveRawViolationData(m_mq2[0], 128, nullptr), 1);
    char name[256];
    EXPECT_EQ(MQ2_OSK_GetClientName(m_mq2[0], 1, name), 0);
    EXPECT_STREQ(name, "MP1");
    // The chip has no device-specific latch and no boot configuration.
    EXPECT_EQ(MQ2_OSK_SaveRawViolationDeviceData(m_mq2[0], 0), 1);
    EXPECT_EQ(MQ2_OSK_BootConfigControl(m_mq2[0], 0, 0, 0), 1);
}

} // namespace
} // namespace hvx::test
