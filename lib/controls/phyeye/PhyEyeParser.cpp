// The eye parser's options, colour ramp, report file and the E16, E25, generic and E32 buffer parses.
#include "controls/phyeye/PhyEyeParser.h"

#include "access/ToolLog.h"
#include "controls/phyeye/PhyEyeDebug.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>

namespace {

// The largest first-tap offset a two-set parse accepts; the image grows by twice its value in rows.
constexpr std::int64_t kMaxTapOffset = 1024;

std::int32_t clampCount(std::int64_t v)
{
    if (v < 0) return 0;
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

}  // namespace

CPhyEyeParser::~CPhyEyeParser() = default;

int CPhyEyeParser::SetNoiseFloor(std::int32_t floor)
{
    noise_floor = floor;
    return 1;
}

int CPhyEyeParser::EnableEyeFilter()
{
    eye_filter = true;
    return 1;
}

int CPhyEyeParser::SetCenterSearchMode(bool on)
{
    center_search_mode = on;
    return 1;
}

std::uint8_t CPhyEyeParser::RampColour(std::int64_t v, std::int64_t n, int a, int b, double f)
{
    if (n <= 0) return static_cast<std::uint8_t>(a);
    v = std::clamp<std::int64_t>(v, 0, n);
    const double step = f * (static_cast<double>(v) / static_cast<double>(n)) * static_cast<double>(b - a);
    std::int64_t sum = static_cast<std::int64_t>(std::trunc(step)) + a;
    sum = std::clamp<std::int64_t>(sum, std::min(a, b), std::max(a, b));
    return static_cast<std::uint8_t>(sum);
}

bool CPhyEyeParser::SpeedFactor(std::int32_t index, float& factor)
{
    static const float kFactors[8] = {0.35f, 0.504f, 0.72f, 0.84f, 0.91f, 1.0f, 1.11f, 1.24f};
    if (index < 0 || index > 7) {
        factor = 1.0f;
        return false;
    }
    factor = kFactors[index];
    return true;
}

void CPhyEyeParser::ColourPixel(EyePixel& p, std::int64_t t, std::int64_t floor, std::int64_t threshold,
                                std::int64_t peak, double lowGreenFactor, double highRedFactor,
                                double highGreenFactor) const
{
    // `peak` is the range of the high ramp; the low ramp's range is threshold - floor + 1.
    if (t <= floor) {
        p = EyePixel{};
    } else if (t < threshold) {
        const std::int64_t range = threshold - floor + 1;
        p.red = RampColour(t - floor, range, 0, 25, 1.0);
        p.green = RampColour(t - floor, range, 100, 250, lowGreenFactor);
        p.blue = RampColour(t - floor, range, 250, 230, 1.0);
    } else {
        p.red = RampColour(t - floor, peak, 245, 255, highRedFactor);
        p.green = RampColour(t - floor, peak, 210, 90, highGreenFactor);
        p.blue = RampColour(t - floor, peak, 5, 0, 1.0);
    }
}

std::string CPhyEyeParser::ReportFileName(const EyeParseArgs& a)
{
    if (!a.writeReport) return {};
    if (a.fileStem) return std::string(a.fileStem) + ".txt";
    if (a.lane == -1) return "pcieeyebw.txt";
    return "pcieeyebw_lane" + std::to_string(a.lane) + ".txt";
}

bool CPhyEyeParser::OpenReport(const std::string& file, std::FILE*& out)
{
    out = nullptr;
    if (file.empty()) return false;
    out = std::fopen(file.c_str(), "w");
    if (!out) {
        std::cout << "Fail to create file " << file << std::endl;
        return false;
    }
    return true;
}

void CPhyEyeParser::CloseReport(std::FILE* out, const std::string& report, const char* trailer)
{
    if (!out) return;
    std::fputs(report.c_str(), out);
    if (trailer) {
        std::fputs("\n", out);
        std::fputs(trailer, out);
        std::fputs("\n", out);
    }
    std::fclose(out);
}

void CPhyEyeParser::PutText(char* dst, std::size_t capacity, const std::string& text)
{
    if (!dst || capacity == 0) return;
    const std::size_t n = std::min(capacity - 1, text.size());
    text.copy(dst, n);
    dst[n] = '\0';
}

void CPhyEyeParser::Refuse(const EyeParseArgs& a, const char* operation, const std::string& why)
{
    CToolLog::Instance().Error << "CPhyEyeParser::" << operation << ": " << why << std::endl;
    eyeimage = EyeImage{};
    m_bImage = false;
    PutText(a.reportText, a.reportCapacity, std::string());
    if (a.result) *a.result = EyeMeasurement{};
    if (a.pass) *a.pass = 0;
}

void CPhyEyeParser::Finish(const EyeParseArgs& a, const std::string& report, bool passed)
{
    PutText(a.reportText, a.reportCapacity, report);
    if (a.pass) *a.pass = passed ? 1 : 0;
    if (a.result) {
        a.result->width_raw = eyeimage.width_raw;
        a.result->height_raw = eyeimage.height_raw;
        a.result->area = static_cast<std::uint32_t>(eyeimage.area);
        a.result->center_width = static_cast<std::uint32_t>(eyeimage.center_width);
        a.result->center_height = static_cast<std::uint32_t>(eyeimage.center_height);
        a.result->max_width = static_cast<std::uint32_t>(eyeimage.max_width);
        a.result->max_height = static_cast<std::uint32_t>(eyeimage.max_height);
    }
}

void CPhyEyeParser::SetImageForTests(std::uint32_t width, std::uint32_t height, std::vector<EyePixel> pixels)
{
    eyeimage = EyeImage{};
    eyeimage.width_raw = width;
    eyeimage.height_raw = height;
    eyeimage.data = std::move(pixels);
    eyeimage.data.resize(static_cast<std::size_t>(width) * height);
    m_bImage = true;
    ResetFill();
}

int CPhyEyeParser::E16_parse_phy_eye_image_from_buffer(const EyeParseArgs& a)
{
    return ParseTwoSets(a, Family::E16);
}

int CPhyEyeParser::E25_parse_phy_eye_image_from_buffer(const EyeParseArgs& a)
{
    return ParseTwoSets(a, Family::E25);
}

int CPhyEyeParser::parse_phy_eye_image_from_buffer(const EyeParseArgs& a)
{
    return ParseTwoSets(a, Family::Generic);
}

int CPhyEyeParser::ParseTwoSets(const EyeParseArgs& a, Family family)
{
    const char* op = family == Family::E16   ? "E16_parse_phy_eye_image_from_buffer"
                     : family == Family::E25 ? "E25_parse_phy_eye_image_from_buffer"
                                             : "parse_phy_eye_image_from_buffer";
    const std::size_t K = family == Family::E16 ? 20 : 10;
    if (!a.pbuffer1 || a.words1 < 3) {
        Refuse(a, op, "no scan header");
        return 1;
    }
    const std::int64_t R = a.pbuffer1[0];
    const std::int64_t C = a.pbuffer1[1];
    if (R < 2 || C < 2) {
        Refuse(a, op, "header R " + std::to_string(R) + " C " + std::to_string(C) + " below 2");
        return 1;
    }
    const std::uint64_t cellsPerSet = static_cast<std::uint64_t>(R) * static_cast<std::uint64_t>(C);
    if (3 + cellsPerSet > a.words1 || (a.pbuffer2 && cellsPerSet + K > a.words2)) {
        Refuse(a, op, "header R " + std::to_string(R) + " C " + std::to_string(C) + " exceeds the buffers");
        return 1;
    }
    std::int64_t d = 0;
    if (a.pbuffer2) {
        d = a.pbuffer2[cellsPerSet + 4];
        if (d > kMaxTapOffset || d < -kMaxTapOffset) {
            Refuse(a, op, "tap1 " + std::to_string(d) + " out of range");
            return 1;
        }
    }

    eyeimage = EyeImage{};
    eyeimage.height_raw = static_cast<std::uint32_t>(R);
    eyeimage.width_raw = static_cast<std::uint32_t>(C);
    eyeimage.scan_mode = static_cast<std::uint32_t>(a.pbuffer1[2]);
    const bool mode3 = eyeimage.scan_mode == 3;
    std::int64_t F, T;
    if (a.pbuffer2) {
        for (std::size_t i = 0; i < K; ++i) params[i] = a.pbuffer2[cellsPerSet + i];
        F = noise_floor != 0 ? noise_floor : (mode3 ? 1 : 5);
        T = 250;
    } else {
        F = noise_floor != 0 ? noise_floor : (mode3 ? 70 : 50);
        T = 550;
    }
    const std::int64_t S = 2 * (d < 0 ? -d : d);
    const std::size_t rows = static_cast<std::size_t>(R + S);
    std::vector<std::int32_t> G(rows * static_cast<std::size_t>(C), 0);
    std::int64_t M = 0;
    const std::int32_t* set1 = a.pbuffer1 + 3;
    for (std::int64_t r = 0; r + 1 < R; ++r) {
        for (std::int64_t c = 0; c < C; ++c) {
            const std::int32_t v = clampCount(static_cast<std::int64_t>(set1[r * C + c]) - set1[(r + 1) * C + c]);
            const std::int64_t row = d > 0 ? r + S : r;
            std::int32_t& cell = G[static_cast<std::size_t>(row * C + c)];
            cell = clampCount(static_cast<std::int64_t>(cell) + v);
            M = std::max<std::int64_t>(M, v);
        }
    }
    if (a.pbuffer2) {
        const std::int32_t* set2 = a.pbuffer2;
        for (std::int64_t r = 0; r + 1 < R; ++r) {
            for (std::int64_t c = 0; c < C; ++c) {
                const std::int32_t v =
                    clampCount(static_cast<std::int64_t>(set2[r * C + c]) - set2[(r + 1) * C + c]);
                const std::int64_t row = d < 0 ? r + S : r;
                std::int32_t& cell = G[static_cast<std::size_t>(row * C + c)];
                cell = clampCount(static_cast<std::int64_t>(cell) + v);
                M = std::max<std::int64_t>(M, cell);
            }
        }
    }
    eyeimage.width_raw = static_cast<std::uint32_t>(C - 1);
    eyeimage.height_raw = static_cast<std::uint32_t>(R + S - 1);
    const std::uint32_t W = eyeimage.width_raw;
    const std::uint32_t H = eyeimage.height_raw;
    eyeimage.data.assign(static_cast<std::size_t>(W) * H, EyePixel{});
    m_bImage = true;
    for (std::uint32_t y = 0; y < H; ++y) {
        for (std::uint32_t x = 0; x < W; ++x) {
            ColourPixel(eyeimage.data[static_cast<std::size_t>(y) * W + x],
                        G[static_cast<std::size_t>(y) * static_cast<std::size_t>(C) + x], F, T, M - F + 1, 1.4,
                        1.0, 1.6);
        }
    }
    G.clear();
    G.shrink_to_fit();
    ResetFill();

    const std::string file = ReportFileName(a);
    std::string report;
    bool passed = false;
    switch (family) {
    case Family::E16:
        passed = E16_CalculateCenterEyeFromImage(report, a.trailer, file, a.minHeight, a.minWidthUI);
        break;
    case Family::E25:
        passed = E25_CalculateCenterEyeFromImage(report, a.trailer, file, a.minHeight, a.minWidthUI);
        break;
    case Family::Generic:
        passed = CalculateCenterEyeFromImage(report, a.trailer, file, a.minHeight, a.minWidthUI);
        break;
    }
    Finish(a, report, passed);
    return 1;
}

int CPhyEyeParser::E32_parse_phy_eye_image_from_buffer(const EyeParseArgs& a)
{
    const char* op = "E32_parse_phy_eye_image_from_buffer";
    if (!a.pbuffer1 || a.words1 < 3) {
        Refuse(a, op, "no scan header");
        return 1;
    }
    if (!a.pbuffer2 || a.words2 < 30) {
        Refuse(a, op, "no parameter buffer");
        return 1;
    }
    const std::int64_t R = a.pbuffer1[0];
    const std::int64_t C = a.pbuffer1[1];
    if (R < 2 || C < 2) {
        Refuse(a, op, "header R " + std::to_string(R) + " C " + std::to_string(C) + " below 2");
        return 1;
    }
    const std::uint64_t cellsPerSet = static_cast<std::uint64_t>(R) * static_cast<std::uint64_t>(C);
    if (3 + cellsPerSet > a.words1) {
        Refuse(a, op, "header R " + std::to_string(R) + " C " + std::to_string(C) + " exceeds the buffers");
        return 1;
    }
    eyeimage = EyeImage{};
    eyeimage.height_raw = static_cast<std::uint32_t>(R);
    eyeimage.width_raw = static_cast<std::uint32_t>(C);
    eyeimage.scan_mode = static_cast<std::uint32_t>(a.pbuffer1[2]);
    for (int i = 0; i < 30; ++i) params[i] = a.pbuffer2[i];
    std::vector<std::int32_t> G(static_cast<std::size_t>(cellsPerSet), 0);
    std::int64_t M = 0;
    for (std::int64_t r = 0; r < R; ++r) {
        for (std::int64_t c = 0; c < C; ++c) {
            const std::int32_t v = clampCount(a.pbuffer1[3 + r * C + c]);
            G[static_cast<std::size_t>((R - 1 - r) * C + c)] = v;
            M = std::max<std::int64_t>(M, v);
        }
    }
    eyeimage.data.assign(static_cast<std::size_t>(cellsPerSet), EyePixel{});
    m_bImage = true;
    for (std::size_t i = 0; i < G.size(); ++i) {
        const std::int64_t t = G[i];
        EyePixel& p = eyeimage.data[i];
        if (t <= 1) {
            p = EyePixel{};
        } else if (t < 200) {
            p.red = RampColour(t - 1, 200, 0, 25, 1.0);
            p.green = RampColour(t - 1, 200, 100, 250, 2.4);
            p.blue = RampColour(t - 1, 200, 250, 230, 1.0);
        } else {
            p.red = RampColour(t - 1, M + 1, 245, 255, 10.0);
            p.green = RampColour(t - 1, M + 1, 210, 90, 4.0);
            p.blue = RampColour(t - 1, M + 1, 5, 0, 1.0);
        }
    }
    ResetFill();
    std::string report;
    const bool passed = E32_CalculateCenterEyeFromImage(report, a.trailer, ReportFileName(a), a.minHeight, a.minWidthUI);
    Finish(a, report, passed);
    return 1;
}

int CPhyEyeParser::C10_read_cdfe2(const std::int32_t* set, std::int32_t* grid)
{
    CToolLog::Instance().Debug << "::C10_read_cdfe2 entry! \n" << std::flush;
    for (int i = 0; i < 84; ++i) {
        for (int k = 0; k < 255; ++k) {
            const std::int32_t v = clampCount(static_cast<std::int64_t>(set[256 * i + k]) - set[256 * i + k + 1]);
            for (int r = 0; r < 10; ++r) grid[(10 * k + r) * 84 + i] = v;
        }
    }
    return 1;
}

int CPhyEyeParser::C10_read_cdfe1(const std::int32_t* set, std::int32_t* grid)
{
    for (int i = 0; i < 84; ++i) {
        for (int k = 0; k < 255; ++k) {
            const std::int32_t v = clampCount(static_cast<std::int64_t>(set[256 * i + k]) - set[256 * i + k + 1]);
            for (int r = 0; r < 4; ++r) grid[(4 * k + r) * 84 + i] = v;
        }
    }
    return 1;
}

bool CPhyEyeParser::CompareWithCdfFile(const std::int32_t* set, std::size_t words, const std::string& file)
{
    std::ifstream in(file);
    if (!in) {
        CToolLog::Instance().Debug << "File not found!\n" << std::flush;
        return false;
    }
    constexpr std::size_t kLimit = 21504;
    std::string line;
    std::size_t k = 0;
    while (std::getline(in, line)) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;  // an empty line holds no entry
        const char* text = line.c_str() + first;
        char* end = nullptr;
        const unsigned long value = std::strtoul(text, &end, 16);
        const std::uint32_t word = k < words ? static_cast<std::uint32_t>(set[k]) : 0;
        if (end == text || k >= words || static_cast<std::uint32_t>(value) != word) {
            CToolLog::Instance().Error << "Only for single lane run check: Entry did not matched in cdf_file. cnt "
                                       << static_cast<std::uint32_t>(value) << "  pSlice[counter]  " << word
                                       << "    counter " << k << "  filename " << file << std::endl;
            return false;
        }
        CToolLog::Instance().Debug << "Entry matched in cdf_file. cnt " << word << "  pSlice[counter]  " << word
                                   << "    counter " << k << "  filename " << file << std::endl;
        ++k;
        if (k >= kLimit) {
            CToolLog::Instance().Debug << " Entry matched in cdf_file. counter exceed limit: counter " << kLimit
                                       << "  filename " << file << std::endl;
            return false;
        }
    }
    return true;
}
