// The Tarsa2x RLC control: DFLL calibration and switching through the RLC message mailbox.
#include "chips/tarsa2x/Tarsa21RLCControl.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "access/Mailbox.h"
#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "controls/ClockControl.h"
#include "controls/GavrelTable.h"
#include "controls/MicroEngineControl.h"
#include "controls/SmcControl.h"
#include "controls/VoltageControl.h"
#include "device/DevicePredicates.h"

namespace {

constexpr CMicroEngineControl::ME_CONTROL_UCODE_ID kRlcG = 0x1;
constexpr std::uint32_t kSmcRlcOwnership = 0x2E;
constexpr std::uint32_t kDfllStateInitialised = 2;

const RlcMailboxRegs& RlcRegisters()
{
    static const RlcMailboxRegs regs{0xECA9, 0xEC07, {0xECAB, 0xECAC, 0xECE5, 0xECE6}, 4, 0xEC76, 1};
    return regs;
}

} // namespace

CTarsa21RLCControl::CTarsa21RLCControl(CTarsa21GraphicsDevice* device)
    : CRLCControl(device), m_pT2xDevice(device),
      m_pMailbox(std::make_unique<CRlcC2PMesg>(device, RlcRegisters(), "QN21_RLC"))
{
}

CTarsa21RLCControl::~CTarsa21RLCControl() = default;

CMicroEngineControl* CTarsa21RLCControl::MicroEngine()
{
    return m_bMicroEngineSet ? m_pMicroEngine : m_pT2xDevice->GetMicroEngineControl();
}

CVoltageControl* CTarsa21RLCControl::Voltage()
{
    return m_bVoltageSet ? m_pVoltage : m_pT2xDevice->GetVoltageControl();
}

bool CTarsa21RLCControl::Send(std::uint32_t id, std::initializer_list<std::uint32_t> inputs, std::uint32_t* output)
{
    if (!m_pMailbox)
        return false;
    std::vector<std::uint32_t> in(inputs);
    std::uint32_t out = 0, status = 0;
    const bool ok = m_pMailbox->send_cmd_return_value(id, static_cast<std::uint32_t>(in.size()), in.data(),
                                                      output != nullptr ? 1 : 0, &out, &status);
    if (ok && output != nullptr)
        *output = out;
    return ok;
}

std::uint32_t CTarsa21RLCControl::Volt2SVID(double volts)
{
    const auto u = static_cast<std::uint32_t>(volts * 100000.0);
    std::uint32_t code;
    if (u == 0)
        code = 0x7F;
    else if (u > 154999)
        code = 0;
    else
        code = (155000 - ((u + 311) / 625) * 625) / 625;
    CToolLog::Instance().Debug << "CTarsa21RLCControl::Volt2SVID() - volt = " << volts << ", svid = 0x" << std::hex
                               << code << std::dec << std::endl;
    return code;
}

std::uint32_t CTarsa21RLCControl::DfllWord(std::uint32_t clock, std::uint32_t svid) const
{
    const auto master = static_cast<std::int32_t>(svid * m_fMasterSlope + m_fMasterIntercept - 316.0);
    const auto slave = static_cast<std::int32_t>(svid * m_fSlaveSlope + m_fSlaveIntercept - 316.0);
    const std::int32_t difference = slave - master;
    std::uint32_t word = (clock / 500) & 0x3FF;
    word |= ((svid - 32) & 0x7F) << 10;
    word |= (static_cast<std::uint32_t>(std::abs(difference)) & 0x1F) << 17;
    word |= (static_cast<std::uint32_t>(master) & 0x1FF) << 22;
    if (difference < 0)
        word |= 0x80000000u;
    return word;
}

bool CTarsa21RLCControl::RlcRunning()
{
    CMicroEngineControl* me = MicroEngine();
    return me != nullptr && me->IsMicroEngineRunning(kRlcG);
}

bool CTarsa21RLCControl::Initialize()
{
    auto& log = CToolLog::Instance();
    CGpuSmcControl* smc = m_pT2xDevice->GetSmcControl();
    if (smc != nullptr && smc->is_smc_active()) {
        std::uint32_t argument = 0, result = 0;
        std::uint32_t status = 0;
        if (smc->send_cmd_return_value(kSmcRlcOwnership, 0, &argument, 1, &result, &status) && (result & 1u)) {
            log.Debug << "CTarsa21RLCControl::Initialize() - SMC is active" << std::endl;
            return false;
        }
    }
    m_pT2xDevice->MMRegWrite32(0xEC43, m_pT2xDevice->MMRegRead32(0xEC43) | (1u << 23));
    CMicroEngineControl* me = MicroEngine();
    if (me == nullptr)
        return false;
    if (!me->IsMicroEngineRunning(kRlcG) && !me->LoadMicrocodes(kRlcG, false, false))
        return false;
    const std::uint32_t r = m_pT2xDevice->MMRegRead32(0x16825);
    if ((r & 3u) != 3u)
        m_pT2xDevice->MMRegWrite32(0x16825, r | 3u);
    const std::uint32_t s = m_pT2xDevice->MMRegRead32(0x16800);
    if ((s & 0x100u) == 0)
        m_pT2xDevice->MMRegWrite32(0x16800, s | 0x100u);
    return true;
}

void CTarsa21RLCControl::CalibrationCodes(std::uint32_t& lower, std::uint32_t& upper)
{
    double low = 0.8, high = 1.15;
    if (CGavrelTable* table = m_pT2xDevice->GetGavrelTable()) {
        std::vector<std::uint8_t> raw(4096);
        std::uint32_t length = static_cast<std::uint32_t>(raw.size());
        if (table->ExportGavrelTable(raw.data(), &length) && length >= 940) {
            const auto word = [&](std::size_t at) { return std::uint16_t(raw[at] | (raw[at + 1] << 8)); };
            low = static_cast<float>(word(934)) * 0.25f / 1000.0;
            high = static_cast<float>(word(938)) * 0.25f / 1000.0;
        }
    }
    lower = Volt2SVID(low);
    upper = Volt2SVID(high);
}

bool CTarsa21RLCControl::PresentCode(double& volts, std::uint32_t& code)
{
    CVoltageControl* voltage = Voltage();
    if (voltage == nullptr)
        return false;
    volts = voltage->GetVDDGfx();
    code = Volt2SVID(volts);
    return true;
}

bool CTarsa21RLCControl::InSetWindow(const char* operation, double volts)
{
    const std::uint32_t code = std::isnan(volts) || volts <= 0 ? 0 : Volt2SVID(volts);
    if (std::isnan(volts) || volts <= 0 || code < MIN_SET_CODE || code > MAX_SET_CODE) {
        CToolLog::Instance().Error << "CTarsa21RLCControl::" << operation << "() - voltage " << volts
                                   << " V is outside the DFLL window (0.55625 - 1.35 V)." << std::endl;
        return false;
    }
    return true;
}

std::uint32_t CTarsa21RLCControl::PresentClock(bool throughReadOptions)
{
    CClockControl* clock = m_pT2xDevice->GetClockControl();
    std::uint32_t gfx = 0, memory = 0;
    if (clock == nullptr)
        return 0;
    ClockReadOptions options;
    if (throughReadOptions) {
        options.flags[2] = 1;
        clock->SetClockReadOptions(options);
        clock->GetSCLK(&gfx);
    } else {
        clock->GetClocks(&gfx, &memory, options, false);
    }
    return gfx;
}

bool CTarsa21RLCControl::DFLLInit()
{
    auto& log = CToolLog::Instance().Debug;
    if (!Initialize())
        return false;
    std::uint32_t lower = 0, upper = 0;
    CalibrationCodes(lower, upper);
    double volts = 0;
    std::uint32_t code = 0;
    if (!PresentCode(volts, code))
        return false;
    std::uint32_t wL = 0, wU = 0;
    if (!Send(MSG_CALIBRATE, {lower}, &wL) || !Send(MSG_CALIBRATE, {upper}, &wU))
        return false;
    if (upper == lower) {
        CToolLog::Instance().Error << "CTarsa21RLCControl::DFLLInit() - equal calibration codes, no slope."
                                   << std::endl;
        return false;
    }
    const double span = static_cast<double>(static_cast<std::int32_t>(upper) - static_cast<std::int32_t>(lower));
    const auto field = [](std::uint32_t w, unsigned shift) { return static_cast<std::int32_t>((w >> shift) & 0x3FF); };
    m_fMasterSlope = (field(wU, 0) - field(wL, 0)) / span;
    m_fMasterIntercept = field(wU, 0) - m_fMasterSlope * upper;
    m_fSlaveSlope = (field(wU, 16) - field(wL, 16)) / span;
    m_fSlaveIntercept = field(wU, 16) - m_fSlaveSlope * upper;
    log << "CTarsa21RLCControl::DFLLInit() - Master m : " << m_fMasterSlope << std::endl;
    log << "CTarsa21RLCControl::DFLLInit() - Master b : " << m_fMasterIntercept << std::endl;
    log << "CTarsa21RLCControl::DFLLInit() - Slave m : " << m_fSlaveSlope << std::endl;
    log << "CTarsa21RLCControl::DFLLInit() - Slave b : " << m_fSlaveIntercept << std::endl;
    const std::uint32_t clock = PresentClock(false);
    double again = 0;
    std::uint32_t secondCode = code;
    PresentCode(again, secondCode);
    // The word's code field from the second reading, master and slave codes as calibrated.
    if (!Send(MSG_DFLL_START, {DfllWord(clock, secondCode)}, nullptr))
        return false;
    return SetVDDGfx(volts);
}

bool CTarsa21RLCControl::IsDFLLInit()
{
    auto& log = CToolLog::Instance().Debug;
    CMicroEngineControl* me = MicroEngine();
    if (me == nullptr || !me->IsMicroEngineRunning(kRlcG))
        return false;
    log << "CTarsa21RLCControl::IsDFLLInit() - RLC is running" << std::endl;
    std::int32_t version = 0;
    me->IsWhatVersionMicroCode(kRlcG, &version);
    log << "CTarsa21RLCControl::IsDFLLInit() - RLC Version : " << version << std::endl;
    std::uint32_t state = 0;
    if (Send(MSG_DFLL_QUERY, {0}, &state) && (state & 0xF) != kDfllStateInitialised)
        return false;
    std::uint32_t master = 0, slave = 0;
    if (!Send(MSG_DFLL_QUERY, {1}, &master) || !Send(MSG_DFLL_QUERY, {2}, &slave))
        return false;
    log << "CTarsa21RLCControl::IsDFLLInit() - Master Voltcode history = 0x" << std::hex << master << std::dec
        << std::endl;
    log << "CTarsa21RLCControl::IsDFLLInit() - Slave Voltcode history = 0x" << std::hex << slave << std::dec
        << std::endl;
    if (master == 0 || slave == 0)
        return false;
    std::uint32_t lower = 0, upper = 0;
    CalibrationCodes(lower, upper);
    if (upper == lower) {
        CToolLog::Instance().Error << "CTarsa21RLCControl::IsDFLLInit() - equal calibration codes, no slope."
                                   << std::endl;
        return false;
    }
    const double span = static_cast<double>(static_cast<std::int32_t>(upper) - static_cast<std::int32_t>(lower));
    const auto fit = [&](std::uint32_t h, double& slope, double& intercept) {
        const std::int32_t atUpper = static_cast<std::int32_t>(h & 0xFFFF);
        const std::int32_t atLower = static_cast<std::int32_t>(h >> 16);
        slope = (atUpper - atLower) / span;
        intercept = atUpper - slope * upper;
    };
    fit(master, m_fMasterSlope, m_fMasterIntercept);
    fit(slave, m_fSlaveSlope, m_fSlaveIntercept);
    log << "CTarsa21RLCControl::IsDFLLInit() - Master m : " << m_fMasterSlope << std::endl;
    log << "CTarsa21RLCControl::IsDFLLInit() - master b : " << m_fMasterIntercept << std::endl;
    log << "CTarsa21RLCControl::IsDFLLInit() - Slave m : " << m_fSlaveSlope << std::endl;
    log << "CTarsa21RLCControl::IsDFLLInit() - Slave b : " << m_fSlaveIntercept << std::endl;
    return true;
}

bool CTarsa21RLCControl::QueryVoltCode(std::uint32_t which, std::uint16_t* high, std::uint16_t* low)
{
    auto& log = CToolLog::Instance();
    if (!RlcRunning()) {
        log.Error << "CTarsa21RLCControl::QueryVoltCode() - RLC is not running" << std::endl;
        return false;
    }
    log.Debug << "CTarsa21RLCControl::QueryVoltCode() - RLC is running" << std::endl;
    std::uint32_t state = 0;
    if (!Send(MSG_DFLL_QUERY, {0}, &state))
        return false;
    if ((state & 0xF) != kDfllStateInitialised) {
        log.Error << "CTarsa21RLCControl::QueryVoltCode() - DFLL not initialized" << std::endl;
        return false;
    }
    std::uint32_t word = 0;
    if (!Send(MSG_DFLL_QUERY, {which == 1 ? 2u : 1u}, &word))
        return false;
    if (high != nullptr)
        *high = static_cast<std::uint16_t>(word >> 16);
    if (low != nullptr)
        *low = static_cast<std::uint16_t>(word & 0xFFFF);
    return true;
}

bool CTarsa21RLCControl::SetVDDGfx(double volts)
{
    if (!InSetWindow("SetVDDGfx", volts))
        return false;
    if (!IsDFLLInit() || !m_pMailbox)
        return false;
    const std::uint32_t clock = PresentClock(true);
    CToolLog::Instance().Debug << "CTarsa21RLCControl::SetVDDGfx() - Current DFLL clock : " << clock / 100
                               << std::endl;
    const std::uint32_t word = DfllWord(clock, Volt2SVID(volts));
    return Send(MSG_DFLL_SET, {word, word, word, word}, nullptr);
}

bool CTarsa21RLCControl::SetDFLLClock(std::uint32_t clock)
{
    double volts = 0;
    std::uint32_t code = 0;
    if (!PresentCode(volts, code) || !InSetWindow("SetDFLLClock", volts))
        return false;
    const std::uint32_t word = DfllWord(clock, code);
    return Send(MSG_DFLL_SET, {word, word, word, word}, nullptr);
}

bool CTarsa21RLCControl::IsDFLLMode()
{
    if ((m_pT2xDevice->MMRegRead32(0xEC00) & 1u) == 0)
        return false;
    CToolLog::Instance().Debug << "CTarsa21RLCControl::IsDFLLMode() - RLC is running" << std::endl;
    return (m_pT2xDevice->MMRegRead32(0xE809) & 3u) == 3u;
}

bool CTarsa21RLCControl::SwitchToDFLL(bool on)
{
    return Send(MSG_CLOCK_SOURCE, {on ? 2u : 1u}, nullptr);
}

bool CTarsa21RLCControl::IsTarsa23Or24()
{
    const DeviceIdentity id = m_pT2xDevice->GetDeviceIdentity();
    return IsTarsa23Device(id) || IsTarsa24Device(id);
}

bool CTarsa21RLCControl::EnableDynamicRM(std::uint32_t mode, std::uint32_t frequency, std::uint32_t b,
                                         std::uint32_t c, std::uint32_t d, std::uint32_t e)
{
    if (!IsTarsa23Or24())
        return false;
    if (frequency == 0)
        frequency = PresentClock(true);
    auto& log = CToolLog::Instance().Debug;
    const auto scaled = static_cast<std::uint32_t>(static_cast<float>(frequency) * 0.2f + 0.5f);
    const std::uint32_t a1 = ((scaled & 0x3FF) << 10) | (mode & 0xFF);
    const std::uint32_t a2 = ((d & 0x3FFF) << 12) | (b & 0xFFF);
    const std::uint32_t a3 = ((e & 0x3FFF) << 12) | (c & 0xFFF);
    log << "CTarsa21RLCControl::EnableDynamicRM() - RLC_SMU_ARGUMENT_1 = 0x" << std::hex << a1 << std::dec << std::endl;
    log << "CTarsa21RLCControl::EnableDynamicRM() - RLC_SMU_ARGUMENT_2 = 0x" << std::hex << a2 << std::dec << std::endl;
    log << "CTarsa21RLCControl::EnableDynamicRM() - RLC_SMU_ARGUMENT_3 = 0x" << std::hex << a3 << std::dec << std::endl;
    return Send(MSG_DYNAMIC_RM, {a1, a2, a3}, nullptr);
}

bool CTarsa21RLCControl::RmSetting(std::uint32_t* value)
{
    if (!IsTarsa23Or24() || value == nullptr)
        return false;
    *value = m_pT2xDevice->MMRegRead32(0xEE67);
    CToolLog::Instance().Debug << "CTarsa21RLCControl::RmSetting() - 0x" << std::hex << *value << std::dec
                               << std::endl;
    return true;
}
