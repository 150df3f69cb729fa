// The firmware mailbox control base: a family without mailboxes answers every send with a failure.
#include "controls/SmcControl.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

TEST(SmcControlTest, SendsFailWithTheWrapperStatusAndLeaveOutputsAlone)
{
    CSmcControl control;
    std::uint32_t status = 0;
    std::uint32_t outputs[2] = {7, 7};
    const std::uint32_t inputs[1] = {1};
    EXPECT_FALSE(control.send_cmd_return_value(0x2, nullptr, outputs, &status));
    EXPECT_EQ(status, SMC_STATUS_PRESET_WRAPPER);
    status = 0;
    EXPECT_FALSE(control.send_ppcmd_return_value(0x2, 1, inputs, 2, outputs, &status));
    EXPECT_EQ(status, SMC_STATUS_PRESET_WRAPPER);
    status = 0;
    EXPECT_FALSE(control.send_bios_cmd_return_value(0x2, 1, inputs, 2, outputs, &status));
    EXPECT_EQ(status, SMC_STATUS_PRESET_WRAPPER);
    EXPECT_FALSE(control.send_bios_cmd_return_value(0x2, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(outputs[0], 7u);
    EXPECT_EQ(outputs[1], 7u);
    EXPECT_EQ(control.GetCapabilityFlags(), 1u);
    EXPECT_EQ(control.GetAVFSItemCount(), 0u);
    EXPECT_FALSE(control.Smc_Table_Send("/nonexistent/table.bin", 0));
}

} // namespace
} // namespace hvx::test
