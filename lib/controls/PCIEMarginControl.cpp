// The PCIe margining control base: default answers of the operations a chip may leave out.
#include "controls/PCIEMarginControl.h"

bool CPCIEMarginControl::QueryPort(std::uint32_t, std::uint8_t, std::uint32_t*, std::uint32_t, std::uint32_t, bool)
{
    return false;
}
std::int32_t CPCIEMarginControl::PCIELinkRetrain(std::uint32_t, std::uint32_t)
{
    return 0;
}

std::int32_t CPCIEMarginControl::MarginPort2D(std::uint8_t, std::uint8_t, std::uint32_t, const char*, std::int32_t,
                                              std::uint64_t, std::int32_t)
{
    return -1;
}

std::int32_t CPCIEMarginControl::MarginPort2DParallel(const std::int32_t*, std::uint8_t, std::uint32_t, std::uint64_t,
                                                      std::int32_t, const std::int32_t*, std::int32_t)
{
    return -1;
}

std::int32_t CPCIEMarginControl::MarginPort2DSliced(const std::int32_t*, std::uint8_t, std::uint32_t, std::uint64_t,
                                                    std::int32_t, const std::int32_t*, std::int32_t)
{
    return -1;
}

bool CPCIEMarginControl::PCIEMarginSetParameter(std::uint32_t, double*, std::uint32_t)
{
    return false;
}
CPCIEMarginControl::~CPCIEMarginControl() = default;
bool CPCIEMarginControl::PortTestCheck(std::uint32_t, std::uint8_t, std::uint64_t, std::uint64_t, std::uint32_t,
                                       std::int32_t, std::uint8_t)
{
    return false;
}
bool CPCIEMarginControl::PortSetting(std::uint32_t, std::uint8_t, std::uint64_t, std::uint64_t, std::uint32_t,
                                     std::int32_t)
{
    return false;
}
bool CPCIEMarginControl::GetLinkPerfCount(std::uint32_t, std::uint32_t, std::uint32_t, std::uint64_t*)
{
    return false;
}

bool CPCIEMarginControl::GetAERError(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t*)
{
    return false;
}

std::int32_t CPCIEMarginControl::GetValue32(std::uint32_t, std::uint32_t)
{
    return 0;
}
bool CPCIEMarginControl::RestoreSavedData(const std::string&)
{
    return false;
}
