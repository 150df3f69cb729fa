// The register control base: default answers, the other names of its operations.
#include "controls/RegControl.h"

#include "BaseDefaultsTable.h"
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
    // A refused sequence is cleared, so that a caller never uses what the slot held before.
    auto cleared = [](Outputs& o) { o.pointer = nullptr; };
    checkDefaults({
        {"GetRegAccessSeq",
         [&](Outputs& o) {
             auto* sequence = static_cast<CRegAccessSeq*>(const_cast<void*>(o.pointer));
             const bool got = control.GetRegAccessSeq(CRegControl::ACCESS_SMN, sequence, 0);
             o.pointer = sequence;
             return got;
         },
         false, cleared},
        {"GetAccessSequence",
         [&](Outputs& o) {
             auto* sequence = static_cast<CRegAccessSeq*>(const_cast<void*>(o.pointer));
             const bool got = control.GetAccessSequence(CRegControl::ACCESS_DF, sequence);
             o.pointer = sequence;
             return got;
         },
         false, cleared},
        {"ReadSMNReg32", [&](Outputs&) { return control.ReadSMNReg32(0x1000); }, 0},
        {"IsSMNAvailable", [&](Outputs&) { return control.IsSMNAvailable(); }, false},
    });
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
