// The margining parameters a chip's PCIe margin control keeps for its ports (by id: 0 BER exponent, 1 dwell
// time in seconds, 2 error-count limit, 3 and 4 the timing and voltage step limits, 5 the voltage step
// size, 6 all lanes together) and hands to a port's margining object before a run.
#pragma once

#include <cstdint>
#include <string>

struct MarginParameterDefaults {
    std::uint32_t initial[6]; // value of ids 0 and 2-5 at construction
    bool initiallySet[6];     // the flag of each id at construction
    std::uint32_t reset[6];   // what a null value restores
    bool setWhenReset[6];     // the flag of each id after a null value
};

class MarginParameterSet {
public:
    explicit MarginParameterSet(const MarginParameterDefaults& defaults);

    // Ids 0 and 2-5 take finite values 0 .. 2^31 - 1 (truncated), id 1 finite values >= 0, id 6 no value;
    // a null value restores the default. False (an Error line headed by `owner`, nothing changed) for a
    // value out of range; ids above 6 are ignored. One Debug line per change.
    bool Set(const char* owner, std::uint32_t id, const double* value);

    // Hands the ids below `count` whose flag is set to `margin`'s SetMarginParameter, in id order (a u32,
    // or the dwell as a double).
    template <class Margin> void HandOver(Margin& margin, std::uint32_t count) const
    {
        for (std::uint32_t id = 0; id < count && id < 6; ++id)
            if (m_set[id])
                margin.SetMarginParameter(id, id == 1 ? static_cast<const void*>(&m_dwellTime)
                                                      : static_cast<const void*>(&m_value[id]));
    }

    std::uint32_t Value(std::uint32_t id) const { return m_value[id]; }
    bool IsSet(std::uint32_t id) const { return m_set[id]; }
    double DwellTime() const { return m_dwellTime; }
    bool Parallel() const { return m_parallel; }

private:
    const MarginParameterDefaults& m_defaults;
    std::uint32_t m_value[6] = {};
    bool m_set[6] = {};
    double m_dwellTime = 1.0;
    bool m_parallel = false;
};
