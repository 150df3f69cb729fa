// The demo machine's Tarsa21 PCIe control through the flat debug entry points: link speed and width,
// the lane count, and a capture and image request without a collected eye.
#include "ApiFixture.h"

#include <gtest/gtest.h>

#include "platform/sim/MachineBuilder.h"

#include <vector>

namespace hvx::test {
namespace {

TEST_F(ApiTest, DemoPcieLinkThroughTheDebugEntryPoints)
{
    m_builder = MachineBuilder();
    hvx::platform::sim::loadDescription(sourceDir() + "/sim/machines/demo.json", m_builder);
    install();
    ASSERT_EQ(MQ2_Initialize(), 0);
    std::uint32_t gpu = 0;
    ASSERT_EQ(MQ2_DEVICE_GetHandle(MQJ_DEVICE_TYPE_GRAPHICS, 0, &gpu), 0);
    struct Row {
        std::uint32_t id;  // public status id
        std::uint32_t value;
    };
    // 11: link speed, 8: link width, 48: virtual lane count, 70: the root port's maximum speed.
    for (const Row& row : {Row{11, 4}, Row{8, 16}, Row{48, 55}, Row{70, 4}}) {
        std::uint32_t value = 0;
        EXPECT_EQ(MQ2_PCIE_GetDebugStatus(gpu, row.id, &value, 0xFFFFFFFF), 0) << row.id;
        EXPECT_EQ(value, row.value) << row.id;
    }
    // Without a parsed eye the image request answers 1. The capture passes the size of a whole lane
    // record (the caller's buffer holds one); a record whose header does not fit it is refused by the
    // parser, which answers through the pass flag and the result.
    std::uint8_t pixels[3];
    EXPECT_EQ(MQ2_PCIE_ParsePhyEye(gpu, pixels, nullptr, nullptr, nullptr), 1);
    std::vector<std::int32_t> record(3 + 2 * 256 * 71 + 20, 0);
    record[0] = 300;
    record[1] = 71;
    std::int32_t pass = 7;
    std::uint32_t result[7] = {1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(MQ2_PCIE_CapturePhyEye(gpu, record.data(), record.data() + 3 + 256 * 71, nullptr, 0, nullptr, 0.0, 0,
                                     nullptr, result, 0, &pass),
              0);
    EXPECT_EQ(pass, 0);
    EXPECT_EQ(result[0], 0u);
    MQ2_DeInitialize();
}

} // namespace
} // namespace hvx::test
