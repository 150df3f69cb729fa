// The Tarsa2x power table: sources of the image, clock and level queries, boot voltages, temperatures.
#include "chips/tarsa2x/power/Tarsa21GavrelTable.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <sstream>
#include <vector>

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"
#include "chips/tarsa2x/Tarsa21SMCControl.h"
#include "chips/tarsa2x/power/Tarsa21PowerDriver.h"
#include "controls/VbiosTables.h"
#include "device/Environment.h"
#include "device/Tool.h"
#include "vbios/BranoxCmdDataControl.h"

namespace {
// Image offsets: descriptor of clock index i at 962 + 28 i (snap flag +1, level count +2).
constexpr std::uint32_t kSnapOffset = 963;
constexpr std::uint32_t kCountOffset = 964;
constexpr std::uint32_t kDescriptorSize = 28;
constexpr std::uint32_t kClockCount = 13;
constexpr std::uint32_t kShutdownTemp = 28;
constexpr std::uint32_t kAsicMaxTemp = 854;
// End of the last level list the table reads (FCLK, 8 entries from 1494).
constexpr std::uint32_t kListsEnd = 1510;
// Level list of each clock index in the image; 0 where the index has none of its own.
constexpr std::uint32_t kListOffsets[kClockCount] = {1326, 1390, 1406, 1494, 1374, 1358, 0,
                                                      0,    1414, 1430, 1446, 1462, 1478};
} // namespace

CTarsa21GavrelTable::CTarsa21GavrelTable(CDevice* device, const std::uint8_t* romImage, std::uint32_t romImageSize)
    : CGavrelTable(romImage, romImageSize)
{
    m_pDevice = dynamic_cast<CTarsa21GraphicsDevice*>(device);
    auto& log = CToolLog::Instance();
    if (m_pDevice == nullptr) {
        log.Error << "CTarsa21GavrelTable:: - cannot get the device handle." << std::endl;
        return;
    }
    m_pDriver = GetTarsa21PowerDriver(m_pDevice);
    if (m_pDriver == nullptr)
        log.Error << "CTarsa21GavrelTable:: - cannot get the KMD interface handle." << std::endl;
}

void CTarsa21GavrelTable::logError(const std::string& text)
{
    LogLine(CToolLog::Instance().Error, text);
}

void CTarsa21GavrelTable::logDebug(const std::string& text)
{
    LogLine(CToolLog::Instance().Debug, text);
}

void CTarsa21GavrelTable::OnTableImported()
{
    m_nModeCount = 2;
    m_nBootMode = 0;
}

std::uint32_t CTarsa21GavrelTable::ListCapacity(std::uint32_t index)
{
    return index == 0 ? 16 : index == 2 ? 4 : 8;
}

std::uint32_t CTarsa21GavrelTable::LevelCount(std::uint32_t index) const
{
    std::uint32_t count = 0;
    if (index >= kClockCount || m_nSize < kListsEnd || !Read8(kCountOffset + kDescriptorSize * index, count))
        return 0;
    return std::min(count, ListCapacity(index));
}

std::uint16_t CTarsa21GavrelTable::entry(std::uint32_t listOffset, std::uint32_t level) const
{
    std::uint32_t value = 0;
    Read16(listOffset + 2 * level, value);
    return static_cast<std::uint16_t>(value);
}

bool CTarsa21GavrelTable::install(const std::uint8_t* bytes, std::uint32_t size, Source source)
{
    m_Data.assign(bytes, bytes + size);
    m_nSize = size;
    m_bValid = true;
    m_eSource = source;
    OnTableImported();
    return true;
}

const std::uint8_t* CTarsa21GavrelTable::firmwareInfo(std::uint32_t& available) const
{
    const hvx::controls::DataTable table =
        hvx::controls::FindDataTable(m_pRomImage, m_nRomImageSize, hvx::controls::kFirmwareInfoEntry);
    available = table.available;
    return table.data;
}

bool CTarsa21GavrelTable::Initialize()
{
    auto& log = CToolLog::Instance();
    if (m_pRomImage == nullptr) {
        logError("Initialize() - ROM pointer invalid.");
        return false;
    }
    if (m_pDevice == nullptr || m_pDevice->GetBranoxCmdDataControl() == nullptr) {
        logError("Initialize() - cannot obtain valid pointer to the Gavrel table binary.");
        return false;
    }
    std::uint32_t available = 0;
    const std::uint8_t* info = firmwareInfo(available);
    if (info != nullptr && available >= 64 && info[2] == 3 && info[3] > 2) {
        std::uint32_t id = 0;
        std::memcpy(&id, info + 60, 4);
        log.Debug << GetClassName() << "::Initialize() - PPtable valid: " << id << std::endl;
        if (id != 0)
            return GetDriverTable(id);
    }
    const hvx::controls::DataTable table =
        hvx::controls::FindDataTable(m_pRomImage, m_nRomImageSize, hvx::controls::kGavrelTableEntry);
    if (table) {
        if (!ImportGavrelTable(table.data, table.available))
            return false;
        m_eSource = Source::VideoBios;
        return true;
    }
    logError("Initialize() - cannot obtain valid pointer to the Gavrel table binary.");
    return false;
}

bool CTarsa21GavrelTable::ImportGavrelTable(const std::uint8_t* bytes, std::uint32_t length)
{
    if (!CGavrelTable::ImportGavrelTable(bytes, length))
        return false;
    m_eSource = Source::VideoBios;
    return true;
}

bool CTarsa21GavrelTable::GetDriverTable(std::uint32_t id)
{
    ResetTableState();
    if (m_pDriver != nullptr) {
        const std::uint8_t* address = nullptr;
        std::uint32_t size = 0;
        if (m_pDriver->GetDriverPPTable(address, size, id) && address != nullptr && size != 0) {
            logDebug("GetDriverTable() - got driver PPTable.");
            return install(address, size, Source::Driver);
        }
        // A success without an address holds no table: the firmware's copy is taken instead.
    }
    if (ReadTableFromSMU())
        return true;
    m_Data.clear();
    m_nSize = 0;
    m_bValid = false;
    m_eSource = Source::None;
    logError("GetDriverTable() - Failed to get PPTable");
    return false;
}

bool CTarsa21GavrelTable::ReadTableFromSMU()
{
    auto* smc = m_pDevice ? dynamic_cast<CTarsa21SMCControl*>(m_pDevice->GetSmcControl()) : nullptr;
    if (smc == nullptr || !smc->is_smc_active())
        return false;
    std::vector<std::uint8_t> firmware(FIRMWARE_SIZE);
    if (!smc->CopyTableBytesFromSMC(0, 0, FIRMWARE_SIZE, firmware.data(), FIRMWARE_SIZE, 1000))
        return false;
    std::vector<std::uint8_t> image(IMAGE_SIZE, 0);
    std::copy(firmware.begin(), firmware.end(), image.begin() + FIRMWARE_OFFSET);
    return install(image.data(), IMAGE_SIZE, Source::Firmware);
}

bool CTarsa21GavrelTable::IsValueIdSupported(std::uint32_t area)
{
    return area <= 13 && ((0x3E7Fu >> area) & 1) != 0;
}

bool CTarsa21GavrelTable::MapClockArea(std::uint32_t area, std::uint32_t& index)
{
    static const std::uint32_t indexes[] = {0, 2, 1, 0, 4, 5};
    if (area >= 6)
        return false;
    index = indexes[area];
    return true;
}

std::uint32_t CTarsa21GavrelTable::GetFreqTable(std::uint32_t area)
{
    std::uint32_t index = 0;
    if (GetTableData() == nullptr || m_nSize < kListsEnd || !MapClockArea(area, index))
        return 0;
    return kListOffsets[index];
}

bool CTarsa21GavrelTable::GetMaxDPMLevel(std::uint32_t area, std::uint32_t& level)
{
    auto& log = CToolLog::Instance();
    if (GetTableData() == nullptr || m_nSize < kListsEnd) {
        logError("GetMaxDPMLevel PPTable not available");
        return false;
    }
    std::uint32_t index = 0;
    if (!MapClockArea(area, index)) {
        log.Error << GetClassName() << "::GetMaxDPMLevelInvalid clock type: " << area << " argument" << std::endl;
        return false;
    }
    const std::uint32_t n = LevelCount(index);
    level = n > 0 ? n - 1 : 0;
    return true;
}

bool CTarsa21GavrelTable::IsFineGrainedClock(std::uint32_t area)
{
    auto& log = CToolLog::Instance();
    if (GetTableData() == nullptr || m_nSize < kListsEnd) {
        logError("IsFineGrainedClock PPTable not available");
        return false;
    }
    std::uint32_t index = 0;
    if (!MapClockArea(area, index)) {
        log.Error << GetClassName() << "::IsFineGrainedClockInvalid clock type: " << area << " argument" << std::endl;
        return false;
    }
    std::uint32_t snap = 1;
    Read8(kSnapOffset + kDescriptorSize * index, snap);
    return snap == 0;
}

bool CTarsa21GavrelTable::clockOfMode(bool memory, std::uint32_t mode, std::uint16_t state, std::uint32_t& value)
{
    auto& log = CToolLog::Instance();
    const std::string op = memory ? "GetMemoryClock" : "GetEngineClock";
    value = 0;
    if (mode >= m_nModeCount) {
        log.Error << GetClassName() << "::" << op << "() - request Gavrel mode out of range, mode = " << mode
                  << std::endl;
        return false;
    }
    CBranoxCmdDataControl* vbios = m_pDevice ? m_pDevice->GetBranoxCmdDataControl() : nullptr;
    if (mode == m_nBootMode && vbios != nullptr) {
        std::uint32_t boot = 0;
        if (!(memory ? vbios->GetMemoryClock(&boot, false) : vbios->GetEngineClock(&boot, false)))
            boot = 0;
        value = boot;
        log.Debug << GetClassName() << "::" << op
                  << (memory ? "() - Returning Memory clock = " : "() - Returning engine clock = ") << value
                  << std::endl;
        return true;
    }
    if (mode == 1) {
        const std::uint32_t index = memory ? 2 : 0;
        if (GetTableData() == nullptr || m_nSize < kListsEnd) {
            logError(op + " PPTable not available");
        } else {
            std::uint32_t snap = 0;
            Read8(kSnapOffset + kDescriptorSize * index, snap);
            const std::uint32_t list = kListOffsets[index];
            bool checkSnap = state != 0;
            if (state == 0) {
                value = entry(list, 0) * 100u;
                // The memory clock still goes through the snap-flag step for state 0.
                checkSnap = memory;
            }
            if (checkSnap) {
                if (snap == 1) {
                    logDebug(op + "() - Discrete DPM mode");
                    if (state >= LevelCount(index)) {
                        log.Error << GetClassName() << "::" << op << "() - DPM state out of range, state = " << state
                                  << std::endl;
                        value = 0;
                        return false;
                    }
                    value = entry(list, state) * 100u;
                } else {
                    logDebug(op + "() - Fine Grained mode");
                }
            }
        }
    }
    log.Debug << GetClassName() << "::" << op << "() mode = " << mode << ", state = " << state
              << ", value = " << value << std::endl;
    return true;
}

std::uint32_t CTarsa21GavrelTable::GetEngineClock(std::uint32_t mode, std::uint16_t state)
{
    std::uint32_t value = 0;
    clockOfMode(false, mode, state, value);
    return value;
}

std::uint32_t CTarsa21GavrelTable::GetMemoryClock(std::uint32_t mode, std::uint16_t state)
{
    std::uint32_t value = 0;
    clockOfMode(true, mode, state, value);
    return value;
}

bool CTarsa21GavrelTable::GetClockValue(std::uint32_t area, std::uint32_t level, std::uint32_t* clock)
{
    if (!m_bValid) {
        logError("GetClockValue() - Valid Gavrel table not found.");
        return false;
    }
    if (!IsValueIdSupported(area) || clock == nullptr)
        return false;
    *clock = 0;
    std::uint32_t top = 0;
    level &= 0xFF;
    if (!GetMaxDPMLevel(area, top) || level > top)
        return false;
    const std::uint32_t list = GetFreqTable(area);
    if (list == 0)
        return false;
    *clock = entry(list, level) * 100u;
    return true;
}

bool CTarsa21GavrelTable::GetClockValue(std::uint32_t type, std::uint32_t mode, std::uint32_t state,
                                        std::uint32_t* clock)
{
    if (clock == nullptr)
        return false;
    *clock = 0;
    if (!m_bValid) {
        logError("GetClockValue() - Valid Gavrel table not found.");
        return false;
    }
    if (!IsValueIdSupported(type))
        return false;
    if (type == 0) {
        *clock = GetEngineClock(mode & 0xFF, static_cast<std::uint16_t>(state & 0xFF));
        return true;
    }
    if (type == 1) {
        *clock = GetMemoryClock(mode & 0xFF, static_cast<std::uint16_t>(state & 0xFF));
        return true;
    }
    return false;
}

bool CTarsa21GavrelTable::GetMaxClockValue(std::uint32_t area, std::uint32_t* clock)
{
    if (!m_bValid) {
        logError("GetMaxClockValue() - Valid Gavrel table not found.");
        return false;
    }
    if (!IsValueIdSupported(area) || clock == nullptr)
        return false;
    *clock = 0;
    std::uint32_t top = 0;
    return GetMaxDPMLevel(area, top) && GetClockValue(area, top, clock);
}

bool CTarsa21GavrelTable::GetNumDPMLevels(std::uint32_t mode, std::int16_t* count, std::uint32_t component)
{
    auto& log = CToolLog::Instance();
    if (!m_bValid) {
        logError("GetNumDPMLevels() - Valid Gavrel table not found.");
        return false;
    }
    if (mode >= m_nModeCount) {
        log.Error << GetClassName() << "::GetNumDPMLevels() - cannot find matching mode = " << mode << std::endl;
        return false;
    }
    std::uint32_t area = 0, top = 0;
    if (mode == 1 && MapComponentToClockArea(component, area) && GetMaxDPMLevel(area, top)) {
        if (count)
            *count = static_cast<std::int16_t>(top + 1);
        return true;
    }
    log.Error << GetClassName() << "::GetNumDPMLevels() - component id = " << component << " not supported."
              << std::endl;
    if (count)
        *count = 0;
    return false;
}

std::uint16_t CTarsa21GavrelTable::bootVoltage(const char*, std::uint32_t offset, const char* debugFirst,
                                               const char* debugSecond, const char* error, std::uint32_t mode)
{
    auto& log = CToolLog::Instance();
    std::uint32_t available = 0;
    const std::uint8_t* info = m_pDevice && m_pDevice->GetBranoxCmdDataControl() ? firmwareInfo(available) : nullptr;
    if (mode == m_nBootMode && info != nullptr && available >= offset + 2 && info[2] == 3 && info[3] != 0) {
        logDebug(debugFirst);
        const std::uint16_t value = static_cast<std::uint16_t>(info[offset] | info[offset + 1] << 8);
        log.Debug << GetClassName() << "::" << debugSecond << value << std::endl;
        return value;
    }
    logError(error);
    return 0;
}

std::uint16_t CTarsa21GavrelTable::GetVDDC(std::uint32_t mode)
{
    return bootVoltage("GetVDDC", 28,
                       "GetVDDC() - Correct TableFormatRevision and TableContentRevision for boot state patching",
                       "GetVDDC() - Returning vddc = ", "GetVDDC() - VDDC table is not avaialable for this state ", mode);
}

std::uint16_t CTarsa21GavrelTable::GetVDDCI(std::uint32_t mode)
{
    return bootVoltage("GetVDDCI", 30,
                       "GetVDDCI() - Correct TableFormatRevision and TableContentRevision for boot state patching",
                       "GetVDDCI() - Returning vddc = ", "GetVDDCI() - VDDCI table is not available for this state ",
                       mode);
}

std::uint16_t CTarsa21GavrelTable::GetVDDMem(std::uint32_t mode)
{
    return bootVoltage("GetVDDMem", 32,
                       "GetVDDMem() - Correct TableFormatRevision and TableContentRevision for boot state patching",
                       "GetVDDMem() - Returning mvddc = ",
                       "GetVDDMem() - VDDMem table is not available for this states ", mode);
}

std::uint16_t CTarsa21GavrelTable::GetVDDGfx(std::uint32_t mode)
{
    return bootVoltage("GetVDDGfx", 34,
                       "GetVDDCI() - Correct TableFormatRevision and TableContentRevision for boot state patching",
                       "GetVDDCI() - Returning vddc = ", "GetVDDCI() - VDDCI table is not available for this state ",
                       mode);
}

bool CTarsa21GavrelTable::GetVoltageValue(std::uint32_t type, std::uint32_t, std::uint32_t, std::uint32_t* voltage)
{
    if (voltage)
        *voltage = 0;
    if (!m_bValid) {
        logError("GetVoltageValue() - Valid Gavrel table not found.");
        return false;
    }
    return HasVoltageLevels(type);
}

bool CTarsa21GavrelTable::GetSoftwareShutdownTemp(std::uint32_t* value)
{
    std::uint32_t temp = 0;
    if (GetTableData() == nullptr || !Read16(kShutdownTemp, temp)) {
        logError("GetSoftwareShutdownTemp PPTable not available");
        return false;
    }
    if (m_eSource == Source::Firmware) {
        // The firmware's copy starts at byte 802: the header holding this temperature is not part of it.
        logError("GetSoftwareShutdownTemp() - the table read from the SMU holds no shutdown temperature");
        return false;
    }
    if (value)
        *value = temp;
    return true;
}

bool CTarsa21GavrelTable::GetAsicMaxOperatingTemp(std::uint32_t* value)
{
    std::uint32_t temp = 0;
    if (GetTableData() == nullptr || !Read16(kAsicMaxTemp, temp)) {
        logError("GetAsicMaxOperatingTemp PPTable not available");
        return false;
    }
    if (value)
        *value = temp;
    return true;
}

std::uint16_t CTarsa21GavrelTable::TranslateVoltage(std::uint16_t code)
{
    if (code < 0xFF00)
        return code;
    std::int16_t voltage = 0;
    if (GetEVVVoltage(code, &voltage))
        return static_cast<std::uint16_t>(voltage);
    CToolLog::Instance().Error << GetClassName()
                               << "::TranslateVoltage() - EVV/ELB voltage code found but cannot be translated : 0x"
                               << std::hex << code << std::dec << std::endl;
    return code;
}

bool CTarsa21GavrelTable::IsDPMEnabled()
{
    auto* smc = m_pDevice ? dynamic_cast<CTarsa21SMCControl*>(m_pDevice->GetSmcControl()) : nullptr;
    if (smc == nullptr || !smc->is_smc_active()) {
        logDebug("IsDPMEnabled() : SMC not active");
        return false;
    }
    std::uint32_t argument = 0, answer = 0;
    if (!smc->send_test_cmd_return_value(0x2E, &argument, &answer)) {
        CToolLog::Instance().Error << "CTarsa21GavrelTable():: IsDPMEnabled() : Failed to send SMC message."
                                   << std::endl;
        return false;
    }
    return (answer & 0x30F) != 0;
}

bool CTarsa21GavrelTable::IsDriverGavrelControlSupported()
{
    CEnvironment* environment = CTool::Instance().GetEnvironment();
    return environment != nullptr && environment->isDriverGavrelControlSupported(m_pDevice);
}
