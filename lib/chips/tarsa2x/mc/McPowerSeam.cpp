// The power-management seam of the Tarsa21 memory controller.
#include "chips/tarsa2x/mc/McPowerSeam.h"

#include <mutex>

#include "device/Device.h"

namespace hvx::mc {

namespace {
std::mutex g_mutex;
McPowerProvider g_provider;
} // namespace

McPowerQueries* PowerQueriesOf(CGraphicsDevice* device)
{
    if (device == nullptr)
        return nullptr;
    McPowerProvider provider;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        provider = g_provider;
    }
    if (provider)
        return provider(device);
    // The Gavrel control does not offer these queries yet: asking it keeps the getter's creation and
    // logging as they will be, and the answer is "no power-management control".
    device->GetGavrelControl();
    return nullptr;
}

void SetPowerProvider(McPowerProvider provider)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_provider = std::move(provider);
}

} // namespace hvx::mc
