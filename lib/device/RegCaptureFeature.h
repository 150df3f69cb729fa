// Golden-file features of a register capture: expressions over captured items, evaluated sample by sample
// per DPM state of the feature's capture domain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A captured item an expression refers to, with its values in the current and the previous sample.
struct CaptureItemRef {
    std::uint32_t id = 0;
    std::uint32_t space = 0;
    std::uint32_t offset = 0;
    std::uint32_t fieldStart = 0;
    std::uint32_t fieldEnd = 0;
    std::string name;
    std::uint32_t value = 0;
    std::uint32_t prevValue = 0;
    bool valid = false;
};

enum ExpressionOp : std::uint32_t {
    EXPRESSION_EQUAL = 0,
    EXPRESSION_NOT_EQUAL = 1,
    EXPRESSION_NONE = 2,
};

struct FeatureExpression {
    CaptureItemRef* ref = nullptr;
    std::uint32_t op = EXPRESSION_NONE;
    std::uint32_t refValue = 0;
    bool result = false;
};

// A feature's result at one DPM state.
struct FeatureStateResult {
    std::uint32_t status = 3;
    std::uint64_t value = 0;
    std::uint32_t samples = 0;
    std::uint32_t changes = 0;
    bool allValid = false;
};

enum FEATURE_TYPE : std::int32_t {
    FEATURE_ENABLED = 0,
    FEATURE_AVERAGE = 1,
    FEATURE_VALUE = 2,
};

// The DPM state of one capture domain in a sample.
struct DPMStateSample {
    std::int32_t state = 0;
    bool valid = false;
};

class CRegCaptureFeature {
public:
    CRegCaptureFeature(const std::string& name, std::int32_t type, std::int32_t states, std::int32_t captureInfo);

    // Applies the current reference values at DPM state `state` of domain captureInfo; false (nothing
    // changed) for a state the feature does not have.
    bool ApplyVals(std::int32_t state, std::int32_t captureInfo);
    // The result record; a captureInfo outside 1..7 reads the SCLK list.
    FeatureStateResult GetStateResult(std::int32_t captureInfo, std::uint32_t state) const;
    // Every result list back to one fresh record per state.
    void ResetResults();

    std::vector<FeatureExpression> expressions;
    std::string name;
    std::int32_t type;
    std::int32_t states;
    std::uint32_t sampleCount = 0;
    std::int32_t captureInfo;

private:
    // Lists in the declared order SCLK, MCLK, VDDC, PCIE, JOQ, JEZ, SAMU, ACP.
    std::vector<FeatureStateResult>& ListOf(std::int32_t captureInfo);
    const std::vector<FeatureStateResult>& ListOf(std::int32_t captureInfo) const;
    std::vector<FeatureStateResult> m_results[8];
};
