// The display status control base.
#include "controls/DisplayControl.h"

CDisplayControl::~CDisplayControl() = default;

bool CDisplayControl::DisplayGetStatus(std::uint32_t, std::uint32_t*)
{
    return false;
}
