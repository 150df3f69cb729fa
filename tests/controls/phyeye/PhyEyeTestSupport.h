// Builders of small synthetic eye-scan buffers and images for the parser tests.
#pragma once

#include "controls/phyeye/PhyEyeParser.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hvx::test {

// An E16/E25/generic scan: two accumulated sample sets of R levels by C phases and K parameter words.
struct TwoSetScan {
    std::int32_t R = 6;
    std::int32_t C = 5;
    std::int32_t mode = 4;
    std::vector<std::int32_t> set1, set2, params;

    TwoSetScan(std::int32_t r, std::int32_t c, std::int32_t k = 20)
        : R(r), C(c), set1(static_cast<std::size_t>(r * c), 0), set2(static_cast<std::size_t>(r * c), 0),
          params(static_cast<std::size_t>(k), 0)
    {
    }
    // Puts n samples at one level of one phase: the accumulated counts hold n up to that level.
    static void put(std::vector<std::int32_t>& set, std::int32_t C, std::int32_t level, std::int32_t phase, std::int32_t n)
    {
        for (std::int32_t r = 0; r <= level; ++r) set[static_cast<std::size_t>(r * C + phase)] += n;
    }
    std::vector<std::int32_t> buffer1() const
    {
        std::vector<std::int32_t> b{R, C, mode};
        b.insert(b.end(), set1.begin(), set1.end());
        return b;
    }
    std::vector<std::int32_t> buffer2() const
    {
        std::vector<std::int32_t> b(set2);
        b.insert(b.end(), params.begin(), params.end());
        return b;
    }
};

inline EyePixel red() { return EyePixel{200, 100, 0}; }

// An image from text rows: '#' closed (red), '.' open (black).
inline void setImage(CPhyEyeParser& parser, const std::vector<std::string>& rows)
{
    const std::uint32_t h = static_cast<std::uint32_t>(rows.size());
    const std::uint32_t w = h ? static_cast<std::uint32_t>(rows[0].size()) : 0;
    std::vector<EyePixel> pixels;
    for (const std::string& row : rows)
        for (char c : row) pixels.push_back(c == '#' ? red() : EyePixel{});
    parser.SetImageForTests(w, h, std::move(pixels));
}

// The map as text rows: '#' closed, '.' open, '9' fill, '1' just closed, other labels as '?'.
inline std::vector<std::string> mapRows(const CPhyEyeParser& parser)
{
    std::vector<std::string> rows;
    const std::uint32_t w = parser.image().width_raw;
    for (std::uint32_t y = 0; y < parser.image().height_raw; ++y) {
        std::string row;
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::int32_t v = parser.cells[y * w + x];
            row += v == 0 ? '.' : v == CPhyEyeParser::kClosed ? '#' : v == 9 ? '9' : v == 1 ? '1' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace hvx::test
