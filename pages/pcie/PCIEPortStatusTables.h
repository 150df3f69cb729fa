// The port status page's register groups: label, shown width and the named bit rows of each.
#pragma once

#include <cstddef>
#include <string>

namespace portstatus {

// Texts joined with += into one string: the optimising compiler warns on long "literal" + string chains.
template <class... Parts> std::string Join(const Parts&... parts)
{
    std::string text;
    ((text += parts), ...);
    return text;
}

// Speed codes (0 = 2.5 GT/s ... 4 = 32 GT/s) and width codes (1 = x1 ... 6 = x16) as the run log writes them.
inline std::string SpeedText(int code)
{
    static const char* const texts[] = {"2.5 GT/s", "5 GT/s", "8 GT/s", "16 GT/s", "32 GT/s"};
    return code >= 0 && code <= 4 ? texts[code] : "NA";
}

inline std::string WidthText(int code)
{
    static const char* const texts[] = {"x1", "x2", "x4", "x8", "x12", "x16"};
    return code >= 1 && code <= 6 ? texts[code - 1] : "NA";
}

struct StatusBit {
    int row;
    int bit;
    const char* name;
};

struct StatusGroup {
    const char* label;
    int digits; // hexadecimal digits of the value in the group text
    const StatusBit* bits;
    std::size_t count;
};

inline constexpr StatusBit kPcieStatusBits[] = {
    {0, 3, "INTERRUPT_STATUS"},         {1, 8, "MASTER_DATA_PARITY_ERROR"}, {2, 11, "SIGNALED_TARGET_ABORT"},
    {3, 12, "RECEIVED_TARGET_ABORT"},   {4, 13, "RECEIVED_MASTER_ABORT"},   {5, 14, "SIGNALED_SYSTEM_ERROR"},
    {6, 15, "DETECTED_PARITY_ERROR"},
};
inline constexpr StatusBit kDeviceStatusBits[] = {
    {0, 0, "CORR_ERR_DETECTED"}, {1, 1, "NON-FATAL_ERR_DETECTED"}, {2, 2, "FATAL_ERR_DETECTED"},
    {3, 3, "USR_DETECTED"},      {4, 4, "AUX_PWR"},                {5, 5, "TRANSACTIONS_PENDING"},
};
inline constexpr StatusBit kLinkStatusBits[] = {
    {0, 11, "LINK_TRAINING"},
    {1, 12, "SLOT_CLOCK_CFG"},
    {2, 13, "DATA_LINK_LAYER_LINK_ACTIVE"},
    {3, 14, "LINK_BANDWIDTH_MANAGEMENT_STATUS"},
    {4, 15, "LINK_AUTONOMOUS_BANDWIDTH_STATUS"},
};
inline constexpr StatusBit kSlotStatusBits[] = {
    {0, 0, "ATTN_BUTTON_PRESSED"},    {1, 1, "POWER_FAULT_DETECTED"},
    {2, 2, "MRL_SENSOR_CHANGED"},     {3, 3, "PRESENCE_DETECT_CHANGED"},
    {4, 4, "COMMAND_COMPLETED"},      {5, 5, "MRL_SENSOR_STATE"},
    {6, 6, "PRESENCE_DETECT_STATE"},  {7, 7, "ELECTROMECH_INTERLOCK_STATUS"},
    {8, 8, "DATA_LINK_LAYER_STATE_CHANGED"},
};
inline constexpr StatusBit kRootStatusBits[] = {
    {0, 16, "PME_STATUS"},
    {1, 17, "PME_PENDING"},
};
inline constexpr StatusBit kUncorrErrBits[] = {
    {0, 4, "DLP_ERR_STATUS"},         {1, 5, "SRP_DOWN_ERR_STATUS"},    {2, 12, "POISON_TLP_STATUS"},
    {3, 13, "FCP_ERR_STATUS"},        {4, 14, "CPL_TIMEOUT_STATUS"},    {5, 15, "CPTR_ABORT_ERR_STATUS"},
    {6, 16, "UNEXP_CPL_STATUS"},      {7, 17, "RCV_OVFL_STATUS"},       {8, 18, "MAL_TLP_STATUS"},
    {9, 19, "ECRC_ERR_STATUS"},       {10, 20, "UNSUPP_REQ_ERR_STATUS"}, {11, 21, "ACS_VIOL_ERR_STATUS"},
};
inline constexpr StatusBit kCorrErrBits[] = {
    {0, 0, "RCV_ERR_STATUS"},
    {1, 6, "BAD_TLP_STATUS"},
    {2, 7, "BAD_DLLP_STATUS"},
    {3, 8, "REPLAY_NUM_ROLLOVER_STATUS"},
    {4, 12, "REPLAY_TIMER_TIMEOUT_STATUS"},
    {5, 13, "ADVIS_NON-FATAL_ERR_STATUS"},
};
inline constexpr StatusBit kRootErrBits[] = {
    {0, 0, "ERR_COR_RCVD"},         {1, 1, "MULT_ERR_COR_RCVD"}, {2, 2, "ERR_FATAL/NON-FATAL_RCVD"},
    {3, 3, "MULT_ERR_FATAL/NON-FATAL_RCVD"}, {4, 4, "FIRST_UNCOR_FATAL"}, {5, 5, "NON-FATAL_MSGS_RCVD"},
    {6, 6, "FATAL_MSGS_RCVD"},
};

template <std::size_t N> constexpr StatusGroup group(const char* label, int digits, const StatusBit (&bits)[N])
{
    return StatusGroup{label, digits, bits, N};
}

// In tree order; the row numbers are the page's group indexes.
inline constexpr StatusGroup kStatusGroups[] = {
    group("PCIE_STATUS", 4, kPcieStatusBits),
    group("DEVICE_STATUS", 4, kDeviceStatusBits),
    group("LINK_STATUS", 4, kLinkStatusBits),
    group("SLOT_STATUS", 8, kSlotStatusBits),
    group("ROOT_STATUS", 8, kRootStatusBits),
    group("PCIE_UNCORR_ERR_STATUS", 8, kUncorrErrBits),
    group("PCIE_CORR_ERR_STATUS", 8, kCorrErrBits),
    group("PCIE_ROOT_ERR_STATUS", 8, kRootErrBits),
};

} // namespace portstatus
