// The board-identification control: forced board id, boot-up message lines and the board id of a control.
#include "controls/BoardIDControl.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

TEST(BoardIDControlTest, ForcedBoardIdReplacesTheImageName)
{
    CBoardIDControl control;
    control.SetBoardName("D41205 Demo board");
    EXPECT_EQ(control.GetBoardName(), "D41205 Demo board");
    EXPECT_EQ(CBoardIDControl::BoardIDOf(&control), "D412");
    control.SetForcedBoardID("X999");
    EXPECT_EQ(control.GetBoardName(), "X999");
    control.SetForcedBoardID("");
    EXPECT_EQ(control.GetBoardName(), "D41205 Demo board");
    EXPECT_EQ(CBoardIDControl::BoardIDOf(nullptr), "UNKNOWN");
    control.SetBoardName("AB");
    EXPECT_EQ(CBoardIDControl::BoardIDOf(&control), "AB");
}

TEST(BoardIDControlTest, BootupLinesWithoutLineEndsAndLimited)
{
    CBoardIDControl control;
    control.SetBootupMessage(0, "first\r\n");
    control.SetBootupMessage(1, "sec\r\nond");
    control.SetBootupMessage(2, std::string(100, 'z'));
    control.SetBootupMessage(6, "0123456789ABCDEFGHIJ\r\nnext");
    EXPECT_EQ(control.GetBootupMessage(0), "first");
    EXPECT_EQ(control.GetBootupMessage(1), "second");
    EXPECT_EQ(control.GetBootupMessage(2), std::string(80, 'z'));
    EXPECT_EQ(control.GetBootupMessage(3), "");
    EXPECT_EQ(control.GetBootupMessage(7), "");
    EXPECT_EQ(control.GetBootupMessage6Line(), "0123456789ABCDEF");
    control.SetBootupMessage(6, "v1.2\r\nmore");
    EXPECT_EQ(control.GetBootupMessage6Line(), "v1.2");
    control.SetBootupMessage(7, "ignored"); // past the seven messages
}

} // namespace
} // namespace hvx::test
