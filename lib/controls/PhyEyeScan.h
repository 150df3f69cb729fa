// The PHY eye-scan machinery the client PCIe controls share: E16/ESM25 and C20 register access over a
// device's SMN words, the eye-scan measurement with a bounded wait, the level and phase searches, the
// phase step, the C20 counter set-up and level sweep, and the phase-code tables.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The SMN words of a device, by word index (byte address / 4).
class IPhySmnPort {
public:
    virtual ~IPhySmnPort() = default;
    virtual std::uint32_t SmnReadDword(std::uint32_t index) = 0;
    virtual void SmnWriteDword(std::uint32_t index, std::uint32_t value) = 0;
};

// The four phase tables of the eye collections.
struct PhyPhaseTables {
    std::int32_t codes[80];          // phase index -> phase code
    std::int32_t phaseToColumn[80];  // phase index -> column position (entry 79 is 0)
    std::int32_t columnToPhase[70];  // column position -> phase index
};

class CPhyEyeScan {
public:
    enum class Kind { E16, C20 };
    // One selected lane: its PHY register base and lane number within the PHY.
    struct Lane {
        std::uint32_t base = 0;
        std::int32_t lane = 0;
    };
    // How long a measurement waits for its done bit, and how far apart the reads are.
    static constexpr std::uint64_t kWaitNs = 1000000000ull;
    static constexpr std::uint64_t kPollNs = 10000ull;
    static constexpr std::int32_t kPhaseCount = 80;

    // Per-lane eye-scan registers: E16 register numbers, C20 byte offsets.
    struct Registers {
        std::uint32_t levelCode, levelLoad, start, status, count;
    };
    static constexpr Registers kE16 = {0x10BB, 0x10C8, 0x1080, 0x1086, 0x108A};
    static constexpr Registers kC20 = {0x44B0, 0x44E8, 0x43C0, 0x43D8, 0x43F0};

    explicit CPhyEyeScan(IPhySmnPort& port) : m_port(port) { ResetSearchSettings(); }

    // 16-bit registers (width 2) or whole words (any other width).
    std::uint32_t E16RegRead(std::uint32_t base, std::uint32_t r, std::uint32_t width);
    void E16RegWrite(std::uint32_t base, std::uint32_t r, std::uint32_t width, std::uint32_t value);
    void E16RegUpdate(std::uint32_t base, std::uint32_t r, std::uint32_t width, std::uint32_t andMask,
                      std::uint32_t orValue);
    std::uint32_t C20RegRead(std::uint32_t base, std::uint32_t b, std::uint32_t width);
    void C20RegWrite(std::uint32_t base, std::uint32_t b, std::uint32_t width, std::uint32_t value);

    // A lane's 16-bit register by the kind's lane-relative number (lane part added here).
    std::uint32_t LaneRead(Kind kind, const Lane& lane, std::uint32_t reg);
    void LaneWrite(Kind kind, const Lane& lane, std::uint32_t reg, std::uint32_t value);

    // The receiver equaliser of a lane: att, vga, boost, pole, tap1..tap5 (signed), fom.
    void ReadRxEqFields(Kind kind, const Lane& lane, std::int32_t fields[10]);

    void ResetSearchSettings();
    void ResetPhaseStepSettings();

    // One measurement: false when the done bit did not come within kWaitNs (the Error line names the
    // lane). Ratio of count to samples: 0 when there were no samples.
    struct Measurement {
        std::uint32_t count = 0;
        std::uint32_t samples = 0;
        double Ratio() const { return samples ? static_cast<double>(count) / samples : 0.0; }
    };
    bool Measure(Kind kind, const Lane& lane, bool pulse, Measurement& m);

    // The searches end early with their best value when a measurement times out (TimedOut() then says so
    // until the next search).
    std::int32_t LevelSearch(Kind kind, const Lane& lane);
    std::int32_t PhaseSearch(Kind kind, const Lane& lane, const std::int32_t* table);
    std::int32_t PhaseStep(Kind kind, const Lane& lane, const std::int32_t* table, std::int32_t n);
    void C20ErrorCounterSetup(const Lane& lane);
    // False when a measurement timed out; the sums up to there are kept.
    bool C20LevelSweep(const Lane& lane, const std::vector<std::int32_t>& codes, double* countSums,
                       double* sampleSums);
    bool TimedOut() const { return m_timedOut; }

    static const PhyPhaseTables& Tables();
    // The phase index of a start code: first match from index 0, or 0 when absent.
    static std::int32_t LookupStartCode(std::int32_t code);
    // Steps the column position right or left by `stride` (mod 70) and walks the phase there with the
    // phase step; returns the new phase index.
    std::int32_t ColumnStep(Kind kind, const Lane& lane, std::int32_t& position, std::int32_t current,
                            std::int32_t stride, bool right);

    // The E16/ESM25 lane eye collection: one record per selected lane of kE16RecordWords words (rows 256,
    // columns 71, scan mode, the DFE0 and DFE1 sets of ratio x 30000 row by row, 20 parameter words).
    static constexpr std::int32_t kEyeRows = 256;
    static constexpr std::int32_t kEyeColumns = 71;
    static constexpr std::size_t kE16SetWords = static_cast<std::size_t>(kEyeRows) * kEyeColumns;
    static constexpr std::size_t kE16RecordWords = 3 + 2 * kE16SetWords + 20;
    struct CollectLane {
        Lane lane;
        bool valid = false;
        std::string name;  // "LAST" ends the list
    };
    struct CollectOptions {
        bool dumpFiles = false;
        std::string filePrefix, fileSuffix;
        // Fills a valid lane's 20 parameter words (the receiver equalisation read-out); with a file name
        // and no record it writes the lane's side file instead.
        std::function<void(const Lane&, const std::string& file, std::int32_t* words)> rxeqRead;
        // C20 collection: hands a lane's CSV file of the combined eye to the plotter.
        std::function<bool(const std::string& csv)> plot;
    };
    // Returns 1 when a lane before the list end was valid and recorded, else 0. `lanes` is cut at a
    // "LAST" name; records beyond `bufferWords` are not written (Error line). A lane whose measurement
    // times out ends with scan mode 0 and one Error line naming it.
    int E16Collect(std::vector<CollectLane>& lanes, std::int32_t* buffer, std::size_t bufferWords,
                   const CollectOptions& options);

    // The C20 lane eye collection: records of kC20RecordWords words (rows 256, columns 72, scan mode, the
    // DFE0 and DFE1 sets of the pooled ratio x 25000, 20 parameter words), a CSV file of the combined eye
    // per recorded lane ("<prefix><name><suffix>.csv") handed to options.plot. Results as E16Collect.
    static constexpr std::int32_t kC20Columns = 72;
    static constexpr std::size_t kC20SetWords = static_cast<std::size_t>(kEyeRows) * kC20Columns;
    static constexpr std::size_t kC20RecordWords = 3 + 2 * kC20SetWords + 20;
    int C20Collect(std::vector<CollectLane>& lanes, std::int32_t* buffer, std::size_t bufferWords,
                   const CollectOptions& options);

    // Search settings; -1 (or -1.0) is unset.
    std::int32_t m_levelCoarseSteps = -1;
    std::int32_t m_levelFineSteps = -1;
    std::int32_t m_levelStartCode = -1;
    std::int32_t m_phaseStartIndex = -1;
    double m_targetRatio = -1.0;
    std::uint32_t m_phaseCodeReg = 0;
    std::uint32_t m_phaseStrobeReg = 0;
    std::int32_t m_stepStartIndex = 0;
    std::int32_t m_stepCount = -1;
    std::int32_t m_stepDirection = 0;
    std::uint32_t m_stepCodeReg = 0;
    std::uint32_t m_stepStrobeReg = 0;

private:
    static void WriteDfeFiles(const std::string& stem, const std::int32_t* sets, std::int32_t columns,
                              const char* operation);
    static std::uint32_t LanePart(Kind kind, const Lane& lane);
    void WriteLevel(Kind kind, const Lane& lane, std::int32_t code);
    void WriteCode(Kind kind, const Lane& lane, std::uint32_t codeReg, std::uint32_t strobeReg, std::int32_t code);

    IPhySmnPort& m_port;
    bool m_timedOut = false;
};
