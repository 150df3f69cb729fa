// The Tarsa2x fan: speed from the tachometer, duty through the firmware or the duty registers, manual mode
// and the tachometer's edges per revolution.
#include "chips/tarsa2x/power/Tarsa21ThermalControl.h"

#include "access/ToolLog.h"
#include "device/Device.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr std::uint32_t kModeMask = 0x7u << 11;
constexpr const char* kFirmwareSpeedFailed =
    "CTarsa21ThermalControl()::SetFanSpeedSetting() - setting speed via firmware fan control failed";
} // namespace

std::int32_t CTarsa21ThermalControl::GetRPMs()
{
    auto& log = CToolLog::Instance();
    if (TSSFanControlSupported) {
        const std::uint32_t period = Read(REG_FAN_PERIOD);
        // A reference clock below 4 leaves no divisor: no speed.
        if (ReferenceClock < 4) {
            log.Error << "CTarsa21ThermalControl::GetRPMs() - reference clock " << ReferenceClock
                      << " too low to convert the tachometer period" << std::endl;
            return 0;
        }
        const std::uint32_t q = 100000u / (ReferenceClock / 4u);
        if (period == 0 || q == 0)
            return 0;
        const auto rpm = static_cast<std::uint64_t>(60000000000.0 / period / q);
        return rpm >= 100001 ? 0 : static_cast<std::int32_t>(rpm);
    }
    const std::int32_t rpm = CI2CThermalControl::GetRPMs();
    if (rpm != 0)
        return rpm;
    log.Error << "CTarsa21ThermalControl::GetRPMs() - can't find source for RPM reading." << std::endl;
    return 0;
}

std::uint32_t CTarsa21ThermalControl::GetFanSpeedSetting()
{
    const std::uint32_t duty = Read(REG_FAN_DUTY) & 0xFF;
    const std::uint32_t maximum = Read(REG_FAN_LIMITS) & 0xFF;
    if (duty == maximum)
        return 100;
    if (maximum == 0) {
        CToolLog::Instance().Error << "CTarsa21ThermalControl::GetFanSpeedSetting() - maximum fan duty is 0" << std::endl;
        return 0;
    }
    return static_cast<std::uint32_t>(std::ceil(duty * 100.0 / maximum));
}

bool CTarsa21ThermalControl::SetFanSpeedSetting(std::uint8_t percent)
{
    auto& log = CToolLog::Instance();
    if (percent > 100) {
        log.Error << "CTarsa21ThermalControl()::SetFanSpeedSetting() - fan speed " << unsigned(percent)
                  << " % is above 100 %" << std::endl;
        return false;
    }
    if (m_bFirmwareFanControlSupported) {
        std::uint32_t argument = static_cast<std::uint32_t>(percent * 2.55 + 0.5);
        if (!SendFirmware(MSG_FORCE_FAN_PWM, &argument, nullptr)) {
            log.Error << kFirmwareSpeedFailed << std::endl;
            return false;
        }
        return true;
    }
    const std::uint32_t current = Read(REG_FAN_DUTY);
    const std::uint32_t limits = Read(REG_FAN_LIMITS);
    const std::uint32_t maximum = limits & 0xFF;
    const std::uint32_t minimum = (limits >> 8) & 0xFF;
    const float floorDuty = static_cast<float>(MinFanSpeedPercent) / 100.0f * static_cast<float>(maximum);
    std::uint32_t lower = static_cast<float>(minimum) > floorDuty ? minimum : static_cast<std::uint32_t>(floorDuty);
    // A floor above 100 % never exceeds the maximum duty.
    lower = std::min(lower, maximum);
    std::uint32_t duty = percent == 100 ? maximum : (maximum * percent / 100) & 0xFF;
    if (duty < lower)
        duty = lower;
    Write(REG_FAN_DUTY, (current & ~0xFFu) | duty);
    return true;
}

bool CTarsa21ThermalControl::SetManualRPMControl(bool on)
{
    auto& log = CToolLog::Instance();
    log.Debug << "CTarsa21ThermalControl()::SetManualRPMControl = " << on << std::endl;
    const std::uint32_t value = Read(REG_FAN_MODE);
    if (on) {
        if (!m_bFirmwareFanControlSupported) {
            SavedFanPwmMode = (value & kModeMask) >> 11;
            FanPwmModeSaved = true;
            Write(REG_FAN_MODE, (value & ~kModeMask) | (1u << 11));
        }
        ManualRPMControl = true;
        return true;
    }
    if (m_bFirmwareFanControlSupported) {
        // The firmware's own fan control takes over again.
        if (!SendFirmware(MSG_UNFORCE_FAN_PWM, nullptr, nullptr))
            log.Error << kFirmwareSpeedFailed << std::endl;
    } else if (FanPwmModeSaved) {
        Write(REG_FAN_MODE, (value & ~kModeMask) | (SavedFanPwmMode << 11));
    } else {
        log.Warning << "CTarsa21ThermalControl()::SetManualRPMControl() - FDO_PWM_MODE was not saved. Resetting to "
                       "dynamic mode."
                    << std::endl;
        Write(REG_FAN_MODE, (value & ~kModeMask) | (2u << 11));
    }
    ManualRPMControl = false;
    return true;
}

bool CTarsa21ThermalControl::GetFanEdgePerRevolution(std::int32_t* edges)
{
    if (!TSSFanControlSupported) {
        *edges = 0;
        return false;
    }
    *edges = static_cast<std::int32_t>(Read(REG_FAN_EDGES) & 7) + 1;
    return true;
}

bool CTarsa21ThermalControl::SetFanEdgePerRevolution(std::int32_t edges)
{
    if (!TSSFanControlSupported)
        return false;
    if (edges < 1 || edges > 8) {
        CToolLog::Instance().Error << "CTarsa21ThermalControl::SetFanEdgePerRevolution() - " << edges
                                   << " edges per revolution is outside 1..8" << std::endl;
        return false;
    }
    const std::uint32_t value = Read(REG_FAN_EDGES);
    Write(REG_FAN_EDGES, (value & ~7u) | static_cast<std::uint32_t>(edges - 1));
    return true;
}
