// The fuse control of the Tarsa2x GPUs.
#include "chips/tarsa2x/Tarsa21EfuseControl.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <vector>

#include "access/ToolLog.h"
#include "chips/tarsa2x/Tarsa21GraphicsDevice.h"

namespace {
const char* const kNotFound = "%c[%d;%dmERROR%c[%dm: The File is NOT Found!\n";
const char* const kInvalidFormat =
    "%c[%d;%dmERROR(line#%4d)%c[%dm: Invalid Format(\"%s\") is detected.  Please correct them before proceeding!\n";

void printNotFound()
{
    std::printf(kNotFound, 27, 1, 31, 27, 0);
}

void printInvalid(int line, const std::string& field)
{
    std::printf(kInvalidFormat, 27, 1, 31, line, 27, 0, field.c_str());
}

// A whole field as an unsigned number of the radix; false for an empty field or any other character.
bool parseNumber(const std::string& field, int radix, std::uint64_t& value)
{
    if (field.empty())
        return false;
    std::size_t start = 0;
    if (radix == 16 && field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X'))
        start = 2;
    for (std::size_t i = start; i < field.size(); ++i) {
        const char c = field[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0 || digit >= radix)
            return false;
    }
    errno = 0;
    value = std::strtoull(field.c_str(), nullptr, radix);
    return errno == 0;
}
} // namespace

CTarsa21EfuseControl::CTarsa21EfuseControl(CTarsa21GraphicsDevice* device) : m_pDevice(device) {}

CTarsa21EfuseControl::~CTarsa21EfuseControl() = default;

bool CTarsa21EfuseControl::ReadByIndex(std::uint32_t firstBit, std::uint32_t lastBit, std::uint64_t& value)
{
    if (lastBit == 0)
        lastBit = firstBit;
    if (lastBit < firstBit) {
        CToolLog::Instance().Debug << "CTarsa21EfuseControl::ReadByIndex() - start_bit is greater than end_bit"
                                   << std::endl;
        return false;
    }
    if (lastBit - firstBit >= 64) {
        CToolLog::Instance().Debug << "CTarsa21EfuseControl::ReadByIndex() - field of " << lastBit - firstBit + 1
                                   << " bits is wider than 64 bits" << std::endl;
        return false;
    }
    std::uint64_t result = 0;
    unsigned taken = 0;
    for (std::uint32_t reg = firstBit / m_nBitsPerRegister; reg <= lastBit / m_nBitsPerRegister; ++reg) {
        const std::uint32_t word = m_pDevice->MMRegRead32(FUSE_REGISTER_BASE + reg);
        const std::uint32_t regFirst = reg * m_nBitsPerRegister;
        const unsigned low = firstBit > regFirst ? firstBit - regFirst : 0;
        const unsigned high = lastBit < regFirst + 31 ? lastBit - regFirst : 31;
        const unsigned count = high - low + 1;
        const std::uint64_t bits = (static_cast<std::uint64_t>(word) >> low) & ((count == 32) ? 0xFFFFFFFFull
                                                                                               : (1ull << count) - 1);
        result |= bits << taken;
        taken += count;
    }
    value = result;
    return true;
}

bool CTarsa21EfuseControl::ReadEfuseDump(std::uint32_t bitCount)
{
    for (std::uint32_t reg = 0; reg < bitCount / m_nBitsPerRegister; ++reg)
        std::printf("0x%08X\n", m_pDevice->MMRegRead32(FUSE_REGISTER_BASE + reg));
    return true;
}

bool CTarsa21EfuseControl::ReadEfuseByIndexFile(const std::string& path, bool stop, bool)
{
    std::ifstream file(path);
    if (!file) {
        printNotFound();
        return false;
    }
    bool result = true;
    int lineNumber = 0, mismatches = 0;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        TokenizeFuseLine(line, fields);
        if (fields.empty())
            break;
        ++lineNumber;
        if (fields[0] == "#")
            continue;
        // Fields 1 to 4 must be there; a short line is a format error, never the previous line's values.
        if (fields.size() < 5) {
            printInvalid(lineNumber, fields.back());
            return false;
        }
        std::uint64_t numbers[3] = {};
        bool skip = false;
        for (std::size_t i = 1; i < fields.size() && i <= 5; ++i) {
            std::string field = fields[i];
            bool ok = true;
            if (i == 4 && (field == "FT" || field == "WS")) {
                skip = true;
                continue;
            }
            if (i == 5) {
                ok = field.empty();
            } else {
                const int radix = i == 4 ? 2 : 10;
                ok = IsValidNumberString(field, static_cast<std::uint32_t>(radix));
                std::uint64_t number = 0;
                ok = ok && parseNumber(field, radix, number);
                if (ok && i >= 2)
                    numbers[i - 2] = number;
            }
            if (!ok) {
                printInvalid(lineNumber, field);
                return false;
            }
        }
        if (skip)
            continue;
        if (numbers[0] > 0xFFFFFFFFu || numbers[1] > 0xFFFFFFFFu) {
            printInvalid(lineNumber, fields[2]);
            return false;
        }
        std::uint64_t read = 0;
        if (!ReadByIndex(static_cast<std::uint32_t>(numbers[0]), static_cast<std::uint32_t>(numbers[1]), read)) {
            printInvalid(lineNumber, fields[3]);
            return false;
        }
        if (read != numbers[2]) {
            std::printf("%c[%d;%dmERROR(line#%4d)%c[%dm: Read value[0x%" PRIX64
                        "] does NOT match the expected value[0x%" PRIX64 "]\n",
                        27, 1, 31, lineNumber, 27, 0, read, numbers[2]);
            ++mismatches;
            result = false;
            if (stop)
                return false;
        }
    }
    if (!stop)
        std::printf("%c[%d;%dm%d%c[%dm INCORRECT MATCH(ES) OUT OF TOTAL %d LINES.\n", 27, 1, 31, mismatches, 27, 0,
                    lineNumber);
    return result;
}

bool CTarsa21EfuseControl::ReadEfuseByFile(const std::string& path, bool stop)
{
    std::ifstream file(path);
    if (!file) {
        printNotFound();
        return false;
    }
    bool result = true;
    int lineNumber = 0, mismatches = 0;
    std::string line;
    while (std::getline(file, line)) {
        std::vector<std::string> fields;
        TokenizeFuseLine(line, fields);
        if (fields.empty())
            break;
        ++lineNumber;
        if (fields[0] == "#")
            continue;
        // Every field is checked before anything of the line reaches the hardware: a typo must never turn
        // into a write of register 0.
        if (fields.size() < 6) {
            printInvalid(lineNumber, fields.back());
            return false;
        }
        std::uint64_t v[6] = {};
        for (std::size_t i = 0; i < 6; ++i) {
            std::string field = fields[i];
            while (!field.empty() && (field.back() == ' ' || field.back() == '\t' || field.back() == '\r'))
                field.pop_back();
            while (!field.empty() && (field.front() == ' ' || field.front() == '\t'))
                field.erase(0, 1);
            if (!parseNumber(field, i == 0 ? 10 : 16, v[i]) || v[i] > 0xFFFFFFFFu) {
                printInvalid(lineNumber, field);
                return false;
            }
        }
        const auto reg = [&](int i) { return static_cast<std::uint32_t>(v[i]); };
        std::uint32_t value = 0;
        if (v[0] == 0) {
            value = m_pDevice->MMRegRead32(reg(1));
        } else if (v[0] == 1) {
            m_pDevice->MMRegWrite32(reg(1), reg(2));
            value = m_pDevice->MMRegRead32(reg(3));
        }
        const std::uint32_t mask = reg(4);
        value &= mask;
        if (mask != 0)
            value >>= __builtin_ctz(mask);
        if (value != reg(5)) {
            std::printf("%c[%d;%dmERROR(line#%4d)%c[%dm: Read value[0x%X] does NOT match the expected value[0x%X]\n", 27,
                        1, 31, lineNumber, 27, 0, value, reg(5));
            ++mismatches;
            result = false;
            if (stop)
                return false;
        }
    }
    if (!stop)
        std::printf("TOTAL OF %c[%d;%dm%d%c[%dm INCORRECT MATCHES.\n", 27, 1, 31, mismatches, 27, 0);
    return result;
}
