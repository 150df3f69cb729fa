// The PHY lanes of the Tarsa2x GPUs (PCIe, Qolt and Pemb lanes of the ESM25 PHYs, the USB lanes of the C10
// USB/DisplayPort PHYs): one lane table, PHY register access through the device's SMN, eye-scan
// parameters, status queries by kind, receiver-equalisation read-out and the C10 receiver eye scan.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/PCIEControl.h"

class CTarsa21GraphicsDevice;

// One lane of the table; the table ends with a record named "LAST".
struct VirtLinkDef {
    std::uint64_t index;
    const char* name;
    std::uint32_t phy_base_addr;
    std::uint32_t lane;
    const char* phy_type;
};

// Receiver equalisation of a lane: att, vga, boost, pole, tap1..tap5, fom, offset, eight spare words,
// end word.
struct RxEqRecord {
    std::int32_t words[20];
};

// The caller's per-lane eye result: DAC steps, phase steps, collected flag, four planes of 84 x 256
// values (patterns 00, 01, 10, 11), then the lane's equalisation record.
struct C10EyeLaneRecord {
    static constexpr std::size_t DAC_STEPS = 256;
    static constexpr std::size_t PHASE_STEPS = 84;
    static constexpr std::size_t PLANE_WORDS = DAC_STEPS * PHASE_STEPS;
    std::int32_t words[3 + 4 * PLANE_WORDS + 20];
};
static_assert(sizeof(C10EyeLaneRecord) == 86039 * 4, "an eye record is 86,039 words");

class CTarsa21C10PHYControl : public CGraphicsPCIEControl {
public:
    // The greatest lane selection, and the per-lane arrays (a table's lanes plus the "LAST" marker).
    static constexpr std::uint32_t MAX_SELECTION = 53;
    static constexpr std::size_t LANE_SLOTS = 55;
    // Text answers of the status kinds 18, 25 and 26 through PCIEGetStatus fill buffers of this size.
    static constexpr std::size_t STATUS_TEXT_CAPACITY = 128;
    // SMN register that selects which USB port the shared C10 register block addresses (bits 15:12).
    static constexpr std::uint32_t PORT_CONTROL_CNTR0 = 0x05B6004C;
    static constexpr std::uint32_t C10_BASE = 0x16D20000;
    static constexpr std::uint32_t ASIC_IN_0 = 0x1015;

    enum StatusKind : std::uint32_t {
        STATUS_FILE_NAME = 18,
        STATUS_LANE_VALID = 24,
        STATUS_LANE_NAME = 25,
        STATUS_REPORT_NAME = 26,
        STATUS_EYE_START = 27,
        STATUS_EYE_COLLECT = 28,
        STATUS_DFE_TAP = 40,
    };

    explicit CTarsa21C10PHYControl(CTarsa21GraphicsDevice* device);
    ~CTarsa21C10PHYControl() override;

    // Kinds 27 and 28 take the number of records the caller's buffer holds in `index`.
    std::uint32_t PCIEGetStatus(std::uint32_t kind, std::uint32_t* buffer, std::uint32_t index) override;
    std::uint32_t PCIESetParameter(std::uint32_t kind, const std::int32_t* values, const char* text) override;
    std::uint32_t ReadReg32(std::uint32_t index) override;
    void WriteReg32(std::uint32_t index, std::uint32_t value) override;

    // The text kinds (18, 25, 26) into a buffer of `capacity` bytes, cut and terminated; 0 for a lane
    // outside the table, another kind or no room at all.
    std::uint32_t GetStatusText(std::uint32_t kind, char* text, std::size_t capacity, std::uint32_t index);

    virtual std::uint32_t PhyRegRead(std::uint32_t base, std::uint32_t reg, std::uint32_t width);
    virtual void PhyRegWrite(std::uint32_t base, std::uint32_t reg, std::uint32_t width, std::uint32_t value);
    virtual void PhyRegRMW(std::uint32_t base, std::uint32_t reg, std::uint32_t width, std::uint32_t keep,
                           std::uint32_t set);
    // The same with the C10 bases' doubled register numbers.
    std::uint32_t C10PHY_RD(std::uint32_t base, std::uint32_t reg, std::uint32_t width);
    void C10PHY_WR(std::uint32_t base, std::uint32_t reg, std::uint32_t width, std::uint32_t value);
    void C10PHY_RMW(std::uint32_t base, std::uint32_t reg, std::uint32_t width, std::uint32_t keep, std::uint32_t set);
    static std::uint32_t C10Register(std::uint32_t base, std::uint32_t reg);

    // Reads the lane's equalisation; with a name and file output on also writes "<name>.RXEQ" and
    // "TARSAEYE.RXEQ". Always 20.
    std::int32_t C10rxeq_read(std::uint32_t base, std::uint32_t lane, const char* name, RxEqRecord* record);
    // "att %d\n" ... "fom %d\n" of a lane in a valid power state; false (text untouched) otherwise.
    bool C10GetRXTrainingSettings(char* text, std::size_t capacity, std::uint32_t index);

    // Eye scan of the selected lanes; the caller's buffer holds `records` records (at least one per lane).
    bool C10GetRXEyeStart(std::uint32_t records);
    bool C10GetRXEyeCollect(C10EyeLaneRecord* records, std::uint32_t recordCount);
    bool C10rx_data_eye_start();
    bool C10rx_data_eye_collect(C10EyeLaneRecord* records, std::uint32_t recordCount);
    void C10setup_stats_block(std::uint32_t base, std::uint32_t lane);
    std::int32_t C10find_correlation(std::uint32_t base, std::uint32_t lane);
    static std::uint8_t C10PhaseCode(std::uint32_t phase);

    const VirtLinkDef* GetLaneTable() const { return virtlinkdef; }
    std::uint32_t GetLaneCount() const { return m_lane_count; }
    bool IsTarsa23() const { return m_is_tarsa23; }
    std::int32_t GetStartPhase(std::size_t i) const { return i < LANE_SLOTS ? m_curr_phase[i] : -1; }
    bool IsLaneValid(std::size_t i) const { return i < LANE_SLOTS && m_lane_valid[i]; }
    std::int32_t GetLaneIterations() const { return m_lane_itrnum; }
    const std::string& GetSelectedName(std::size_t i) const { return m_filenames[i]; }

private:
    bool LaneInTable(std::uint32_t index, const char* where) const;
    std::uint32_t LaneValid(std::uint32_t index);
    // Eye-scan helpers.
    void SetPhase(std::uint32_t base, std::uint32_t lane, std::int32_t phase);
    void SetCompareBit(std::uint32_t base, std::uint32_t lane, std::uint32_t bit);
    // One count: false when the wait runs out (Error line of the stage).
    bool Count(std::uint32_t base, std::uint32_t lane, int stage, std::uint32_t& corr, std::uint32_t& samples);
    void ReleaseOverride(std::size_t i);
    std::string LaneBaseName(std::size_t i) const;

    CTarsa21GraphicsDevice* m_pTarsaDevice;
    const VirtLinkDef* virtlinkdef;
    std::uint32_t m_lane_count;
    std::array<std::string, LANE_SLOTS> m_filenames;
    std::array<std::string, LANE_SLOTS> m_phy_types;
    std::string m_file_prefix;
    std::string m_file_suffix;
    std::int32_t m_lane_itrnum = 0;
    std::array<bool, LANE_SLOTS> m_lane_valid{};
    std::array<std::uint32_t, LANE_SLOTS> m_lanes{};
    std::array<std::uint32_t, LANE_SLOTS> m_baseaddrs{};
    std::array<std::uint32_t, LANE_SLOTS> m_phase_step{};
    std::array<std::int32_t, LANE_SLOTS> m_curr_phase{};
    std::uint32_t m_samples_per_step = 1;
    std::array<std::uint32_t, LANE_SLOTS> m_lanes_num{};
    std::uint32_t m_lanes_num_size = 0;
    bool m_write_files = false;
    bool m_is_tarsa23 = false;
};
