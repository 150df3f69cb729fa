// Result records of PCIe receiver lane margining: per-lane timing margins, steps, two-dimensional eye
// rows and exit reasons (Gen4), and the voltage results a Gen5 run adds beside them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One timing margin: first is always 0.0; second is the margin in unit intervals (left side negative).
struct MarginValuePair {
    float first = 0.0f;
    float second = 0.0f;
};

// Steps that passed on one side: first is always 0.
struct MarginStepPair {
    std::int32_t first = 0;
    std::uint32_t second = 0;
};

// One voltage (or Gen5 timing) margin: a tag, always 0, and the value (mV for voltage).
struct MarginValue {
    std::int32_t first = 0;
    float second = 0.0f;
};

// One two-dimensional eye measurement of a lane.
struct MarginLaneDetail {
    float top = 0.0f;
    std::string failCauseTop;
    float bottom = 0.0f;
    std::string failCauseBottom;
    float eyeHeight = 0.0f;
    float leftUI = 0.0f;
    float leftStep = 0.0f;
    std::string failCauseLeft;
    float rightUI = 0.0f;
    float rightStep = 0.0f;
    std::string failCauseRight;
    float eyeWidthUI = 0.0f;
    std::int32_t eyeWidthStep = 0;
    std::string passFail;
};

using MarginTextPair = std::pair<std::string, std::string>;

// Timing results of one port, lane by lane; lists keep the order in which entries were added.
class PCIEGen4PortMarginResult {
public:
    PCIEGen4PortMarginResult() = default;
    PCIEGen4PortMarginResult(const PCIEGen4PortMarginResult&) = delete;
    PCIEGen4PortMarginResult& operator=(const PCIEGen4PortMarginResult&) = delete;
    virtual ~PCIEGen4PortMarginResult() = default;

    virtual void AddLaneMargin(std::uint8_t lane, MarginValuePair value);
    virtual bool GetLaneMargins(std::uint8_t lane, std::vector<MarginValuePair>& out);
    virtual void AddLaneStep(std::uint8_t lane, MarginStepPair value);
    virtual bool GetLaneSteps(std::uint8_t lane, std::vector<MarginStepPair>& out);
    virtual void AddLaneDetail(std::uint8_t lane, const MarginLaneDetail& detail);
    virtual bool GetLaneDetails(std::uint8_t lane, std::vector<MarginLaneDetail>& out);
    virtual void AddLaneTextPair(std::uint8_t lane, const MarginTextPair& pair);
    virtual bool GetLaneTextPairs(std::uint8_t lane, std::vector<MarginTextPair>& out);
    // Empties the lane's lists in every map where it has one; the keys stay.
    virtual void ClearLane(std::uint8_t lane);

protected:
    std::map<std::uint8_t, std::vector<MarginValuePair>> m_laneMargins;
    std::map<std::uint8_t, std::vector<MarginStepPair>> m_laneSteps;
    std::map<std::uint8_t, std::vector<MarginLaneDetail>> m_laneDetails;
    std::map<std::uint8_t, std::vector<MarginTextPair>> m_laneTextPairs;
};

// The Gen5 record: the timing maps of the Gen4 record plus the voltage results of the same lanes.
class PCIEGen5PortMarginResult : public virtual PCIEGen4PortMarginResult {
public:
    using WordList = std::vector<std::uint32_t>;

    PCIEGen5PortMarginResult() = default;
    ~PCIEGen5PortMarginResult() override = default;

    virtual void AddVoltageMargin(int lane, MarginValue value);
    virtual bool GetVoltageMargins(int lane, std::vector<MarginValue>& out);
    virtual void AddVoltageStepPair(int lane, MarginStepPair value);
    virtual bool GetVoltageStepPairs(int lane, std::vector<MarginStepPair>& out);
    virtual void AddVoltageFailCause(int lane, const MarginTextPair& pair);
    virtual bool GetVoltageFailCauses(int lane, std::vector<MarginTextPair>& out);
    virtual void AddLaneWords1(int lane, const WordList& words);
    virtual bool GetLaneWords1(int lane, std::vector<WordList>& out);
    virtual void AddLaneWords2(int lane, const WordList& words);
    virtual bool GetLaneWords2(int lane, std::vector<WordList>& out);

    // Older name of AddVoltageFailCause.
    void AddVoltageTextPair(int lane, const MarginTextPair& pair) { AddVoltageFailCause(lane, pair); }

protected:
    std::map<std::uint8_t, std::vector<MarginValue>> m_voltageMargins;
    std::map<std::uint8_t, std::vector<MarginStepPair>> m_voltageSteps;
    std::map<std::uint8_t, std::vector<MarginValue>> m_spareMargins;
    std::map<std::uint8_t, std::vector<MarginTextPair>> m_voltageFailCauses;
    std::map<std::uint8_t, std::vector<WordList>> m_laneWords1;
    std::map<std::uint8_t, std::vector<WordList>> m_laneWords2;
};
