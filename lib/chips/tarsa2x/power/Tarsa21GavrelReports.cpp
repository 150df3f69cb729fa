// The Tarsa2x DPM control's texts and numbers for the pages: level texts, the DPM status report and the
// engine busy query.
#include "chips/tarsa2x/power/Tarsa21GavrelControl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "controls/SMUPMControl.h"
#include "device/Environment.h"
#include "device/Tool.h"

namespace {

std::uint16_t u16At(const std::uint8_t* table, std::uint32_t offset)
{
    return static_cast<std::uint16_t>(table[offset] | table[offset + 1] << 8);
}

} // namespace

bool CTarsa21GavrelControl::GetDPMStateInfo(std::uint32_t component, std::uint32_t level, char* buffer,
                                            std::uint32_t length)
{
    if (buffer == nullptr || length == 0)
        return false;
    std::snprintf(buffer, length, "%s", "N/A");
    CEnvironment* environment = CTool::Instance().GetEnvironment();
    if (environment == nullptr)
        return false;
    if (environment->GetDriverKind() != 2 && !environment->isDriverGavrelControlSupported(m_pTarsaDevice))
        return false;
    std::vector<std::uint8_t> table(TABLE_SIZE);
    if (level >= GetNumDPMStates(component) || !GetPPTable(table.data()))
        return false;
    // Level counts are clipped to the lists' capacities, so every entry read below lies inside the table.
    const std::uint8_t* t = table.data();
    switch (component) {
    case 0:
        std::snprintf(buffer, length, "%.02f", static_cast<double>(u16At(t, 524 + 2 * level)));
        break;
    case 1:
        std::snprintf(buffer, length, "%.02f", static_cast<double>(u16At(t, 604 + 2 * level)));
        break;
    case 13:
        std::snprintf(buffer, length, "%.02f", static_cast<double>(u16At(t, 588 + 2 * level)));
        break;
    case 14:
        std::snprintf(buffer, length, "%.02f", static_cast<double>(u16At(t, 832 + 2 * level)));
        break;
    case 17:
        std::snprintf(buffer, length, "%.02f", static_cast<double>(u16At(t, 692 + 2 * level)));
        break;
    case 15:
    case 20:
        std::snprintf(buffer, length, "%.02f | %.02f", static_cast<double>(u16At(t, 556 + 2 * level)),
                      static_cast<double>(u16At(t, 572 + 2 * level)));
        break;
    case 4:
        std::snprintf(buffer, length, "Gen-%d(%.02f)", static_cast<int>(t[980 + level]) + 1,
                      static_cast<double>(u16At(t, 984 + 2 * level)));
        break;
    default:
        return false;
    }
    return true;
}

bool CTarsa21GavrelControl::QueryDPMStatus(char* buffer, std::uint32_t* length, bool restricted)
{
    static const std::pair<std::uint32_t, const char*> components[] = {
        {0, "    GFX DPM : "},   {13, "    SOC DPM : "},  {1, "    MCLK DPM : "},        {15, "    JIR DPM : "},
        {20, "    JIR1 DPM : "}, {17, "    FCLK DPM : "}, {4, "    PCIE Link DPM : "}, {14, "    OSK DPM : "},
    };
    std::ostringstream text;
    for (const auto& [component, title] : components) {
        text << title << (IsDPMEnabled(component) ? "ON" : "OFF") << "\n";
        const std::uint32_t current = GetCurrentDPMState(component);
        for (std::uint32_t i = 0; i < GetNumDPMStates(component); ++i) {
            char info[256] = {};
            GetDPMStateInfo(component, i, info, sizeof info);
            const bool active = IsDpmStateActive(component, i);
            text << "        Level " << i << " : ";
            if (!restricted)
                text << info << (component == 4 ? " ( " : " MHz ( ");
            text << (active ? "Active" : "Inactive") << (i == current ? ", Current" : "");
            if (!restricted)
                text << " )";
            text << "\n";
        }
        text << "\n";
    }
    if (buffer != nullptr && length != nullptr && *length != 0) {
        const std::string report = text.str();
        const std::size_t count = std::min<std::size_t>(report.size(), *length - 1);
        std::memcpy(buffer, report.data(), count);
        buffer[count] = '\0';
    }
    return true;
}

bool CTarsa21GavrelControl::GetEngineBusyPercent(std::uint32_t component, std::uint32_t& percent)
{
    percent = 0;
    CSMUPMControl* pm = m_pTarsaDevice ? m_pTarsaDevice->GetSMUPMControl() : nullptr;
    if (pm == nullptr || !pm->PMDataIsSupported())
        return false;
    if (!pm->IsPMDataInterfaceStarted()) {
        char error[512] = {};
        pm->ResetConfiguration(false, false);
        if (!pm->ParseConfigFile(nullptr, error) || !pm->StartPMDataInterface(1))
            return false;
    }
    // The busy variables of the family's PM layout; component 6 has none there.
    std::vector<const char*> names;
    switch (component) {
    case 0:
        names = {"GfxBusy"};
        break;
    case 4:
        names = {"BifBusy"};
        break;
    case 6:
        names = {"JezBusy"};
        break;
    case 15:
        names = {"Jir0Busy", "Jir1Busy"};
        break;
    default:
        return false;
    }
    std::vector<std::int32_t> indexes;
    for (const char* name : names) {
        const std::int32_t index = pm->GetVariableIndex(name, 0);
        if (index < 0)
            return false;
        indexes.push_back(index);
    }
    if (!pm->RequestDataTable(3))
        return false;
    m_pTarsaDevice->MicroSecondDelay(100000);
    if (!pm->RequestDataTable(3))
        return false;
    std::uint32_t sum = 0;
    for (std::int32_t index : indexes) {
        std::uint8_t raw[8] = {};
        if (!pm->GetVariableValue(index, raw))
            return false;
        float value = 0;
        std::memcpy(&value, raw, sizeof value);
        sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    }
    percent = sum / static_cast<std::uint32_t>(indexes.size());
    return true;
}
