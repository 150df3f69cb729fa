// Message exchange with the SMU and RLC firmware under the GPU's mailbox lock.
#include "access/Mailbox.h"

#include <ostream>

#include "access/HWService.h"
#include "access/ResourceManager.h"
#include "access/ToolLog.h"
#include "platform/Platform.h"

namespace {

constexpr unsigned kReadyPolls = 200;

void delayOneMillisecond()
{
    hvx::platform::Platform::current().clock().sleepMilliseconds(1);
}

void setStatus(std::uint32_t* status, std::uint32_t value)
{
    if (status)
        *status = value;
}

// What differs between the two firmware agents.
struct Dialect {
    const char* agent;        // "SMC" / "RLC" in the time-out line
    const char* sendingText;  // "sending smu message 0x" / "sending RLC message 0x"
    const char* responseName; // "smc_response" / "rlc_response"
    std::uint32_t clearValue; // written to the response register before the message
};

template <class Regs> class Exchange {
public:
    Exchange(hvx::access::GpuDevicePort* device, const std::string& name, const Regs& regs, const Dialect& dialect)
        : m_device(device), m_name(name), m_regs(regs), m_dialect(dialect)
    {
    }

    template <class ReadyTest> bool waitReady(ReadyTest ready)
    {
        auto& log = CToolLog::Instance();
        for (unsigned i = 0; i < kReadyPolls; ++i) {
            if (ready(m_device->MMRegRead32(m_regs.responseReg))) {
                log.Debug << m_name << "::wait_until_ready_for_next_cmd() - success." << std::endl;
                return true;
            }
            delayOneMillisecond();
        }
        log.Error << m_name << "::wait_until_can_send_cmd() - Timed out waiting for " << m_dialect.agent
                  << " to process command." << std::endl;
        return false;
    }

    void cmdLine(std::ostream& stream, std::uint32_t id, std::uint32_t shown)
    {
        stream << m_name << "::send_cmd_return_value() - cmd = 0x" << std::hex << id << ", " << m_dialect.responseName
               << " = 0x" << shown << std::dec << std::endl;
    }

    hvx::access::GpuDevicePort* m_device;
    const std::string& m_name;
    const Regs& m_regs;
    const Dialect& m_dialect;
};

// The parts of the exchange that do not depend on the agent. writeInputs writes the arguments;
// waitReady polls; classify turns the response into a status (1 continues).
template <class Regs, class WriteInputs, class WaitReady, class WaitAnswer, class Classify>
bool sendMessage(Exchange<Regs>& ex, std::uint32_t id, std::uint32_t nIn, const std::uint32_t* in, std::uint32_t nOut,
                 std::uint32_t* out, std::uint32_t* status, WriteInputs writeInputs, WaitReady waitReady,
                 WaitAnswer waitAnswer, Classify classify)
{
    auto& log = CToolLog::Instance();
    const std::string& name = ex.m_name;
    log.Debug << name << "::send_cmd_return_value() - " << ex.m_dialect.sendingText << std::hex << id << std::dec
              << std::endl;
    if (nIn > ex.m_regs.maxInputs || nOut > ex.m_regs.maxOutputs) {
        setStatus(status, MAILBOX_STATUS_FAILED);
        return false;
    }
    if (nIn != 0 && in == nullptr) {
        log.Error << name << "::send_cmd_return_value() - No input arguments given for " << nIn
                  << " inputs, command = 0x" << std::hex << id << std::dec << std::endl;
        setStatus(status, MAILBOX_STATUS_FAILED);
        return false;
    }
    auto& locks = *CHWService::GetInstance().m_pResourceManager;
    const ResourceLockId lockId =
        RESOURCE_LOCK_SMU_TEST_MSG + static_cast<ResourceLockId>(ex.m_device->GetGraphicsIndex());
    if (!locks.Lock(lockId)) {
        log.Error << name << "::send_cmd_return_value() - Failed to lock resource while sending command = 0x"
                  << std::hex << id << std::dec << std::endl;
        setStatus(status, MAILBOX_STATUS_LOCK_FAILED);
        return false;
    }
    auto fail = [&](std::uint32_t code) {
        locks.Unlock(lockId);
        setStatus(status, code);
        return false;
    };
    if (!waitReady()) {
        log.Error << name << "::send_cmd_return_value() - Response wait at step 1 failed while sending command = 0x"
                  << std::hex << id << std::dec << std::endl;
        return fail(MAILBOX_STATUS_NOT_READY);
    }
    ex.m_device->MMRegWrite32(ex.m_regs.responseReg, ex.m_dialect.clearValue);
    for (std::uint32_t i = 0; i < nIn; ++i) {
        writeInputs(i, in[i]);
        log.Debug << name << "::"
                  << "send_cmd_return_value() - input argument = 0x" << std::hex << in[i] << std::dec << std::endl;
    }
    ex.m_device->MMRegWrite32(ex.m_regs.messageReg, id);
    if (!waitAnswer()) {
        log.Error << name << "::send_cmd_return_value() - Response wait at step 5 failed while sending command = 0x"
                  << std::hex << id << std::dec << std::endl;
        return fail(MAILBOX_STATUS_NO_RESPONSE);
    }
    const std::uint32_t response = ex.m_device->MMRegRead32(ex.m_regs.responseReg);
    const std::uint32_t code = classify(response, id);
    if (code != MAILBOX_STATUS_DONE)
        return fail(code);
    if (out != nullptr) {
        for (std::uint32_t i = 0; i < nOut; ++i) {
            out[i] = ex.m_device->MMRegRead32(ex.m_regs.firstOutputReg + i);
            log.Debug << name << "::"
                      << "send_cmd() - output argument = 0x" << std::hex << out[i] << std::dec << std::endl;
        }
    }
    const std::uint32_t message = ex.m_device->MMRegRead32(ex.m_regs.messageReg);
    if (message != id) {
        log.Error << name << "::send_cmd() - SMC_MESSAGE_1 register modified, expected = 0x" << std::hex << id
                  << ", got = 0x" << message << std::dec << std::endl;
        return fail(MAILBOX_STATUS_FAILED);
    }
    locks.Unlock(lockId);
    setStatus(status, MAILBOX_STATUS_DONE);
    ex.cmdLine(log.Debug, id, 1);
    return true;
}

const Dialect kSmu{"SMC", "sending smu message 0x", "smc_response", 0};
const Dialect kRlc{"RLC", "sending RLC message 0x", "rlc_response", 0xFF};

} // namespace

CSmuC2PMesg::CSmuC2PMesg(hvx::access::GpuDevicePort* device, const std::string& instanceName,
                         const SmuMailboxRegs& regs)
    : m_pDevice(device), m_sName("CSmuC2PMesg_" + instanceName), m_regs(regs)
{
}

bool CSmuC2PMesg::wait_until_ready_for_next_cmd()
{
    Exchange<SmuMailboxRegs> ex(m_pDevice, m_sName, m_regs, kSmu);
    return ex.waitReady([](std::uint32_t r) { return r != 0; });
}

bool CSmuC2PMesg::send_cmd_return_value(std::uint32_t id, std::uint32_t nIn, const std::uint32_t* in,
                                        std::uint32_t nOut, std::uint32_t* out, std::uint32_t* status)
{
    Exchange<SmuMailboxRegs> ex(m_pDevice, m_sName, m_regs, kSmu);
    auto& log = CToolLog::Instance();
    return sendMessage(
        ex, id, nIn, in, nOut, out, status,
        [&](std::uint32_t i, std::uint32_t v) { m_pDevice->MMRegWrite32(m_regs.firstInputReg + i, v); },
        [&] { return wait_until_ready_for_next_cmd(); }, [&] { return wait_until_ready_for_next_cmd(); },
        [&](std::uint32_t r, std::uint32_t msg) -> std::uint32_t {
            switch (r) {
            case 1:
                return MAILBOX_STATUS_DONE;
            case 0xFD:
                log.Error << m_sName
                          << "::send_cmd_return_value() - SMC response Prerequisite not met (most likely a secure part)"
                          << std::endl;
                ex.cmdLine(log.Error, msg, r);
                return MAILBOX_STATUS_PREREQUISITE;
            case 0xFF:
                log.Error << m_sName << "::send_cmd_return_value() - SMC response not OK" << std::endl;
                ex.cmdLine(log.Error, msg, r);
                return MAILBOX_STATUS_FAILED;
            case 0xFE:
                log.Error << m_sName << "::send_cmd_return_value() - Unknown message!, id = 0x" << std::hex << msg
                          << std::dec << std::endl;
                ex.cmdLine(log.Error, msg, r);
                return MAILBOX_STATUS_UNKNOWN_MESSAGE;
            default:
                ex.cmdLine(log.Error, msg, r);
                return MAILBOX_STATUS_FAILED;
            }
        });
}

CRlcC2PMesg::CRlcC2PMesg(hvx::access::GpuDevicePort* device, const RlcMailboxRegs& regs,
                         const std::string& instanceName)
    : m_pDevice(device), m_sName("CRlcC2PMesg_" + instanceName), m_regs(regs)
{
}

bool CRlcC2PMesg::wait_until_ready_for_next_cmd()
{
    Exchange<RlcMailboxRegs> ex(m_pDevice, m_sName, m_regs, kRlc);
    return ex.waitReady([](std::uint32_t r) { return r == 0; });
}

bool CRlcC2PMesg::send_cmd_return_value(std::uint32_t id, std::uint32_t nIn, const std::uint32_t* in,
                                        std::uint32_t nOut, std::uint32_t* out, std::uint32_t* status)
{
    Exchange<RlcMailboxRegs> ex(m_pDevice, m_sName, m_regs, kRlc);
    auto& log = CToolLog::Instance();
    if (nIn > m_regs.inputRegs.size())
        nIn = m_regs.maxInputs + 1; // a short register list is refused too
    return sendMessage(
        ex, id, nIn, in, nOut, out, status,
        [&](std::uint32_t i, std::uint32_t v) { m_pDevice->MMRegWrite32(m_regs.inputRegs[i], v); },
        [&] { return wait_until_ready_for_next_cmd(); },
        // The RLC has answered once the response no longer holds the busy value written before the
        // message: its failure codes are not 0, so waiting for 0 would report them as no response.
        [&] { return ex.waitReady([](std::uint32_t r) { return r != 0xFF; }); },
        [&](std::uint32_t r, std::uint32_t msg) -> std::uint32_t {
            std::uint32_t code;
            switch (r) {
            case 0:
                return MAILBOX_STATUS_DONE;
            case 2:
                log.Error << m_sName
                          << "::send_cmd_return_value() - SMC response Prerequisite not met (most likely a secure part)"
                          << std::endl;
                code = MAILBOX_STATUS_PREREQUISITE;
                break;
            case 1:
                log.Error << m_sName << "::send_cmd_return_value() - Unknown message!, id = 0x" << std::hex << msg
                          << std::dec << std::endl;
                code = MAILBOX_STATUS_UNKNOWN_MESSAGE;
                break;
            default:
                code = MAILBOX_STATUS_FAILED;
                break;
            }
            ex.cmdLine(log.Error, msg, code);
            return code;
        });
}
