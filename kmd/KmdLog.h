// Log lines of the bring-up library: the tool log's streams with the library's prefix.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace kmd {

// Each starts a line with "|Brundle| "; the caller ends it with std::endl.
std::ostream& Debug();
std::ostream& Info();
std::ostream& Warning();
std::ostream& Error();

// Standard-output lines of the library go through one replaceable sink (default std::cout).
std::ostream& StdOut();
void SetStdOutForTests(std::ostream* sink); // null restores std::cout

// Directory firmware files are read from, relative paths resolved against it; "" is the working
// directory.
const std::string& FirmwareDirectory();
void SetFirmwareDirectoryForTests(const std::string& directory);
std::string FirmwarePath(const std::string& path);

// Writes a number in lower-case hexadecimal without prefix, leaving the stream's base alone.
struct Hex {
    std::uint64_t value;
};
inline Hex hex(std::uint64_t value)
{
    return Hex{value};
}
std::ostream& operator<<(std::ostream& out, Hex h);

} // namespace kmd
