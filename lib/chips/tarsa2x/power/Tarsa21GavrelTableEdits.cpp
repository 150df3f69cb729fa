// The Tarsa2x power table's reports, listing, dumps, overrides and edits, and the operations it answers
// as not supported.
#include "chips/tarsa2x/power/Tarsa21GavrelTable.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "access/ToolLog.h"
#include "chips/tarsa2x/power/Tarsa21PowerDriver.h"

namespace {
constexpr std::uint32_t kDeadMarker = 0xDEADBEE;
constexpr std::uint32_t kCountOffset = 964;
constexpr std::uint32_t kSnapOffset = 963;
constexpr std::uint32_t kDescriptorSize = 28;

struct ListedClock {
    std::uint32_t index;
    const char* label;
    std::uint32_t offset;
};
constexpr ListedClock kListed[] = {{0, "GFXCLK", 1326},  {1, "SOCCLK", 1390},   {2, "UCLK", 1406},
                                   {3, "FCLK", 1494},    {4, "DCLK", 1374},     {5, "VCLK", 1358},
                                   {8, "DCEFCLK", 1414}, {9, "DISPCLK", 1430},  {10, "PIXCLK", 1446},
                                   {11, "PHYCLK", 1462}, {12, "DTBCLK", 1478}};

void copyBounded(const std::string& text, char* buffer, std::uint32_t capacity)
{
    if (buffer == nullptr || capacity == 0)
        return;
    const std::size_t count = std::min<std::size_t>(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}
} // namespace

bool CTarsa21GavrelTable::GetModeText(char* buffer, std::uint32_t capacity, std::uint32_t mode, std::uint32_t kind)
{
    auto& log = CToolLog::Instance();
    if (!m_bValid) {
        logError("QueryPPMode() - Valid Gavrel table not found.");
        return false;
    }
    if (mode >= m_nModeCount) {
        log.Warning << GetClassName() << "::QueryPPMode() - cannot find matching mode = " << mode << std::endl;
        return false;
    }
    if (GetTableData() == nullptr) {
        logError("QueryPPMode PPTable not available");
        return false;
    }
    std::ostringstream detail, summary;
    detail << "Mode = " << mode << "                 State LOWs : " << "\n";
    const std::uint32_t eng = GetEngineClock(mode, 0);
    const std::uint32_t mem = GetMemoryClock(mode, 0);
    std::uint32_t soc = 0;
    if (mode == 1 && GetClockValue(2, 0, &soc)) {
        detail << "               SOC Clock    = " << soc / 100 << "\n";
        summary << "LOW: SOC = " << soc / 100 << " MHz, ";
    }
    detail << "               GFX Clock    = " << eng / 100 << "\n";
    detail << "               Memory Clock = " << mem / 100 << "\n";
    summary << "GFX = " << eng / 100 << " MHz, " << "MEM = " << mem / 100 << " MHz" << "\n";
    // SOC, graphics, memory.
    std::uint32_t highs[3] = {kDeadMarker, kDeadMarker, kDeadMarker};
    const std::uint32_t areas[3] = {2, 3, 1};
    for (int i = 0; i < 3; ++i) {
        std::uint32_t top = 0;
        if (GetMaxDPMLevel(areas[i], top) && !GetClockValue(areas[i], top, &highs[i]))
            highs[i] = 0;
    }
    if (mode == 1) {
        if (highs[0] == kDeadMarker && highs[1] == kDeadMarker && highs[2] == kDeadMarker) {
            log.Debug << " DPM High State not defined for SOC/GFX/UCLK in PERF MODE" << std::endl;
        } else {
            detail << "                State HIGHs : " << "\n";
            summary << "HIGH: ";
            if (highs[0] != kDeadMarker) {
                detail << "               SOC Clock    = " << highs[0] / 100 << "\n";
                summary << "SOC = " << highs[0] / 100 << " MHz, ";
            }
            if (highs[1] != kDeadMarker) {
                detail << "               GFX Clock    = " << highs[1] / 100 << "\n";
                summary << "GFX = " << highs[1] / 100 << " MHz, ";
            }
            if (highs[2] != kDeadMarker) {
                detail << "               Memory Clock = " << highs[2] / 100 << "\n";
                summary << "MEM = " << highs[2] / 100 << " MHz" << "\n";
            }
            PrintDPMTable(detail);
        }
    }
    copyBounded(kind <= 1 ? summary.str() : detail.str(), buffer, capacity);
    return true;
}

bool CTarsa21GavrelTable::GetPPModeFromName(const std::string& name, std::int32_t* mode)
{
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (m_nModeCount != 0 && (upper == "BOOT" || upper == "PERF")) {
        if (mode)
            *mode = upper == "BOOT" ? 0 : 1;
        return true;
    }
    CToolLog::Instance().Warning << GetClassName() << "::GetPPModeFromName() - cannot find matching gavrel mode : "
                                 << name << std::endl;
    return false;
}

bool CTarsa21GavrelTable::PrintClockTable(const char* name, std::int32_t count, std::uint32_t listOffset,
                                          bool fineGrained, std::ostream& stream)
{
    stream << "\n" << std::setw(5) << "INDEX" << std::setw(15) << name << " (MHz)" << (fineGrained ? " :FG" : "")
           << "\n";
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t value = 0;
        Read16(listOffset + 2 * static_cast<std::uint32_t>(i), value);
        stream << std::setw(5) << i << std::setw(15) << value << "\n";
    }
    return true;
}

bool CTarsa21GavrelTable::PrintDPMTable(std::ostream& stream)
{
    if (GetTableData() == nullptr || m_nSize < 1510) {
        logError("PrintDPMTable PPTable not available");
        return false;
    }
    for (const ListedClock& clock : kListed) {
        std::uint32_t snap = 1;
        Read8(kSnapOffset + kDescriptorSize * clock.index, snap);
        // Counts beyond a list's capacity are clipped, so no row lies outside the list.
        PrintClockTable(clock.label, static_cast<std::int32_t>(LevelCount(clock.index)), clock.offset, snap == 0,
                        stream);
    }
    return true;
}

bool CTarsa21GavrelTable::SetClockValue(std::uint32_t area, std::uint32_t, std::uint32_t level, std::uint32_t clock)
{
    return SetClockValue(area, level, clock);
}

bool CTarsa21GavrelTable::SetClockValue(std::uint32_t area, std::uint32_t level, std::uint32_t clock)
{
    auto& log = CToolLog::Instance();
    if (!m_bValid) {
        logError("SetClockValue() - Valid Gavrel table not found.");
        return false;
    }
    level &= 0xFF;
    std::uint32_t top = 0;
    if (!IsValueIdSupported(area) || !GetMaxDPMLevel(area, top))
        return false;
    if (level != 255 && level > top)
        return false;
    const std::uint32_t list = GetFreqTable(area);
    if (list == 0)
        return false;
    const std::uint32_t mhz = clock / 100;
    if (mhz < 1 || mhz > 0xFFFF) {
        log.Error << GetClassName() << "::SetClockValue() - clock of " << mhz
                  << " MHz does not fit a level entry (1 to 65535 MHz); table unchanged." << std::endl;
        return false;
    }
    for (std::uint32_t i = 0; i <= top; ++i) {
        if (i == level || level == 255)
            Write16(list + 2 * i, mhz);
    }
    return true;
}

bool CTarsa21GavrelTable::modifyPercent(bool memory, double percent)
{
    auto& log = CToolLog::Instance();
    const std::string op = memory ? "ModifyPercentMemoryClockAll" : "ModifyPercentEngineClockAll";
    if (percent == 0.0)
        return true;
    if (!m_bValid) {
        logError(op + "() - Valid Gavrel table not found.");
        return false;
    }
    const std::uint32_t area = memory ? 1 : 3;
    std::uint32_t top = 0;
    if (IsFineGrainedClock(area) || !GetMaxDPMLevel(area, top))
        return memory;
    const std::uint32_t list = GetFreqTable(area);
    if (list == 0) {
        logError(op + "() - Failed to get Frequency table");
        return memory;
    }
    // Every new value is checked before any is stored: one outside the entries' range refuses the edit.
    std::vector<std::int64_t> targets(top + 1, 0);
    for (std::uint32_t i = 1; i <= top; ++i) {
        std::uint32_t v = 0;
        Read16(list + 2 * i, v);
        targets[i] = static_cast<std::int64_t>(static_cast<double>(v) + percent * static_cast<double>(v) / 100.0);
        if (!std::isfinite(percent) || targets[i] < 1 || targets[i] > 0xFFFF) {
            log.Error << GetClassName() << "::" << op << "() - level " << i << " would become " << targets[i]
                      << " MHz, outside 1 to 65535 MHz; table unchanged." << std::endl;
            return false;
        }
    }
    for (std::uint32_t i = 1; i <= top; ++i)
        Write16(list + 2 * i, static_cast<std::uint32_t>(targets[i]));
    return memory || top >= 1;
}

bool CTarsa21GavrelTable::ModifyPercentEngineClockAll(double percent)
{
    return modifyPercent(false, percent);
}

bool CTarsa21GavrelTable::ModifyPercentMemoryClockAll(double percent)
{
    return modifyPercent(true, percent);
}

bool CTarsa21GavrelTable::ValidateVDDCInDumpFile(const char* name)
{
    const char* path = name ? name : m_pDumpFileName;
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return GetTableData() != nullptr;
}

bool CTarsa21GavrelTable::DumpToFile(const char* name)
{
    auto& log = CToolLog::Instance();
    const char* path = name ? name : m_pDumpFileName;
    if (!m_bValid) {
        logError("DumpPPTableForOverride() - Valid Gavrel table not found.");
        return false;
    }
    // The table has no text form: the file is only created. An existing file is left as it is.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            return true;
        log.Error << GetClassName() << "::DumpPPTableForOverride() - failed to open output file for write : \""
                  << path << "\"" << std::endl;
        return false;
    }
    ::close(fd);
    return true;
}

bool CTarsa21GavrelTable::OverridePPTable(const char* name)
{
    if (!m_bValid) {
        logError("OverridePPTable() - Valid Gavrel table not found.");
        return false;
    }
    logError(std::string("OverridePPTable() - this table has no text override; nothing taken from ") +
             (name ? name : m_pDumpFileName));
    return false;
}

bool CTarsa21GavrelTable::CheckImage(const std::uint8_t* bytes, std::uint32_t size, std::string& why)
{
    const std::uint32_t declared = size >= 2 ? (bytes[0] | bytes[1] << 8) : 0;
    if (size < 2 || declared > size) {
        why = "the file holds fewer bytes than the table declares";
        return false;
    }
    if (declared < IMAGE_SIZE) {
        why = "the table declares " + std::to_string(declared) + " bytes, fewer than " + std::to_string(IMAGE_SIZE);
        return false;
    }
    for (std::uint32_t index = 0; index < 13; ++index) {
        const std::uint32_t count = bytes[kCountOffset + kDescriptorSize * index];
        if (count > ListCapacity(index)) {
            why = "clock " + std::to_string(index) + " declares " + std::to_string(count) + " levels";
            return false;
        }
    }
    return true;
}

bool CTarsa21GavrelTable::ReadBinaryFile(const char* path)
{
    auto& log = CToolLog::Instance();
    if (m_pDriver == nullptr)
        return false;
    std::vector<std::uint8_t> buffer(OVERRIDE_FILE_LIMIT, 0);
    std::uint32_t read = 0;
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (file != nullptr) {
        read = static_cast<std::uint32_t>(std::fread(buffer.data(), 1, buffer.size(), file));
        std::fclose(file);
    }
    std::string why = "the file cannot be read";
    if (file == nullptr || !CheckImage(buffer.data(), read, why)) {
        log.Error << GetClassName() << "::OverridePPTableFromBinFile() - PPTable override from \""
                  << (path ? path : "") << "\" failed: " << why << std::endl;
        return false;
    }
    const std::uint32_t declared = buffer[0] | buffer[1] << 8;
    m_nFormatRevision = buffer[2];
    m_nContentRevision = buffer[3];
    install(buffer.data(), declared, Source::File);
    if (!m_pDriver->LoadPPTable(GetTableData(), GetTableSize()))
        log.Error << "CTarsa21GavrelTable PPTable override, the driver did not load the table" << std::endl;
    return true;
}

bool CTarsa21GavrelTable::SetVoltageValue(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)
{
    logError("SetVoltageValue() - voltages cannot be enforced through the Gavrel table on this ASIC.");
    return false;
}

bool CTarsa21GavrelTable::GetVoltageValue(std::uint32_t, std::uint32_t, std::uint32_t* voltage)
{
    if (voltage)
        *voltage = 0;
    logError("GetVoltageValue() - per-level voltages are not available in this Gavrel table.");
    return false;
}

bool CTarsa21GavrelTable::SetPCIEGen(std::uint32_t mode, std::uint32_t generation)
{
    CToolLog::Instance().Debug << GetClassName() << "::SetPCIEGen(" << mode << ") , pcieGen = " << (generation & 0xFF)
                               << std::endl;
    return false;
}

bool CTarsa21GavrelTable::SetPCIEGenAll(std::uint32_t generation)
{
    auto& log = CToolLog::Instance();
    log.Error << GetClassName() << "::SetPCIEGenAll( ) , target pcieGen = " << (generation & 0xFF)
              << " not available on this ASIC (yet)." << std::endl;
    log.Debug << GetClassName() << "::SetPCIEGenAll( ) , target pcieGen = " << (generation & 0xFF) << std::endl;
    return false;
}

int CTarsa21GavrelTable::GetVoltageClockDependency()
{
    logError("GetVoltageClockDependency() - No voltage-clock dependency tables for KZ100");
    return 0;
}

bool CTarsa21GavrelTable::SimplifyDependencies()
{
    logError("SimplifyDependencies() - No Dependency tables for KZ100");
    return false;
}

bool CTarsa21GavrelTable::PatchBootState()
{
    logError("PatchBootState() - Not supported (yet).");
    return false;
}

bool CTarsa21GavrelTable::IsFanTableDefined()
{
    logError("IsFanTableDefined(): Deprecated - Don't use this interface for firmware fan control capability.");
    return false;
}

std::uint32_t CTarsa21GavrelTable::GetVDDCList(std::vector<std::uint32_t>&)
{
    logDebug("GetVDDCList() notvalid");
    return 0;
}

std::uint32_t CTarsa21GavrelTable::GetVDDCIList(std::vector<std::uint32_t>&)
{
    logDebug("GetVDDCIList() not valid");
    return 0;
}

std::uint32_t CTarsa21GavrelTable::GetVDDGfxList(std::vector<std::uint32_t>&)
{
    logDebug("GetVDDGfxList() not valid");
    return 0;
}

std::uint32_t CTarsa21GavrelTable::GetVDDCListAll(std::vector<std::uint32_t>&)
{
    logDebug("GetVDDCListAll() not valid");
    return 0;
}
