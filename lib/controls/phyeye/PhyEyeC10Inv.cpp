// The C10 parse (four DFE-history sample sets shifted by the tap corrections) and the inverted-scale
// parse (two count grids around a fixed centre), with their calculations.
#include "controls/phyeye/PhyEyeParser.h"

#include "controls/phyeye/PhyEyeDebug.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace {

std::string twoDecimals(double v)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision(2) << v;
    return s.str();
}

constexpr std::int64_t kC10Levels = 256;
constexpr std::int64_t kC10Columns = 84;

}  // namespace

int CPhyEyeParser::C10_parse_phy_eye_image_from_buffer(const EyeParseArgs& a)
{
    const char* op = "C10_parse_phy_eye_image_from_buffer";
    if (!a.pbuffer1 || a.words1 < 3 || !a.pbuffer2) {
        Refuse(a, op, "both scan buffers are needed");
        return 1;
    }
    const std::int64_t R = a.pbuffer1[0];
    const std::int64_t C = a.pbuffer1[1];
    const std::int64_t setWords = kC10Levels * kC10Columns;
    if (R != kC10Levels || C != kC10Columns) {
        Refuse(a, op, "header R " + std::to_string(R) + " C " + std::to_string(C) + " is not 256 x 84");
        return 1;
    }
    if (a.words1 < static_cast<std::size_t>(3 + 2 * setWords) || a.words2 < static_cast<std::size_t>(2 * setWords + 20)) {
        Refuse(a, op, "header R 256 C 84 exceeds the buffers");
        return 1;
    }
    const std::int64_t w4 = a.pbuffer2[2 * setWords + 4];
    const std::int64_t w5 = a.pbuffer2[2 * setWords + 5];
    const std::int64_t tap1 = 5 * w4, tap2 = 2 * w5;
    const std::int64_t maxtap = std::abs(tap1) + std::abs(tap2) + 1;
    const std::int64_t eyeHeightMax = 10 * R - 2 * maxtap;
    if (eyeHeightMax <= 0) {
        Refuse(a, op, "taps " + std::to_string(w4) + ", " + std::to_string(w5) + " leave no eye height");
        return 1;
    }

    eyeimage = EyeImage{};
    eyeimage.height_raw = static_cast<std::uint32_t>(R);
    eyeimage.width_raw = static_cast<std::uint32_t>(C);
    eyeimage.scan_mode = static_cast<std::uint32_t>(a.pbuffer1[2]);
    const std::int32_t* sets[4] = {a.pbuffer1 + 3, a.pbuffer1 + 3 + setWords, a.pbuffer2, a.pbuffer2 + setWords};
    static const char* const kReference[4] = {"SSPEYE.00X", "SSPEYE.01X", "SSPEYE.10X", "SSPEYE.11X"};
    for (int s = 0; s < 4; ++s) CompareWithCdfFile(sets[s], static_cast<std::size_t>(setWords), kReference[s]);
    std::vector<std::int32_t> grids[4];
    for (int s = 0; s < 4; ++s) {
        grids[s].assign(static_cast<std::size_t>(10 * R * C), 0);
        C10_read_cdfe2(sets[s], grids[s].data());
    }
    for (int i = 0; i < 20; ++i) params[i] = a.pbuffer2[2 * setWords + i];
    const std::int64_t F = noise_floor;
    const std::int64_t off[4] = {-tap1 - tap2, tap1 - tap2, tap2 - tap1, tap1 + tap2};
    auto& log = CToolLog::Instance().Debug;
    log << "height: " << R << ", width: " << C << ", tap1: " << tap1 << ", tap2: " << tap2 << std::endl;
    log << "maxtap: " << maxtap << ", tap00: " << off[0] << ", tap01: " << off[1] << ", tap10: " << off[2]
        << ", tap11: " << off[3] << std::endl;
    eyeimage.height_raw = static_cast<std::uint32_t>(eyeHeightMax);
    std::vector<std::int32_t> sum(static_cast<std::size_t>(eyeHeightMax * C), 0);
    log << "(eye_height_max) * eyeimage.width_raw   " << eyeHeightMax * C << std::endl;
    const bool debug = EyeDebugOn();
    static const char* const kTarget[4] = {", pOverlappedBuf[(eye_height_max - y - 1) * eyeimage.width_raw + x]): ",
                                           ", pOverlappedBuf[(eye_height_max - y - 1) * eyeimage.width_raw + x]): ",
                                           ", pOverlappedBuf[(eye_height_max - y - 1) * eyeimage.width_raw + x]: ",
                                           ", pOverlappedBuf[(eye_height_max - y - 1) * eyeimage.width_raw + x]: "};
    static const char* const kSource[4] = {"  pdfe00[(y + (maxtap+tap00)) * eyeimage.width_raw + x]  ",
                                           "  pdfe01[(y + (maxtap+tap01)) * eyeimage.width_raw + x  ",
                                           "  pdfe10[(y + (maxtap+tap10)) * eyeimage.width_raw + x]  ",
                                           "  pdfe11[(y + (maxtap+tap11)) * eyeimage.width_raw + x]  "};
    for (int s = 0; s < 4; ++s) {
        const std::int64_t t = off[s];
        switch (s) {
        case 0:
            log << "1 (tap00>0) : maxtap: " << maxtap << ", tap00: " << t << ", eye_height_max: " << eyeHeightMax
                << ", eyeimage.width_raw: " << C << "   eye_height_max " << eyeHeightMax << "   (maxtap+tap00)  "
                << maxtap + t << std::endl;
            break;
        case 1:
            log << "if (tap01>0) : maxtap: " << maxtap << ", tap01: " << t << ", ((maxtap+tap01)): " << maxtap + t
                << ", ((tap01-maxtap)): " << t - maxtap << ", eyeimage.width_raw: " << C << "   eye_height_max "
                << eyeHeightMax << std::endl;
            break;
        case 2:
            log << "if (tap10) : maxtap: " << maxtap << ", tap10: " << t << ",(maxtap+tap10): " << maxtap + t
                << ",(tap10-maxtap): " << t - maxtap << ", eyeimage.width_raw: " << C << "   eye_height_max "
                << eyeHeightMax << std::endl;
            break;
        default:
            log << "if (tap11) : maxtap: " << maxtap << ", tap11: " << t << ", (maxtap+tap11): " << maxtap + t
                << ", (tap11-maxtap): " << t - maxtap << ", eyeimage.width_raw: " << C << "   eye_height_max "
                << eyeHeightMax << std::endl;
            break;
        }
        for (std::int64_t y = 0; y < eyeHeightMax; ++y) {
            for (std::int64_t x = 0; x < C; ++x) {
                const std::int32_t src = grids[s][static_cast<std::size_t>((y + maxtap + t) * C + x)];
                std::int32_t& dst = sum[static_cast<std::size_t>((eyeHeightMax - 1 - y) * C + x)];
                dst = static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(dst) + src, 0x7FFFFFFF));
                if (debug)
                    log << "y  : " << y << ", x: " << x << kTarget[s] << dst << kSource[s] << src << std::endl;
            }
        }
    }
    for (auto& g : grids) std::vector<std::int32_t>().swap(g);
    std::int64_t peak = 0;
    for (std::int32_t v : sum) peak = std::max<std::int64_t>(peak, v);
    eyeimage.data.assign(sum.size(), EyePixel{});
    m_bImage = true;
    for (std::size_t i = 0; i < sum.size(); ++i) ColourPixel(eyeimage.data[i], sum[i], F, 250, peak - F + 1, 2.4, 1.0, 1.6);
    std::vector<std::int32_t>().swap(sum);
    ResetFill();
    std::string report;
    const bool passed = C10_CalculateCenterEyeFromImage(report, a.trailer, ReportFileName(a), a.minHeight, a.minWidthUI);
    Finish(a, report, passed);
    return 1;
}

bool CPhyEyeParser::C10_CalculateCenterEyeFromImage(std::string& report, const char* trailer, const std::string& file,
                                                    std::uint32_t minHeight, double minWidthUI)
{
    Classify(nullptr);
    if (eye_filter) RunFilterChain();
    SearchAndFill(false, true, report);
    std::FILE* out = nullptr;
    OpenReport(file, out);
    MeasureEye();
    const EyeImage& e = eyeimage;
    report += "Eye center width: " + std::to_string(e.center_width) + " units, " +
              twoDecimals(static_cast<float>(e.center_width) / 42.0f) + " UI\n";
    report += "Eye center height: " + twoDecimals(e.center_height * 0.117) + " mV\n";
    report += "Eye max width: " + std::to_string(e.max_width) + " units, " +
              twoDecimals(static_cast<float>(e.max_width) / 42.0f) + " UI\n";
    report += "Eye max height: " + twoDecimals(e.max_height * 0.117) + " mV\n";
    bool passed = true;
    if (minHeight != 0 && minWidthUI != 0.0) {
        const std::int64_t heightMv = static_cast<std::int64_t>(std::trunc(e.max_height * 0.117));
        passed = heightMv >= static_cast<std::int64_t>(minHeight) && e.max_width / 42.0 >= minWidthUI;
        report += passed ? "Eye size passed defined criteria\n" : "Eye size failed defined criteria\n";
    }
    CloseReport(out, report, trailer);
    cells.clear();
    return passed;
}

int CPhyEyeParser::INV_parse_phy_eye_image_from_buffer(const EyeParseArgs& a)
{
    const char* op = "INV_parse_phy_eye_image_from_buffer";
    if (!a.pbuffer1 || a.words1 < 3) {
        Refuse(a, op, "no scan header");
        return 1;
    }
    const std::int64_t R = a.pbuffer1[0];
    const std::int64_t C = a.pbuffer1[1];
    const std::uint64_t cellsPerSet = R > 0 && C > 0 ? static_cast<std::uint64_t>(R) * static_cast<std::uint64_t>(C) : 0;
    if (R < 2 || C < 2 || 3 + cellsPerSet > a.words1 || (a.pbuffer2 && cellsPerSet + 17 > a.words2)) {
        Refuse(a, op, "header R " + std::to_string(R) + " C " + std::to_string(C) + " does not fit the buffers");
        return 1;
    }
    // The centre is fixed at row 63 and phase step 48: the packed rows must reach it.
    const std::int64_t pstep = a.pbuffer2 ? a.pbuffer2[cellsPerSet + 12] : params[12];
    const std::int64_t p = pstep == 0 ? 1 : pstep;
    if (R < 64 || p < 0 || C / p <= static_cast<std::int64_t>(48.0 / static_cast<double>(p))) {
        Refuse(a, op, "grid R " + std::to_string(R) + " C " + std::to_string(C) + " pstep " + std::to_string(pstep) +
                          " does not reach the fixed centre");
        return 1;
    }
    eyeimage = EyeImage{};
    eyeimage.height_raw = static_cast<std::uint32_t>(R);
    eyeimage.width_raw = static_cast<std::uint32_t>(C);
    eyeimage.scan_mode = static_cast<std::uint32_t>(a.pbuffer1[2]);
    if (a.pbuffer2) {
        for (int i = 0; i < 17; ++i) {
            params[i] = a.pbuffer2[cellsPerSet + i];
            CToolLog::Instance().Debug
                << "CPhyEyeParser::INV_parse_phy_eye_image_from_buffer() : pbuffer2[eyeimage.height_raw * eyeimage.width_raw + i]  "
                << params[i] << "   nRxEQSettings[i]  " << params[i] << "   eyeimage.height_raw * eyeimage.width_raw + i  "
                << cellsPerSet + i << std::endl;
        }
    }
    const std::int64_t F = noise_floor == 0 ? 1 : noise_floor;
    std::vector<std::int32_t> S(static_cast<std::size_t>(cellsPerSet), 0);
    std::int64_t peak = 0;
    for (std::int64_t r = 0; r + 1 < R; ++r) {
        for (std::int64_t c = 0; c < C; ++c) {
            const std::int64_t i = r * C + c;
            const std::int64_t v1 = std::max<std::int32_t>(a.pbuffer1[3 + i], 0);
            const std::int64_t v2 = a.pbuffer2 ? std::max<std::int32_t>(a.pbuffer2[i], 0) : 0;
            peak = std::max({peak, v1, v2});
            S[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::min<std::int64_t>(v1 + v2, 0x7FFFFFFF));
        }
    }
    CToolLog::Instance().Debug << " nNoiseFloor: " << F << std::endl;
    eyeimage.data.assign(S.size(), EyePixel{});
    m_bImage = true;
    for (std::size_t i = 0; i < S.size(); ++i) ColourPixel(eyeimage.data[i], S[i], F, 250, peak - F + 1, 2.4, 1.0, 1.6);
    ResetFill();
    std::string report;
    const bool passed = INV_CalculateCenterEyeFromImage(S, report, a.trailer, ReportFileName(a), a.minWidthUI, a.minHeight);
    Finish(a, report, passed);
    return 1;
}

bool CPhyEyeParser::INV_CalculateCenterEyeFromImage(const std::vector<std::int32_t>& S, std::string& report,
                                                    const char* trailer, const std::string& file, double minWidthUI,
                                                    std::uint32_t minHeight)
{
    Classify(nullptr);
    if (eye_filter) RunFilterChain();
    const std::int32_t speedIndex = params[10];
    std::int32_t pstep = params[12];
    const float speed = params[13] == 0 ? 0.0f : static_cast<float>(params[13]) / 1000.0f;
    CToolLog::Instance().Debug << " CPhyEyeParser::INV_CalculateCenterEyeFromImage : speed: " << speed << std::endl;
    if (pstep == 0) {
        CToolLog::Instance().Error << " pstep: " << 0 << std::endl;
        pstep = 1;
    }
    const std::int64_t R = eyeimage.height_raw, C = eyeimage.width_raw, p = pstep;
    const std::int64_t Cp = C / p;
    auto word = [&](std::int64_t i) -> std::int32_t {
        return i >= 0 && i < static_cast<std::int64_t>(S.size()) ? S[static_cast<std::size_t>(i)] : 0;
    };
    auto V = [&](std::int64_t j) { return word((j * C) / p + 48 / p); };
    auto P = [&](std::int64_t c) { return word(63 * Cp + c); };
    std::int64_t U;
    if (R < 63) {
        U = 0;
    } else if (R == 63 || V(63) > 0) {
        U = 63;
    } else {
        U = R;
        for (std::int64_t j = 64; j < R; ++j) {
            if (V(j) > 0) {
                U = j;
                break;
            }
        }
    }
    std::int64_t L = 0;
    for (std::int64_t j = std::min<std::int64_t>(62, R - 1); j >= 1; --j) {
        if (V(j) > 0) {
            L = j;
            break;
        }
    }
    const std::int64_t c0 = static_cast<std::int64_t>(48.0 / static_cast<double>(p));
    std::int64_t Rt = 0;
    if (c0 < Cp) {
        for (std::int64_t c = c0; c < Cp; ++c) {
            if (P(c) > 0) {
                Rt = c;
                break;
            }
        }
    }
    std::int64_t Lf = 0;
    for (std::int64_t c = std::min(c0 - 1, Cp - 1); c >= 1; --c) {
        if (P(c) > 0) {
            Lf = c;
            break;
        }
    }
    float factor = 1.0f;
    if (!SpeedFactor(speedIndex, factor))
        CToolLog::Instance().Warning << " CPhyEyeParser::INV_CalculateCenterEyeFromImage : speed index " << speedIndex
                                     << " has no factor, 1.0 taken" << std::endl;
    CenterVertically();
    SearchAndFill(false, false, report);
    std::FILE* out = nullptr;
    OpenReport(file, out);
    MeasureEye();
    const float top = static_cast<float>((U - 63) * 2.5 * static_cast<double>(factor));
    const float bottom = static_cast<float>((L - 63) * 2.5 * static_cast<double>(factor));
    const float heightMv = top - bottom;
    EyeImage& e = eyeimage;
    e.max_width = e.center_width = static_cast<std::int32_t>(Rt - Lf);
    e.max_height = e.center_height = static_cast<std::int32_t>(std::trunc(heightMv));
    e.width_line[0] = static_cast<std::int32_t>(Lf);
    e.width_line[1] = 63;
    e.width_line[2] = static_cast<std::int32_t>(Rt);
    e.width_line[3] = 63;
    e.height_line[0] = 48;
    e.height_line[1] = static_cast<std::int32_t>(U);
    e.height_line[2] = 48;
    e.height_line[3] = static_cast<std::int32_t>(L);
    e.center_left = static_cast<std::int32_t>(Lf);
    e.center_right = static_cast<std::int32_t>(Rt);
    e.center_top = static_cast<std::int32_t>(U);
    e.center_bottom = static_cast<std::int32_t>(L);
    report += "Eye opening area: " + std::to_string(e.area) + " units\n";
    report += "Eye max width: " + std::to_string(e.max_width) + " units, " + twoDecimals(e.max_width / 48.0) + " UI\n";
    report += "Eye max height: " + twoDecimals(heightMv) + " units\n";
    bool passed = true;
    if (minHeight != 0 && minWidthUI != 0.0) {
        passed = e.max_height >= static_cast<std::int64_t>(minHeight) && e.max_width / 48.0 >= minWidthUI;
        if (speed > 7.0f && speed < 9.0f) {
            report += passed ? "Eye size passed defined criteria\n" : "Eye size failed defined criteria\n";
            report += "Eye size pass criteria: eh " + std::to_string(minHeight) + "\n";
            report += "Eye size pass criteria: ew " + twoDecimals(minWidthUI) + "\n";
        }
    }
    CloseReport(out, report, trailer);
    cells.clear();
    return passed;
}
