// Ring-oscillator capture: definition-file readers, initialisation and the per-type settings tables.
#include "device/ROCapture.h"

#include <boost/lexical_cast.hpp>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "access/ToolLog.h"

std::string CROCaptureControl::m_sROConfigDirectory = "ro_config";

void CROCaptureControl::ResolveConfigDirectory(const std::string& programDirectory)
{
    std::error_code ec;
    const std::filesystem::path local = std::filesystem::current_path(ec) / "ro_config";
    if (!ec && std::filesystem::is_directory(local, ec)) {
        m_sROConfigDirectory = local.string();
        return;
    }
    std::filesystem::path beside = std::filesystem::path(programDirectory) / "ro_config";
    const std::filesystem::path absolute = std::filesystem::absolute(beside, ec);
    m_sROConfigDirectory = ec ? beside.string() : absolute.lexically_normal().string();
}

CROCaptureControl::CROCaptureControl(CGraphicsDevice* device)
    : m_sROSTypeDefinitionFile("pardell_ROS_INSTANCES.csv"), m_sROInstanceDefinitionFile("pardell_RO_LIST.csv"),
      m_pDevice(device)
{
}

CROCaptureControl::~CROCaptureControl()
{
    for (auto& type : m_vROSTypes)
        if (type.pOFS)
            type.pOFS->close();
}

bool CROCaptureControl::Initialize()
{
    if (m_bInitialized)
        return m_bInitResult;
    m_bInitResult = true;
    auto& log = CToolLog::Instance();
    if (!LoadROSTypeDefiniton(m_sROSTypeDefinitionFile)) {
        log.Error << "CROCaptureControl::Initialize() - cannot load ROS types list." << std::endl;
        m_bInitResult = false;
    }
    if (!LoadROInstanceDefinition(m_sROInstanceDefinitionFile)) {
        log.Error << "CROCaptureControl::Initialize() - cannot load ROS list." << std::endl;
        m_bInitResult = false;
    }
    m_bInitialized = true;
    return m_bInitResult;
}

// ---- Definition files.

bool CROCaptureControl::IsDataLine(const std::string& line)
{
    // The tokeniser drops "-|\n\t, " and keeps ";", ":" and "." as tokens of their own: the line gives a
    // record when its first token exists and is not ";".
    for (char ch : line) {
        switch (ch) {
        case '-':
        case '|':
        case '\n':
        case '\t':
        case ',':
        case ' ':
            continue;
        default:
            return ch != ';';
        }
    }
    return false;
}

std::vector<std::string> CROCaptureControl::SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (char ch : line) {
        if (ch == '"' || ch == '\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (ch == ' ' || ch == ',' || ch == '\n' || ch == '\r')) {
            if (!field.empty())
                fields.push_back(field);
            field.clear();
            continue;
        }
        field += ch;
    }
    if (!field.empty())
        fields.push_back(field);
    return fields;
}

bool CROCaptureControl::ReadDefinitionLines(const std::string& path, const std::string& prefix,
                                            std::vector<std::string>* lines, bool* opened)
{
    std::ifstream in(path);
    *opened = in.is_open();
    if (!*opened)
        return false;
    std::string line;
    std::size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        // A longer line used to end the file silently with success, losing the rest of the list.
        if (line.size() > 255) {
            CToolLog::Instance().Error << prefix << " - line longer than 255 characters at line " << number
                                       << std::endl;
            return false;
        }
        lines->push_back(line);
    }
    return true;
}

namespace {

// Integer columns: an optional sign and decimal digits, as unsigned 32-bit (a "-" gives the two's
// complement); the conversion error's text otherwise.
bool toUnsigned(const std::string& text, std::uint32_t* value, std::string* error)
{
    try {
        *value = boost::lexical_cast<std::uint32_t>(text);
        return true;
    } catch (const boost::bad_lexical_cast& e) {
        *value = 0;
        *error = e.what();
        return false;
    }
}

bool toDouble(const std::string& text, double* value, std::string* error)
{
    try {
        *value = boost::lexical_cast<double>(text);
        return true;
    } catch (const boost::bad_lexical_cast& e) {
        *value = 0.0;
        *error = e.what();
        return false;
    }
}

} // namespace

bool CROCaptureControl::LoadROSTypeDefiniton(std::string file_name)
{
    auto& log = CToolLog::Instance();
    if (file_name.empty()) {
        log.Error << "CROCaptureControl::LoadROSTypeDefiniton() - ROSType definition filename undefined"
                  << std::endl;
        return false;
    }
    std::string path = m_sROConfigDirectory;
    path += "/";
    path += file_name;
    std::vector<std::string> lines;
    bool opened = false;
    const bool whole = ReadDefinitionLines(path, "CROCaptureControl::LoadROSTypeDefiniton()", &lines, &opened);
    if (!opened) {
        log.Error << "CROCaptureControl::LoadROSTypeDefiniton() - Cannot open file : " << path << std::endl;
        return false;
    }
    m_vROSTypes.clear();
    std::size_t number = 0;
    for (const std::string& line : lines) {
        ++number;
        log.Debug << "LoadROSTypeDefiniton()() - line at : " << number << ", expression : \"" << line << "\""
                  << std::endl;
        if (!IsDataLine(line))
            continue;
        const std::vector<std::string> fields = SplitFields(line);
        ROSType type;
        bool failed = false;
        std::string error;
        if (fields.size() > 0 && !toUnsigned(fields[0], &type.id, &error)) {
            log.Error << "LoadROSTypeDefiniton() : lexical_cast error on ROS Type ID : " << error << std::endl;
            failed = true;
        }
        if (fields.size() > 1)
            type.name = fields[1];
        if (fields.size() < 2) {
            log.Error << "CRegCaptureControl::LoadROSTypeDefiniton() - not enough tokens detected = "
                      << fields.size() << std::endl;
            failed = true;
        }
        m_vROSTypes.push_back(std::move(type));
        if (failed)
            return false;
    }
    return whole;
}

bool CROCaptureControl::LoadROInstanceDefinition(std::string file_name)
{
    return LoadInstanceList(file_name, "CROCaptureControl", false);
}

bool CROCaptureControl::LoadInstanceList(const std::string& file_name, const std::string& who, bool withBitSize)
{
    auto& log = CToolLog::Instance();
    if (file_name.empty()) {
        log.Error << who << "::LoadROInstanceDefinition() - ROSType definition filename undefined" << std::endl;
        return false;
    }
    std::string path = m_sROConfigDirectory;
    path += "/";
    path += file_name;
    std::vector<std::string> lines;
    bool opened = false;
    std::string prefix = who;
    prefix += "::LoadROInstanceDefinition()";
    const bool whole = ReadDefinitionLines(path, prefix, &lines, &opened);
    if (!opened) {
        log.Error << who << "::LoadROInstanceDefinition() - Cannot open file : " << path << std::endl;
        return false;
    }
    m_vROInstances.clear();
    m_vROInstanceIndex.clear();
    const std::size_t columns = withBitSize ? 5 : 4;
    std::size_t number = 0;
    for (const std::string& line : lines) {
        ++number;
        log.Debug << "LoadROInstanceDefinition() - line at : " << number << ", expression : \"" << line << "\""
                  << std::endl;
        if (!IsDataLine(line))
            continue;
        const std::vector<std::string> fields = SplitFields(line);
        ROInstance instance;
        bool failed = false;
        std::string error;
        if (fields.size() > 0 && !toUnsigned(fields[0], &instance.id, &error)) {
            log.Error << "LoadROInstanceDefinition() : lexical_cast error on RO Instance ID : " << error << std::endl;
            failed = true;
        }
        if (fields.size() > 1)
            instance.name = fields[1];
        if (fields.size() > 2 && !toDouble(fields[2], &instance.x, &error)) {
            log.Error << "LoadROInstanceDefinition() : lexical_cast error on RO Instance X coordinate : " << error
                      << std::endl;
            failed = true;
        }
        if (fields.size() > 3 && !toDouble(fields[3], &instance.y, &error)) {
            log.Error << "LoadROInstanceDefinition() : lexical_cast error on RO Instance Y coordinate : " << error
                      << std::endl;
            failed = true;
        }
        if (withBitSize && fields.size() > 4 && !toUnsigned(fields[4], &instance.bitsize, &error)) {
            log.Error << "LoadROInstanceDefinition() : lexical_cast error on RO Instance bitsize : " << error
                      << std::endl;
            failed = true;
        }
        if (fields.size() < columns) {
            log.Error << "CRegCaptureControl::LoadROInstanceDefinition() - not enough tokens detected = "
                      << fields.size() << std::endl;
            failed = true;
        }
        // The base indexes every record; a per-chip list only the instances wider than one bit.
        if (!withBitSize || (!failed && instance.bitsize > 1))
            m_vROInstanceIndex.push_back(static_cast<std::uint32_t>(m_vROInstances.size()));
        m_vROInstances.push_back(std::move(instance));
        if (failed)
            return false;
    }
    return whole;
}

// ---- Counts, names and per-type settings.

std::uint32_t CROCaptureControl::GetROSTypeCount()
{
    if (!Initialize())
        return 0;
    return static_cast<std::uint32_t>(m_vROSTypes.size());
}

bool CROCaptureControl::GetROSTypeInfo(std::uint32_t n, std::uint32_t* id, std::string* name)
{
    if (!Initialize() || n >= m_vROSTypes.size())
        return false;
    *id = m_vROSTypes[n].id;
    *name = m_vROSTypes[n].name;
    return true;
}

bool CROCaptureControl::EnableROSType(std::uint32_t n, bool enable)
{
    if (!Initialize() || n >= m_vROSTypes.size())
        return false;
    m_vROSTypes[n].enabled = enable;
    return true;
}

namespace {

// The legacy chip's table: configurations per type index.
std::uint32_t baseConfigCount(std::uint32_t n)
{
    if (n == 0)
        return 32;
    if (n <= 16)
        return 2;
    return 1;
}

std::uint32_t baseGateCount(std::uint32_t n, std::uint32_t c)
{
    if (n == 0)
        return 2 * c + 2;
    if (n <= 16)
        return (c + 1) * 32;
    return 0;
}

} // namespace

bool CROCaptureControl::GetROSInstanceConfigCount(std::uint32_t n, std::uint32_t* count)
{
    if (n > 19) {
        *count = 0;
        CToolLog::Instance().Error << "CROCaptureControl::GetROSInstanceConfigCount() - index = " << n
                                   << " out of range" << std::endl;
        return false;
    }
    *count = baseConfigCount(n);
    return true;
}

bool CROCaptureControl::GetROSInstanceConfigName(std::uint32_t n, std::uint32_t c, std::string* name)
{
    auto& log = CToolLog::Instance();
    if (n > 19) {
        *name = "Invalid";
        log.Error << "CROCaptureControl::GetROSInstanceConfigName() - index = " << n << " out of range" << std::endl;
        return false;
    }
    if (c >= baseConfigCount(n)) {
        *name = "Invalid";
        log.Error << "CROCaptureControl::GetROSInstanceConfigName() - config_id of " << c << " at index = " << n
                  << " out of range" << std::endl;
        return false;
    }
    if (n == 0)
        *name = std::to_string(c);
    else if (n <= 16)
        *name = c == 0 ? "0xxxx" : "1xxxx";
    else
        *name = "xxxxx";
    return true;
}

bool CROCaptureControl::GetROSInstanceConfig(std::uint32_t n, std::uint32_t* config_id, std::uint32_t* gate_count)
{
    if (!Initialize())
        return false;
    *config_id = 0;
    *gate_count = 0;
    if (n > 19 || n >= m_vROSTypes.size()) {
        CToolLog::Instance().Error << "CROCaptureControl::GetROSInstanceConfig() - index = " << n << " out of range"
                                   << std::endl;
        return false;
    }
    *config_id = m_vROSTypes[n].config_id;
    *gate_count = baseGateCount(n, *config_id);
    return true;
}

bool CROCaptureControl::SetROSInstanceConfig(std::uint32_t n, std::uint32_t c)
{
    if (!Initialize())
        return false;
    auto& log = CToolLog::Instance();
    if (n > 19 || n >= m_vROSTypes.size()) {
        log.Error << "CROCaptureControl::SetROSInstanceConfig() - index = " << n << " out of range" << std::endl;
        return false;
    }
    if (c >= baseConfigCount(n)) {
        log.Error << "CROCaptureControl::SetROSInstanceConfig() - config_id of " << c << " at index = " << n
                  << " out of range" << std::endl;
        return false;
    }
    m_vROSTypes[n].config_id = c;
    return true;
}

bool CROCaptureControl::GetROSInstanceEnableCount(std::uint32_t n, std::int32_t* en_count, std::int32_t* min,
                                                  std::int32_t* max)
{
    if (!Initialize())
        return false;
    if (n >= m_vROSTypes.size()) {
        CToolLog::Instance().Error << "CROCaptureControl::GetROSInstanceEnableCount() - index = " << n
                                   << " out of range" << std::endl;
        return false;
    }
    *en_count = m_vROSTypes[n].en_count;
    *min = m_vROSTypes[n].en_count_min;
    *max = m_vROSTypes[n].en_count_max;
    return true;
}

bool CROCaptureControl::SetROSInstanceEnableCount(std::uint32_t n, std::int32_t en_count)
{
    if (!Initialize())
        return false;
    auto& log = CToolLog::Instance();
    if (n >= m_vROSTypes.size()) {
        log.Error << "CROCaptureControl::SetROSInstanceEnableCount() - index = " << n << " out of range" << std::endl;
        return false;
    }
    ROSType& type = m_vROSTypes[n];
    if (en_count < type.en_count_min || en_count > type.en_count_max) {
        log.Error << "CROCaptureControl::SetROSInstanceEnableCount() - en_count = " << en_count << " out of range"
                  << std::endl;
        return false;
    }
    type.en_count = en_count;
    return true;
}

void CROCaptureControl::SetCaptureFormat(bool raw)
{
    m_bNormalizeData = !raw;
}

std::uint32_t CROCaptureControl::GetROSInstanceCount()
{
    if (!Initialize())
        return 0;
    return static_cast<std::uint32_t>(m_vROInstances.size());
}

bool CROCaptureControl::GetROInstanceInfo(std::uint32_t n, std::uint32_t* id, std::string* name, double* x,
                                          double* y)
{
    if (!Initialize())
        return false;
    if (n >= m_vROInstanceIndex.size() || m_vROInstanceIndex[n] >= m_vROInstances.size()) {
        CToolLog::Instance().Error << "CROCaptureControl::GetROInstanceInfo() - index = " << n << " out of range"
                                   << std::endl;
        return false;
    }
    const ROInstance& instance = m_vROInstances[m_vROInstanceIndex[n]];
    *id = instance.id;
    *name = instance.name;
    *x = instance.x;
    *y = instance.y;
    return true;
}

std::string CROCaptureControl::CsvCell(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string cell = "\"";
    for (char ch : text) {
        if (ch == '"')
            cell += '"';
        cell += ch;
    }
    cell += '"';
    return cell;
}
