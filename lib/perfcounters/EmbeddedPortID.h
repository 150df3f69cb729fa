// Runs of hardware event ids that carry a port: conversions between an id and its event and port.
#pragma once

#include <cstdint>
#include <vector>

// One run: port p stands for id m_PerfID + p * m_Step, for ids m_LowerID .. m_UpperID.
struct CPerfEmbeddedPortIDEntry {
    std::uint32_t m_LowerID = 0;
    std::uint32_t m_UpperID = 0;
    std::int32_t m_PerfID = 0;
    std::int32_t m_Step = 0;

    bool ConvertFromHWID(std::uint32_t hwid, std::int32_t* perfId, std::int32_t* portIndex) const;
    bool ConvertToHWID(std::uint32_t hwid, std::int32_t portIndex, std::uint32_t* hwidOut) const;
    bool Holds(std::uint32_t hwid) const { return hwid >= m_LowerID && hwid <= m_UpperID; }
};

class CPerfEmbeddedPortID {
public:
    // Appends a run; a run with step 0 (no port numbering) is refused and answers false.
    bool Add(std::uint32_t lower, std::uint32_t upper, std::int32_t perfId, std::int32_t step);
    bool ContainsHWID(std::uint32_t hwid) const;
    // The first run that holds the id converts; Debug and Error lines as the owner's log expects.
    bool ConvertFromHWID(std::uint32_t hwid, std::int32_t* perfId, std::int32_t* portIndex) const;
    bool ConvertToHWID(std::uint32_t hwid, std::int32_t portIndex, std::uint32_t* hwidOut) const;

    std::vector<CPerfEmbeddedPortIDEntry> m_vIDList;
};
