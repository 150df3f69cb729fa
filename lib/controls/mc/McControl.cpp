// The memory-controller base's own operations: GDDR5 part numbers and temperature texts, the Escape-key
// poll and the console's display mode.
#include "controls/mc/McControl.h"

#include <cstdio>

#include "platform/Console.h"
#include "platform/Platform.h"

namespace {

constexpr int kAny = -1;

struct PartRow {
    std::uint8_t vendor;
    std::uint32_t density;
    int revision; // kAny: any revision
    int revisionAlt;
    const char* part;
};

// First matching row wins; a row with revisionAlt also matches that revision.
constexpr PartRow kParts[] = {
    {1, 1024, 15, kAny, "K4G10325FE"},
    {1, 1024, 1, kAny, "K4G10325FG"},
    {1, 2048, 0, kAny, "K4G20325FC"},
    {1, 2048, 3, kAny, "K4G20325FD"},
    {1, 4096, 6, kAny, "K4G41325FC"},
    {1, 4096, 9, kAny, "K4G41325FE"},
    {1, 8192, 2, kAny, "K4G80325FB"},
    {3, 1024, 0, kAny, "EDW1032BABG"},
    {3, 1024, 1, kAny, "EDW1032BBBG"},
    {3, 2048, 0, kAny, "EDW2032BABG"},
    {3, 2048, 1, kAny, "EDW2032BBBG"},
    {3, 4096, kAny, kAny, "EDW4032BABG"},
    {3, 8192, kAny, kAny, "MT51J256M32HF"},
    {15, 8192, 1, kAny, "MT51J256M32HFB"},
    {15, 8192, kAny, kAny, "MT51J256M32HF"},
    {6, 1024, 0, kAny, "H5GQ1H24MFR"},
    {6, 1024, 1, kAny, "H5GQ1H24AFR"},
    {6, 1024, 2, kAny, "H5GQ1H24BFR"},
    {6, 2048, 2, kAny, "H5GQ2H24MFR"},
    {6, 2048, 3, kAny, "H5GQ2H24AFR"},
    {6, 2048, 4, 5, "H5GC(Q)2H24BFA"},
    {6, 4096, 4, 5, "H5GC(Q)4H24MFR"},
    {6, 4096, 6, kAny, "H5GC4H24AJR"},
    {6, 8192, 8, kAny, "H5GC(Q)8H24AJR"},
    {6, 8192, kAny, kAny, "H5GQ8H24MJR"},
};

const char* thermometerText(std::uint32_t code)
{
    switch (code) {
    case 0: return "<45'C";
    case 1: return "55'C";
    case 3: return "65'C";
    case 7: return "75'C";
    case 15: return "85'C";
    case 31: return "95'C";
    case 63: return ">95'C";
    default: return "";
    }
}

const char* fourBitText(std::uint32_t code)
{
    switch (code) {
    case 1: return "<45'C";
    case 3: return "65'C";
    case 7: return "85'C";
    case 15: return ">105'C";
    default: return "";
    }
}

bool setDisplayMode(int mode)
{
    return hvx::platform::Platform::current().console().setDisplayMode(mode) == 0;
}

} // namespace

std::string CMcControl::GetDramPartNumber(std::uint8_t vendor, std::uint8_t revision, std::uint32_t densityMbit)
{
    for (const PartRow& row : kParts) {
        if (row.vendor != vendor || row.density != densityMbit)
            continue;
        if (row.revision == kAny || row.revision == revision || row.revisionAlt == revision)
            return row.part;
    }
    return {};
}

std::string CMcControl::GetDramTemperatureText(const std::string& part, std::uint32_t raw, int source, bool appendRaw)
{
    const std::uint32_t code = source == 1 ? raw >> 24 : raw;
    std::string text;
    if (part == "EDW1032BBBG" || part == "EDW2032BABG" || part == "EDW2032BBBG" || part == "EDW4032BABG" ||
        part.find("MT51J256M32") != std::string::npos)
        text = std::to_string(2 * static_cast<int>(raw & 0xFF) - 40) + "'C";
    else if (part == "H5GQ1H24AFR")
        text = thermometerText(code & 0x3F);
    else if (part == "H5GQ2H24AFR" || part == "H5GQ4H24AJR" || part == "H5GC4H24AJR")
        text = fourBitText(code & 0xF);
    if (appendRaw) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", raw);
        text += " Raw temp value:";
        text += hex;
    }
    return text;
}

bool CMcControl::IsEscapePressed()
{
    hvx::platform::Console& console = hvx::platform::Platform::current().console();
    // Standard input that is no terminal (a pipe) is still polled; only a terminal gets its modes back.
    const bool switched = console.setRawInput(true) == 0;
    int key = 0;
    const bool escape = console.pollKey(key) == 1 && key == 27;
    if (switched)
        console.setRawInput(false);
    return escape;
}

bool CMcControl::SetConsoleGraphicsMode()
{
    return setDisplayMode(1);
}

bool CMcControl::SetConsoleTextMode()
{
    return setDisplayMode(0);
}
