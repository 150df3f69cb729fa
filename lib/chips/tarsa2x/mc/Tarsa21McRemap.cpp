// Bit and byte remapping: the BitRemap registers (one per GPU byte of a channel) say which GDDR6 DQ bit
// each GPU DQ bit of the byte is wired to, the ByteRemap register which GPU byte lane each GDDR6 byte is
// wired to. The entries compute a register value from console answers and record it in "bmap.log"; the
// applies write the values "bmap.log" holds. The register numbers shown and recorded carry the UMC
// (0x40000 apart); the accesses go to the UMC's own copy of the UMC 0 register.
#include "chips/tarsa2x/mc/Tarsa21McRemap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "chips/tarsa2x/mc/Tarsa21McControl.h"
#include "controls/mc/McInput.h"
#include "controls/mc/McOutput.h"

namespace hvx::mc {

namespace {

constexpr std::uint32_t kBitRemap = 0x143B7;
constexpr std::uint32_t kByteRemap = 0x143B6;
constexpr std::uint32_t kChannelStride = 0x400;
constexpr std::uint32_t kUmcStride = 0x40000;
// The readers take a line in pieces of at most this many characters.
constexpr std::size_t kPiece = 89;

std::uint32_t bitRemapRegister(std::uint32_t byte, std::uint32_t channel, std::uint32_t umc)
{
    return kBitRemap + byte + kChannelStride * channel + kUmcStride * umc;
}

std::uint32_t byteRemapRegister(std::uint32_t channel, std::uint32_t umc)
{
    return kByteRemap + kChannelStride * channel + kUmcStride * umc;
}

template <typename... Args>
std::string format(const char* pattern, Args... args)
{
    char text[160];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

void print(const std::string& text)
{
    Out() << text;
    Out().flush();
}

// One decimal number from the console; false at the end of input or for anything else.
bool readNumber(std::int64_t& value)
{
    std::istream& in = In();
    in >> value;
    if (in)
        return true;
    in.clear();
    std::string rest;
    std::getline(in, rest);
    return false;
}

void refuse()
{
    print("Input numbers are incorrect.\n");
}

// Prints the entry's line and appends it to "bmap.log"; false when the file cannot be appended to.
bool record(const std::string& line)
{
    print(line);
    std::ofstream log(kBmapLog, std::ios::app);
    if (log.is_open())
        log << line;
    if (!log.is_open() || !log.flush()) {
        print("Can not find correct [bmap.log] file.\n");
        return false;
    }
    return true;
}

// The pieces the readers see: lines of "bmap.log" cut after at most 89 characters (a longer line gives
// several pieces); false when the file cannot be opened.
bool readPieces(std::vector<std::string>& pieces)
{
    std::ifstream file(kBmapLog, std::ios::binary);
    if (!file.is_open()) {
        print("Can not find correct [bmap.log] file.\n");
        return false;
    }
    std::string piece;
    for (char c; file.get(c);) {
        piece += c;
        if (c == '\n' || piece.size() == kPiece) {
            pieces.push_back(piece);
            piece.clear();
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return true;
}

// The number after the last blank of a piece (automatic base); false for a piece without a blank.
bool pieceValue(const std::string& piece, std::uint32_t& value)
{
    const std::size_t blank = piece.find_last_of(' ');
    if (blank == std::string::npos)
        return false;
    value = static_cast<std::uint32_t>(std::strtoul(piece.c_str() + blank + 1, nullptr, 0));
    return true;
}

bool contains(const std::string& piece, const std::string& key)
{
    return piece.find(key) != std::string::npos;
}

} // namespace

bool ShowBitRemap(CTarsa21McControl& mc)
{
    mc.EnsureSetUp();
    print("Current BIOS Bit Map Setting:\n");
    for (std::uint32_t u = 0; u < CTarsa21McControl::kMaxUmcs; ++u) {
        if (!mc.IsUmcActive(u))
            continue;
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t b = 0; b < 3; ++b) {
                const std::uint32_t value = mc.UMCReg_Read_UMC(bitRemapRegister(b, c, 0), u);
                print(format("BitRemap%u_CH%u(UMC%u) (MMREG:0x%04x) = 0x%08x\n", b, c, u, bitRemapRegister(b, c, u),
                             value));
            }
    }
    return true;
}

bool ShowByteRemap(CTarsa21McControl& mc)
{
    mc.EnsureSetUp();
    print("Current BIOS Byte Map Setting:\n");
    for (std::uint32_t u = 0; u < CTarsa21McControl::kMaxUmcs; ++u) {
        if (!mc.IsUmcActive(u))
            continue;
        for (std::uint32_t c = 0; c < 2; ++c) {
            const std::uint32_t value = mc.UMCReg_Read_UMC(byteRemapRegister(c, 0), u);
            print(format("ByteRemap_CH%u(UMC%u) (MMREG:0x%04x) = 0x%08x\n", c, u, byteRemapRegister(c, u), value));
        }
    }
    return true;
}

bool EnterBitRemap(CTarsa21McControl& mc)
{
    mc.EnsureSetUp();
    const std::int64_t channels = mc.nTotalActiveChannels;
    std::int64_t n = -1, b = -1;
    print(format("Channel (0-%d): ", static_cast<int>(channels) - 1));
    const bool channelRead = readNumber(n);
    print("GPU Byte(0-1): ");
    if (!channelRead || !readNumber(b) || n < 0 || n >= channels || n >= CTarsa21McControl::kMaxChannels || b < 0 ||
        b > 1) {
        refuse();
        return true;
    }
    const std::int64_t low = 8 * b, high = 8 * b + 7;
    std::uint32_t value = 0;
    std::uint32_t seen = 0;
    bool correct = true;
    for (int i = 0; i < 8; ++i) {
        print(format("GPU DQ number connected to GDDR6 DQ[%02d/%02d/%02d/%02d] (%d-%d) : ", 31 - i, 23 - i, 15 - i, 7 - i,
                     static_cast<int>(low), static_cast<int>(high)));
        std::int64_t q = -1;
        if (!readNumber(q) || q < low || q > high || (seen >> (q & 7) & 1)) {
            correct = false;
            break;
        }
        seen |= 1u << (q & 7);
        value += static_cast<std::uint32_t>(7 - i) << (3 * (q & 7));
    }
    if (!correct) {
        refuse();
        return true;
    }
    const auto channel = static_cast<std::uint32_t>(n), byte = static_cast<std::uint32_t>(b);
    const std::uint32_t reg = bitRemapRegister(byte, channel & 1, channel >> 1);
    return record(format("BitRemap%u_D%u(UMC%u) (MMREG:0x%04x) = 0x%08x\n", byte, channel & 1, channel >> 1, reg, value));
}

bool EnterByteRemap(CTarsa21McControl& mc)
{
    mc.EnsureSetUp();
    const std::int64_t channels = mc.nTotalActiveChannels;
    std::int64_t n = -1;
    print(format("Channel(0-%d): ", static_cast<int>(channels) - 1));
    if (!readNumber(n) || n < 0 || n >= channels || n >= CTarsa21McControl::kMaxChannels) {
        refuse();
        return true;
    }
    // A GPU DQ number of the channel (0 to 15) names its byte lane.
    std::uint32_t lanes[2] = {};
    for (int lane = 0; lane < 2; ++lane) {
        print(format("GPU any DQ number Connected to GDDR6 DQ[%02d:%02d] : ", 8 * lane + 7, 8 * lane));
        std::int64_t q = -1;
        if (!readNumber(q) || q < 0 || q > 15) {
            refuse();
            return true;
        }
        lanes[lane] = static_cast<std::uint32_t>(q) >> 3;
    }
    // Bits 15:8 stay 0: the entry covers the two byte lanes of a channel.
    const std::uint32_t value = lanes[0] | lanes[1] << 4;
    const auto channel = static_cast<std::uint32_t>(n);
    const std::uint32_t reg = byteRemapRegister(channel & 1, channel >> 1);
    return record(format("ByteRemap%u(UMC%u) (MMREG:0x%04x) = 0x%08x\n", channel & 1, channel >> 1, reg, value));
}

bool ApplyBitRemapFile(CTarsa21McControl& mc)
{
    mc.EnsureSetUp();
    std::vector<std::string> pieces;
    if (!readPieces(pieces))
        return true;
    for (const std::string& piece : pieces) {
        std::uint32_t value = 0;
        if (!pieceValue(piece, value))
            continue;
        for (std::uint32_t u = 0; u < CTarsa21McControl::kMaxUmcs; ++u) {
            if (!mc.IsUmcActive(u))
                continue;
            for (std::uint32_t c = 0; c < 2; ++c)
                for (std::uint32_t b = 0; b < 2; ++b)
                    // The listed key and the form the entry writes.
                    if (contains(piece, format("BitRemapB%u_D%u(UMC%u)", b, c, u)) ||
                        contains(piece, format("BitRemap%u_D%u(UMC%u)", b, c, u)))
                        mc.UMCReg_Write_UMC(bitRemapRegister(b, c, 0), value, u);
        }
    }
    print("BitRemap registers set according to bmap.log file.\n");
    return true;
}

bool ApplyByteRemapFile(CTarsa21McControl& mc)
{
    mc.EnsureSetUp();
    std::vector<std::string> pieces;
    if (!readPieces(pieces))
        return true;
    for (const std::string& piece : pieces) {
        std::uint32_t value = 0;
        if (!pieceValue(piece, value))
            continue;
        for (std::uint32_t u = 0; u < CTarsa21McControl::kMaxUmcs; ++u) {
            if (!mc.IsUmcActive(u))
                continue;
            for (std::uint32_t c = 0; c < 2; ++c)
                if (contains(piece, format("ByteRemap_CH%u(UMC%u)", c, u)) ||
                    contains(piece, format("ByteRemap%u(UMC%u)", c, u)))
                    mc.UMCReg_Write_UMC(byteRemapRegister(c, 0), value, u);
        }
    }
    print("ByteRemap registers set according to bmap.log file.\n");
    return true;
}

} // namespace hvx::mc
