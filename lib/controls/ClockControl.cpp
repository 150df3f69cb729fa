// The clock-control base: every query unsupported, the data interface empty, and the fixed-point decoder.
#include "controls/ClockControl.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "access/ToolLog.h"

std::ostream& operator<<(std::ostream& out, const ClockReadFlags&)
{
    return out << "Nothing here..";
}

std::uint32_t CClockControl::GetSocClock(std::uint32_t& /*frequency*/)
{
    return 0;
}

std::ostream& operator<<(std::ostream& out, const ClockOptions& options)
{
    return out << "RestoreClocks = " << unsigned(options.RestoreClocks != 0)
               << ", UseNearest = " << unsigned(options.UseNearest != 0);
}

bool CClockControl::SetClocks(std::uint32_t, std::uint32_t*, std::uint32_t, std::uint32_t*, std::uint32_t, ClockOptions)
{
    return false;
}
bool CClockControl::GetClocks(std::uint32_t*, std::uint32_t*, ClockReadFlags, bool)
{
    return false;
}
bool CClockControl::GetDefaultClocks(std::uint32_t*, std::uint32_t*)
{
    return false;
}
std::uint32_t CClockControl::GetPLLDFSCount()
{
    return 0;
}
bool CClockControl::GetPLLDFSClockId(std::uint32_t, std::uint32_t*)
{
    return false;
}
std::uint32_t CClockControl::QueryClock(std::uint32_t)
{
    return 0;
}
bool CClockControl::SetClk(std::uint32_t, std::uint32_t)
{
    return false;
}
bool CClockControl::SetClk(std::uint32_t, std::uint32_t, std::uint32_t)
{
    return false;
}
bool CClockControl::GetClk(std::uint32_t, std::uint32_t*)
{
    return false;
}
bool CClockControl::GetClkDivider(std::uint32_t, std::uint32_t*)
{
    return false;
}
bool CClockControl::SetClkDivider(std::uint32_t, std::uint32_t)
{
    return false;
}
bool CClockControl::GetClkStatus(std::uint32_t, std::uint32_t*)
{
    return false;
}
bool CClockControl::GetPLLName(std::uint32_t, char*, std::uint32_t)
{
    return false;
}
bool CClockControl::SetClockReadOptions(ClockReadFlags)
{
    return true;
}
bool CClockControl::GetClockName(std::uint32_t, char*, std::uint32_t)
{
    return false;
}
bool CClockControl::GetCounterClk(std::uint32_t, std::uint32_t*)
{
    return false;
}
bool CClockControl::SetSCLK(std::uint32_t)
{
    return false;
}
bool CClockControl::GetSCLK(std::uint32_t*)
{
    return false;
}
bool CClockControl::SetMCLK(std::uint32_t)
{
    return false;
}
bool CClockControl::GetMCLK(std::uint32_t*)
{
    return false;
}
bool CClockControl::GetDCLK(std::uint32_t*)
{
    return false;
}
bool CClockControl::SetDCLKDivider(std::uint32_t)
{
    return false;
}
bool CClockControl::GetVCLK(std::uint32_t*)
{
    return false;
}
bool CClockControl::SetVCLKDivider(std::uint32_t)
{
    return false;
}
bool CClockControl::SetDISPCLK(std::uint32_t)
{
    return false;
}
bool CClockControl::SetDISPCLKDivider(std::uint32_t)
{
    return false;
}
bool CClockControl::SetDPMMonitorControl(std::uint32_t)
{
    return false;
}
bool CClockControl::GetDPMMonitorControl(std::uint32_t*)
{
    return false;
}
bool CClockControl::IsSetValueAllowed(std::uint32_t, std::uint32_t)
{
    return true;
}

bool CClockControl::GetVariableValueString(std::uint32_t, char*)
{
    return false;
}

bool CClockControl::GetVariableValueText(std::uint32_t, char* buffer, std::uint32_t length)
{
    static const char kUnknown[] = "unknown";
    if (buffer && length > 0) {
        const std::size_t n = std::min<std::size_t>(sizeof kUnknown - 1, length - 1);
        std::memcpy(buffer, kUnknown, n);
        buffer[n] = '\0';
    }
    return false;
}

bool CClockControl::GetVariableValue(std::uint32_t, float*)
{
    return false;
}

bool CClockControl::GetConfigStructure(char*)
{
    m_pConfigLayout = nullptr;
    return false;
}

bool CClockControl::IsDataInterfaceSupported()
{
    return false;
}
bool CClockControl::AllowsExternalParameters()
{
    return false;
}

bool DecodeFixedPointQ(std::uint32_t value, std::uint32_t m, std::uint32_t n, double* result)
{
    if (m + n > 32 || m > 32 || n > 32)
        return false;
    const std::uint32_t bits = m + n;
    const std::uint64_t mask = bits == 32 ? 0xFFFFFFFFull : ((1ull << bits) - 1);
    const double decoded = static_cast<double>(value & mask) / static_cast<double>(1ull << n);
    CToolLog::Instance().Debug << "DecodeFixedPointQ: value = 0x" << std::hex << value << std::dec << ", m = " << m
                               << ", n = " << n << ", decoded = " << decoded << std::endl;
    if (result)
        *result = decoded;
    return true;
}
