// Reading and searching the voltage lookup file.
#include "controls/i2c/VoltageLookupFile.h"

#include "access/ToolLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kCodeSeparators = " -:;";
constexpr const char* kVoltageSeparators = "-:;";
constexpr std::uint64_t kLargestCode = 1023;

bool blank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

// The next token of text from position at, split at any of the separators (leading ones skipped); at
// moves past the separator that ends it.
std::string nextToken(const std::string& text, std::size_t& at, const char* separators)
{
    const std::size_t begin = text.find_first_not_of(separators, at);
    if (begin == std::string::npos) {
        at = text.size();
        return {};
    }
    std::size_t end = text.find_first_of(separators, begin);
    if (end == std::string::npos)
        end = text.size();
    at = end < text.size() ? end + 1 : end;
    return text.substr(begin, end - begin);
}

// A decimal integer's leading digits (after an optional sign), saturating; no digits give 0.
std::uint64_t leadingNumber(const std::string& token)
{
    std::size_t i = token.find_first_not_of(" \t\r\n\v\f");
    if (i == std::string::npos)
        return 0;
    if (token[i] == '+')
        ++i;
    std::uint64_t value = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(token[i] - '0');
        if (value > 0xFFFFFFFFull)
            value = 0xFFFFFFFFull + 1; // stays above every code
    }
    return value;
}

} // namespace

CVoltageLookupFile::CVoltageLookupFile(const char* path)
{
    SetPath(path);
}

void CVoltageLookupFile::SetPath(const char* path)
{
    m_hasPath = path != nullptr && *path != '\0';
    m_path = m_hasPath ? path : "";
}

std::vector<VoltageLookupEntry> CVoltageLookupFile::ReadEntries() const
{
    std::vector<VoltageLookupEntry> entries;
    if (!m_hasPath) {
        CToolLog::Instance().Error << "Voltage Lookup file is expected." << std::endl;
        return entries;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(m_path.c_str(), "r"), std::fclose);
    if (!file)
        return entries;
    double previousVoltage = 0.0;
    char buffer[256];
    // Pieces of at most 255 characters, each taken as a line of its own.
    while (std::fgets(buffer, sizeof buffer, file.get())) {
        std::string line(buffer);
        if (line.size() < 2)
            continue;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        std::size_t at = 0;
        const std::string codeToken = nextToken(line, at, kCodeSeparators);
        if (blank(codeToken))
            continue; // a line without a code adds nothing
        const std::uint64_t code = leadingNumber(codeToken);
        if (code > kLargestCode) {
            CToolLog::Instance().Warning << "CVoltageLookupFile::ReadEntries() - code " << codeToken
                                         << " above 1023 in " << m_path << ", line skipped" << std::endl;
            continue;
        }
        std::string voltageToken = nextToken(line, at, kVoltageSeparators);
        double voltage = previousVoltage;
        if (!blank(voltageToken))
            voltage = static_cast<float>(std::atof(voltageToken.c_str()));
        entries.push_back({static_cast<std::int32_t>(code), voltage});
        previousVoltage = voltage;
    }
    return entries;
}

bool CVoltageLookupFile::GetVoltageForCode(std::int32_t code, double& voltage) const
{
    for (const auto& entry : ReadEntries()) {
        if (entry.code == code) {
            voltage = entry.voltage;
            return true;
        }
    }
    if (m_hasPath)
        CToolLog::Instance().Warning << "No matching value in Voltage Lookup file." << std::endl;
    return false;
}

bool CVoltageLookupFile::GetCodeForVoltage(double voltage, std::uint32_t& code) const
{
    std::vector<VoltageLookupEntry> entries = ReadEntries();
    if (entries.empty()) {
        if (m_hasPath)
            CToolLog::Instance().Warning << "No matching value in Voltage Lookup file." << std::endl;
        return false;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const VoltageLookupEntry& a, const VoltageLookupEntry& b) { return a.voltage < b.voltage; });
    if (voltage < entries.front().voltage)
        return false;
    if (voltage == entries.front().voltage) {
        code = static_cast<std::uint32_t>(entries.front().code);
        return true;
    }
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].voltage >= voltage) {
            const double upper = entries[i].voltage - voltage;
            const double lower = voltage - entries[i - 1].voltage;
            code = static_cast<std::uint32_t>(upper < lower ? entries[i].code : entries[i - 1].code);
            return true;
        }
    }
    return false;
}
