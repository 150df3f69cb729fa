// The eye image hand-out: pixels, the size record and the label texts of each PHY family's layout.
#include "controls/phyeye/PhyEyeParser.h"

#include "access/ToolLog.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace {

std::ostream& g(std::ostream& s)
{
    s.unsetf(std::ios::floatfield);
    s << std::setprecision(6);
    return s;
}

std::ostream& g2(std::ostream& s)
{
    s.unsetf(std::ios::floatfield);
    s << std::setprecision(2);
    return s;
}

std::ostream& f1(std::ostream& s)
{
    return s << std::fixed << std::setprecision(1);
}

std::ostream& f2(std::ostream& s)
{
    return s << std::fixed << std::setprecision(2);
}

std::string tapTop(const std::int32_t* w)
{
    std::ostringstream s;
    s << "att=" << w[0] << " vga=" << w[1] << " boost=" << w[2] << " pole=" << w[3] << "\n"
      << "tap[1:5]=(" << w[4] << ", " << w[5] << ", " << w[6] << ", " << w[7] << ", " << w[8] << ") fom=" << w[9]
      << "\n";
    return s.str();
}

std::string lsbBottom(std::int32_t eh, std::int32_t ew, float divisor)
{
    std::ostringstream s;
    s << "eh=" << eh << "LSB " << "ew=" << f2 << static_cast<float>(ew) / divisor << "UI";
    return s.str();
}

}  // namespace

int CPhyEyeParser::CopyOut(const EyeImageOut& out)
{
    const EyeImage& e = eyeimage;
    if (out.pSizeBuf) {
        const std::uint32_t words[10] = {e.height_raw,
                                         e.width_raw,
                                         static_cast<std::uint32_t>(e.width_line[0]),
                                         static_cast<std::uint32_t>(e.width_line[1]),
                                         static_cast<std::uint32_t>(e.height_line[0]),
                                         static_cast<std::uint32_t>(e.height_line[1]),
                                         static_cast<std::uint32_t>(e.width_line[2]),
                                         static_cast<std::uint32_t>(e.width_line[3]),
                                         static_cast<std::uint32_t>(e.height_line[2]),
                                         static_cast<std::uint32_t>(e.height_line[3])};
        std::copy(std::begin(words), std::end(words), out.pSizeBuf);
    }
    const std::size_t pixels = static_cast<std::size_t>(e.width_raw) * e.height_raw;
    if (out.pixelCapacity < pixels) return 0;
    std::copy_n(e.data.begin(), std::min(pixels, e.data.size()), out.pixels);
    return 1;
}

int CPhyEyeParser::E16_GetEyeImage(const EyeImageOut& out)
{
    if (!m_bImage || !out.pixels) return 0;
    if (!CopyOut(out)) return 0;
    PutText(out.pImageLabelTop, out.topCapacity, tapTop(params));
    std::string bottom;
    if (params[19] == 0xE16) {
        std::ostringstream s;
        s << "eh=" << g << eyeimage.max_height * 1.25 << "mV " << "ew=" << f2
          << static_cast<float>(eyeimage.max_width) / 35.0f << "UI";
        bottom = s.str();
    } else {
        bottom = lsbBottom(eyeimage.max_height, eyeimage.max_width, 35.0f);
    }
    PutText(out.pImageLabelBottom, out.bottomCapacity, bottom);
    return 1;
}

int CPhyEyeParser::E25_GetEyeImage(const EyeImageOut& out)
{
    if (!m_bImage || !out.pixels) return 0;
    if (!CopyOut(out)) return 0;
    PutText(out.pImageLabelTop, out.topCapacity, tapTop(params));
    PutText(out.pImageLabelBottom, out.bottomCapacity, lsbBottom(eyeimage.max_height, eyeimage.max_width, 35.0f));
    return 1;
}

int CPhyEyeParser::GetEyeImageGeneric(const EyeImageOut& out)
{
    if (!m_bImage || !out.pixels) return 0;
    if (!CopyOut(out)) return 0;
    PutText(out.pImageLabelTop, out.topCapacity, tapTop(params));
    PutText(out.pImageLabelBottom, out.bottomCapacity, lsbBottom(eyeimage.max_height, eyeimage.max_width, 42.0f));
    return 1;
}

int CPhyEyeParser::C10_GetEyeImage(const EyeImageOut& out)
{
    if (!m_bImage || !out.pixels) return 0;
    if (!CopyOut(out)) return 0;
    const std::int32_t* w = params;
    std::ostringstream top;
    top << "[ATT,DC] IQ = [" << w[1] << "," << w[2] << "] " << g2 << -static_cast<double>(w[7]) << "\n"
        << "FOM H[1..2] = " << w[9] << " [" << static_cast<float>(w[4]) * 5.0f * 0.203125f << ", "
        << static_cast<float>(w[5]) * 2.0f * 0.203125f << "] ";
    PutText(out.pImageLabelTop, out.topCapacity, top.str());
    std::ostringstream bottom;
    bottom << "eh=" << g << static_cast<long double>(eyeimage.max_height) * 0.117L << "mV " << "ew=" << f2
           << static_cast<float>(eyeimage.max_width) / 42.0f << "UI";
    PutText(out.pImageLabelBottom, out.bottomCapacity, bottom.str());
    return 1;
}

int CPhyEyeParser::GetEyeImage(const EyeImageOut& out)
{
    if (!m_bImage || !out.pixels) return 0;
    if (params[19] == 0xC1) return C10_GetEyeImage(out);
    return GetEyeImageGeneric(out);
}

int CPhyEyeParser::E32_GetEyeImage(const EyeImageOut& out)
{
    if (!m_bImage || !out.pixels) return 0;
    if (!CopyOut(out)) return 0;
    const std::int32_t* w = params;
    auto k = [&](int n) { return static_cast<float>(w[n]) / 1000.0f; };
    std::ostringstream top;
    top << "[VGA,CTLEIDX] IQ = [" << w[0] / 1000 << " " << w[1] / 1000 << "] " << " " << g << k(2);
    if (w[26] == 0x59EED) top << " Rate=" << w[27] / 1000.0 << "Gbps ";
    top << "\n"
        << "H0 H[1,2,3] EA= " << k(3) << " [" << k(4) << ", " << k(5) << ", " << k(6) << "] " << k(23) << "\n";
    PutText(out.pImageLabelTop, out.topCapacity, top.str());
    std::ostringstream bottom;
    bottom << g << "topPk=" << k(20) << " " << "botPk=" << k(21) << " " << "top=" << k(13) << " " << "bot=" << k(14)
           << " " << "left=" << k(11) << " " << "right=" << k(12) << " ";
    PutText(out.pImageLabelBottom, out.bottomCapacity, bottom.str());
    return 1;
}

int CPhyEyeParser::INV_GetEyeImage(const EyeImageOut& out)
{
    if (!m_bImage || !out.pixels) return 0;
    const std::int32_t* w = params;
    if (w[11] != 2) {
        if (w[19] == 0xC1) return C10_GetEyeImage(out);
        return GetEyeImageGeneric(out);
    }
    if (!CopyOut(out)) return 0;
    std::ostringstream top;
    top << "[VGA,POLE,DC] IQ=[" << w[0] << ", " << w[2] << ", " << w[1] << "] " << g2 << w[9] / 48.0 << " ";
    if (w[13] != 0) top << "speed=" << f1 << w[13] / 1000.0 << " gbps  ";
    if (w[15] != 0) top << "link=" << w[15];
    top << "\n"
        << "FOM h[0] h[1:5]=" << f2 << w[14] * 0.001953125 << " " << w[3] * 0.001953125 << " [ " << w[4] << ", " << w[5]
        << ", " << w[6] << ", " << w[7] << ", " << w[8] << "] " << "\n";
    float factor = 1.0f;
    SpeedFactor(w[10], factor);
    const EyeImage& e = eyeimage;
    const float T = static_cast<float>((e.height_line[1] - 63) * 2.5 * static_cast<double>(factor));
    const float B = static_cast<float>((e.height_line[3] - 63) * 2.5 * static_cast<double>(factor));
    const std::int32_t M = static_cast<std::int32_t>(std::min(T, -B));
    const double s = 48.0 / (w[12] == 0 ? 1 : w[12]);
    const float Lu = static_cast<float>((s - e.width_line[0]) / s);
    const float Ru = static_cast<float>((e.width_line[2] - s) / s);
    std::ostringstream bottom;
    bottom << "eh=" << g << T - B << " " << "vmargin=" << M << " " << "ew=" << f2 << Lu + Ru << " " << "left=" << -Lu
           << " " << "right=" << Ru << " ";
    const std::string topText = top.str(), bottomText = bottom.str();
    PutText(out.pImageLabelTop, out.topCapacity, topText);
    PutText(out.pImageLabelBottom, out.bottomCapacity, bottomText);
    CToolLog::Instance().Debug << " pSizeBuf: " << static_cast<const void*>(out.pSizeBuf)
                               << " pImageLabelTop: " << (out.pImageLabelTop ? topText : std::string())
                               << " pImageLabelBottom: " << (out.pImageLabelBottom ? bottomText : std::string())
                               << std::endl;
    return 1;
}
