// A monitored quantity for the page's tests: always readable, its value set by the test.
#pragma once

#include "thermal/ThermalBase.h"

namespace hvx::test {

class FakeSensor : public CThermalBase {
public:
    FakeSensor(CAbstractListUI* list, const std::string& label, const std::string& unit, int index,
               std::uint32_t category = TS_CATEGORY_TEMPERATURE)
        : CThermalBase(list, label, unit, category, index)
    {
    }
    bool Detect() override { return true; }
    void Sample(std::FILE* file) override
    {
        if (m_bEnabled)
            m_fCurrent = value;
        Update(file);
    }
    bool IsReadyToSample() override { return ready; }
    // A history of n entries, for the graph.
    void FillHistory(std::uint32_t n)
    {
        for (std::uint32_t i = 0; i < n && i < kHistoryLength; ++i)
            m_history[i] = i;
        m_nHistoryLength = n;
    }

    float value = 1.0f;
    bool ready = true;
};

} // namespace hvx::test
