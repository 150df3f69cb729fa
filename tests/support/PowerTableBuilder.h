// Builds Tarsa2x power tables for tests: the firmware's 1668-byte table and the 2470-byte image that holds
// it (video BIOS power table, driver table, override files). Written from the layout on its own, not
// through the library's code, so a wrong offset in either cannot cancel out.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace hvx::test {

struct PowerTableSpec {
    std::uint32_t features = 0;                    // low word of the feature-enable mask
    std::uint16_t asicMaxTemp = 95;                // maximum operating temperature
    std::uint16_t shutdownTemp = 105;              // image only: software shutdown temperature
    std::array<std::vector<std::uint16_t>, 13> levels; // MHz per clock index; the count byte is the size
    std::array<int, 13> countOverride;             // >= 0: the count byte written instead of the size
    std::array<std::uint8_t, 13> snap{};           // 1 discrete, 0 fine-grained
    std::array<std::uint8_t, 2> linkGen{};         // PCIe generation code per link level
    std::array<std::uint16_t, 2> lclk{};           // LCLK per link level
    std::array<std::uint16_t, 2> mp0{};            // MP0 levels
    std::uint8_t spreadEnabled = 0, spreadPercent = 0;
    std::uint16_t spreadFrequency = 0;
    std::uint8_t formatRevision = 2, contentRevision = 1; // image header

    PowerTableSpec() { countOverride.fill(-1); snap.fill(1); }
};

// Clock index -> level list offset in the firmware table.
inline std::uint32_t powerTableListOffset(unsigned clock)
{
    static const std::uint32_t offsets[13] = {524, 588, 604, 692, 572, 556, 572, 556, 612, 628, 644, 660, 676};
    return offsets[clock];
}

inline void putU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline std::uint16_t getU16(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline std::vector<std::uint8_t> buildFirmwarePowerTable(const PowerTableSpec& spec)
{
    std::vector<std::uint8_t> t(1668, 0);
    for (unsigned b = 0; b < 4; ++b)
        t[4 + b] = static_cast<std::uint8_t>(spec.features >> (8 * b));
    putU16(t, 52, spec.asicMaxTemp);
    for (unsigned c = 0; c < 13; ++c) {
        t[161 + 28 * c] = spec.snap[c];
        const auto& list = spec.levels[c];
        t[162 + 28 * c] = static_cast<std::uint8_t>(spec.countOverride[c] >= 0 ? spec.countOverride[c] : list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            putU16(t, powerTableListOffset(c) + 2 * i, list[i]);
    }
    for (unsigned i = 0; i < 2; ++i) {
        putU16(t, 832 + 2 * i, spec.mp0[i]);
        t[980 + i] = spec.linkGen[i];
        putU16(t, 984 + 2 * i, spec.lclk[i]);
    }
    t[1520] = spec.spreadEnabled;
    t[1521] = spec.spreadPercent;
    putU16(t, 1522, spec.spreadFrequency);
    return t;
}

inline std::vector<std::uint8_t> buildPowerTableImage(const PowerTableSpec& spec)
{
    std::vector<std::uint8_t> image(2470, 0);
    putU16(image, 0, 2470);
    image[2] = spec.formatRevision;
    image[3] = spec.contentRevision;
    putU16(image, 28, spec.shutdownTemp);
    const std::vector<std::uint8_t> firmware = buildFirmwarePowerTable(spec);
    std::copy(firmware.begin(), firmware.end(), image.begin() + 802);
    return image;
}

// A plausible table: GFX 500/1200/1800/2300, SOC, UCLK, FCLK, VCLK/DCLK for both codec instances, two
// link levels, the DPM features of GFX, UCLK, FCLK, SOC, link and JIR enabled.
inline PowerTableSpec samplePowerTable()
{
    PowerTableSpec s;
    s.features = 0x2 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x200 | 0x1000 | 0x2000 | 0x40000 | 0x400000;
    s.levels[0] = {500, 1200, 1800, 2300};
    s.levels[1] = {480, 800, 1000, 1200};
    s.levels[2] = {100, 500, 875, 1000};
    s.levels[3] = {550, 900, 1400, 1600};
    s.levels[4] = {300, 600, 800};
    s.levels[5] = {400, 700, 1000};
    s.levels[6] = {300, 600, 800};
    s.levels[7] = {400, 700, 1000};
    s.snap[0] = 0;
    s.linkGen = {1, 3};
    s.lclk = {320, 615};
    s.mp0 = {400, 1000};
    s.spreadEnabled = 1;
    s.spreadPercent = 8;
    s.spreadFrequency = 33;
    return s;
}

} // namespace hvx::test
