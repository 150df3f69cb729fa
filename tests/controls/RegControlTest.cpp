// The register control base: default answers, the other names of its operations.
#include "controls/RegControl.h"

#include "access/DevicePorts.h"

#include <gtest/gtest.h>

namespace hvx::test {
namespace {

class FakeCpuPort : public hvx::access::CpuDevicePort {
public:
    std::int32_t GetDeviceKind() const override { return hvx::access::kDeviceKindCore; }
    std::uint32_t GetDeviceIndex() const override { return 0; }
};

TEST(RegControlTest, BaseGivesNoSequenceAndNoSMN)
{
    CRegControl control;
    auto* stale = reinterpret_cast<CRegAccessSeq*>(0x1000);
    CRegAccessSeq* sequence = stale;
    EXPECT_FALSE(control.GetRegAccessSeq(CRegControl::ACCESS_SMN, sequence, 0));
    EXPECT_EQ(sequence, nullptr);
    sequence = stale;
    EXPECT_FALSE(control.GetAccessSequence(CRegControl::ACCESS_DF, sequence));
    EXPECT_EQ(sequence, nullptr);
    EXPECT_EQ(control.ReadSMNReg32(0x1000), 0u);
    EXPECT_FALSE(control.IsSMNAvailable());
    EXPECT_EQ(CRegControl::SequenceKey(3, 2), 0x30002u);
}

TEST(RegControlTest, CoreControlAnswersNoSequenceForOtherSpaces)
{
    FakeCpuPort port;
    CCpuCoreRegControl control(&port);
    CRegAccessSeq* sequence = reinterpret_cast<CRegAccessSeq*>(0x1000);
    EXPECT_FALSE(control.GetRegAccessSeq(CRegControl::ACCESS_SMN, sequence, 0));
    EXPECT_EQ(sequence, nullptr);
}

} // namespace
} // namespace hvx::test
