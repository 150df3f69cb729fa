// The common core of the firmware data interfaces: the variable descriptor, the table-layout text
// parser, the display trees with their groups and selection, and the value formatter. Each interface
// (power-management table, MP2, PMF, thermal monitor, clock) drives one LayoutModel with a traits
// record that holds its texts and rules.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One variable of a table layout.
struct VariableDescriptor {
    char TreeLabel[64];
    char GroupLabel[64];
    char ParameterLabel[64];
    char ValueLabel[64];
    std::int32_t Index;
    std::int32_t Column;
    std::int32_t Precision;
    bool ReadOnce;
    bool External;
    bool Selected;
    char VariableName[64];
    char IndexedName[68];
    std::int32_t Type;
    std::int32_t Size;
    std::int32_t Offset;
    char Description[256];
    char BlankText[64];
};

// The clock interface's descriptor: the common one and the instance column.
struct ClockVariableDescriptor : VariableDescriptor {
    std::int32_t Instance;
};

// {interface variable id, descriptor index} of an id map.
struct DataParameterPair {
    std::int32_t Id;
    std::int32_t Index;
};

// One column entry of a tree row.
struct TreeColumnEntry {
    std::string label;
    std::string valueText;
    std::string description;
    std::int32_t variableIndex = -1;
    std::int32_t precision = 0;
    std::uint8_t header = 0;
    std::uint8_t readOnce = 1;
    std::uint8_t filler = 0;
    std::int32_t position = 0;
};

namespace hvx::data {

// Type codes of the layout texts.
enum VarType : std::int32_t {
    kFloat = 0, kDouble = 1, kInt32 = 2, kUInt32 = 3, kInt16 = 4, kUInt16 = 5, kInt64 = 8, kUInt64 = 9,
    kInt8 = 10, kUInt8 = 11, kChar = 12, kBool = 13, kBuffer = 17, kVersion = 18,
};

// Largest buffer size and array count a layout may declare, and the largest table.
constexpr std::int32_t kMaxBufferBytes = 65536;
constexpr std::int32_t kMaxArrayCount = 4096;
constexpr std::int64_t kMaxTableBytes = 16 * 1024 * 1024;
constexpr std::size_t kValueTextCapacity = 256;

// Cuts trailing characters of code 0-15, 32 and 128-255.
void TrimTrailingBlanks(char* line);
void TrimTrailingBlanks(std::string& line);
// The text without white space at both ends.
std::string TrimSpaces(const std::string& text);
// The "|"-separated columns of an annotation, empty fields skipped, each trimmed.
std::vector<std::string> SplitColumns(const std::string& annotation);
// The member name of a declaration line (last word before the first "[" or ";"); empty when none.
std::string MemberName(const std::string& line);
// The value of a "VERSION =" line read as hexadecimal; false when the line is not one.
bool ReadVersionLine(const std::string& line, std::uint32_t& version);
// The version of a built-in text: its first VERSION line, 0 when none before its end.
std::uint32_t TextVersion(const char* const* text);

// A type word by substring search (or exactly, for the calibration tables). False when none matches;
// bufferFormat is set when "buffer[" carries no number.
struct TypeInfo {
    std::int32_t code = -1;
    std::int32_t size = 0;
};
bool LookupTypeWord(const std::string& column, bool allowVersion, bool exact, TypeInfo& info, bool& bufferFormat);
// The blank text of a type.
std::string BlankText(std::int32_t code, std::int32_t precision);

// Formats a value of a type from its bytes into out (capacity bytes, NUL-terminated, at most 255
// characters). False for an unknown type.
bool FormatValue(std::int32_t type, std::int32_t precision, const std::uint8_t* bytes, std::int32_t size, char* out,
                 std::size_t capacity);
// "%d.%d.%d" with precision 3 and a zero top byte, else four parts.
void FormatVersionValue(std::uint32_t version, std::int32_t precision, char* out);
void FormatVersion3(char* out, std::uint32_t length, std::uint32_t version);
void FormatVersion4(char* out, std::uint32_t length, std::uint32_t version);

// Places an entry at a position of a row: fillers pad a short list, replace overwrites inside it,
// otherwise the entry is inserted. A negative position places nothing and returns false.
bool PlaceColumnEntry(std::vector<TreeColumnEntry>& list, std::int32_t position, TreeColumnEntry entry,
                      TreeColumnEntry filler, bool replace);

// The texts and rules of one interface.
struct LayoutTraits {
    const char* className;      // "CSMUPMControl"
    const char* interfaceWord;  // "PM" in the caller's texts
    const char* dataWord;       // "PM" in "external PM data configuration file"
    const char* treeOperation;  // "InitPMTrees"
    const char* treeWord;       // "PM" in "PM data configuration should be performed first"
    const char* noGroupsMessage; // "device doesn't support any PM groups"
    const char* errorPrefix;    // "ERROR: PM Interface"
    const char* treeErrorPrefix; // the same, for a missing tree label
    const char* allocPrefix;    // "ERROR: PM Interface" before "configuration failed.\nCan't allocate ..."
    const char* firstTree;      // "Thermal Entities" or "MP2 Entities"
    bool hasSecondTree;         // seeds "Chip" too
    bool allowVersion;          // the "version" type word
    bool minimum16;             // char, buffer and version raise the largest size to 16
    bool instanceColumn;        // an eleventh column
    bool filterFirstTreeOnly;   // keep only "Thermal Entities" instead of ordering by tree
    bool markAllFlatGroups;     // an external variable marks every flat group of its name
    bool markFlatGroups;        // an external variable marks flat groups at all
    std::size_t groupNameLimit; // GetAllGroupNames fails above this many groups
};
extern const LayoutTraits kPMTraits;
extern const LayoutTraits kMP2Traits;
extern const LayoutTraits kPMFTraits;
extern const LayoutTraits kThermalTraits;
extern const LayoutTraits kClockTraits;

// A row of a group.
struct ParameterRecord {
    std::string name;
    bool hasExternal = false;
    std::vector<TreeColumnEntry> cells;
    std::vector<std::string> valueLabels;
    std::vector<std::string> columnTexts;
    bool header = false;
};
struct GroupRecord {
    std::string name;
    std::vector<ParameterRecord> parameters;
    std::vector<std::string> parameterNames;
    bool hasExternal = false;
    bool selected = false;
};
struct TreeRecord {
    std::string name;
    std::vector<GroupRecord> groups;
    std::vector<std::string> groupNames;
    std::uint32_t widestRow = 0;
};

// Where the lines of a parse come from: a built-in text or an open file.
class LineSource {
public:
    explicit LineSource(const char* const* text) : m_text(text) {}
    explicit LineSource(std::FILE* file) : m_file(file) {}
    // The next line (at most 1023 characters); false at the end.
    bool Next(std::string& line);

private:
    const char* const* m_text = nullptr;
    std::FILE* m_file = nullptr;
};

// Where a parse copies its annotated lines (the generated configuration source).
class SourceSink {
public:
    virtual ~SourceSink() = default;
    virtual void Line(const std::string& line) = 0;
};

// The parsed layout, its trees and its selection.
class LayoutModel {
public:
    explicit LayoutModel(const LayoutTraits& traits);

    const LayoutTraits& Traits() const { return *m_traits; }

    // Forgets the descriptors, the flat groups and the statistics of the table.
    void Clear();
    // Parses the lines; on a line failure writes the caller's text and the Error line and returns false.
    // Descriptors of lines read before the failure stay. sink receives every annotated line.
    bool Parse(LineSource& lines, char* errorBuffer, SourceSink* sink);

    // Trees.
    void ResetTrees();
    bool InitTrees();

    // Queries.
    std::int32_t Count() const { return static_cast<std::int32_t>(descriptors.size()); }
    bool IsValidIndex(std::int32_t index) const { return index >= 0 && index < Count(); }
    std::int32_t GetVariableIndex(const char* name, std::int32_t flags) const;
    std::int32_t MapIdToIndex(std::int32_t id) const;
    bool GetVariableName(std::int32_t index, char* destination) const;
    std::int32_t GetVariableOffsetBytes(std::int32_t index) const;
    std::int32_t GetVariableSize(std::int32_t index) const;
    bool GetParamConfigByIndex(std::int32_t index, VariableDescriptor* destination) const;
    bool GetParamConfigByVarName(const char* name, VariableDescriptor* destination) const;
    bool GetAllParamsConfig(VariableDescriptor* destination) const;

    // Groups and selection. Names are 64-character slots.
    bool GetAllGroupNames(char (*names)[64], std::int32_t* count, bool externalOnly) const;
    bool GetSelection(char (*names)[64], std::int32_t* count) const;
    bool SelectAllGroups(std::string* message, bool externalOnly);
    bool SetSelection(const char (*names)[64], std::int32_t count, std::string* message, bool externalOnly);
    bool GetVariablesInfo(std::string* out, const char* prefix, const char* filter, bool externalOnly) const;

    // Whether a variable is in a header or sample line.
    bool Chosen(std::int32_t index, bool externalOnly) const;
    // The header line: prefix, group, parameter and value labels of every chosen variable.
    void Header(std::string& out, const char* prefix, bool externalOnly) const;

    // Parse state.
    std::vector<VariableDescriptor> descriptors;
    std::vector<std::int32_t> instances; // parallel to descriptors (clock)
    std::int32_t parsedCount = 0;        // descriptors before the tree order dropped any
    std::int32_t maxParamSize = 0;
    std::int32_t totalSize = 0;
    const DataParameterPair* idMap = nullptr;
    std::int32_t idMapCount = 0;

    // Trees.
    std::vector<TreeRecord> trees;
    std::vector<std::string> treeNames;
    std::vector<GroupRecord> flatGroups;
    std::vector<std::string> flatGroupNames;
    bool treesBuilt = false;
    TreeColumnEntry placeholder;

private:
    bool Fail(char* errorBuffer, std::int32_t lineNumber, const char* suffix, const char* second = nullptr);
    void Place(TreeRecord& tree, ParameterRecord& row, std::int32_t position, TreeColumnEntry cell,
               const std::string& valueLabel, const std::string& columnText, bool forceInsert);

    const LayoutTraits* m_traits;
};

// The words of one interface in its diagnostics and generated configuration source.
struct InterfaceTexts {
    const char* loggingWord;   // "PM" in "support PM logging"
    const char* firmwareWord;  // "SMU" in "SMU Firmware", "SMU FW"
    const char* sourceSuffix;  // "_smu_pm_config" (file name)
    const char* arraySuffix;   // "_pm_config"
    const char* mapSuffix;     // "_pm_data_map"
    const char* pairType;      // "CSMUPMControl::PM_PARAMETER_PAIR  "
    const char* generateWords; // "-pmLoadExternSpec and -pmGenerateSpec"
    bool wideHeading;          // the column heading with one blank more
};

// The enumerator name of a variable: the indexed name without brackets, upper case, padded to 50.
std::string MakeEnumName(const VariableDescriptor& descriptor);

// Parses an external file (path) or a built-in text into the model. With generate and a path, writes the
// configuration source named from the family into the working directory. An external file that cannot be
// opened fails with the interface's texts. The files are closed when the parse ends.
bool ParseLayoutInput(LayoutModel& model, const InterfaceTexts& texts, const char* path, const char* const* text,
                      bool generate, const std::string& family, char* errorBuffer);

} // namespace hvx::data
