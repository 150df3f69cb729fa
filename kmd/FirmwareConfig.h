// "firmware.ucfg": switches and image overrides of the microcode loaders, read once per process.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CFirmwareConfigParser {
public:
    static constexpr std::uint64_t kInvalidUcodeId = 0x8000000000000000ull;

    explicit CFirmwareConfigParser(const std::string& path);

    std::map<std::uint64_t, std::string> m_ucodeSettings;
    std::map<std::uint64_t, std::string> m_oskSettings;
    std::string m_path;
};

// The parser of the process, built by the first call with that call's path.
CFirmwareConfigParser& GetFirmwareConfigParser(const std::string& path);
// Tests only: the next GetFirmwareConfigParser reads its file afresh.
void ResetFirmwareConfigParserForTests();

std::uint64_t GetUcodeKeyId(const std::string& key);
std::uint32_t GetOskItemKeyId(const std::string& key);
void SplitConfigLine(const std::string& line, std::vector<std::string>& pieces, const std::string& separators);

namespace kmd {
// Reads a file that is to replace built-in firmware. Refused, with an Error line, when it cannot be opened
// or read, is not a regular file, is writable by group or others, belongs to neither root nor the
// running user, or is larger than `limit`. On success logs a Warning line with path, size and SHA-256.
bool ReadReplacementFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes);
} // namespace kmd
