#include "controls/margin/MarginParameters.h"

#include "access/ToolLog.h"

#include <cmath>

namespace {

constexpr const char* kNames[] = {"ID_SET_PCIE_MARGIN_BER",
                                  "ID_SET_PCIE_MARGIN_DWELL_TIME",
                                  "ID_SET_PCIE_MARGIN_ERR_CNT",
                                  "ID_SET_MARGIN_MAX_NUM_TIMING_STEPS",
                                  "ID_SET_MARGIN_MAX_NUM_VOLTAGE_STEPS",
                                  "ID_SET_MARGIN_VOLTAGE_STEP_SIZE"};

} // namespace

MarginParameterSet::MarginParameterSet(const MarginParameterDefaults& defaults) : m_defaults(defaults)
{
    for (int id = 0; id < 6; ++id) {
        m_value[id] = defaults.initial[id];
        m_set[id] = defaults.initiallySet[id];
    }
}

bool MarginParameterSet::Set(const char* owner, std::uint32_t id, const double* value)
{
    CToolLog& log = CToolLog::Instance();
    if (id == 6) {
        m_parallel = true;
        log.Debug << owner << "::SetMarginParameter: ID_SET_MARGIN_PARALLEL: " << std::endl;
        return true;
    }
    if (id > 6)
        return true;
    std::string prefix = owner;
    prefix += "::PCIEMarginSetParameter: ";
    // A value that a 32-bit integer (or a dwell time) cannot hold is refused rather than truncated.
    if (value) {
        const double v = *value;
        const bool ok = std::isfinite(v) && v >= 0.0 && (id == 1 || v <= 2147483647.0);
        if (!ok) {
            log.Error << prefix << kNames[id] << ": value " << v << " out of range; unchanged" << std::endl;
            return false;
        }
    }
    m_set[id] = value ? true : m_defaults.setWhenReset[id];
    if (id == 1) {
        m_dwellTime = value ? *value : 0.0;
        log.Debug << prefix << kNames[id] << ": " << m_dwellTime << std::endl;
    } else {
        m_value[id] = value ? std::uint32_t(*value) : m_defaults.reset[id];
        log.Debug << prefix << kNames[id] << ": " << m_value[id] << std::endl;
    }
    return true;
}
