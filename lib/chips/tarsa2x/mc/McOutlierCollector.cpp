// The creation hook of the Tarsa21 training-outlier collector.
#include "chips/tarsa2x/mc/McOutlierCollector.h"

#include <mutex>

namespace hvx::mc {

namespace {
std::mutex g_mutex;
McOutlierFactory g_factory;
} // namespace

void SetOutlierCollectorFactory(McOutlierFactory factory)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_factory = std::move(factory);
}

std::unique_ptr<McOutlierCollector> MakeOutlierCollector(const McOutlierSetup& setup)
{
    McOutlierFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        factory = g_factory;
    }
    return factory ? factory(setup) : nullptr;
}

} // namespace hvx::mc
