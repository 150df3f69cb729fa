// The board parts of the Tarsa2x SVI2 voltage controls: which regulator or potentiometer sits at which
// I2C address on line 8, per chip and board id.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hvx::chips::tarsa2x {

enum class SVI2Member { VDDGfx, VDDC, MVDDC, VDDCI, VPP, VDD075, Rail49, VDD18 };
enum class SVI2Driver { XDPE132G5A, XDPE132G5D, XDPE14286, IR35217, NCP81022, ISL69147, IR3567, ISL68301 };

// The board ids a row names (four characters each), null-terminated.
constexpr std::size_t kMaxBoardsPerRow = 8;

struct SVI2BoardPart {
    SVI2Member member;
    const char* boards[kMaxBoardsPerRow];
    SVI2Driver driver;
    std::uint8_t address;
    std::uint8_t loop;
};

// A run of auxiliary regulators (ISL68301, in the order given) set up for the boards named.
struct SVI2AuxiliaryRun {
    const char* boards[kMaxBoardsPerRow];
    SVI2Member members[4];
    std::size_t count;
};

struct SVI2BoardTable {
    const SVI2BoardPart* parts;
    std::size_t partCount;
    const SVI2AuxiliaryRun* auxiliary;
    std::size_t auxiliaryCount;
    // Boards whose two potentiometers (0x2C network 1, 0x2E network 2) are fitted.
    const char* potBoards[kMaxBoardsPerRow];
    // The potentiometer network: the P655 one (Tarsa21) or the P678 one.
    bool p655Network;
};

const SVI2BoardTable& Tarsa21SVI2Boards();
const SVI2BoardTable& Tarsa22SVI2Boards();
const SVI2BoardTable& Tarsa23SVI2Boards();
const SVI2BoardTable& Tarsa24SVI2Boards();

// The ISL68301 address of an auxiliary member.
std::uint8_t AuxiliaryAddress(SVI2Member member);
bool BoardNamed(const char* const* boards, const char* board);

} // namespace hvx::chips::tarsa2x
