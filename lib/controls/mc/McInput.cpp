// The memory-controller tools' console input stream.
#include "controls/mc/McInput.h"

#include <atomic>
#include <iostream>

namespace hvx::mc {

namespace {
std::atomic<std::istream*> g_in{nullptr};
}

std::istream& In()
{
    std::istream* in = g_in.load();
    return in ? *in : std::cin;
}

void SetIn(std::istream* stream)
{
    g_in.store(stream);
}

} // namespace hvx::mc
