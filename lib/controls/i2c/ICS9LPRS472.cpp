// ICS9LPRS472 / 471 / 478 driver.
//
// Image (32 bytes, device id at byte 7, vendor at byte 8). Per PLL group: the M byte (M in bits 5..0,
// counter bits 2..1 in bits 7..6), the counter's bits 10..3, and the byte with counter bit 0 (bit 7)
// and the post-divider code (bits 3..0). Byte 12 bits 7..4 are the groups' programming enables.
// HT and SRC run at N x 48 / (M x P) when enabled, else at their nominal table value; graphics and
// south bridge run at K x N / (M x P) from the SRC stage K = PB x F(SRC) / 12.
#include "controls/i2c/ClockChipDrivers.h"

#include "controls/i2c/SMBUS.h"

#include <cmath>

namespace {
const int kPA[16] = {2, 3, 5, 15, 4, 6, 10, 30, 8, 12, 20, 60, 16, 24, 40, 120};
const int kPB[16] = {4, 3, 5, 15, 8, 6, 10, 30, 16, 12, 20, 60, 32, 24, 40, 120};
const int kPC[16] = {2, 3, 5, 7, 4, 6, 10, 14, 8, 12, 20, 28, 16, 24, 40, 56};
const double kH[32] = {133.33, 137.78, 142.22, 146.67, 151.11, 155.56, 160.0,  164.44, 168.89, 173.33, 177.78,
                       182.22, 186.67, 191.11, 195.56, 200.0,  200.0,  206.25, 212.5,  218.75, 225.0,  231.25,
                       237.5,  243.75, 250.0,  256.25, 262.5,  268.75, 275.0,  281.25, 287.5,  293.75};
const double kS[32] = {87.0,  87.87,  88.73,  89.6,  90.47,  91.33,  92.2,   93.07,  93.93,  94.8,   95.67,
                       96.53, 97.4,   98.27,  99.13, 100.0,  100.0,  100.87, 101.73, 102.6,  103.47, 104.33,
                       105.2, 106.07, 106.93, 107.8, 108.67, 109.53, 110.4,  111.27, 112.13, 113.0};
// M byte, counter byte, bit-0/post-divider byte, enable bit of each group.
const std::size_t kMByte[4] = {16, 21, 26, 29};
const std::size_t kNByte[4] = {17, 22, 27, 30};
const std::size_t kPByte[4] = {20, 25, 28, 31};
const std::uint8_t kEnable[4] = {0x80, 0x40, 0x20, 0x10};
// Output index -> group.
const int kGroupOf[4] = {CICS9LPRS472::Ht, CICS9LPRS472::Gfx, CICS9LPRS472::Src, CICS9LPRS472::Sb};
} // namespace

CICS9LPRS472::CICS9LPRS472(CSMBUS* smbus)
    : CClockChipWithOutputs(smbus, 32,
                            {{"HT Reference", 200, 500, 100},
                             {"GFX PCIE Reference", 100, 200, 80},
                             {"SRC PCIE Reference", 100, 200, 80},
                             {"SB PCIE Reference", 100, 200, 80}},
                            "ICS9LPR47X")
{
    ReadImageChunked();
    m_nDeviceIndex = 7;
    m_nVendorIndex = 8;
}

void CICS9LPRS472::SyncRegisters(bool write)
{
    if (write)
        WriteImageOnce();
    else
        ReadImageOnce();
}

bool CICS9LPRS472::Detect()
{
    if ((GetVendorByte() & 0x0F) != 1)
        return false;
    switch (GetDeviceByte()) {
    case 0x70:
        m_name = "ICS9LPRS472";
        return true;
    case 0x71:
        m_name = "ICS9LPRS471";
        return true;
    case 0x78:
        m_name = "ICS9LPRS478";
        return true;
    default:
        return false;
    }
}

int CICS9LPRS472::N(int g) const
{
    return m_image[kNByte[g]] * 8 + ((m_image[kMByte[g]] >> 6) & 3) * 2 + ((m_image[kPByte[g]] >> 7) & 1);
}

int CICS9LPRS472::M(int g) const
{
    return m_image[kMByte[g]] & 0x3F;
}

int CICS9LPRS472::Code(int g) const
{
    return m_image[kPByte[g]] & 0x0F;
}

void CICS9LPRS472::StoreN(int g, int n)
{
    m_image[kNByte[g]] = static_cast<std::uint8_t>(n >> 3);
    m_image[kMByte[g]] = static_cast<std::uint8_t>((m_image[kMByte[g]] & 0x3F) | ((n >> 1) & 3) << 6);
    m_image[kPByte[g]] = static_cast<std::uint8_t>((m_image[kPByte[g]] & 0x7F) | (n & 1) << 7);
}

void CICS9LPRS472::StoreM(int g, int m)
{
    m_image[kMByte[g]] = static_cast<std::uint8_t>((m_image[kMByte[g]] & 0xC0) | (m & 0x3F));
}

double CICS9LPRS472::SrcStage()
{
    return kPB[Code(Src)] * Frequency(Src) / 12.0;
}

// A divider of 0 reads as 0 MHz rather than dividing by zero.
double CICS9LPRS472::Frequency(int g)
{
    if (g == Ht || g == Src) {
        if (!(m_image[12] & kEnable[g]))
            return g == Ht ? kH[m_image[3] & 0x1F] : kS[m_image[4] & 0x1F];
        if (M(g) == 0)
            return 0.0;
        const int p = g == Ht ? kPA[Code(g)] : kPB[Code(g)];
        const float f = static_cast<float>(N(g)) * 48.0f / static_cast<float>(M(g) * p);
        return f;
    }
    if (M(g) == 0)
        return 0.0;
    return SrcStage() * N(g) / (M(g) * kPC[Code(g)]);
}

double CICS9LPRS472::GetCPUClock()
{
    return Frequency(Ht);
}

double CICS9LPRS472::GetPCIEClock()
{
    return Frequency(Gfx);
}

double CICS9LPRS472::GetSelectedPCIEClock()
{
    return kS[m_image[5] & 0x1F];
}

double CICS9LPRS472::GetSelectedCPUClock()
{
    return kH[m_image[3] & 0x1F];
}

double CICS9LPRS472::GetSelectedAuxClock()
{
    return kS[m_image[4] & 0x1F];
}

bool CICS9LPRS472::GetClock(int output, double* value)
{
    const bool ok = ValidOutput(output);
    if (value)
        *value = ok ? Frequency(kGroupOf[output]) : 0.0;
    return ok;
}

CICS9LPRS472::Ramp CICS9LPRS472::Setter(int g, bool restore, int target, bool percentForm, double percent)
{
    static const char* const names[4] = {"HT setter", "SRC setter", "GFX setter", "SB setter"};
    const char* who = names[g];
    const int m = M(g), n = N(g);
    if (m == 0)
        return Refuse(who, "the divider M is 0");
    double present = 0.0, k = 0.0, nominal = 0.0;
    int p = 0;
    if (g == Ht || g == Src) {
        p = g == Ht ? kPA[Code(g)] : kPB[Code(g)];
        present = static_cast<float>(n) * 48.0f / static_cast<float>(m * p);
        nominal = g == Ht ? kH[m_image[3] & 0x1F] : kS[m_image[4] & 0x1F];
    } else {
        p = kPC[Code(g)];
        k = SrcStage();
        present = k * n / (m * p);
        nominal = kS[m_image[g == Gfx ? 5 : 6] & 0x1F];
    }
    long t = 0;
    if (restore) {
        if (g != Ht && g != Src && k < 1e-9)
            return Refuse(who, "the SRC stage runs at 0 MHz");
        t = static_cast<long>(std::trunc(g == Ht || g == Src ? nominal * m * p / 48.0 : nominal * m * p / k));
    } else if (percentForm) {
        t = RoundHalfUp(n * (1 + percent / 100.0));
    } else {
        if (present < 1.0)
            return Refuse(who, "the present frequency is below 1 MHz");
        t = (long(target) * n) / static_cast<long>(std::trunc(present));
    }
    Pll pll;
    pll.n = n;
    pll.m = m;
    pll.ceiling = 1022;
    pll.storeN = [this, g](int v) { StoreN(g, v); };
    pll.storeM = [this, g](int v) { StoreM(g, v); };
    pll.enable = [this, g] { m_image[12] |= kEnable[g]; };
    pll.keepN = [](int nn, int mm) { return (nn * (mm - 1)) / mm; };
    return RunRamp(pll, t, who);
}

bool CICS9LPRS472::SetClock(int output, int target, bool restore)
{
    if (!ValidOutput(output))
        return false;
    if (!restore && !TargetInLimits(output, target))
        return false;
    const int g = kGroupOf[output];
    return RepeatSetter([&] { return Setter(g, restore, target, false, 0); });
}

bool CICS9LPRS472::AdjustCPUClock(bool restore, double percent)
{
    if (!restore && percent == 0.0)
        return true;
    return Setter(Ht, restore, 0, !restore, percent) == Ramp::Done;
}

bool CICS9LPRS472::AdjustPCIEClock(bool restore, double percent)
{
    if (!restore && percent == 0.0)
        return true;
    return Setter(Gfx, restore, 0, !restore, percent) == Ramp::Done;
}
