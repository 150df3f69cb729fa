// IDTCV166 driver.
//
// Image (26 bytes): byte 16 bit 0 and byte 17 the HT frequency in MHz (9 bits); byte 18 the graphics
// PCIe frequency in half-MHz units; byte 19 bit 3 the write enable every setter sets first.
#include "controls/i2c/ClockChipDrivers.h"

#include "access/ToolLog.h"
#include "controls/i2c/SMBUS.h"

#include <cmath>

CIDTCV166::CIDTCV166(CSMBUS* smbus)
    : CClockChipWithOutputs(smbus, 26,
                            {{"HT Reference", 200, 250, 100},
                             {"HT Interface", 200, 250, 100},
                             {"GFX PCIE Reference", 100, 200, 80},
                             {"GFX PCIE Interface", 2500, 5000, 2000}},
                            "IDTCV166")
{
    ReadImageChunked();
}

void CIDTCV166::SyncRegisters(bool write)
{
    if (write)
        WriteImageOnce();
    else
        ReadImageOnce();
}

bool CIDTCV166::Detect()
{
    return m_image[6] == 0x00 && m_image[7] == 0x05;
}

double CIDTCV166::GetCPUClock()
{
    return (m_image[16] & 1) << 8 | m_image[17];
}

double CIDTCV166::GetPCIEClock()
{
    return m_image[18] * 0.5;
}

bool CIDTCV166::GetClock(int output, double* value)
{
    const bool ok = ValidOutput(output);
    double v = 0.0;
    if (output == 0 || output == 1)
        v = GetCPUClock();
    else if (output == 2)
        v = GetPCIEClock();
    else if (output == 3)
        v = GetPCIEClock() * 25;
    if (value)
        *value = ok ? v : 0.0;
    return ok;
}

bool CIDTCV166::WriteEnable()
{
    m_image[19] |= 0x08;
    return m_pSMBUS && m_pSMBUS->BlockWrite(19, &m_image[19], kClockChipAddress, 1);
}

// Moves the HT value one MHz per step to `value` (which must fit its 9 bits).
bool CIDTCV166::HtSetter(int value)
{
    if (value < 0 || value > 0x1FF) {
        Refuse("HT setter", "the value " + std::to_string(value) + " does not fit 9 bits");
        return false;
    }
    if (!WriteEnable()) {
        Refuse("HT setter", "the write-enable write failed");
        return false;
    }
    int v = (m_image[16] & 1) << 8 | m_image[17];
    while (v != value) {
        v += v < value ? 1 : -1;
        m_image[17] = static_cast<std::uint8_t>(v);
        m_image[16] = static_cast<std::uint8_t>((m_image[16] & 0xFE) | ((v >> 8) & 1));
        if (!m_pSMBUS->BlockWrite(16, &m_image[16], kClockChipAddress, 2)) {
            Refuse("HT setter", "the write of " + std::to_string(v) + " failed");
            return false;
        }
        Sleep(5);
    }
    return true;
}

// Moves the graphics register (half-MHz units) one unit per step to `value` (8 bits).
bool CIDTCV166::GfxSetter(int value)
{
    if (value < 0 || value > 0xFF) {
        Refuse("GFX setter", "the value " + std::to_string(value) + " does not fit 8 bits");
        return false;
    }
    if (!WriteEnable()) {
        Refuse("GFX setter", "the write-enable write failed");
        return false;
    }
    int v = m_image[18];
    while (v != value) {
        v += v < value ? 1 : -1;
        m_image[18] = static_cast<std::uint8_t>(v);
        if (!m_pSMBUS->BlockWrite(18, &m_image[18], kClockChipAddress, 1)) {
            Refuse("GFX setter", "the write of " + std::to_string(v) + " failed");
            return false;
        }
        Sleep(5);
    }
    return true;
}

bool CIDTCV166::SetClock(int output, int target, bool restore)
{
    if (!ValidOutput(output))
        return false;
    if (!restore && !TargetInLimits(output, target))
        return false;
    bool ok = false;
    if (output <= 1)
        ok = HtSetter(restore ? static_cast<int>(std::trunc(GetSelectedCPUClock())) : target);
    else
        ok = GfxSetter(restore ? static_cast<int>(std::trunc(2 * GetSelectedPCIEClock()))
                               : 2 * (output == 3 ? target / 25 : target));
    if (!ok)
        return false;
    Sleep(1);
    return true;
}

bool CIDTCV166::AdjustCPUClock(bool restore, double percent)
{
    if (!restore && percent == 0.0)
        return true;
    const int value = restore ? static_cast<int>(std::trunc(GetSelectedCPUClock()))
                              : static_cast<int>(std::ceil(GetCPUClock() * (1 + percent / 100.0)));
    return HtSetter(value);
}

bool CIDTCV166::AdjustPCIEClock(bool restore, double percent)
{
    if (!restore && percent == 0.0)
        return true;
    const int value = restore ? static_cast<int>(std::trunc(2 * GetSelectedPCIEClock()))
                              : static_cast<int>(std::ceil(m_image[18] * (1 + percent / 100.0)));
    return GfxSetter(value);
}
