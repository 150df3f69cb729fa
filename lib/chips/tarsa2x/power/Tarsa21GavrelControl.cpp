// The Tarsa2x DPM control: the firmware power table, levels, forcing and releasing, features, the sweep,
// video-codec power-up and the driver's power mode.
#include "chips/tarsa2x/power/Tarsa21GavrelControl.h"
#include "chips/tarsa2x/clock/Tarsa21DpmSeam.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <sstream>

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"
#include "chips/tarsa2x/power/Tarsa21PowerDriver.h"
#include "controls/ClockControl.h"
#include "controls/GavrelTable.h"
#include "device/Environment.h"
#include "device/Tool.h"

namespace {

// Firmware-table offsets: level count of firmware clock c at 162 + 28 c; the level lists.
constexpr std::uint32_t kCountOffset = 162;
constexpr std::uint32_t kDescriptorSize = 28;
constexpr std::uint32_t kGfxList = 524;
constexpr std::uint32_t kVclkList = 556;
constexpr std::uint32_t kDclkList = 572;
constexpr std::uint32_t kSocList = 588;
constexpr std::uint32_t kUclkList = 604;
constexpr std::uint32_t kFclkList = 692;
constexpr std::uint32_t kMp0List = 832;
constexpr std::uint32_t kLinkGenList = 980;
constexpr std::uint32_t kLclkList = 984;

struct ClockList {
    std::uint32_t offset;
    std::uint8_t ppclk;
};

// The level list and firmware clock of a component for the clock queries.
bool clockListOf(std::uint32_t component, ClockList& list)
{
    switch (component) {
    case 0:
        list = {kGfxList, 0};
        return true;
    case 1:
        list = {kUclkList, 2};
        return true;
    case 11:
        list = {kVclkList, 5};
        return true;
    case 12:
    case 15:
        list = {kDclkList, 4};
        return true;
    case 13:
        list = {kSocList, 1};
        return true;
    case 17:
        list = {kFclkList, 3};
        return true;
    case 20:
    case 22:
        list = {kDclkList, 6};
        return true;
    case 21:
        list = {kVclkList, 7};
        return true;
    default:
        return false;
    }
}

// The feature bit carrying a component's DPM, 0 for none.
std::uint32_t featureBitOf(std::uint32_t component)
{
    switch (component) {
    case 0:
        return 0x2;
    case 1:
        return 0x8;
    case 4:
        return 0x80;
    case 13:
        return 0x20;
    case 14:
        return 0x40;
    case 15:
    case 20:
        return 0x400000;
    case 17:
        return 0x10;
    case 24:
        return 0x200;
    default:
        return 0;
    }
}

std::string hexText(std::uint32_t value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

} // namespace

CTarsa21GavrelControl::CTarsa21GavrelControl(CDevice* device) : CGavrelControl(device)
{
    m_pTarsaDevice = dynamic_cast<CTarsa21GraphicsDevice*>(device);
    auto& toolLog = CToolLog::Instance();
    if (m_pTarsaDevice == nullptr) {
        toolLog.Error << " CTarsa21GavrelControl Could not get Device handle." << std::endl;
        return;
    }
    m_pDriver = GetTarsa21PowerDriver(m_pTarsaDevice);
    if (m_pDriver == nullptr)
        toolLog.Error << " CTarsa21GavrelControl Could not get KMD interface handle" << std::endl;
}

CTarsa21GavrelControl::~CTarsa21GavrelControl() = default;

void CTarsa21GavrelControl::log(const std::string& text)
{
    CToolLog::Instance().Debug << GetClassName() << "::" << text << std::endl;
}

void CTarsa21GavrelControl::logError(const std::string& text)
{
    CToolLog::Instance().Error << GetClassName() << "::" << text << std::endl;
}

CTarsa21SMCControl* CTarsa21GavrelControl::smc()
{
    return m_pTarsaDevice ? dynamic_cast<CTarsa21SMCControl*>(m_pTarsaDevice->GetSmcControl()) : nullptr;
}

bool CTarsa21GavrelControl::smcActive()
{
    CTarsa21SMCControl* control = smc();
    return control != nullptr && control->is_smc_active();
}

bool CTarsa21GavrelControl::send(std::uint32_t message, const std::uint32_t* argument, std::uint32_t* answer)
{
    CTarsa21SMCControl* control = smc();
    if (control == nullptr)
        return false;
    std::uint32_t value = argument ? *argument : 0;
    std::uint32_t status = 0;
    return control->send_cmd_return_value(message, argument ? &value : nullptr, answer, &status);
}

std::uint32_t CTarsa21GavrelControl::scratchIndex() const
{
    return m_pTarsaDevice ? m_pTarsaDevice->GetScratchRegIndex() : 0;
}

std::uint32_t CTarsa21GavrelControl::ListCapacity(std::uint32_t ppclk)
{
    switch (ppclk) {
    case 0:
        return 16;
    case 2:
        return 4;
    default:
        return 8;
    }
}

std::uint32_t CTarsa21GavrelControl::levelCount(std::uint32_t ppclk) const
{
    if (!m_pTable || ppclk > 12)
        return 0;
    return std::min<std::uint32_t>(m_pTable[kCountOffset + kDescriptorSize * ppclk], ListCapacity(ppclk));
}

std::uint16_t CTarsa21GavrelControl::entry(std::uint32_t offset, std::uint32_t level) const
{
    const std::uint32_t at = offset + 2 * level;
    if (!m_pTable || at + 2 > TABLE_SIZE)
        return 0;
    return static_cast<std::uint16_t>(m_pTable[at] | m_pTable[at + 1] << 8);
}

std::uint32_t CTarsa21GavrelControl::featureWord() const
{
    if (!m_pTable)
        return 0;
    std::uint32_t word = 0;
    std::memcpy(&word, m_pTable.get() + FEATURES_OFFSET, 4);
    return word;
}

bool CTarsa21GavrelControl::GetPPTable(std::uint8_t* buffer)
{
    if (!m_pTable) {
        if (!smcActive()) {
            log("GetPPTable() : SMC not active");
            return false;
        }
        auto copy = std::make_unique<std::uint8_t[]>(TABLE_SIZE);
        if (!smc()->CopyTableBytesFromSMC(0, 0, TABLE_SIZE, copy.get(), TABLE_SIZE, 1000))
            return false;
        m_pTable = std::move(copy);
        for (std::uint32_t i = 0; i < m_OriginalGfx.size(); ++i)
            m_OriginalGfx[i] = entry(kGfxList, i);
    }
    if (buffer != nullptr)
        std::memcpy(buffer, m_pTable.get(), TABLE_SIZE);
    return true;
}

bool CTarsa21GavrelControl::GetFirmwareClockIndex(std::uint32_t component, std::uint8_t& index)
{
    ClockList list{};
    if (component == 15) {
        index = 4;
        return true;
    }
    if (component == 20) {
        index = 6;
        return true;
    }
    if (!clockListOf(component, list))
        return false;
    index = list.ppclk;
    return true;
}

std::vector<std::uint32_t> CTarsa21GavrelControl::subComponents(std::uint32_t component)
{
    if (component == 15)
        return {12, 11};
    if (component == 20)
        return {22, 21};
    return {component};
}

bool CTarsa21GavrelControl::GetDPMClock(std::uint32_t component, std::uint32_t level, std::uint32_t& clock)
{
    if (!smcActive()) {
        log("GetDPMClock() : SMC not active");
        return false;
    }
    if (!GetPPTable(nullptr)) {
        log("GetDPMClock() : Failed to fetch DPM table from SMC");
        return false;
    }
    ClockList list{};
    if (!clockListOf(component, list))
        return false;
    const std::uint32_t count = levelCount(list.ppclk);
    if (count == 0 || level > count - 1) {
        log("GetDPMClock() : State : " + std::to_string(level) + "passed greater than max state: " +
            std::to_string(static_cast<std::int32_t>(count) - 1));
        return false;
    }
    clock = entry(list.offset, level);
    log("GetDPMClock() : State : " + std::to_string(level) + "Clock Value: " + std::to_string(clock));
    return true;
}

std::uint32_t CTarsa21GavrelControl::GetNumDPMStates(std::uint32_t component)
{
    if (!GetPPTable(nullptr))
        return 0;
    switch (component) {
    case 0:
        return levelCount(0);
    case 1:
        return levelCount(2);
    case 13:
        return levelCount(1);
    case 17:
        return levelCount(3);
    case 4:
    case 14:
        return 2;
    case 15:
        return std::min(levelCount(4), levelCount(5));
    case 20:
        return std::min(levelCount(6), levelCount(7));
    default:
        return 0;
    }
}

std::uint32_t CTarsa21GavrelControl::GetCurrentDPMState(std::uint32_t component)
{
    if (!smcActive()) {
        log("GetCurrentDPMState() : SMC not active");
        return 0;
    }
    if (!GetPPTable(nullptr)) {
        log("GetCurrentDPMState() : Failed to fetch DPM table from SMC");
        return 0;
    }
    if (component == 4 || component == 14) {
        std::uint16_t list[2] = {entry(component == 4 ? kLclkList : kMp0List, 0),
                                 entry(component == 4 ? kLclkList : kMp0List, 1)};
        return GetCurrentDPMLevel(component, list, 2);
    }
    ClockList list{};
    switch (component) {
    case 0:
    case 1:
    case 13:
    case 15:
    case 17:
    case 20:
        clockListOf(component, list);
        break;
    default:
        return 0;
    }
    const std::uint32_t argument = static_cast<std::uint32_t>(list.ppclk) << 16;
    std::uint32_t f = 0;
    if (!send(MSG_GetDpmClockFreq, &argument, &f))
        return 0;
    const std::uint32_t n = levelCount(list.ppclk);
    log("GetCurrentDPMState() : Maximum Levels: " + std::to_string(n) + " for Clock Id: " +
        std::to_string(list.ppclk));
    if (n == 0) {
        log("GetCurrentDPMState() : Current DPM Clock: " + std::to_string(f) + "not matching with any DPM state");
        return 0;
    }
    std::uint32_t i = 0;
    if (!(entry(list.offset, 0) >= f || n == 1)) {
        i = n - 1;
        for (std::uint32_t k = 1; k < n; ++k) {
            if (entry(list.offset, k) >= f) {
                i = k;
                break;
            }
        }
    }
    log("GetCurrentDPMState() : Initial level found: " + std::to_string(i));
    if (i >= 1) {
        const std::int32_t cur = static_cast<std::int32_t>(entry(list.offset, i)) - static_cast<std::int32_t>(f);
        const std::int32_t prev = static_cast<std::int32_t>(f) - static_cast<std::int32_t>(entry(list.offset, i - 1));
        if (cur != 0 && prev < cur)
            --i;
        log("GetCurrentDPMState() : Cur Diff: " + std::to_string(cur) + " Prev Diff: " + std::to_string(prev));
    }
    log("GetCurrentDPMState() : Current DPM Clock: " + std::to_string(f) + " matched with DPM Level: " +
        std::to_string(i) + " Clock: " + std::to_string(entry(list.offset, i)));
    return i;
}

std::uint32_t CTarsa21GavrelControl::GetCurrentDPMLevel(std::uint32_t component, const std::uint16_t* list,
                                                        std::uint32_t count)
{
    CClockControl* clocks = m_pTarsaDevice ? m_pTarsaDevice->GetClockControl() : nullptr;
    if (clocks == nullptr || list == nullptr)
        return 0;
    std::uint32_t frequency = 0;
    bool ok = false;
    if (component == 4)
        ok = clocks->GetClk(CClockControl::CLOCK_LCLK, &frequency);
    else if (component == 14)
        ok = clocks->GetClk(CClockControl::CLOCK_MP0CLK, &frequency);
    if (!ok)
        return 0;
    const std::uint32_t c = frequency / 1000;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (list[i] / 10u >= c)
            return i;
    }
    log("GetCurrentDPMLevel() : Current CLK: " + std::to_string(c * 10) + " for component: " +
        std::to_string(component) + " not matching with any DPM state");
    return 0;
}

std::uint32_t CTarsa21GavrelControl::FindNearestLevel(const std::uint16_t* list, std::uint32_t count,
                                                      std::uint32_t clock)
{
    if (list == nullptr || count == 0)
        return 0;
    const std::uint32_t last = count - 1;
    if (count == 1 || clock >= list[last])
        return last;
    for (std::uint32_t i = 0; i < last; ++i) {
        if (list[i] <= clock && clock <= list[i + 1])
            return clock - list[i] < list[i + 1] - clock ? i : i + 1;
    }
    return 0;
}

bool CTarsa21GavrelControl::FindDPMLevelForClock(std::uint32_t component, std::uint32_t clock, std::uint32_t& level)
{
    if (!GetPPTable(nullptr))
        return false;
    level = 0;
    std::uint32_t offset = 0, ppclk = 0;
    switch (component) {
    case 0:
        offset = kGfxList, ppclk = 0;
        break;
    case 1:
        offset = kUclkList, ppclk = 2;
        break;
    case 13:
        offset = kSocList, ppclk = 1;
        break;
    case 15:
        offset = kVclkList, ppclk = 5;
        break;
    case 17:
        offset = kFclkList, ppclk = 3;
        break;
    case 20:
        offset = kVclkList, ppclk = 7;
        break;
    default:
        return false;
    }
    const std::uint32_t count = levelCount(ppclk);
    std::uint16_t list[16] = {};
    for (std::uint32_t i = 0; i < count; ++i)
        list[i] = entry(offset, i);
    level = FindNearestLevel(list, count, clock);
    return true;
}

bool CTarsa21GavrelControl::IsDPMLevelClock(std::uint32_t component, std::uint32_t clock)
{
    const std::uint32_t count = GetNumDPMStates(component);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t value = 0;
        if (GetDPMClock(component, i, value) && value == clock)
            return true;
    }
    return false;
}

bool CTarsa21GavrelControl::GetRunningFeaturesLow(std::uint64_t& mask)
{
    if (!smcActive()) {
        log("IsDPMEnabled() : SMC not active");
        return false;
    }
    std::uint32_t answer = 0;
    if (!send(MSG_GetRunningSmuFeaturesLow, nullptr, &answer)) {
        logError("IsDPMEnabled() : Failed to send SMC message.");
        return false;
    }
    mask = answer;
    return true;
}

bool CTarsa21GavrelControl::IsDPMSupported(std::uint32_t component)
{
    return component <= 20 && ((0x12E013u >> component) & 1) != 0;
}

bool CTarsa21GavrelControl::IsDPMEnabled(std::uint32_t component)
{
    std::uint64_t running = 0;
    if (!GetPPTable(nullptr) || !GetRunningFeaturesLow(running))
        return false;
    const std::uint32_t bit = featureBitOf(component);
    return bit != 0 && (featureWord() & bit) != 0 && (running & bit) != 0;
}

bool CTarsa21GavrelControl::IsFeatureBit18Running()
{
    std::uint64_t running = 0;
    return GetRunningFeaturesLow(running) && (running & 0x40000) != 0;
}

bool CTarsa21GavrelControl::EnableFeature(std::uint32_t mask)
{
    if (mask == 0)
        return true;
    if (!send(MSG_EnableSmuFeaturesLow, &mask)) {
        logError("EnableFeature() : Failed to send SMC message for low mask: " + hexText(mask));
        return false;
    }
    return true;
}

bool CTarsa21GavrelControl::DisableFeature(std::uint32_t mask)
{
    if (mask == 0)
        return true;
    if (!send(MSG_DisableSmuFeaturesLow, &mask)) {
        logError("DisableFeature() : Failed to send SMC message for low mask: " + hexText(mask));
        return false;
    }
    return true;
}

bool CTarsa21GavrelControl::EnableDPM(std::uint32_t component, bool enable)
{
    if (!smcActive()) {
        log("EnableDPM() : SMC not active");
        return false;
    }
    std::uint32_t mask = 0;
    switch (component) {
    case 0:
    case 1:
    case 4:
    case 13:
    case 14:
    case 15:
    case 17:
    case 20:
        mask = featureBitOf(component);
        break;
    default:
        log("EnableDPM() : Unsuported DPM component.");
        return false;
    }
    if (enable)
        return EnableFeature(mask);
    switch (component) {
    case 0:
    case 1:
    case 4:
    case 15:
    case 20:
        // A compound component is released as itself: its sub-components are not force targets.
        if (QueryDPMForced(component) == 0)
            UnForceDPMState(component);
        break;
    case 17:
        UnForceDPMState(17);
        break;
    default:
        break;
    }
    return DisableFeature(mask);
}

std::uint8_t CTarsa21GavrelControl::ForceDPMState(std::uint32_t component, std::uint32_t level)
{
    if (level >= GetNumDPMStates(component)) {
        log("ForceDPMState() : state is out of range.");
        return STATUS_FAILED;
    }
    if (!smcActive()) {
        log("ForceDPMState() : SMC not active");
        return STATUS_FAILED;
    }
    if (component == 4) {
        if (!send(MSG_ForceLinkDpmByIndex, &level))
            return STATUS_FAILED;
        SetDPMStateForced(4, true);
        return STATUS_OK;
    }
    if (component == 14)
        return STATUS_NOT_SUPPORTED;
    switch (component) {
    case 0:
    case 1:
    case 13:
    case 15:
    case 17:
    case 20:
        break;
    default:
        return STATUS_FAILED;
    }
    if (component == 15)
        PowerUpJIR(0);
    else if (component == 20)
        PowerUpJIR(1);
    std::vector<std::uint32_t> sent;
    for (std::uint32_t sub : subComponents(component)) {
        std::uint32_t clock = 0;
        std::uint8_t ppclk = 0;
        bool ok = GetDPMClock(sub, level, clock) && GetFirmwareClockIndex(sub, ppclk);
        if (ok) {
            const std::uint32_t argument = static_cast<std::uint32_t>(ppclk) << 16 | (clock & 0xFFFF);
            ok = send(MSG_ForceDpm, &argument);
        }
        if (!ok) {
            // Sub-components forced in this call are released again, so nothing stays forced unrecorded.
            for (std::uint32_t done : sent) {
                std::uint8_t index = 0;
                GetFirmwareClockIndex(done, index);
                const std::uint32_t argument = static_cast<std::uint32_t>(index) << 16;
                send(MSG_UnforceDpm, &argument);
            }
            return STATUS_FAILED;
        }
        sent.push_back(sub);
    }
    SetDPMStateForced(component, true);
    return STATUS_OK;
}

std::uint8_t CTarsa21GavrelControl::ForceDPMStateToClock(std::uint32_t component, std::uint32_t clock)
{
    if (!smcActive()) {
        log("ForceDPMState() : SMC not active");
        return STATUS_FAILED;
    }
    if (component == 0) {
        const std::uint32_t index = scratchIndex();
        if (index == 0) {
            CToolLog::Instance().Error << "Valid scratch register not found. VESTREL cannot store ULV_DISABLE status."
                                       << std::endl;
        } else {
            const std::uint32_t scratch = m_pTarsaDevice->MMRegRead32(index);
            std::uint64_t running = 0;
            if (!GetRunningFeaturesLow(running))
                return STATUS_FAILED;
            const std::uint32_t m = static_cast<std::uint32_t>(running) & ULV_FEATURES;
            if (m != 0) {
                m_pTarsaDevice->MMRegWrite32(index, scratch | SCRATCH_ULV_DISABLED);
                if (DisableFeature(m))
                    m_nUlvDisabledMask |= m;
            }
        }
    }
    switch (component) {
    case 0:
    case 1:
    case 13:
    case 15:
    case 20:
    case 11:
    case 12:
    case 21:
    case 22:
        break;
    case 14:
    case 18:
    case 19:
        return STATUS_NOT_SUPPORTED;
    default:
        return STATUS_FAILED;
    }
    std::vector<std::uint32_t> sent;
    for (std::uint32_t sub : subComponents(component)) {
        std::uint8_t ppclk = 0;
        if (!GetFirmwareClockIndex(sub, ppclk))
            return STATUS_NOT_SUPPORTED;
        const std::uint32_t argument = static_cast<std::uint32_t>(ppclk) << 16 | ((clock / 100) & 0xFFFF);
        if (!send(MSG_ForceDpm, &argument)) {
            for (std::uint32_t done : sent) {
                std::uint8_t index = 0;
                GetFirmwareClockIndex(done, index);
                const std::uint32_t undo = static_cast<std::uint32_t>(index) << 16;
                send(MSG_UnforceDpm, &undo);
            }
            return STATUS_FAILED;
        }
        sent.push_back(sub);
    }
    SetDPMStateForced(component, true);
    return STATUS_OK;
}

std::uint8_t CTarsa21GavrelControl::UnForceDPMState(std::uint32_t component)
{
    if (!smcActive()) {
        log("UnForceDPMState() : SMC not active");
        return STATUS_FAILED;
    }
    const std::uint32_t index = scratchIndex();
    if ((component == 1 || component == 13) && index != 0) {
        const std::uint32_t bit = component == 1 ? SCRATCH_MCLK : SCRATCH_SOC;
        const std::uint32_t scratch = m_pTarsaDevice->MMRegRead32(index);
        if (scratch & bit) {
            const std::uint32_t written = scratch & ~bit;
            m_pTarsaDevice->MMRegWrite32(index, written);
            if ((written & (SCRATCH_SOC | SCRATCH_MCLK | SCRATCH_ULV_DISABLED)) == 0)
                EnableFeature(0x2000);
        }
    }
    if (component == 4) {
        if (!send(MSG_UnforceLinkDpmByIndex, nullptr))
            return STATUS_FAILED;
        SetDPMStateForced(4, false);
        return STATUS_OK;
    }
    if (component == 14)
        return STATUS_NOT_SUPPORTED;
    switch (component) {
    case 0:
    case 1:
    case 13:
    case 17:
    case 15:
    case 20:
    case 11:
    case 12:
    case 21:
    case 22:
        break;
    default:
        return STATUS_FAILED;
    }
    for (std::uint32_t sub : subComponents(component)) {
        std::uint8_t ppclk = 0;
        GetFirmwareClockIndex(sub, ppclk);
        const std::uint32_t argument = static_cast<std::uint32_t>(ppclk) << 16;
        if (!send(MSG_UnforceDpm, &argument))
            return STATUS_FAILED;
    }
    SetDPMStateForced(component, false);
    if (component == 0 && index != 0) {
        // Features 12 and 18 switched off while forcing GFX (by this control, or by an earlier run that left
        // bit 28) come back on, as far as the table enables them.
        const std::uint32_t scratch = m_pTarsaDevice->MMRegRead32(index);
        if (scratch & SCRATCH_ULV_DISABLED) {
            const std::uint32_t wanted = m_nUlvDisabledMask != 0 ? m_nUlvDisabledMask : ULV_FEATURES;
            if (GetPPTable(nullptr) && EnableFeature(wanted & featureWord())) {
                m_pTarsaDevice->MMRegWrite32(index, m_pTarsaDevice->MMRegRead32(index) & ~SCRATCH_ULV_DISABLED);
                m_nUlvDisabledMask = 0;
            }
        }
    }
    return STATUS_OK;
}

bool CTarsa21GavrelControl::UnForceAllDPMStates()
{
    std::uint64_t running = 0;
    if (!GetRunningFeaturesLow(running))
        return false;
    const std::pair<std::uint32_t, std::uint64_t> order[] = {{0, 0x2},       {1, 0x8},   {15, 0x400000},
                                                             {20, 0x400000}, {13, 0x20}, {17, 0x10},
                                                             {4, 0x80}};
    for (const auto& [component, bit] : order) {
        if (running & bit)
            UnForceDPMState(component);
    }
    return true;
}

std::uint8_t CTarsa21GavrelControl::QueryDPMForced(std::uint32_t component)
{
    auto it = m_ForcedStates.find(component);
    return it != m_ForcedStates.end() && it->second ? STATUS_OK : STATUS_FAILED;
}

std::uint8_t CTarsa21GavrelControl::QueryDPMEnabled(std::uint32_t component)
{
    if (!smcActive())
        return STATUS_FAILED;
    if (component > 20 || ((0x12A013u >> component) & 1) == 0)
        return STATUS_FAILED;
    return IsDPMEnabled(component) ? STATUS_OK : STATUS_FAILED;
}

std::uint8_t CTarsa21GavrelControl::DpmSweepPrepare(std::uint32_t component, std::uint32_t value, std::uint32_t)
{
    for (std::uint32_t sub : subComponents(component)) {
        std::uint8_t ppclk = 0;
        if (!GetFirmwareClockIndex(sub, ppclk))
            return STATUS_NOT_SUPPORTED;
        const std::uint32_t argument = static_cast<std::uint32_t>(ppclk) << 16 | (value & 0xFFFF);
        if (!send(MSG_EnableAutoDpm, &argument))
            return STATUS_FAILED;
    }
    return STATUS_OK;
}

std::uint8_t CTarsa21GavrelControl::DpmSweepDisable(std::uint32_t component)
{
    for (std::uint32_t sub : subComponents(component)) {
        std::uint8_t ppclk = 0;
        if (!GetFirmwareClockIndex(sub, ppclk))
            return STATUS_NOT_SUPPORTED;
        const std::uint32_t argument = static_cast<std::uint32_t>(ppclk) << 16;
        if (!send(MSG_DisableAutoDpm, &argument))
            return STATUS_FAILED;
    }
    return STATUS_OK;
}

bool CTarsa21GavrelControl::PowerUpJIR(std::uint32_t instance)
{
    if (instance == 2)
        return false;
    auto& toolLog = CToolLog::Instance();
    CClockControl* clocks = m_pTarsaDevice ? m_pTarsaDevice->GetClockControl() : nullptr;
    std::uint32_t measured = 0;
    if (clocks != nullptr && clocks->GetClkMeasured(6, static_cast<std::uint8_t>(instance), &measured) && measured > 1) {
        toolLog.Debug << " JIR already Powered Up, Clock (MHz) " << measured << std::endl;
        return true;
    }
    CTarsa21SMCControl* control = smc();
    const std::uint32_t argument = instance << 16;
    std::uint32_t status = 0;
    if (control != nullptr && control->send_ppcmd_return_value(MSG_PowerUpJir, 1, &argument, 0, nullptr, &status))
        return true;
    toolLog.Debug << " JIR PowerUp message failed" << std::endl;
    return false;
}

bool CTarsa21GavrelControl::GetPPMode(std::uint32_t& mode)
{
    CEnvironment* environment = CTool::Instance().GetEnvironment();
    auto& toolLog = CToolLog::Instance();
    if (environment == nullptr || !environment->isDriverGavrelControlSupported(m_pTarsaDevice)) {
        if (m_pDriver == nullptr)
            return false;
        std::uint32_t value = 0;
        if (m_pDriver->HasGavrelInterface()) {
            const bool ok = m_pDriver->GetPPMode(value);
            toolLog.Debug << "CTarsa21GavrelControl::GetPPMode() - mode = " << value << " status = " << (ok ? 0 : 1)
                          << std::endl;
            if (ok) {
                mode = value;
                return true;
            }
        }
        toolLog.Error << "CTarsa21GavrelControl::GetPPMode() - Failed to get current PP mode." << std::endl;
        return false;
    }
    if (m_nPPModeCache == 255) {
        std::uint64_t running = 0;
        m_nPPModeCache = GetRunningFeaturesLow(running) && running != 0 ? 1 : 0;
    }
    mode = m_nPPModeCache;
    return true;
}

std::uint8_t CTarsa21GavrelControl::SetPPMode(std::uint32_t mode)
{
    if (m_pDriver == nullptr || !m_pDriver->HasGavrelInterface())
        return STATUS_FAILED;
    return m_pDriver->SetPPMode(mode) ? STATUS_OK : STATUS_FAILED;
}

bool CTarsa21GavrelControl::QueryGavrelMode(char* buffer, std::uint32_t length, std::uint32_t mode,
                                            std::uint32_t kind)
{
    CGavrelTable* table = m_pTarsaDevice ? m_pTarsaDevice->GetGavrelTable() : nullptr;
    if (table == nullptr)
        return false;
    Dump(CToolLog::Instance().Debug);
    return table->QueryPPMode(buffer, length, mode, kind);
}

bool CTarsa21GavrelControl::LoadPPLibMcUcode()
{
    log("LoadPPLibMcUcode() : VBIOS is responsible for loading MC firmware!");
    return true;
}

bool CTarsa21GavrelControl::PrepareMCLKMargining()
{
    log("PrepareMCLKMargining() - success.");
    return true;
}

bool CTarsa21GavrelControl::IsDpmStateActive(std::uint32_t component, std::uint32_t level)
{
    if (level >= GetNumDPMStates(component)) {
        log("IsDpmStateActive() : state is out of range.");
        return false;
    }
    return IsDPMSupported(component);
}
