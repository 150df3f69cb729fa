// Error injection and the UMC built-in self tests.
#include "chips/tarsa2x/mc/Tarsa21McBist.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "access/ToolLog.h"
#include "chips/tarsa2x/mc/ParamSettingLog.h"
#include "chips/tarsa2x/mc/Tarsa21McControl.h"
#include "controls/mc/McOutput.h"
#include "device/Device.h"

namespace hvx::mc {

namespace {

constexpr std::uint32_t kBeqErrInj = 0x14338;
constexpr std::uint32_t kChannelStride = 0x400;

constexpr std::uint32_t kBistControl = 0x15000, kBist09 = 0x15009, kBistMode = 0x1500E, kBistStart = 0x1500F;
constexpr std::uint32_t kBist10 = 0x15010, kHadrCfg = 0x15012, kBistDone = 0x15014, kBist20 = 0x15020;
constexpr std::uint32_t kSeed = 0x1502C, kBist340 = 0x14340;
constexpr std::uint32_t kSeeds[] = {0xD2345678, 0x2A557788, 0x80018000, 0xD5555555, 0x80000123};

// The completion wait's poll steps; past this much platform time the wait polls at the long step, so a
// wait that never completes costs a bounded number of reads.
constexpr std::uint32_t kLongStepUs = 10'000, kShortStepUs = 10;
constexpr std::uint64_t kShortStepsForUs = 10'000;

std::string hex(std::uint32_t value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

void logStep(std::uint32_t umc, const char* reg, std::uint32_t channel, std::uint32_t value)
{
    ParamSettingLog::Line("UMC" + std::to_string(umc) + " " + reg + std::to_string(channel) + "=0x" + hex(value));
}

void wait(CDevice* device, std::uint64_t microseconds)
{
    while (microseconds > 0) {
        const auto step = static_cast<std::uint32_t>(std::min<std::uint64_t>(microseconds, 1'000'000));
        if (device != nullptr)
            device->MicroSecondDelay(step);
        microseconds -= step;
    }
}

bool selected(std::uint32_t mask, std::uint32_t umc, std::uint32_t channel)
{
    const std::uint32_t bit = 2 * umc + channel;
    return bit < 32 && (mask >> bit & 1);
}

// The single-shot steps of one channel.
void singleShot(CTarsa21McControl& mc, std::uint32_t umc, std::uint32_t c, std::uint32_t mode)
{
    const std::uint32_t inj = kBeqErrInj + kChannelStride * c;
    std::uint32_t v = mc.UMCReg_Read_UMC(inj + 1, umc);
    if (mode == 0)
        v |= 0x000F0000u;
    else if (mode == 1)
        v |= 0x0000F000u;
    mc.UMCReg_Write_UMC(inj + 1, v, umc);
    logStep(umc, "BeqErrInj2_ch", c, v);
    v = mc.UMCReg_Read_UMC(inj, umc);
    if (mode == 0)
        v = (v | 4u) & ~2u;
    else if (mode == 1)
        v = (v & ~4u) | 2u;
    mc.UMCReg_Write_UMC(inj, v, umc);
    logStep(umc, "BeqErrInj_ch", c, v);
    v = mc.UMCReg_Read_UMC(inj, umc) | 0x10u;
    mc.UMCReg_Write_UMC(inj, v, umc);
    logStep(umc, "BeqErrInj_ch", c, v);
}

// The periodic steps of one channel with the rate word r.
void periodic(CTarsa21McControl& mc, std::uint32_t umc, std::uint32_t c, std::uint32_t mode, std::uint32_t r)
{
    const std::uint32_t inj = kBeqErrInj + kChannelStride * c;
    const bool first = mode == 0 || mode == 2, second = mode == 1 || mode == 2;
    std::uint32_t v = mc.UMCReg_Read_UMC(inj + 1, umc);
    if (first)
        v = (v & ~0x000F0000u) | 0x00010000u;
    if (second)
        v = (v & ~0x0000F000u) | 0x00001000u;
    mc.UMCReg_Write_UMC(inj + 1, v, umc);
    logStep(umc, "BeqErrInj2_ch", c, v);
    v = mc.UMCReg_Read_UMC(inj, umc);
    if (mode == 0)
        v = (v | 4u) & ~2u;
    else if (mode == 1)
        v = (v & ~4u) | 2u;
    else if (mode == 2)
        v |= 6u;
    mc.UMCReg_Write_UMC(inj, v, umc);
    logStep(umc, "BeqErrInj_ch", c, v);
    v = mc.UMCReg_Read_UMC(inj + 2, umc);
    if (first)
        v = (v & 0x0000FFFFu) | r << 16;
    if (second)
        v = (v & 0xFFFF0000u) | (r & 0xFFFFu);
    mc.UMCReg_Write_UMC(inj + 2, v, umc);
    logStep(umc, "BeqErrInj3_ch", c, v);
    v = mc.UMCReg_Read_UMC(inj, umc) | 0x40u;
    mc.UMCReg_Write_UMC(inj, v, umc);
    logStep(umc, "BeqErrInj_ch", c, v);
}

using Writes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Writes the sequence to all UMCs, waits for every active UMC to report completion, cleans up and logs
// the label with the outcome.
bool runBist(CTarsa21McControl& mc, CDevice* device, const std::string& label, const Writes& writes,
             std::uint32_t stepUs)
{
    for (const auto& [reg, value] : writes)
        mc.UMCReg_Write(reg, value);
    std::uint64_t waited = 0;
    bool done = false;
    while (!done && waited < kBistLimitUs) {
        const std::uint32_t step = waited < kShortStepsForUs ? stepUs : std::max(stepUs, kLongStepUs);
        std::uint32_t all = mc.UMCReg_Read(kBistDone);
        for (std::uint32_t u = 0; u < CTarsa21McControl::kMaxUmcs; ++u) {
            if (!mc.IsUmcActive(u))
                continue;
            all &= mc.UMCReg_Read_UMC(kBistDone, u);
            wait(device, step);
            waited += step;
        }
        done = all == 1;
        if (!done && waited == 0) // no active UMC: nothing would ever advance the wait
            break;
    }
    mc.UMCReg_Write(kBistControl, 0);
    mc.UMCReg_Write(kBistMode, 0);
    mc.UMCReg_Write(kBistStart, 0);
    ParamSettingLog::Line(label + (done ? "Completed" : "Timeout"));
    if (!done)
        CToolLog::Instance().Error << "CTarsa21McControl::" << label << "the UMCs did not report completion within "
                                   << kBistLimitUs / 1'000'000 << " s" << std::endl;
    return done;
}

Writes head(std::uint32_t mode)
{
    return {{kBistControl, 0x80003}, {kBist09, 0x403}, {kBistMode, mode}};
}

void seeds(Writes& writes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        writes.emplace_back(kSeed, kSeeds[i]);
}

// An unsigned 32-bit number with automatic base; false for anything else.
bool number(const std::string& text, std::uint32_t& value)
{
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || end == text.c_str() || *end != '\0' || parsed > 0xFFFFFFFFull)
        return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

} // namespace

bool InjectErrors(CTarsa21McControl& mc, CDevice* device, const std::uint32_t* p)
{
    mc.EnsureSetUp();
    ParamSettingLog::Open();
    const std::uint32_t mode = p[1];
    if (p[0] == 0) {
        ParamSettingLog::Line("Single shot error injection");
        for (std::uint32_t round = 0; round < p[3]; ++round) {
            for (std::uint32_t u = 0; u < CTarsa21McControl::kMaxUmcs; ++u)
                for (std::uint32_t c = 0; c < 2; ++c)
                    if (mc.IsUmcActive(u) && selected(p[2], u, c))
                        singleShot(mc, u, c, mode);
            wait(device, std::uint64_t{p[4]} * 1000);
        }
        return true;
    }
    ParamSettingLog::Line("Periodic error injection");
    const std::uint32_t divisor = p[2] * 32u;
    if (divisor == 0) {
        CToolLog::Instance().Error << "CTarsa21McControl::InjectErrors() - period value " << p[2]
                                   << " gives no injection rate" << std::endl;
        return false;
    }
    const std::uint32_t r = 1000000u / divisor;
    for (std::uint32_t u = 0; u < CTarsa21McControl::kMaxUmcs; ++u)
        for (std::uint32_t c = 0; c < 2; ++c)
            if (mc.IsUmcActive(u) && selected(p[3], u, c))
                periodic(mc, u, c, mode, r);
    return true;
}

bool BistPrbsRetention(CTarsa21McControl& mc, CDevice* device)
{
    mc.EnsureSetUp();
    Writes w = head(0x21000);
    w.insert(w.end(), {{kBistStart, 0x20031}, {kBist10, 0x40080009}, {kHadrCfg, 0x0F3FFF3F}, {kBist20, 0x6B220000},
                       {kBistStart, 0x20030}, {kBistStart, 0x20032}});
    return runBist(mc, device, "BistPrbsRetentionWithoutCompare test : ", w, kLongStepUs);
}

bool BistPrbsRetentionSeeded(CTarsa21McControl& mc, CDevice* device)
{
    mc.EnsureSetUp();
    Writes w = head(0x21002);
    w.insert(w.end(), {{kBistStart, 0x20031}, {kBist10, 0x4000000E}});
    seeds(w, 5);
    w.insert(w.end(), {{kHadrCfg, 0x0F3FFF3F}, {kBist20, 0x6B220000}, {kBist340, 0x8300003F}, {kBist340, 0x8200003F},
                       {kBistStart, 0x20030}, {kBistStart, 0x20032}});
    return runBist(mc, device, "BistPrbsRetentionWithoutCompare test : ", w, kLongStepUs);
}

bool BistPrbsWriteRead(CTarsa21McControl& mc, CDevice* device, std::uint32_t test)
{
    mc.EnsureSetUp();
    static constexpr const char* kLabels[] = {"BistPrbsWrithReadWithoutCompare test : ",
                                              "BistPrbsWriteOnlyWithoutCompare test : ",
                                              "BistPrbsReadOnlyWithoutCompare test : "};
    static constexpr std::uint32_t kModes[] = {0x21005, 0x21003, 0x21004};
    if (test > 2)
        return false;
    Writes w = head(kModes[test]);
    w.insert(w.end(), {{kBistStart, 0x20031}, {kBistStart, 0x20030}, {kBist10, 0x4000100E}});
    seeds(w, 3);
    w.insert(w.end(),
             {{kHadrCfg, 0x0F3FFF3F}, {kBist20, 0x6B220000}, {kBistStart, 0x20030}, {kBistStart, 0x20032}});
    return runBist(mc, device, kLabels[test], w, kShortStepUs);
}

bool BistPrbsWriteReadHadrCfg(CTarsa21McControl& mc, CDevice* device, std::uint32_t hadrCfg)
{
    mc.EnsureSetUp();
    Writes w = head(0x21005);
    w.insert(w.end(), {{kBistStart, 0x20031}, {kBist10, 0x4000000E}});
    seeds(w, 5);
    w.insert(w.end(), {{kHadrCfg, hadrCfg}, {kBist20, 0x6B220000}, {kBist340, 0x8300003F}, {kBist340, 0x8200003F},
                       {kBistStart, 0x20030}, {kBistStart, 0x20032}});
    return runBist(mc, device, "BistPrbsWrithReadWithoutCompare HADR_CFG test : ", w, kShortStepUs);
}

bool BistFromFirmware(CTarsa21McControl& mc, CDevice*)
{
    mc.EnsureSetUp();
    std::uint32_t done = 0;
    mc.Call_McUcode_Function(2, &done);
    ParamSettingLog::Line("BIST from FW Function call 2: Completed");
    return true;
}

bool BistCustom(CTarsa21McControl& mc, CDevice* device)
{
    mc.EnsureSetUp();
    std::ifstream script(kBistScript);
    if (!script.is_open()) {
        Out() << "Could not open bist.cfg file\n";
        Out().flush();
        return true;
    }
    Writes writes;
    std::uint32_t lineNumber = 0;
    for (std::string line; std::getline(script, line);) {
        ++lineNumber;
        if (line.rfind("//", 0) == 0 || line.rfind('#', 0) == 0)
            continue;
        std::vector<std::string> fields;
        CTarsa21McControl::SplitTokens(line, fields, "=, #:\r\n");
        if (fields.empty()) // a blank line
            continue;
        std::uint32_t address = 0, value = 0;
        if (fields.size() < 2 || !number(fields[0], address) || !number(fields[1], value)) {
            CToolLog::Instance().Warning << "CTarsa21McControl::BistCustom() - " << kBistScript << " line "
                                         << lineNumber << " is not an address and a value; skipped" << std::endl;
            continue;
        }
        writes.emplace_back(address >> 2, value);
    }
    return runBist(mc, device, "Custom bist test : ", writes, kShortStepUs);
}

} // namespace hvx::mc
