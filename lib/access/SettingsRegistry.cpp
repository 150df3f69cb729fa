// File-backed settings registries: the PP registry in "ppreg.dat" and the PRYS registry in "prysreg.dat".
#include "access/SettingsRegistry.h"

#include "platform/Platform.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <unistd.h>

bool CRegistryInFile::bPPWriteToFile = false;
bool CRegistryInFile::bPRYSWriteToFile = false;

namespace {

constexpr std::size_t kMaxFileName = 255;

bool isSeparator(char c)
{
    return c == ' ' || c == ',' || c == ';' || c == ':' || c == '=' || c == '\t' || c == '\n';
}

std::vector<std::string> tokens(const std::string& line)
{
    std::vector<std::string> result;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSeparator(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isSeparator(line[i]))
            ++i;
        if (i > start)
            result.push_back(line.substr(start, i - start));
    }
    return result;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool hasHexPrefix(const std::string& token)
{
    return token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
}

// Digits up to the first character that is not one; no digits give 0.
std::uint64_t parseHex(const std::string& token, std::size_t from)
{
    std::uint64_t value = 0;
    for (std::size_t i = from; i < token.size() && hexDigit(token[i]) >= 0; ++i)
        value = (value << 4) | static_cast<std::uint64_t>(hexDigit(token[i]));
    return value;
}

std::uint64_t parseNumber(const std::string& token)
{
    if (hasHexPrefix(token))
        return parseHex(token, 2);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
        value = value * 10 + static_cast<std::uint64_t>(token[i] - '0');
    return value;
}

std::uint8_t parseByte(const std::string& token)
{
    return static_cast<std::uint8_t>(parseHex(token, hasHexPrefix(token) ? 2 : 0));
}

std::string cutName(const char* fileName)
{
    std::string name(fileName);
    if (name.size() > kMaxFileName)
        name.resize(kMaxFileName);
    return name;
}

} // namespace

CRegistryInFile::CRegistryInFile(E_REG_TYPE type, const char* fileName) : m_type(type)
{
    m_fileName = cutName(fileName != nullptr ? fileName : "");
    Load(nullptr);
}

CRegistryInFile::~CRegistryInFile()
{
    WriteBack();
}

bool CRegistryInFile::Load(const char* fileName)
{
    if (fileName != nullptr)
        m_fileName = cutName(fileName);
    m_map.clear();

    std::string text;
    if (hvx::platform::Platform::current().fileSystem().readText(m_fileName, text) != 0)
        return false;
    try {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size(); // a last line without a line end counts as well
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back(); // files written on other systems end their lines with CR LF

            const std::vector<std::string> parts = tokens(line);
            if (parts.size() < 2)
                continue;
            RegistryEntry& entry = m_map[parts[0]];
            if (parts.size() >= 3 && parts[1] == "<" && parts.back() == ">") {
                entry.kind = REG_VALUE_BINARY;
                entry.dwordValue = 0;
                entry.bytes.clear();
                for (std::size_t i = 2; i + 1 < parts.size(); ++i)
                    entry.bytes.push_back(parseByte(parts[i]));
            } else {
                const std::uint64_t value = parseNumber(parts[1]);
                if ((value >> 32) == 0) {
                    entry.kind = REG_VALUE_DWORD;
                    entry.dwordValue = static_cast<std::uint32_t>(value);
                    entry.qwordValue = 0;
                } else {
                    entry.kind = REG_VALUE_QWORD;
                    entry.qwordValue = value;
                    entry.dwordValue = 0;
                }
                entry.overrideQword = 0;
            }
            entry.storedKind = entry.kind;
            entry.overrideActive = false;
            entry.overrideDword = 0;
            entry.used = false;
            entry.fromFile = true;
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void CRegistryInFile::SetFileName(const char* fileName)
{
    if (fileName != nullptr)
        m_fileName = cutName(fileName);
}

bool CRegistryInFile::ReadDword(const char* key, std::uint32_t* value, std::uint32_t defaultValue)
{
    if (key == nullptr || value == nullptr)
        return false;
    try {
        auto found = m_map.find(key);
        if (found == m_map.end()) {
            RegistryEntry entry;
            entry.kind = entry.storedKind = REG_VALUE_DWORD;
            entry.dwordValue = defaultValue;
            entry.used = true;
            m_map.emplace(key, std::move(entry));
            *value = defaultValue;
            return true;
        }
        RegistryEntry& entry = found->second;
        *value = entry.overrideActive ? entry.overrideDword : entry.dwordValue;
        entry.used = true;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CRegistryInFile::ReadQword(const char* key, std::uint64_t* value, std::uint64_t defaultValue)
{
    if (key == nullptr || value == nullptr)
        return false;
    try {
        auto found = m_map.find(key);
        if (found == m_map.end()) {
            RegistryEntry entry;
            entry.kind = entry.storedKind = REG_VALUE_QWORD;
            entry.qwordValue = defaultValue;
            entry.used = true;
            m_map.emplace(key, std::move(entry));
            *value = defaultValue;
            return true;
        }
        RegistryEntry& entry = found->second;
        std::uint64_t answer = entry.overrideActive ? entry.overrideQword : entry.qwordValue;
        if (answer == 0)
            answer = entry.overrideActive ? entry.overrideDword : entry.dwordValue;
        *value = answer;
        entry.used = true;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CRegistryInFile::GetValueSize(const char* key, std::int32_t* size)
{
    if (size == nullptr)
        return true;
    *size = 0;
    if (key == nullptr)
        return true;
    auto found = m_map.find(key);
    if (found == m_map.end())
        return true;
    switch (found->second.kind) {
    case REG_VALUE_DWORD:
        *size = 4;
        break;
    case REG_VALUE_QWORD:
        *size = 8;
        break;
    default:
        *size = static_cast<std::int32_t>(found->second.bytes.size());
        break;
    }
    return true;
}

bool CRegistryInFile::GetBinary(const char* key, std::uint8_t* buffer, std::uint32_t* length)
{
    if (length == nullptr)
        return false;
    auto found = key != nullptr ? m_map.find(key) : m_map.end();
    if (found == m_map.end() || found->second.kind != REG_VALUE_BINARY || buffer == nullptr ||
        *length < found->second.bytes.size()) {
        *length = 0;
        return false;
    }
    const auto& bytes = found->second.bytes;
    if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    *length = static_cast<std::uint32_t>(bytes.size());
    return true;
}

bool CRegistryInFile::SetDword(const char* key, std::uint32_t value)
{
    if (key == nullptr)
        return false;
    try {
        RegistryEntry& entry = m_map[key];
        entry.dwordValue = value;
        entry.qwordValue = 0;
        entry.kind = entry.storedKind = REG_VALUE_DWORD;
        entry.bytes.clear();
        entry.used = true;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CRegistryInFile::SetQword(const char* key, std::uint64_t value)
{
    if (key == nullptr)
        return false;
    try {
        RegistryEntry& entry = m_map[key];
        entry.qwordValue = value;
        entry.dwordValue = 0;
        entry.kind = entry.storedKind = REG_VALUE_QWORD;
        entry.bytes.clear();
        entry.used = true;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Overrides change what reads see, never the stored value, its kind or its bytes: the write-back stays
// what the file and the setters made.
bool CRegistryInFile::SetOverrideDword(const char* key, std::uint32_t value)
{
    auto found = key != nullptr ? m_map.find(key) : m_map.end();
    if (found == m_map.end())
        return true;
    RegistryEntry& entry = found->second;
    entry.overrideDword = value;
    entry.overrideActive = true;
    entry.kind = REG_VALUE_DWORD;
    return true;
}

bool CRegistryInFile::SetOverrideQword(const char* key, std::uint64_t value)
{
    auto found = key != nullptr ? m_map.find(key) : m_map.end();
    if (found == m_map.end())
        return true;
    RegistryEntry& entry = found->second;
    entry.overrideQword = value;
    entry.overrideDword = 0;
    entry.overrideActive = true;
    entry.kind = REG_VALUE_QWORD;
    return true;
}

bool CRegistryInFile::ClearOverride(const char* key)
{
    auto found = key != nullptr ? m_map.find(key) : m_map.end();
    if (found == m_map.end())
        return true;
    RegistryEntry& entry = found->second;
    entry.overrideDword = 0;
    entry.overrideQword = 0;
    entry.overrideActive = false;
    entry.kind = entry.storedKind;
    return true;
}

bool CRegistryInFile::ListKeysNeverUsed(char* buffer, std::uint32_t capacity)
{
    if (capacity == 0 || buffer == nullptr)
        return false;
    buffer[0] = '\0';
    std::size_t remaining = capacity;
    std::size_t length = 0;
    for (const auto& [key, entry] : m_map) {
        if (!entry.fromFile || entry.used)
            continue;
        if (remaining <= key.size() + 2)
            return false;
        std::memcpy(buffer + length, key.data(), key.size());
        std::memcpy(buffer + length + key.size(), "; ", 3);
        length += key.size() + 2;
        remaining -= key.size() + 2;
    }
    return true;
}

void CRegistryInFile::WriteBack()
{
    const bool enabled = m_type == REG_TYPE_PP ? bPPWriteToFile : bPRYSWriteToFile;
    if (!enabled || m_fileName.empty())
        return;
    std::ostringstream out;
    for (const auto& [key, entry] : m_map) {
        out << key;
        if (entry.storedKind == REG_VALUE_BINARY) {
            out << " = < ";
            for (std::size_t i = 0; i < entry.bytes.size(); ++i) {
                static const char digits[] = "0123456789abcdef";
                out << digits[entry.bytes[i] >> 4] << digits[entry.bytes[i] & 0xF]
                    << (i + 1 < entry.bytes.size() ? ", " : " ");
            }
            out << ">";
        } else {
            const std::uint64_t value =
                entry.storedKind == REG_VALUE_QWORD ? entry.qwordValue : static_cast<std::uint64_t>(entry.dwordValue);
            if (m_type == REG_TYPE_PP)
                out << " = " << std::dec << value;
            else
                out << " = 0x" << std::hex << value << std::dec;
        }
        out << '\n';
    }
    // A new file renamed over the old one: an interrupted write never leaves a half-written registry.
    auto& fs = hvx::platform::Platform::current().fileSystem();
    const std::string temporary = m_fileName + "." + std::to_string(::getpid()) + ".tmp";
    if (fs.writeText(temporary, out.str()) != 0) {
        fs.unlink(temporary);
        return;
    }
    if (fs.rename(temporary, m_fileName) != 0)
        fs.unlink(temporary);
}

// ---- the two process-wide registries ----

namespace {

struct Registries {
    std::unique_ptr<CRegistryInFile> pp_reginfile;
    std::unique_ptr<CRegistryInFile> prys_reginfile;
    // Destroyed in the reverse order of creation, each writing its file back.
    void release()
    {
        prys_reginfile.reset();
        pp_reginfile.reset();
    }
    ~Registries() { release(); }
};

std::mutex g_registriesMutex;

// Made at the first use, after the platform it writes through, so it is destroyed (and the files
// written) before the platform goes away at exit.
Registries& registries()
{
    hvx::platform::Platform::current();
    static Registries s_registries;
    return s_registries;
}

} // namespace

CRegistryInFile& CRegistryInFile::Instance(E_REG_TYPE type)
{
    std::lock_guard<std::mutex> lock(g_registriesMutex);
    Registries& all = registries();
    if (!all.pp_reginfile) {
        all.pp_reginfile = std::make_unique<CRegistryInFile>(REG_TYPE_PP, "ppreg.dat");
        all.prys_reginfile = std::make_unique<CRegistryInFile>(REG_TYPE_PRYS, "prysreg.dat");
    }
    return type == REG_TYPE_PP ? *all.pp_reginfile : *all.prys_reginfile;
}

void CRegistryInFile::ResetForTests()
{
    std::lock_guard<std::mutex> lock(g_registriesMutex);
    registries().release();
    bPPWriteToFile = false;
    bPRYSWriteToFile = false;
}
