// The Gavrel table base on the legacy layout; every offset taken from the table is checked against its size.
#include "controls/GavrelTable.h"

#include "access/ToolLog.h"
#include "controls/VbiosTables.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>

namespace {

constexpr std::uint32_t kMaxBinaryFile = 0x40000;

} // namespace

CGavrelTable::CGavrelTable(const std::uint8_t* romImage, std::uint32_t romImageSize)
    : m_pRomImage(romImage), m_nRomImageSize(romImageSize)
{
}

CGavrelTable::CGavrelTable(const std::uint8_t* romImage, std::uint64_t context, std::uint32_t romImageSize)
    : m_pRomImage(romImage), m_nRomImageSize(romImageSize), m_nContext(context)
{
}

CGavrelTable::CGavrelTable(const CGavrelTable& other)
    : m_ValueMap(other.m_ValueMap), m_Data(other.m_Data), m_nSize(other.m_nSize), m_pRomImage(other.m_pRomImage),
      m_nRomImageSize(other.m_nRomImageSize), m_nContext(other.m_nContext), m_bValid(other.m_bValid),
      m_bSpareFlag(other.m_bSpareFlag), m_nModeCount(other.m_nModeCount), m_nFormatRevision(other.m_nFormatRevision),
      m_nContentRevision(other.m_nContentRevision), m_nAuxiliaryCount(other.m_nAuxiliaryCount),
      m_nReserved(other.m_nReserved), m_nBootMode(other.m_nBootMode), m_ClockEntries(other.m_ClockEntries), m_pDumpFileName(other.m_pDumpFileName)
{
}

CGavrelTable::~CGavrelTable() = default;

void CGavrelTable::LogLine(std::ostream& stream, const std::string& text)
{
    stream << GetClassName() << "::" << text << std::endl;
}

bool CGavrelTable::Read8(std::uint32_t offset, std::uint32_t& value) const
{
    if (static_cast<std::uint64_t>(offset) + 1 > m_nSize)
        return false;
    value = m_Data[offset];
    return true;
}
bool CGavrelTable::Read16(std::uint32_t offset, std::uint32_t& value) const
{
    if (static_cast<std::uint64_t>(offset) + 2 > m_nSize)
        return false;
    value = m_Data[offset] | (m_Data[offset + 1] << 8);
    return true;
}
bool CGavrelTable::Read24(std::uint32_t offset, std::uint32_t& value) const
{
    if (static_cast<std::uint64_t>(offset) + 3 > m_nSize)
        return false;
    value = m_Data[offset] | (m_Data[offset + 1] << 8) | (m_Data[offset + 2] << 16);
    return true;
}
bool CGavrelTable::Read32(std::uint32_t offset, std::uint32_t& value) const
{
    if (static_cast<std::uint64_t>(offset) + 4 > m_nSize)
        return false;
    value = m_Data[offset] | (m_Data[offset + 1] << 8) | (m_Data[offset + 2] << 16) |
            (static_cast<std::uint32_t>(m_Data[offset + 3]) << 24);
    return true;
}
bool CGavrelTable::Write16(std::uint32_t offset, std::uint32_t value)
{
    if (static_cast<std::uint64_t>(offset) + 2 > m_nSize)
        return false;
    m_Data[offset] = static_cast<std::uint8_t>(value);
    m_Data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    return true;
}
bool CGavrelTable::Write24(std::uint32_t offset, std::uint32_t value)
{
    if (static_cast<std::uint64_t>(offset) + 3 > m_nSize)
        return false;
    for (int i = 0; i < 3; ++i)
        m_Data[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return true;
}
bool CGavrelTable::Write32(std::uint32_t offset, std::uint32_t value)
{
    if (static_cast<std::uint64_t>(offset) + 4 > m_nSize)
        return false;
    for (int i = 0; i < 4; ++i)
        m_Data[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return true;
}

std::uint32_t CGavrelTable::StateEntrySize() const
{
    std::uint32_t size = 0;
    Read8(6, size);
    return size;
}

std::uint32_t CGavrelTable::NonClockEntrySize() const
{
    std::uint32_t size = 0;
    if (m_nFormatRevision == 6 && m_nContentRevision == 1) {
        std::uint32_t array = 0;
        if (Read16(13, array))
            Read8(array + 1, size);
    } else {
        Read8(8, size);
    }
    return size;
}

bool CGavrelTable::ReadClockInfo(const ClockEntry& entry, std::uint32_t values[5]) const
{
    const std::uint32_t at = entry.offset;
    std::uint32_t low = 0, high = 0;
    if (!Read16(at, low) || !Read8(at + 2, high))
        return false;
    values[0] = low | (high << 16);
    if (!Read16(at + 3, low) || !Read8(at + 5, high))
        return false;
    values[1] = low | (high << 16);
    if (!Read16(at + 6, values[2]))
        return false;
    values[3] = 0;
    if (HasVDDCI() && !Read16(at + 8, values[3]))
        return false;
    return Read32(at + 12, values[4]);
}

bool CGavrelTable::WriteClockInfo(const ClockEntry& entry, const std::uint32_t values[5], bool withVDDCI)
{
    const std::uint32_t at = entry.offset;
    const bool fits = values[0] <= 0xFFFFFF && values[1] <= 0xFFFFFF && values[2] <= 0xFFFF &&
                      (!withVDDCI || values[3] <= 0xFFFF) && static_cast<std::uint64_t>(at) + 16 <= m_nSize;
    if (!fits) {
        LogLine(CToolLog::Instance().Error,
                "WriteClockInfo() - value does not fit its field or entry outside the table");
        return false;
    }
    Write16(at, values[0] & 0xFFFF);
    m_Data[at + 2] = static_cast<std::uint8_t>(values[0] >> 16);
    Write16(at + 3, values[1] & 0xFFFF);
    m_Data[at + 5] = static_cast<std::uint8_t>(values[1] >> 16);
    Write16(at + 6, values[2]);
    if (withVDDCI)
        Write16(at + 8, values[3]);
    Write32(at + 12, values[4]);
    return true;
}

std::uint8_t* CGavrelTable::FindNonClockInfo(std::uint32_t mode)
{
    auto& log = CToolLog::Instance();
    log.Debug << GetClassName() << "::FindNonClockInfo() - mode = " << mode << std::endl;
    if (m_Data.empty()) {
        LogLine(log.Error, "FindNonClockInfo() - Gavrel Table not found (pointer NULL)");
        return nullptr;
    }
    std::uint32_t stateArray = 0, nonClockArray = 0, index = 0;
    const std::uint32_t stateSize = StateEntrySize();
    const std::uint32_t entrySize = NonClockEntrySize();
    if (!Read16(9, stateArray) || !Read16(13, nonClockArray) || !Read8(stateArray + mode * stateSize, index))
        return nullptr;
    const std::uint64_t at = nonClockArray + static_cast<std::uint64_t>(index) * entrySize;
    if (at + std::max<std::uint32_t>(entrySize, 14) > m_nSize)
        return nullptr;
    return m_Data.data() + at;
}

std::uint8_t* CGavrelTable::FindClockInfo(std::uint16_t state, std::int16_t level)
{
    for (const ClockEntry& entry : m_ClockEntries)
        if (entry.state == state && entry.level == level)
            return entry.offset < m_nSize ? m_Data.data() + entry.offset : nullptr;
    return nullptr;
}

bool CGavrelTable::Initialize()
{
    auto& log = CToolLog::Instance();
    if (m_pRomImage == nullptr) {
        LogLine(log.Error, "Initialize() - ROM pointer invalid.");
        return false;
    }
    const hvx::controls::DataTable table =
        hvx::controls::FindDataTable(m_pRomImage, m_nRomImageSize, hvx::controls::kGavrelTableEntry);
    if (!table) {
        LogLine(log.Error, "Initialize() - cannot obtain valid pointer to the Gavrel table binary.");
        return false;
    }
    return ImportGavrelTable(table.data, table.available);
}

bool CGavrelTable::ImportGavrelTable(const std::uint8_t* bytes, std::uint32_t length)
{
    auto& log = CToolLog::Instance();
    ResetTableState();
    if (bytes == nullptr || length < 4)
        return false;
    m_nFormatRevision = bytes[2];
    m_nContentRevision = bytes[3];
    if (!IsSupportedRevision(m_nFormatRevision, m_nContentRevision))
        return false;
    const std::uint32_t size = bytes[0] | (bytes[1] << 8);
    if (size == 0) {
        LogLine(log.Debug, "ImportGavrelTable() - Unable to calculate PP table size.");
        return false;
    }
    if (size > length) {
        log.Error << GetClassName() << "::ImportGavrelTable() - table size " << size << " exceeds the source length "
                  << length << std::endl;
        return false;
    }
    log.Debug << GetClassName() << "::ImportGavrelTable : PTR = 0x" << static_cast<const void*>(bytes) << std::endl;
    m_Data.assign(bytes, bytes + size);
    m_nSize = size;
    OnTableImported();
    m_bValid = true;
    LogLine(log.Debug, "ImportGavrelTable() - done");
    return true;
}

bool CGavrelTable::ExportGavrelTable(std::uint8_t* buffer, std::uint32_t* length)
{
    if (buffer == nullptr || length == nullptr)
        return false;
    if (*length >= m_nSize) {
        std::copy(m_Data.begin(), m_Data.begin() + m_nSize, buffer);
        *length = m_nSize;
        return true;
    }
    CToolLog::Instance().Debug << GetClassName() << "::ExportGavrelTable - buffer size too small = " << *length
                               << std::endl;
    return false;
}

bool CGavrelTable::GetMaxVoltageValue(std::uint32_t kind, std::uint32_t* value)
{
    if (!m_bValid) {
        LogLine(CToolLog::Instance().Error, "GetMaxVoltageValue() - Valid Gavrel table not found.");
        return false;
    }
    if (!HasVoltageLevels(kind))
        return false;
    std::uint32_t max = 0, v = 0;
    for (std::uint32_t level = 0; GetVoltageValue(kind, level, &v); ++level)
        max = std::max(max, v);
    for (std::uint32_t mode = 0; mode < m_nModeCount; ++mode)
        for (std::uint32_t level = 0; GetVoltageValue(kind, mode, level, &v); ++level)
            max = std::max(max, v);
    if (value)
        *value = max;
    return max != 0;
}

bool CGavrelTable::IsOperationalPPMode(std::uint32_t mode)
{
    auto& log = CToolLog::Instance();
    if (m_Data.empty())
        return false;
    if (mode >= GetModeCount()) {
        log.Error << GetClassName() << "::IsOperationalPPMode() - requested mode invalid, mode = " << mode << std::endl;
        return false;
    }
    const std::uint8_t* info = FindNonClockInfo(mode);
    if (info == nullptr) {
        log.Error << GetClassName() << "::IsOperationalPPMode() - cannot find NonClockInfo" << mode << std::endl;
        return false;
    }
    const std::uint32_t classification = info[0] | (info[1] << 8);
    if (classification & 0x0008) {
        log.Error << GetClassName() << "::IsOperationalPPMode() - Boot mode : " << mode << std::endl;
        return false;
    }
    if (classification & 0x0010) {
        log.Error << GetClassName() << "::IsOperationalPPMode() - Thermal state : " << mode << std::endl;
        return false;
    }
    if (classification & 0x1000) {
        log.Error << GetClassName() << "::IsOperationalPPMode() - ACPI state : " << mode << std::endl;
        return false;
    }
    if (info[13] & 0x02) {
        log.Error << GetClassName() << "::IsOperationalPPMode() - ULV state : " << mode << std::endl;
        return false;
    }
    return true;
}

bool CGavrelTable::GetNumDPMLevels(std::uint32_t, std::int16_t* levels, std::uint32_t)
{
    if (levels)
        *levels = 3;
    return true;
}

bool CGavrelTable::PatchBootState()
{
    auto& log = CToolLog::Instance();
    const hvx::controls::DataTable info =
        hvx::controls::FindDataTable(m_pRomImage, m_nRomImageSize, hvx::controls::kFirmwareInfoEntry);
    // An empty or truncated firmware-info entry is no table.
    if (!info || info.available < 88) {
        LogLine(log.Debug, "PatchBootState() - failed to retrieve BRANOX_FIRMWARE_INFO_V1_4 ptr");
        return false;
    }
    const std::uint8_t* t = info.data;
    const std::uint32_t format = t[2], content = t[3];
    if (!((format == 1 && content > 3) || (format == 2 && content != 0))) {
        LogLine(log.Debug, "PatchBootState() - Invalid TableFormatRevision or TableContentRevision");
        return false;
    }
    LogLine(log.Debug, "PatchBootState() - Patching boot state");
    const auto word32 = [t](std::uint32_t at) {
        return t[at] | (t[at + 1] << 8) | (t[at + 2] << 16) | (static_cast<std::uint32_t>(t[at + 3]) << 24);
    };
    std::uint32_t values[5] = {word32(12) & 0xFFFFFF, word32(20) & 0xFFFFFF,
                               static_cast<std::uint32_t>(t[86] | (t[87] << 8)), 0, 0};
    for (const ClockEntry& entry : m_ClockEntries) {
        std::uint32_t v[5];
        if (ReadClockInfo(entry, v))
            values[3] = std::max(values[3], v[3]);
    }
    for (const ClockEntry& entry : m_ClockEntries) {
        std::uint32_t v[5];
        if (!entry.isBoot || !ReadClockInfo(entry, v))
            continue;
        v[0] = values[0];
        v[1] = values[1];
        v[2] = values[2];
        v[3] = values[3];
        WriteClockInfo(entry, v, HasVDDCI());
    }
    return true;
}

std::uint32_t CGavrelTable::GetNonClockInfoVer()
{
    const std::uint32_t size = NonClockEntrySize();
    if (size == 12)
        return 1;
    if (size == 24)
        return 2;
    CToolLog::Instance().Error << GetClassName() << "::GetNonClockInfoVer() - unrecognized NonClockInfo size = " << size
                               << std::endl;
    return 0;
}

const std::uint8_t* CGavrelTable::GetStateEntry(std::uint32_t index, const std::uint8_t* table)
{
    // The second form lives inside this table's copy; anything else has no known length.
    if (table == nullptr || m_Data.empty() || table < m_Data.data() || table >= m_Data.data() + m_nSize)
        return nullptr;
    const std::uint32_t base = static_cast<std::uint32_t>(table - m_Data.data());
    std::uint32_t arrayOffset = 0, count = 0;
    if (!Read16(base + 9, arrayOffset) || !Read8(base + arrayOffset, count) || index >= count)
        return nullptr;
    std::uint32_t at = base + arrayOffset + 1;
    for (std::uint32_t i = 0; i < index; ++i) {
        std::uint32_t levels = 0;
        if (!Read8(at, levels))
            return nullptr;
        at += levels <= 1 ? 3 : levels + 2;
    }
    return at < m_nSize ? m_Data.data() + at : nullptr;
}

std::uint32_t CGavrelTable::GetVDDCList(std::vector<std::uint32_t>& list)
{
    auto& log = CToolLog::Instance();
    LogLine(log.Debug, "GetVDDCList()");
    for (const ClockEntry& entry : m_ClockEntries) {
        std::uint32_t v[5];
        if (entry.isBoot || !ReadClockInfo(entry, v))
            continue;
        log.Debug << GetClassName() << "::GetVDDCList() - VDDC = " << v[2] << std::endl;
        if (std::find(list.begin(), list.end(), v[2]) == list.end())
            list.push_back(v[2]);
    }
    for (std::uint32_t value : list)
        log.Debug << GetClassName() << "::GetVDDCList() : VDDC = " << value << std::endl;
    return static_cast<std::uint32_t>(list.size());
}

std::uint32_t CGavrelTable::GetVDDCIList(std::vector<std::uint32_t>& list)
{
    if (m_nFormatRevision < 5)
        return 0;
    auto& log = CToolLog::Instance();
    LogLine(log.Debug, "GetVDDCIList()");
    for (const ClockEntry& entry : m_ClockEntries) {
        std::uint32_t v[5];
        if (entry.isBoot || !ReadClockInfo(entry, v))
            continue;
        log.Debug << GetClassName() << "::GetVDDCIList() - VDDCI = " << v[3] << std::endl;
        if (std::find(list.begin(), list.end(), v[3]) == list.end())
            list.push_back(v[3]);
    }
    for (std::uint32_t value : list)
        log.Debug << GetClassName() << "::GetVDDCIList() : VDDCI = " << value << std::endl;
    return static_cast<std::uint32_t>(list.size());
}

std::uint32_t CGavrelTable::GetMclkList(std::vector<std::uint32_t>& list)
{
    auto& log = CToolLog::Instance();
    list.clear();
    LogLine(log.Debug, "GetMclkList()");
    std::uint32_t fixedSize = 0, offset = 0, count = 0;
    Read16(19, fixedSize);
    if (fixedSize <= 77) {
        LogLine(log.Debug, "GetMclkList() - Table size is less than BRANOX_PPLIB_GAVRELTABLE4.");
        return 0;
    }
    if (!Read16(70, offset) || offset == 0) {
        LogLine(log.Debug, "GetMclkList() - VddcDependencyOnMCLK is not defined.");
        return 0;
    }
    if (!Read8(offset, count))
        return 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t clock = 0;
        if (!Read24(offset + 1 + 5 * i, clock))
            break;
        if (std::find(list.begin(), list.end(), clock) == list.end())
            list.push_back(clock);
    }
    for (std::uint32_t value : list)
        log.Debug << GetClassName() << "::GetMclkList() : MCLK = " << value << std::endl;
    return static_cast<std::uint32_t>(list.size());
}

namespace {

// Reads a dump file as the text format's conversions do: words end at blanks, a number ends at its first
// non-digit (so "0]" reads 0 and leaves "]"). A number that does not fit 32 bits, or a negative one, reads as
// a value no field takes.
class DumpReader {
public:
    explicit DumpReader(std::istream& in) : m_in(in) {}
    bool Skip(int count)
    {
        std::string token;
        for (int i = 0; i < count; ++i)
            if (!(m_in >> token))
                return false;
        return true;
    }
    bool Number(std::uint64_t& value, bool hex = false)
    {
        long long number = 0;
        if (hex)
            m_in >> std::hex >> number >> std::dec;
        else
            m_in >> number;
        if (!m_in)
            return false;
        value = number < 0 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(number);
        return true;
    }
    bool Number(std::uint32_t& value)
    {
        std::uint64_t wide = 0;
        if (!Number(wide))
            return false;
        value = static_cast<std::uint32_t>(wide);
        return true;
    }

private:
    std::istream& m_in;
};

std::uint16_t MaxArrayIndex(const std::vector<CGavrelTable::ClockEntry>& entries)
{
    std::uint16_t max = 0;
    for (const auto& entry : entries)
        max = std::max(max, entry.arrayIndex);
    return max;
}

} // namespace

bool CGavrelTable::DumpToFile(const char* name)
{
    if (m_Data.empty())
        return false;
    std::ofstream out(name ? name : m_pDumpFileName);
    if (!out)
        return false;
    char line[128];
    std::uint32_t stateArray = 0;
    Read16(9, stateArray);
    const std::uint32_t stateSize = StateEntrySize();
    for (std::uint32_t m = 0; m < m_nModeCount; ++m) {
        std::snprintf(line, sizeof line, "[mode %d]\n", static_cast<int>(m));
        out << line;
        for (std::uint32_t k = 0; k + 1 < stateSize; ++k) {
            std::uint32_t byte = 0;
            Read8(stateArray + m * stateSize + k + 1, byte);
            std::snprintf(line, sizeof line, "Clock Info Offset [%d] = %d\n", static_cast<int>(k),
                          static_cast<int>(byte));
            out << line;
        }
        out << "\n";
    }
    if (!m_ClockEntries.empty()) {
        for (std::uint32_t i = 0; i <= MaxArrayIndex(m_ClockEntries); ++i) {
            for (const ClockEntry& entry : m_ClockEntries) {
                if (entry.arrayIndex != i)
                    continue;
                std::uint32_t v[5];
                if (!ReadClockInfo(entry, v))
                    break;
                out << "[CLOCK ARRAY " << i << "]\n";
                out << "Engine Clock = " << v[0] << "\n";
                out << "Memory Clock = " << v[1] << "\n";
                out << "VDDC = " << v[2] << "\n";
                if (HasVDDCI())
                    out << "VDDCI = " << v[3] << "\n";
                std::snprintf(line, sizeof line, "Flags = 0x%08x\n", v[4]);
                out << line << "\n";
                break;
            }
        }
    }
    return static_cast<bool>(out);
}

bool CGavrelTable::OverridePPTable(const char* name)
{
    auto& log = CToolLog::Instance();
    const char* path = name ? name : m_pDumpFileName;
    std::ifstream in(path);
    if (!in) {
        log.Error << GetClassName() << "::OverridePPTable() - failed to open file : " << path << std::endl;
        return false;
    }
    if (m_Data.empty())
        return false;
    LogLine(log.Debug, "Overriding gavrel table with the following values:");
    DumpReader reader(in);
    const std::uint32_t stateSize = StateEntrySize();
    std::uint32_t ignored = 0;
    for (std::uint32_t m = 0; m < m_nModeCount; ++m) {
        reader.Skip(1);
        reader.Number(ignored);
        reader.Skip(1);
        for (std::uint32_t k = 0; k + 1 < stateSize; ++k) {
            reader.Skip(5);
            reader.Number(ignored);
        }
    }
    const bool withVDDCI = HasVDDCI();
    // Nothing of a file that does not fit is kept.
    const std::vector<std::uint8_t> before = m_Data;
    for (std::uint32_t i = 0; reader.Skip(3); ++i) {
        std::uint64_t wide[5] = {};
        bool ok = reader.Skip(3) && reader.Number(wide[0]) && reader.Skip(3) && reader.Number(wide[1]) &&
                  reader.Skip(2) && reader.Number(wide[2]);
        if (ok && withVDDCI)
            ok = reader.Skip(2) && reader.Number(wide[3]);
        ok = ok && reader.Skip(2) && reader.Number(wide[4], true);
        if (!ok)
            break;
        std::uint32_t v[5];
        for (int k = 0; k < 5; ++k)
            v[k] = wide[k] > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(wide[k]);
        const bool flagsFit = wide[4] <= 0xFFFFFFFFu;
        for (const ClockEntry& entry : m_ClockEntries) {
            if (entry.arrayIndex != i)
                continue;
            if (!flagsFit || !WriteClockInfo(entry, v, withVDDCI)) {
                if (!flagsFit)
                    LogLine(log.Error, "OverridePPTable() - flags do not fit their field");
                m_Data = before;
                return false;
            }
        }
        log.Debug << "state [" << i << "]:"
                  << " ENG = " << v[0] / 100 << " MEM = " << v[1] / 100 << " VDDC = " << v[2] / 1000.0;
        if (withVDDCI)
            log.Debug << " VDDCI = " << v[3] / 1000.0;
        log.Debug << std::endl;
    }
    return true;
}

namespace {

// One clock array block of a dump; values the file no longer gives keep what the previous block read.
void ReadBlock(DumpReader& reader, bool withVDDCI, std::uint32_t v[5])
{
    (void)(reader.Skip(3) && reader.Skip(3) && reader.Number(v[0]) && reader.Skip(3) && reader.Number(v[1]) &&
           reader.Skip(2) && reader.Number(v[2]) && (!withVDDCI || (reader.Skip(2) && reader.Number(v[3]))) &&
           reader.Skip(3));
}

} // namespace

bool CGavrelTable::ValidateVDDCInDumpFile(const char* name)
{
    std::vector<std::uint32_t> list;
    GetVDDCList(list);
    std::ifstream in(name ? name : m_pDumpFileName);
    if (!in || m_ClockEntries.empty())
        return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream stream(text.substr(std::min(text.size(), text.find("[CLOCK ARRAY"))));
    DumpReader reader(stream);
    std::uint32_t v[5] = {};
    for (std::size_t e = 0; e < m_ClockEntries.size(); ++e) {
        ReadBlock(reader, HasVDDCI(), v);
        if (list.empty())
            return false;
        if (v[2] != 0xFF01 && std::find(list.begin(), list.end(), v[2]) == list.end())
            return false;
    }
    return true;
}

bool CGavrelTable::ValidateVDDCIInDumpFile(const char* name)
{
    std::vector<std::uint32_t> list;
    GetVDDCIList(list);
    std::ifstream in(name ? name : m_pDumpFileName);
    if (!in)
        return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream stream(text.substr(std::min(text.size(), text.find("[CLOCK ARRAY"))));
    DumpReader reader(stream);
    std::uint32_t v[5] = {};
    for (std::size_t e = 0; e < m_ClockEntries.size(); ++e) {
        ReadBlock(reader, HasVDDCI(), v);
        if (!HasVDDCI())
            continue;
        if (list.empty())
            return false;
        if (!(v[3] >= 0xFF01 && v[3] <= 0xFF04) && std::find(list.begin(), list.end(), v[3]) == list.end())
            return false;
    }
    return true;
}

bool CGavrelTable::WriteBinaryFile(const char* name)
{
    if (name == nullptr)
        return false;
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(m_Data.data()), m_nSize);
    return static_cast<bool>(out);
}

bool CGavrelTable::ReadBinaryFile(const char* name)
{
    if (name == nullptr)
        return false;
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return false;
    std::vector<std::uint8_t> buffer(kMaxBinaryFile, 0);
    in.read(reinterpret_cast<char*>(buffer.data()), kMaxBinaryFile);
    return ImportGavrelTable(buffer.data(), kMaxBinaryFile);
}

bool CGavrelTable::SimplifyDependencies()
{
    LogLine(CToolLog::Instance().Error, "SimplifyDependencies() - not supported on pre-SMU7.");
    return false;
}
bool CGavrelTable::ModifyPercentEngineClockAll(double)
{
    LogLine(CToolLog::Instance().Error, "ModifyPercentEngineClockAll() - not supported on pre-SMU7.");
    return false;
}
bool CGavrelTable::ModifyPercentMemoryClockAll(double)
{
    LogLine(CToolLog::Instance().Error, "ModifyPercentMemoryClockAll() - not supported on pre-SMU7.");
    return false;
}

bool CGavrelTable::GetExtendedValue(std::uint32_t* value)
{
    std::uint32_t fixedSize = 0, extended = 0;
    if (Read16(19, fixedSize) && fixedSize > 0x73 && Read32(78, extended)) {
        if (value)
            *value = extended;
        return true;
    }
    if (value)
        *value = 0;
    return false;
}

bool CGavrelTable::SetMappedValue(std::uint16_t key, std::int16_t value)
{
    m_ValueMap[key] = value;
    return true;
}

bool CGavrelTable::GetMappedValue(std::uint16_t key, std::int16_t* value)
{
    const auto found = m_ValueMap.find(key);
    if (found == m_ValueMap.end())
        return false;
    if (value)
        *value = found->second;
    return true;
}

void CGavrelTable::print(std::ostream& stream)
{
    if (!m_bValid) {
        LogLine(CToolLog::Instance().Error, "print() - Valid Gavrel table not found.");
        return;
    }
    stream << "               == Gavrel Table ==" << std::endl << std::endl;
    stream << "                   [HEADER]" << std::endl;
    stream << "     size of table          = " << m_nSize << std::endl;
    stream << "     Table format revision  = " << m_nFormatRevision << std::endl;
    stream << "     Table content revision = " << m_nContentRevision << std::endl;
    std::vector<char> buffer(8192, '\0');
    for (std::uint32_t mode = 0; mode < GetModeCount(); ++mode) {
        buffer[0] = '\0';
        GetModeText(buffer.data(), static_cast<std::uint32_t>(buffer.size()), mode, 2);
        buffer.back() = '\0';
        stream << buffer.data();
    }
    stream << std::endl;
}

std::ostream& operator<<(std::ostream& stream, CGavrelTable& table)
{
    table.print(stream);
    return stream;
}
