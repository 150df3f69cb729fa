// SLG8LP622 driver.
//
// Image (29 bytes, each at command 0x80 | index): byte 3 the HT code (table T1), byte 4 the PCIe code of
// table T2, byte 6 that of table T3, byte 8 the identification 6, byte 18 bits 2, 1, 0 choose T3/byte 6
// instead of T2/byte 4 for the graphics, SRC and south-bridge outputs. −1 marks codes without a frequency.
#include "controls/i2c/ClockChipDrivers.h"

#include "controls/i2c/SMBUS.h"

namespace {
constexpr double X = -1.0;
const double kT1[32] = {X,      X,      X,      X,      X,      X,      160.18, 164.21, 168.24, 174.06, 178.08,
                        182.11, 186.14, 191.95, 195.98, 200.01, 200.01, 206.27, 212.09, 218.35, 226.41, 232.22,
                        238.04, 244.3,  250.12, 256.38, 262.2,  268.02, 276.07, 281.89, 288.15, 293.97};
const double kT2[32] = {X,      X,      X,      X,      X,      X,      X,      X,      X,      X,      X,
                        X,      X,      97.99,  98.99,  100.0,  100.0,  101.12, 102.02, 103.14, 103.14, 104.03,
                        105.15, 106.04, 107.16, 108.06, 108.95, 110.07, 110.07, 110.97, X,      X};
const double kT3[32] = {X, X, X, X, 87.1, 91.16, 95.93, 99.99, 106.19, 113.11, 119.08, 125.05, 131.25, 138.17, X, X,
                        X, X, X, X, X,    X,     X,     X,     X,      X,      X,      X,      X,      X,      X, X};
constexpr std::size_t kImageLength = 29;
} // namespace

CSLG8LP622::CSLG8LP622(CSMBUS* smbus)
    : CClockChipWithOutputs(smbus, kImageLength,
                            {{"HT Reference", 201, 294, 160},
                             {"GFX PCIE Reference", 100, 111, 98},
                             {"SRC PCIE Reference", 100, 111, 98},
                             {"SB PCIE Reference", 100, 111, 98}},
                            "SLG8LP622")
{
    ReadImageBytes();
    m_powerOn = m_image;
}

// A byte whose read fails keeps what the image held.
bool CSLG8LP622::ReadImageBytes()
{
    bool ok = m_pSMBUS != nullptr;
    for (std::size_t i = 0; m_pSMBUS && i < kImageLength; ++i)
        ok = m_pSMBUS->ByteDataRead(static_cast<std::uint8_t>(0x80 | i), &m_image[i], kClockChipAddress) && ok;
    return ok;
}

bool CSLG8LP622::WriteImage()
{
    if (!m_pSMBUS)
        return false;
    for (std::size_t i = 0; i < kImageLength; ++i)
        if (!m_pSMBUS->ByteDataWrite(static_cast<std::uint8_t>(0x80 | i), m_image[i], kClockChipAddress))
            return false;
    return true;
}

void CSLG8LP622::SyncRegisters(bool write)
{
    if (write)
        WriteImage();
    else
        ReadImageBytes();
}

bool CSLG8LP622::Detect()
{
    return m_image[8] == 6;
}

std::pair<const double*, std::size_t> CSLG8LP622::PcieSource(int output)
{
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (3 - output)); // output 1: bit 2 ... 3: bit 0
    return (m_image[18] & bit) ? std::make_pair(kT3, std::size_t(6)) : std::make_pair(kT2, std::size_t(4));
}

bool CSLG8LP622::GetClock(int output, double* value)
{
    const bool ok = ValidOutput(output);
    double v = 0.0;
    if (output == 0) {
        v = kT1[m_image[3] & 0x1F];
    } else if (ok) {
        const auto [table, byte] = PcieSource(output);
        v = table[m_image[byte] & 0x1F];
    }
    if (value)
        *value = ok ? v : 0.0;
    return ok;
}

double CSLG8LP622::GetCPUClock()
{
    double v = 0.0;
    GetClock(0, &v);
    return v;
}

double CSLG8LP622::GetPCIEClock()
{
    double v = 0.0;
    GetClock(1, &v);
    return v;
}

bool CSLG8LP622::TableSetter(const double* table, std::size_t byte, bool restore, int target)
{
    int code = -1;
    if (restore) {
        code = m_powerOn[byte] & 0x1F;
        if (table[code] <= 0.0) {
            Refuse("table setter", "the power-on code " + std::to_string(code) + " has no frequency");
            return false;
        }
    } else {
        for (int c = 31; c >= 0; --c)
            if (table[c] > 0.0 && table[c] < target) {
                code = c;
                break;
            }
        if (code < 0) {
            Refuse("table setter", "no table frequency below " + std::to_string(target) + " MHz");
            return false;
        }
    }
    m_image[byte] = static_cast<std::uint8_t>((m_image[byte] & 0xE0) | code);
    if (!WriteImage()) {
        Refuse("table setter", "the image write failed");
        return false;
    }
    return true;
}

bool CSLG8LP622::SetClock(int output, int target, bool restore)
{
    if (!ValidOutput(output))
        return false;
    if (!restore && !TargetInLimits(output, target))
        return false;
    bool ok = false;
    if (output == 0) {
        ok = TableSetter(kT1, 3, restore, target);
    } else {
        const auto [table, byte] = PcieSource(output);
        ok = TableSetter(table, byte, restore, target);
    }
    if (!ok)
        return false;
    Sleep(1);
    return true;
}
