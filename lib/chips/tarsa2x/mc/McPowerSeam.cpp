// The power-management seam of the Tarsa21 memory controller: a test provider, else the device's Gavrel
// control.
#include "chips/tarsa2x/mc/McPowerSeam.h"

#include <map>
#include <memory>
#include <mutex>

#include "controls/GavrelControl.h"
#include "device/Device.h"

namespace hvx::mc {

namespace {

// The memory controller's queries answered by a device's Gavrel control. It holds only the device and
// asks its getter on every call, so it stays right for whatever device lives at that address.
class GavrelPowerQueries : public McPowerQueries {
public:
    explicit GavrelPowerQueries(CGraphicsDevice* device) : m_pDevice(device) {}

    bool IsDPMEnabled(std::uint32_t index) override
    {
        CGavrelControl* control = Control();
        return control != nullptr && control->IsDPMEnabled(index);
    }
    std::uint32_t GetCurrentDpmLevel(std::uint32_t domain) override
    {
        CGavrelControl* control = Control();
        return control != nullptr ? control->GetCurrentDPMState(domain) : 0;
    }
    std::uint32_t GetDomainFlag(std::uint32_t domain) override
    {
        CGavrelControl* control = Control();
        return control != nullptr && control->QueryDPMStatusFlag(domain) ? 1 : 0;
    }
    bool GetPPMode(std::uint32_t* mode) override
    {
        CGavrelControl* control = Control();
        std::uint32_t value = 0;
        if (control == nullptr || mode == nullptr || !control->GetPPMode(value))
            return false;
        *mode = value;
        return true;
    }
    std::int32_t ForceDPMState(std::uint32_t clock, std::uint32_t state) override
    {
        CGavrelControl* control = Control();
        return control != nullptr ? control->ForceDPMState(clock, state) : CGavrelControl::STATUS_FAILED;
    }
    std::int32_t UnForceDPMState(std::uint32_t clock) override
    {
        CGavrelControl* control = Control();
        return control != nullptr ? control->UnForceDPMState(clock) : CGavrelControl::STATUS_FAILED;
    }
    bool OverrideMCUcode(const char* path) override
    {
        CGavrelControl* control = Control();
        return control != nullptr && path != nullptr &&
               control->OverrideMCUcode(reinterpret_cast<const std::uint8_t*>(path));
    }

private:
    CGavrelControl* Control() { return m_pDevice->GetGavrelControl(); }

    CGraphicsDevice* m_pDevice;
};

std::mutex g_mutex;
McPowerProvider g_provider;
// One forwarder per device address, made on its first query and kept for the process.
std::map<CGraphicsDevice*, std::unique_ptr<GavrelPowerQueries>> g_gavrel;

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
    if (device->GetGavrelControl() == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    std::unique_ptr<GavrelPowerQueries>& queries = g_gavrel[device];
    if (!queries)
        queries = std::make_unique<GavrelPowerQueries>(device);
    return queries.get();
}

void SetPowerProvider(McPowerProvider provider)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_provider = std::move(provider);
}

} // namespace hvx::mc
