// The centre-eye search: classification, filter passes, vertical centring, the eye fill, its
// measurement, and the E16, E25, generic and E32 calculations with their report lines and criteria.
#include "controls/phyeye/PhyEyeParser.h"

#include "controls/phyeye/PhyEyeDebug.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <utility>

namespace {

struct Work {
    std::int32_t x;
    std::int32_t y;
};

std::string twoDecimals(double v)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision(2) << v;
    return s.str();
}

}  // namespace

EyePixel CPhyEyeParser::PixelAt(std::int32_t x, std::int32_t y) const
{
    if (eyeimage.data.empty()) return EyePixel{};
    const std::int32_t W = static_cast<std::int32_t>(eyeimage.width_raw);
    const std::int32_t H = static_cast<std::int32_t>(eyeimage.height_raw);
    x = std::clamp(x, 0, W - 1);
    y = std::clamp(y, 0, H - 1);
    return eyeimage.data[static_cast<std::size_t>(y) * eyeimage.width_raw + x];
}

void CPhyEyeParser::ResetFill()
{
    eyeimage.fill_min_x = static_cast<std::int32_t>(eyeimage.width_raw);
    eyeimage.fill_max_x = 0;
    eyeimage.fill_min_y = static_cast<std::int32_t>(eyeimage.height_raw);
    eyeimage.fill_max_y = 0;
    eyeimage.area = 0;
}

void CPhyEyeParser::Classify(const char* debugName)
{
    const std::uint32_t W = eyeimage.width_raw;
    const std::uint32_t H = eyeimage.height_raw;
    cells.assign(static_cast<std::size_t>(W) * H, 0);
    const bool debug = debugName && EyeDebugOn();
    for (std::uint32_t y = 0; y < H; ++y) {
        for (std::uint32_t x = 0; x < W; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * W + x;
            cells[i] = eyeimage.data[i].red != 0 ? kClosed : 0;
            if (debug) {
                CToolLog::Instance().Debug << "  CPhyEyeParser::" << debugName << "  :  y  " << y << "  x   " << x
                                           << "  OrigPixel.red " << static_cast<int>(eyeimage.data[i].red)
                                           << std::endl;
            }
        }
    }
}

void CPhyEyeParser::FillComponent(std::int32_t x, std::int32_t y, std::int32_t classValue, std::int32_t label,
                                  int connectivity)
{
    const std::int32_t W = static_cast<std::int32_t>(eyeimage.width_raw);
    const std::int32_t H = static_cast<std::int32_t>(eyeimage.height_raw);
    if (label == classValue) return;
    std::vector<Work> work{{x, y}};
    while (!work.empty()) {
        const Work w = work.back();
        work.pop_back();
        if (w.x < 0 || w.y < 0 || w.x >= W || w.y >= H) continue;
        std::int32_t& cell = cells[static_cast<std::size_t>(w.y) * W + w.x];
        if (cell != classValue) continue;
        cell = label;
        work.push_back({w.x + 1, w.y});
        work.push_back({w.x - 1, w.y});
        work.push_back({w.x, w.y + 1});
        work.push_back({w.x, w.y - 1});
        if (connectivity == 8) {
            work.push_back({w.x + 1, w.y + 1});
            work.push_back({w.x - 1, w.y + 1});
            work.push_back({w.x + 1, w.y - 1});
            work.push_back({w.x - 1, w.y - 1});
        }
    }
}

std::int32_t CPhyEyeParser::LabelComponents(std::int32_t classValue, int connectivity)
{
    const std::int32_t W = static_cast<std::int32_t>(eyeimage.width_raw);
    const std::int32_t H = static_cast<std::int32_t>(eyeimage.height_raw);
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < H; ++y) {
        for (std::int32_t x = 0; x < W; ++x) {
            if (cells[static_cast<std::size_t>(y) * W + x] == classValue) FillComponent(x, y, classValue, ++n, connectivity);
        }
    }
    return n;
}

void CPhyEyeParser::RemoveSmallComponents(std::int32_t n, std::int32_t classValue, std::int32_t threshold,
                                          bool spareBorder)
{
    const std::int32_t W = static_cast<std::int32_t>(eyeimage.width_raw);
    const std::int32_t H = static_cast<std::int32_t>(eyeimage.height_raw);
    if (n <= 0) return;
    std::vector<std::int64_t> count(static_cast<std::size_t>(n) + 1, 0);
    std::vector<bool> border(static_cast<std::size_t>(n) + 1, false);
    for (std::int32_t y = 0; y < H; ++y) {
        for (std::int32_t x = 0; x < W; ++x) {
            const std::int32_t v = cells[static_cast<std::size_t>(y) * W + x];
            if (v < 1 || v > n) continue;
            ++count[v];
            if (x == 0 || y == 0 || x == W - 1 || y == H - 1) border[v] = true;
        }
    }
    for (std::int32_t y = 0; y < H; ++y) {
        for (std::int32_t x = 0; x < W; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * W + x;
            const std::int32_t v = cells[i];
            if (v < 1 || v > n) continue;
            if (count[v] > threshold || (spareBorder && border[v])) {
                cells[i] = classValue;
            } else if (classValue == kClosed) {
                cells[i] = 0;
                eyeimage.data[i] = EyePixel{};
            } else {
                cells[i] = kClosed;
                eyeimage.data[i] = EyePixel{12, 175, 240};
            }
        }
    }
}

void CPhyEyeParser::RemoveThinSlivers()
{
    const std::int32_t W = static_cast<std::int32_t>(eyeimage.width_raw);
    const std::int32_t H = static_cast<std::int32_t>(eyeimage.height_raw);
    auto at = [&](std::int32_t x, std::int32_t y) -> std::int32_t& { return cells[static_cast<std::size_t>(y) * W + x]; };
    for (std::int32_t y = 2; y <= H - 2; ++y) {
        for (std::int32_t x = 3; x <= W - 4; ++x) {
            const std::int32_t v = at(x, y);
            auto thin = [&](std::int32_t cx) { return at(cx, y) == v && at(cx, y - 1) != v && at(cx, y + 1) != v; };
            if (!(thin(x) && thin(x + 1))) continue;
            std::int32_t len = 2;
            while (len < 4 && x + len < W && thin(x + len)) ++len;
            const EyePixel above = eyeimage.data[static_cast<std::size_t>(y - 1) * W + x];
            for (std::int32_t i = 0; i < len; ++i) {
                const std::size_t idx = static_cast<std::size_t>(y) * W + x + i;
                if (v == 0) {
                    cells[idx] = kClosed;
                    eyeimage.data[idx] = above;
                } else {
                    cells[idx] = 0;
                    eyeimage.data[idx] = EyePixel{};
                }
            }
        }
    }
}

void CPhyEyeParser::FixSinglePixels(bool closing)
{
    const std::int32_t W = static_cast<std::int32_t>(eyeimage.width_raw);
    const std::int32_t H = static_cast<std::int32_t>(eyeimage.height_raw);
    auto red = [&](std::int32_t x, std::int32_t y) { return eyeimage.data[static_cast<std::size_t>(y) * W + x].red; };
    for (std::int32_t y = 1; y < H - 1; ++y) {
        for (std::int32_t x = 1; x < W - 1; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * W + x;
            const int n = red(x - 1, y), s = red(x + 1, y), e = red(x, y - 1), w = red(x, y + 1);
            if (!closing) {
                if (cells[i] != 0 && n == 0 && s == 0 && e == 0 && w == 0) {
                    cells[i] = 0;
                    eyeimage.data[i] = EyePixel{};
                }
            } else if (cells[i] == 0 && n != 0 && s != 0 && e != 0 && w != 0) {
                const int a = (n + s + e + w) / 4;
                cells[i] = 1;
                eyeimage.data[i] = EyePixel{RampColour(a, 25, 25, 0, 1.0), RampColour(a, 250, 250, 100, 1.0),
                                            RampColour(a, 250, 250, 230, 1.0)};
            }
        }
    }
}

void CPhyEyeParser::RemoveShortStreaks(std::int32_t m)
{
    const std::int32_t W = static_cast<std::int32_t>(eyeimage.width_raw);
    const std::int32_t H = static_cast<std::int32_t>(eyeimage.height_raw);
    auto at = [&](std::int32_t x, std::int32_t y) -> std::int32_t& { return cells[static_cast<std::size_t>(y) * W + x]; };
    auto capOf = [&](std::int32_t v, std::int32_t a, std::int32_t b, std::int32_t c) { return a == b && b == c && a != v; };
    auto remove = [&](std::int32_t v, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy, std::int32_t len) {
        const EyePixel colour = eyeimage.data[static_cast<std::size_t>(y - 1) * W + (x - 1)];
        for (std::int32_t i = 0; i < len; ++i) {
            const std::size_t idx = static_cast<std::size_t>(y + i * dy) * W + (x + i * dx);
            cells[idx] = v == 0 ? 1 : 0;
            eyeimage.data[idx] = cells[idx] == 0 ? EyePixel{} : colour;
        }
    };
    for (std::int32_t y = 1; y < H - m - 1; ++y) {
        for (std::int32_t x = 1; x < W - m - 1; ++x) {
            const std::int32_t v = at(x, y);
            // Horizontal streak.
            std::int32_t len = 0;
            while (len < m && at(x + len, y) == v && at(x + len, y - 1) != v && at(x + len, y + 1) != v) ++len;
            if (len >= 2) {
                if (capOf(v, at(x - 1, y - 1), at(x - 1, y), at(x - 1, y + 1)) ||
                    capOf(v, at(x + len, y - 1), at(x + len, y), at(x + len, y + 1)))
                    remove(v, x, y, 1, 0, len);
            }
            // Vertical streak, on the map as the horizontal test left it.
            len = 0;
            while (len < m && at(x, y + len) == v && at(x - 1, y + len) != v && at(x + 1, y + len) != v) ++len;
            if (len >= 2) {
                if (capOf(v, at(x - 1, y - 1), at(x, y - 1), at(x + 1, y - 1)) ||
                    capOf(v, at(x - 1, y + len), at(x, y + len), at(x + 1, y + len)))
                    remove(v, x, y, 0, 1, len);
            }
        }
    }
}

void CPhyEyeParser::Normalise()
{
    for (std::int32_t& c : cells)
        if (c != 0) c = kClosed;
}

void CPhyEyeParser::RunFilterChain()
{
    RemoveThinSlivers();
    std::int32_t n = LabelComponents(kClosed, 8);
    RemoveSmallComponents(n, kClosed, 20, false);
    FixSinglePixels(false);
    RemoveShortStreaks(5);
    Normalise();
    n = LabelComponents(kClosed, 4);
    RemoveSmallComponents(n, kClosed, eyeimage.scan_mode == 3 ? 20 : 40, false);
    FixSinglePixels(true);
    Normalise();
    n = LabelComponents(0, 4);
    RemoveSmallComponents(n, 0, 15, true);
}

void CPhyEyeParser::MoveRows(std::int32_t s)
{
    const std::int32_t W = static_cast<std::int32_t>(eyeimage.width_raw);
    const std::int32_t H = static_cast<std::int32_t>(eyeimage.height_raw);
    if (s == 0 || W == 0) return;
    auto copyRow = [&](std::int32_t to, std::int32_t from) {
        std::copy_n(cells.begin() + static_cast<std::ptrdiff_t>(from) * W, W, cells.begin() + static_cast<std::ptrdiff_t>(to) * W);
        std::copy_n(eyeimage.data.begin() + static_cast<std::ptrdiff_t>(from) * W, W,
                    eyeimage.data.begin() + static_cast<std::ptrdiff_t>(to) * W);
    };
    auto clearRow = [&](std::int32_t r) {
        std::fill_n(cells.begin() + static_cast<std::ptrdiff_t>(r) * W, W, 0);
        std::fill_n(eyeimage.data.begin() + static_cast<std::ptrdiff_t>(r) * W, W, EyePixel{});
    };
    if (s > 0) {
        s = std::min(s, H);
        for (std::int32_t r = H - 1; r >= s; --r) copyRow(r, r - s);
        for (std::int32_t r = 0; r < s; ++r) clearRow(r);
    } else {
        const std::int32_t k = std::min(-s, H);
        for (std::int32_t r = 0; r <= H - 1 - k; ++r) copyRow(r, r + k);
        for (std::int32_t r = H - k; r < H; ++r) clearRow(r);
    }
}

void CPhyEyeParser::CenterVertically()
{
    const std::int32_t W = static_cast<std::int32_t>(eyeimage.width_raw);
    const std::int32_t H = static_cast<std::int32_t>(eyeimage.height_raw);
    if (W == 0 || H == 0) return;
    std::int32_t first = -1, last = -1;
    for (std::int32_t y = 0; y < H; ++y) {
        if (cells[static_cast<std::size_t>(y) * W] != 0) {
            if (first < 0) first = y;
            last = y;
        }
    }
    if (first < 0) return;  // no closed cell: nothing to centre on
    const std::int32_t top = first;
    const std::int32_t bottom = H - 1 - last;
    if (top == 0 && bottom == 0) return;
    MoveRows((bottom - top) / 2);
}

void CPhyEyeParser::CenterVerticallyHalfStride()
{
    CenterVertically();
}

void CPhyEyeParser::CenterVerticallyQuarter()
{
    // The probe is the middle column: the margins above and below the eye's signal band there.
    const std::int32_t W = static_cast<std::int32_t>(eyeimage.width_raw);
    const std::int32_t H = static_cast<std::int32_t>(eyeimage.height_raw);
    if (W == 0 || H == 0) return;
    const std::int32_t x = W / 2;
    std::int32_t top = 0;
    while (top < H && cells[static_cast<std::size_t>(top) * W + x] == 0) ++top;
    if (top == H) return;
    std::int32_t bottom = 0;
    while (bottom < H && cells[static_cast<std::size_t>(H - 1 - bottom) * W + x] == 0) ++bottom;
    if (top > 0 && bottom > 0) MoveRows((bottom - top) / 4);
}

void CPhyEyeParser::FillVerticalGaps()
{
    const std::int32_t W = static_cast<std::int32_t>(eyeimage.width_raw);
    const std::int32_t H = static_cast<std::int32_t>(eyeimage.height_raw);
    for (std::int32_t y = 1; y <= H - 2; ++y) {
        for (std::int32_t x = 0; x < W; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * W + x;
            if (cells[i] == 0 && cells[i - W] != 0 && cells[i + W] != 0) cells[i] = kClosed;
        }
    }
}

std::int32_t CPhyEyeParser::FindEyeMiddleRow() const
{
    const std::int32_t W = static_cast<std::int32_t>(eyeimage.width_raw);
    const std::int32_t H = static_cast<std::int32_t>(eyeimage.height_raw);
    std::int32_t first = -1, last = -1;
    for (std::int32_t y = 0; y < H; ++y) {
        for (std::int32_t x = 0; x < W; ++x) {
            if (cells[static_cast<std::size_t>(y) * W + x] == kClosed) {
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
    }
    if (first >= 0 && last != first) return first + (last - first) / 2;
    return H / 2;
}

std::int32_t CPhyEyeParser::FindCenterColumn() const
{
    const std::int32_t W = static_cast<std::int32_t>(eyeimage.width_raw);
    if (W == 0 || eyeimage.height_raw == 0) return -1;
    const std::int32_t y = FindEyeMiddleRow();
    const std::int32_t half = W / 2;
    std::int64_t best = 0;
    std::int32_t result = -1;
    std::int32_t x = 0;
    while (x < W) {
        if (cells[static_cast<std::size_t>(y) * W + x] != 0) {
            ++x;
            continue;
        }
        const std::int32_t first = x;
        while (x < W && cells[static_cast<std::size_t>(y) * W + x] == 0) ++x;
        if (x >= W) break;  // an open run that reaches the last column is no candidate
        const std::int32_t last = x - 1;
        const std::int32_t mid = (first + last) / 2;
        const std::int32_t length = last - first + 1;
        const std::int64_t score = 50LL * (half - std::abs(half - mid) + length);
        if (score > best) {
            best = score;
            result = mid;
        }
    }
    return result;
}

void CPhyEyeParser::FloodFillOpen(std::int32_t x, std::int32_t y, std::int32_t label)
{
    const std::int32_t W = static_cast<std::int32_t>(eyeimage.width_raw);
    const std::int32_t H = static_cast<std::int32_t>(eyeimage.height_raw);
    if (label == 0) return;
    std::vector<Work> work{{x, y}};
    while (!work.empty()) {
        const Work w = work.back();
        work.pop_back();
        if (w.x < 0 || w.y < 0 || w.x >= W || w.y >= H) continue;
        std::int32_t& cell = cells[static_cast<std::size_t>(w.y) * W + w.x];
        if (cell != 0) continue;
        cell = label;
        ++eyeimage.area;
        eyeimage.fill_min_x = std::min(eyeimage.fill_min_x, w.x);
        eyeimage.fill_max_x = std::max(eyeimage.fill_max_x, w.x);
        eyeimage.fill_min_y = std::min(eyeimage.fill_min_y, w.y);
        eyeimage.fill_max_y = std::max(eyeimage.fill_max_y, w.y);
        work.push_back({w.x + 1, w.y});
        work.push_back({w.x - 1, w.y});
        work.push_back({w.x, w.y + 1});
        work.push_back({w.x, w.y - 1});
    }
}

void CPhyEyeParser::FillEyeFromColumn(std::int32_t column, std::int32_t label)
{
    ResetFill();
    for (std::int32_t& c : cells)
        if (c != kClosed) c = 0;
    FloodFillOpen(column, FindEyeMiddleRow(), label);
}

void CPhyEyeParser::FillEyeFromMiddleRow(std::int32_t column, std::int32_t label)
{
    ResetFill();
    for (std::int32_t& c : cells)
        if (c != kClosed) c = 0;
    FloodFillOpen(column, static_cast<std::int32_t>(eyeimage.height_raw / 2), label);
}

void CPhyEyeParser::FillQuadrantColumns(std::int32_t x0, std::int32_t y0, std::int32_t label)
{
    const std::int32_t W = static_cast<std::int32_t>(eyeimage.width_raw);
    const std::int32_t H = static_cast<std::int32_t>(eyeimage.height_raw);
    if (x0 < 0 || y0 < 0 || x0 >= W || y0 >= H || label == 0) return;
    auto fillColumn = [&](std::int32_t x) {
        bool any = false;
        for (std::int32_t dir : {1, -1}) {
            for (std::int32_t y = dir > 0 ? y0 : y0 - 1; y >= 0 && y < H; y += dir) {
                std::int32_t& c = cells[static_cast<std::size_t>(y) * W + x];
                if (c != 0) break;
                c = label;
                any = true;
                ++eyeimage.area;
                eyeimage.fill_min_x = std::min(eyeimage.fill_min_x, x);
                eyeimage.fill_max_x = std::max(eyeimage.fill_max_x, x);
                eyeimage.fill_min_y = std::min(eyeimage.fill_min_y, y);
                eyeimage.fill_max_y = std::max(eyeimage.fill_max_y, y);
            }
        }
        return any;
    };
    for (std::int32_t x = x0; x < W && fillColumn(x); ++x) {
    }
    for (std::int32_t x = x0 - 1; x >= 0 && fillColumn(x); --x) {
    }
}

std::int32_t CPhyEyeParser::CutThinNecks()
{
    const std::int32_t W = static_cast<std::int32_t>(eyeimage.width_raw);
    const std::int32_t H = static_cast<std::int32_t>(eyeimage.height_raw);
    const std::size_t total = cells.size();
    auto thin = [&](std::int32_t x, std::int32_t y) {
        const std::size_t i = static_cast<std::size_t>(y) * W + x;
        return cells[i] == kFill && cells[i - W] != kFill && cells[i + W] != kFill;
    };
    std::int32_t cut = 0;
    for (std::int32_t y = 2; y <= H - 2; ++y) {
        for (std::int32_t x = 3; x <= W - 4; ++x) {
            if (!thin(x, y)) continue;
            std::int32_t len = 1;
            while (len < 4 && x + len < W && thin(x + len, y)) ++len;
            const std::size_t start = static_cast<std::size_t>(y) * W + x;
            const std::size_t after = start + len;
            if (cells[start - 1] == kFill && after < total && cells[after] == kFill) {
                const EyePixel above = eyeimage.data[start - W];
                for (std::int32_t i = 0; i < len; ++i) {
                    cells[start + i] = kClosed;
                    eyeimage.data[start + i] = above;
                }
                ++cut;
            }
        }
    }
    return cut;
}

void CPhyEyeParser::MeasureEye()
{
    EyeImage& e = eyeimage;
    const std::int32_t W = static_cast<std::int32_t>(e.width_raw);
    const std::int32_t H = static_cast<std::int32_t>(e.height_raw);
    e.center_width = e.center_height = e.max_width = e.max_height = 0;
    if (W == 0 || H == 0) return;
    auto fill = [&](std::int32_t x, std::int32_t y) { return cells[static_cast<std::size_t>(y) * W + x] == kFill; };
    const std::int32_t minX = std::max(e.fill_min_x, 0), maxX = std::min(e.fill_max_x, W - 1);
    const std::int32_t minY = std::max(e.fill_min_y, 0), maxY = std::min(e.fill_max_y, H - 1);
    const std::int32_t hy = H / 2;

    // Centre row.
    std::int32_t cx = 0;
    {
        std::int32_t bestLen = 0, bestFirst = 0;
        for (std::int32_t x = minX; x <= maxX;) {
            if (!fill(x, hy)) {
                ++x;
                continue;
            }
            const std::int32_t first = x;
            while (x <= maxX && fill(x, hy)) ++x;
            if (x - first > bestLen) {
                bestLen = x - first;
                bestFirst = first;
            }
        }
        if (bestLen > 0) {
            e.center_width = bestLen;
            e.center_left = bestFirst;
            e.center_right = bestFirst + bestLen - 1;
            cx = bestFirst + bestLen / 2;
        }
    }
    // Centre column.
    if (cx > 0 && e.fill_min_y <= hy && hy <= e.fill_max_y) {
        for (std::int32_t y = hy; y <= maxY && fill(cx, y); ++y) {
            ++e.center_height;
            e.center_bottom = y;
        }
        for (std::int32_t y = hy - 1; y >= minY && fill(cx, y); --y) {
            ++e.center_height;
            e.center_top = y;
        }
    }
    // Longest row run.
    for (std::int32_t y = minY; y <= maxY; ++y) {
        for (std::int32_t x = minX; x <= maxX;) {
            if (!fill(x, y)) {
                ++x;
                continue;
            }
            const std::int32_t first = x;
            while (x <= maxX && fill(x, y)) ++x;
            if (x - first > e.max_width) {
                e.max_width = x - first;
                e.width_line[0] = first;
                e.width_line[1] = y;
                e.width_line[2] = x - 1;
                e.width_line[3] = y;
            }
        }
    }
    // Longest column run.
    std::int32_t fromX = minX, toX = maxX;
    if (center_search_mode && minX <= maxX) fromX = toX = minX + (maxX - minX) / 2;
    for (std::int32_t x = fromX; x <= toX; ++x) {
        for (std::int32_t y = minY; y <= maxY;) {
            if (!fill(x, y)) {
                ++y;
                continue;
            }
            const std::int32_t first = y;
            while (y <= maxY && fill(x, y)) ++y;
            if (y - first > e.max_height) {
                e.max_height = y - first;
                e.height_line[0] = x;
                e.height_line[1] = first;
                e.height_line[2] = x;
                e.height_line[3] = y - 1;
            }
        }
    }
}

bool CPhyEyeParser::SearchAndFill(bool /*quarterCentring*/, bool fromMiddleRow, std::string& report)
{
    report.assign(1, '\n');
    ResetFill();
    FillVerticalGaps();
    const std::int32_t c = FindCenterColumn();
    if (c == -1) {
        report += "Can't find center eye\n";
        return false;
    }
    auto fillEye = [&] {
        if (fromMiddleRow)
            FillEyeFromMiddleRow(c, kFill);
        else
            FillEyeFromColumn(c, kFill);
    };
    fillEye();
    if (eye_filter && CutThinNecks() > 0) fillEye();
    return true;
}

bool CPhyEyeParser::CalculateCommon(Family family, std::string& report, const char* trailer, const std::string& file,
                                    std::uint32_t minHeight, double minWidthUI)
{
    const char* name = family == Family::E16   ? "E16_CalculateCenterEyeFromImage"
                       : family == Family::E25 ? "E25_CalculateCenterEyeFromImage"
                                               : "CalculateCenterEyeFromImage";
    Classify(name);
    if (eye_filter) RunFilterChain();
    if (family == Family::Generic)
        CenterVertically();
    else
        CenterVerticallyQuarter();
    SearchAndFill(family != Family::Generic, false, report);
    std::FILE* out = nullptr;
    OpenReport(file, out);
    MeasureEye();
    const EyeImage& e = eyeimage;
    const double D = family == Family::Generic ? 42.0 : 35.0;
    const float Df = static_cast<float>(D);
    if (family == Family::E16 && params[19] == 3606) {
        report += "Eye center width: " + twoDecimals(static_cast<float>(e.max_width) / Df) + " UI\n";
        report += "Eye center height: " + twoDecimals(e.max_height * 1.25) + " mV\n";
    } else {
        const std::int32_t cw = family == Family::Generic ? e.center_width : e.max_width;
        const std::int32_t ch = family == Family::Generic ? e.center_height : e.max_height;
        report += "Eye center width: " + std::to_string(cw) + " units, " + twoDecimals(static_cast<float>(cw) / Df) + " UI\n";
        report += "Eye center height: " + std::to_string(ch) + " units\n";
        report += "Eye opening area: " + std::to_string(e.area) + " units\n";
        report += "Eye max width: " + std::to_string(e.max_width) + " units, " +
                  twoDecimals(static_cast<float>(e.max_width) / Df) + " UI\n";
        report += "Eye max height: " + std::to_string(e.max_height) + " units\n";
    }
    bool passed = true;
    if (minHeight != 0 && minWidthUI != 0.0) {
        passed = static_cast<std::uint32_t>(e.max_height) >= minHeight && e.max_width / D >= minWidthUI;
        report += passed ? "Eye size passed defined criteria\n" : "Eye size failed defined criteria\n";
    }
    CloseReport(out, report, trailer);
    cells.clear();
    return passed;
}

bool CPhyEyeParser::E16_CalculateCenterEyeFromImage(std::string& report, const char* trailer, const std::string& file,
                                                    std::uint32_t minHeight, double minWidthUI)
{
    return CalculateCommon(Family::E16, report, trailer, file, minHeight, minWidthUI);
}

bool CPhyEyeParser::E25_CalculateCenterEyeFromImage(std::string& report, const char* trailer, const std::string& file,
                                                    std::uint32_t minHeight, double minWidthUI)
{
    return CalculateCommon(Family::E25, report, trailer, file, minHeight, minWidthUI);
}

bool CPhyEyeParser::CalculateCenterEyeFromImage(std::string& report, const char* trailer, const std::string& file,
                                                std::uint32_t minHeight, double minWidthUI)
{
    return CalculateCommon(Family::Generic, report, trailer, file, minHeight, minWidthUI);
}

bool CPhyEyeParser::E32_CalculateCenterEyeFromImage(std::string& report, const char* trailer, const std::string& file,
                                                    std::uint32_t minHeight, double minWidthUI)
{
    Classify(nullptr);
    if (eye_filter) RunFilterChain();
    CenterVerticallyQuarter();
    SearchAndFill(true, false, report);
    std::FILE* out = nullptr;
    OpenReport(file, out);
    EyeImage& e = eyeimage;
    auto word = [&](int n) { return static_cast<std::int32_t>(std::trunc(params[n] / 1000.0)); };
    e.center_width = e.max_width = word(16);
    e.center_height = e.max_height = word(15);
    e.center_left = e.width_line[0] = word(11);
    e.center_right = e.width_line[2] = word(12);
    e.center_top = e.height_line[1] = word(13);
    e.center_bottom = e.height_line[3] = word(14);
    // The PHY gives edges only: the width line lies on the middle row of the eye, the height line on its
    // middle column.
    e.width_line[1] = e.width_line[3] = (e.center_top + e.center_bottom) / 2;
    e.height_line[0] = e.height_line[2] = (e.center_left + e.center_right) / 2;
    bool passed = true;
    if (minHeight != 0 && minWidthUI != 0.0) {
        passed = static_cast<std::uint32_t>(e.max_height) >= minHeight && e.max_width / 64.0 >= minWidthUI;
        report += passed ? "Eye size passed defined criteria\n" : "Eye size failed defined criteria\n";
    }
    CloseReport(out, report, trailer);
    cells.clear();
    return passed;
}

std::int32_t CPhyEyeParser::getMid(const std::int32_t* profile, std::int32_t length, std::int32_t high,
                                   std::int32_t low)
{
    std::int32_t start = -1, end = -1;
    bool armed = false;
    for (std::int32_t i = 0; i < length; ++i) {
        if (!armed) {
            if (profile[i] > high) armed = true;
        } else if (start < 0) {
            if (profile[i] < low) start = i;
        } else if (profile[i] > high) {
            end = i;
            break;
        }
    }
    std::int32_t mid = (start + end) / 2;
    std::int32_t result = mid;
    if (mid >= 0 && mid < length && profile[mid] == 0) {
        std::int32_t left = 0, right = 0;
        while (mid - left - 1 >= 0 && profile[mid - left - 1] == 0) ++left;
        while (mid + right + 1 < length && profile[mid + right + 1] == 0) ++right;
        result = (mid - left + mid + right) / 2;
    }
    CToolLog::Instance().Debug << " CPhyEyeParser::getMid:  mid results " << result << std::endl;
    return result;
}

std::uint8_t CPhyEyeParser::JetChannel(int type, double value, double range)
{
    const double v = range > 0 ? std::clamp(value / range, 0.0, 1.0) : 0.0;
    auto lerp = [](double x, double x0, double x1) { return (x - x0) / (x1 - x0); };
    double c = 0.0;
    switch (type) {
    case 1:  // red
        c = v < 0.35 ? 0.0 : v < 0.66 ? lerp(v, 0.35, 0.66) : v < 0.89 ? 1.0 : 1.0 - 0.5 * lerp(v, 0.89, 1.0);
        break;
    case 2:  // green
        c = v < 0.125 ? 0.0 : v < 0.375 ? lerp(v, 0.125, 0.375) : v < 0.64 ? 1.0 : v < 0.91 ? 1.0 - lerp(v, 0.64, 0.91) : 0.0;
        break;
    case 3:  // blue
        c = v < 0.11 ? 0.5 + 0.5 * lerp(v, 0.0, 0.11) : v < 0.34 ? 1.0 : v < 0.65 ? 1.0 - lerp(v, 0.34, 0.65) : 0.0;
        break;
    default:
        break;
    }
    return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
}
