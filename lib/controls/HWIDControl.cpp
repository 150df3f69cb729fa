// The hardware-identity control base: defaults, the ROM reads and the EVV fuse decoding.
#include "controls/HWIDControl.h"

#include "access/ToolLog.h"
#include "controls/DeviceServices.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ios>

namespace {

std::uint16_t ReadWord(const std::uint8_t* image, std::uint32_t offset)
{
    return static_cast<std::uint16_t>(image[offset] | (image[offset + 1] << 8));
}

} // namespace

CHWIDControl::~CHWIDControl() = default;

bool CHWIDControl::GetBiosPN(std::string& text)
{
    text.clear();
    const std::uint8_t* image = hvx::controls::VBIOSImage(m_pDevice);
    const std::uint32_t size = hvx::controls::VBIOSImageSize(m_pDevice);
    if (image == nullptr || size < 0x81)
        return false;
    const std::uint16_t word = ReadWord(image, 0x6E);
    const std::uint8_t flag = image[0x2F];
    std::uint32_t start = 0;
    bool read = false;
    if (word == 0) {
        start = 0x80;
        read = true;
    } else {
        CToolLog::Instance().Debug << "CHWIDControl::GetBiosPN()-BiosPN offset " << std::hex << (flag ? word : 0)
                                   << std::dec << std::endl;
        if (flag) {
            start = word;
            read = true;
        }
    }
    if (read) {
        // The text ends at its NUL or at the end of the image, whichever comes first.
        for (std::uint32_t i = start; i < size && image[i] != 0; ++i)
            text += static_cast<char>(image[i]);
        CToolLog::Instance().Debug << "CHWIDControl::GetBiosPN()-BiosPartNUmber " << text << std::endl;
    }
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return true;
}

bool CHWIDControl::GetROMInfo(char* buffer, std::uint32_t length, std::uint16_t& vendorId, std::uint16_t& deviceId)
{
    const std::uint8_t* image = hvx::controls::VBIOSImage(m_pDevice);
    const std::uint32_t size = hvx::controls::VBIOSImageSize(m_pDevice);
    if (image == nullptr || size < 0x1A)
        return false;
    const std::uint32_t offset = ReadWord(image, 0x18);
    if (offset + sizeof m_ROMInfo > size)
        return false;
    std::memcpy(m_ROMInfo, image + offset, sizeof m_ROMInfo);
    vendorId = static_cast<std::uint16_t>(m_ROMInfo[4] | (m_ROMInfo[5] << 8));
    deviceId = static_cast<std::uint16_t>(m_ROMInfo[6] | (m_ROMInfo[7] << 8));
    if (buffer) {
        const std::uint32_t n = std::min<std::uint32_t>(length, sizeof m_ROMInfo);
        bool ended = false;
        for (std::uint32_t i = 0; i < n; ++i) {
            ended = ended || m_ROMInfo[i] == 0;
            buffer[i] = ended ? '\0' : static_cast<char>(m_ROMInfo[i]);
        }
    }
    return true;
}

bool CHWIDControl::GetShaderConfig(char*, std::uint32_t)
{
    return false;
}
bool CHWIDControl::GetShaderEngineInfo()
{
    return false;
}
bool CHWIDControl::GetSIMDConfig(char*, std::uint32_t)
{
    return false;
}
bool CHWIDControl::GetSIMDInfo()
{
    return false;
}
bool CHWIDControl::GetStreamProcessorCount(std::uint32_t&)
{
    return false;
}
bool CHWIDControl::GetActiveCUCountByInstance(std::uint32_t&, std::uint32_t)
{
    return false;
}
bool CHWIDControl::GetCUConfigFused(std::uint32_t&)
{
    return false;
}
bool CHWIDControl::GetCUConfig(char*, std::uint32_t)
{
    return false;
}
bool CHWIDControl::GetCUInfo()
{
    return false;
}
bool CHWIDControl::GetHWInfoItem4(std::uint32_t&)
{
    return false;
}
bool CHWIDControl::IsEVVConfigSupported()
{
    return false;
}
bool CHWIDControl::GetEVVConfig(std::int32_t&)
{
    return false;
}
bool CHWIDControl::InitializeEVV()
{
    m_bEVVInitialized = true;
    return true;
}
bool CHWIDControl::GetLeakageID(std::uint32_t& id)
{
    id = hvx::controls::StoredLeakageID(m_pDevice);
    return id != 0;
}
bool CHWIDControl::GetLeakageCurrentValue(float& value)
{
    value = hvx::controls::StoredLeakageValue(m_pDevice);
    return value != 0.0f;
}
bool CHWIDControl::GetLeakageIDSOC(std::uint32_t& id)
{
    id = 0;
    return false;
}
bool CHWIDControl::GetLeakageCurrentValueSOC(float& value)
{
    value = 0.0f;
    return false;
}
bool CHWIDControl::GetTGP(std::uint32_t&)
{
    return false;
}
bool CHWIDControl::GetEVVParameter(std::uint32_t, std::uint32_t&, std::uint32_t&)
{
    return false;
}
bool CHWIDControl::GetEVVParameter(std::uint32_t, float&)
{
    return false;
}
bool CHWIDControl::GetEVVInfoA()
{
    return false;
}
bool CHWIDControl::GetEVVParam(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t&)
{
    return false;
}
bool CHWIDControl::GetEVVInfoB()
{
    return false;
}
bool CHWIDControl::GetNumActiveCUCount(std::uint32_t&)
{
    return false;
}

std::int32_t CHWIDControl::GetFuseBitSpan(std::uint32_t startDword, std::uint32_t startBit, std::uint32_t endDword,
                                          std::uint32_t endBit, std::uint32_t* first, std::uint32_t* last)
{
    if (startDword > endDword || startDword == 0 || endDword == 0 || first == nullptr || last == nullptr ||
        (startDword == endDword && startBit >= endBit))
        return 0;
    *first = startDword * 32 + startBit;
    *last = endDword * 32 + endBit;
    return static_cast<std::int32_t>(*last - *first + 1);
}

float CHWIDControl::DecodeLinearFuse(float raw, float bits, float maximum, float minimum)
{
    const float full = std::pow(2.0f, bits) - 1.0f;
    return raw / full * (maximum - minimum) + minimum;
}

float CHWIDControl::DecodeLogisticFuse(float raw, float bits, float maximum, float minimum)
{
    if (raw == 0.0f)
        return 0.0f;
    const float full = std::pow(2.0f, bits) - 1.0f;
    const float ratio = full / raw - 1.0f;
    const float range = maximum - minimum;
    const float middle = (maximum + minimum) * 0.5f;
    return static_cast<float>(std::log(static_cast<double>(ratio)) * range / -13.0 + middle);
}

float CHWIDControl::DecodeLogFuse(std::uint64_t raw, float bits, float maximum, float minimum)
{
    const float full = std::pow(2.0f, bits) - 1.0f;
    const double exponent = static_cast<double>(raw) * std::log10(static_cast<double>(maximum / minimum)) / full;
    return static_cast<float>(minimum * std::pow(10.0, exponent));
}

float CHWIDControl::HalfToFloat(std::uint16_t half)
{
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
    std::uint32_t exponent = (half >> 10) & 0x1Fu;
    std::uint32_t mantissa = half & 0x3FFu;
    std::uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else {
        // Subnormal: shift until the hidden bit appears, lowering the exponent each time.
        exponent = 113;
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
