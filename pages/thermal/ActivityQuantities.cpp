// Activity and status quantities over the flat-function table.
#include "thermal/ActivityQuantities.h"

#include "thermal/ThermalFlatCalls.h"

#include <map>

namespace {
const char* activityLabel(std::int32_t type)
{
    switch (type) {
    case 1:
        return "SCLK DPM Activity Level (%)";
    case 2:
        return "MCLK DPM Activity Level (%)";
    case 3:
        return "GPU Compute Activity Level (%)";
    default:
        return "GPU Activity Level (%)";
    }
}

// "%f"-style text summary: minimum and maximum with `extremes`, average with one decimal.
void printSummary(std::FILE* file, const std::string& label, int index, const std::string& unit, float minimum,
                  float maximum, float average, const char* minFormat, const char* maxFormat, const char* avgFormat)
{
    const char* l = label.c_str();
    const char* u = unit.c_str();
    std::fprintf(file, "\n%s [%d]", l, index);
    std::fprintf(file, minFormat, l, minimum, u);
    std::fprintf(file, maxFormat, l, maximum, u);
    std::fprintf(file, avgFormat, l, average, u);
}

std::map<std::uint32_t, int>& monitorUsers()
{
    static std::map<std::uint32_t, int> users;
    return users;
}
} // namespace

void CTSActivityBase::PrintSummaryCSVHeader(std::FILE* file)
{
    if (!m_bEnabled || !file)
        return;
    const char* l = m_label.c_str();
    const char* u = m_unit.c_str();
    std::fprintf(file, ", max %s [%d] (%s), min %s [%d] (%s)", l, m_nIndex, u, l, m_nIndex, u);
}

// ---- GPU activity.
CTSGPUActivity::CTSGPUActivity(CAbstractListUI* list, int index, DeviceData* device, std::int32_t type)
    : CTSActivityBase(list, activityLabel(type), "%", TS_CATEGORY_ACTIVITY, index), m_pDevice(device), m_nType(type)
{
}

void CTSGPUActivity::SetEnabled(bool enabled)
{
    CThermalBase::SetEnabled(enabled);
    if (m_nType != 3)
        return;
    auto& f = ThermalFlat();
    std::uint32_t mq2 = 0;
    if (CallFlat(f.GetMQ2HandleFromDevice, m_pDevice, &mq2) == 0)
        CallFlat(f.MQ2_DEVICE_SetDataAgentEnable, mq2, 17u, enabled ? 1u : 0u);
}

bool CTSGPUActivity::Detect()
{
    auto& f = ThermalFlat();
    std::uint32_t value = 0;
    switch (m_nType) {
    case 0:
        return CallFlat(f.DEVICE_GetStatus, m_pDevice, 3u, &value) == 0;
    case 1:
    case 2:
        return CallFlat(f.CLOCK_GetDPMStatus, m_pDevice, m_nType == 1 ? 2u : 3u, 11u, &value) == 0;
    case 3:
        return CallFlat(f.DEVICE_QueryStatus, m_pDevice, 17u) == 0;
    default:
        return false;
    }
}

void CTSGPUActivity::Sample(std::FILE* file)
{
    if (!m_bEnabled)
        return;
    try {
        auto& f = ThermalFlat();
        std::uint32_t value = 0;
        float v = 0;
        switch (m_nType) {
        case 0:
            if (CallFlat(f.DEVICE_GetStatus, m_pDevice, 3u, &value) != 0)
                return;
            v = static_cast<float>(value) / 100.0f;
            break;
        case 1:
        case 2:
            if (CallFlat(f.CLOCK_GetDPMStatus, m_pDevice, m_nType == 1 ? 2u : 3u, 11u, &value) != 0)
                return;
            v = static_cast<float>(value);
            break;
        case 3:
            if (CallFlat(f.DEVICE_GetStatus, m_pDevice, 17u, &value) != 0)
                return;
            v = static_cast<float>(value);
            break;
        default:
            return;
        }
        m_fCurrent = v;
        Update(file);
    } catch (...) {
    }
}

void CTSGPUActivity::PrintSummaryCSV(std::FILE* file)
{
    if (!m_bEnabled || !file)
        return;
    std::fprintf(file, ", %0.4f, %0.4f", m_fMaximum, m_fMinimum);
}

void CTSGPUActivity::PrintSummary(std::FILE* file)
{
    if (!m_bEnabled || !file)
        return;
    printSummary(file, m_label, m_nIndex, m_unit, m_fMinimum, m_fMaximum, m_fAverage, "\n\tMinimum %s: %0.3f %s\n",
                 "\tMaximum %s: %0.3f %s\n", "\tAverage %s: %0.3f %s\n");
}

// ---- Active compute units.
CTSNumActiveCUs::CTSNumActiveCUs(CAbstractListUI* list, int index, DeviceData* device)
    : CTSActivityBase(list, "Number of active CUs", "count", TS_CATEGORY_ACTIVITY, index), m_pDevice(device)
{
}

bool CTSNumActiveCUs::Detect()
{
    std::uint32_t value = 0;
    return CallFlat(ThermalFlat().DEVICE_GetStatus, m_pDevice, 18u, &value) == 0;
}

void CTSNumActiveCUs::Sample(std::FILE* file)
{
    if (!m_bEnabled)
        return;
    try {
        std::uint32_t value = 0;
        if (CallFlat(ThermalFlat().DEVICE_GetStatus, m_pDevice, 18u, &value) != 0)
            return;
        m_fCurrent = static_cast<float>(value);
        Update(file);
    } catch (...) {
    }
}

void CTSNumActiveCUs::PrintSummaryCSV(std::FILE* file)
{
    if (!m_bEnabled || !file)
        return;
    std::fprintf(file, ", %f, %f", m_fMaximum, m_fMinimum);
}

void CTSNumActiveCUs::PrintSummary(std::FILE* file)
{
    if (!m_bEnabled || !file)
        return;
    printSummary(file, m_label, m_nIndex, m_unit, m_fMinimum, m_fMaximum, m_fAverage, "\n\tMinimum %s: %f %s\n",
                 "\tMaximum %s: %f %s\n", "\tAverage %s: %0.1f %s\n");
}

// ---- SPLL power-down status.
CTSSPLLPowerDown::CTSSPLLPowerDown(CAbstractListUI* list, int index, DeviceData* device)
    : CTSActivityBase(list, "SPLL Power Down status", "down(1)/up(0)", TS_CATEGORY_ACTIVITY, index), m_pDevice(device)
{
}

bool CTSSPLLPowerDown::Detect()
{
    std::uint32_t capability = 0;
    return CallFlat(ThermalFlat().CLOCK_QueryClock, m_pDevice, 0u, &capability) == 0 && (capability & 0x200000);
}

void CTSSPLLPowerDown::Sample(std::FILE* file)
{
    if (!m_bEnabled)
        return;
    try {
        std::uint32_t value = 0;
        if (CallFlat(ThermalFlat().CLOCK_GetClockStatus, m_pDevice, 0u, 7u, &value) != 0)
            return;
        m_fCurrent = static_cast<float>(value);
        Update(file);
    } catch (...) {
    }
}

void CTSSPLLPowerDown::PrintSummaryCSV(std::FILE* file)
{
    if (!m_bEnabled || !file)
        return;
    std::fprintf(file, ", %d, %d", static_cast<int>(m_fMaximum), static_cast<int>(m_fMinimum));
}

void CTSSPLLPowerDown::PrintSummary(std::FILE* file)
{
    if (!m_bEnabled || !file)
        return;
    const char* l = m_label.c_str();
    const char* u = m_unit.c_str();
    std::fprintf(file, "\n%s [%d]", l, m_nIndex);
    std::fprintf(file, "\n\tMinimum %s: %d %s\n", l, static_cast<int>(m_fMinimum), u);
    std::fprintf(file, "\tMaximum %s: %d %s\n", l, static_cast<int>(m_fMaximum), u);
    std::fprintf(file, "\tAverage %s: %0.1f %s\n", l, m_fAverage, u);
}

// ---- Codec activity.
CTSJIRActivity::CTSJIRActivity(CAbstractListUI* list, int index, std::uint32_t mq2, std::int32_t activity,
                               const std::string& name)
    : CTSJIRActivity(list, index, mq2, activity, 0, name)
{
}

CTSJIRActivity::CTSJIRActivity(CAbstractListUI* list, int index, std::uint32_t mq2, std::int32_t activity,
                               std::uint8_t instance, const std::string& name)
    : CTSActivityBase(list, name + " (%)", "%", TS_CATEGORY_ACTIVITY, index), m_nMQ2(mq2), m_nActivity(activity),
      m_nInstance(instance)
{
}

// A deleted quantity no longer uses the monitor (the table may be gone already: no row output here).
CTSJIRActivity::~CTSJIRActivity()
{
    if (m_bCounted && --monitorUsers()[m_nMQ2] == 0)
        CallFlat(ThermalFlat().MQ2_JIR_EnableActivityMonitor, m_nMQ2, 0u);
}

int CTSJIRActivity::MonitorUsers(std::uint32_t mq2)
{
    auto it = monitorUsers().find(mq2);
    return it == monitorUsers().end() ? 0 : it->second;
}

// The monitor starts with the device's first enabled codec quantity and stops with its last.
void CTSJIRActivity::SetEnabled(bool enabled)
{
    auto& users = monitorUsers()[m_nMQ2];
    if (enabled && !m_bCounted) {
        if (users++ == 0)
            CallFlat(ThermalFlat().MQ2_JIR_EnableActivityMonitor, m_nMQ2, 1u);
        m_bCounted = true;
    } else if (!enabled && m_bCounted) {
        if (--users == 0)
            CallFlat(ThermalFlat().MQ2_JIR_EnableActivityMonitor, m_nMQ2, 0u);
        m_bCounted = false;
    }
    CThermalBase::SetEnabled(enabled);
}

bool CTSJIRActivity::Detect()
{
    std::uint32_t supported = 0;
    return CallFlat(ThermalFlat().MQ2_JIR_QueryActivitySupport, m_nMQ2, m_nActivity, &supported) == 0 && supported == 1;
}

void CTSJIRActivity::Sample(std::FILE* file)
{
    if (!m_bEnabled)
        return;
    try {
        std::uint32_t cell = 0;
        if (CallFlat(ThermalFlat().MQ2_JIR_GetInstanceActivity, m_nMQ2, m_nActivity, m_nInstance, &cell) != 0)
            return;
        m_fCurrent = static_cast<float>(cell);
        Update(file);
    } catch (...) {
    }
}

void CTSJIRActivity::PrintSummaryCSV(std::FILE* file)
{
    if (!m_bEnabled || !file)
        return;
    std::fprintf(file, ", %f, %f", m_fMaximum, m_fMinimum);
}

void CTSJIRActivity::PrintSummary(std::FILE* file)
{
    if (!m_bEnabled || !file)
        return;
    printSummary(file, m_label, m_nIndex, m_unit, m_fMinimum, m_fMaximum, m_fAverage, "\n\tMinimum %s: %f %s\n",
                 "\tMaximum %s: %f %s\n", "\tAverage %s: %0.1f %s\n");
}
