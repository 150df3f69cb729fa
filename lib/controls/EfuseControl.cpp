// The fuse control base: the defaults and the expected-values line functions.
#include "controls/EfuseControl.h"

CEfuseControl::~CEfuseControl() = default;

bool CEfuseControl::ReadEfuseByIndexFile(const std::string&, bool, bool)
{
    return false;
}

bool CEfuseControl::TokenizeFuseLine(const std::string& line, std::vector<std::string>& fields)
{
    if (line.empty())
        return true;
    if (line[0] == '#') {
        fields.emplace_back("#");
        return true;
    }
    // A '#' after the first character ends the line: the field under construction, with its leading
    // delimiter and the '#', becomes the last field.
    std::string current;
    bool delimiterSeen = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '#') {
            current += c;
            fields.push_back(current);
            return true;
        }
        if (c == ';' || c == ',') {
            // The leading delimiter is kept only until the field is complete.
            if (!current.empty() && (current[0] == ';' || current[0] == ','))
                current.erase(0, 1);
            fields.push_back(current);
            current.assign(1, c);
            delimiterSeen = true;
            continue;
        }
        current += c;
    }
    if (!current.empty() && delimiterSeen && (current[0] == ';' || current[0] == ','))
        current.erase(0, 1);
    fields.push_back(current);
    return true;
}

bool CEfuseControl::IsValidNumberString(std::string& field, std::uint32_t radix)
{
    const std::size_t cut = field.find_first_of("[(");
    if (cut != std::string::npos)
        field.erase(cut);
    const std::size_t blank = field.find(' ', 1);
    if (blank != std::string::npos)
        field.erase(blank);
    std::size_t start = 0;
    if (radix == 16 && field.size() >= 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X'))
        start = 2;
    for (std::size_t i = start; i < field.size(); ++i) {
        const char c = field[i];
        bool ok = false;
        if (radix == 2)
            ok = c == '0' || c == '1';
        else if (radix == 10)
            ok = c >= '0' && c <= '9';
        else if (radix == 16)
            ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!ok)
            return false;
    }
    return true;
}

bool CEfuseControl::ReadByIndex(std::uint32_t, std::uint32_t, std::uint64_t&)
{
    return false;
}
bool CEfuseControl::ReadDieFuseByIndex(std::uint8_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                       std::string&)
{
    return false;
}
bool CEfuseControl::ReadEfuseDump(std::uint32_t)
{
    return false;
}
bool CEfuseControl::GetFuseInfo(std::uint32_t, std::uint32_t&)
{
    return false;
}
bool CEfuseControl::GetFuseInfo(std::uint32_t index, char* text, std::uint32_t length, std::uint32_t& value)
{
    if (text && length > 0)
        text[0] = '\0';
    return GetFuseInfo(index, value);
}
bool CEfuseControl::SendFuseCommand(std::uint32_t, std::uint32_t)
{
    return false;
}
bool CEfuseControl::GetFuseCount(std::int32_t& count)
{
    count = 0;
    return false;
}
bool CEfuseControl::SendEfuseMessage(char* buffer, bool flag, std::int32_t& result)
{
    result = 0;
    if (buffer && flag)
        buffer[0] = '\0';
    return false;
}
