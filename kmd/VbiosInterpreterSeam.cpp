// The registered video BIOS interpreter entry.
#include "kmd/VbiosInterpreterSeam.h"

#include <atomic>

namespace {
std::atomic<BranoxRunCommandTableFn> g_run{nullptr};
}

void SetBranoxRunCommandTable(BranoxRunCommandTableFn run)
{
    g_run.store(run);
}
BranoxRunCommandTableFn GetBranoxRunCommandTable()
{
    return g_run.load();
}
