// The Lane Margining at the Receiver model seen through configuration accesses: latency, execution
// states and error counts on virtual time, refusals, silent receivers, lane reversal and the loader.
#include "MarginRunFixture.h"
#include "platform/sim/PciModel.h"

namespace hvx::test {
namespace {

class LaneMarginingModelTest : public MarginRunTest {
protected:
    void command(unsigned lane, unsigned receiver, unsigned type, unsigned payload)
    {
        port().write(0x448 + 4 * lane, 4, receiver | type << 3 | payload << 8);
    }
    std::uint16_t status(unsigned lane)
    {
        std::uint64_t value = 0;
        port().read(0x44A + 4 * lane, 2, value);
        return std::uint16_t(value);
    }
    void advance(std::uint64_t ns) { m_machine->virtualClock().advance(ns); }
};

TEST_F(LaneMarginingModelTest, StepsAnswerOnVirtualTime)
{
    LaneMarginingSpec spec;
    spec.latencyNs = 2000;
    spec.setupNs = 1000000;
    spec.errorRate = 1e-9;
    spec.receiver1.eye = {5, 5, 10, 10};
    spec.receiver1.timingSteps = 20;
    build(RootPortSpec(), spec); // Gen4: 16e9 bits per second
    EXPECT_EQ(port().raw32(0x440), 0x00010027u);
    EXPECT_EQ(port().raw32(0x100) >> 20, 0x440u); // joined to the end of the list

    command(0, 1, 2, 0xC0 | 10); // error limit 10
    EXPECT_EQ(status(0), 0u);    // not answered yet
    advance(2000);
    EXPECT_EQ(status(0), 1 | 2 << 3 | 0xCA << 8);
    EXPECT_EQ(m_model->errorLimit(0), 10u);

    command(0, 1, 3, 7); // two steps beyond the right edge
    advance(2000);
    EXPECT_EQ(status(0) >> 8, 0x40); // setting up
    advance(1000000);
    EXPECT_EQ(status(0) >> 8, 0x80); // margining, no errors yet
    advance(250000000);              // 0.25 s x 16e9 x 1e-9 x 2 = 8 errors
    EXPECT_EQ(status(0) >> 8, 0x80 | 8);
    advance(100000000); // 11.2 errors: past the limit of 10
    EXPECT_EQ(status(0) >> 8, 11);

    command(1, 1, 3, 5); // at the edge: never an error
    advance(10000000000ull);
    EXPECT_EQ(status(1) >> 8, 0x80);
    command(1, 1, 3, 21); // beyond the reported steps
    advance(2000);
    EXPECT_EQ(status(1) >> 8, 0xC0);
}

TEST_F(LaneMarginingModelTest, RefusalsAndSilence)
{
    LaneMarginingSpec spec;
    spec.receiver1.capabilities = 0x01; // voltage, no independent up/down or left/right
    spec.receiver6.present = false;
    build(RootPortSpec(), spec);
    command(0, 1, 3, 0x40 | 1); // left step without independent timing
    advance(2000);
    EXPECT_EQ(status(0), 1 | 3 << 3 | 0xC0 << 8);
    command(0, 1, 4, 0x80 | 1); // down step without independent voltage
    advance(2000);
    EXPECT_EQ(status(0) >> 8, 0xC0);
    const std::uint16_t before = status(0);
    for (unsigned receiver : {2u, 3u, 6u, 7u}) {
        command(0, receiver, 1, 0x88);
        advance(1000000);
        EXPECT_EQ(status(0), before) << receiver;
    }
    command(0, 0, 7, 0x9C);
    advance(2000);
    EXPECT_EQ(status(0), 0 | 7 << 3 | 0x9C << 8);
    // Lanes past the link's maximum width have no registers.
    EXPECT_EQ(m_model->laneCount(), 4u);
}

TEST_F(LaneMarginingModelTest, ReversedLanesMarginTheEyeOfTheirLogicalLane)
{
    LaneMarginingSpec spec;
    spec.reversed = true;
    spec.receiver1.timingSteps = 20;
    spec.receiver1.maxTimingOffset = 50;
    for (unsigned lane = 0; lane < 4; ++lane)
        spec.receiver1.laneEyes[lane] = {3 + lane, 2 + lane, 10, 10};
    build(RootPortSpec(), spec);
    m_margin->SetReverseLanesStrap(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_margin->MarginLink(1, 0xF, nullptr, 0), 0);
    testing::internal::GetCapturedStdout();
    for (std::uint8_t lane = 0; lane < 4; ++lane) {
        ASSERT_EQ(steps(lane).size(), 2u);
        EXPECT_EQ(steps(lane)[0].second, 3u + lane);
        EXPECT_EQ(steps(lane)[1].second, 2u + lane);
    }
}

TEST_F(LaneMarginingModelTest, LoadedFromADescription)
{
    const std::string path = m_work.file("machine.json");
    writeFile(path, R"({
  "pci": [ { "address": "0000:00:01.1",
             "config": [ "000: 22 10 83 14 07 00 10 00 00 00 04 06 00 00 01 00",
                         "030: 00 00 00 00 58 00 00 00 00 00 00 00 00 00 00 00",
                         "050: 00 00 00 00 00 00 00 00 10 00 42 00 00 00 00 00",
                         "060: 00 00 00 00 44 0d 00 00 00 00 44 20 00 00 00 00",
                         "100: 01 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00" ] } ],
  "laneMargining": [ { "function": "0000:00:01.1", "offset": "0x200", "latencyNs": 100,
                       "receivers": { "1": { "timingSteps": 12, "lanes": { "2": { "capabilities": 3 } } } } } ]
})");
    MachineBuilder b;
    hvx::platform::sim::loadDescription(path, b);
    auto machine = b.build();
    PciFunction& f = *machine->pciFunction(0, 0, 1, 1);
    EXPECT_EQ(f.raw32(0x100) >> 20, 0x200u);
    EXPECT_EQ(f.raw32(0x200), 0x00010027u);
    f.write(0x448 - 0x240, 4, 1 | 1 << 3 | 0x8A << 8); // lane 0 at 0x208: number of timing steps
    machine->virtualClock().advance(100);
    std::uint64_t value = 0;
    f.read(0x20A, 2, value);
    EXPECT_EQ(value >> 8, 12u);
    f.write(0x210, 4, 1 | 1 << 3 | 0x88 << 8); // lane 2: its own capability answer
    machine->virtualClock().advance(100);
    f.read(0x212, 2, value);
    EXPECT_EQ(value >> 8, 3u);

    writeFile(path, R"({ "pci": [ { "address": "0000:00:01.1", "config": [ "000: 22 10 83 14" ] } ],
  "laneMargining": [ { "function": "0000:00:01.1" } ] })");
    MachineBuilder bad;
    EXPECT_THROW(hvx::platform::sim::loadDescription(path, bad), std::runtime_error);
}

} // namespace
} // namespace hvx::test
