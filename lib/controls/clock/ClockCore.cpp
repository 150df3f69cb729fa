// Divider codes of the clock core and its quiet Debug stream.
#include "controls/clock/ClockCore.h"

#include <iomanip>
#include <sstream>
#include <streambuf>

namespace hvx::clock {

namespace {
// A stream buffer that drops everything.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};
} // namespace

std::ostream& DebugLine()
{
    if (DebugOn())
        return CToolLog::Instance().Debug;
    thread_local NullBuffer buffer;
    thread_local std::ostream quiet(&buffer);
    quiet.setstate(std::ios::badbit);
    return quiet;
}

double DividerOf(std::uint32_t code, std::uint32_t firstCode)
{
    if (code < firstCode || code > 127)
        return 0.0;
    if (code < 64)
        return code * 0.25;
    if (code < 96)
        return 16.0 + (code - 64) * 0.5;
    if (code < 127)
        return 32.0 + (code - 96);
    return 128.0;
}

bool DecodeDividerCode(const ClockTraits& t, std::uint32_t code, double& divisor)
{
    const double d = DividerOf(code, t.firstCode);
    if (d == 0.0) {
        CToolLog::Instance().Error << t.slice << "DecodeDivider() - encoded divider value = 0x" << std::hex << code
                                   << std::dec << " invalid" << std::endl;
        return false;
    }
    DebugLine() << t.slice << "DecodeDivider() - encoded divider value = 0x" << std::hex << code << std::dec
                << ", divisor = " << d << std::endl;
    divisor = d;
    return true;
}

bool FindDividerCode(const ClockTraits& t, std::uint32_t& code, bool round, double x)
{
    DebugLine() << t.slice << "FindDivider() - requested divisor = " << x << ", round to nearest flag = " << round
                << std::endl;
    if (!(x >= 1.0)) {
        CToolLog::Instance().Warning << t.slice
                                     << "FindDivider() - requested divisor too small, must be > 1 - divisor = " << x
                                     << std::endl;
        return false;
    }
    auto hex4 = [](std::uint32_t c) {
        std::ostringstream text;
        text << std::hex << std::setw(4) << std::setfill('0') << c;
        return text.str();
    };
    double previous = 1.0;
    for (std::uint32_t c = t.firstCode; c <= 127; ++c) {
        const double d = DividerOf(c, t.firstCode);
        if (d < x) {
            if (DebugOn())
                DebugLine() << t.slice << "FindDivider() - div = 0x" << hex4(c) << ", current_divisor = " << d
                            << std::endl;
            previous = d;
            continue;
        }
        if (round) {
            if (DebugOn())
                DebugLine() << t.slice << "FindDivider(), round to nearest requested, current div = 0x" << hex4(c)
                            << ", current_divisor = " << d << ", prev_divisor = " << previous
                            << ", target_divisor = " << x << std::endl;
            if (c > t.firstCode && (d - x) > (x - previous)) {
                --c;
                if (DebugOn())
                    DebugLine() << t.slice << "FindDivider(), round to nearest requested, current div = 0x" << hex4(c)
                                << ", current_divisor = " << d << std::endl;
            }
        }
        code = c;
        return true;
    }
    return false;
}

} // namespace hvx::clock
