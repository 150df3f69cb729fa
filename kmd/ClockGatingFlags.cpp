// The graphics clock-gating flag word of a device interface, read from the PRYS settings: a bit is set
// when its key reads as a non-zero 4-byte value. Two keys share bit 0; bit 11 has no key.
#include "kmd/KMDInterface.h"

namespace {

struct GatingKey {
    const char* key;
    std::uint32_t mask;
    bool linToo;
};

constexpr GatingKey kGatingKeys[] = {
    {"ClockGatingGfxFgcg", 0x1, true},          {"ClockGatingGfxMgcg", 0x1, true},
    {"ClockGatingGfxMgls", 0x2, true},          {"ClockGatingGfxCgcg", 0x4, true},
    {"ClockGatingGfxCgls", 0x8, true},          {"ClockGatingGfxCgts", 0x10, true},
    {"ClockGatingGfxCgtsLs", 0x20, true},       {"ClockGatingGfxCpLs", 0x40, true},
    {"ClockGatingGfxRlcLs", 0x80, true},        {"ClockGatingGfx3dCgcg", 0x100, true},
    {"ClockGatingGfx3dCgls", 0x200, true},      {"ClockGatingGfxMgcgPerfmon", 0x400, true},
    {"ClockGatingGfxSramFgcg", 0x1000, false},  {"ClockGatingGfxRepeaterFgcg", 0x2000, false},
    {"ClockGatingGfxPerfClk", 0x4000, false},   {"ClockGatingRlcRepeaterFgcg", 0x8000, false},
    {"PowerGatingGfx", 0x10000, false},
};

std::uint32_t readFlags(OsServices* services, bool win)
{
    std::uint32_t flags = 0;
    if (!services)
        return flags;
    for (const GatingKey& k : kGatingKeys) {
        if (!win && !k.linToo)
            continue;
        std::uint32_t value = 0;
        std::uint32_t length = sizeof value;
        if (services->ReadRegistryPath(&value, k.key, &length) == 0 && length == sizeof value && value != 0)
            flags |= k.mask;
    }
    return flags;
}

} // namespace

std::uint32_t CKMDInterfaceWin::GetClockGatingFlags()
{
    CreateOsServices();
    return readFlags(m_pOsServices, true);
}

std::uint32_t CKMDInterfaceLin::GetClockGatingFlags()
{
    CreateOsServices();
    return readFlags(m_pOsServices, false);
}
