// The current-telemetry controls: readings and capabilities from the device's voltage control.
#include "controls/CurrentControl.h"

#include "controls/DeviceServices.h"
#include "controls/VoltageControl.h"

#include <cstring>

CCurrentControl::~CCurrentControl() = default;

bool CCurrentControl::GetFirmwareVersion(char* buffer, std::uint32_t capacity)
{
    static const char kText[] = "Unsupported !";
    if (buffer != nullptr && capacity >= sizeof kText)
        std::memcpy(buffer, kText, sizeof kText);
    return false;
}

CSVI2CurrentControl::CSVI2CurrentControl(CGraphicsDevice* device)
    : CCurrentControl(device), m_pVoltageControl(hvx::controls::VoltageControlOf(device))
{
    if (m_pVoltageControl != nullptr) {
        m_bPresent = true;
        m_bSVI2 = m_pVoltageControl->IsSVI2();
        m_bSVI3 = m_pVoltageControl->IsSVI3();
        m_bVDDGfxCurrentSupported = m_pVoltageControl->IsRailSupported(4);
    }
}

CSVI2CurrentControl::~CSVI2CurrentControl() = default;

double CSVI2CurrentControl::GetCurrent(std::uint32_t type)
{
    if (m_pVoltageControl == nullptr)
        return 0.0;
    switch (type) {
    case 0:
        return m_pVoltageControl->GetVDDCCurrent();
    case 2:
        return m_pVoltageControl->GetVDDCICurrent();
    case 4:
        return m_pVoltageControl->GetVDDGfxCurrent();
    case 5:
    case 7:
        return m_pVoltageControl->GetMVDDCCurrent();
    case 6:
        return m_pVoltageControl->GetMVDDQCurrent();
    default:
        return 0.0;
    }
}

bool CSVI2CurrentControl::QueryCurrentCap(std::uint32_t type)
{
    if (m_pVoltageControl == nullptr)
        return false;
    const auto bit5 = [this](std::int32_t rail) { return (m_pVoltageControl->CheckRailDefault(rail) & 0x20) != 0; };
    switch (type) {
    case 0:
        return bit5(0);
    case 2:
        return bit5(1);
    case 4:
        return bit5(4);
    case 5:
        return bit5(2);
    case 6:
        return bit5(3);
    case 7:
        return bit5(2) && m_pVoltageControl->IsMVDDShared();
    default:
        return false;
    }
}
