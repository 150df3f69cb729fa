// The Tarsa2x display-controller underflow counters (status and software-counter modes) and the HDCP key
// check of the display status control.
#include "chips/tarsa2x/Tarsa21DisplayControls.h"

#include <bit>
#include <stdexcept>

#include "access/ToolLog.h"
#include "device/Device.h"
#include "device/DevicePredicates.h"

namespace {
constexpr std::uint32_t kTimingGenerator = 0x5001, kTimingStride = 0x80;
constexpr std::uint32_t kDchub = 0x3AB3, kDchubStride = 0xDC;
constexpr std::uint32_t kOtc = 0x4F8A, kOtcStride = 0x10;
constexpr std::uint32_t kDchubClear = 1u << 31, kOtcClear = 1u << 12, kOtcUnderflow = 1u << 10;

[[noreturn]] void OutOfRange(const char* operation, const char* what)
{
    throw std::out_of_range(std::string("CTarsa21DCCounterControl::") + operation + "() - " + what +
                            " out of range");
}
} // namespace

CTarsa21DCCounterControl::CTarsa21DCCounterControl(CGraphicsDevice* device) : CDCCounterControl(device)
{
    DetectControllers();
    m_StatusNames = {"DCHUB Underflow Status(data not requested)",
                     "DCHUB Underflow Status(data not returned by VBLANK)",
                     "DCHUB Underflow Status(data not returned by next frame start)", "OTC Underflow Status"};
    m_CounterNames = {"DCHUB Underflow Counter(data not requested)",
                      "DCHUB Underflow Counter(data not returned by VBLANK)",
                      "DCHUB Underflow Counter(data not returned by next frame start)", "OTC Underflow Counter"};
    m_CommonCounterValues.assign(m_CommonStatusNames.size(), 0);
    m_nCountersPerController = static_cast<std::uint32_t>(m_CounterNames.size());
    m_CounterValues.assign(m_nCountersPerController * m_nControllerCount, 0);
    m_ControllerEnabled.assign(m_nControllerCount, false);
    m_nCommonCounterCount = static_cast<std::uint32_t>(m_CommonStatusNames.size());
    m_nCounterCount = static_cast<std::uint32_t>(m_StatusNames.size());
    m_nCounterParameter = 0;
    m_bSourceSelectSupported = true; // initialised
}

void CTarsa21DCCounterControl::DetectControllers()
{
    m_Controllers.clear();
    m_nControllerCount = 0;
    std::uint32_t last = MAX_CONTROLLERS - 1;
    const DeviceIdentity id = m_pDevice->GetDeviceIdentity();
    if (IsTarsa24Device(id))
        last = 1;
    else if (IsTarsa23Device(id))
        last = 4;
    for (std::uint32_t n = 0; n <= last; ++n) {
        if ((m_pDevice->MMRegRead32(kTimingGenerator + kTimingStride * n) & 1u) == 0)
            continue;
        m_Controllers.push_back({n, kDchub + kDchubStride * n, kOtc + kOtcStride * n});
        ++m_nControllerCount;
    }
}

const CTarsa21DCCounterControl::Controller& CTarsa21DCCounterControl::At(std::uint32_t controller,
                                                                           const char* operation) const
{
    if (controller >= m_Controllers.size())
        OutOfRange(operation, "controller_id");
    return m_Controllers[controller];
}

std::string CTarsa21DCCounterControl::GetCounterName(std::uint32_t index)
{
    const auto& names = m_bSWCounterMode ? m_CounterNames : m_StatusNames;
    if (index >= names.size())
        OutOfRange("GetCounterName", "counter_id");
    return names[index];
}

void CTarsa21DCCounterControl::ClearUnderflow(const Controller& c, std::uint32_t dchub, std::uint32_t otc)
{
    m_pDevice->MMRegWrite32(c.dchub, dchub | kDchubClear);
    m_pDevice->MMRegWrite32(c.dchub, dchub & ~kDchubClear);
    m_pDevice->MMRegWrite32(c.otc, otc | kOtcClear);
    m_pDevice->MMRegWrite32(c.otc, otc & ~kOtcClear);
}

bool CTarsa21DCCounterControl::RefreshCounter(std::uint32_t controller)
{
    const Controller& c = At(controller, "RefreshCounter");
    if (!m_bSWCounterMode)
        return true;
    const std::uint32_t b = controller * m_nCountersPerController;
    const std::uint32_t s = m_pDevice->MMRegRead32(c.dchub);
    const std::uint32_t o = m_pDevice->MMRegRead32(c.otc);
    if (m_CounterValues.size() < b + 3)
        OutOfRange("RefreshCounter", "dchub_underflow counter index");
    if (m_CounterValues.size() < b + 4)
        OutOfRange("RefreshCounter", "otc_underflow counter index");
    for (std::uint32_t k = 0; k < 3; ++k)
        if (s & (1u << (28 + k)))
            ++m_CounterValues[b + k];
    if (o & kOtcUnderflow)
        ++m_CounterValues[b + 3];
    ClearUnderflow(c, s, o);
    return true;
}

std::uint32_t CTarsa21DCCounterControl::ReadCounter(std::uint32_t controller, std::uint32_t counter)
{
    const Controller& c = At(controller, "ReadCounter");
    if (counter >= m_StatusNames.size())
        OutOfRange("ReadCounter", "counter_id");
    if (m_bSWCounterMode)
        return m_CounterValues[controller * m_nCountersPerController + counter];
    if (counter == 3)
        return (m_pDevice->MMRegRead32(c.otc) & kOtcUnderflow) ? 1 : 0;
    return (m_pDevice->MMRegRead32(c.dchub) >> (28 + counter)) & 1u;
}

bool CTarsa21DCCounterControl::ResetCounter(std::uint32_t controller)
{
    const Controller& c = At(controller, "ResetCounter");
    const std::uint32_t s = m_pDevice->MMRegRead32(c.dchub);
    const std::uint32_t o = m_pDevice->MMRegRead32(c.otc);
    if (m_bSWCounterMode) {
        for (std::uint32_t k = 0; k < m_nCountersPerController; ++k)
            m_CounterValues[controller * m_nCountersPerController + k] = 0;
    } else {
        ClearUnderflow(c, s, o);
    }
    return true;
}

bool CTarsa21DCCounterControl::EnableCounter(std::uint32_t controller, bool enable)
{
    At(controller, "EnableCounter");
    m_ControllerEnabled[controller] = enable;
    const std::uint32_t v = m_pDevice->MMRegRead32(COUNTER_CONTROL);
    m_pDevice->MMRegWrite32(COUNTER_CONTROL, enable ? (v | 1u) : (v & ~1u));
    return true;
}

bool CTarsa21DCCounterControl::GetStatus(std::uint32_t controller)
{
    At(controller, "GetStatus");
    return m_ControllerEnabled[controller];
}

std::string CTarsa21DCCounterControl::GetCommonCounterName(std::uint32_t index)
{
    const auto& names = m_bSWCounterMode ? m_CommonCounterNames : m_CommonStatusNames;
    if (index >= names.size())
        OutOfRange("GetCommonCounterName", "counter_id");
    return names[index];
}

bool CTarsa21DCCounterControl::ResetCommonCounters()
{
    if (m_bSWCounterMode)
        for (std::uint32_t i = 0; i < m_nCommonCounterCount && i < m_CommonCounterValues.size(); ++i)
            m_CommonCounterValues[i] = 0;
    return true;
}

bool CTarsa21DCCounterControl::SetCounterParameter(bool value)
{
    m_nCounterParameter = value ? 1 : 0;
    return true;
}

bool CTarsa21DCCounterControl::SetCounterMode(bool on)
{
    if (on != m_bSWCounterMode) {
        m_bSWCounterMode = on;
        m_nCommonCounterCount =
            static_cast<std::uint32_t>(on ? m_CommonCounterNames.size() : m_CommonStatusNames.size());
        m_nCounterCount = static_cast<std::uint32_t>(on ? m_CounterNames.size() : m_StatusNames.size());
    }
    return true;
}

bool CTarsa21DCCounterControl::SetCommonCounterSource(std::uint32_t controller)
{
    At(controller, "SetCommonCounterSource");
    return true;
}

bool CTarsa21DCCounterControl::SetCounterControlFlag(bool on)
{
    const std::uint32_t v = m_pDevice->MMRegRead32(COUNTER_CONTROL);
    m_pDevice->MMRegWrite32(COUNTER_CONTROL, on ? (v | 0x400u) : (v & ~0x400u));
    return true;
}

bool CTarsa21DCCounterControl::GetCounterControlFlag()
{
    return (m_pDevice->MMRegRead32(COUNTER_CONTROL) & 0x400u) != 0;
}

bool CTarsa21DCCounterControl::GetExtendedStatus(std::uint32_t, std::uint32_t* status)
{
    if (status != nullptr)
        *status = 0;
    return false;
}

bool CTarsa21DisplayControl::DisplayGetStatus(std::uint32_t statusId, std::uint32_t* value)
{
    if (value == nullptr)
        return false;
    if (statusId != 2) {
        // The key's own bits are not handed out.
        *value = 0;
        return false;
    }
    const std::uint32_t k = m_pDevice->MMRegRead32(HDCP_KEY_LOW);
    const std::uint32_t h = m_pDevice->MMRegRead32(HDCP_KEY_HIGH);
    const int ones = std::popcount(k) + std::popcount(h & 0xFFu);
    auto& log = CToolLog::Instance().Debug;
    log << "CTarsa21DisplayControl::DisplayGetStatus() - ones count in HDCP aKey = " << ones << std::endl;
    log << "CTarsa21DisplayControl::DisplayGetStatus() - upper24 = 0x" << std::hex << (h >> 8) << std::dec
        << std::endl;
    *value = ones == 20 && (h >> 8) == 0 ? 1 : 0;
    return true;
}
