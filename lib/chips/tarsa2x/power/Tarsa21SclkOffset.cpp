// Engine-clock offsets of the Tarsa2x DPM control: new GFX level frequencies written into the firmware's
// power table, then a level switch so that the firmware takes them.
#include "chips/tarsa2x/power/Tarsa21GavrelControl.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"

namespace {
constexpr std::uint32_t kGfxLevels = 8;
constexpr std::uint32_t kSpreadOffset = 1520;
} // namespace

bool CTarsa21GavrelControl::offsetLevels(const char* operation, std::uint32_t level, bool allLevels,
                                         const std::function<bool(std::uint32_t, std::uint32_t, std::int64_t&)>& compute)
{
    const std::string name = operation;
    if (!GetPPTable(nullptr))
        return false;
    if (level >= kGfxLevels) {
        logError(name + "() - target DPM state of " + std::to_string(level) + " invalid.");
        return false;
    }
    // Targets come from the levels as first read, so repeated offsets do not add up. Every target is checked
    // before anything is written: one that does not fit a level entry refuses the whole request.
    std::array<std::uint16_t, kGfxLevels> targets{};
    std::array<bool, kGfxLevels> change{};
    const std::uint32_t first = allLevels ? 0 : level;
    const std::uint32_t last = allLevels ? kGfxLevels - 1 : level;
    for (std::uint32_t i = first; i <= last; ++i) {
        const std::uint32_t v = m_OriginalGfx[i];
        std::int64_t target = 0;
        if (!compute(i, v, target))
            continue;
        if (target < 1 || target > 0xFFFF) {
            logError(name + "() - target SCLK " + std::to_string(target) + " of DPM state " + std::to_string(i) +
                     " is outside 1 to 65535 MHz; nothing written.");
            return false;
        }
        targets[i] = static_cast<std::uint16_t>(target);
        change[i] = true;
        if (name != "SetSCLKOffset")
            continue;
        log(name + "(), old params for SCLK DPM state " + std::to_string(i));
        log(name + "() - SclkFrequency      = " + std::to_string(m_OriginalGfx[i]));
        log(name + "(), new params for SCLK DPM state " + std::to_string(i));
        log(name + "() - SclkFrequency      = " + std::to_string(targets[i]));
    }
    // The firmware's table as it is now: only the GFX levels are written, so changes the firmware made to
    // the rest of the table since the first read are kept.
    CTarsa21SMCControl* control = smc();
    std::vector<std::uint8_t> fresh(TABLE_SIZE);
    if (control == nullptr || !control->CopyTableBytesFromSMC(0, 0, TABLE_SIZE, fresh.data(), TABLE_SIZE, 0)) {
        logError(name + "() - Cannot write updated SCLK DPM table to SMC RAM");
        return false;
    }
    for (std::uint32_t i = 0; i < kGfxLevels; ++i) {
        if (!change[i])
            continue;
        fresh[GFX_LIST_OFFSET + 2 * i] = static_cast<std::uint8_t>(targets[i]);
        fresh[GFX_LIST_OFFSET + 2 * i + 1] = static_cast<std::uint8_t>(targets[i] >> 8);
    }
    if (name == "SetSCLKOffset") {
        std::ostringstream spread;
        spread << "SetSCLKOffset() - Spread Enabled" << static_cast<unsigned>(fresh[kSpreadOffset]);
        log(spread.str());
        spread.str("");
        spread << "SetSCLKOffset() - Spread Percent" << fresh[kSpreadOffset + 1] * 0.0625;
        log(spread.str());
        spread.str("");
        spread << "SetSCLKOffset() - Spread Frequency(kHz)"
               << (fresh[kSpreadOffset + 2] | fresh[kSpreadOffset + 3] << 8);
        log(spread.str());
    }
    if (!control->CopyTableBytesToSMC(0, GFX_LIST_OFFSET, 2 * kGfxLevels, fresh.data() + GFX_LIST_OFFSET, 0)) {
        logError(name + "() - Cannot write updated SCLK DPM table to SMC RAM");
        return false;
    }
    // The control's copy follows the levels now in force.
    std::memcpy(m_pTable.get() + GFX_LIST_OFFSET, fresh.data() + GFX_LIST_OFFSET, 2 * kGfxLevels);
    return TriggerSCLKDPMSwitching();
}

bool CTarsa21GavrelControl::SetSCLKOffset(std::uint32_t offset, std::uint32_t level, bool allLevels, bool pllOnly)
{
    if (pllOnly) {
        logError("SetSCLKOffset() - PLL only update not supported.");
        return false;
    }
    const bool lower = (offset & 0x80000000u) != 0;
    const std::int64_t mhz = (offset & 0x7FFFFFFFu) / 100;
    return offsetLevels("SetSCLKOffset", level, allLevels,
                        [&](std::uint32_t i, std::uint32_t v, std::int64_t& target) {
                            target = lower ? static_cast<std::int64_t>(v) - mhz : static_cast<std::int64_t>(v) + mhz;
                            log("SetSCLKOffset() - SCLK DPM state = " + std::to_string(i) + ", original SCLK = " +
                                std::to_string(v) + ", target SCLK = " + std::to_string(target));
                            if (v == 0) {
                                log("SetSCLKOffset() - skipping this state since current clock speed is 0.");
                                return false;
                            }
                            return true;
                        });
}

bool CTarsa21GavrelControl::SetSCLKOffsetPercent(std::uint32_t level, bool allLevels, bool pllOnly, double percent)
{
    if (pllOnly) {
        logError("SetSCLKOffsetPercent() - PLL only update not supported.");
        return false;
    }
    return offsetLevels("SetSCLKOffsetPercent", level, allLevels,
                        [&](std::uint32_t i, std::uint32_t v, std::int64_t& target) {
                            if (v == 0) {
                                log("SetSCLKOffsetPercent() - skipping this state since current clock speed is 0.");
                                return false;
                            }
                            const float product = static_cast<float>(static_cast<double>(v) * percent);
                            const float offset = product / 100.0f;
                            const float result = static_cast<float>(v) + offset;
                            std::ostringstream text;
                            text << "SetSCLKOffsetPercent() - SCLK DPM state = " << i << ", original SCLK = " << v
                                 << ", target SCLK = " << result << ", offset percent = " << percent
                                 << ", SCLK offset = " << offset;
                            log(text.str());
                            // Truncated toward zero; a target at or below 0 is refused by the caller.
                            target = result < 1.0f ? 0 : static_cast<std::int64_t>(result);
                            return true;
                        });
}

bool CTarsa21GavrelControl::TriggerSCLKDPMSwitching()
{
    auto& toolLog = CToolLog::Instance();
    if (GetNumDPMStates(0) < 2) {
        toolLog.Error << "TriggerSCLKDPMSwitching() - cannot force a GFX DPM transition with at most one level."
                      << std::endl;
        return false;
    }
    const std::uint32_t current = GetCurrentDPMState(0);
    const std::uint32_t other = current == 0 ? 1 : 0;
    if (ForceDPMState(0, other) != STATUS_OK) {
        toolLog.Error << "TriggerSCLKDPMSwitching() - forcing GFX to DPM level " << other << " failed." << std::endl;
        return false;
    }
    if (ForceDPMState(0, current) != STATUS_OK) {
        toolLog.Error << "TriggerSCLKDPMSwitching() - forcing GFX to DPM level " << current << " failed."
                      << std::endl;
        return false;
    }
    UnForceDPMState(0);
    return true;
}
