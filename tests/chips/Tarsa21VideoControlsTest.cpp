// The Tarsa2x video decoder and encoder controls over the simulated codec block, both instances.
#include "Tarsa21SimMachine.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21VideoControls.h"
#include "platform/sim/models/CodecModel.h"

namespace hvx::test {
namespace {

using hvx::platform::sim::CodecInstanceSpec;
using hvx::platform::sim::CodecModel;
using hvx::platform::sim::CodecSpec;

class Tarsa21VideoTest : public DeviceModelTest {
protected:
    CTarsa21GraphicsDevice* start(CodecSpec spec, std::uint16_t id = kTarsa21Id)
    {
        m_gpu = addTarsa21(m_builder, 3, 0xF0000000, id);
        m_codec = CodecModel::attach(*m_gpu.regs, std::move(spec));
        install();
        return dynamic_cast<CTarsa21GraphicsDevice*>(enumerate().GetGraphicsDevice(0));
    }
    SimTarsa21 m_gpu;
    std::shared_ptr<CodecModel> m_codec;
};

TEST_F(Tarsa21VideoTest, DecoderAnswersPerInstance)
{
    struct Case {
        const char* what;
        std::uint32_t pgfsm, report, jrbc;
        bool off, active, error;
        bool vcpuOk;
        std::uint32_t vcpu;
        bool jpegOk;
        std::uint32_t busy;
    } cases[] = {
        {"powered off", 0x3, 0x4, 0x0, true, false, false, false, 0, true, 1},
        {"bit 0 alone is powered", 0x1, 0x4, 0x2, false, true, false, true, 0x4, true, 0},
        {"idle", 0x0, 0x0, 0x2, false, false, false, true, 0x0, true, 0},
        {"decode error", 0x0, 0xC, 0x0, false, true, true, true, 0xC, true, 1},
        {"JPEG state not readable", 0x800000, 0x20, 0x0, false, false, false, true, 0x20, false, 0},
    };
    for (const Case& c : cases) {
        for (std::uint32_t instance : {0u, 1u}) {
            SCOPED_TRACE(std::string(c.what) + " instance " + std::to_string(instance));
            restart();
            CodecSpec spec;
            spec.instances.resize(2);
            // The other instance reads the opposite, so a mix-up shows.
            spec.instances[instance] = CodecInstanceSpec{c.pgfsm, {c.report}, {c.jrbc}};
            spec.instances[1 - instance] = CodecInstanceSpec{0x0, {0x8}, {0x0}};
            CTarsa21GraphicsDevice* device = start(spec);
            ASSERT_NE(device, nullptr);
            CJOQControl* joq = device->GetJOQControl();
            ASSERT_NE(joq, nullptr);
            EXPECT_EQ(joq->GetNumberOfInstances(), 2u);
            EXPECT_EQ(joq->IsJOQPoweredOff(instance), c.off);
            EXPECT_EQ(joq->IsJOQActive(instance), c.active);
            EXPECT_EQ(joq->IsDecodeErrorDetected(instance), c.error);
            std::uint32_t vcpu = 0xDEAD, busy = 0xDEAD;
            EXPECT_EQ(joq->GetVCPUStatus(instance, &vcpu), c.vcpuOk);
            EXPECT_EQ(vcpu, c.vcpu);
            EXPECT_EQ(joq->GetJpegDecodeStatus(instance, &busy), c.jpegOk);
            EXPECT_EQ(busy, c.off ? 1u : c.busy);
            EXPECT_FALSE(joq->GetVCPUStatus(instance, nullptr));
        }
    }
    EXPECT_GE(countLogged(" CTarsa21JOQControl::GetVCPUStatus() for instance=1- bad output argument (vcpu_status)"), 1u);
}

TEST_F(Tarsa21VideoTest, DecodeErrorsAreCountedOnceAndCleared)
{
    CodecSpec spec;
    spec.instances = {CodecInstanceSpec{0x0, {0x8}, {0x2}}, CodecInstanceSpec{0x3, {0x8}, {0x2}}};
    CTarsa21GraphicsDevice* device = start(spec);
    CJOQControl* joq = device->GetJOQControl();
    EXPECT_FALSE(joq->RefreshDecodeErrorSWCounter(0)); // counting not enabled
    EXPECT_EQ(joq->GetDecodeErrorSWCounter(0, 1), 0u);
    EXPECT_TRUE(joq->RefreshDecodeErrorSWCounter(1)); // powered off: nothing to count
    EXPECT_TRUE(joq->SetEnableFlag(true, 0));
    EXPECT_EQ(joq->GetEnableFlag(0), 1u);
    EXPECT_TRUE(joq->RefreshDecodeErrorSWCounter(0));
    EXPECT_TRUE(joq->RefreshDecodeErrorSWCounter(0)); // the same error, cleared by the first refresh
    EXPECT_EQ(joq->GetDecodeErrorSWCounter(0, 1), 1u);
    EXPECT_EQ(m_codec->errorClears(0), 1u);
    // The next millisecond the script reports a new error.
    device->MicroSecondDelay(1000);
    EXPECT_TRUE(joq->IsDecodeErrorDetected(0));
    EXPECT_TRUE(joq->ClearDecodeError(0));
    EXPECT_FALSE(joq->IsDecodeErrorDetected(0));
    EXPECT_FALSE(joq->ClearDecodeError(1));
    EXPECT_TRUE(joq->ResetDecodeErrorSWCounter(0));
    EXPECT_EQ(joq->GetDecodeErrorSWCounter(0, 1), 0u);
}

TEST_F(Tarsa21VideoTest, EncoderAnswersPerInstanceAndChip)
{
    struct Case {
        std::uint32_t pgfsm, report;
        bool off, active;
    } cases[] = {{0x0, 0x20, false, true}, {0x0, 0x1F, false, false}, {0x3, 0xE0, true, false}, {0x2, 0x80, false, true}};
    for (const Case& c : cases) {
        restart();
        CodecSpec spec;
        spec.instances = {CodecInstanceSpec{0x3, {0x0}, {0x2}}, CodecInstanceSpec{c.pgfsm, {c.report}, {0x2}}};
        CTarsa21GraphicsDevice* device = start(spec);
        CJEZControl* jez = device->GetJEZControl();
        ASSERT_NE(jez, nullptr);
        EXPECT_EQ(jez->GetNumberOfInstances(), 2u);
        EXPECT_EQ(jez->IsJEZPoweredOff(1), c.off) << c.report;
        EXPECT_EQ(jez->IsJEZActive(1), c.active) << c.report;
        EXPECT_TRUE(jez->IsJEZEnabled(1));
        EXPECT_TRUE(jez->IsJEZStatusSupported(1));
    }
    restart();
    CTarsa21GraphicsDevice* t22 = start(CodecSpec{}, kTarsa22Id);
    EXPECT_EQ(t22->GetJEZControl()->GetNumberOfInstances(), 1u);
    EXPECT_EQ(t22->GetJOQControl()->GetNumberOfInstances(), 1u);
}

} // namespace
} // namespace hvx::test
