// The RAS control base: no error counts.
#include "controls/RASControl.h"

CRASControl::~CRASControl() = default;

bool CRASControl::LogErrorCounts(std::uint32_t, std::uint32_t, const char*, std::uint32_t, void*)
{
    return false;
}

void CRASControl::GetErrorCount(std::uint32_t, std::uint8_t, const char*, std::uint32_t*, char* ok)
{
    if (ok)
        *ok = 0;
}

bool CRASControl::ClearErrorCount(std::uint32_t)
{
    return false;
}
