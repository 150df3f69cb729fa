// The memory-controller tools' console stream.
#include "controls/mc/McOutput.h"

#include <atomic>
#include <iostream>

namespace hvx::mc {

namespace {
std::atomic<std::ostream*> g_out{nullptr};
}

std::ostream& Out()
{
    std::ostream* out = g_out.load();
    return out ? *out : std::cout;
}

void SetOut(std::ostream* stream)
{
    g_out.store(stream);
}

} // namespace hvx::mc
