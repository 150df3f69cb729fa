// Log helpers of the clock core: the Debug stream only when the log level writes it.
#pragma once

#include <ostream>

#include "access/ToolLog.h"

namespace hvx::clock {

// True when the tool log writes Debug lines.
inline bool DebugOn()
{
    const auto level = CToolLog::Instance().GetLevel();
    return level >= 3 && level != 5;
}

// The Debug stream, or a stream that drops everything when Debug lines are not written (so that a
// silent log costs no formatting).
std::ostream& DebugLine();

} // namespace hvx::clock
