// Whether the tool log's Debug stream writes, so per-pixel and per-cell lines cost only this test when off.
#pragma once

#include "access/ToolLog.h"

inline bool EyeDebugOn()
{
    const std::int32_t level = CToolLog::Instance().GetLevel();
    return level > 2 && level != 5;
}
