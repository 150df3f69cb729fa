// The firmware mailbox control of the Tarsa2x GPUs.
#include "chips/tarsa2x/Tarsa21SMCControl.h"

#include <atomic>
#include <cstring>
#include <ostream>

#include "access/Mailbox.h"
#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "controls/GavrelControl.h"
#include "controls/SMUPMControl.h"
#include "device/DevicePredicates.h"
#include "device/Tool.h"

namespace {

const SmuMailboxRegs kTestMailbox = {0x16288, 0x162A0, 0x162A2, 1, 0x162A2, 1};
const SmuMailboxRegs kDriverMailbox = {0x16282, 0x1629A, 0x16292, 1, 0x16292, 1};

bool alwaysAllowed(std::uint32_t message)
{
    return message == 1 || message == 2 || (message >= 5 && message <= 10) || message == 0x14 ||
           (message >= 0x1D && message <= 0x21) || (message >= 0x2A && message <= 0x35) ||
           (message >= 0x80000001u && message <= 0x80000003u) || (message >= 0x80000010u && message <= 0x80000013u);
}
} // namespace

namespace {
// The time of the last refresh of the power-management table, shared by all devices.
std::uint64_t g_lastPMRefresh = 0;
} // namespace

void CTarsa21SMCControl::ResetForTests()
{
    // The confirmation is a member of each control; the table refresh time is process-wide.
    g_lastPMRefresh = 0;
}

CTarsa21SMCControl::CTarsa21SMCControl(CTarsa21GraphicsDevice* device)
    : CGpuSmcControl(device), m_pDevice(device),
      m_pTestMailbox(std::make_unique<CSmuC2PMesg>(device, "QN21_TST_SMC", kTestMailbox)),
      m_pDriverMailbox(std::make_unique<CSmuC2PMesg>(device, "QN21_PP_SMC", kDriverMailbox))
{
}

CTarsa21SMCControl::~CTarsa21SMCControl()
{
    auto& log = CToolLog::Instance();
    const char* prefix = "CTarsa21SMCControl::~CTarsa21SMCControl() - Request I2C ";
    log.Debug << prefix << "control count = " << m_nI2CRequestCount << std::endl;
    log.Debug << prefix << "failure count = " << m_nI2CFailureCount << std::endl;
    log.Debug << prefix << "max duration (usec) = " << m_nI2CMaxDuration << std::endl;
    log.Debug << prefix << "min duration (usec) = " << m_nI2CMinDuration << std::endl;
    if (m_nI2CRequestCount != 0)
        log.Debug << prefix << "avg duration (usec) = " << m_nI2CTotalDuration / m_nI2CRequestCount << std::endl;
}

bool CTarsa21SMCControl::is_smc_active()
{
    auto& log = CToolLog::Instance();
    const std::uint32_t flags = m_pDevice->ReadSMNReg32(SMN_MP1_FIRMWARE_FLAGS);
    log.Debug << "CTarsa21SMCControl::is_smc_active() - smnMP1_FIRMWARE_FLAGS = 0x" << std::hex << flags << std::dec
              << std::endl;
    if ((flags & 1) == 0)
        return false;
    const std::uint32_t scratch = m_pDevice->ReadSMNReg32(SMN_MP1_PUB_SCRATCH0);
    log.Debug << "CTarsa21SMCControl::is_smc_active() - MP1_PUB_SCRATCH0 = 0x" << std::hex << scratch << std::dec
              << std::endl;
    const DeviceIdentity id = m_pDevice->GetDeviceIdentity();
    std::uint32_t marker = 0x3C;
    if (IsTarsa22Device(id))
        marker = 0x42;
    else if (IsTarsa23Device(id))
        marker = 0x3D;
    else if (IsTarsa24Device(id))
        marker = 0x4A;
    if (((scratch >> 16) & 0xFF) == marker) {
        log.Debug << "CTarsa21SMCControl::is_smc_active() - Mini PMFW is running" << std::endl;
        return false;
    }
    return true;
}

bool CTarsa21SMCControl::can_cmd_be_sent(std::uint32_t message)
{
    if (alwaysAllowed(message))
        return true;
    if (is_smc_active())
        return true;
    if (m_bDriverPMConfirmed)
        return true;
    // GFX DPM seen enabled through the device's Gavrel control confirms driver power management.
    if (CGavrelControl* gavrel = m_pDevice->GetGavrelControl(); gavrel != nullptr && gavrel->IsDPMEnabled(0)) {
        m_bDriverPMConfirmed = true;
        return true;
    }
    auto& log = CToolLog::Instance();
    CEnvironment* environment = CTool::Instance().GetEnvironment();
    if (environment->isDriverGavrelControlSupported(m_pDevice)) {
        std::uint32_t dummy = 0;
        if (environment->ReadDriverSetting(m_pDevice, "PP_PhmUseDummyBackEnd", dummy) && dummy == 1) {
            log.Debug << "CTarsa21SMCControl::can_cmd_be_sent() - PP_PhmUseDummyBackEnd = 1, SMU not fully "
                         "initialized."
                      << std::endl;
            return false;
        }
        return true;
    }
    const std::uint32_t scratch = m_pDevice->GetScratchRegIndex();
    if (scratch == 0) {
        log.Debug << "CTarsa21SMCControl::can_cmd_be_sent() - scratch register is not defined." << std::endl;
        return false;
    }
    if (m_pDevice->MMRegRead32(scratch) & 0x40000000u)
        return true;
    log.Debug << "CTarsa21SMCControl::can_cmd_be_sent() - cannot safely send smc message." << std::endl;
    return false;
}

bool CTarsa21SMCControl::sendChecked(CSmuC2PMesg& mailbox, std::uint32_t message, std::uint32_t inputCount,
                                     const std::uint32_t* inputs, std::uint32_t outputCount, std::uint32_t* outputs,
                                     std::uint32_t* status)
{
    if (!is_smc_active()) {
        CToolLog::Instance().Debug << "CTarsa21SMCControl::send_cmd_return_value() - SMC not active" << std::endl;
        if (status)
            *status = SMC_STATUS_NOT_ACTIVE;
        return false;
    }
    if (!can_cmd_be_sent(message)) {
        if (status)
            *status = SMC_STATUS_NOT_ALLOWED;
        return false;
    }
    return mailbox.send_cmd_return_value(message, inputCount, inputs, outputCount, outputs, status);
}

bool CTarsa21SMCControl::send_ppcmd_return_value(std::uint32_t message, std::uint32_t inputCount,
                                                 const std::uint32_t* inputs, std::uint32_t outputCount,
                                                 std::uint32_t* outputs, std::uint32_t* status)
{
    return sendChecked(*m_pDriverMailbox, message, inputCount, inputs, outputCount, outputs, status);
}

bool CTarsa21SMCControl::send_cmd_return_value(std::uint32_t message, std::uint32_t* argument, std::uint32_t* result,
                                               std::uint32_t* status)
{
    // A null pointer means no argument or no answer on that side.
    return sendChecked(*m_pTestMailbox, message, argument ? 1 : 0, argument, result ? 1 : 0, result, status);
}

bool CTarsa21SMCControl::send_test_cmd_return_value(std::uint32_t message, std::uint32_t* argument,
                                                    std::uint32_t* result)
{
    std::uint32_t status = SMC_STATUS_PRESET_SEND;
    return send_cmd_return_value(message, argument, result, &status);
}

bool CTarsa21SMCControl::send_test_cmd_status(std::uint32_t message, std::uint32_t* status)
{
    return send_cmd_return_value(message, nullptr, nullptr, status);
}

bool CTarsa21SMCControl::send_test_cmd(std::uint32_t message)
{
    std::uint32_t status = SMC_STATUS_PRESET_SEND;
    return send_test_cmd_status(message, &status);
}

bool CTarsa21SMCControl::GetSmuVersion(std::uint32_t& major, std::uint32_t& minor)
{
    std::uint32_t answer = 0;
    const bool ok = send_test_cmd_return_value(0x2, nullptr, &answer);
    if (ok) {
        major = answer >> 16;
        minor = answer & 0xFFFF;
    }
    return ok;
}

bool CTarsa21SMCControl::WaitForTestMailbox()
{
    return m_pTestMailbox && m_pTestMailbox->wait_until_ready_for_next_cmd();
}

bool CTarsa21SMCControl::IsSmcStatusBit0Set()
{
    return (m_pDevice->MMRegRead32(0x3285) & 1) != 0;
}

bool CTarsa21SMCControl::SetPptLimit(std::uint32_t value)
{
    return send_test_cmd_return_value(0x33, &value, nullptr);
}

bool CTarsa21SMCControl::SetTdcLimit(std::uint32_t value)
{
    return send_test_cmd_return_value(0x34, &value, nullptr);
}

bool CTarsa21SMCControl::SetTemperatureLimit(std::uint32_t value)
{
    return send_test_cmd_return_value(0x35, &value, nullptr);
}

bool CTarsa21SMCControl::GetSmuPMData(const std::string& name, std::uint32_t& value)
{
    CSMUPMControl* pm = m_pDevice->GetSMUPMControl();
    if (pm == nullptr)
        return false;
    auto& log = CToolLog::Instance();
    const std::uint64_t now = nowMicroseconds();
    const std::uint64_t previous = g_lastPMRefresh;
    auto cached = m_PMValueCache.find(name);
    if (cached != m_PMValueCache.end() && now >= previous && now - previous < 1000) {
        log.Debug << "CTarsa21SMCControl::GetSmuPMData() - Returning cached value: " << cached->second.value
                  << " for variable : " << name << std::endl;
        value = cached->second.value;
        return true;
    }
    if (!pm->PMDataIsSupported())
        return false;
    if (!pm->IsPMDataInterfaceStarted()) {
        char error[512] = {};
        if (!pm->ResetConfiguration(false, false) || !pm->ParseConfigFile(nullptr, error) ||
            !pm->StartPMDataInterface(1))
            return false;
    }
    if (cached == m_PMValueCache.end()) {
        const std::int32_t index = pm->GetVariableIndex(name.c_str());
        if (index < 0)
            return false;
        cached = m_PMValueCache.emplace(name, PMValue{index, 0}).first;
    }
    if (!pm->RequestDataTable(3))
        return false;
    for (auto& [variable, entry] : m_PMValueCache) {
        std::uint32_t raw = 0;
        if (pm->GetVariableValue(entry.index, &raw))
            entry.value = raw;
    }
    log.Debug << "CTarsa21SMCControl::GetSmuPMData() - New update for variable: " << name
              << " at timestamp: " << now << "Last updated at : " << previous << std::endl;
    g_lastPMRefresh = now;
    value = cached->second.value;
    return true;
}

namespace {
bool limitFromTable(CTarsa21SMCControl& control, const char* name, std::uint32_t& value)
{
    std::uint32_t raw = 0;
    if (!control.GetSmuPMData(name, raw))
        return false;
    float limit = 0.0f;
    std::memcpy(&limit, &raw, sizeof limit);
    // Truncated toward zero; a value outside the u32 range (or not a number) is clamped, not converted.
    if (!(limit > 0.0f))
        value = 0;
    else if (limit >= 4294967296.0f)
        value = 0xFFFFFFFFu;
    else
        value = static_cast<std::uint32_t>(limit);
    return true;
}
} // namespace

// The limits are asked by their generic names first; the Tarsa21 layouts name them per rail or per
// sensor, so the table's own names follow (package power PPT0, graphics rail TDC, hotspot temperature).
bool CTarsa21SMCControl::GetPptLimit(std::uint32_t& value)
{
    return limitFromTable(*this, "PPT_limit", value) || limitFromTable(*this, "PPT0_limit", value);
}

bool CTarsa21SMCControl::GetTdcLimit(std::uint32_t& value)
{
    return limitFromTable(*this, "TDC_limit", value) || limitFromTable(*this, "GFX_TDC_limit", value);
}

bool CTarsa21SMCControl::GetTemperatureLimit(std::uint32_t& value)
{
    return limitFromTable(*this, "TemperatureLimit", value) || limitFromTable(*this, "THM_limit_hotspot", value);
}
