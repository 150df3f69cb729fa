// The firmware debug-message control base.
#include "controls/SMUDebugControl.h"

CSMUDebugControl::~CSMUDebugControl() = default;

bool CSMUDebugControl::IsMessageSupported(std::uint32_t)
{
    return false;
}
