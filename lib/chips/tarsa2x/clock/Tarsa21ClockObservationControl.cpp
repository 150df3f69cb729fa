// The Tarsa2x clock-counter observation over the clock control's divider objects.
#include "chips/tarsa2x/clock/Tarsa21ClockObservationControl.h"

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/clock/Tarsa2xClockCore.h"

CTarsa21ClockObservationControl::CTarsa21ClockObservationControl(CTarsa21GraphicsDevice* device,
                                                                 const hvx::tarsa2x::Tarsa2xClockTraits* chip)
    : m_pDevice(device)
{
    if (chip != nullptr)
        m_className = chip->observationClassName;
    if (device == nullptr)
        return;
    m_pClock = dynamic_cast<CTarsa2xClockCore*>(device->GetClockControl());
    if (m_pClock != nullptr && chip != nullptr && &m_pClock->GetTraits() != chip)
        m_pClock = nullptr; // the clock control of another chip
    if (m_pClock != nullptr) {
        m_className = m_pClock->GetTraits().observationClassName;
        m_Counters = m_pClock->GetCounterDividers();
    }
}

CTarsa21ClockObservationControl::~CTarsa21ClockObservationControl()
{
    m_Counters.clear(); // the divider objects stay with the clock control
}

std::uint32_t CTarsa21ClockObservationControl::GetClockCounterCount()
{
    return static_cast<std::uint32_t>(m_Counters.size());
}

bool CTarsa21ClockObservationControl::GetClockCounterName(std::uint32_t counterId, std::string& name)
{
    const std::uint32_t n = counterId & 0xFFFFu;
    if (n >= m_Counters.size()) {
        CToolLog::Instance().Error << m_className << "::GetClockCounterName() - counter ID = " << n
                                   << " not supported." << std::endl;
        return false;
    }
    name = m_Counters[n]->GetName();
    return true;
}

bool CTarsa21ClockObservationControl::GetClockMeasured(std::uint32_t counterId, std::uint32_t* frequency)
{
    const std::uint32_t n = counterId & 0xFFFFu;
    if (n >= m_Counters.size()) {
        CToolLog::Instance().Error << m_className << "::GetClockMeasured() - counter ID = " << n << " not supported."
                                   << std::endl;
        return false;
    }
    if (frequency == nullptr)
        return false;
    if (n == 0)
        return m_pClock->GetGfxClockForObservation(frequency);
    m_Counters[n]->EnableClockCounter();
    return m_Counters[n]->GetMeasuredClk(*frequency);
}

bool CTarsa21ClockObservationControl::GetRealTimeClockInfo(std::int32_t* first, std::int32_t* second)
{
    std::uint32_t gfx = 0, lclk = 0;
    GetClockMeasured(0, &gfx);
    GetClockMeasured(2, &lclk);
    if (first != nullptr)
        *first = static_cast<std::int32_t>(gfx);
    if (second != nullptr)
        *second = static_cast<std::int32_t>(lclk);
    return true;
}
