// The DPM seam of the Tarsa2x clock control over the device's Gavrel control and table.
#include "chips/tarsa2x/clock/Tarsa21DpmSeam.h"

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/power/Tarsa21GavrelControl.h"
#include "chips/tarsa2x/power/Tarsa21GavrelTable.h"

#include <memory>

namespace {

// Answers for one device from its Gavrel control and, for the table edits, its Gavrel table.
class GavrelDpm : public ITarsa21Dpm {
public:
    GavrelDpm(CTarsa21GraphicsDevice* device, CTarsa21GavrelControl* control) : m_pDevice(device), m_pControl(control)
    {
    }
    bool IsDPMEnabled(std::uint32_t dpmClock) override { return m_pControl->IsDPMEnabled(dpmClock); }
    std::uint32_t GetDPMLevelCount(std::uint32_t dpmClock) override { return m_pControl->GetNumDPMStates(dpmClock); }
    std::uint32_t ForceDPMStateToClock(std::uint32_t dpmClock, std::uint32_t frequency) override
    {
        return m_pControl->ForceDPMStateToClock(dpmClock, frequency);
    }
    std::uint32_t UnForceDPMState(std::uint32_t dpmClock) override { return m_pControl->UnForceDPMState(dpmClock); }
    bool GetPPMode(std::uint32_t* mode) override { return mode != nullptr && m_pControl->GetPPMode(*mode); }
    std::uint32_t SetPPMode(std::uint32_t mode) override { return m_pControl->SetPPMode(mode); }
    bool SetLinkSpeed(std::uint32_t generation) override { return m_pControl->SetLinkSpeed(generation); }
    bool HasTable() override { return Table() != nullptr; }
    bool GetPPModeFromName(const char* name, std::uint32_t* mode) override
    {
        CTarsa21GavrelTable* table = Table();
        std::int32_t found = 0;
        if (table == nullptr || name == nullptr || mode == nullptr || !table->GetPPModeFromName(name, &found) ||
            found < 0)
            return false;
        *mode = static_cast<std::uint32_t>(found);
        return true;
    }
    std::uint32_t GetBootMode() override
    {
        CTarsa21GavrelTable* table = Table();
        return table != nullptr ? table->GetBootMode() : 0;
    }
    bool SimplifyDependencies() override
    {
        CTarsa21GavrelTable* table = Table();
        return table != nullptr && table->SimplifyDependencies();
    }
    bool SetClockValue(std::uint32_t dpmClock, std::uint32_t level, std::uint32_t frequency) override
    {
        CTarsa21GavrelTable* table = Table();
        return table != nullptr && table->SetClockValue(dpmClock, level, frequency);
    }
    bool GetPCIEGen(std::uint32_t mode, std::uint32_t* generation) override
    {
        CTarsa21GavrelTable* table = Table();
        return table != nullptr && generation != nullptr && table->GetPCIEGen(mode, generation);
    }
    bool SetPCIEGen(std::uint32_t mode, std::uint32_t generation) override
    {
        CTarsa21GavrelTable* table = Table();
        return table != nullptr && table->SetPCIEGen(mode, generation);
    }
    void PrintTable(std::ostream& out) override
    {
        if (CTarsa21GavrelTable* table = Table())
            table->print(out);
    }

private:
    CTarsa21GavrelTable* Table() { return dynamic_cast<CTarsa21GavrelTable*>(m_pDevice->GetGavrelTable()); }

    CTarsa21GraphicsDevice* m_pDevice;
    CTarsa21GavrelControl* m_pControl;
};

} // namespace

ITarsa21Dpm* GetTarsa21Dpm(CTarsa21GraphicsDevice* device)
{
    if (device == nullptr)
        return nullptr;
    auto* control = dynamic_cast<CTarsa21GavrelControl*>(device->GetGavrelControl());
    if (control == nullptr)
        return nullptr;
    std::unique_ptr<ITarsa21Dpm>& view = control->ClockView();
    if (!view)
        view = std::make_unique<GavrelDpm>(device, control);
    return view.get();
}
