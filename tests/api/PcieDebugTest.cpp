// The PCIe debug family on scripted PCIe controls: the three id tables, the die-only margining and the
// first-generation forwarders.
#include "ApiFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace hvx::test {
namespace {

class PcieDebugTest : public FeatureApiTest {};

TEST_F(PcieDebugTest, IdTablesTranslateOrRefuseBeforeTheControl)
{
    struct Row {
        std::uint32_t id;
        std::int32_t status;
        const char* call; // the control's call, null when it is not asked
    };
    const Row statusRows[] = {{1, 0, "GetStatus(0,9)"},   {4, 0, "GetStatus(3,9)"},   {11, 0, "GetStatus(6,9)"},
                              {29, 0, "GetStatus(13,9)"}, {40, 0, "GetStatus(24,9)"}, {49, 0, "GetStatus(35,9)"},
                              {59, 0, "GetStatus(42,9)"}, {72, 0, "GetStatus(31,9)"}, {75, 0, "GetStatus(34,9)"},
                              {81, 0, "GetStatus(51,9)"}, {0, 1, nullptr},            {5, 1, nullptr},
                              {41, 1, nullptr},           {82, 1, nullptr}};
    for (const Row& row : statusRows) {
        SCOPED_TRACE(row.id);
        pcie().script.calls.clear();
        std::uint32_t buffer = 0;
        EXPECT_EQ(MQ2_PCIE_GetDebugStatus(m_gpu, row.id, &buffer, 9), row.status);
        if (row.call) {
            EXPECT_EQ(pcie().script.calls, std::vector<std::string>{row.call});
        } else {
            EXPECT_TRUE(pcie().script.calls.empty());
        }
    }
    const Row controlRows[] = {{5, 0, "SetControl(0,7,0)"},  {13, 0, "SetControl(5,7,0)"}, {24, 0, "SetControl(10,7,0)"},
                               {28, 0, "SetControl(14,7,0)"}, {62, 0, "SetControl(17,7,0)"}, {1, 1, nullptr},
                               {6, 1, nullptr},               {63, 1, nullptr}};
    for (const Row& row : controlRows) {
        SCOPED_TRACE(row.id);
        pcie().script.calls.clear();
        EXPECT_EQ(MQ2_PCIE_SetDebugControl(m_gpu, row.id, 7), row.status);
        if (row.call) {
            EXPECT_EQ(pcie().script.calls, std::vector<std::string>{row.call});
        } else {
            EXPECT_TRUE(pcie().script.calls.empty());
        }
    }
    const std::int32_t values[2] = {-3, 12};
    const Row parameterRows[] = {{1, 0, "SetParameter(0,-3,12,x)"},   {7, 0, "SetParameter(9,-3,12,x)"},
                                 {22, 0, "SetParameter(26,-3,12,x)"}, {32, 0, "SetParameter(34,-3,12,x)"},
                                 {35, 0, "SetParameter(42,-3,12,x)"}, {36, 0, "SetParameter(24,-3,12,x)"},
                                 {51, 0, "SetParameter(7,-3,12,x)"},  {100, 0, "SetParameter(41,-3,12,x)"},
                                 {39, 1, nullptr},                    {0, 1, nullptr}};
    for (const Row& row : parameterRows) {
        SCOPED_TRACE(row.id);
        pcie().script.calls.clear();
        EXPECT_EQ(MQ2_PCIE_SetDebugParameter(m_gpu, row.id, values, "x"), row.status);
        if (row.call) {
            EXPECT_EQ(pcie().script.calls, std::vector<std::string>{row.call});
        } else {
            EXPECT_TRUE(pcie().script.calls.empty());
        }
    }
    // A refusal, the die's own control, no device.
    pcie().script.answer("GetStatus", {0});
    std::uint32_t buffer = 0;
    EXPECT_EQ(MQ2_PCIE_GetDebugStatus(m_gpu, 1, &buffer, 0), 1);
    EXPECT_EQ(MQ2_PCIE_SetDebugControl(m_die, 5, 1), 0);
    EXPECT_EQ(diePcie().script.callsOf("SetControl").size(), 1u);
    EXPECT_EQ(MQ2_PCIE_SetDebugControl(unknownHandle(), 5, 1), 1);
}

TEST_F(PcieDebugTest, MarginingServesDiesOnlyAndTheForwardersPassTheStatus)
{
    // Each entry point with its arguments and the argument list the die's control receives: the third
    // argument of PhyMargining moves to the end, the one-byte arguments keep their low byte.
    using Call = std::function<std::int32_t(std::uint32_t)>;
    const std::tuple<Call, const char*, const char*> margining[] = {
        {[](std::uint32_t h) { return MQ2_PCIE_PhyMargining(h, 3, 0x101, 0x202, 10, 11, 12, 13); }, "PhyMargining",
         "PhyMargining(3,1,10,11,12,13,2)"},
        {[](std::uint32_t h) { return MQ2_PCIE_Phy2DMarginingParallel(h, 1, 2, 3, 4, 0x1FF); }, "Parallel2D",
         "Parallel2D(1,2,3,4,255)"},
        {[](std::uint32_t h) { return MQ2_PCIE_Phy2DMarginingSlice(h, 5, 6, 7, 8); }, "Slice2D", "Slice2D(5,6,7,8)"}};
    for (const auto& [call, op, expected] : margining) {
        SCOPED_TRACE(op);
        EXPECT_EQ(call(m_gpu), 1);
        EXPECT_TRUE(pcie().script.callsOf(op).empty());
        diePcie().script.calls.clear();
        EXPECT_EQ(call(m_die), 0);
        EXPECT_EQ(diePcie().script.calls, std::vector<std::string>{expected});
        diePcie().script.answer(op, {0});
        EXPECT_EQ(call(m_die), 1);
    }
    // The eye entry points hand their argument lists through with the documented capacities.
    const std::int32_t header[] = {256, 71, 1};
    std::uint32_t result[7] = {};
    std::int32_t pass = 0;
    char report[16];
    pcie().script.calls.clear();
    EXPECT_EQ(MQ2_PCIE_CapturePhyEye(m_gpu, header, nullptr, "t", 4, "stem", 0.25, 0x100, report, result, 12, &pass), 0);
    EXPECT_EQ(pcie().script.calls, std::vector<std::string>{"ParseEye(256,t,4,stem,0.250000,0,1024,12,0)"});
    std::uint8_t pixels[3];
    char top[4];
    pcie().script.calls.clear();
    EXPECT_EQ(MQ2_PCIE_ParsePhyEye(m_gpu, pixels, nullptr, top, nullptr), 0);
    EXPECT_EQ(pcie().script.calls, std::vector<std::string>{"EyeImage(327680,512,0)"});
    EXPECT_EQ(MQ2_PCIE_ParsePhyEye(m_die, pixels, nullptr, nullptr, nullptr), 0);
    m_controls.pcie.reset();
    EXPECT_EQ(MQ2_PCIE_CapturePhyEye(m_gpu, header, nullptr, nullptr, -1, nullptr, 0.0, 1, nullptr, nullptr, 0, nullptr), 1);

    DeviceData* device = CTool::Instance().GetGraphicsDevice(0)->GetVestrelHandle();
    std::uint32_t buffer = 0;
    EXPECT_EQ(VESTREL_PCIE_GetDebugStatus(device, 1, &buffer, 0), 1); // no PCIe control now
    EXPECT_EQ(VESTREL_PCIE_GetDebugStatus(nullptr, 1, &buffer, 0), 1);
    EXPECT_EQ(VESTREL_PCIE_SetDebugControl(nullptr, 5, 0), 1);
    EXPECT_TRUE(logged("VESTREL_GetMQ2HandleFromDevice : pDeviceData invalid."));
    diePcie().script.raises["SetControl"] = Raise::Runtime;
    EXPECT_EQ(MQ2_PCIE_SetDebugControl(m_die, 5, 1), 1);
    EXPECT_TRUE(logged("MQ2_PCIE_SetDebugControl() - unexpected error : scripted failure\n"));
}

} // namespace
} // namespace hvx::test
