// ICS951461 and ICS951462 drivers.
//
// Image (21 bytes): byte 0 bits 3..0 CPU select, bit 5 south-bridge select bit 4; byte 5 bits 3..0 the
// south-bridge select; byte 9 bits 3..0 PCIe select; byte 10 bit 7 programming enable; bytes 11/12 and
// 15/16 the CPU and PCIe PLLs (M in bits 5..0, counter bits 8 and 9 in bits 7 and 6, bits 7..0 in the
// next byte); byte 19 the post-divider codes (CPU high nibble, PCIe low nibble).
// F = (N + 8) x 14.318 / ((M + 2) x P).
#include "controls/i2c/ClockChipDrivers.h"

#include "access/RegFunctions.h"
#include "controls/i2c/SMBUS.h"

#include <cmath>

namespace {
const int kP1[16] = {2, 3, 5, 15, 4, 6, 10, 30, 8, 12, 20, 60, 16, 24, 40, 120};
const int kP2[16] = {2, 3, 5, 7, 4, 6, 10, 14, 8, 12, 20, 28, 16, 24, 40, 56};
const double kN1[16] = {266.67, 133.33, 200.0, 166.67, 333.33, 100.0, 400.0, 999.99,
                        293.33, 146.67, 240.0, 200.0,  400.0,  105.0, 420.0, 999.99};
const double kHt[16] = {0.0,   0.0,   230.0, 240.0, 100.0, 133.33, 166.67, 200.0,
                        250.0, 260.0, 270.0, 280.0, 102.0, 136.0,  170.0,  204.0};
const double kN2[16] = {100.0, 105.0, 110.0, 115.0, 120.0, 125.0, 130.0, 135.0,
                        100.0, 105.0, 110.0, 115.0, 120.0, 125.0, 130.0, 135.0};
constexpr double kReference = 14.318;
} // namespace

CICS951461::CICS951461(CSMBUS* smbus)
    : CICS951461(smbus,
                 {{"CPU Reference", 200, 500, 100},
                  {"CPU Interface", 800, 2000, 400},
                  {"GFX PCIE Reference", 100, 200, 80},
                  {"GFX PCIE Interface", 2500, 5000, 2000},
                  {"SB PCIE Reference", 100, 107, 100},
                  {"SB PCIE Interface", 2500, 2675, 2500}},
                 "ICS951461", 0x61, kN1)
{
}

CICS951461::CICS951461(CSMBUS* smbus, std::vector<Output> outputs, const char* name, std::uint8_t deviceId,
                       const double* cpuTable)
    : CClockChipWithOutputs(smbus, 21, std::move(outputs), name), m_deviceId(deviceId), m_cpuTable(cpuTable)
{
    ReadImageChunked();
}

CICS951462::CICS951462(CSMBUS* smbus)
    : CICS951461(smbus,
                 {{"HT Reference", 200, 500, 100},
                  {"HT Interface", 200, 500, 100},
                  {"GFX PCIE Reference", 100, 200, 80},
                  {"GFX PCIE Interface", 2500, 5000, 2000},
                  {"SB PCIE Reference", 100, 107, 100},
                  {"SB PCIE Interface", 2500, 2675, 2500}},
                 "ICS951462", 0x62, kHt)
{
}

void CICS951461::SyncRegisters(bool write)
{
    if (write)
        WriteImageOnce();
    else
        ReadImageOnce();
}

bool CICS951461::Detect()
{
    return m_image[6] == m_deviceId && (m_image[7] & 0x0F) == 1;
}

CICS951461::Pll CICS951461::GroupPll(Group group)
{
    const std::size_t mByte = group == Group::Cpu ? 11 : 15;
    Pll pll;
    pll.n = m_image[mByte + 1] | ((m_image[mByte] >> 7) & 1) << 8 | ((m_image[mByte] >> 6) & 1) << 9;
    pll.m = m_image[mByte] & 0x3F;
    pll.ceiling = 1022;
    pll.storeN = [this, mByte](int n) {
        m_image[mByte + 1] = static_cast<std::uint8_t>(n);
        m_image[mByte] = static_cast<std::uint8_t>((m_image[mByte] & 0x3F) | ((n >> 8) & 1) << 7 | ((n >> 9) & 1) << 6);
    };
    pll.storeM = [this, mByte](int m) {
        m_image[mByte] = static_cast<std::uint8_t>((m_image[mByte] & 0xC0) | (m & 0x3F));
    };
    pll.enable = [this] { EnableProgramming(true); };
    pll.keepN = [](int n, int m) { return ((n + 8) * (m + 1)) / (m + 2) - 8; };
    return pll;
}

double CICS951461::GroupFrequency(Group group)
{
    const Pll pll = GroupPll(group);
    const int p = group == Group::Cpu ? kP1[m_image[19] >> 4] : kP2[m_image[19] & 0x0F];
    const float f =
        static_cast<float>(pll.n + 8) * static_cast<float>(kReference) / static_cast<float>((pll.m + 2) * p);
    return f;
}

double CICS951461::GetCPUClock()
{
    return GroupFrequency(Group::Cpu);
}

double CICS951461::GetPCIEClock()
{
    return GroupFrequency(Group::Pcie);
}

double CICS951461::GetSelectedCPUClock()
{
    return m_cpuTable[m_image[0] & 0x0F];
}

double CICS951461::GetSelectedPCIEClock()
{
    return kN2[m_image[9] & 0x0F];
}

int CICS951461::GetAuxClockMode()
{
    if (!(m_image[0] & 0x20))
        return 0;
    return (m_image[5] & 0x08) ? 2 : 1;
}

double CICS951461::GetSelectedAuxClock()
{
    const unsigned value = ((m_image[0] >> 5) & 1) << 4 | (m_image[5] & 0x0F);
    return 100.0 + (value & 7);
}

bool CICS951461::GetClock(int output, double* value)
{
    double v = 0.0;
    const bool ok = ValidOutput(output);
    switch (ok ? output : -1) {
    case 0:
        v = GetCPUClock();
        break;
    case 1:
        v = GetCPUClock() * (CpuOutputFactorIsFour() ? 4 : 1);
        break;
    case 2:
        v = GetPCIEClock();
        break;
    case 3:
        v = GetPCIEClock() * 25;
        break;
    case 4:
        v = GetSelectedAuxClock();
        break;
    case 5:
        v = GetSelectedAuxClock() * 25;
        break;
    default:
        break;
    }
    if (value)
        *value = v;
    return ok;
}

bool CICS951461::SetAuxCode(std::uint8_t code)
{
    m_image[0] = static_cast<std::uint8_t>((m_image[0] & ~0x20) | ((code >> 4) & 1) << 5);
    m_image[5] = static_cast<std::uint8_t>((m_image[5] & 0xF0) | (code & 0x0F));
    return WriteImageChunked();
}

void CICS951461::SetAuxClockCode(std::uint8_t code)
{
    SetAuxCode(code);
}

void CICS951461::SetAuxClockMode(int mode)
{
    switch (mode) {
    case 0:
        m_image[0] &= ~0x20;
        m_image[5] &= ~0x08;
        break;
    case 1:
        m_image[0] |= 0x20;
        m_image[5] &= ~0x08;
        break;
    case 2:
        m_image[0] |= 0x20;
        m_image[5] |= 0x08;
        break;
    default:
        break;
    }
    WriteImageChunked();
}

bool CICS951461::SetAux(std::uint8_t code)
{
    if (!BeforeSetter())
        return false;
    return SetAuxCode(code);
}

void CICS951462::SetAuxClockCode(std::uint8_t code)
{
    if (BeforeSetter())
        CICS951461::SetAuxClockCode(code);
}

void CICS951462::SetAuxClockMode(int mode)
{
    if (BeforeSetter())
        CICS951461::SetAuxClockMode(mode);
}

bool CICS951462::BeforeSetter()
{
    m_image[6] |= 0x80;
    return m_pSMBUS && m_pSMBUS->BlockWrite(6, &m_image[6], kClockChipAddress, 1);
}

CICS951461::Ramp CICS951461::Setter(Group group, bool restore, int target, bool percentForm, double percent)
{
    const char* who = group == Group::Cpu ? "CPU setter" : "PCIE setter";
    Pll pll = GroupPll(group);
    const int p = group == Group::Cpu ? kP1[m_image[19] >> 4] : kP2[m_image[19] & 0x0F];
    const double nominal = group == Group::Cpu ? m_cpuTable[m_image[0] & 0x07] : kN2[m_image[9] & 0x07];
    if (restore) {
        // The nominal value must be one the reference output offers (not 999.99, not 0.0).
        if (!TargetInLimits(group == Group::Cpu ? 0 : 2, nominal))
            return Refuse(who, "no valid nominal frequency to restore");
    }
    const double present = GroupFrequency(group);
    if (!restore && !percentForm && present < 1.0)
        return Refuse(who, "the present frequency is below 1 MHz");
    long t = 0;
    if (restore)
        t = static_cast<long>(std::trunc(nominal * (pll.m + 2) * p / kReference - 8));
    else if (percentForm)
        t = RoundHalfUp((pll.n + 8) * (1 + percent / 100.0) - 8);
    else
        t = (long(target) * (pll.n + 8)) / static_cast<long>(std::trunc(present)) - 8;
    if (!BeforeSetter())
        return Refuse(who, "the byte-6 write failed");
    if (group == Group::Cpu && PreparesNorthBridge() && !percentForm)
        PrepareNorthBridge(restore ? static_cast<int>(std::trunc(nominal)) : target);
    return RunRamp(pll, t, who);
}

bool CICS951461::SetClock(int output, int target, bool restore)
{
    if (!ValidOutput(output))
        return false;
    if (!restore && !TargetInLimits(output, target))
        return false;
    switch (output) {
    case 0:
    case 1: {
        const int t = output == 1 && CpuOutputFactorIsFour() ? target / 4 : target;
        return RepeatSetter([&] { return Setter(Group::Cpu, restore, t, false, 0); });
    }
    case 2:
    case 3: {
        const int t = output == 3 ? target / 25 : target;
        return RepeatSetter([&] { return Setter(Group::Pcie, restore, t, false, 0); });
    }
    default: {
        const int mhz = output == 5 ? target / 25 : target;
        if (!SetAux(restore ? 0 : static_cast<std::uint8_t>((mhz - 100) & 0xFF)))
            return false;
        Sleep(1);
        return true;
    }
    }
}

bool CICS951461::AdjustCPUClock(bool restore, double percent)
{
    if (!restore && percent == 0.0)
        return true;
    return Setter(Group::Cpu, restore, 0, !restore, percent) == Ramp::Done;
}

bool CICS951461::AdjustPCIEClock(bool restore, double percent)
{
    if (!restore && percent == 0.0)
        return true;
    return Setter(Group::Pcie, restore, 0, !restore, percent) == Ramp::Done;
}

void CICS951461::PrepareNorthBridge(int mhz)
{
    const std::uint32_t v = NB_ReadHiddenFuncReg(0, 0, 0, 0x44);
    if (!(v & 0x10000)) {
        const std::uint32_t r = (v & 0xFFFE0FFFu) | ((v & 0xF0000000u) >> 16);
        NB_WriteHiddenFuncReg(0, 0, 0, 0x44, r);
        NB_WriteHiddenFuncReg(0, 0, 0, 0x44, r | 0x10000);
        Sleep(1);
        const std::uint32_t s = r | 0x10000;
        for (std::uint32_t k = 1; k <= 3; ++k) {
            if (((s + k * 0x1000) & 0xF000) == 0)
                break;
            NB_WriteHiddenFuncReg(0, 0, 0, 0x44, s + k * 0x1000);
            if (k < 3)
                Sleep(1);
        }
    }
    std::uint16_t vendor2 = 0, vendor3 = 0;
    PCI_readword(0, 0, 0x10, 0, &vendor2);
    PCI_readword(0, 0, 0x18, 0, &vendor3);
    const int threshold = vendor2 == 0x1002 && vendor3 == 0x1002 ? 266 : 200;
    std::uint32_t reg = NB_ReadIndRegC8(0x1C);
    if (mhz > threshold)
        reg &= ~0x200000u;
    else
        reg |= 0x200000u;
    NB_WriteIndRegC8(0x1C, reg);
}
