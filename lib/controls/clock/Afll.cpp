// The AFLL's programming: settings, decoder bus, calibration against the droop detector, voltage steps.
#include "controls/clock/Afll.h"

#include <cmath>
#include <iomanip>
#include <string>

#include "access/ToolLog.h"
#include "controls/clock/ClockLog.h"

using hvx::clock::DebugLine;

namespace {
const char* const kNames[17] = {"CLK2_spll_fsm_cntl_2", "CLK2_SPLL_FUSE1_BIN1", "CLK2_SPLL_FUSE1_BIN2",
                                "CLK2_SPLL_FUSE1_BIN3", "CLK2_SPLL_FUSE1_BIN4", "scale factor",
                                "CLK2_spll_field_2",    "CLK2_spll_field_4",    "CLK2_spll_field_7",
                                "gate control",         "CLK2_spll_field_9",    "CLK2_spll_field_10",
                                "CLK2_spll_field_11",   "CLK2_spll_field_12",   "CLK2_spll_field_13",
                                "CLK2_spll_field_14",   "CLK2_spll_fll_ro"};
} // namespace

AFLL::AFLL(hvx::access::GpuDevicePort* device, const std::uint32_t* registers, VddGfxReader vddGfx)
    : m_pDevice(device), m_vddGfx(std::move(vddGfx))
{
    for (int i = 0; i < 17; ++i)
        m_Registers[i] = registers ? registers[i] : 0;
    const std::uint32_t given = Read(5);
    if (given != 0)
        m_fScaleFactor = float(given * 0.000001);
    DebugLine() << "AFLL::AFLL() : Rladr Scaling factor : " << m_fScaleFactor << std::endl;
}

std::uint32_t AFLL::Read(std::uint32_t i) const
{
    return m_pDevice ? m_pDevice->MMRegRead32(m_Registers[i]) : 0;
}

void AFLL::Write(std::uint32_t i, std::uint32_t value) const
{
    if (m_pDevice)
        m_pDevice->MMRegWrite32(m_Registers[i], value);
}

void AFLL::Modify(std::uint32_t i, std::uint32_t clear, std::uint32_t set) const
{
    Write(i, (Read(i) & ~clear) | set);
}

std::int32_t AFLL::CeilFloat(double x)
{
    const auto whole = static_cast<std::int32_t>(x);
    return double(whole) != x ? whole + 1 : whole;
}

std::int16_t AFLL::VoltageCode(double volts)
{
    return static_cast<std::int16_t>((volts - 1.0) * 512);
}

std::optional<double> AFLL::ReadVddGfx(const char* operation) const
{
    std::optional<double> volts = m_vddGfx ? m_vddGfx() : std::nullopt;
    if (!volts) {
        CToolLog::Instance().Error << "AFLL::" << operation << " - no voltage control on the device" << std::endl;
        return std::nullopt;
    }
    if (*volts == 0.0) {
        CToolLog::Instance().Error << "AFLL::" << operation << " - no VDDGfx reading" << std::endl;
        return std::nullopt;
    }
    return volts;
}

bool AFLL::IsAfllMode()
{
    return (Read(10) >> 26) & 1;
}

bool AFLL::SetRladrCode(std::int32_t code)
{
    if (!FitsField(code)) {
        CToolLog::Instance().Error << "AFLL::SetRladrCode() : code " << code << " outside the RLADR field" << std::endl;
        return false;
    }
    Write(13, (Read(13) & 0xFE00FFFF) | ((std::uint32_t(code) & 0x1FF) << 16));
    DebugLine() << "AFLL::SetRladrCode() : 0x" << std::hex << (std::uint32_t(code) & 0xFFFF) << std::dec << std::endl;
    return true;
}

void AFLL::AppyTuningSettings()
{
    for (std::uint32_t i = 1; i <= 4; ++i) {
        const std::uint32_t value = (Read(i) & 0xF90F00FF) | 0x00A00A00;
        Write(i, value);
        DebugLine() << "AFLL::AppyTuningSettings() Write CLK2_SPLL_FUSE1_BIN" << i << " = 0x" << std::hex << value
                    << std::dec << std::endl;
    }
    const std::uint32_t r12 = (Read(12) & 0xFFC7FF1F) | 0x00380060;
    Write(12, r12);
    DebugLine() << "AFLL::AppyTuningSettings() Write CLK2_spll_field_11 = 0x" << std::hex << r12 << std::dec
                << std::endl;
    const std::uint32_t r15 = (Read(15) & ~0xE000u) | 0x6000u;
    Write(15, r15);
    DebugLine() << "AFLL::AppyTuningSettings() Write CLK2_spll_field_14 = 0x" << std::hex << (r15 & 0xFFFF) << std::dec
                << std::endl;
}

void AFLL::DecoderBusProgramming(std::uint8_t data, std::uint8_t address)
{
    auto field11 = [this](std::uint32_t clear, std::uint32_t set) {
        const std::uint32_t value = (Read(12) & ~clear) | set;
        Write(12, value);
        if (m_pDevice)
            m_pDevice->MicroSecondDelay(1);
        DebugLine() << "AFLL::DecoderBusProgramming() Write CLK2_spll_field_11 = 0x" << std::hex << value << std::dec
                    << std::endl;
    };
    field11(0, 1u << 22);
    field11(0, 1u << 23);
    const std::uint32_t r13 = (Read(13) & 0xFFFFC000u) | data | (std::uint32_t(address & 0x3F) << 8);
    Write(13, r13);
    DebugLine() << "AFLL::DecoderBusProgramming() Write CLK2_spll_field_12 = 0x" << std::hex << r13 << std::dec
                << std::endl;
    field11(0, 1u << 24);
    field11(1u << 24, 0);
    DebugLine() << "AFLL::DecoderBusProgramming() Read CLK2_spll_fll_ro = 0x" << std::hex << Read(16) << std::dec
                << std::endl;
}

void AFLL::ApplyCurveTuning()
{
    int gain[16];
    double sum = 0.0;
    for (int i = 0; i < 16; ++i) {
        const double step = std::min(7.0, 2.0 * i * i / 256 + 2.0);
        const double next = sum + step;
        gain[i] = int(std::trunc(next + 0.5)) - int(std::trunc(sum + 0.5));
        sum = next;
        DebugLine() << "AFLL::ApplyCurveTuning() Calculated shunt #" << i << "gain: " << gain[i] << std::endl;
    }
    for (int j = 0; j < 8; ++j) {
        const auto byte = static_cast<std::uint8_t>(0x88 | (gain[2 * j] & 7) | ((gain[2 * j + 1] & 7) << 4));
        DebugLine() << "AFLL::ApplyCurveTuning() Writing 0x" << std::hex << unsigned(byte) << std::dec
                    << " to dec_addr " << j << std::endl;
        DecoderBusProgramming(byte, static_cast<std::uint8_t>(j));
    }
}

bool AFLL::RunBTC()
{
    DebugLine() << "AFLL::RunBTC() Started" << std::endl;
    const std::optional<double> volts = ReadVddGfx("RunBTC()");
    if (!volts)
        return false;
    Modify(12, 0, 1u << 30);
    Modify(13, 0, 1u << 28);
    Modify(14, 0, 1u << 12);
    Modify(12, 0, 1u << 31);
    const std::int32_t ideal = VoltageCode(*volts);
    DebugLine() << "AFLL::RunBTC() Rldr_code_ideal : 0x" << std::hex << (std::uint32_t(ideal) & 0xFFFF) << std::dec
                << std::endl;
    auto code = static_cast<std::int32_t>(std::trunc((ideal + 512) * 1.05 - 512 + 0.5));
    if (!SetRladrCode(code))
        return false;
    Modify(14, 0, 1u << 8);
    Modify(13, 1u << 31, 0);
    auto fail = [] {
        CToolLog::Instance().Error << "AFLL::RunBTC() - droop detector did not change within the RLADR field"
                                   << std::endl;
        return false;
    };
    // Coarse search: one step at a time until the detector flips.
    std::uint32_t d = Droop();
    DebugLine() << "AFLL::RunBTC() Droop detected : " << d << std::endl;
    bool up = d == 0;
    do {
        code += up ? 1 : -1;
        if (!FitsField(code))
            return fail();
        SetRladrCode(code);
        if (m_pDevice)
            m_pDevice->MicroSecondDelay(1);
        d = Droop();
        DebugLine() << "AFLL::RunBTC() Droop detected : " << d << std::endl;
    } while (d != (up ? 1u : 0u));
    if (!up) {
        if (!SetRladrCode(++code))
            return fail();
    }
    // Fine search: 15 samples per code against a noisy detector.
    d = Droop();
    DebugLine() << "AFLL::RunBTC() Droop detected : " << d << std::endl;
    up = d == 0;
    bool droop = false;
    do {
        code += up ? 1 : -1;
        if (!FitsField(code))
            return fail();
        SetRladrCode(code);
        std::uint8_t sum = 0;
        for (int i = 0; i < 15; ++i) {
            if (m_pDevice)
                m_pDevice->MicroSecondDelay(1);
            sum = static_cast<std::uint8_t>(sum + Droop());
        }
        droop = sum / 15.0 > 0.5;
        DebugLine() << "AFLL::RunBTC() Droop detected : " << droop << std::endl;
    } while (droop != up);
    if (!up) {
        if (!SetRladrCode(++code))
            return fail();
    }
    const float scale = float((code + 1024.0) / (ideal + 1024.0)) * 0.99f;
    const std::int32_t final = CeilFloat((ideal + 1024) * double(scale)) - 1024;
    if (!SetRladrCode(final))
        return false;
    Modify(13, 0, 1u << 31);
    m_nRladrCode = static_cast<std::int16_t>(final);
    m_fScaleFactor = scale;
    DebugLine() << "AFLL::RunBTC() Complete. Calculated scale factor : " << scale << std::endl;
    return true;
}

bool AFLL::IsInitialized()
{
    return (Read(13) & (1u << 28)) && (Read(14) & (1u << 12)) && (Read(12) & (1u << 31)) &&
           ((Read(10) >> 16) & 0x303) == 0x103;
}

bool AFLL::ApplyFllSettings()
{
    const bool initialized = IsInitialized();
    if (initialized)
        DebugLine() << "AFLL::ApplyFllSettings() Already initialized" << std::endl;
    const std::optional<double> volts = ReadVddGfx("ApplyFllSettings()");
    if (!volts)
        return false;
    const auto code = static_cast<std::int32_t>(std::trunc((float(*volts) * m_fScaleFactor - 1.0) * 512.0));
    DebugLine() << "AFLL::ApplyFllSettings() RLDR code : 0x" << std::hex << (std::uint32_t(code) & 0xFFFF) << std::dec
                << std::endl;
    if (!FitsField(code)) {
        CToolLog::Instance().Error << "AFLL::ApplyFllSettings() - code " << code << " outside the RLADR field"
                                   << std::endl;
        return false;
    }
    const std::uint32_t field = std::uint32_t(code) & 0x1FF;
    auto logWrite = [](std::uint32_t i, std::uint32_t value) {
        DebugLine() << "AFLL::ApplyFllSettings() Write " << kNames[i] << " = 0x" << std::hex << value << std::dec
                    << std::endl;
    };
    if (initialized) {
        const std::uint32_t r13 = Read(13);
        if (((r13 >> 16) & 0x1FF) == field)
            return true;
        const std::uint32_t value = (r13 & 0xFE00FFFF) | (field << 16);
        Write(13, value);
        logWrite(13, value);
        return true;
    }
    auto step = [&](std::uint32_t i, std::uint32_t mask, std::uint32_t set, bool low16 = false) {
        const std::uint32_t value = (Read(i) & mask) | set;
        Write(i, value);
        logWrite(i, low16 ? value & 0xFFFF : value);
    };
    step(7, ~0x03000000u, 0x01000000u);
    step(8, 0x00FFFFFFu, 0x32000000u);
    step(0, 0xFFFF0000u, 0x8000u);
    step(13, 0xF600FFFFu, 0x90000000u | (field << 16));
    step(15, 0xFFFFFF00u, 0x88u, true);
    step(11, 0xFFFF03FFu, 0x400u);
    step(12, 0x3FF80000u, 0xC0016A8Fu);
    step(14, 0x0FFFEE00u, 0x20001110u);
    step(15, 0xFFFF00FFu, 0x7600u, true);
    step(10, 0xFC00FFFFu, 0x01030000u);
    step(6, 0xFFFFFFFFu, 0x20u);
    AppyTuningSettings();
    ApplyCurveTuning();
    m_bInitialized = true;
    return true;
}

bool AFLL::switchPLL(bool toAfll)
{
    // The settings the switch ends with need the supply reading: without one nothing is switched.
    if (toAfll && !ReadVddGfx("switchPLL()"))
        return false;
    const std::uint32_t r10 = Read(10);
    std::uint32_t bins[4];
    for (std::uint32_t i = 0; i < 4; ++i)
        bins[i] = Read(i + 1);
    auto logBins = [&] {
        for (std::uint32_t i = 0; i < 4; ++i)
            DebugLine() << "AFLL::switchPLL() Write CLK2_SPLL_FUSE1_BIN" << (i + 1) << " = 0x" << std::hex << bins[i]
                        << std::dec << std::endl;
    };
    if (toAfll) {
        const std::uint32_t value = r10 | (1u << 26);
        Write(10, value);
        DebugLine() << "AFLL::switchPLL() Switching to AFLL" << std::endl;
        for (std::uint32_t i = 0; i < 4; ++i) {
            bins[i] = (bins[i] & 0xF90F00FF) | 0x00A00A00;
            Write(i + 1, bins[i]);
        }
        Write(10, value);
        DebugLine() << "AFLL::switchPLL() Write CLK2_spll_field_9 = 0x" << std::hex << value << std::dec << std::endl;
        logBins();
        return ApplyFllSettings();
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        bins[i] = (bins[i] & 0xF90F00FF) | 0x02903800;
        Write(i + 1, bins[i]);
    }
    Write(10, r10 & ~(1u << 26));
    DebugLine() << "AFLL::switchPLL() Switched to PLL" << std::endl;
    logBins();
    return true;
}

void AFLL::PrepareClockChange()
{
    const std::uint32_t r6 = Read(6);
    const std::uint32_t r9 = Read(9);
    m_bSavedGate = (r9 >> 13) & 1;
    if (m_bSavedGate)
        Write(9, r9 & ~(1u << 13));
    Write(6, r6 | (1u << 5));
}

void AFLL::FinishClockChange()
{
    const std::uint32_t r6 = Read(6);
    const std::uint32_t r9 = Read(9);
    Write(6, r6 & ~(1u << 5));
    if (m_bSavedGate)
        Write(9, r9 | (1u << 13));
}

bool AFLL::UpdateAfllLdr(std::uint32_t stage, float volts)
{
    const std::uint32_t cur = Read(13);
    const std::int16_t vc = VoltageCode(volts);
    DebugLine() << "AFLL::UpdateAfllLdr() : 0x" << std::hex << (std::uint32_t(vc) & 0xFFFF) << std::dec << std::endl;
    auto logCode = [](const char* what, std::int32_t c) {
        DebugLine() << "AFLL::UpdateAfllLdr() " << what << " rladr_code : 0x" << std::hex << (std::uint32_t(c) & 0xFFFF)
                    << std::dec << "  (" << c << ")" << std::endl;
    };
    auto refuse = [](std::int32_t c) {
        CToolLog::Instance().Error << "AFLL::UpdateAfllLdr() - code " << c << " outside the RLADR field" << std::endl;
        return false;
    };
    switch (stage) {
    case 0: {
        m_nLastVoltageCode = vc;
        const std::int32_t c = CeilFloat((vc + 1034) * double(m_fScaleFactor) - 1024.0);
        if (!FitsField(c))
            return refuse(c);
        Write(13, (cur & 0x7E00FFFF) | ((std::uint32_t(c) & 0x1FF) << 16));
        logCode("PRE_VOLT_UP", c);
        break;
    }
    case 1: {
        const std::int32_t c = CeilFloat((m_nLastVoltageCode + 1024) * double(m_fScaleFactor) - 1024.0);
        if (!FitsField(c))
            return refuse(c);
        Write(13, ((cur & 0xFE00FFFF) | ((std::uint32_t(c) & 0x1FF) << 16) | 0x80000000u) & ~(1u << 27));
        if (m_pDevice)
            m_pDevice->MicroSecondDelay(30);
        logCode("POST_VOLT_UP", c);
        break;
    }
    case 2:
        DebugLine() << "AFLL::UpdateAfllLdr() PRE_VOLT_DOWN" << std::endl;
        break;
    case 3: {
        const std::int32_t c = CeilFloat((vc + 1024) * double(m_fScaleFactor) - 1024.0);
        if (!FitsField(c))
            return refuse(c);
        if (m_pDevice)
            m_pDevice->MicroSecondDelay(30);
        Write(13, (cur & 0xFE00FFFF) | ((std::uint32_t(c) & 0x1FF) << 16));
        logCode("POST_VOLT_DOWN", c);
        break;
    }
    default:
        break;
    }
    return true;
}
