// The clock-counter observation of the Tarsa2x GPUs: every divider of the clock control is a numbered counter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/ClockObservationControl.h"

class CClock11Control;
class CTarsa2xClockCore;
class CTarsa21GraphicsDevice;
namespace hvx::tarsa2x {
struct Tarsa2xClockTraits;
}

class CTarsa21ClockObservationControl : public CClockObservationControl {
public:
    // Borrows the divider objects of the device's clock control (none when that is not a Tarsa2x one).
    explicit CTarsa21ClockObservationControl(CTarsa21GraphicsDevice* device)
        : CTarsa21ClockObservationControl(device, nullptr)
    {
    }
    ~CTarsa21ClockObservationControl() override;

    std::uint32_t GetClockCounterCount() override;
    // Only the low 16 bits of the counter id count.
    bool GetClockCounterName(std::uint32_t counterId, std::string& name) override;
    bool GetClockMeasured(std::uint32_t counterId, std::uint32_t* frequency) override;
    // Counters 0 (GFX) and 2 (LCLK); always true.
    bool GetRealTimeClockInfo(std::int32_t* first, std::int32_t* second) override;
    bool GetGFXAndLCLKMeasured(std::int32_t* first, std::int32_t* second) { return GetRealTimeClockInfo(first, second); }

protected:
    // Borrows the dividers only when the device's clock control runs over the given chip traits.
    CTarsa21ClockObservationControl(CTarsa21GraphicsDevice* device, const hvx::tarsa2x::Tarsa2xClockTraits* chip);

private:
    CTarsa21GraphicsDevice* m_pDevice;
    CTarsa2xClockCore* m_pClock = nullptr;
    const char* m_className = "CTarsa21ClockObservationControl";
    std::vector<CClock11Control*> m_Counters;
};
