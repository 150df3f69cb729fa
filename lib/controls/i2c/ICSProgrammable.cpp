// Clock-generator base: output-index checks, limits, the shared counter ramp and the part search.
#include "controls/i2c/ICSProgrammable.h"

#include "access/ToolLog.h"
#include "controls/i2c/ClockChipDrivers.h"
#include "controls/i2c/SMBUS.h"
#include "pci/PlatformService.h"

#include <cmath>
#include <memory>

bool CICSProgrammable::SetClock(int, int, bool)
{
    return false;
}

bool CICSProgrammable::GetClock(int, double* value)
{
    if (value)
        *value = 0.0;
    return false;
}

bool CICSProgrammable::GetDefaultClock(int, int* value)
{
    if (value)
        *value = 0;
    return false;
}

bool CICSProgrammable::GetMaxClock(int, int* value)
{
    if (value)
        *value = 0;
    return false;
}

bool CICSProgrammable::GetMinClock(int, int* value)
{
    if (value)
        *value = 0;
    return false;
}

bool CICSProgrammable::GetClockName(int, const char** name)
{
    if (name)
        *name = nullptr;
    return false;
}

void CICSProgrammable::EnableProgramming(bool enable)
{
    if (m_image.size() <= 10)
        return;
    if (enable)
        m_image[10] |= 0x80;
    else
        m_image[10] &= 0x7F;
}

std::uint8_t CICSProgrammable::GetVendorByte() const
{
    return m_nVendorIndex >= 0 && std::size_t(m_nVendorIndex) < m_image.size() ? m_image[m_nVendorIndex] : 0;
}

std::uint8_t CICSProgrammable::GetDeviceByte() const
{
    return m_nDeviceIndex >= 0 && std::size_t(m_nDeviceIndex) < m_image.size() ? m_image[m_nDeviceIndex] : 0;
}

void CICSProgrammable::Sleep(int milliseconds)
{
    CPlatformServiceHWService::Instance().Delay(milliseconds);
}

int CICSProgrammable::RoundHalfUp(double value)
{
    const double whole = std::trunc(value);
    return static_cast<int>(whole) + (value - whole >= 0.5 ? 1 : 0);
}

CICSProgrammable::Ramp CICSProgrammable::Refuse(const char* who, const std::string& why)
{
    CToolLog::Instance().Error << m_name << "::" << who << " - " << why << std::endl;
    return Ramp::Failed;
}

bool CICSProgrammable::TargetInLimits(int output, double target)
{
    int low = 0, high = 0;
    GetMinClock(output, &low);
    GetMaxClock(output, &high);
    if (target >= low && target <= high)
        return true;
    CToolLog::Instance().Error << m_name << "::SetClock - " << target << " MHz is outside " << low << " to " << high
                               << " MHz of output " << output << std::endl;
    return false;
}

CICSProgrammable::Ramp CICSProgrammable::RunRamp(Pll& pll, long target, const char* who)
{
    if (target > pll.ceiling) {
        if (pll.m > 1) {
            const int n = pll.keepN(pll.n, pll.m);
            pll.storeM(pll.m - 1);
            pll.storeN(n);
            if (pll.enableOnReduce)
                pll.enable();
            if (!WriteImage())
                return Refuse(who, "the divider write failed");
            Sleep(5);
            return Ramp::Lowered;
        }
        target = pll.ceiling + 1;
    }
    if (target < 1)
        return Refuse(who, "no counter for the target (" + std::to_string(target) + ")");
    int n = pll.n;
    while (n != target) {
        pll.enable();
        n += n < target ? 1 : -1;
        pll.storeN(n);
        if (!WriteImage())
            return Refuse(who, "the write of counter " + std::to_string(n) + " failed");
        Sleep(5);
    }
    return Ramp::Done;
}

bool CICSProgrammable::RepeatSetter(const std::function<Ramp()>& setter)
{
    // Each Lowered step lowers M by one, so this ends at the latest when M reaches 1.
    for (;;) {
        const Ramp r = setter();
        if (r == Ramp::Failed)
            return false;
        if (r == Ramp::Done)
            break;
    }
    Sleep(1);
    return true;
}

// ---- Part search.
std::vector<CClockChip::Factory>& CClockChip::Candidates()
{
    static std::vector<Factory> candidates = {
        [](CSMBUS* s) -> CICSProgrammable* { return new CICS951461(s); },
        [](CSMBUS* s) -> CICSProgrammable* { return new CICS951462(s); },
        [](CSMBUS* s) -> CICSProgrammable* { return new CICS9LPRS472(s); },
        [](CSMBUS* s) -> CICSProgrammable* { return new CIDTCV166(s); },
        [](CSMBUS* s) -> CICSProgrammable* { return new CCY28KW680(s); },
        [](CSMBUS* s) -> CICSProgrammable* { return new CSLG8LP622(s); },
    };
    return candidates;
}

CClockChip::CClockChip()
{
    try {
        CSMBUSManager& manager = CSMBUSManager::Instance();
        for (int index = 0; index < manager.GetSMBUSCount(); ++index) {
            CSMBUS* smbus = manager.GetSMBUS(index);
            for (const Factory& make : Candidates()) {
                std::unique_ptr<CICSProgrammable> chip(make(smbus));
                if (chip->Detect()) {
                    m_pChip = chip.release();
                    return;
                }
            }
        }
    } catch (...) {
        // Anything thrown ends the search without a driver.
    }
}

CClockChip::~CClockChip()
{
    delete m_pChip;
}

bool CClockChip::GetClockChip(CICSProgrammable** chip) const
{
    if (chip)
        *chip = m_pChip;
    return m_pChip != nullptr;
}
