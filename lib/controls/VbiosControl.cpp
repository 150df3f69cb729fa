// The video BIOS control base: record values through the family's command/data control.
#include "controls/VbiosControl.h"

bool CVbiosControl::QueryRecordValues(std::uint32_t kind, std::uint16_t& first, std::uint16_t& second)
{
    if (kind != RECORD_KIND_4 && kind != RECORD_KIND_13)
        return false;
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    if (!ReadRecordField(kind, 0, a) || !ReadRecordField(kind, 1, b))
        return false;
    first = a;
    second = b;
    return true;
}

bool CVbiosControl::ReadRecordField(std::uint32_t, std::uint32_t, std::uint16_t&)
{
    return false;
}
