// Cost of the eye parser (an E16 parse with the filter on a 256 x 71 two-set record, a C10 parse of a full
// scan with the Debug stream off) and of one E16 lane collection on the simulated PHY lane model.
#include "access/ToolLog.h"
#include "controls/PhyEyeScan.h"
#include "controls/phyeye/PhyEyeParser.h"
#include "platform/Platform.h"
#include "platform/sim/Machine.h"
#include "platform/sim/MachineBuilder.h"
#include "platform/sim/models/PhyLaneModel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace hvx::platform::sim;

namespace {

// Accumulated counts of an eye: two noisy signal bands whose gap closes towards the edge columns.
std::vector<std::int32_t> accumulatedEye(std::int32_t rows, std::int32_t columns, double rowScale)
{
    std::vector<std::int32_t> set(static_cast<std::size_t>(rows * columns), 0);
    for (std::int32_t c = 0; c < columns; ++c) {
        const double x = (c - columns / 2.0) / (columns * 0.35);
        const double open = x * x < 1.0 ? 55.0 * rowScale * (1.0 - x * x) : 0.0;
        std::int32_t sum = 0;
        for (std::int32_t r = rows - 1; r >= 0; --r) {
            const double d = std::abs(r - rows / 2.0);
            const double band = std::exp(-std::pow((d - open - 10.0 * rowScale) / (8.0 * rowScale), 2.0));
            sum += static_cast<std::int32_t>(400.0 * band);
            set[static_cast<std::size_t>(r * columns + c)] = sum;
        }
    }
    return set;
}

void E16ParseWithFilter(benchmark::State& state)
{
    CToolLog::Instance().SetLevel(1);
    const std::vector<std::int32_t> set = accumulatedEye(256, 71, 1.0);
    std::vector<std::int32_t> b1{256, 71, 1}, b2(set);
    b1.insert(b1.end(), set.begin(), set.end());
    b2.resize(set.size() + 20, 0);
    CPhyEyeParser parser;
    parser.EnableEyeFilter();
    EyeParseArgs a;
    a.pbuffer1 = b1.data();
    a.words1 = b1.size();
    a.pbuffer2 = b2.data();
    a.words2 = b2.size();
    for (auto _ : state) {
        parser.SetCenterSearchMode(true);
        benchmark::DoNotOptimize(parser.E16_parse_phy_eye_image_from_buffer(a));
    }
}
BENCHMARK(E16ParseWithFilter)->Unit(benchmark::kMillisecond);

void C10ParseFullScan(benchmark::State& state)
{
    CToolLog::Instance().SetLevel(1);
    std::vector<std::int32_t> b1{256, 84, 1}, b2;
    for (int s = 0; s < 4; ++s) {
        // Groups of 256 levels per column: the layout is column-major, so transpose the row-major eye.
        const std::vector<std::int32_t> eye = accumulatedEye(256, 84, 1.0);
        std::vector<std::int32_t> set(21504);
        for (int c = 0; c < 84; ++c)
            for (int k = 0; k < 256; ++k)
                set[static_cast<std::size_t>(256 * c + k)] = eye[static_cast<std::size_t>(k * 84 + c)];
        (s < 2 ? b1 : b2).insert((s < 2 ? b1 : b2).end(), set.begin(), set.end());
    }
    b2.resize(b2.size() + 20, 0);
    b2[2 * 21504 + 19] = 0xC1;
    CPhyEyeParser parser;
    EyeParseArgs a;
    a.pbuffer1 = b1.data();
    a.words1 = b1.size();
    a.pbuffer2 = b2.data();
    a.words2 = b2.size();
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.C10_parse_phy_eye_image_from_buffer(a));
}
BENCHMARK(C10ParseFullScan)->Unit(benchmark::kMillisecond);

class SpacePort : public IPhySmnPort {
public:
    explicit SpacePort(RegisterSpace& space) : m_space(space) {}
    std::uint32_t SmnReadDword(std::uint32_t index) override { return m_space.read32(std::uint64_t(index) * 4); }
    void SmnWriteDword(std::uint32_t index, std::uint32_t value) override { m_space.write32(std::uint64_t(index) * 4, value); }

private:
    RegisterSpace& m_space;
};

void E16LaneCollection(benchmark::State& state)
{
    CToolLog::Instance().SetLevel(1);
    MachineBuilder builder;
    RegisterSpace& smn = builder.smn(0);
    PhyLaneSpec spec;
    spec.base = 0x11E00000;
    spec.centrePhase = 76;
    PhyLaneModel model(smn, spec);
    auto machine = builder.build();
    hvx::platform::Platform::install(machine);
    SpacePort port(smn);
    CPhyEyeScan scan(port);
    std::vector<std::int32_t> buffer(CPhyEyeScan::kE16RecordWords);
    for (auto _ : state) {
        std::vector<CPhyEyeScan::CollectLane> lanes = {{{spec.base, 0}, true, "PCIE_PHY0_LN0"}};
        benchmark::DoNotOptimize(scan.E16Collect(lanes, buffer.data(), buffer.size(), {}));
    }
    hvx::platform::Platform::install(nullptr);
}
BENCHMARK(E16LaneCollection)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
