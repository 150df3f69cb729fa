// The Tarsa21 memory controller's shmoo tuning parameters: the Get and Set dispatch by parameter id, the
// capture-and-restore of defaults, and the GPU Vref, DRAM Vref and UMCCONFIG strobe families.
#include "chips/tarsa2x/mc/Tarsa21McControl.h"

#include <string>

#include "access/ToolLog.h"
#include "chips/tarsa2x/mc/McTuningText.h"
#include "chips/tarsa2x/mc/ParamSettingLog.h"
#include "controls/mc/Gddr6.h"

using hvx::mc::ClampedSum;
using hvx::mc::Hex;
using State = Tarsa21McTuningState;

namespace {

constexpr std::uint32_t kVrefBase = 0x151A8;
constexpr std::int32_t kGpuVrefMax = 127;
constexpr std::int32_t kDramVrefMax = 95;
constexpr std::uint32_t kConfigDramVrefUmc = 21, kConfigPTerm = 38, kConfigAphyDrv = 39, kConfigStrobe = 47,
                        kConfigGranularity = 50;

void logLine(const std::string& text)
{
    hvx::mc::ParamSettingLog::Line(text);
}

std::uint32_t byteRegister(std::uint32_t channel, std::uint32_t byte)
{
    return kVrefBase + 16 * channel + 4 * byte;
}

// Lane n (0..19) of a channel: its register offset from the channel's byte-0 register and bit position.
std::uint32_t laneRegisterOffset(std::uint32_t lane)
{
    const std::uint32_t byte = lane / 10, inByte = lane % 10;
    return 4 * byte + (inByte < 8 ? inByte / 4 : 2);
}

std::uint32_t laneShift(std::uint32_t lane)
{
    const std::uint32_t inByte = lane % 10;
    return 8 * (inByte < 8 ? inByte % 4 : inByte - 8);
}

std::uint32_t replaceByte(std::uint32_t word, std::uint32_t shift, std::uint32_t value)
{
    return (word & ~(0xFFu << shift)) | ((value & 0xFF) << shift);
}

std::string pair(std::uint32_t reg, std::uint32_t value)
{
    return "  Addr:0x" + Hex(reg * 4) + " Val:0x" + Hex(value);
}

// An Error line for a value wider than its field; `operation` may end in the log lines' " - ".
void refuse(std::string operation, std::int32_t value)
{
    if (operation.size() > 3 && operation.compare(operation.size() - 3, 3, " - ") == 0)
        operation.resize(operation.size() - 3);
    CToolLog::Instance().Error << "CTarsa21McControl::" << operation << " - value 0x"
                               << Hex(static_cast<std::uint32_t>(value)) << " is wider than its field" << std::endl;
}

} // namespace

// ---- GPU Vref.

void CTarsa21McControl::GetGPUVref(std::int32_t* buffer)
{
    EnsureSetUp();
    if (m_nSavedSettingsFlags & State::kGpuVref)
        return;
    if (buffer != nullptr)
        *buffer = -1;
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t b = 0; b < 2; ++b) {
                const std::uint32_t r0 = byteRegister(c, b);
                const std::uint32_t w[3] = {UMCReg_Read_UMC(r0, u), UMCReg_Read_UMC(r0 + 1, u),
                                            UMCReg_Read_UMC(r0 + 2, u)};
                auto& lanes = m_tuning.gpuVref[u][c][b];
                for (std::uint32_t l = 0; l < 10; ++l)
                    lanes[l] = static_cast<std::int32_t>((w[l < 8 ? l / 4 : 2] >> laneShift(l)) & 0xFF);
            }
    }
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        for (std::uint32_t c = 0; c < 2; ++c) {
            std::string line = "GPU Vref - UMC" + std::to_string(u) + " CH" + std::to_string(c) + " Val: ";
            for (std::uint32_t b = 0; b < 2; ++b)
                for (std::uint32_t l = 0; l < 10; ++l)
                    line += "0x" + Hex(static_cast<std::uint32_t>(m_tuning.gpuVref[u][c][b][l])) + " ";
            logLine(line);
        }
    }
    m_nSavedSettingsFlags |= State::kGpuVref;
}

void CTarsa21McControl::SetGPUVrefOffset(std::int32_t offset)
{
    std::int32_t scratch = 0;
    GetGPUVref(&scratch);
    const bool edc = m_aToolOptions[0];
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        for (std::uint32_t c = 0; c < 2; ++c) {
            if (!IsChannelSelected(u, c))
                continue;
            for (std::uint32_t b = 0; b < 2; ++b) {
                const std::uint32_t r0 = byteRegister(c, b);
                UMCReg_Read_UMC(r0, u);
                UMCReg_Read_UMC(r0 + 1, u);
                std::uint32_t w2 = UMCReg_Read_UMC(r0 + 2, u);
                const auto& lanes = m_tuning.gpuVref[u][c][b];
                auto code = [&](std::uint32_t l) { return ClampedSum(lanes[l], offset, kGpuVrefMax) & 0xFF; };
                std::uint32_t w0 = 0, w1 = 0;
                for (std::uint32_t l = 0; l < 4; ++l) {
                    w0 |= code(l) << (8 * l);
                    w1 |= code(l + 4) << (8 * l);
                }
                w2 = replaceByte(w2, 0, code(8));
                if (edc)
                    w2 = replaceByte(w2, 8, code(9));
                UMCReg_Write_UMC(r0, w0, u);
                UMCReg_Write_UMC(r0 + 1, w1, u);
                UMCReg_Write_UMC(r0 + 2, w2, u);
                logLine("SetGPUVrefOffset - UMC" + std::to_string(u) + " CH" + std::to_string(c) + " Byte" +
                        std::to_string(b) + pair(r0, w0) + pair(r0 + 1, w1) + pair(r0 + 2, w2));
            }
        }
    }
}

void CTarsa21McControl::SetGPUEDCVrefOffset(std::int32_t offset)
{
    std::int32_t scratch = 0;
    GetGPUVref(&scratch);
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        for (std::uint32_t c = 0; c < 2; ++c) {
            if (!IsChannelSelected(u, c))
                continue;
            for (std::uint32_t b = 0; b < 2; ++b) {
                const std::uint32_t r2 = byteRegister(c, b) + 2;
                const std::uint32_t w2 = replaceByte(UMCReg_Read_UMC(r2, u), 8,
                                                     ClampedSum(m_tuning.gpuVref[u][c][b][9], offset, kGpuVrefMax));
                UMCReg_Write_UMC(r2, w2, u);
                logLine("SetGPUEDCVrefOffset - UMC" + std::to_string(u) + " CH" + std::to_string(c) + " Byte" +
                        std::to_string(b) + pair(r2, w2));
            }
        }
    }
}

void CTarsa21McControl::SetAbsoluteGPUVref(std::int32_t value, bool edcOnly)
{
    std::int32_t scratch = 0;
    GetGPUVref(&scratch);
    if (value == -1) {
        if (edcOnly)
            SetGPUEDCVrefOffset(0);
        else
            SetGPUVrefOffset(0);
        return;
    }
    const std::uint32_t v = static_cast<std::uint32_t>(value) & 0x7F;
    const bool edc = m_aToolOptions[0];
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        for (std::uint32_t c = 0; c < 2; ++c) {
            if (!IsChannelSelected(u, c))
                continue;
            for (std::uint32_t b = 0; b < 2; ++b) {
                const std::uint32_t r0 = byteRegister(c, b);
                const std::string head =
                    "SetAbsoluteGPUVref UMC" + std::to_string(u) + " CH" + std::to_string(c) + " Byte" + std::to_string(b);
                std::uint32_t w2 = UMCReg_Read_UMC(r0 + 2, u);
                if (edcOnly) {
                    w2 = replaceByte(w2, 8, v);
                    UMCReg_Write_UMC(r0 + 2, w2, u);
                    logLine(head + pair(r0 + 2, w2));
                    continue;
                }
                const std::uint32_t all = v * 0x01010101u;
                w2 = replaceByte(w2, 0, v);
                if (edc)
                    w2 = replaceByte(w2, 8, v);
                UMCReg_Write_UMC(r0, all, u);
                UMCReg_Write_UMC(r0 + 1, all, u);
                UMCReg_Write_UMC(r0 + 2, w2, u);
                logLine(head + pair(r0, all) + pair(r0 + 1, all) + pair(r0 + 2, w2));
            }
        }
    }
}

void CTarsa21McControl::SetAbsoluteGPUVrefPerBit(std::uint32_t index, std::int32_t value)
{
    std::int32_t scratch = 0;
    GetGPUVref(&scratch);
    const std::uint32_t v = static_cast<std::uint32_t>(value) & 0x7F;
    std::uint32_t k = 0;
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        if (index / 40 == k) {
            const std::uint32_t inUmc = index % 40, c = inUmc / 20, lane = inUmc % 20;
            const std::uint32_t reg = byteRegister(c, 0) + laneRegisterOffset(lane);
            const std::uint32_t word = replaceByte(UMCReg_Read_UMC(reg, u), laneShift(lane), v);
            UMCReg_Write_UMC(reg, word, u);
            logLine("SetAbsoluteGPUVrefPerBit - Addr:0x" + Hex(reg * 4) + " Val:0x" + Hex(word));
            return;
        }
        ++k;
    }
}

void CTarsa21McControl::SetAbsoluteGPUVrefPerLane(std::uint32_t laneMask, std::int32_t value)
{
    std::int32_t scratch = 0;
    GetGPUVref(&scratch);
    if (value == -1) {
        SetGPUVrefOffset(0);
        return;
    }
    const std::uint32_t v = static_cast<std::uint32_t>(value) & 0x7F;
    for (std::uint32_t lane = 0; lane < 20; ++lane) {
        if (!((laneMask >> lane) & 1))
            continue;
        for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
            if (!IsTuningUmc(u))
                continue;
            for (std::uint32_t c = 0; c < 2; ++c) {
                if (!IsChannelSelected(u, c))
                    continue;
                const std::uint32_t reg = byteRegister(c, 0) + laneRegisterOffset(lane);
                const std::uint32_t word = replaceByte(UMCReg_Read_UMC(reg, u), laneShift(lane), v);
                UMCReg_Write_UMC(reg, word, u);
                logLine("SetAbsoluteGPUVrefPerLane - Addr:0x" + Hex(reg * 4) + " Val:0x" + Hex(word));
            }
        }
    }
}

void CTarsa21McControl::SetGPUVrefOffsetPerBitChannel(std::uint32_t laneMask, std::int32_t offset)
{
    if (offset == 0) {
        SetGPUVrefOffset(0);
        return;
    }
    std::int32_t scratch = 0;
    GetGPUVref(&scratch);
    for (std::uint32_t lane = 0; lane < 20; ++lane) {
        if (!((laneMask >> lane) & 1))
            continue;
        for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
            if (!IsTuningUmc(u))
                continue;
            for (std::uint32_t c = 0; c < 2; ++c) {
                if (!IsChannelSelected(u, c))
                    continue;
                const std::uint32_t reg = byteRegister(c, 0) + laneRegisterOffset(lane);
                const std::uint32_t code =
                    ClampedSum(m_tuning.gpuVref[u][c][lane / 10][lane % 10], offset, kGpuVrefMax);
                const std::uint32_t word = replaceByte(UMCReg_Read_UMC(reg, u), laneShift(lane), code);
                UMCReg_Write_UMC(reg, word, u);
                logLine("SetGPUVrefOffsetPerBitChannel - Addr:0x" + Hex(reg * 4) + " Val:0x" + Hex(word));
            }
        }
    }
}

// ---- DRAM Vref.

void CTarsa21McControl::GetDRAMVref(std::int32_t* buffer)
{
    EnsureSetUp();
    if (m_nSavedSettingsFlags & State::kDramVref)
        return;
    if (buffer != nullptr)
        *buffer = -1;
    auto& t = m_tuning;
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        std::uint32_t config = 0;
        UMCCONFIG_read_UMC(kConfigGranularity, &config, u);
        auto top = [&](std::uint32_t word) { return static_cast<std::int32_t>(SramRead(word, u) >> 24); };
        if (config & 2) {
            t.dramVrefGranularity = 0;
            for (std::uint32_t p = 0; p < 18; ++p) {
                t.dramVrefPin[u][0][p] = top(0x940 + 8 * p);
                t.dramVrefPin[u][1][p] = top(0x944 + 8 * p);
            }
        } else if (config & 8) {
            t.dramVrefGranularity = 1;
            for (std::uint32_t b = 0; b < 2; ++b)
                for (std::uint32_t c = 0; c < 2; ++c) {
                    const std::int32_t v = top(0x940 + 8 * b + 4 * c);
                    t.dramVrefByte[u][c][b] = v;
                    for (std::uint32_t p = 9 * b; p < 9 * b + 9; ++p)
                        t.dramVrefPin[u][c][p] = v;
                }
        } else if (config & 0x80) {
            t.dramVrefGranularity = 2;
            for (std::uint32_t c = 0; c < 2; ++c) {
                const std::int32_t v = top(0x9E8 + 4 * c);
                t.dramVrefChannel[u][c] = v;
                t.dramVrefByte[u][c][0] = t.dramVrefByte[u][c][1] = v;
                for (auto& pin : t.dramVrefPin[u][c])
                    pin = v;
            }
        } else {
            t.dramVrefGranularity = 3;
            std::uint32_t word = 0;
            UMCCONFIG_read_UMC(kConfigDramVrefUmc, &word, u);
            const std::int32_t v = static_cast<std::int32_t>(word & 0xFF);
            t.dramVrefUmc[u] = v;
            for (std::uint32_t c = 0; c < 2; ++c) {
                t.dramVrefChannel[u][c] = v;
                t.dramVrefByte[u][c][0] = t.dramVrefByte[u][c][1] = v;
                for (auto& pin : t.dramVrefPin[u][c])
                    pin = v;
            }
        }
    }
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        std::string line = "DRAM Vref - UMC" + std::to_string(u) + " : ";
        auto add = [&](std::int32_t v) { line += "0x" + Hex(static_cast<std::uint32_t>(v)) + " "; };
        switch (t.dramVrefGranularity) {
        case 0:
            for (std::uint32_t c = 0; c < 2; ++c)
                for (std::uint32_t p = 0; p < 18; ++p)
                    add(t.dramVrefPin[u][c][p]);
            break;
        case 1:
            for (std::uint32_t c = 0; c < 2; ++c)
                for (std::uint32_t b = 0; b < 2; ++b)
                    add(t.dramVrefByte[u][c][b]);
            break;
        case 2:
            add(t.dramVrefChannel[u][0]);
            add(t.dramVrefChannel[u][1]);
            break;
        default:
            add(t.dramVrefUmc[u]);
            add(t.dramVrefUmc[u]);
            break;
        }
        logLine(line);
    }
    m_nSavedSettingsFlags |= State::kDramVref;
}

namespace {
bool sendDram(GDDR6* model, std::uint32_t pin, std::uint32_t channel, std::uint32_t value, std::uint32_t umc)
{
    return model != nullptr && model->SetDramParameter(0, pin, channel, value, static_cast<std::uint8_t>(umc));
}
} // namespace

void CTarsa21McControl::SetDRAMVrefOffset(std::int32_t offset)
{
    std::int32_t scratch = 0;
    GetDRAMVref(&scratch);
    const auto& t = m_tuning;
    GDDR6* model = m_pGddr6.get();
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        for (std::uint32_t c = 0; c < 2; ++c) {
            if (!IsChannelSelected(u, c))
                continue;
            std::string line = "SetDRAMVrefOffset - UMC" + std::to_string(u) + " CH" + std::to_string(c) + " Val:";
            auto send = [&](std::uint32_t pin, std::uint32_t channel, std::int32_t code) {
                const std::uint32_t value = ClampedSum(code, offset, kDramVrefMax);
                sendDram(model, pin, channel, value, u);
                line += " 0x" + Hex(value);
            };
            switch (t.dramVrefGranularity) {
            case 0:
                for (std::uint32_t p = 0; p < 18; ++p)
                    send(p, c, t.dramVrefPin[u][c][p]);
                break;
            case 1:
                for (std::uint32_t p = 0; p < 18; ++p)
                    send(p, c, t.dramVrefByte[u][c][p / 9]);
                break;
            case 2:
                send(18, 0, t.dramVrefChannel[u][0]);
                send(18, 1, t.dramVrefChannel[u][1]);
                break;
            default:
                send(18, 2, t.dramVrefUmc[u]);
                break;
            }
            logLine(line);
        }
    }
}

void CTarsa21McControl::SetAbsoluteDRAMVref(std::int32_t* value)
{
    std::int32_t scratch = 0;
    GetDRAMVref(&scratch);
    GDDR6* model = m_pGddr6.get();
    const auto& t = m_tuning;
    if (*value == -1) {
        for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
            if (!IsTuningUmc(u))
                continue;
            auto send = [&](std::uint32_t pin, std::uint32_t c, std::int32_t v) {
                sendDram(model, pin, c, static_cast<std::uint32_t>(v), u);
            };
            switch (t.dramVrefGranularity) {
            case 0:
            case 1:
                for (std::uint32_t p = 0; p < 18; ++p)
                    for (std::uint32_t c = 0; c < 2; ++c)
                        send(p, c, t.dramVrefGranularity == 0 ? t.dramVrefPin[u][c][p] : t.dramVrefByte[u][c][p / 9]);
                break;
            case 2:
                send(18, 0, t.dramVrefChannel[u][0]);
                send(18, 1, t.dramVrefChannel[u][1]);
                break;
            default:
                send(18, 2, t.dramVrefUmc[u]);
                break;
            }
        }
        return;
    }
    if (*value > kDramVrefMax)
        *value = kDramVrefMax;
    const std::uint32_t v = static_cast<std::uint32_t>(*value);
    logLine("CTarsa21McControl::SetAbsoluteDRAMVref - All bits, All Channels, Value : 0x" + Hex(v));
    if (m_nChannelSelectMask == 0xFFFF) {
        sendDram(model, 18, 2, v, 255);
        return;
    }
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        for (std::uint32_t c = 0; c < 2; ++c)
            if (IsChannelSelected(u, c))
                sendDram(model, 18, c, v, u);
    }
}

void CTarsa21McControl::SetAbsoluteDRAMVrefPerBit(std::int32_t value)
{
    std::int32_t scratch = 0;
    GetDRAMVref(&scratch);
    for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
        if (!IsTuningUmc(u))
            continue;
        sendDram(m_pGddr6.get(), 0, 0, static_cast<std::uint32_t>(value), u);
        logLine("SetAbsoluteDRAMVrefPerBit - UMC" + std::to_string(u) + " CH0 0Value:0x" +
                Hex(static_cast<std::uint32_t>(value)));
        return;
    }
}

void CTarsa21McControl::SetAbsoluteDRAMVrefPerBitChannel(std::uint32_t pinMask, std::int32_t value)
{
    std::int32_t scratch = 0;
    GetDRAMVref(&scratch);
    if (value == -1) {
        SetDRAMVrefOffset(0);
        return;
    }
    for (std::uint32_t p = 0; p < 18; ++p) {
        if (!((pinMask >> p) & 1))
            continue;
        for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
            if (!IsTuningUmc(u))
                continue;
            for (std::uint32_t c = 0; c < 2; ++c) {
                if (!IsChannelSelected(u, c))
                    continue;
                sendDram(m_pGddr6.get(), p, c, static_cast<std::uint32_t>(value), u);
                logLine("SetAbsoluteDRAMVrefPerBitChannel - UMC" + std::to_string(u) + " CH" + std::to_string(c) +
                        " Lane" + std::to_string(p) + " Value:0x" + Hex(static_cast<std::uint32_t>(value)));
            }
        }
    }
}

void CTarsa21McControl::SetDRAMVrefOffsetPerBitChannel(std::uint32_t pinMask, std::int32_t offset)
{
    if (offset == 0) {
        SetDRAMVrefOffset(0);
        return;
    }
    std::int32_t scratch = 0;
    GetDRAMVref(&scratch);
    for (std::uint32_t p = 0; p < 18; ++p) {
        if (!((pinMask >> p) & 1))
            continue;
        for (std::uint32_t u = 0; u < kMaxUmcs; ++u) {
            if (!IsTuningUmc(u))
                continue;
            for (std::uint32_t c = 0; c < 2; ++c) {
                if (!IsChannelSelected(u, c))
                    continue;
                const std::uint32_t value = ClampedSum(m_tuning.dramVrefPin[u][c][p], offset, kDramVrefMax);
                sendDram(m_pGddr6.get(), p, c, value, u);
                logLine("SetDRAMVrefOffsetPerBitChannel - UMC" + std::to_string(u) + " CH" + std::to_string(c) +
                        " Lane" + std::to_string(p) + " Value:0x" + Hex(value));
            }
        }
    }
}

// ---- UMCCONFIG strobe settings.

namespace {
// One strobe setting: its configuration word, flag, log names and how its word is composed.
struct Strobe {
    std::uint32_t config;
    std::uint32_t flag;
    std::uint32_t fieldMask; // the widest value a Set writes
    const char* get;
    const char* set;
    const char* restore;
};
constexpr Strobe kGpuVrefStrobe{kConfigStrobe, State::kGpuVrefStrobe, 0x7F, "GetGPUVrefStrobe - ",
                                "SetAbsoluteGPUVrefStrobe - ", "RestoreGPUVrefStrobe - "};
constexpr Strobe kDramVrefStrobe{kConfigStrobe, State::kDramVrefStrobe, 0x7F, "GetDRAMVrefStrobe - ",
                                 "SetAbsoluteDRAMVrefStrobe - ", "RestoreDRAMVrefStrobe - "};
constexpr Strobe kPTermStrobe{kConfigPTerm, State::kPTermStrobe, 0xFF, "GetGPUPTermStrobe - ", "SetGPUPTermStrobe - ",
                              "RestoreGPUPTermStrobe - "};
constexpr Strobe kDphyDrvStrobe{kConfigPTerm, State::kDphyDrvStrobe, 0xFF, "GetGPUDphyDrvPNStrStrobe - ",
                                "SetGPUDphyDrvPNStrStrobe - ", "RestoreGPUDphyDrvPNStrStrobe - "};
constexpr Strobe kAphyDrvStrobe{kConfigAphyDrv, State::kAphyDrvStrobe, 0xFF, "GetGPUAphyDrvPNStrStrobe - ",
                                "SetGPUAphyDrvPNStrStrobe - ", "RestoreGPUAphyDrvPNStrStrobe - "};

std::string configName(std::uint32_t config)
{
    return "UMCCONFIG_" + std::to_string(config);
}
} // namespace

namespace {
// The capture frame the strobe Gets share: `read` stores one UMC's word and returns its log lines.
template <class Read>
void captureStrobe(CTarsa21McControl& mc, const Strobe& strobe, std::int32_t* buffer, Read&& read)
{
    mc.EnsureSetUp();
    if (mc.m_nSavedSettingsFlags & strobe.flag)
        return;
    if (buffer != nullptr)
        *buffer = -1;
    for (std::uint32_t u = 0; u < CTarsa21McControl::kMaxUmcs; ++u) {
        if (!mc.IsTuningUmc(u))
            continue;
        std::uint32_t word = 0;
        mc.UMCCONFIG_read_UMC(strobe.config, &word, u);
        for (const std::string& line : read(u, word))
            logLine(strobe.get + std::string("UMC") + std::to_string(u) + line);
    }
    mc.m_nSavedSettingsFlags |= strobe.flag;
    if (strobe.config != kConfigStrobe)
        mc.m_nSavedSettingsFlags |= State::kStrengthStrobes;
}

// The Set and Restore frame: -1 composes from the capture, another value from itself; a value wider
// than the field is refused.
template <class Compose>
bool writeStrobe(CTarsa21McControl& mc, const Strobe& strobe, std::int32_t value, Compose&& compose)
{
    mc.EnsureSetUp();
    const bool restore = value == -1;
    if (!restore && (static_cast<std::uint32_t>(value) & ~strobe.fieldMask) != 0) {
        refuse(strobe.set, value);
        return false;
    }
    for (std::uint32_t u = 0; u < CTarsa21McControl::kMaxUmcs; ++u) {
        if (!mc.IsTuningUmc(u))
            continue;
        std::uint32_t old = 0;
        mc.UMCCONFIG_read_UMC(strobe.config, &old, u);
        const std::uint32_t word = compose(u, old, restore, static_cast<std::uint32_t>(value));
        mc.UMCCONFIG_write_UMC(strobe.config, word, u);
        logLine((restore ? strobe.restore : strobe.set) + std::string("UMC") + std::to_string(u) + " " +
                configName(strobe.config) + " : 0x" + Hex(word));
    }
    return true;
}

std::vector<std::string> channelLines(std::uint32_t config, std::uint32_t ch0, std::uint32_t ch1)
{
    return {" CH0: " + configName(config) + " : 0x" + Hex(ch0), " CH1: " + configName(config) + " : 0x" + Hex(ch1)};
}
} // namespace

void CTarsa21McControl::GetGPUVrefStrobe(std::int32_t* buffer)
{
    captureStrobe(*this, kGpuVrefStrobe, buffer, [&](std::uint32_t u, std::uint32_t word) {
        m_tuning.gpuVrefStrobe[u][0] = static_cast<std::int32_t>(word & 0x7F);
        m_tuning.gpuVrefStrobe[u][1] = static_cast<std::int32_t>((word >> 7) & 0x7F);
        return channelLines(kConfigStrobe, word & 0x7F, (word >> 7) & 0x7F);
    });
}

void CTarsa21McControl::GetDRAMVrefStrobe(std::int32_t* buffer)
{
    captureStrobe(*this, kDramVrefStrobe, buffer, [&](std::uint32_t u, std::uint32_t word) {
        m_tuning.dramVrefStrobe[u][0] = static_cast<std::int32_t>((word >> 14) & 0x7F);
        m_tuning.dramVrefStrobe[u][1] = static_cast<std::int32_t>((word >> 21) & 0x7F);
        return channelLines(kConfigStrobe, (word >> 14) & 0x7F, (word >> 21) & 0x7F);
    });
}

void CTarsa21McControl::GetGPUPTermStrobe(std::int32_t* buffer)
{
    captureStrobe(*this, kPTermStrobe, buffer, [&](std::uint32_t u, std::uint32_t word) {
        m_tuning.ptermStrobe[u] = static_cast<std::int32_t>((word >> 8) & 0xFF);
        return std::vector<std::string>{": " + configName(kConfigPTerm) + " : 0x" + Hex((word >> 8) & 0xFF)};
    });
}

void CTarsa21McControl::GetGPUDphyDrvPNStrStrobe(std::int32_t* buffer)
{
    captureStrobe(*this, kDphyDrvStrobe, buffer, [&](std::uint32_t u, std::uint32_t word) {
        m_tuning.dphyDrvStrobe[u] = static_cast<std::int32_t>((word >> 16) & 0xFF);
        return std::vector<std::string>{": " + configName(kConfigPTerm) + " : 0x" + Hex((word >> 16) & 0xFF)};
    });
}

void CTarsa21McControl::GetGPUAphyDrvPNStrStrobe(std::int32_t* buffer)
{
    captureStrobe(*this, kAphyDrvStrobe, buffer, [&](std::uint32_t u, std::uint32_t word) {
        m_tuning.aphyDrvStrobe[u][0] = static_cast<std::int32_t>((word >> 8) & 0xFF);
        m_tuning.aphyDrvStrobe[u][1] = static_cast<std::int32_t>(word >> 24);
        return channelLines(kConfigAphyDrv, (word >> 8) & 0xFF, word >> 24);
    });
}

bool CTarsa21McControl::SetAbsoluteGPUVrefStrobe(std::int32_t value)
{
    return writeStrobe(*this, kGpuVrefStrobe, value, [&](std::uint32_t u, std::uint32_t old, bool restore, std::uint32_t v) {
        const std::uint32_t ch0 = restore ? static_cast<std::uint32_t>(m_tuning.gpuVrefStrobe[u][0]) : v;
        const std::uint32_t ch1 = restore ? static_cast<std::uint32_t>(m_tuning.gpuVrefStrobe[u][1]) : v;
        return (old & 0xFFFFC000u) | ch1 << 7 | ch0;
    });
}

bool CTarsa21McControl::SetAbsoluteDRAMVrefStrobe(std::int32_t value)
{
    return writeStrobe(*this, kDramVrefStrobe, value, [&](std::uint32_t u, std::uint32_t old, bool restore, std::uint32_t v) {
        const std::uint32_t ch0 = restore ? static_cast<std::uint32_t>(m_tuning.dramVrefStrobe[u][0]) : v;
        const std::uint32_t ch1 = restore ? static_cast<std::uint32_t>(m_tuning.dramVrefStrobe[u][1]) : v;
        return (old & 0xF0003FFFu) | ch1 << 21 | ch0 << 14;
    });
}

bool CTarsa21McControl::SetGPUPTermStrobe(std::int32_t value)
{
    return writeStrobe(*this, kPTermStrobe, value, [&](std::uint32_t u, std::uint32_t old, bool restore, std::uint32_t v) {
        const std::uint32_t s = restore ? static_cast<std::uint32_t>(m_tuning.ptermStrobe[u]) : v;
        return (old & 0xFFFF00FFu) | s << 8;
    });
}

bool CTarsa21McControl::SetGPUDphyDrvPNStrStrobe(std::int32_t value)
{
    return writeStrobe(*this, kDphyDrvStrobe, value, [&](std::uint32_t u, std::uint32_t old, bool restore, std::uint32_t v) {
        const std::uint32_t s = restore ? static_cast<std::uint32_t>(m_tuning.dphyDrvStrobe[u]) : v;
        return (old & 0xFFFFu) | s << 24 | s << 16;
    });
}

bool CTarsa21McControl::SetGPUAphyDrvPNStrStrobe(std::int32_t value)
{
    return writeStrobe(*this, kAphyDrvStrobe, value, [&](std::uint32_t u, std::uint32_t, bool restore, std::uint32_t v) {
        const std::uint32_t s = restore ? static_cast<std::uint32_t>(m_tuning.aphyDrvStrobe[u][0]) : v;
        return s * 0x01010101u;
    });
}
