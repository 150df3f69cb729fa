// The SMU and RLC firmware message mailboxes of a GPU.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "access/DevicePorts.h"

// Status codes written through the caller's status pointer.
constexpr std::uint32_t MAILBOX_STATUS_DONE = 1;
constexpr std::uint32_t MAILBOX_STATUS_FAILED = 2;
constexpr std::uint32_t MAILBOX_STATUS_UNKNOWN_MESSAGE = 3;
constexpr std::uint32_t MAILBOX_STATUS_NO_RESPONSE = 4;
constexpr std::uint32_t MAILBOX_STATUS_NOT_READY = 5;
constexpr std::uint32_t MAILBOX_STATUS_LOCK_FAILED = 10;
constexpr std::uint32_t MAILBOX_STATUS_PREREQUISITE = 11;

// Register indices of the GPU aperture.
struct SmuMailboxRegs {
    std::uint32_t messageReg;
    std::uint32_t responseReg;
    std::uint32_t firstInputReg;
    std::uint32_t maxInputs;
    std::uint32_t firstOutputReg;
    std::uint32_t maxOutputs;
};

struct RlcMailboxRegs {
    std::uint32_t messageReg;
    std::uint32_t responseReg;
    std::vector<std::uint32_t> inputRegs; // one per input position, at least maxInputs entries
    std::uint32_t maxInputs;
    std::uint32_t firstOutputReg;
    std::uint32_t maxOutputs;
};

class CSmuC2PMesg {
public:
    CSmuC2PMesg(hvx::access::GpuDevicePort* device, const std::string& instanceName, const SmuMailboxRegs& regs);
    // True when the firmware signals ready (response not 0) within 200 polls of 1 ms.
    bool wait_until_ready_for_next_cmd();
    // True only when the message completed with the done code. A non-zero input count with a null input
    // pointer is refused (status 2): the firmware would otherwise take stale arguments.
    bool send_cmd_return_value(std::uint32_t id, std::uint32_t inputCount, const std::uint32_t* inputs,
                               std::uint32_t outputCount, std::uint32_t* outputs, std::uint32_t* status);
    const std::string& GetName() const { return m_sName; }

private:
    hvx::access::GpuDevicePort* m_pDevice;
    std::string m_sName;
    SmuMailboxRegs m_regs;
};

class CRlcC2PMesg {
public:
    CRlcC2PMesg(hvx::access::GpuDevicePort* device, const RlcMailboxRegs& regs, const std::string& instanceName);
    // True when the firmware signals ready (response 0) within 200 polls of 1 ms.
    bool wait_until_ready_for_next_cmd();
    bool send_cmd_return_value(std::uint32_t id, std::uint32_t inputCount, const std::uint32_t* inputs,
                               std::uint32_t outputCount, std::uint32_t* outputs, std::uint32_t* status);
    const std::string& GetName() const { return m_sName; }

private:
    hvx::access::GpuDevicePort* m_pDevice;
    std::string m_sName;
    RlcMailboxRegs m_regs;
};
