// The table-layout text parser, the display trees and the selection of the firmware data interfaces.
#include "data/DataLayout.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "access/ToolLog.h"

namespace hvx::data {

// clang-format off
const LayoutTraits kPMTraits = {"CSMUPMControl", "PM", "PM", "InitPMTrees", "PM",
    "device doesn't support any PM groups", "ERROR: PM Interface", "ERROR: PM Interface", "ERROR: PM Interface",
    "Thermal Entities", true, true, true, false, false, false, true, 64};
const LayoutTraits kMP2Traits = {"CMP2Control", "MP2", "MP2", "InitMP2Trees", "MP2",
    "device doesn't support any MP2 groups", "ERROR: MP2 Interface", "ERROR:MP2 Interface", "ERROR: MP2 Interface",
    "MP2 Entities", true, true, true, false, false, false, true, 64};
const LayoutTraits kPMFTraits = {"CPMFDataControl", "PM", "PMF", "InitPMFTrees", "PMF",
    "doesn't support any PMF groups", "ERROR: PMF interface", "ERROR: PMF interface", "ERROR: PMF interface",
    "Thermal Entities", true, false, false, false, false, false, true, 32};
const LayoutTraits kThermalTraits = {"CThermalControl", "TMON", "TMON", "InitTMONTrees", "TMON",
    "device doesn't support any TMON groups", "ERROR: TMON Interface", "ERROR: TMON Interface",
    "ERROR: TMON Interface", "Thermal Entities", true, false, false, false, false, true, true, 64};
const LayoutTraits kClockTraits = {"CClockControl", "CLOCK", "CLOCK", "InitCLKTrees", "CLOCK",
    "device doesn't support any CLOCK groups", "ERROR: CLOCK Interface", "ERROR: CLOCK Interface",
    "ERROR: CLOCK Interface", "Thermal Entities", false, false, false, true, true, false, false, 64};
// clang-format on

namespace {

bool IsTrailing(unsigned char c)
{
    return c <= 15 || c == 32 || c >= 128;
}

void CopyCut(char* destination, std::size_t capacity, const std::string& text)
{
    const std::size_t n = std::min(capacity - 1, text.size());
    std::memcpy(destination, text.data(), n);
    destination[n] = '\0';
}

bool Contains(const std::string& text, const char* what)
{
    return text.find(what) != std::string::npos;
}

// A decimal number that must start with a digit.
bool ReadNumber(const std::string& text, std::int32_t& value)
{
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    long long v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        v = v * 10 + (c - '0');
        if (v > 0x7FFFFFFF)
            return false;
    }
    value = static_cast<std::int32_t>(v);
    return true;
}

// A bracketed label "base[count]suffix".
struct Expansion {
    bool bracketed = false;
    std::string base;
    std::int32_t count = 1;
    std::string suffix;
};

bool Expand(const std::string& label, Expansion& out)
{
    out = Expansion{};
    const auto open = label.find('[');
    const auto close = label.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        out.base = label;
        return true;
    }
    out.bracketed = true;
    out.base = TrimSpaces(label.substr(0, open));
    const std::string number = label.substr(open + 1, close - open - 1);
    long long v = std::strtoll(number.c_str(), nullptr, 10);
    if (v > kMaxArrayCount || v < -kMaxArrayCount)
        return false;
    out.count = static_cast<std::int32_t>(v);
    out.suffix = TrimSpaces(label.substr(close + 1));
    return true;
}

} // namespace

void TrimTrailingBlanks(char* line)
{
    if (!line)
        return;
    std::size_t n = std::strlen(line);
    while (n > 0 && IsTrailing(static_cast<unsigned char>(line[n - 1])))
        line[--n] = '\0';
}

void TrimTrailingBlanks(std::string& line)
{
    std::size_t n = line.size();
    while (n > 0 && IsTrailing(static_cast<unsigned char>(line[n - 1])))
        --n;
    line.resize(n);
}

std::string TrimSpaces(const std::string& text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

std::vector<std::string> SplitColumns(const std::string& annotation)
{
    std::vector<std::string> columns;
    std::size_t start = 0;
    while (start <= annotation.size()) {
        std::size_t bar = annotation.find('|', start);
        if (bar == std::string::npos)
            bar = annotation.size();
        if (bar > start)
            columns.push_back(TrimSpaces(annotation.substr(start, bar - start)));
        start = bar + 1;
    }
    return columns;
}

std::string MemberName(const std::string& line)
{
    const std::string head = line.substr(0, line.find_first_of("[;"));
    std::string word, last;
    for (char c : head) {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                last = word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        last = word;
    return last.substr(0, 63);
}

bool ReadVersionLine(const std::string& line, std::uint32_t& version)
{
    const auto marker = line.find("//$$");
    if (marker == std::string::npos)
        return false;
    const auto at = line.find("VERSION =", marker);
    if (at == std::string::npos)
        return false;
    const auto eq = line.find('=', at);
    std::size_t b = eq + 1;
    while (b < line.size() && (line[b] == ' ' || line[b] == '\n'))
        ++b;
    version = static_cast<std::uint32_t>(std::strtoul(line.c_str() + b, nullptr, 16));
    return true;
}

std::uint32_t TextVersion(const char* const* text)
{
    if (!text)
        return 0;
    for (; *text && std::strlen(*text) > 2; ++text) {
        std::string line(*text, strnlen(*text, 1023));
        TrimTrailingBlanks(line);
        std::uint32_t version = 0;
        if (ReadVersionLine(line, version))
            return version;
    }
    return 0;
}

bool LookupTypeWord(const std::string& column, bool allowVersion, bool exact, TypeInfo& info, bool& bufferFormat)
{
    static const struct {
        const char* word;
        std::int32_t code;
        std::int32_t size;
    } kWords[] = {{"float", kFloat, 4},   {"double", kDouble, 8}, {"uint64", kUInt64, 8}, {"int64", kInt64, 8},
                  {"uint32", kUInt32, 4}, {"int32", kInt32, 4},   {"uint16", kUInt16, 2}, {"int16", kInt16, 2},
                  {"uint8", kUInt8, 1},   {"int8", kInt8, 1},     {"char", kChar, 1},     {"bool", kBool, 1},
                  {"version", kVersion, 4}};
    bufferFormat = false;
    for (const auto& w : kWords) {
        if (w.code == kVersion && !allowVersion)
            continue;
        if (exact ? column == w.word : Contains(column, w.word)) {
            info = {w.code, w.size};
            return true;
        }
    }
    const auto at = column.find("buffer[");
    if (at == std::string::npos || (exact && at != 0))
        return false;
    const std::string rest = column.substr(at + 7);
    const auto close = rest.find(']');
    std::int32_t size = 0;
    if (close == std::string::npos || !ReadNumber(rest.substr(0, close), size) || size <= 0 ||
        size > kMaxBufferBytes) {
        bufferFormat = true;
        return false;
    }
    info = {kBuffer, size};
    return true;
}

std::string BlankText(std::int32_t code, std::int32_t precision)
{
    switch (code) {
    case kFloat:
    case kDouble:
        return "0." + std::string(static_cast<std::size_t>(std::clamp(precision, 0, 60)), '0');
    case kChar:
    case kBuffer:
    case kVersion:
        return "---";
    default:
        return "0";
    }
}

void FormatVersionValue(std::uint32_t version, std::int32_t precision, char* out)
{
    if (precision == 3 && (version >> 24) == 0)
        std::snprintf(out, 16, "%u.%u.%u", (version >> 16) & 0xFF, (version >> 8) & 0xFF, version & 0xFF);
    else
        std::snprintf(out, 16, "%u.%u.%u.%u", version >> 24, (version >> 16) & 0xFF, (version >> 8) & 0xFF,
                      version & 0xFF);
}

namespace {
void CutVersion(char* out, std::uint32_t length, const char* text)
{
    if (!out || length == 0)
        return;
    const std::size_t n = std::min<std::size_t>(length, std::strlen(text));
    std::memcpy(out, text, n);
    out[n == length ? n - 1 : (n > 0 ? n - 1 : 0)] = '\0';
}
} // namespace

void FormatVersion3(char* out, std::uint32_t length, std::uint32_t version)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u\n", version >> 16, (version >> 8) & 0xFF, version & 0xFF);
    CutVersion(out, length, text);
}

void FormatVersion4(char* out, std::uint32_t length, std::uint32_t version)
{
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u\n", version >> 24, (version >> 16) & 0xFF, (version >> 8) & 0xFF,
                  version & 0xFF);
    CutVersion(out, length, text);
}

bool FormatValue(std::int32_t type, std::int32_t precision, const std::uint8_t* bytes, std::int32_t size, char* out,
                 std::size_t capacity)
{
    if (!out || capacity == 0)
        return false;
    capacity = std::min(capacity, kValueTextCapacity);
    auto read = [&](auto value) {
        std::memcpy(&value, bytes, std::min<std::size_t>(sizeof value, static_cast<std::size_t>(size)));
        return value;
    };
    const int p = std::clamp(precision, 0, 64);
    switch (type) {
    case kFloat: std::snprintf(out, capacity, "%.*f", p, static_cast<double>(read(0.0f))); break;
    case kDouble: std::snprintf(out, capacity, "%.*f", p, read(0.0)); break;
    case kInt32: std::snprintf(out, capacity, "%d", read(std::int32_t{})); break;
    case kUInt32: std::snprintf(out, capacity, "%u", read(std::uint32_t{})); break;
    case kInt16: std::snprintf(out, capacity, "%d", read(std::int16_t{})); break;
    case kUInt16: std::snprintf(out, capacity, "%d", read(std::uint16_t{})); break;
    case kInt64: std::snprintf(out, capacity, "%lld", static_cast<long long>(read(std::int64_t{}))); break;
    case kUInt64: std::snprintf(out, capacity, "%llu", static_cast<unsigned long long>(read(std::uint64_t{}))); break;
    case kInt8: std::snprintf(out, capacity, "%d", read(std::int8_t{})); break;
    case kUInt8: std::snprintf(out, capacity, "%d", read(std::uint8_t{})); break;
    case kChar: std::snprintf(out, capacity, "%c", read(char{})); break;
    case kBool: std::snprintf(out, capacity, "%d", read(std::uint8_t{}) ? 1 : 0); break;
    case kBuffer: {
        const std::size_t n = strnlen(reinterpret_cast<const char*>(bytes),
                                      std::min<std::size_t>(static_cast<std::size_t>(size), capacity - 1));
        std::memcpy(out, bytes, n);
        out[n] = '\0';
        break;
    }
    case kVersion: {
        char text[16];
        FormatVersionValue(read(std::uint32_t{}), precision, text);
        std::snprintf(out, capacity, "%s", text);
        break;
    }
    default: return false;
    }
    return true;
}

bool PlaceColumnEntry(std::vector<TreeColumnEntry>& list, std::int32_t position, TreeColumnEntry entry,
                      TreeColumnEntry filler, bool replace)
{
    if (position < 0) {
        CToolLog::Instance().Error << "CClockControl::PlaceColumnEntry() : Error: negative column position "
                                   << position << " of '" << entry.label << "' refused." << std::endl;
        return false;
    }
    const auto n = static_cast<std::int32_t>(list.size());
    if (position > n) {
        for (std::int32_t i = n; i < position; ++i)
            list.push_back(filler);
        list.push_back(std::move(entry));
    } else if (position == n) {
        list.push_back(std::move(entry));
    } else if (replace) {
        list[static_cast<std::size_t>(position)] = std::move(entry);
    } else {
        list.insert(list.begin() + position, std::move(entry));
    }
    return true;
}

bool LineSource::Next(std::string& line)
{
    if (m_text) {
        if (!*m_text || strnlen(*m_text, 3) <= 2)
            return false;
        line.assign(*m_text, strnlen(*m_text, 1023));
        ++m_text;
        return true;
    }
    if (!m_file)
        return false;
    char buffer[1024];
    if (!std::fgets(buffer, sizeof buffer, m_file))
        return false;
    line.assign(buffer);
    return true;
}

LayoutModel::LayoutModel(const LayoutTraits& traits) : m_traits(&traits)
{
    placeholder.filler = 1;
    placeholder.readOnce = 1;
    ResetTrees();
}

void LayoutModel::Clear()
{
    descriptors.clear();
    instances.clear();
    parsedCount = 0;
    flatGroups.clear();
    idMap = nullptr;
    idMapCount = 0;
}

bool LayoutModel::Fail(char* errorBuffer, std::int32_t lineNumber, const char* suffix, const char* second)
{
    if (errorBuffer) {
        const bool tree = std::strcmp(suffix, " - tree label must not be empty.") == 0;
        std::snprintf(errorBuffer, 256, "%s configuration failed (Line %d).",
                      tree ? m_traits->treeErrorPrefix : m_traits->errorPrefix, lineNumber);
    }
    auto& log = CToolLog::Instance().Error;
    log << m_traits->className << "::ParseConfigFile() : Error in line " << lineNumber << suffix << std::endl;
    if (second)
        log << second << std::endl;
    return false;
}

bool LayoutModel::Parse(LineSource& lines, char* errorBuffer, SourceSink* sink)
{
    // A parse starts from an empty list, so a second parse never doubles the variables.
    descriptors.clear();
    instances.clear();
    totalSize = 0;
    maxParamSize = 0;
    std::int64_t offset = 0;
    std::int32_t visible = 0;
    std::int32_t lineNumber = 0;
    const std::size_t wanted = m_traits->instanceColumn ? 11 : 10;
    std::string line;
    while (lines.Next(line)) {
        TrimTrailingBlanks(line);
        ++lineNumber;
        const auto marker = line.find("//$$");
        if (marker == std::string::npos)
            continue;
        if (sink)
            sink->Line(line);
        const std::string annotation = line.substr(marker + 4);
        if (Contains(annotation, "ASIC =") || Contains(annotation, "VERSION ="))
            continue;
        if (line.find(';') == std::string::npos)
            continue;
        const std::string member = MemberName(line.substr(0, marker));
        if (member.empty())
            return Fail(errorBuffer, lineNumber, " - can't get variable name.");
        const auto columns = SplitColumns(annotation);
        static const char* const kMissing[] = {
            " - tree label must not be empty.",       " - group label must not be empty.",
            " - parameter label must not be empty.",  " - value label must not be empty.",
            " - column must be a number (0 - N).",    " - precision must be a number (0 - N).",
            " - 'Read Once' value must be 'yes' or 'no'.", " - 'External' value must be 'yes', 'no' or 'hide'.",
            " - 'Variable Type' must be one of the following types (no pointers support):",
            " - parameter description must not be empty.", " - parameter description must not be empty."};
        if (columns.size() < wanted)
            return Fail(errorBuffer, lineNumber, kMissing[columns.size()],
                        columns.size() == 8 ? "'float','double','int#/uint#' (where # = 8,16,32,64),'char','bool',"
                                              "'buffer[#bytes]'."
                                            : nullptr);
        std::int32_t column = 0, precision = 0, instance = 0;
        if (!ReadNumber(columns[4], column))
            return Fail(errorBuffer, lineNumber, kMissing[4]);
        if (!ReadNumber(columns[5], precision) || precision > 64)
            return Fail(errorBuffer, lineNumber, kMissing[5]);
        bool readOnce;
        if (Contains(columns[6], "yes"))
            readOnce = true;
        else if (Contains(columns[6], "no"))
            readOnce = false;
        else
            return Fail(errorBuffer, lineNumber, kMissing[6]);
        bool external = false, hidden = false;
        if (Contains(columns[7], "yes"))
            external = true;
        else if (Contains(columns[7], "no"))
            external = false;
        else if (Contains(columns[7], "hide"))
            hidden = true;
        else
            return Fail(errorBuffer, lineNumber, kMissing[7]);
        TypeInfo type;
        bool bufferFormat = false;
        if (!LookupTypeWord(columns[8], m_traits->allowVersion, false, type, bufferFormat)) {
            if (bufferFormat)
                return Fail(errorBuffer, lineNumber,
                            " - buffer variable must be of the following format: buffer_name[size_bytes] .");
            return Fail(errorBuffer, lineNumber, kMissing[8],
                        "'float','double','int#/uint#' (where # = 8,16,32,64),'char','bool','buffer[#bytes]'.");
        }
        if (type.code == kVersion)
            readOnce = true;
        if (m_traits->instanceColumn && !ReadNumber(columns[10], instance))
            return Fail(errorBuffer, lineNumber, kMissing[9]);
        Expansion param, value;
        if (!Expand(columns[2], param) || !Expand(columns[3], value))
            return Fail(errorBuffer, lineNumber, " - array size out of range.");
        const std::int32_t n = param.count < 0 ? -param.count : param.count;
        const std::int32_t m = value.count;
        if (n > 0 && m > 0 && offset + std::int64_t{n} * m * type.size > kMaxTableBytes)
            return Fail(errorBuffer, lineNumber, " - array size out of range.");
        maxParamSize = std::max(maxParamSize, type.size);
        if (m_traits->minimum16 && (type.code == kChar || type.code == kBuffer || type.code == kVersion))
            maxParamSize = std::max(maxParamSize, 16);
        const std::string blank = BlankText(type.code, precision);
        for (std::int32_t i = 0; i < n; ++i) {
            std::string paramLabel = param.base;
            if (n > 1)
                paramLabel += std::to_string(param.count > 0 ? i : n - 1 - i);
            const std::int32_t values = m > 1 ? m : (m == 1 ? 1 : 0);
            for (std::int32_t v = 0; v < values; ++v) {
                const std::int32_t at = static_cast<std::int32_t>(offset);
                offset += type.size;
                totalSize += type.size;
                if (hidden)
                    continue;
                VariableDescriptor d{};
                CopyCut(d.TreeLabel, sizeof d.TreeLabel, columns[0]);
                CopyCut(d.GroupLabel, sizeof d.GroupLabel, columns[1]);
                CopyCut(d.ParameterLabel, sizeof d.ParameterLabel, paramLabel);
                const std::string valueLabel =
                    m > 1 ? value.base + std::to_string(v) + " " + value.suffix : value.base;
                CopyCut(d.ValueLabel, sizeof d.ValueLabel, valueLabel);
                d.Index = visible++;
                d.Column = m > 1 ? column + v : column;
                d.Precision = precision;
                d.ReadOnce = readOnce;
                d.External = external;
                d.Selected = false;
                CopyCut(d.VariableName, sizeof d.VariableName, member);
                std::string indexed = member;
                if (m > 1)
                    indexed += "[" + std::to_string(v) + "]";
                else if (n > 1)
                    indexed += "[" + std::to_string(i) + "]";
                CopyCut(d.IndexedName, sizeof d.IndexedName, indexed);
                d.Type = type.code;
                d.Size = type.size;
                d.Offset = at;
                CopyCut(d.Description, sizeof d.Description, columns[9]);
                CopyCut(d.BlankText, sizeof d.BlankText, blank);
                descriptors.push_back(d);
                instances.push_back(instance);
            }
        }
    }
    parsedCount = Count();
    // Order by tree; other trees leave the list.
    static const char* const kTrees[] = {"Thermal Entities", "Voltage Domains", "Frequency", "Chip"};
    const std::size_t treeCount = m_traits->filterFirstTreeOnly ? 1 : 4;
    std::vector<VariableDescriptor> ordered;
    std::vector<std::int32_t> orderedInstances;
    for (std::size_t t = 0; t < treeCount; ++t) {
        for (std::size_t i = 0; i < descriptors.size(); ++i) {
            if (std::strcmp(descriptors[i].TreeLabel, kTrees[t]) == 0) {
                ordered.push_back(descriptors[i]);
                orderedInstances.push_back(instances[i]);
            }
        }
    }
    descriptors.swap(ordered);
    instances.swap(orderedInstances);
    if (errorBuffer)
        errorBuffer[0] = '\0';
    return true;
}

void LayoutModel::ResetTrees()
{
    trees.clear();
    treeNames.clear();
    trees.push_back(TreeRecord{m_traits->firstTree, {}, {}, 0});
    treeNames.emplace_back(m_traits->firstTree);
    if (m_traits->hasSecondTree) {
        trees.push_back(TreeRecord{"Chip", {}, {}, 0});
        treeNames.emplace_back("Chip");
    }
}

void LayoutModel::Place(TreeRecord& tree, ParameterRecord& row, std::int32_t position, TreeColumnEntry cell,
                        const std::string& valueLabel, const std::string& columnText, bool forceInsert)
{
    const bool replace = !forceInsert && position >= 0 && static_cast<std::size_t>(position) < row.cells.size() &&
                         row.cells[static_cast<std::size_t>(position)].filler;
    auto placeText = [&](std::vector<std::string>& list, const std::string& text) {
        const auto n = static_cast<std::int32_t>(list.size());
        if (position > n) {
            list.resize(static_cast<std::size_t>(position));
            list.push_back(text);
        } else if (position == n) {
            list.push_back(text);
        } else if (replace) {
            list[static_cast<std::size_t>(position)] = text;
        } else {
            list.insert(list.begin() + position, text);
        }
    };
    if (!PlaceColumnEntry(row.cells, position, std::move(cell), placeholder, replace))
        return;
    placeText(row.valueLabels, valueLabel);
    placeText(row.columnTexts, columnText);
    tree.widestRow = std::max(tree.widestRow, static_cast<std::uint32_t>(row.cells.size()));
}

bool LayoutModel::InitTrees()
{
    const std::string who = std::string(m_traits->className) + "::" + m_traits->treeOperation + "() : ";
    for (const auto& d : descriptors) {
        const std::size_t limit = std::min<std::size_t>(4, treeNames.size());
        std::size_t t = 0;
        while (t < limit && treeNames[t] != d.TreeLabel)
            ++t;
        if (t == limit) {
            CToolLog::Instance().Error << who << "Error: tree name ( " << d.TreeLabel
                                       << " ) specified in the variable information doesn't exist!" << std::endl;
            return false;
        }
        TreeRecord& tree = trees[t];
        auto g = std::find(tree.groupNames.begin(), tree.groupNames.end(), d.GroupLabel);
        if (g == tree.groupNames.end()) {
            GroupRecord group;
            group.name = d.GroupLabel;
            group.hasExternal = d.External && !m_traits->markAllFlatGroups && m_traits->markFlatGroups;
            tree.groups.push_back(group);
            tree.groupNames.push_back(group.name);
            flatGroups.push_back(group);
            flatGroupNames.push_back(group.name);
            g = tree.groupNames.end() - 1;
        }
        GroupRecord& group = tree.groups[static_cast<std::size_t>(g - tree.groupNames.begin())];
        if (d.External) {
            group.hasExternal = true;
            for (auto& flat : flatGroups) {
                if (flat.name == d.GroupLabel && m_traits->markFlatGroups) {
                    flat.hasExternal = true;
                    if (!m_traits->markAllFlatGroups)
                        break;
                }
            }
        }
        const std::string valueLabel = d.ValueLabel;
        const std::int32_t position = d.Column + 1;
        TreeColumnEntry value;
        value.label = valueLabel;
        value.valueText = d.BlankText;
        value.description = d.Description;
        value.variableIndex = d.Index;
        value.precision = d.Precision;
        value.readOnce = d.ReadOnce;
        value.header = 0;
        value.filler = 0;
        value.position = position;
        auto firstRowHolds = [&](const std::string& text) {
            if (group.parameters.empty())
                return false;
            const auto& texts = group.parameters.front().columnTexts;
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        };
        auto p = std::find(group.parameterNames.begin(), group.parameterNames.end(), d.ParameterLabel);
        if (p == group.parameterNames.end()) {
            if (!TrimSpaces(valueLabel).empty() && !firstRowHolds(valueLabel)) {
                ParameterRecord header;
                header.header = true;
                TreeColumnEntry first;
                first.header = 1;
                first.position = 0;
                TreeColumnEntry title;
                title.header = 1;
                title.valueText = valueLabel;
                title.position = position;
                header.cells = {first, title};
                header.valueLabels = {"", ""};
                header.columnTexts = {"", valueLabel};
                group.parameters.push_back(header);
                group.parameterNames.emplace_back();
            }
            ParameterRecord row;
            row.name = d.ParameterLabel;
            row.hasExternal = d.External;
            TreeColumnEntry label;
            label.label = d.ParameterLabel;
            label.valueText = d.ParameterLabel;
            label.position = 0;
            row.cells.push_back(label);
            row.valueLabels.push_back(d.ParameterLabel);
            row.columnTexts.push_back(d.ParameterLabel);
            group.parameters.push_back(row);
            group.parameterNames.push_back(row.name);
            Place(tree, group.parameters.back(), position, value, valueLabel, d.BlankText, true);
        } else {
            if (!firstRowHolds(valueLabel) && !group.parameters.empty()) {
                TreeColumnEntry title;
                title.label = valueLabel;
                title.valueText = valueLabel;
                title.header = 1;
                title.position = position;
                Place(tree, group.parameters.front(), position, title, valueLabel, valueLabel, false);
            }
            auto& row = group.parameters[static_cast<std::size_t>(p - group.parameterNames.begin())];
            if (d.External)
                row.hasExternal = true;
            Place(tree, row, position, value, valueLabel, d.BlankText, false);
        }
    }
    treesBuilt = true;
    return true;
}

std::int32_t LayoutModel::GetVariableIndex(const char* name, std::int32_t flags) const
{
    auto& log = CToolLog::Instance().Error;
    const std::string who = std::string(m_traits->className) + "::GetVariableIndex() : ";
    if (!name) {
        log << who << "Variable name is not specified." << std::endl;
        return -1;
    }
    if (descriptors.empty()) {
        log << who << "Variables list is empty." << std::endl;
        return -1;
    }
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        const char* candidate = (flags & 1) ? descriptors[i].IndexedName : descriptors[i].VariableName;
        if (std::strcmp(candidate, name) == 0)
            return static_cast<std::int32_t>(i);
    }
    log << who << "Variable '" << name << "' not found in the list." << std::endl;
    return -1;
}

std::int32_t LayoutModel::MapIdToIndex(std::int32_t id) const
{
    if (!idMap || id < 0)
        return -1;
    for (std::int32_t i = 0; i < idMapCount; ++i)
        if (idMap[i].Id == id)
            return idMap[i].Index;
    return -1;
}

namespace {
void OutOfRange(const LayoutTraits& traits, const char* operation, std::int32_t index, std::int32_t count)
{
    CToolLog::Instance().Error << traits.className << "::" << operation << "() : Variable index " << index
                               << " is out of range (0 - " << count << ") or list is empty." << std::endl;
}
} // namespace

bool LayoutModel::GetVariableName(std::int32_t index, char* destination) const
{
    if (!destination) {
        CToolLog::Instance().Error << m_traits->className << "::GetVariableName() : Variable name is not specified."
                                   << std::endl;
        return false;
    }
    if (!IsValidIndex(index)) {
        destination[0] = '\0';
        OutOfRange(*m_traits, "GetVariableName", index, Count());
        return false;
    }
    std::strcpy(destination, descriptors[static_cast<std::size_t>(index)].VariableName);
    return true;
}

std::int32_t LayoutModel::GetVariableOffsetBytes(std::int32_t index) const
{
    if (!IsValidIndex(index)) {
        OutOfRange(*m_traits, "GetVariableOffsetBytes", index, Count());
        return 0;
    }
    return descriptors[static_cast<std::size_t>(index)].Offset;
}

std::int32_t LayoutModel::GetVariableSize(std::int32_t index) const
{
    if (!IsValidIndex(index)) {
        OutOfRange(*m_traits, "GetVariableSize", index, Count());
        return 0;
    }
    return descriptors[static_cast<std::size_t>(index)].Size;
}

bool LayoutModel::GetParamConfigByIndex(std::int32_t index, VariableDescriptor* destination) const
{
    if (!destination) {
        CToolLog::Instance().Error << m_traits->className
                                   << "::GetParamConfigByIndex() : Parameter info destination is not specified."
                                   << std::endl;
        return false;
    }
    if (!IsValidIndex(index)) {
        OutOfRange(*m_traits, "GetParamConfigByIndex", index, Count());
        return false;
    }
    *destination = descriptors[static_cast<std::size_t>(index)];
    return true;
}

bool LayoutModel::GetParamConfigByVarName(const char* name, VariableDescriptor* destination) const
{
    auto& log = CToolLog::Instance().Error;
    const std::string who = std::string(m_traits->className) + "::GetParamConfigByVarName() : ";
    if (!destination) {
        log << who << "Parameter info destination is not specified." << std::endl;
        return false;
    }
    if (!name) {
        log << who << "Variable name is not specified." << std::endl;
        return false;
    }
    const std::int32_t index = GetVariableIndex(name, 0);
    if (index < 0) {
        log << who << "Variable '" << name << "' not found in the list." << std::endl;
        return false;
    }
    *destination = descriptors[static_cast<std::size_t>(index)];
    return true;
}

bool LayoutModel::GetAllParamsConfig(VariableDescriptor* destination) const
{
    auto& tool = CToolLog::Instance();
    const std::string who = std::string(m_traits->className) + "::GetAllParamsConfig() : ";
    if (!destination) {
        tool.Error << who << "Parameter destination is not specified." << std::endl;
        return false;
    }
    if (descriptors.empty()) {
        tool.Error << who << "Parameter list empty." << std::endl;
        return false;
    }
    std::copy(descriptors.begin(), descriptors.end(), destination);
    tool.Debug << who << "Configuration obtained successfully." << std::endl;
    return true;
}

namespace {
void WriteName(char (*names)[64], std::int32_t at, const std::string& name)
{
    CopyCut(names[at], 64, name);
}
// A caller's 64-character group name slot, read to its terminator or its end.
std::string SlotName(const char* slot)
{
    return std::string(slot, strnlen(slot, 64));
}
} // namespace

bool LayoutModel::GetAllGroupNames(char (*names)[64], std::int32_t* count, bool externalOnly) const
{
    if (!names || !count || flatGroups.size() > m_traits->groupNameLimit)
        return false;
    std::int32_t n = 0;
    for (const auto& group : flatGroups)
        if (!externalOnly || group.hasExternal)
            WriteName(names, n++, group.name);
    *count = n;
    return true;
}

bool LayoutModel::GetSelection(char (*names)[64], std::int32_t* count) const
{
    if (!names || !count || flatGroups.size() > 64)
        return false;
    std::int32_t n = 0;
    for (const auto& group : flatGroups)
        if (group.selected)
            WriteName(names, n++, group.name);
    *count = n;
    return true;
}

bool LayoutModel::SelectAllGroups(std::string* message, bool externalOnly)
{
    if (flatGroups.empty() || descriptors.empty()) {
        if (message)
            *message = m_traits->noGroupsMessage;
        return false;
    }
    for (auto& d : descriptors)
        d.Selected = !externalOnly || d.External;
    for (auto& group : flatGroups)
        group.selected = !externalOnly || group.hasExternal;
    return true;
}

bool LayoutModel::SetSelection(const char (*names)[64], std::int32_t count, std::string* message, bool externalOnly)
{
    if (message)
        message->clear();
    if (!names || count <= 0)
        return false;
    for (auto& d : descriptors)
        d.Selected = false;
    bool missing = false;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string name = SlotName(names[i]);
        const auto at = std::find(flatGroupNames.begin(), flatGroupNames.end(), name);
        const auto index = static_cast<std::size_t>(at - flatGroupNames.begin());
        if (at == flatGroupNames.end() || index >= flatGroups.size()) {
            if (message)
                *message += "Selected group '" + name + "' is not supported by device \n";
            missing = true;
            continue;
        }
        GroupRecord& group = flatGroups[index];
        if (externalOnly && !group.hasExternal)
            continue;
        group.selected = true;
        for (auto& d : descriptors)
            if (name == d.GroupLabel)
                d.Selected = !externalOnly || d.External;
    }
    return !missing;
}

bool LayoutModel::GetVariablesInfo(std::string* out, const char* prefix, const char* filter, bool externalOnly) const
{
    if (!out)
        return false;
    out->clear();
    const std::string wanted = filter ? filter : "";
    const bool all = wanted.empty() || wanted == "*";
    for (const auto& d : descriptors) {
        if ((externalOnly && !d.External) || !d.Selected || (!all && wanted != d.GroupLabel))
            continue;
        std::string text = std::string(prefix ? prefix : "") + "/" + d.GroupLabel + "/" + d.ParameterLabel + "/" +
                           d.ValueLabel;
        text += text.size() >= 64 ? std::string(3, ' ') : std::string(64 - text.size(), ' ');
        *out += text + d.Description + "\n";
    }
    return !descriptors.empty();
}

bool LayoutModel::Chosen(std::int32_t index, bool externalOnly) const
{
    const auto& d = descriptors[static_cast<std::size_t>(index)];
    return d.Selected && (!externalOnly || d.External);
}

void LayoutModel::Header(std::string& out, const char* prefix, bool externalOnly) const
{
    out.clear();
    bool first = true;
    for (std::int32_t i = 0; i < Count(); ++i) {
        if (!Chosen(i, externalOnly))
            continue;
        const auto& d = descriptors[static_cast<std::size_t>(i)];
        if (!first)
            out += ",";
        first = false;
        out += std::string(prefix ? prefix : "") + " " + d.GroupLabel + " " + d.ParameterLabel + " " + d.ValueLabel;
    }
}

} // namespace hvx::data
