// Board tables of the Tarsa2x SVI2 voltage controls: line 8 parts per chip and board id.
#include "chips/tarsa2x/power/Tarsa2xSVI2Boards.h"

#include <cstring>
#include <iterator>

namespace hvx::chips::tarsa2x {
namespace {

using M = SVI2Member;
using D = SVI2Driver;

const SVI2BoardPart kTarsa21Parts[] = {
    {M::VDDGfx, {"P652", "P655", "P657", "P661", "P663"}, D::XDPE132G5A, 0x60, 1},
    {M::VDDGfx, {"P659"}, D::IR35217, 0x60, 1},
    {M::VDDC, {"P652", "P655", "P657", "P661", "P663"}, D::XDPE132G5A, 0x60, 2},
    {M::VDDC, {"P659"}, D::IR35217, 0x60, 2},
    {M::MVDDC, {"P652", "P655", "P663"}, D::XDPE132G5A, 0x64, 1},
    {M::MVDDC, {"P657", "P661"}, D::IR35217, 0x64, 1},
    {M::MVDDC, {"P659"}, D::NCP81022, 0x64, 1},
    {M::VDDCI, {"P652", "P655", "P663"}, D::XDPE132G5A, 0x64, 2},
    {M::VDDCI, {"P657", "P661"}, D::IR35217, 0x64, 2},
    {M::VDDCI, {"P659"}, D::NCP81022, 0x64, 2},
};
const SVI2AuxiliaryRun kTarsa21Aux[] = {
    {{"P652", "P655", "P663"}, {M::VPP, M::VDD075, M::Rail49, M::VDD18}, 4},
};

const SVI2BoardPart kTarsa22Parts[] = {
    {M::VDDGfx, {"P676", "P678"}, D::XDPE132G5A, 0x60, 1},
    {M::VDDGfx, {"P680", "P684", "P688"}, D::IR35217, 0x60, 1},
    {M::VDDGfx, {"P682", "P686"}, D::ISL69147, 0xC2, 1},
    {M::VDDC, {"P676", "P678"}, D::XDPE132G5A, 0x60, 2},
    {M::VDDC, {"P680", "P684", "P688"}, D::IR35217, 0x60, 2},
    {M::VDDC, {"P682", "P686"}, D::ISL69147, 0xC2, 2},
    {M::MVDDC, {"P676", "P678"}, D::XDPE132G5A, 0x64, 1},
    {M::MVDDC, {"P680", "P684", "P688"}, D::NCP81022, 0x44, 1},
    {M::VDDCI, {"P676", "P678"}, D::XDPE132G5A, 0x64, 2},
    {M::VDDCI, {"P680", "P684", "P688"}, D::NCP81022, 0x44, 2},
};
const SVI2AuxiliaryRun kTarsa22Aux[] = {
    {{"P676", "P678"}, {M::VPP, M::VDD075, M::VDD18}, 3},
};

const SVI2BoardPart kTarsa23Parts[] = {
    {M::VDDGfx, {"P713"}, D::IR3567, 0x60, 1},
    {M::VDDGfx, {"P705", "P707", "P709"}, D::IR35217, 0x60, 1},
    {M::VDDGfx, {"P703", "P715"}, D::XDPE132G5A, 0x60, 1},
    {M::VDDC, {"P713"}, D::IR3567, 0x60, 2},
    {M::VDDC, {"P705", "P707", "P709"}, D::IR35217, 0x60, 2},
    {M::VDDC, {"P703", "P715"}, D::XDPE132G5A, 0x60, 2},
    {M::MVDDC, {"P713", "P705", "P709", "P707"}, D::NCP81022, 0x44, 1},
    {M::MVDDC, {"P703", "P715"}, D::XDPE132G5A, 0x64, 1},
    {M::VDDCI, {"P713", "P705", "P709", "P707"}, D::NCP81022, 0x44, 2},
    {M::VDDCI, {"P703", "P715"}, D::XDPE132G5A, 0x64, 2},
};
const SVI2AuxiliaryRun kTarsa23Aux[] = {
    {{"P703", "P715"}, {M::VPP, M::VDD075, M::VDD18}, 3},
};

const SVI2BoardPart kTarsa24Parts[] = {
    {M::VDDGfx, {"P738", "P734", "P736", "P740"}, D::NCP81022, 0x40, 1},
    {M::VDDGfx, {"P732"}, D::XDPE132G5D, 0x60, 1},
    {M::VDDGfx, {"P703"}, D::XDPE132G5A, 0x60, 1},
    {M::VDDGfx, {"P781"}, D::XDPE14286, 0xA2, 1},
    {M::VDDC, {"P738", "P734", "P736", "P740"}, D::NCP81022, 0x40, 1},
    {M::VDDC, {"P732"}, D::XDPE132G5D, 0x60, 1},
    {M::VDDC, {"P703"}, D::XDPE132G5A, 0x60, 2},
    {M::VDDC, {"P781"}, D::XDPE14286, 0xA2, 1},
    {M::MVDDC, {"P713", "P705", "P709", "P707"}, D::NCP81022, 0x44, 1},
    {M::MVDDC, {"P703", "P715"}, D::XDPE132G5A, 0x64, 1},
    {M::MVDDC, {"P781"}, D::NCP81022, 0x44, 1},
    {M::VDDCI, {"P738", "P734", "P736", "P740"}, D::NCP81022, 0x44, 2},
    {M::VDDCI, {"P732"}, D::XDPE132G5D, 0x64, 2},
    {M::VDDCI, {"P703"}, D::XDPE132G5A, 0x64, 2},
    {M::VDDCI, {"P781"}, D::NCP81022, 0x44, 2},
};
const SVI2AuxiliaryRun kTarsa24Aux[] = {
    {{"P732"}, {M::VPP, M::VDD075, M::VDD18}, 3},
    {{"P703"}, {M::VPP, M::VDD075, M::VDD18}, 3},
};

template <std::size_t N, std::size_t A>
constexpr SVI2BoardTable table(const SVI2BoardPart (&parts)[N], const SVI2AuxiliaryRun (&aux)[A])
{
    return {parts, N, aux, A, {}, false};
}

} // namespace

const SVI2BoardTable& Tarsa21SVI2Boards()
{
    static const SVI2BoardTable t{kTarsa21Parts, std::size(kTarsa21Parts), kTarsa21Aux, std::size(kTarsa21Aux),
                                  {"P655"}, true};
    return t;
}
const SVI2BoardTable& Tarsa22SVI2Boards()
{
    static const SVI2BoardTable t{kTarsa22Parts, std::size(kTarsa22Parts), kTarsa22Aux, std::size(kTarsa22Aux),
                                  {"P678"}, false};
    return t;
}
const SVI2BoardTable& Tarsa23SVI2Boards()
{
    static const SVI2BoardTable t = table(kTarsa23Parts, kTarsa23Aux);
    return t;
}
const SVI2BoardTable& Tarsa24SVI2Boards()
{
    static const SVI2BoardTable t{kTarsa24Parts, std::size(kTarsa24Parts), kTarsa24Aux, std::size(kTarsa24Aux),
                                  {"P732"}, false};
    return t;
}

std::uint8_t AuxiliaryAddress(SVI2Member member)
{
    switch (member) {
    case M::VPP:
        return 0xDA;
    case M::VDD075:
        return 0xD6;
    case M::Rail49:
        return 0xD8;
    case M::VDD18:
        return 0xD4;
    default:
        return 0;
    }
}

bool BoardNamed(const char* const* boards, const char* board)
{
    for (std::size_t i = 0; i < kMaxBoardsPerRow && boards[i] != nullptr; ++i)
        if (std::strcmp(boards[i], board) == 0)
            return true;
    return false;
}

} // namespace hvx::chips::tarsa2x
