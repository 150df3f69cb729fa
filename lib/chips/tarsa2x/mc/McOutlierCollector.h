// The training-outlier collector the Tarsa21 memory tools sample into, behind a creation hook: the
// outlier subsystem registers its collector here; until it does, the tools report it missing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CDevice;

namespace hvx::mc {

class McOutlierCollector {
public:
    virtual ~McOutlierCollector() = default;
    virtual void TakeSample() = 0;
    virtual void TakeSamplerSample() = 0;
    virtual void WriteSamplerReport() = 0;
    virtual void TakeVrefSample() = 0;
    virtual void WritePerBitVrefReport() = 0;
    virtual void WritePhaseReport(std::uint32_t mode) = 0;
    virtual void DumpTrainData(std::uint32_t mask) = 0;
    virtual void TakeFrameSample() = 0;
    virtual void WriteFrameReport() = 0;
};

// What a collector is made with: the device, its UMC count, one enable byte per UMC (8), the report file,
// the raw-rows flag and the outlier level.
struct McOutlierSetup {
    CDevice* device = nullptr;
    std::uint32_t umcCount = 0;
    const std::uint8_t* activeUmcs = nullptr;
    std::string fileName;
    bool rawRows = false;
    std::uint32_t level = 0;
};

using McOutlierFactory = std::function<std::unique_ptr<McOutlierCollector>(const McOutlierSetup& setup)>;
// Registers the collector's factory (null: none).
void SetOutlierCollectorFactory(McOutlierFactory factory);
// A new collector, or null when none is registered.
std::unique_ptr<McOutlierCollector> MakeOutlierCollector(const McOutlierSetup& setup);

} // namespace hvx::mc
