// The eye state a PHY family's 2-D margining shares with its eye-code search and sweeps: the PHY access
// base of the port being measured, the centre codes of the lane measured last, the three code tables and
// the print-once flag of the parameter block. One per chip family; the mutex is held for the whole
// measurement of a lane, so two runs never sweep around each other's centre codes.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

struct PhyEyeState {
    explicit PhyEyeState(std::uint32_t accessBase) : phy_acc_addr(accessBase) { RebuildCodeTables(); }

    std::recursive_mutex mutex;
    std::uint32_t phy_acc_addr;
    bool printParameters = true;
    std::map<std::string, std::int64_t> m_mcenter_code;
    std::int32_t m_ipmix_code_space[80] = {};
    std::int32_t m_iphs_code_space[80] = {};
    std::int32_t m_iiqc_code_space[70] = {};

    // Takes the mutex for one lane's measurement. A thread that must wait for another run is marked as
    // waiting for another thread, so that a simulated machine's time moves on for the run it waits for.
    std::unique_lock<std::recursive_mutex> Hold();
    // A centre code; a missing key reads as 0 and is added.
    std::int64_t Centre(const char* key) { return m_mcenter_code[key]; }
    void RebuildCodeTables();
};

// The families' states.
PhyEyeState& VessarEyeState();
PhyEyeState& WyndralEyeState();

// Lane address offset of lane `lane` (0..3) of E16 PHY `phy`: PHY 2 lanes 2 and 3 sit at 0x60000 and
// 0x60200, the offsets of PHY 3 lanes 0 and 1.
inline std::uint32_t E16LaneAddressOffset(std::uint32_t phy, std::uint32_t lane)
{
    return phy == 2 && lane > 1 ? (lane + 0x2FE) * 512 : (phy * 256 + lane) * 512;
}
