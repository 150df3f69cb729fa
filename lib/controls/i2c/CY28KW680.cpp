// CY28KW680 driver.
//
// Image (17 bytes, one block transaction): byte 3 bits 2..0 the strap code FS (base B[FS]), bits 4..3 the
// graphics divisor select; byte 8 the SRC counter's low byte (counter 256 + byte 8); bytes 12/13 the CPU
// counter N (bit 8 in byte 13 bit 7) and divider M (byte 13 bits 6..0); byte 14 and byte 16 bit 7 the
// graphics counter G; byte 16 bits 2, 3, 4 the CPU, graphics and SRC programming enables.
#include "controls/i2c/ClockChipDrivers.h"

#include <cmath>

namespace {
const double kBase[7] = {266.67, 133.33, 200.0, 166.67, 333.33, 100.0, 400.0};
constexpr std::uint8_t kCpuEnable = 0x04, kGfxEnable = 0x08, kSrcEnable = 0x10;
constexpr double kSrcReference = 14.31818;

// B[FS], or 0 for the strap code the table lacks.
double baseOf(std::uint8_t byte3)
{
    const unsigned fs = byte3 & 7;
    return fs < 7 ? kBase[fs] : 0.0;
}
} // namespace

CCY28KW680::CCY28KW680(CSMBUS* smbus)
    : CClockChipWithOutputs(
          smbus, 17,
          {{"CPU Reference", 200, 500, 100}, {"ELNG Reference", 100, 200, 80}, {"SRC Reference", 100, 200, 80}},
          "CY28KW680")
{
    ReadImageOnce();
}

void CCY28KW680::SyncRegisters(bool write)
{
    if (write)
        WriteImageOnce();
    else
        ReadImageOnce();
}

bool CCY28KW680::Detect()
{
    return m_image[6] == 0x12 && m_image[7] == 0x08;
}

int CCY28KW680::CpuN() const
{
    return m_image[12] | ((m_image[13] >> 7) & 1) << 8;
}

int CCY28KW680::CpuM() const
{
    return m_image[13] & 0x7F;
}

int CCY28KW680::Gfx() const
{
    return m_image[14] | ((m_image[16] >> 7) & 1) << 8;
}

int CCY28KW680::GfxDivisor() const
{
    switch ((m_image[3] >> 3) & 3) {
    case 0:
        return 360;
    case 2:
        return 480;
    default:
        return 240;
    }
}

// A divider of 0 reads as 0 MHz rather than dividing by zero.
double CCY28KW680::GetCPUClock()
{
    if (!(m_image[16] & kCpuEnable))
        return 200.0;
    return CpuM() == 0 ? 0.0 : baseOf(m_image[3]) * CpuN() / CpuM();
}

double CCY28KW680::GetPCIEClock()
{
    if (!(m_image[16] & kGfxEnable))
        return 100.0;
    const float f = static_cast<float>(Gfx()) * 240.0f / static_cast<float>(GfxDivisor());
    return f;
}

double CCY28KW680::GetSrcClock()
{
    if (!(m_image[16] & kSrcEnable))
        return 100.0;
    const float f = static_cast<float>(256 + m_image[8]) * static_cast<float>(kSrcReference) / 64.0f;
    return f;
}

bool CCY28KW680::GetClock(int output, double* value)
{
    const bool ok = ValidOutput(output);
    double v = 0.0;
    if (output == 0)
        v = GetCPUClock();
    else if (output == 1)
        v = GetPCIEClock();
    else if (output == 2)
        v = GetSrcClock();
    if (value)
        *value = ok ? v : 0.0;
    return ok;
}

CCY28KW680::Ramp CCY28KW680::CpuSetter(bool restore, int target, bool percentForm, double percent)
{
    const char* who = "CPU setter";
    const double base = baseOf(m_image[3]);
    if (base == 0.0)
        return Refuse(who, "no base frequency for strap code 7");
    const int n = CpuN(), m = CpuM();
    if (m == 0)
        return Refuse(who, "the divider M is 0");
    long t = 0;
    if (restore) {
        t = static_cast<long>(std::trunc(m * 200.0 / base));
    } else if (percentForm) {
        t = RoundHalfUp(n * (1 + percent / 100.0));
    } else {
        const double present = base * n / m;
        if (present < 1.0)
            return Refuse(who, "the present frequency is below 1 MHz");
        t = (long(target) * n) / static_cast<long>(std::trunc(present));
    }
    Pll pll;
    pll.n = n;
    pll.m = m;
    pll.ceiling = 510;
    pll.storeN = [this](int v) {
        m_image[12] = static_cast<std::uint8_t>(v);
        m_image[13] = static_cast<std::uint8_t>((m_image[13] & 0x7F) | ((v >> 8) & 1) << 7);
    };
    pll.storeM = [this](int v) { m_image[13] = static_cast<std::uint8_t>((m_image[13] & 0x80) | (v & 0x7F)); };
    pll.enable = [this] { m_image[16] |= kCpuEnable; };
    pll.keepN = [](int nn, int mm) { return (nn * (mm - 1)) / mm; };
    pll.enableOnReduce = true;
    return RunRamp(pll, t, who);
}

CCY28KW680::Ramp CCY28KW680::CounterSteps(int from, int to, std::uint8_t enableBit,
                                          const std::function<void(int)>& store, const char* who)
{
    int v = from;
    while (v != to) {
        m_image[16] |= enableBit;
        v += v < to ? 1 : -1;
        store(v);
        if (!WriteImage())
            return Refuse(who, "the write of counter " + std::to_string(v) + " failed");
        Sleep(5);
    }
    return Ramp::Done;
}

CCY28KW680::Ramp CCY28KW680::GfxSetter(bool restore, int target, bool percentForm, double percent)
{
    const char* who = "ELNG setter";
    const int g = Gfx();
    long t = 0;
    if (restore) {
        const unsigned select = (m_image[3] >> 3) & 3;
        t = select == 0 ? 150 : select == 2 ? 200 : 100;
    } else if (percentForm) {
        t = std::min(511, RoundHalfUp(g * (1 + percent / 100.0)));
    } else {
        const double present = GetPCIEClock();
        if (present < 1.0)
            return Refuse(who, "the present frequency is below 1 MHz");
        t = std::min<long>(511, (long(target) * g) / static_cast<long>(std::trunc(present)));
    }
    if (t < 1)
        return Refuse(who, "no counter for the target");
    return CounterSteps(
        g, static_cast<int>(t), kGfxEnable,
        [this](int v) {
            m_image[14] = static_cast<std::uint8_t>(v);
            m_image[16] = static_cast<std::uint8_t>((m_image[16] & 0x7F) | ((v >> 8) & 1) << 7);
        },
        who);
}

// The SRC counter for a target: round(target x 64 / 14.31818); a restore goes to 100 MHz.
CCY28KW680::Ramp CCY28KW680::SrcSetter(bool restore, int target)
{
    const char* who = "SRC setter";
    const double mhz = restore ? 100.0 : target;
    const long counter = std::lround(mhz * 64.0 / kSrcReference);
    if (counter < 256 || counter > 511)
        return Refuse(who, "counter " + std::to_string(counter) + " is outside 256 to 511");
    return CounterSteps(
        256 + m_image[8], static_cast<int>(counter), kSrcEnable,
        [this](int v) { m_image[8] = static_cast<std::uint8_t>(v - 256); }, who);
}

bool CCY28KW680::SetClock(int output, int target, bool restore)
{
    if (!ValidOutput(output))
        return false;
    if (!restore && !TargetInLimits(output, target))
        return false;
    switch (output) {
    case 0:
        return RepeatSetter([&] { return CpuSetter(restore, target, false, 0); });
    case 1:
        return RepeatSetter([&] { return GfxSetter(restore, target, false, 0); });
    default:
        return RepeatSetter([&] { return SrcSetter(restore, target); });
    }
}

bool CCY28KW680::AdjustCPUClock(bool restore, double percent)
{
    if (!restore && percent == 0.0)
        return true;
    return CpuSetter(restore, 0, !restore, percent) == Ramp::Done;
}

bool CCY28KW680::AdjustPCIEClock(bool restore, double percent)
{
    if (!restore && percent == 0.0)
        return true;
    return GfxSetter(restore, 0, !restore, percent) == Ramp::Done;
}
